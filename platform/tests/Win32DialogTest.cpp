// The dialog model through the Win32 calls: an in-memory dialog run by a dialog
// procedure, combo-box and button messages, the status bar, message boxes, and
// the scripted user's own failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/PlatDialogModel.h"
#include "platform/PlatTest.h"
#include "platform/Win32Dialog.h"
#include "platform/testing/dialogs/PlatDialogScript.h"

namespace {

// What the dialog procedure saw when OK was pressed. The starting values 99 and -5 are neither
// button states nor CB_ERR, so a field the procedure did not fill is told from one filled with a
// failure.
struct DeviceRun {
    int modeChanges = 0;
    UINT checked = 99;
    LRESULT mode = -5;
    LRESULT modeData = -5;
    std::string title;
};
// The procedure gets no context from these tests and reaches the current record through this
// pointer. The fixture sets it before each test; a choice or OK without it would write through
// null.
DeviceRun* g_run = nullptr;

// Fills the combo box at the start, counts selection changes, and on OK copies the controls' state
// into g_run. OK ends the dialog with 1 and Cancel with 0. That 0 differs from IDCANCEL, so the
// tests can tell a cancel handled here from one made by the dialog model itself.
INT_PTR DeviceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, "Select DX7 Display Device");
        SendDlgItemMessageA(dialog, 1001, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Windowed"));
        // Item data is set by row index, so the row has to be added first.
        SendDlgItemMessageA(dialog, 1001, CB_SETITEMDATA, 0, 0);
        SendDlgItemMessageA(dialog, 1001, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Fullscreen"));
        SendDlgItemMessageA(dialog, 1001, CB_SETITEMDATA, 1, 1);
        SendDlgItemMessageA(dialog, 1001, CB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_COMMAND:
        // The low word of wParam is the control's id and the high word its notification code.
        if (LOWORD(wParam) == 1001 && HIWORD(wParam) == CBN_SELCHANGE) {
            ++g_run->modeChanges;
        } else if (LOWORD(wParam) == IDOK) {
            char title[64];
            GetWindowTextA(dialog, title, sizeof title);
            g_run->title = title;
            // The answers are copied out while the dialog still runs; after
            // DialogBoxIndirectParamA returns, the record is all the test has.
            g_run->checked = IsDlgButtonChecked(dialog, 1003);
            g_run->mode = SendDlgItemMessageA(dialog, 1001, CB_GETCURSEL, 0, 0);
            // With no row selected, mode is CB_ERR, which becomes a huge index here and gives
            // CB_ERR as data too.
            g_run->modeData = SendDlgItemMessageA(dialog, 1001, CB_GETITEMDATA, static_cast<WPARAM>(g_run->mode), 0);
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

class Win32DialogTest : public ::testing::Test {
protected:
    void SetUp() override { g_run = &run; }
    void TearDown() override { g_run = nullptr; }
    DeviceRun run;
    PlatDlgTemplate device = PlatTestDeviceDialogTemplate();
};

TEST_F(Win32DialogTest, ScriptedChoiceCheckAndOkReachTheProcedure)
{
    {
        PlatDialogScript script;
        // The script goes on naming the dialog this way although WM_INITDIALOG gave the window
        // another title.
        script.Click("Select Desired DirectX7 Device", 1003)
            .ChooseRow("Select Desired DirectX7 Device", 1001, 1)
            .Click("Select Desired DirectX7 Device", IDOK);
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &device, nullptr, DeviceProc, 0), 1);
    }
    // The initial CB_SETCURSEL is silent; the one choice is one notification.
    EXPECT_EQ(run.modeChanges, 1);
    EXPECT_EQ(run.title, "Select DX7 Display Device");
    EXPECT_EQ(run.checked, BST_CHECKED);
    EXPECT_EQ(run.mode, 1);
    EXPECT_EQ(run.modeData, 1);
    // The modal run has taken its dialog off the stack again.
    EXPECT_TRUE(PlatDlgStack().empty());
}

TEST_F(Win32DialogTest, EnterPressesTheDefaultButtonAndEscCancels)
{
    // Key 13 presses OK and gives 1. Key 27 gives the procedure's own 0, which shows that Esc
    // reached it as a Cancel command.
    struct Case {
        uint32_t key;
        INT_PTR result;
    } cases[] = {{13, 1}, {27, 0}};
    for (const Case& c : cases) {
        PlatDialogScript script;
        script.KeyDown("Select Desired DirectX7 Device", c.key);
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &device, nullptr, DeviceProc, 0), c.result) << c.key;
    }
}

TEST_F(Win32DialogTest, ChoosingTheSelectedRowAgainDoesNotNotify)
{
    {
        PlatDialogScript script;
        // Row 0 is already selected by WM_INITDIALOG, so choosing it changes nothing.
        script.ChooseRow("Select Desired DirectX7 Device", 1001, 0).Click("Select Desired DirectX7 Device", IDCANCEL);
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &device, nullptr, DeviceProc, 0), 0);
    }
    EXPECT_EQ(run.modeChanges, 0);
}

TEST_F(Win32DialogTest, WithoutScriptOrDisplayADialogIsCancelledAfterItsStart)
{
    // Something that pumps messages could keep the dialog open, so the test stops here if there is
    // one.
    ASSERT_FALSE(PlatDlgHasPump());
    // IDCANCEL, not the procedure's 0: the model ended the dialog by itself.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &device, nullptr, DeviceProc, 0), IDCANCEL);
    EXPECT_TRUE(PlatDlgStack().empty());
}

TEST_F(Win32DialogTest, ComboMessagesKeepRowsDataAndSelection)
{
    // Neither a procedure nor a handler nor a modal run is needed: the controls answer messages as
    // soon as the dialog object exists.
    PlatDlgDialog dialog(device, nullptr, nullptr);
    HWND combo = GetDlgItem(dialog.Handle(), 1000);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(GetDlgCtrlID(combo), 1000);
    // An empty combo box has no selection.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    for (const char* row : {"A", "Bb", "Ccc"}) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 2, 0x1234), 1);
    // Rows are 0 to 2, so index 3 names none.
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 3, 1), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 0x1234);
    // The -1 turns into the largest WPARAM and must be refused as an index, not taken as a special
    // row.
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 2, 0), 2);
    // Deleting a row above the selection moves the selection with its row.
    EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 2);
    // "Ccc" was row 2 and is now row 1; the delete above returned the two rows left.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 3);
    char text[8] = {};
    // The returned length leaves out the terminator, so the buffer needs 4 bytes for these 3
    // characters.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_STREQ(text, "Ccc");
    // Selecting a row that does not exist reports CB_ERR and also clears the selection, as the
    // next line shows.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(Win32DialogTest, WindowStateCallsActOnTheControls)
{
    PlatDlgDialog dialog(device, nullptr, nullptr);
    HWND ok = GetDlgItem(dialog.Handle(), IDOK);
    EXPECT_EQ(GetDlgItem(dialog.Handle(), 4242), nullptr);
    EXPECT_EQ(EnableWindow(ok, FALSE), FALSE);  // was enabled
    EXPECT_EQ(IsWindowEnabled(ok), FALSE);
    EXPECT_EQ(EnableWindow(ok, TRUE), TRUE);  // was disabled
    // ShowWindow returns whether the control was visible before. OK stays hidden from here on,
    // which the click further down relies on.
    EXPECT_EQ(ShowWindow(ok, SW_HIDE), TRUE);
    EXPECT_EQ(IsWindowVisible(ok), FALSE);
    EXPECT_TRUE(CheckDlgButton(dialog.Handle(), 1003, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog.Handle(), 1003), BST_CHECKED);
    EXPECT_TRUE(SetDlgItemTextA(dialog.Handle(), 2, "Back"));
    // Room for two characters and the terminator, so "Back" is cut to "Ba".
    char text[3];
    // A short buffer gets what fits and a terminator.
    EXPECT_EQ(GetDlgItemTextA(dialog.Handle(), 2, text, sizeof text), 2u);
    EXPECT_STREQ(text, "Ba");
    // A hidden button cannot be clicked by the user.
    EXPECT_FALSE(PlatDlgUserClick(dialog, IDOK));
    // Handles that name nothing of the model are refused.
    int other = 0;
    // The address of a local is no handle the model gave out.
    EXPECT_EQ(SetWindowTextA(&other, "x"), FALSE);
    EXPECT_EQ(EndDialog(&other, 1), FALSE);
}

TEST(Win32StatusBar, PartsAndTexts)
{
    HWND bar = PlatStatusBarCreate(nullptr);
    ASSERT_NE(PlatStatusBarOf(bar), nullptr);
    // One part until told otherwise.
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 1);
    // Right edges of the parts; -1 stretches the last one to the end of the bar.
    const int edges[] = {213, 426, -1};
    EXPECT_EQ(SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)), TRUE);
    EXPECT_EQ(SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("fps: 59.9")), TRUE);
    EXPECT_EQ(SendMessageA(bar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("right")), TRUE);
    // Three parts are numbered 0 to 2.
    EXPECT_EQ(SendMessageA(bar, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>("none")), FALSE);
    int read[3] = {};
    // The return value is the number of parts; the count passed in says how many edges the array
    // can take.
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(read)), 3);
    EXPECT_EQ(read[1], 426);
    EXPECT_EQ(read[2], -1);
    char text[16];
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTLENGTHA, 0, 0), 9);
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), 9);
    EXPECT_STREQ(text, "fps: 59.9");
    // Fewer parts keep the first parts' texts; no parts at all is refused.
    EXPECT_EQ(SendMessageA(bar, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(edges)), TRUE);
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), 9);
    EXPECT_EQ(SendMessageA(bar, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)), FALSE);
    // The refused call left the single part in place.
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 1);
    PlatStatusBarDestroy(bar);
    // The old handle is only looked up here, and it no longer names a bar.
    EXPECT_EQ(PlatStatusBarOf(bar), nullptr);
}

TEST(Win32MessageBoxAnswers, ScriptedYesAndNoAreReturned)
{
    PlatDialogScript script;
    // Answers are used up in order, one for each box.
    script.Answer("", IDYES).Answer("", IDNO).Answer("", IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Reset?", "Reset Confirmation", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Take it?", "Conflict Error", MB_YESNO | MB_ICONSTOP), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Failed", "Vorlix Worlds Error", MB_OK | MB_ICONSTOP), IDOK);
    // The script also records each box it answered, with its caption, type and answer.
    ASSERT_EQ(script.Boxes().size(), 3u);
    EXPECT_EQ(script.Boxes()[0].caption, "Reset Confirmation");
    EXPECT_EQ(script.Boxes()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(script.Boxes()[1].answer, IDNO);
}

TEST(Win32MessageBoxAnswers, UnattendedBoxesAnswerWhatChangesNothing)
{
    // The test runs without a display (offscreen driver): the box goes to stderr.
    ASSERT_TRUE(PlatHeadless());
    // A yes-or-no question is declined, while a box with nothing but OK can only be acknowledged.
    EXPECT_EQ(MessageBoxA(nullptr, "question", "caption", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "note", "caption", MB_OK), IDOK);
    // A recorder that does not answer gets the same answers.
    std::vector<std::string> seen;
    // This hook returns nothing, so it can record a box but not choose an answer.
    PlatSetMessageBoxHook([&](const std::string& text, const std::string&) { seen.push_back(text); });
    EXPECT_EQ(MessageBoxA(nullptr, "question", "caption", MB_YESNO), IDNO);
    // Removed before the test ends, because the hook refers to the local vector.
    PlatSetMessageBoxHook(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"question"});
}

TEST_F(Win32DialogTest, ScriptFailuresNameTheDialogStack)
{
    // 1: a box nobody expected; 2: the script runs out; 3: a step for another dialog;
    // 4: an answer when no box comes; 5: a click on a missing control.
    for (int c = 1; c <= 5; ++c) {
        PlatDialogScript script;
        // The failures are wanted here, so they are collected for the checks below instead of
        // failing this test.
        script.RecordFailuresOnly();
        // Case 2 has no branch: its script is empty and runs out at once.
        if (c == 1) {
            script.Click("Select Desired DirectX7 Device", 1003);
        } else if (c == 3) {
            script.Click("Other", IDOK);
        } else if (c == 4) {
            script.Answer("Select Desired DirectX7 Device", IDYES);
        } else if (c == 5) {
            script.Click("Select Desired DirectX7 Device", 4242);
        }
        // Wraps DeviceProc so that a click on 1003 first brings up a message box. Only case 1
        // clicks it, and its script holds no answer for the box.
        struct BoxOnCheck {
            static INT_PTR Proc(HWND d, UINT m, WPARAM w, LPARAM l)
            {
                if (m == WM_COMMAND && LOWORD(w) == 1003) {
                    MessageBoxA(d, "surprise", "Box", MB_YESNO);
                }
                return DeviceProc(d, m, w, l);
            }
        };
        // Every failure cancels the dialog, so the code under test returns.
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &device, nullptr, BoxOnCheck::Proc, 0), IDCANCEL) << c;
        // Stops before the first failure is read from an empty list.
        ASSERT_FALSE(script.Failures().empty()) << c;
        EXPECT_NE(script.Failures()[0].find("dialog stack: \"Select Desired DirectX7 Device\""), std::string::npos)
            << script.Failures()[0];
        // The unexpected box is still recorded, and answered No like an unattended one.
        if (c == 1) {
            ASSERT_EQ(script.Boxes().size(), 1u);
            EXPECT_EQ(script.Boxes()[0].answer, IDNO);
        }
    }
}

}  // namespace
