/*
 * Turns polled button masks into user-input messages, one for each change. A subclass's Poll
 * supplies the masks, PollAndPost compares them with the last one that differed, and the main
 * message handler receives the result.
 */
#include "shell/input/BInputDevice.h"

#include "shell/input/InputSeams.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgUserInput.h"

namespace {
const BUtlString g_strBMsgUserInput("BMsgUserInput");
}  // namespace

BInputDevice::BInputDevice(int32_t player) : m_player(player) {}

BInputDevice::~BInputDevice() = default;

uint32_t BInputDevice::GetEventCount() { return 1; }

uint32_t BInputDevice::GetEventTime(uint32_t) { return 0; }

void BInputDevice::EndTick() {}

void BInputDevice::SetBinding(uint32_t code, uint32_t mask) { m_bindings[code] |= mask; }

uint32_t BInputDevice::GetBinding(uint32_t code) const
{
    const auto it = m_bindings.find(code);
    return it != m_bindings.end() ? it->second : 0;
}

void BInputDevice::ClearBindings() { m_bindings.clear(); }

void BInputDevice::PollAndPost()
{
    const uint32_t events = GetEventCount();
    for (uint32_t i = 0; i < events; ++i) {
        m_currentButtons = Poll(i);
        const uint32_t time = GetEventTime(i);
        // Comparing event by event lets a press and release within one tick give two messages,
        // while a held button gives none.
        if (m_currentButtons == m_previousButtons) {
            continue;
        }
        BMsgMessageRef message;
        GetMessageFactory()->CreateMessageByName(message, g_strBMsgUserInput);
        BMsgUserInputRef input(message);
        if (input) {
            input->SetPlayer(int8_t(m_player));
            // Newly set bits only: going from 0x1 to 0x5 gives pressed 0x4 and buttons 0x5.
            input->SetPressed(m_currentButtons & ~m_previousButtons);
            input->SetButtons(m_currentButtons);
            input->SetTime(time != 0 ? time : InputStopwatchMs());
            input->SetFrameStamp(GetGfxFrameCounter());
            if (BMsgHandler* handler = GetMainMessageHandler()) {
                handler->Post(message);
            }
        }
        message.Release();
        // Updated even when no message or handler was available, so that change is not posted
        // later.
        m_previousButtons = m_currentButtons;
    }
}
