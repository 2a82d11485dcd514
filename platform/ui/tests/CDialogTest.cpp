// The dialog classes driven headless by the scripted user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/dialogs/PlatDialogScript.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CWinApp.h"

namespace {

// Runs real dialog classes without a display: a script of user actions is filled first, DoModal
// then plays it, and the test checks the result afterwards. The script is not handed to the
// dialog, so it must be alive while DoModal runs. Small dialog classes record what their handlers
// saw in members that outlast the run. The fixture registers two templates, and script steps pick
// their dialog by template name. The last two tests cover strings and the application object and
// open no dialog.
constexpr UINT kLevelTemplate = 500;
constexpr UINT kFormTemplate = 501;
constexpr int kOpen = 10;
constexpr int kKill = 11;
constexpr int kList = 20;
constexpr int kEdit = 21;

// Built once and kept for the whole program, so the address given to the registry stays valid.
// Open is the default button, which the Enter test relies on.
const PlatDlgTemplate& LevelTemplate()
{
    static const PlatDlgTemplate t = [] {
        PlatDlgTemplate d;
        d.name = "Level";
        d.title = "Level";
        d.rect = {0, 0, 120, 60};
        d.items = {
            {PlatDlgKind::PushButton, kOpen, {5, 5, 50, 14}, "Open", PLAT_BS_DEFPUSHBUTTON, 0, false, false},
            {PlatDlgKind::PushButton, kKill, {60, 5, 50, 14}, "Stop", 0, 0, false, false},
            {PlatDlgKind::PushButton, IDOK, {5, 40, 50, 14}, "OK", 0, 0, false, false},
            {PlatDlgKind::PushButton, IDCANCEL, {60, 40, 50, 14}, "Cancel", 0, 0, false, false},
        };
        return d;
    }();
    return t;
}

// Has no title, so scripts reach this dialog by its name, "Form".
const PlatDlgTemplate& FormTemplate()
{
    static const PlatDlgTemplate t = [] {
        PlatDlgTemplate d;
        d.name = "Form";
        d.rect = {0, 0, 160, 80};
        d.items = {
            {PlatDlgKind::ComboBox, kList, {5, 5, 100, 60}, "", 0, 0, false, false},
            {PlatDlgKind::Edit, kEdit, {5, 25, 100, 14}, "", 0, 0, false, false},
            {PlatDlgKind::PushButton, IDOK, {5, 60, 50, 14}, "OK", PLAT_BS_DEFPUSHBUTTON, 0, false, false},
            {PlatDlgKind::PushButton, IDCANCEL, {60, 60, 50, 14}, "Cancel", 0, 0, false, false},
        };
        return d;
    }();
    return t;
}

// SetUp runs before each test and registers the same two static templates again under the same
// ids.
class CDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiRegisterDialogTemplate(kLevelTemplate, &LevelTemplate());
        UiRegisterDialogTemplate(kFormTemplate, &FormTemplate());
    }
};

// A dialog whose Open button runs the next level and whose last level ends with 42.
class LevelDlg : public CDialog {
public:
    // Every level writes to the one vector of the test, held by reference, so the vector must
    // outlive the outermost dialog.
    LevelDlg(int depth, std::vector<INT_PTR>& results, CWnd* parent = nullptr)
        : CDialog(kLevelTemplate, parent), m_depth(depth), m_results(results)
    {
        MapClicked(kOpen, &LevelDlg::OnOpen);
    }
    void OnOpen()
    {
        // The third level is the deepest and ends itself with a code no button gives, so its
        // result can be told from IDOK and IDCANCEL.
        if (m_depth == 3) {
            EndDialog(42);
            return;
        }
        // The inner dialog lives in this handler, and DoModal returns only when it has ended.
        // Results are therefore stored innermost first.
        LevelDlg inner(m_depth + 1, m_results, this);
        m_results.push_back(inner.DoModal());
    }

private:
    int m_depth;
    std::vector<INT_PTR>& m_results;
};

TEST_F(CDialogTest, ThreeNestedLevelsHandTheirResultsBack)
{
    std::vector<INT_PTR> results;
    PlatDialogScript script;
    script.Click("Level", kOpen)   // level 1 opens 2
        .Click("Level", kOpen)     // level 2 opens 3
        .Click("Level", kOpen)     // level 3 ends with 42
        .Click("Level", IDOK)      // level 2
        .KeyDown("Level", 27);     // level 1: Esc
    LevelDlg outer(1, results);
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    // Level 2 stores level 3's 42, then level 1 stores level 2's IDOK. Level 1's own IDCANCEL is
    // not stored but returned by DoModal above.
    EXPECT_EQ(results, (std::vector<INT_PTR>{42, IDOK}));
    EXPECT_TRUE(PlatDlgStack().empty());
    EXPECT_EQ(outer.m_hWnd, nullptr);
}

TEST_F(CDialogTest, MissingTemplateFailsTheRun)
{
    // No template has this id, and the -1 cannot be mistaken for a button's code.
    CDialog missing(9999);
    EXPECT_EQ(missing.DoModal(), -1);
}

// A form whose list and edit field are tied to members. It records each selection change and
// counts the openings of the list.
class ListDlg : public CDialog {
public:
    ListDlg() : CDialog(kFormTemplate)
    {
        MapSelChange(kList, &ListDlg::OnChange);
        MapDropDown(kList, &ListDlg::OnDrop);
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, kList, m_list);
        DDX_Text(pDX, kEdit, m_text);
        DDX_CBIndex(pDX, kList, m_index);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();  // binds m_list, sets the members into the controls
        for (const char* row : {"High", "Medium", "Low"}) {
            m_list.AddString(row);
        }
        m_list.SetCurSel(1);  // silent
        m_list.SetItemData(2, 77);
        // Writes m_index to the list, so the selection moves from row 1 to row 2, "Low".
        UpdateData(FALSE);
        return TRUE;
    }
    // Asks the control itself, as m_index is refreshed only by a data exchange.
    void OnChange() { m_changes.push_back(m_list.GetCurSel()); }
    // Runs while the list is opening, before the row is picked, so rows replaced here are the ones
    // the choice counts in.
    void OnDrop()
    {
        ++m_drops;
        if (refill) {
            // The rows the user then chooses from are these.
            m_list.ResetContent();
            m_list.AddString("Fresh A");
            m_list.AddString("Fresh B");
        }
    }

    bool refill = false;
    CComboBox m_list;
    CString m_text = "typed";
    int m_index = 2;
    std::vector<int> m_changes;
    int m_drops = 0;
};

TEST_F(CDialogTest, SetCurSelIsSilentAndAChoiceNotifies)
{
    ListDlg dlg;
    PlatDialogScript script;
    script.ChooseRow("Form", kList, 0).Click("Form", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The single entry is the user's choice. Neither SetCurSel(1) nor the exchange that selected
    // row 2 during set-up called OnChange.
    EXPECT_EQ(dlg.m_changes, std::vector<int>{0});
    EXPECT_EQ(dlg.m_drops, 1);
    // OK copied the chosen row into the member, replacing the initial 2.
    EXPECT_EQ(dlg.m_index, 0);
}

TEST_F(CDialogTest, DropDownHandlerRefillsTheListBeforeTheChoice)
{
    ListDlg dlg;
    // Must be set before DoModal, because the handler that reads it runs inside that call.
    dlg.refill = true;
    CString chosen;
    PlatDialogScript script;
    script.ChooseRow("Form", kList, 1).Click("Form", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_changes, std::vector<int>{1});
    // Row 1 of the refilled list, not "Medium" of the old one.
    EXPECT_EQ(dlg.m_index, 1);
}

TEST_F(CDialogTest, DataExchangeCarriesTextAndIndexBothWays)
{
    class Probe : public ListDlg {
    public:
        BOOL OnInitDialog() override
        {
            // The base version fills the controls, so their state is read after it and before the
            // simulated typing changes the text.
            ListDlg::OnInitDialog();
            PlatDlgDialog* d = PlatDlgDialogOf(m_hWnd);
            initText = d->Item(kEdit)->text;
            initIndex = d->Item(kList)->curSel;
            // The user's typing, as the view passes it on.
            PlatDlgUserSetText(*d, kEdit, "changed");
            return TRUE;
        }
        std::string initText;
        // Starts at a value that is neither a row nor the usual -1 for no selection, so a skipped
        // set-up would show.
        int initIndex = -9;
    } dlg;
    PlatDialogScript script;
    script.ChooseRow("Form", kList, 0).Click("Form", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Members to controls: the text and index 2 (after the silent SetCurSel(1)).
    EXPECT_EQ(dlg.initText, "typed");
    EXPECT_EQ(dlg.initIndex, 2);
    // Controls to members on OK.
    EXPECT_EQ(std::string(dlg.m_text), "changed");
    EXPECT_EQ(dlg.m_index, 0);
    EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);  // unbound when the run ended
}

// Stores the id and time of each tick, so a test can compare count, order and moments at once.
class TimerDlg : public CDialog {
public:
    TimerDlg() : CDialog(kLevelTemplate) { MapClicked(kKill, &TimerDlg::OnKill); }
    BOOL OnInitDialog() override
    {
        SetTimer(342, 100);
        return CDialog::OnInitDialog();
    }
    void OnTimer(UINT_PTR id) override { ticks.push_back({id, timeGetTime()}); }
    // Expects the timer to be still running when Stop is clicked.
    void OnKill() { EXPECT_TRUE(KillTimer(342)); }
    std::vector<std::pair<UINT_PTR, DWORD>> ticks;
};

TEST_F(CDialogTest, HundredMsTimerFiresThreeTimesIn350MsAndNeverAfterKill)
{
    TimerDlg dlg;
    PlatDialogScript script;
    // Stop comes at 350, and the clock then runs on to 1350. A timer still alive would add ten
    // ticks, from 400 to 1300.
    script.Advance("Level", 350).Click("Level", kKill).Advance("Level", 1000).Click("Level", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The script's clock starts at 0: due at 100, 200 and 300.
    const std::vector<std::pair<UINT_PTR, DWORD>> expected = {{342, 100}, {342, 200}, {342, 300}};
    EXPECT_EQ(dlg.ticks, expected);
}

// Logs every message offered to PreTranslateMessage and, if told to, swallows the key messages.
class KeyDlg : public CDialog {
public:
    explicit KeyDlg(bool swallow) : CDialog(kLevelTemplate), m_swallow(swallow)
    {
        MapClicked(kOpen, &KeyDlg::OnOpen);
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        seen.push_back(msg->message);
        // Returning TRUE keeps the message from the dialog's own key handling. It is logged first,
        // so swallowed keys are seen too.
        return m_swallow && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    }
    void OnOpen() { ++opened; }
    int opened = 0;
    std::vector<UINT> seen;

private:
    bool m_swallow;
};

TEST_F(CDialogTest, EnterAndEscActUnlessSwallowed)
{
    struct Case {
        bool swallow;
        int opened;
        INT_PTR result;
    } cases[] = {
        // Enter presses the default button (Open); Esc cancels.
        {false, 1, IDCANCEL},
        // Swallowed: neither acts; the OK click ends it.
        {true, 0, IDOK},
    };
    for (const Case& c : cases) {
        KeyDlg dlg(c.swallow);
        PlatDialogScript script;
        script.KeyDown("Level", 13).KeyUp("Level", 13).KeyDown("Level", 27);
        // With both keys swallowed nothing else would end the dialog, so this case needs a click
        // on OK.
        if (c.swallow) {
            script.Click("Level", IDOK);
        }
        EXPECT_EQ(dlg.DoModal(), c.result) << c.swallow;
        EXPECT_EQ(dlg.opened, c.opened) << c.swallow;
        // The same three messages are expected in both cases, so the scripted click does not pass
        // through this hook.
        EXPECT_EQ(dlg.seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN})) << c.swallow;
    }
}

// Each click on Open shows a Yes/No box and stores its answer.
class AskDlg : public CDialog {
public:
    AskDlg() : CDialog(kLevelTemplate) { MapClicked(kOpen, &AskDlg::OnOpen); }
    void OnOpen() { answers.push_back(MessageBox("Are you sure?", "Reset Confirmation", MB_YESNO | MB_ICONEXCLAMATION)); }
    std::vector<int> answers;
};

TEST_F(CDialogTest, YesAndNoBoxesReturnTheirCodes)
{
    AskDlg dlg;
    PlatDialogScript script;
    // MessageBox blocks inside OnOpen, so each click must be followed by its answer before the
    // next step for the dialog.
    script.Click("Level", kOpen).Answer("Level", IDYES).Click("Level", kOpen).Answer("Level", IDNO).Click("Level", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.answers, (std::vector<int>{IDYES, IDNO}));
    // Stops the test here if the count is wrong, as the next line indexes the second box.
    ASSERT_EQ(script.Boxes().size(), 2u);
    EXPECT_EQ(script.Boxes()[1].over, "Level");
}

// Does its checks in OnInitDialog, while the controls exist, and keeps the outcomes in members for
// the test to read after the run.
class FocusDlg : public ListDlg {
public:
    BOOL OnInitDialog() override
    {
        ListDlg::OnInitDialog();
        // Static, as the image points at the pixel and is registered by address.
        static const uint32_t pixel = 0xFF00FF00u;
        static const UiImage icon = {128, 1, 1, &pixel};
        UiRegisterImage(&icon);
        // Works with or without an application object; with none, the image is looked up directly.
        SetIcon(AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(128) : UiFindImage(128), TRUE);
        bigIcon = PlatDlgDialogOf(m_hWnd)->bigIcon;
        // Focus goes to the dialog and back to the control that had it.
        m_list.SetFocus();
        CWnd* had = GetFocus();
        SetFocus();
        // Compares addresses: GetFocus must give back the bound member itself, not another object
        // for the same control.
        focusWasList = had == &m_list;
        focusOnDialog = GetFocus() == this;
        had->SetFocus();
        focusBack = GetFocus() == &m_list;
        // A control reached by id, hidden, and measured in pixels.
        GetDlgItem(kEdit)->ShowWindow(SW_HIDE);
        editHidden = !GetDlgItem(kEdit)->IsWindowVisible();
        GetDlgItem(kEdit)->GetClientRect(&editRect);
        return FALSE;  // the focus is set here
    }
    int32_t bigIcon = 0;
    bool focusWasList = false;
    bool focusOnDialog = false;
    bool focusBack = false;
    bool editHidden = false;
    CRect editRect;
};

TEST_F(CDialogTest, FocusIconsAndControlsById)
{
    FocusDlg dlg;
    PlatDialogScript script;
    // Esc is there only to end the run; what is tested has happened by then.
    script.KeyDown("Form", 27);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.bigIcon, 128);
    EXPECT_TRUE(dlg.focusWasList);
    EXPECT_TRUE(dlg.focusOnDialog);
    EXPECT_TRUE(dlg.focusBack);
    EXPECT_TRUE(dlg.editHidden);
    // 100 x 14 units at 7 x 15 pixels per 4 x 8 units.
    EXPECT_EQ(dlg.editRect.Width(), 175);
    // 100 * 7 / 4 is 175 exactly, while 14 * 15 / 8 is 26.25 and becomes 26.
    EXPECT_EQ(dlg.editRect.Height(), 26);
}

TEST(CStringTest, LoadStringAndFormat)
{
    static const UiStringEntry table[] = {{199, "%s:"}, {18, "Player 1"}};
    UiRegisterStrings(table, 2);
    CString fmt, player, label;
    EXPECT_TRUE(fmt.LoadString(199));
    EXPECT_TRUE(player.LoadString(18));
    // Format takes C variable arguments, so the string is passed as a plain char pointer to match
    // %s.
    label.Format(fmt, static_cast<const char*>(player));
    EXPECT_EQ(std::string(label), "Player 1:");
    CString missing = "old";
    EXPECT_FALSE(missing.LoadString(4242));
    // A failed load empties the string instead of leaving "old" in it.
    EXPECT_TRUE(missing.IsEmpty());
    CString longText;
    // Pads 7 with zeros to 300 characters, so a long result must come through uncut.
    longText.Format("%0300d", 7);
    EXPECT_EQ(longText.GetLength(), 300);
}

// Notes that InitInstance ran and returns FALSE, so there is no loop to wait for.
class App : public CWinApp {
public:
    BOOL InitInstance() override
    {
        AfxEnableControlContainer();
        Enable3dControls();
        ran = true;
        return FALSE;
    }
    bool ran = false;
};

TEST(CWinAppTest, TheOneApplicationRunsItsInitInstance)
{
    App app;
    // Constructing the object is enough to make it the current application.
    EXPECT_EQ(AfxGetApp(), &app);
    // The exit code is 0 even though InitInstance returned FALSE.
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_TRUE(app.ran);
}

}  // namespace
