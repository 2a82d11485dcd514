// Window classes, window creation and the message queue of the window layer
// (platform/Win32Window.h). SDL events become the messages a Windows program
// gets: keys as virtual-key codes with their key-data bits, Alt-held keys as
// system keys, WM_CHAR from text input, mouse messages with their MK_ bits,
// focus as WM_ACTIVATE and the close button as WM_CLOSE. One queue serves every
// window of the process; messages for no window (hwnd null) are thread messages.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

struct RECT;
struct POINT;

// The dialog layer declares the calls and messages its controls share with windows.
#include "platform/Win32Dialog.h"

typedef void* HDC;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HBRUSH;
typedef void* HMENU;
typedef void* HACCEL;
typedef uint16_t ATOM;
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM param);

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;

// WM_ACTIVATE's low word.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
// WM_SIZE's size type.
constexpr WPARAM SIZE_RESTORED = 0;

// Mouse messages' key-state word.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Key messages' key data (lParam): repeat count in bits 0-15, the scan code in
// 16-23, then these.
constexpr LPARAM KF_EXTENDED_BIT = LPARAM(1) << 24;
constexpr LPARAM KF_ALTDOWN_BIT = LPARAM(1) << 29;
constexpr LPARAM KF_REPEAT_BIT = LPARAM(1) << 30;
constexpr LPARAM KF_UP_BIT = LPARAM(1) << 31;

constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr int SW_SHOWNORMAL = 1;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_FRAME = 0x0400;

constexpr DWORD ICC_BAR_CLASSES = 0x00000004;

// Resources the class names: this layer has one icon, one cursor and one brush
// of each kind asked for, so these are only recognisable non-null handles.
const char* const IDI_APPLICATION = reinterpret_cast<const char*>(uintptr_t(32512));
const char* const IDC_ARROW = reinterpret_cast<const char*>(uintptr_t(32512));
constexpr int WHITE_BRUSH = 0;

// Signed client coordinates of a mouse message.
inline int32_t GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int32_t GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(uint16_t low, uint16_t high) { return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16)); }

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    int32_t rcLeft;
    int32_t rcTop;
    int32_t rcRight;
    int32_t rcBottom;
};

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
void* GetStockObject(int object);

// Zero when the class has no name or no procedure; registering a name again
// replaces its procedure (one process, one program).
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Windows of a registered class get WM_CREATE (returning -1 fails the
// creation), then WM_SIZE and WM_MOVE. WS_CHILD with a parent makes a region of
// the parent's window; WS_POPUP makes a borderless top-level window. The size
// given is the client area's: this layer's windows have no frame of their own.
// The class "msctls_statusbar32" makes a status bar of the dialog layer.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// The frame is the window manager's, outside the client area: the rectangle is unchanged.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Sends WM_PAINT to the window's procedure at once.
BOOL UpdateWindow(HWND window);
BOOL RedrawWindow(HWND window, const RECT* update, void* region, UINT flags);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// The window's rectangle on the screen; a status bar's lies along the bottom of
// its owner's client area.
BOOL GetWindowRect(HWND window, RECT* rect);
HWND GetParent(HWND window);
// A handle that names no record: calls on it do nothing and succeed.
HWND GetDesktopWindow();
int GetClassNameA(HWND window, char* buffer, int size);

// Nothing but a check of the record: this layer has no pixels of its own to paint.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// The display count; the cursor is hidden while it is below 0.
int ShowCursor(BOOL show);
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN of 115 with Alt down)
// posts WM_CLOSE to its top-level window; everything else answers 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once; 0 for a window without one.
LRESULT PlatSendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT comes once every message posted before it has been taken.
void PostQuitMessage(int exitCode);
// Reads the SDL events waiting (turning them into messages), then takes the
// first message for the window (null: any); FALSE when none is waiting.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Posts WM_CHAR (WM_SYSCHAR) for the key-downs that type a control character:
// Backspace, Tab, Return, Escape, and Ctrl with a letter. Printable characters
// come from text input.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
// No accelerator table exists here: never translates.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message);

// Every top-level window of this process, then one window for every other
// running copy of the program that holds a window of a class (each copy keeps
// a lock file in the user's runtime folder); GetClassNameA answers that copy's
// class. Stops when the callback answers FALSE.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);

// ShowWindow for a window of this layer (the dialog layer's windows have their own).
BOOL PlatShowWindowRecord(HWND window, int command);

// The window layer's own hooks.
// Events as if SDL had read them from the devices: by SDL scancode, mouse in
// the window's client coordinates, text as UTF-8. False without an event queue.
bool PlatInjectMouseMotion(HWND window, int32_t x, int32_t y);
bool PlatInjectMouseButton(HWND window, int32_t x, int32_t y, int sdlButton, bool down);
bool PlatInjectTextInput(const char* utf8);
bool PlatInjectWindowEvent(HWND window, int sdlWindowEvent);
// Messages waiting in the queue (SDL events not yet read are not counted).
uint32_t PlatQueuedMessageCount();
// Empties the queue and forgets the keys and buttons the reader holds down.
void PlatClearMessageQueue();
