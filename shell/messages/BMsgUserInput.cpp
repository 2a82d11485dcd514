#include "shell/messages/BMsgUserInput.h"

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

BMsgUserInput::BMsgUserInput() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgUserInput::Reset()
{
    m_pressed = 0;
    m_buttons = 0;
    m_time = 0;
    m_frameStamp = 0;
}

void BMsgUserInput::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    // The whole mask goes first, unlike the fields' order in memory.
    BMsgFieldWriter(boid).Dword(m_buttons).Dword(m_pressed).Dword(m_time).Dword(m_frameStamp);
}

void BMsgUserInput::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Dword(m_buttons).Dword(m_pressed).Dword(m_time).Dword(m_frameStamp);
}

BMSG_REGISTER_CLASS(BMsgUserInput, BMsgUserInput::kCategory, BMsgUserInput::kId);
