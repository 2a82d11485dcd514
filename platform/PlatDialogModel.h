// The one model of dialogs, their controls and status bars. Each control keeps
// its whole state here (text, enabled, visible, check, list rows with their data,
// selection, open list, focus), so tests read and drive it without a display and
// the view only draws what it finds here. Modal dialogs stack; their timers run
// on timeGetTime, so the fake clock drives them in tests.
//
// A user's action (a click, a chosen row, an opened list, a key) notifies the
// dialog's handler; a program's own calls (SetCurSel, SetWindowText) never do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Win32.h"

enum class PlatDlgKind : uint8_t {
    PushButton,
    CheckBox,
    GroupBox,
    ComboBox,  // a drop-down list
    Edit,
    Static,
    Icon,     // a static showing an icon
    Picture,  // a framed static that shows a bitmap stretched over it
    StatusBar,
};

// Style bits the model reads; their values are the system's own.
constexpr uint32_t PLAT_BS_DEFPUSHBUTTON = 0x0001;
constexpr uint32_t PLAT_ES_MULTILINE = 0x0004;
constexpr uint32_t PLAT_ES_READONLY = 0x0800;

// Rectangles of a template are in dialog units.
struct PlatDlgRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
};

struct PlatDlgItemTemplate {
    PlatDlgKind kind = PlatDlgKind::Static;
    int32_t id = -1;
    PlatDlgRect rect;
    std::string text;
    uint32_t style = 0;
    // Icon or bitmap resource shown by Icon and Picture controls (0: none).
    int32_t image = 0;
    bool disabled = false;
    bool hidden = false;
};

struct PlatDlgTemplate {
    // The name a script or a failure message calls the dialog by; the title when empty.
    std::string name;
    std::string title;
    uint32_t style = 0;
    PlatDlgRect rect;
    std::string font = "MS Sans Serif";
    uint16_t pointSize = 8;
    std::vector<PlatDlgItemTemplate> items;
};

struct PlatDlgRow {
    std::string text;
    uintptr_t data = 0;
};

class PlatDlgDialog;

// What the model hands a window handle for: a dialog, one of its controls, or
// a status bar of some other window.
class PlatDlgWindow {
public:
    virtual ~PlatDlgWindow();
    HWND Handle() { return static_cast<HWND>(this); }

    std::string text;
    bool enabled = true;
    bool visible = true;

protected:
    PlatDlgWindow();
};

class PlatDlgItem : public PlatDlgWindow {
public:
    PlatDlgKind kind = PlatDlgKind::Static;
    int32_t id = -1;
    PlatDlgRect rect;
    uint32_t style = 0;
    int32_t image = 0;
    bool checked = false;
    std::vector<PlatDlgRow> rows;
    int32_t curSel = -1;
    bool dropped = false;
    PlatDlgDialog* dialog = nullptr;

    bool IsDefault() const { return kind == PlatDlgKind::PushButton && (style & PLAT_BS_DEFPUSHBUTTON) != 0; }
    bool ReadOnly() const { return (style & PLAT_ES_READONLY) != 0; }
    bool MultiLine() const { return (style & PLAT_ES_MULTILINE) != 0; }
};

// A status bar's height in pixels: one line of the view's font (15 pixels) with
// its frame above and below, as the system's bar is at its usual size.
constexpr int32_t PLAT_STATUSBAR_HEIGHT = 20;

// A status bar: its parts' right edges in pixels (-1: to the bar's end) and one
// text per part. It belongs to an owner window of the window layer and, as the
// system's bar does, spans the bottom of the owner's client area.
class PlatStatusBar : public PlatDlgWindow {
public:
    HWND owner = nullptr;
    int32_t height = PLAT_STATUSBAR_HEIGHT;
    std::vector<int32_t> rightEdges;
    std::vector<std::string> texts;
};

// What a dialog does with the events the model gives it. The defaults are a
// dialog with no handlers: Enter and Esc still end it through IDOK and IDCANCEL
// when the handler's OnCommand lets them.
class PlatDlgHandler {
public:
    virtual ~PlatDlgHandler() = default;
    // True to let the model put the focus on the first control that takes it.
    virtual bool OnInitDialog(PlatDlgDialog&) { return true; }
    virtual void OnCommand(PlatDlgDialog&, int32_t /*id*/, uint16_t /*code*/) {}
    virtual void OnTimer(PlatDlgDialog&, uintptr_t /*timerId*/) {}
    // True when the key message (0x100-0x107) is used up before the dialog acts on it.
    virtual bool PreTranslateKey(PlatDlgDialog&, UINT /*message*/, WPARAM /*key*/) { return false; }
    // F1 (WM_HELP); true when handled.
    virtual bool OnHelp(PlatDlgDialog&) { return false; }
    virtual void OnPaint(PlatDlgDialog&) {}
    virtual void OnDestroy(PlatDlgDialog&) {}
};

class PlatDlgDialog : public PlatDlgWindow {
public:
    PlatDlgDialog(const PlatDlgTemplate& dialogTemplate, HWND parent, PlatDlgHandler* handler);
    ~PlatDlgDialog() override;

    std::string name;
    PlatDlgRect rect;
    uint32_t style = 0;
    std::string font;
    uint16_t pointSize = 8;
    HWND parent = nullptr;
    PlatDlgHandler* handler = nullptr;
    std::vector<std::unique_ptr<PlatDlgItem>> items;
    // Big and small icon resources (SetIcon).
    int32_t bigIcon = 0;
    int32_t smallIcon = 0;
    bool running = false;
    bool ended = false;
    intptr_t result = 0;
    PlatDlgItem* focus = nullptr;

    PlatDlgItem* Item(int32_t id);
    PlatDlgItem* DefaultButton();

    struct Timer {
        uintptr_t id = 0;
        uint32_t intervalMs = 0;
        uint32_t dueMs = 0;
    };
    std::vector<Timer> timers;
};

// Dialog units to pixels with the base units of the view's font (DejaVu Sans
// at 12 pixels: 7 x 15 pixels per 4 x 8 units), so each text has the room its
// template gave it in the original 8-point font.
PlatDlgRect PlatDlgUnitsToPixels(const PlatDlgRect& units);

// The handle's object, or null when the handle names none of the model's.
PlatDlgWindow* PlatDlgWindowOf(HWND window);
PlatDlgDialog* PlatDlgDialogOf(HWND window);
PlatDlgItem* PlatDlgItemOf(HWND window);
PlatStatusBar* PlatStatusBarOf(HWND window);

// Runs the dialog modally: it joins the top of the stack, is initialised, and
// the pump is called until the dialog ends; then it is destroyed (OnDestroy)
// and leaves the stack. Returns EndDialog's value (-1 when it was already running).
intptr_t PlatDlgRunModal(PlatDlgDialog& dialog);
void PlatDlgEnd(PlatDlgDialog& dialog, intptr_t result);

// The modal stack, bottom first, and its names joined by " > " for messages.
const std::vector<PlatDlgDialog*>& PlatDlgStack();
PlatDlgDialog* PlatDlgTop();
std::string PlatDlgStackText();

// One turn of a modal loop: the driver of a test or the view on a display
// takes one step of the user. Without a pump a dialog cannot be answered, so
// it says so on stderr and is cancelled.
using PlatDlgPump = std::function<void(PlatDlgDialog& top)>;
void PlatDlgSetPump(PlatDlgPump pump);
bool PlatDlgHasPump();
// Told when a modal run has ended and the dialog has left the stack, so a view
// can close the dialog's window at once.
void PlatDlgSetEndObserver(std::function<void(PlatDlgDialog&)> observer);

// The user's actions. Each returns false, changing nothing, when the control is
// missing, hidden or disabled, or the row does not exist.
bool PlatDlgUserClick(PlatDlgDialog& dialog, int32_t id);
// Opens a drop-down list: CBN_DROPDOWN is raised first, so its handler can refill it.
bool PlatDlgUserOpenList(PlatDlgDialog& dialog, int32_t id);
// Opens the list when it is closed, then selects the row and closes it: CBN_SELCHANGE.
bool PlatDlgUserChooseRow(PlatDlgDialog& dialog, int32_t id, int32_t row);
// A key message (WM_KEYDOWN ... WM_SYSDEADCHAR) with a virtual key. The handler's
// PreTranslateKey sees it first; then Enter presses the default button (or the
// focused push button), Esc is IDCANCEL, F1 is help, Tab moves the focus and
// Up and Down move a focused list's selection.
void PlatDlgUserKey(PlatDlgDialog& dialog, UINT message, WPARAM key);
// Sets the top bit (down) of every key a dialog's user holds now, as the key
// messages above said, in 256 bytes by virtual key; a dialog's end lets go of all.
void PlatDlgKeysDown(uint8_t* state);
void PlatDlgUserSetText(PlatDlgDialog& dialog, int32_t id, const std::string& text);

// Timers of a dialog, due on timeGetTime. Setting an id again restarts it.
void PlatDlgSetTimer(PlatDlgDialog& dialog, uintptr_t id, uint32_t intervalMs);
bool PlatDlgKillTimer(PlatDlgDialog& dialog, uintptr_t id);
// Fires, once each, the timers of every dialog on the stack that are due now
// (a late timer fires once, as WM_TIMER does, and is due again an interval later).
void PlatDlgFireDueTimers();
// Moves the fake clock on by ms, firing every timer of the stack at each time it
// falls due, in time order. Stops early (returning the ms left) when the top
// dialog ends. The fake clock must be on.
uint32_t PlatDlgAdvanceFakeTime(uint32_t ms);

// Status bars: made for an owner window ("msctls_statusbar32").
HWND PlatStatusBarCreate(HWND owner);
void PlatStatusBarDestroy(HWND bar);
// A window's controls go with it: destroys the status bars it owns.
void PlatStatusBarsDestroyOwnedBy(HWND owner);
