/*
 * Builds and takes down the surroundings of an input test and captures the messages it causes. Key
 * helpers record events in the fixture's keyboard, the manager under test turns them into
 * messages, and Pump() delivers those to a recorder that writes into the fixture's vectors. The
 * globals set up here are shared by the process, so TearDown() has to undo each of them for the
 * next test.
 */
#include "shell/input/tests/InputTestSupport.h"

#include "foundation/BUtlStopwatch.h"
#include "foundation/GameConfig.h"
#include "platform/PlatInputTest.h"
#include "platform/PlatKeyEvents.h"
#include "platform/PlatTest.h"
#include "shell/input/BUtlInputManager.h"
#include "shell/input/InputKeyEvents.h"
#include "shell/input/InputSeams.h"
#include "shell/input/NiKeyboard.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgListener.h"
#include "shell/messages/BMsgUserInput.h"

namespace {

// Writes into vectors it does not own. The main handler holds the recorder, and TearDown()
// destroys that handler while the fixture's vectors still exist.
class InputRecorder : public BMsgListener {
public:
    InputRecorder(std::vector<PostedInput>* posted, std::vector<PostedStamp>* stamps)
        : BMsgListener("input recorder"), m_posted(posted), m_stamps(stamps)
    {
    }
    bool Process(const BMsgMessageRef& message) override
    {
        // The reference is empty for a message of another class, which is then passed over.
        BMsgUserInputRef input(message);
        if (input) {
            m_posted->push_back({input->GetPlayer(), input->GetButtons(), input->GetPressed()});
            m_stamps->push_back({input->GetTime(), input->GetFrameStamp()});
        }
        return true;
    }

private:
    std::vector<PostedInput>* m_posted;
    std::vector<PostedStamp>* m_stamps;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const PostedInput& p)
{
    return out << "{player " << p.player << ", buttons 0x" << std::hex << p.buttons << ", pressed 0x" << p.pressed
               << std::dec << "}";
}

void InputTest::SetUp()
{
    LogRunTest::SetUp();
    BMsgRegister_BMsgUserInput();
    PlatUseFakeClock(true, 5000);
    // The stopwatch is created anew after the switch to the fake clock, so that it counts from 0
    // in fake time.
    DestroyGlobalStopwatch();
    CreateGlobalStopwatch();
    PlatInputUseFakePads(true);
    CreateGameConfig();
    GetGameConfig()->SetDefaults();
    CreateMainMessageHandler();
    GetMainMessageHandler()->AddChild(BMsgListenerRef(new InputRecorder(&m_posted, &m_stamps)));
    m_keyboard = std::make_unique<NiKeyboard>();
    SetInputKeyboard(m_keyboard.get());
    SetGfxFrameCounter(0);
    PlatKeyEvent stale;
    // Empties the platform's queue, so that no key event of an earlier test reaches this one.
    while (PlatNextKeyEvent(stale) == PlatKeyEventResult::Key) {
    }
}

void InputTest::TearDown()
{
    DestroyInputManager();
    // The global pointer is cleared before the keyboard it points to is deleted.
    SetInputKeyboard(nullptr);
    m_keyboard.reset();
    DestroyMainMessageHandler();
    DestroyGameConfig();
    PlatInputRemoveFakePads();
    PlatInputUseFakePads(false);
    DestroyGlobalStopwatch();
    PlatUseFakeClock(false);
    LogRunTest::TearDown();
}

void InputTest::Advance(uint32_t ms) { PlatAdvanceFakeClock(ms); }

uint32_t InputTest::Now() { return GetGlobalStopwatch()->GetElapsedMs(); }

void InputTest::KeyDown(uint8_t virtualKey) { RecordVirtualKey(*m_keyboard, virtualKey, true); }

void InputTest::KeyUp(uint8_t virtualKey) { RecordVirtualKey(*m_keyboard, virtualKey, false); }

void InputTest::DeliverKeyEvents() { EXPECT_TRUE(DeliverPlatformKeyEvents(*m_keyboard)); }

std::vector<PostedInput> InputTest::Pump()
{
    GetMainMessageHandler()->Pump();
    std::vector<PostedInput> taken;
    // Swapping with an empty vector leaves nothing behind, so the next call returns only newer
    // messages.
    taken.swap(m_posted);
    return taken;
}

std::vector<PostedStamp> InputTest::TakeStamps()
{
    std::vector<PostedStamp> taken;
    taken.swap(m_stamps);
    return taken;
}

size_t InputTest::SoftReports(const std::string& text) const
{
    const std::string line = "### SOFT ERR: " + text + "\n";
    const std::string log = LogText();
    size_t count = 0;
    // Reported without a source location: no location line follows.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) {
        // 18 is the length of the text compared. At the end of the log the comparison is with an
        // empty string, so a report on the last line still counts.
        if (log.compare(at + line.size(), 18, "### Error Location") != 0) {
            ++count;
        }
    }
    return count;
}

// Only the last GUID byte varies: equal bytes name the same pad, different bytes different pads.
PlatFakePad MakePad(uint8_t lastByte)
{
    PlatFakePad pad;
    pad.instance = {0x5A5A0001, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, lastByte}};
    pad.productName = "Test Pad";
    return pad;
}
