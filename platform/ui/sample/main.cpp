// A sample dialog program of the dialog layer: every control kind, a nested
// help dialog, a Yes/No box and a timer. `--demo <prefix>` lets it use itself
// through real SDL events in its window and write <prefix>-main.png and
// <prefix>-help.png, so a run under a virtual display shows what a person sees.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/CDialog.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/UiView.h"

namespace {

// Registers templates, strings and images by number, then runs a modal dialog built from them
// through the application object. The main dialog's timer refreshes a counter and, in a
// demonstration, also plays the user's part by pushing SDL events at fixed ticks, so the dialogs
// react through their ordinary handlers. A shared pointer, null in a normal run, tells both
// dialogs whether to do this. Data exchange moves values between members and controls, so it has
// to run before a member is read and after one is changed.
enum : int {
    kMainDialog = 200,
    kHelpDialog = 201,
    kIcon = 128,
    kPicture = 141,
    kQuality = 1001,
    kTicks = 1002,
    kSound = 1003,
    kNotes = 1004,
    kHelp = 9,
    kReset = 1069,
    kLocked = 1070,
    kHelpText = 1067,
};

// Ids 5 to 7 must stay consecutive and in list order: a loop loads them, and the row index becomes
// m_level, so 0 is High, 1 Medium and 2 Low.
const UiStringEntry kStrings[] = {
    {4, "Dialog Sample"},
    {5, "High"},
    {6, "Medium"},
    {7, "Low"},
    {200, "Are you sure that you want to reset every setting?"},
    {201, "Reset Confirmation"},
};

// Rectangles are x, y, width and height in dialog units, not pixels, so code that aims at a
// control must convert them first.
const PlatDlgTemplate kMain = {
    "Dialog Sample", "Dialog Sample", 0, {0, 0, 220, 150}, "MS Sans Serif", 8,
    {
        {PlatDlgKind::Picture, 1012, {5, 5, 50, 110}, "", 0, kPicture, false, false},
        {PlatDlgKind::GroupBox, -1, {60, 5, 100, 62}, "Quality", 0, 0, false, false},
        {PlatDlgKind::Static, -1, {66, 18, 30, 10}, "Level:", 0, 0, false, false},
        {PlatDlgKind::ComboBox, kQuality, {96, 16, 60, 60}, "", 0, 0, false, false},
        {PlatDlgKind::CheckBox, kSound, {66, 34, 80, 12}, "Sound effects", 0, 0, false, false},
        {PlatDlgKind::Static, kTicks, {66, 50, 90, 10}, "", 0, 0, false, false},
        {PlatDlgKind::Edit, kNotes, {60, 72, 100, 43}, "", PLAT_ES_READONLY | PLAT_ES_MULTILINE, 0, false, false},
        {PlatDlgKind::Icon, -1, {60, 122, 20, 20}, "", 0, kIcon, false, false},
        {PlatDlgKind::PushButton, IDOK, {166, 5, 50, 14}, "OK", PLAT_BS_DEFPUSHBUTTON, 0, false, false},
        {PlatDlgKind::PushButton, IDCANCEL, {166, 22, 50, 14}, "Cancel", 0, 0, false, false},
        {PlatDlgKind::PushButton, kHelp, {166, 39, 50, 14}, "Help", 0, 0, false, false},
        {PlatDlgKind::PushButton, kReset, {166, 56, 50, 14}, "Reset All", 0, 0, false, false},
        {PlatDlgKind::PushButton, kLocked, {166, 73, 50, 14}, "Locked", 0, 0, true, false},
    }};

const PlatDlgTemplate kHelpTemplate = {
    "Help", "Sample Help", 0, {0, 0, 160, 100}, "MS Sans Serif", 8,
    {
        {PlatDlgKind::Edit, kHelpText, {5, 5, 150, 70}, "", PLAT_ES_READONLY | PLAT_ES_MULTILINE, 0, false, false},
        {PlatDlgKind::PushButton, IDOK, {55, 80, 50, 14}, "OK", PLAT_BS_DEFPUSHBUTTON, 0, false, false},
    }};

// Fills w * h pixels row by row as 0xAABBGGRR, opaque throughout. The icon shades green from left
// to right; the picture shades red and blue from top to bottom.
std::vector<uint32_t> Gradient(int w, int h, bool icon)
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Multiplying before dividing matters, as y / h alone is 0 in integers. At y = 127 of
            // 128 red is 40 + 148 = 188, and every channel stays below 256, so none spills into
            // its neighbour.
            const uint32_t r = icon ? 220u : static_cast<uint32_t>(40 + 150 * y / h);
            const uint32_t g = icon ? static_cast<uint32_t>(60 + 160 * x / w) : 80u;
            const uint32_t b = icon ? 40u : static_cast<uint32_t>(200 - 120 * y / h);
            px[static_cast<size_t>(y) * w + x] = 0xFF000000u | (b << 16) | (g << 8) | r;
        }
    }
    return px;
}

// The person's actions of a demonstration: events pushed into the dialog's
// window queue, spread over timer ticks so each click takes several frames.
class Demo {
public:
    explicit Demo(const std::string& prefix) : prefix(prefix) {}
    std::string prefix;

    static void Push(const PlatDlgDialog& d, Uint32 type, int x, int y)
    {
        // The view makes the window on the dialog's first turn; before that there is no target and
        // the event is dropped.
        SDL_Window* w = UiViewWindowOf(d);
        if (w == nullptr) {
            return;
        }
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(w);
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = SDL_GetWindowID(w);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        // SDL copies the event into its queue, so a local one is enough.
        SDL_PushEvent(&e);
    }
    static void PushKey(const PlatDlgDialog& d, SDL_Scancode code)
    {
        SDL_Window* w = UiViewWindowOf(d);
        if (w == nullptr) {
            return;
        }
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(w);
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    // Tick t of a click at pixel x, y that starts at tick `at`.
    static void ClickStep(const PlatDlgDialog& d, int t, int at, int x, int y)
    {
        // With `at` 5 the pointer moves at tick 5, presses at 6 and releases at 7. Other ticks do
        // nothing, so callers can call this on every tick.
        if (t == at) {
            Push(d, SDL_MOUSEMOTION, x, y);
        } else if (t == at + 1) {
            Push(d, SDL_MOUSEBUTTONDOWN, x, y);
        } else if (t == at + 2) {
            Push(d, SDL_MOUSEBUTTONUP, x, y);
        }
    }
    // Gives a pixel 12 right of the item's left edge, at its middle height or, when dy is not
    // negative, dy below its top. An unknown id gives 0, 0.
    static std::pair<int, int> Centre(const PlatDlgDialog& d, int id, int dy = -1)
    {
        for (const auto& item : d.items) {
            if (item->id == id) {
                const PlatDlgRect r = PlatDlgUnitsToPixels(item->rect);
                return {r.x + 12, dy < 0 ? r.y + r.cy / 2 : r.y + dy};
            }
        }
        return {0, 0};
    }
};
// Points at the Demo on main's stack while the application runs; null means a person operates the
// dialogs.
Demo* g_demo = nullptr;

// The nested dialog. In a demonstration it saves its picture and closes itself, which lets the
// main dialog's DoModal call for it return.
class HelpDlg : public CDialog {
public:
    explicit HelpDlg(CWnd* parent) : CDialog(kHelpDialog, parent) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        GetDlgItem(kHelpText)->SetWindowText(
            "Choose a level from the list, tick the box, then press OK.\r\n\r\nEnter presses OK, Esc cancels.");
        // OnTimer uses g_demo without a check, so the timer may start only when it is set.
        if (g_demo != nullptr) {
            SetTimer(1, 100);
        }
        return TRUE;
    }
    void OnTimer(UINT_PTR) override
    {
        PlatDlgDialog& d = *PlatDlgDialogOf(m_hWnd);
        // The picture is asked for at tick 5 and Enter comes at tick 8, leaving 300 ms for a frame
        // to be drawn while the dialog is still open.
        if (++m_ticks == 5) {
            UiViewSaveNextFrame(g_demo->prefix + "-help.png");
        } else if (m_ticks == 8) {
            Demo::PushKey(d, SDL_SCANCODE_RETURN);
        }
    }

private:
    int m_ticks = 0;
};

// The main dialog. The constructor ties control ids to handlers, and the one timer serves both the
// visible counter and the demonstration.
class SampleDlg : public CDialog {
public:
    SampleDlg() : CDialog(kMainDialog)
    {
        MapClicked(kHelp, &SampleDlg::OnHelp);
        MapClicked(kReset, &SampleDlg::OnReset);
        MapSelChange(kQuality, &SampleDlg::OnQuality);
        MapDropDown(kQuality, &SampleDlg::OnDropDown);
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        // m_quality and m_sound are bound to their controls, while m_level and m_notes are copied,
        // in the direction UpdateData asks for.
        DDX_Control(pDX, kQuality, m_quality);
        DDX_Control(pDX, kSound, m_sound);
        DDX_CBIndex(pDX, kQuality, m_level);
        DDX_Text(pDX, kNotes, m_notes);
    }
    BOOL OnInitDialog() override
    {
        // The base call binds m_quality, which the AddString calls below depend on.
        CDialog::OnInitDialog();
        CString title;
        title.LoadString(4);
        SetWindowText(title);
        SetIcon(AfxGetApp()->LoadIcon(kIcon), TRUE);
        for (unsigned id = 5; id <= 7; ++id) {
            CString name;
            name.LoadString(id);
            m_quality.AddString(name);
        }
        m_notes = "Notes:\r\n";
        // Runs after the rows exist, so that m_level 1 selects "Medium".
        UpdateData(FALSE);
        SetTimer(342, 100);
        return TRUE;
    }
    void OnQuality()
    {
        // Fetches the new choice first; otherwise the UpdateData(FALSE) below would write the old
        // m_level back over it.
        UpdateData(TRUE);
        CString line;
        line.Format("Chose level %d\r\n", m_level);
        m_notes += line;
        UpdateData(FALSE);
        std::printf("CBN_SELCHANGE: level %d\n", m_level);
    }
    void OnDropDown() { std::printf("CBN_DROPDOWN\n"); }
    void OnHelp()
    {
        std::printf("BN_CLICKED: Help\n");
        HelpDlg help(this);
        std::printf("help dialog returned %ld\n", static_cast<long>(help.DoModal()));
    }
    void OnReset()
    {
        CString text, caption;
        text.LoadString(200);
        caption.LoadString(201);
        const int answer = MessageBox(text, caption, MB_YESNO | MB_ICONEXCLAMATION);
        std::printf("Reset box answered %d\n", answer);
        if (answer == IDYES) {
            // Only m_level goes through the exchange; the check box is bound without a value
            // member and so is cleared directly. The notes are kept.
            m_level = 0;
            m_sound.SetCheck(BST_UNCHECKED);
            UpdateData(FALSE);
        }
    }
    void OnTimer(UINT_PTR) override
    {
        ++m_ticks;
        CString text;
        text.Format("Timer ticks: %d", m_ticks);
        GetDlgItem(kTicks)->SetWindowText(text);
        if (g_demo == nullptr) {
            return;
        }
        PlatDlgDialog& d = *PlatDlgDialogOf(m_hWnd);
        // The combo box's 60 units include its opened list, so the middle of the rectangle would
        // miss the closed box; hence 8 pixels from the top.
        const auto list = Demo::Centre(d, kQuality, 8);  // the closed box is one line high
        Demo::ClickStep(d, m_ticks, 5, list.first, list.second);
        // The third row of the opened list, below the box.
        const PlatDlgRect r = PlatDlgUnitsToPixels(d.Item(kQuality)->rect);
        // 18 pixels down to the list, two rows of 16 and half a row make 58 below the top of the
        // box.
        Demo::ClickStep(d, m_ticks, 10, r.x + 12, r.y + 18 + 2 * 16 + 8);
        const auto sound = Demo::Centre(d, kSound);
        // Centre's 12 less 6 puts the click 6 pixels from the left edge.
        Demo::ClickStep(d, m_ticks, 15, sound.first - 6, sound.second);
        // The check box click ends at tick 17, so the picture shows its result, and the Help click
        // only starts at 22.
        if (m_ticks == 20) {
            UiViewSaveNextFrame(g_demo->prefix + "-main.png");
        }
        const auto help = Demo::Centre(d, kHelp);
        Demo::ClickStep(d, m_ticks, 22, help.first, help.second);
        const auto ok = Demo::Centre(d, IDOK);
        Demo::ClickStep(d, m_ticks, 40, ok.first, ok.second);
    }
    void OnOK() override
    {
        // The base class copies the controls into the members, so m_level is current when printed.
        CDialog::OnOK();
        // The check box can be asked only while it is still bound; without a handle the line says
        // "off".
        std::printf("OK: level %d, sound %s\n", m_level, m_sound.m_hWnd != nullptr && m_sound.GetCheck() ? "on" : "off");
    }

    CComboBox m_quality;
    CButton m_sound;
    int m_level = 1;
    CString m_notes;

private:
    int m_ticks = 0;
};

class SampleApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        AfxEnableControlContainer();
        SampleDlg dlg;
        // Points at a local, so it is cleared again before dlg goes away.
        m_pMainWnd = &dlg;
        std::printf("dialog returned %ld\n", static_cast<long>(dlg.DoModal()));
        m_pMainWnd = nullptr;
        // FALSE because the modal dialog was the whole run and no main loop is to follow.
        return FALSE;
    }
};

// Constructed before main, so AfxWinMain finds it there.
SampleApp g_app;

}  // namespace

int main(int argc, char** argv)
{
    // Static because the images hold bare pointers into these vectors.
    static const std::vector<uint32_t> icon = Gradient(32, 32, true);
    static const std::vector<uint32_t> picture = Gradient(64, 128, false);
    static const UiImage images[] = {{kIcon, 32, 32, icon.data()}, {kPicture, 64, 128, picture.data()}};
    UiRegisterImage(&images[0]);
    UiRegisterImage(&images[1]);
    UiRegisterStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
    UiRegisterDialogTemplate(kMainDialog, &kMain);
    UiRegisterDialogTemplate(kHelpDialog, &kHelpTemplate);
    // argc is tested first, so argv[2] is read only when it exists. Otherwise the prefix is empty
    // and g_demo stays null.
    Demo demo(argc >= 3 && std::string(argv[1]) == "--demo" ? argv[2] : "");
    if (!demo.prefix.empty()) {
        g_demo = &demo;
    }
    // Everything above must be registered by now, since this call opens the dialog.
    const int code = AfxWinMain();
    SDL_Quit();
    return code;
}
