// The capture dialog's keyboard scan and gamepad poll, its Cancel, the keys
// it swallows, and the help dialog's text.
#include "configtool/CCaptureDlg.h"
#include "configtool/CHelpDlg.h"
#include "configtool/tests/ConfigDialogTestSupport.h"
#include "platform/testing/dialogs/PlatDialogScript.h"

namespace {

const char* const kCapture = "Capture";

using CaptureTest = ConfigProgramTest;

// The code is not always the virtual key: 65 gives 65, but 144 gives 95 and 222 gives 31.
struct KeyCase {
    std::vector<uint32_t> held;  // virtual keys
    int32_t code;
};

// Where two keys are held, the expected code follows the scan order and not the order of pressing:
// 65 goes down before 16, yet 16 is captured, and 112 before 65, yet 65 is captured.
TEST_F(CaptureTest, TheFirstHeldKeyOfTheScanOrderIsCaptured)
{
    // Scan order: 8, 9, 13, 16, 17, 19, 20, 27, 32..., letters, keypad, F keys,
    // 144, 145, 186-192, 219-222; ESC's code is 10 and VK 192's 27.
    const KeyCase cases[] = {
        {{65, 16}, 16}, {{112, 65}, 65}, {{27}, 10}, {{20}, 20}, {{192}, 27}, {{8}, 8}, {{144}, 95}, {{222}, 31},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.code);
        PlatDialogScript script;
        for (uint32_t vk : c.held) {
            script.KeyDown(kCapture, vk);
        }
        script.Advance(kCapture, 100);
        CCaptureDlg dlg;
        dlg.m_device = g_guidKeyboard;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.Code(), c.code);
    }
}

// Both keys are released before time advances, so the dialog finds nothing held during the 300
// that follow and is still there for the Cancel click.
TEST_F(CaptureTest, EnterAndEscNeitherCloseNorPress)
{
    PlatDialogScript script;
    script.KeyDown(kCapture, 13)
        .KeyUp(kCapture, 13)
        .KeyDown(kCapture, 27)
        .KeyUp(kCapture, 27)
        .Advance(kCapture, 300)  // nothing held: code 0, still open
        .Click(kCapture, IDCANCEL);
    CCaptureDlg dlg;
    dlg.m_device = g_guidKeyboard;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.Code(), 0);
}

// A button gives its own index as the code; the stick gives 15 for Up, 16 for Down, 17 for Right
// and 18 for Left.
struct PadCase {
    const char* name;
    LONG x, y;
    int button;  // -1: none
    int32_t code;
};

// The diagonal cases fix the priority: at (-50, -50) the vertical direction wins and gives 15, and
// with button 3 also held the button wins and gives 3.
TEST_F(CaptureTest, TheGamepadGivesButtonsFirstThenTheStick)
{
    const PadCase cases[] = {
        {"up-left gives Up", -50, -50, -1, 15}, {"down-right gives Down", 50, 50, -1, 16},
        {"right", 50, 0, -1, 17},               {"left", -11, 0, -1, 18},
        {"button 3 over the stick", -50, -50, 3, 3},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlatFakePad pad;
        pad.instance = GUID{7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
        pad.state.lX = c.x;  // fake pads hold their state already ranged
        pad.state.lY = c.y;
        if (c.button >= 0) {
            // DirectInput marks a pressed button by the high bit of its byte.
            pad.state.rgbButtons[c.button] = 0x80;
        }
        PlatInputSetFakePad(pad);
        PlatDialogScript script;
        script.Advance(kCapture, 100);
        CCaptureDlg dlg;
        dlg.m_device = pad.instance;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.Code(), c.code);
    }
}

TEST_F(CaptureTest, APadThatCannotBeReadOrHasNoYAxisGivesNothing)
{
    PlatFakePad pad;
    pad.instance = GUID{8, 8, 8, {8, 8, 8, 8, 8, 8, 8, 8}};
    // Button 0 is held in all three rounds, so a successful read would give 0; the expected 19
    // shows that nothing was captured.
    pad.state.rgbButtons[0] = 0x80;
    PlatInputSetFakePad(pad);
    // Round 0 has no Y axis, round 1 fails when the state is read, and round 2 fails when the
    // device is acquired.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // Clearing first keeps one round's injected failure out of the next, so each cause is
        // tested alone.
        PlatInputClearFailures();
        pad.hasYAxis = kind != 0;
        PlatInputSetFakePad(pad);
        if (kind == 1) {
            PlatInputFailCall(PlatInputCall::GetDeviceState, DIERR_INPUTLOST);
        } else if (kind == 2) {
            PlatInputFailCall(PlatInputCall::Acquire, DIERR_INPUTLOST);
        }
        PlatDialogScript script;
        script.Advance(kCapture, 500).Click(kCapture, IDCANCEL);
        CCaptureDlg dlg;
        dlg.m_device = pad.instance;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.Code(), 19);
    }
}

// The dialog's result and its code are independent here: DoModal reports IDCANCEL while Code()
// still holds the held button, 2.
TEST_F(CaptureTest, CancelStillCapturesAButtonHeldAsItIsClicked)
{
    PlatFakePad pad;
    pad.instance = GUID{9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    pad.state.rgbButtons[2] = 0x80;
    PlatInputSetFakePad(pad);
    PlatDialogScript script;
    script.Click(kCapture, IDCANCEL);  // before the first tick
    CCaptureDlg dlg;
    dlg.m_device = pad.instance;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.Code(), 2);
}

// Button 0 is held although creating DirectInput fails, so 19 instead of 0 shows that the pad was
// not read.
TEST_F(CaptureTest, WithoutDirectInputItEndsCancelledWithNothing)
{
    PlatInputFailCall(PlatInputCall::Create, HRESULT(0x80004005));
    PlatFakePad pad;
    pad.instance = GUID{9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    pad.state.rgbButtons[0] = 0x80;
    PlatInputSetFakePad(pad);
    PlatDialogScript script;  // it closes by itself
    CCaptureDlg dlg;
    dlg.m_device = pad.instance;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.Code(), 19);
}

TEST_F(CaptureTest, HelpShowsItsTwoTextsInOrder)
{
    PlatDialogScript script;
    script.Click("Help", IDOK);
    Watched<CHelpDlg> dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The text comes from the copy Watched takes in OnOK, before the base class closes the dialog.
    const std::string& text = dlg.shown.items[IDC_HELP_TEXT].text;
    EXPECT_EQ(dlg.shown.title, "Configuration Help");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("This program allows you to set up Vorlix Worlds", 0), 0u);
    // Text 62 ends in two line breaks, text 64 starts right after them.
    EXPECT_NE(text.find("the game actions on that controller.\r\n\r\nTo change the mapping"), std::string::npos) << text;
    const std::string end = "The \"Reset All\" button will reset ALL controllers to the default settings.";
    // Comparing the tail, and not just searching for the sentence, also shows that nothing follows
    // it.
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

}  // namespace
