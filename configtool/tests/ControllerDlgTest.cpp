// The controller dialog: the rows each action offers, the cross-player check,
// the device list, switching devices, Assign, and what OK and Cancel keep.
#include "configtool/CControllerDlg.h"
#include "configtool/ConfigKeyTables.h"
#include "configtool/tests/ConfigDialogTestSupport.h"
#include "platform/testing/dialogs/PlatDialogScript.h"

#include <algorithm>
#include <cstring>

namespace {

// The tests queue clicks, row choices, keys and box answers in a PlatDialogScript, then run the
// dialog with DoModal, which plays them until it closes. Afterwards they compare what the dialog
// last showed with the shared record. Steps must be queued before DoModal, in the order the
// dialogs use them, and each run gets its own script. Where a test runs the dialog several times,
// the record carries over from one run to the next.
const char* const kController = "Controller";
const char* const kCapture = "Capture";
constexpr int kUpList = 1001;
constexpr int kLeftList = 1004;
constexpr int kHardDropList = 1010;
constexpr int kUpAssign = 1050;

// n goes into the first field and the last byte, so different numbers give different devices and
// the same number gives the same device again.
GUID PadGuid(uint8_t n) { return GUID{0x50AD0000u + n, 1, 2, {3, 4, 5, 6, 7, 8, 9, n}}; }

PlatFakePad Pad(uint8_t n, const char* name)
{
    PlatFakePad p;
    p.instance = PadGuid(n);
    p.productName = name;
    return p;
}

// Compares whole rows, so a longer name that merely contains the text does not count.
bool Has(const std::vector<std::string>& rows, const std::string& row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

using ControllerTest = ConfigProgramTest;

// A key is hidden from an action's list when another action of the same set uses it. UP belongs to
// one set and LEFT to both, so LEFT loses more rows: 97 - 9 = 88 against 97 - 6 = 91.
TEST_F(ControllerTest, OfferedRowsFollowTheActionSets)
{
    GameConfig& record = FreshRecord();
    PlatDialogScript script;
    script.Click(kController, IDCANCEL);
    Watched<CControllerDlg> dlg(record.controlMaps[0]);
    dlg.DoModal();
    const ShownItem& up = dlg.shown.items[kUpList];
    // Player 1: UP 38, DOWN 40, LEFT 37, RIGHT 39, CANCEL 10, SELECT 13, HOLD
    // 16, START 112, ROTATERIGHT 38, ROTATELEFT 17, SOFTDROP 40, HARDDROP 32.
    // UP (menu set) hides the other menu keys 40, 37, 39, 10, 13 and 112: 91
    // of the 97 rows; ROTATERIGHT's 38 is its own too (another set).
    EXPECT_EQ(up.rows.size(), 91u);
    EXPECT_EQ(dlg.shown.Row(kUpList), "Up Arrow");
    EXPECT_FALSE(Has(up.rows, "Down Arrow"));
    EXPECT_FALSE(Has(up.rows, "F1"));
    // 17 belongs to ROTATELEFT, which is not in UP's set, so UP may share it.
    EXPECT_TRUE(Has(up.rows, "Control"));
    // LEFT is in both sets: 38, 40, 39, 13, 10, 112, 16, 17 and 32 are taken: 88.
    const ShownItem& left = dlg.shown.items[kLeftList];
    EXPECT_EQ(left.rows.size(), 88u);
    EXPECT_FALSE(Has(left.rows, "Control"));     // ROTATELEFT's
    EXPECT_FALSE(Has(left.rows, "Down Arrow"));  // DOWN's
    EXPECT_TRUE(Has(left.rows, "(none)"));
    EXPECT_TRUE(Has(left.rows, "Back Space"));
    EXPECT_EQ(dlg.shown.Row(kLeftList), "Left Arrow");
    EXPECT_EQ(dlg.shown.items[IDC_DEVICE].rows, (std::vector<std::string>{"Keyboard"}));
    EXPECT_EQ(dlg.shown.title, "Configure Controller for Player");
}

// Runs the same choice three times: refused, accepted but cancelled, accepted and stored. The
// first two must leave the record unchanged, or the third would not meet the conflict again.
TEST_F(ControllerTest, CrossPlayerNoKeepsTheRowYesClearsTheOtherWorkingCopyOnly)
{
    GameConfig& record = FreshRecord();
    record.controlMaps[1][GameConfig::kHardDrop] = 32;  // player 2 on Space too
    // Player 1's UP list: (none), Back Space, Tab, Caps Lock ... Quote, Space
    // (row 17: Return and ESC are taken by SELECT and CANCEL).
    const std::string question =
        "The control you are attempting to set has already been set for Player 2 [ Hard Drop ].  Do you want to "
        "remove this control from Player 2?";
    {
        PlatDialogScript script;
        // The row number counts the rows offered, not the full key table, so it shifts when a
        // default key of the menu set changes.
        script.ChooseRow(kController, kUpList, 17).Answer(kController, IDNO).Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        ASSERT_EQ(script.Boxes().size(), 1u);
        EXPECT_EQ(script.Boxes()[0].text, question);
        EXPECT_EQ(script.Boxes()[0].caption, "Conflict Error");
        EXPECT_EQ(script.Boxes()[0].type, MB_YESNO | MB_ICONSTOP);
        EXPECT_EQ(dlg.shown.Row(kUpList), "Up Arrow");
        EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 38u);
        EXPECT_EQ(record.controlMaps[1][GameConfig::kHardDrop], 32u);
    }
    {
        PlatDialogScript script;
        script.ChooseRow(kController, kUpList, 17).Answer(kController, IDYES).Click(kController, IDCANCEL);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        // Yes clears the key in the dialog's working copy of player 2's map; the record's own map
        // is written only on OK.
        EXPECT_EQ(dlg.WorkingMap(1)[GameConfig::kHardDrop], 0u);
        EXPECT_EQ(record.controlMaps[1][GameConfig::kHardDrop], 32u);  // Cancel keeps the record
        EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 38u);
    }
    {
        PlatDialogScript script;
        script.ChooseRow(kController, kUpList, 17).Answer(kController, IDYES).Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        EXPECT_EQ(record.controlMaps[1][GameConfig::kHardDrop], 0u);
        EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 32u);
    }
}

// Lists the devices once for player 1 and once for player 3, who owns Pad B.
TEST_F(ControllerTest, DeviceListSkipsTwinsOthersPadsAndJoysticks)
{
    GameConfig& record = FreshRecord();
    PlatInputSetFakePad(Pad(1, "Pad A"));
    // The same instance is reported a second time and must still give a single row.
    PlatInputAddFakePadAgain(Pad(1, "Pad A"));
    PlatInputSetFakePad(Pad(2, "Pad B"));
    PlatFakePad stick = Pad(3, "Stick");
    stick.devType = DI8DEVTYPE_JOYSTICK;
    PlatInputSetFakePad(stick);
    // Pad B now belongs to player 3, so player 1 is not offered it, while player 3 still is.
    GameConfig::SetMapGuid(record.controlMaps[2], PadGuid(2));
    {
        PlatDialogScript script;
        script.Click(kController, IDCANCEL);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        EXPECT_EQ(dlg.Devices().size(), 0u);  // freed with the dialog
        EXPECT_EQ(dlg.shown.items[IDC_DEVICE].rows, (std::vector<std::string>{"Keyboard", "Pad A"}));
        EXPECT_EQ(dlg.shown.items[IDC_DEVICE].curSel, 0);
    }
    {
        PlatDialogScript script;
        script.Click(kController, IDCANCEL);
        Watched<CControllerDlg> dlg(record.controlMaps[2]);
        dlg.DoModal();
        EXPECT_EQ(dlg.shown.items[IDC_DEVICE].rows, (std::vector<std::string>{"Keyboard", "Pad A", "Pad B"}));
        // Keyboard is row 0 and Pad A row 1, so the dialog opens on the player's own device, Pad
        // B.
        EXPECT_EQ(dlg.shown.items[IDC_DEVICE].curSel, 2);
        EXPECT_EQ(dlg.shown.Row(kUpList), "Up");  // the gamepad's names
    }
}

// Offers more pads than the list has places for.
TEST_F(ControllerTest, APadPastTheFullListReplacesTheLastEntry)
{
    GameConfig& record = FreshRecord();
    for (int n = 0; n < 256; ++n) {
        PlatInputSetFakePad(Pad(uint8_t(n), ("Pad " + std::to_string(n)).c_str()));
    }
    // Keyboard + pads 0..253 fill the 255 places; pad 254 then takes 253's
    // place and pad 255 takes 254's.
    PlatDialogScript script;
    script.Click(kController, IDCANCEL);
    Watched<CControllerDlg> dlg(record.controlMaps[0]);
    dlg.DoModal();
    const std::vector<std::string>& rows = dlg.shown.items[IDC_DEVICE].rows;
    ASSERT_EQ(rows.size(), 255u);
    // The keyboard takes row 0, so pad n stands in row n + 1. Only the last row is overwritten,
    // first by pad 254 and then by pad 255.
    EXPECT_EQ(rows[253], "Pad 252");
    EXPECT_EQ(rows[254], "Pad 255");
}

// The three runs build on each other: the first stores a pad's map, the second starts from that
// pad and stores the keyboard's, and the third starts from the keyboard again.
TEST_F(ControllerTest, APadStartsFromTheDefaultMapTheKeyboardAsOpened)
{
    GameConfig& record = FreshRecord();
    PlatInputSetFakePad(Pad(1, "Pad A"));
    {
        PlatDialogScript script;
        script.ChooseRow(kController, IDC_DEVICE, 1).Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        uint32_t expected[GameConfig::kControlWords];
        std::memcpy(expected, g_defaultGamepadMap, sizeof expected);
        // The GUID is set after the copy, which would overwrite it. The comparison covers the
        // whole map, so the device must match as well as the buttons.
        GameConfig::SetMapGuid(expected, PadGuid(1));
        EXPECT_EQ(std::memcmp(record.controlMaps[0], expected, sizeof expected), 0);
        EXPECT_EQ(dlg.shown.Row(kHardDropList), "Up");  // HARDDROP 15
    }
    {
        // From the pad back to the keyboard: player 1's default keyboard map.
        PlatDialogScript script;
        script.ChooseRow(kController, IDC_DEVICE, 0).Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        EXPECT_EQ(std::memcmp(record.controlMaps[0], g_defaultControlMaps[0], sizeof record.controlMaps[0]), 0);
    }
    {
        // An edit, then to the pad and back: the keyboard map keeps the edit.
        PlatDialogScript script;
        // Row 1 follows "(none)" and is Back Space, key 8. The edit is made before the first
        // switch, so it has to survive both.
        script.ChooseRow(kController, kUpList, 1)
            .ChooseRow(kController, IDC_DEVICE, 1)
            .ChooseRow(kController, IDC_DEVICE, 0)
            .Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 8u);  // Back Space
        // Returning to the keyboard must also put its GUID back, not just the keys.
        EXPECT_EQ(GameConfig::GetMapGuid(record.controlMaps[0]), g_guidKeyboard);
    }
}

// Row 1 gives UP Back Space, Restore brings back Up Arrow, and OK then stores the restored map, so
// the record still holds 38.
TEST_F(ControllerTest, RestoreAndCancelKeepTheRecord)
{
    GameConfig& record = FreshRecord();
    PlatDialogScript script;
    script.ChooseRow(kController, kUpList, 1).Click(kController, IDC_RESTORE).Click(kController, IDOK);
    Watched<CControllerDlg> dlg(record.controlMaps[0]);
    dlg.DoModal();
    EXPECT_EQ(dlg.shown.Row(kUpList), "Up Arrow");
    EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 38u);
}

TEST_F(ControllerTest, AssignTakesACapturedKeyOrRefusesOneTakenInTheSet)
{
    GameConfig& record = FreshRecord();
    {
        // W (87) is free: captured, it becomes UP.
        PlatDialogScript script;
        // Assign opens the capture dialog on top of this one, so the next two steps are addressed
        // to it and the last one to the controller dialog again.
        script.Click(kController, kUpAssign)
            .KeyDown(kCapture, 87)
            .Advance(kCapture, 100)
            .Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        EXPECT_TRUE(script.Boxes().empty());
        EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 87u);
        EXPECT_EQ(dlg.shown.Row(kUpList), "W");
    }
    {
        // Return is SELECT's in the menu set: refused, nothing changes.
        PlatDialogScript script;
        // The conflict box belongs to the controller dialog and appears after the capture, so its
        // answer is queued between the capture's steps and the final OK.
        script.Click(kController, kUpAssign)
            .KeyDown(kCapture, 13)
            .Advance(kCapture, 100)
            .Answer(kController, IDOK)
            .Click(kController, IDOK);
        Watched<CControllerDlg> dlg(record.controlMaps[0]);
        dlg.DoModal();
        ASSERT_EQ(script.Boxes().size(), 1u);
        EXPECT_EQ(script.Boxes()[0].text, "Return is currently used by Select.  Please make another selection.  ");
        EXPECT_EQ(script.Boxes()[0].caption, "Conflict Error");
        // The first run left UP at W, so a refused key must leave 87 here and not the default 38.
        EXPECT_EQ(record.controlMaps[0][GameConfig::kUp], 87u);
    }
}

TEST_F(ControllerTest, WithoutDirectInputTheReasonIsShownAndTheListStaysEmpty)
{
    GameConfig& record = FreshRecord();
    // The code is E_FAIL. It must be set before DoModal, because the dialog meets the failure
    // while it runs.
    PlatInputFailCall(PlatInputCall::Create, HRESULT(0x80004005));
    PlatDialogScript script;
    // The error box comes first and needs its answer before Cancel can reach the dialog.
    script.Answer(kController, IDOK).Click(kController, IDCANCEL);
    Watched<CControllerDlg> dlg(record.controlMaps[0]);
    dlg.DoModal();
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Generic failure.");  // the creation's own result
    EXPECT_EQ(script.Boxes()[0].caption, "Vorlix Worlds Error");
    // Even the keyboard is absent, since without DirectInput no device is listed.
    EXPECT_TRUE(dlg.shown.items[IDC_DEVICE].rows.empty());
}

}  // namespace
