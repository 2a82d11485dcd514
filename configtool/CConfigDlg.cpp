/*
 * Loads the configuration record, lets the user change it through the controls and child dialogs,
 * and writes it back to the file. OnInitDialog fills the controls, creates the record and reads
 * it, choosing a detected quality level when the stored one is out of range. From then on
 * m_quality mirrors the combo box, and the quality preset enters the record just before a save.
 * Controller dialogs edit the same record in memory, so their changes reach the file only through
 * OK or Start Game.
 */
#include "configtool/CConfigDlg.h"

#include "configtool/CControllerDlg.h"
#include "configtool/CHelpDlg.h"
#include "configtool/ConfigResources.h"
#include "configtool/ConfigToolSetup.h"
#include "configtool/QualityDetection.h"
#include "configtool/QualityPreset.h"
#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "foundation/GameConfig.h"
#include "platform/DxSetup.h"
#include "platform/PlatInstance.h"
#include "platform/Win32Process.h"
#include "platform/ui/CWinApp.h"

namespace {

// How a focus request of a second instance reaches this dialog: looked for a
// few times a second.
constexpr UINT_PTR kFocusTimer = 343;
constexpr UINT kFocusPollMs = 250;

std::string g_gamePathForTests;

CString Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// The name of a quality index; empty for any other.
CString QualityName(int index) { return index >= 0 && index <= 2 ? Text(UINT(5 + index)) : CString(); }

}  // namespace

std::string GameProgramPath()
{
    if (!g_gamePathForTests.empty()) {
        return g_gamePathForTests;
    }
    return PlatExecutableFolder() + "/VorlixWorlds";
}

void SetGameProgramPathForTests(const std::string& path) { g_gamePathForTests = path; }

CConfigDlg::CConfigDlg(CWnd* parent) : CDialog(IDD_CONFIG, parent)
{
    // The four Configure buttons must keep consecutive control ids, since they are addressed as
    // IDC_CONFIGURE1 plus 0 to 3, as are the player labels from IDC_PLAYER1_LABEL.
    MapSelChange(IDC_QUALITY, &CConfigDlg::OnQualityChange);
    MapClicked(IDC_HELP_BUTTON, &CConfigDlg::OnHelp);
    MapClicked(IDC_CONFIGURE1, &CConfigDlg::OnConfigure1);
    MapClicked(IDC_CONFIGURE1 + 1, &CConfigDlg::OnConfigure2);
    MapClicked(IDC_CONFIGURE1 + 2, &CConfigDlg::OnConfigure3);
    MapClicked(IDC_CONFIGURE1 + 3, &CConfigDlg::OnConfigure4);
    MapClicked(IDC_START_GAME, &CConfigDlg::OnStartGame);
    MapClicked(IDC_RESET_ALL, &CConfigDlg::OnResetAll);
}

CConfigDlg::~CConfigDlg()
{
    DestroyLog();
    DestroyErrorReporter();
}

void CConfigDlg::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        // Each load of the controls shows every text again, the recommendation
        // too (measured once per run, so later loads only repeat it).
        SetWindowText(Text(4));
        m_welcome = Text(14);
        m_qualityLabel = Text(8);
        m_recommendedLabel = Text(9);
        m_directXLabel = Text(10);
        for (int p = 0; p < 4; ++p) {
            // String 199 is the format and strings 18 to 21 are the player names: p = 2 inserts
            // string 20.
            m_playerLabels[p].Format(Text(199), Text(UINT(18 + p)).GetString());
        }
        m_recommendedName = QualityName(DetectQualityLevel());
    }
    DDX_Control(pDX, IDC_START_GAME, m_startGame);
    DDX_Control(pDX, IDC_CONFIGURE1 + 3, m_configure4);
    DDX_Control(pDX, IDC_CONFIGURE1 + 2, m_configure3);
    DDX_Control(pDX, IDC_CONFIGURE1 + 1, m_configure2);
    DDX_Control(pDX, IDC_CONFIGURE1, m_configure1);
    DDX_Control(pDX, IDC_ICON_OK, m_iconInstalled);
    DDX_Control(pDX, IDC_ICON_OLD, m_iconOlder);
    DDX_Control(pDX, IDC_QUALITY, m_qualityBox);
    DDX_Control(pDX, IDC_HELP_BUTTON, m_help);
    DDX_Control(pDX, IDCANCEL, m_cancel);
    DDX_Control(pDX, IDOK, m_ok);
    DDX_Text(pDX, IDC_DESCRIPTION, m_description);
    DDX_Text(pDX, IDC_WELCOME, m_welcome);
    DDX_Text(pDX, IDC_DIRECTX_TEXT, m_directXText);
    DDX_Text(pDX, IDC_RECOMMENDED_NAME, m_recommendedName);
    DDX_Text(pDX, IDC_QUALITY_LABEL, m_qualityLabel);
    DDX_Text(pDX, IDC_RECOMMENDED_LABEL, m_recommendedLabel);
    DDX_Text(pDX, IDC_DIRECTX_LABEL, m_directXLabel);
    for (int p = 0; p < 4; ++p) {
        DDX_Text(pDX, IDC_PLAYER1_LABEL + p, m_playerLabels[p]);
    }
    // Moves the selected row, not its text, so the rows must stay in the order of the quality
    // indices 0, 1, 2.
    DDX_CBIndex(pDX, IDC_QUALITY, m_quality);
}

BOOL CConfigDlg::OnInitDialog()
{
    // The base call binds the control members through DoDataExchange; the calls on m_ok,
    // m_qualityBox and the others below depend on it.
    CDialog::OnInitDialog();
    m_ok.SetWindowText(Text(11));
    m_cancel.SetWindowText(Text(12));
    m_help.SetWindowText(Text(13));
    GetDlgItem(IDC_RESET_ALL)->SetWindowText(Text(65));
    // Strings 5, 6 and 7 become rows 0, 1 and 2, the same mapping QualityName uses.
    for (UINT id = 5; id <= 7; ++id) {
        m_qualityBox.AddString(Text(id));
    }
    for (CButton* b : {&m_configure1, &m_configure2, &m_configure3, &m_configure4}) {
        b->SetWindowText(Text(22));
    }
    m_startGame.SetWindowText(Text(23));
    m_qualityBox.SetCurSel(0);

    // Version 0 is no DirectX at all; any other below 8.0 an older one.
    DWORD version = 0;
    DWORD revision = 0;
    DirectXSetupGetVersion(&version, &revision);
    const bool installed = version >= PLAT_DIRECTX8_VERSION;
    // Exactly one of the two icons is visible. The older one also stands for no DirectX at all,
    // and the text tells the two cases apart.
    m_iconInstalled.ShowWindow(installed ? SW_SHOW : SW_HIDE);
    m_iconOlder.ShowWindow(installed ? SW_HIDE : SW_SHOW);
    m_directXText = Text(installed ? 1 : (version == 0 ? 2 : 3));

    // The picture is the template's framed control, drawn stretched by the
    // view on a true-colour display (no palette to realise).
    m_picture = UiFindImage(IDB_PICTURE);
    m_icon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : UiFindImage(IDR_MAINFRAME);
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);

    // The hooks must be in place before the reporter, the log and the device registry are fetched
    // below.
    InstallConfigToolHooks();
    GetErrorReporter();
    GetLog();
    GetDeviceManager();
    // Configure, Save and OnResetAll use GetGameConfig() without a null check, so the record has
    // to be created before the user can reach them.
    GameConfig& config = *CreateGameConfig();
    BUtlErrorCode code;
    ReadToolConfiguration(code, config);

    m_quality = config.performance;
    if (m_quality < 0 || m_quality > 2) {
        // A first run (no file, no key, or a level that is none): the
        // recommendation is written before the user has done anything.
        config.SetDefaults();
        m_quality = DetectQualityLevel();
        // Takes m_quality, so the detected level must be set first; SetDefaults runs earlier still
        // so that it cannot overwrite the preset.
        ApplyQualityPreset();
        config.SaveConfiguration(code, g_assetVXConfig_INI, nullptr);
    }
    // Shows m_quality and m_directXText before RefreshDescription, which begins by reading the
    // controls back and would otherwise replace both with the old contents.
    UpdateData(FALSE);
    RefreshDescription();

    // String 4 is also the title CConfigApp::InitInstance searches for, so the two must stay the
    // same for a second instance to find this window.
    m_listening = PlatListenForWindowTitle(m_hWnd, Text(4));
    SetTimer(kFocusTimer, kFocusPollMs);
    return TRUE;
}

void CConfigDlg::RefreshDescription()
{
    // Reads the new selection before the members are written back; without this the second
    // exchange would put the combo box back to the old index. Index 1 shows string 16, and no
    // selection (-1) shows string 63.
    UpdateData(TRUE);
    m_description = Text(m_quality >= 0 && m_quality <= 2 ? UINT(15 + m_quality) : 63u);
    UpdateData(FALSE);
}

void CConfigDlg::OnQualityChange() { RefreshDescription(); }

void CConfigDlg::ApplyQualityPreset()
{
    if (GameConfig* config = GetGameConfig()) {
        ::ApplyQualityPreset(m_quality, *config);
    }
}

bool CConfigDlg::Save()
{
    BUtlErrorCode code;
    GetGameConfig()->SaveConfiguration(code, g_assetVXConfig_INI, nullptr);
    return code == 0;
}

void CConfigDlg::OnOK()
{
    UpdateData(TRUE);
    ApplyQualityPreset();
    if (!Save()) {
        return;  // the old file is kept and the user may try again
    }
    EndDialog(IDOK);
}

void CConfigDlg::OnStartGame()
{
    // No UpdateData is needed here: each selection change has already brought m_quality up to date
    // through RefreshDescription.
    ApplyQualityPreset();
    if (!Save()) {
        return;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::string game = GameProgramPath();
    // The path is passed as the program name with no command line, so spaces in it need no
    // quoting.
    if (CreateProcessA(game.c_str(), nullptr, nullptr, nullptr, FALSE,
                       CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
        CDialog::OnOK();  // no second save; the game runs on by itself
        return;
    }
    ShowStartGameError();
}

void CConfigDlg::ShowStartGameError()
{
    char* reason = nullptr;
    // GetLastError must be read before another system call can replace the reason CreateProcessA
    // left. The system allocates the message and stores its address in reason, which stays null on
    // failure; the text is copied into a CString before LocalFree.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0x0400, reinterpret_cast<char*>(&reason), 0, nullptr);
    // The path tried, so the user knows where the game was looked for.
    CString text = CString(reason != nullptr ? reason : "") + CString(GameProgramPath());
    LocalFree(reason);
    MessageBox(text, Text(24), MB_OK | MB_ICONSTOP);
}

void CConfigDlg::OnHelp()
{
    CHelpDlg help(this);
    help.DoModal();
}

void CConfigDlg::Configure(int player)
{
    // Passes the map inside the record, not a copy: CControllerDlg finds out which player it edits
    // by comparing addresses.
    CControllerDlg dlg(GetGameConfig()->controlMaps[player], this);
    dlg.DoModal();
}

void CConfigDlg::OnResetAll()
{
    if (MessageBox(Text(200), Text(201), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return;
    }
    // Changes only the record and the controls. The file keeps its old contents until OK or Start
    // Game saves.
    GetGameConfig()->SetDefaults();
    m_quality = DetectQualityLevel();
    UpdateData(FALSE);
}

void CConfigDlg::OnTimer(UINT_PTR id)
{
    if (id == kFocusTimer && m_listening && PlatTakeFocusRequest(m_hWnd)) {
        SetFocus();
    }
}

void CConfigDlg::OnDestroy()
{
    KillTimer(kFocusTimer);
    // Clearing the flag ends the listening once and keeps OnTimer from asking for focus requests
    // afterwards.
    if (m_listening) {
        PlatStopListening(m_hWnd);
        m_listening = false;
    }
}
