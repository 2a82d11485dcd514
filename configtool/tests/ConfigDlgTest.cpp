// The main dialog: the first-run save, the quality shown, the DirectX state,
// Reset All, OK and Start Game, and the one-instance rule of the program.
#include "configtool/CConfigApp.h"
#include "configtool/CConfigDlg.h"
#include "configtool/tests/ConfigDialogTestSupport.h"
#include "configtool/tests/ConfigFileTexts.h"
#include "platform/PlatInstance.h"
#include "platform/testing/dialogs/PlatDialogScript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

const char* const kMain = "Configuration";
const char* const kController = "Controller";

// Sets the game program path again before the base teardown, so that a path into one test's
// temporary folder is not carried into the next test.
class ConfigDlgTest : public ConfigProgramTest {
protected:
    void TearDown() override
    {
        SetGameProgramPathForTests("");
        ConfigProgramTest::TearDown();
    }

    // Runs the main dialog, the script's steps answering it.
    INT_PTR Run(Watched<CConfigDlg>& dlg) { return dlg.DoModal(); }
};

// With file set, the case starts from a small file holding MOVIES=FALSE and the performance line;
// rewritten tells whether that file is expected to change although the dialog is only cancelled.
struct StartCase {
    const char* name;
    bool file;
    const char* performanceLine;  // null: no key
    bool rewritten;
    int shown;  // the quality index the combo box shows
};

// Missing values and levels that are none (-1, 3) are a first run: defaults,
// the detector's Medium, saved at once; 0, 1 and 2 keep the file as it is.
const StartCase kStartCases[] = {
    {"no file", false, nullptr, true, 1},       {"no key", true, nullptr, true, 1},
    {"minus one", true, "PERFORMANCE=-1", true, 1}, {"three", true, "PERFORMANCE=3", true, 1},
    {"high", true, "PERFORMANCE=0", false, 0},  {"medium", true, "PERFORMANCE=1", false, 1},
    {"low", true, "PERFORMANCE=2", false, 2},
};

TEST_F(ConfigDlgTest, StartStatesWriteTheRecommendationOnlyOnAFirstRun)
{
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        // The record and the file are both removed, so no case starts from what the one before it
        // left. Removing a file that does not exist is not an error.
        DestroyGameConfig();
        std::filesystem::remove(ConfigFile());
        std::string before;
        if (c.file) {
            // A null performance line becomes an empty one, so the "no key" case still has a file,
            // but one without a level.
            before = "[SYSTEM]\r\nMOVIES=FALSE\r\n" + std::string(c.performanceLine ? c.performanceLine : "") + "\r\n";
            WriteConfig(before);
        }
        PlatDialogScript script;
        script.Click(kMain, IDCANCEL);
        Watched<CConfigDlg> dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.shown.items[IDC_QUALITY].curSel, c.shown);
        if (!c.rewritten) {
            // The whole file must match byte for byte, so even a save that only added default keys
            // would fail here.
            EXPECT_EQ(ReadConfig(), before);
            continue;
        }
        if (!c.file) {
            EXPECT_EQ(ReadConfig(), kFreshMedium);  // Cancel keeps what the start wrote
            continue;
        }
        // The record's keys are all set, MOVIES back to its default TRUE.
        const std::string after = ReadConfig();
        EXPECT_NE(after.find(kSystem), std::string::npos) << after;
        EXPECT_NE(after.find(kPlayer1), std::string::npos) << after;
    }
}

struct DirectXCase {
    DWORD version;
    const char* text;
    bool installedIcon;
};

// Versions above 8 count as installed, as 0x00040009 shows; 0x00040007 gives the text for an older
// version and 0 the one for none. Exactly one of the two icons is visible in each case.
TEST_F(ConfigDlgTest, DirectXVersionsShowTheirTextAndIcon)
{
    const DirectXCase cases[] = {
        {0x00040008, "DirectX 8.0 is correctly installed.  You are ready to play Vorlix Worlds.", true},
        {0x00040009, "DirectX 8.0 is correctly installed.  You are ready to play Vorlix Worlds.", true},
        {0x00040007, "You currently have a previous version of DirectX", false},
        {0, "DirectX 8.0 is currently not installed on your system.", false},
    };
    for (const DirectXCase& c : cases) {
        SCOPED_TRACE(c.version);
        // The pointer refers to an element of cases, which stays alive for the whole dialog run;
        // the fixture's teardown replaces it with null.
        PlatSetDirectXVersionForTests(&c.version);
        PlatDialogScript script;
        script.Click(kMain, IDCANCEL);
        Watched<CConfigDlg> dlg;
        dlg.DoModal();
        EXPECT_EQ(dlg.shown.items[IDC_DIRECTX_TEXT].text.rfind(c.text, 0), 0u) << dlg.shown.items[IDC_DIRECTX_TEXT].text;
        EXPECT_EQ(dlg.shown.items[IDC_ICON_OK].visible, c.installedIcon);
        EXPECT_EQ(dlg.shown.items[IDC_ICON_OLD].visible, !c.installedIcon);
    }
}

// Row 2, Low, is chosen so that the description and the recommendation must differ: the
// description follows the chosen row, while the recommended name stays Medium, from the fixture's
// 500 MHz and hardware rasterization.
TEST_F(ConfigDlgTest, TextsDescriptionAndRecommendation)
{
    PlatDialogScript script;
    script.ChooseRow(kMain, IDC_QUALITY, 2).Click(kMain, IDCANCEL);
    Watched<CConfigDlg> dlg;
    dlg.DoModal();
    ShownDialog& s = dlg.shown;
    EXPECT_EQ(s.title, "Vorlix Worlds Configuration");
    EXPECT_EQ(s.items[IDC_QUALITY].rows, (std::vector<std::string>{"High", "Medium", "Low"}));
    EXPECT_EQ(s.items[IDC_RECOMMENDED_NAME].text, "Medium");
    // The label ids are consecutive, so player 4 is the first label's id plus 3.
    EXPECT_EQ(s.items[IDC_PLAYER1_LABEL + 3].text, "Player 4:");
    EXPECT_EQ(s.items[IDC_START_GAME].text, "Start Game");
    EXPECT_EQ(s.items[IDC_RESET_ALL].text, "Reset All");
    EXPECT_EQ(s.items[IDC_DESCRIPTION].text.rfind("Turns off all special effects", 0), 0u);
    EXPECT_EQ(s.items[IDC_WELCOME].text.rfind("Vorlix Worlds\r\n", 0), 0u);
}

TEST_F(ConfigDlgTest, ResetAllNoChangesNothingYesResetsUnsavedUntilOk)
{
    WriteConfig(kFreshMedium);
    std::string edited = kFreshMedium;
    const std::string up = "ROTATERIGHT=38\r\nSELECT=13\r\nSOFTDROP=40\r\nSTART=112\r\nUP=38\r\n";
    // Only the first match is replaced, which is player 1's map, as the check of controlMaps[0]
    // below confirms. UP changes from 38 to 87, a value that tells the edited file apart from the
    // defaults.
    edited.replace(edited.find(up), up.size(), "ROTATERIGHT=38\r\nSELECT=13\r\nSOFTDROP=40\r\nSTART=112\r\nUP=87\r\n");
    WriteConfig(edited);
    {
        PlatDialogScript script;
        script.ChooseRow(kMain, IDC_QUALITY, 2)
            .Click(kMain, IDC_RESET_ALL)
            .Answer(kMain, IDNO)
            .Click(kMain, IDCANCEL);
        Watched<CConfigDlg> dlg;
        dlg.DoModal();
        // After No, both the unsaved choice of Low and the edited key 87 are still in place.
        EXPECT_EQ(dlg.shown.items[IDC_QUALITY].curSel, 2);
        ASSERT_EQ(script.Boxes().size(), 1u);
        EXPECT_EQ(script.Boxes()[0].caption, "Reset Confirmation");
        EXPECT_EQ(script.Boxes()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
        EXPECT_EQ(GetGameConfig()->controlMaps[0][GameConfig::kUp], 87u);
    }
    // Without the old record, the second run has to start from the file, where UP is 87, and not
    // from what the first run left in memory.
    DestroyGameConfig();
    {
        PlatDialogScript script;
        script.ChooseRow(kMain, IDC_QUALITY, 2)
            .Click(kMain, IDC_RESET_ALL)
            .Answer(kMain, IDYES)
            .Click(kMain, IDCANCEL);
        Watched<CConfigDlg> dlg;
        dlg.DoModal();
        EXPECT_EQ(dlg.shown.items[IDC_QUALITY].curSel, 1);  // the recommendation
        // The record now holds the default 38 while the file still says 87; the two stay apart
        // because the dialog was cancelled.
        EXPECT_EQ(GetGameConfig()->controlMaps[0][GameConfig::kUp], 38u);
        EXPECT_EQ(ReadConfig(), edited);  // nothing written without OK
    }
}

// The controller dialog runs inside the main one, so the steps are addressed by dialog name and
// the main dialog's OK comes last. The controller's OK changes the record, and the main OK writes
// it.
TEST_F(ConfigDlgTest, LowAndARemappedPlayerTwoAreWrittenOnOk)
{
    WriteConfig(kFreshMedium);
    PlatDialogScript script;
    // Player 2's UP list: "(none)" then "Back Space" (8, free on every list).
    script.ChooseRow(kMain, IDC_QUALITY, 2)
        .Click(kMain, IDC_CONFIGURE1 + 1)
        .ChooseRow(kController, 1001, 1)
        .Click(kController, IDOK)
        .Click(kMain, IDOK);
    Watched<CConfigDlg> dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const std::string file = ReadConfig();
    // The whole section is compared, so a change to any of player 2's other keys would fail as
    // well; UP=8 is the remapped key.
    const std::string player2 = "[PLAYER02]\r\nCANCEL=123\r\nDOWN=101\r\n" + kGuid +
                                "HARDDROP=96\r\nHOLD=97\r\nLEFT=100\r\nRIGHT=102\r\nROTATELEFT=103\r\nROTATERIGHT=104\r\n"
                                "SELECT=22\r\nSOFTDROP=101\r\nSTART=106\r\nUP=8\r\n";
    EXPECT_NE(file.find(player2), std::string::npos) << file;
    EXPECT_NE(file.find("PERFORMANCE=2\r\n"), std::string::npos);
    EXPECT_NE(file.find(kPlayer1), std::string::npos);  // player 1 as it was
    // Reading the file into a separate record checks that the program's own reader gets the saved
    // values back. Maps are counted from zero, so player 2 is controlMaps[1].
    GameConfig back;
    BUtlErrorCode code;
    back.Read(code, BUtlString(".\\Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI"));
    EXPECT_EQ(back.performance, 2);
    EXPECT_EQ(back.controlMaps[1][GameConfig::kUp], 8u);
}

TEST_F(ConfigDlgTest, StartGameWithoutTheGameNamesThePathAndStaysOpen)
{
    // The bin folder is not created in this test, so the start fails with ENOENT, whose system
    // text the message box must show above the path.
    const std::string missing = (m_folder / "bin" / "VorlixWorlds").string();
    SetGameProgramPathForTests(missing);
    PlatDialogScript script;
    script.ChooseRow(kMain, IDC_QUALITY, 0).Click(kMain, IDC_START_GAME).Answer(kMain, IDOK).Click(kMain, IDCANCEL);
    Watched<CConfigDlg> dlg;
    // The result comes from the final Cancel click, which can be answered only if the failed start
    // left the dialog open.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, "Vorlix Worlds Error");
    EXPECT_EQ(script.Boxes()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(script.Boxes()[0].text, std::string(std::strerror(ENOENT)) + "\r\n" + missing);
    EXPECT_NE(ReadConfig().find("PERFORMANCE=0\r\n"), std::string::npos);  // saved before the start
}

// A small shell script stands in for the game. It appends its working folder to a file, so the one
// file shows both where it ran and how often: a second start would add a second line.
TEST_F(ConfigDlgTest, StartGameStartsTheGameOnceInTheCurrentFolderAndCloses)
{
    std::filesystem::create_directory(m_folder / "bin");
    const std::filesystem::path game = m_folder / "bin" / "VorlixWorlds";
    std::ofstream(game) << "#!/bin/sh\npwd >> started.txt\n";
    // A file made through ofstream is not executable, so the permission has to be added before the
    // script can be started.
    chmod(game.c_str(), 0755);
    SetGameProgramPathForTests(game.string());
    PlatDialogScript script;
    script.Click(kMain, IDC_START_GAME);
    Watched<CConfigDlg> dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(script.Boxes().empty());
    // The game runs on its own: wait (generously) for its one line.
    const std::filesystem::path started = m_folder / "started.txt";
    std::string text;
    // Waits at most 1000 times 10 ms, about ten seconds, and stops as soon as some text has been
    // read.
    for (int i = 0; i < 1000 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(started);
        // With a null character as the delimiter, getline takes the whole file, line ends
        // included, so extra lines would show up in the comparison below.
        std::getline(in, text, '\0');
    }
    EXPECT_EQ(text, std::filesystem::canonical(m_folder).string() + "\n");
    EXPECT_NE(ReadConfig().find("PERFORMANCE=1\r\n"), std::string::npos);
}

// The test plays the first instance itself: it holds the atom and listens under the window title,
// then starts a second application object in the same process.
TEST_F(ConfigDlgTest, ASecondInstanceFocusesTheFirstAndEnds)
{
    const ATOM atom = GlobalAddAtomA(kConfigAppAtom);
    ASSERT_NE(atom, 0);
    int first = 0;
    // The address of a local variable serves as a unique window handle; no real window is needed,
    // but the variable must live until listening stops.
    HWND window = &first;
    ASSERT_TRUE(PlatListenForWindowTitle(window, "Vorlix Worlds Configuration"));
    {
        PlatDialogScript script;  // no steps: a dialog would fail the test
        CConfigApp second;
        // InitInstance also returns FALSE after a normal run of the dialog, so this value alone
        // does not prove that the second instance gave up; the script without steps does.
        EXPECT_EQ(second.InitInstance(), FALSE);
    }
    bool focused = false;
    // The focus request may arrive after InitInstance has returned, so it is polled for up to
    // about ten seconds.
    for (int i = 0; i < 1000 && !focused; ++i) {
        focused = PlatTakeFocusRequest(window);
        if (!focused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(focused);
    EXPECT_FALSE(PlatTakeFocusRequest(window));  // one byte, one request
    PlatStopListening(window);
    // GlobalDeleteAtom returns 0 on success, so this also checks that the atom was still there to
    // delete.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
}

TEST_F(ConfigDlgTest, AStaleLockAndSocketBlockNothing)
{
    // What an instance that died leaves: its lock file, unlocked, and a socket
    // file nobody listens on.
    const std::filesystem::path run = m_folder / "run";
    // The fixture points XDG_RUNTIME_DIR at this folder, so these are the files the program comes
    // across when it starts.
    std::ofstream(run / "VXConfigAppAtom.lock") << "";
    std::ofstream(run / "Vorlix_Worlds_Configuration.sock") << "";
    EXPECT_EQ(GlobalFindAtomA(kConfigAppAtom), 0);
    PlatDialogScript script;
    script.Click(kMain, IDCANCEL);
    CConfigApp app;
    EXPECT_EQ(app.InitInstance(), FALSE);
    // FALSE is returned whether or not the dialog was shown, so the used-up script step is what
    // shows that it ran.
    EXPECT_EQ(script.Remaining(), 0u);  // the dialog ran
    EXPECT_EQ(GlobalFindAtomA(kConfigAppAtom), 0);  // and gave its atom back
}

}  // namespace

#include "shell/input/BJoyController.h"
#include "shell/input/BUtlInputManager.h"

namespace {

// Follows one pad from the dialogs through the saved file to the game's input manager. Its
// instance GUID is the link: the dialog stores it in player 2's map, and the input manager must
// open that pad for the same player.
TEST_F(ConfigDlgTest, TheGamesInputOpensAPadSavedForPlayerTwo)
{
    PlatFakePad pad;
    pad.instance = GUID{0xFEED, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    pad.productName = "Pad A";
    PlatInputSetFakePad(pad);
    PlatDialogScript script;
    script.Click(kMain, IDC_CONFIGURE1 + 1)
        .ChooseRow(kController, IDC_DEVICE, 1)
        .Click(kController, IDOK)
        .Click(kMain, IDOK);
    {
        Watched<CConfigDlg> dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
    }
    // The game's start: the saved file, read into a new record.
    DestroyGameConfig();
    BUtlErrorCode code;
    CreateGameConfig()->Read(code, BUtlString(".\\Assets\\PC\\ANY_LANG\\MISC\\VXConfig.INI"));
    ASSERT_EQ(code, 0u);
    EXPECT_TRUE(GameConfig::GetMapGuid(GetGameConfig()->controlMaps[1]) == pad.instance);
    BUtlInputManager input;
    ASSERT_TRUE(input.InitDevices());
    bool padForPlayer2 = false;
    // Other devices may be present too, so the loop accepts the pad at any index. Players are
    // counted from zero here, so 1 is player 2.
    for (uint32_t i = 0; i < input.GetDeviceCount(); ++i) {
        padForPlayer2 = padForPlayer2 || (dynamic_cast<BJoyController*>(input.GetDevice(i)) != nullptr &&
                                          input.GetDevice(i)->GetPlayer() == 1);
    }
    EXPECT_TRUE(padForPlayer2);
    // The devices are released while the fake pad still exists; the fixture's teardown removes it
    // afterwards.
    input.ReleaseDevices();
}

}  // namespace
