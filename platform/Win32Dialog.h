// The dialog, control and status-bar calls of the Win32 API, on the dialog
// model (platform/PlatDialogModel.h). A dialog template in memory is the
// model's own template record; control and dialog handles name model objects.
#pragma once

#include <cstdint>

#include "platform/PlatDialogModel.h"
#include "platform/Win32.h"

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LRESULT;
typedef INT_PTR (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
typedef PlatDlgTemplate DLGTEMPLATE;

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_KEYLAST = 0x0107;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;

// Notification codes, in the high word of WM_COMMAND's wParam.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t CBN_SELCHANGE = 1;
constexpr uint16_t CBN_DBLCLK = 2;
constexpr uint16_t CBN_DROPDOWN = 7;
constexpr uint16_t EN_CHANGE = 0x0300;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr LRESULT CB_ERR = -1;

constexpr UINT SB_SETTEXTA = 0x0401;
constexpr UINT SB_GETTEXTA = 0x0402;
constexpr UINT SB_GETTEXTLENGTHA = 0x0403;
constexpr UINT SB_SETPARTS = 0x0404;
constexpr UINT SB_GETPARTS = 0x0406;
constexpr const char* STATUSCLASSNAMEA = "msctls_statusbar32";

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

inline WPARAM MAKEWPARAM(uint16_t low, uint16_t high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
inline uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

// A queued message as the dialog layer's PreTranslateMessage sees it.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

// Runs the dialog modally. The procedure gets WM_INITDIALOG (lParam: `param`),
// WM_COMMAND (MAKEWPARAM(id, code), the control's handle), WM_TIMER and WM_HELP;
// Enter sends the default button's command (IDOK without one), Esc IDCANCEL.
// Returns EndDialog's value, or -1 for a null template.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
// Combo-box, button and status-bar messages to a model window; 0 for any other.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetWindowTextA(HWND window, const char* text);
// Copies at most size - 1 bytes and a terminator; returns the bytes copied.
int GetWindowTextA(HWND window, char* buffer, int size);
int GetWindowTextLengthA(HWND window);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size);

// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);

UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);

// Focus is a control of the top dialog; SetFocus returns the one that had it.
HWND SetFocus(HWND window);
HWND GetFocus();

// Timers of a dialog window (no callbacks: WM_TIMER reaches the dialog).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, void* callback);
BOOL KillTimer(HWND window, UINT_PTR id);
