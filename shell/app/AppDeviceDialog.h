// The device-selection dialog of the DirectX 7 renderer, built in memory: the
// user picks windowed or full screen, a device of the renderer's list and, in
// full screen, one of the device's display modes, and whether a deeper
// z-buffer is wanted.
#pragma once

#include <cstdint>

#include "engine/render/NiDX7DeviceDesc.h"
#include "platform/Win32Dialog.h"

// What OK took from the dialog.
struct AppDeviceChoice {
    const NiDX7DeviceDesc* device = nullptr;
    bool fullScreen = false;
    // Full screen only; none when no mode was selected.
    const NiDX7DisplayMode* mode = nullptr;
    bool deepZBuffer = false;
};

// Control ids.
constexpr int32_t kAppDriverList = 1000;
constexpr int32_t kAppModeList = 1001;
constexpr int32_t kAppResolutionList = 1002;
constexpr int32_t kAppDeepZBufferCheck = 1003;

// WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, DS_CENTER, DS_SETFOREGROUND,
// DS_NOIDLEMSG, DS_MODALFRAME, DS_SETFONT and DS_3DLOOK.
constexpr uint32_t kAppDeviceDialogStyle = 0x90C80BC4u;

// The nine controls, 200 x 120 dialog units, in "Arial" 8.
DLGTEMPLATE AppDeviceDialogTemplate();

// The dialog's procedure; WM_INITDIALOG's lParam is the AppDeviceChoice that OK fills.
INT_PTR AppDeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog over the owner window: true with OK (the choice filled), false
// with Cancel or when no dialog could be shown.
bool AppRunDeviceDialog(HWND owner, AppDeviceChoice& choice);
