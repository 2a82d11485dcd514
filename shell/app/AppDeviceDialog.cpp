/*
 * Runs the modal dialog that picks a render device, window or full screen, and a display mode.
 * Each list depends on the one before: the mode decides which drivers are listed, and the selected
 * driver which resolutions. Rows carry their device or display mode as a pointer in the item data,
 * and OK copies the selected ones into the caller's AppDeviceChoice. The dialog procedure reaches
 * that choice through a file-wide pointer, set on WM_INITDIALOG and cleared on WM_DESTROY.
 */
#include "shell/app/AppDeviceDialog.h"

#include <cstdio>

#include "engine/render/NiDX7Renderer.h"
#include "shell/app/NiAppBase.h"

namespace {

// The choice the running dialog fills: one modal dialog at a time, one thread.
AppDeviceChoice* g_pkChoice = nullptr;

// Zero is also what SelectedData gives without a selection, so an unselected mode list reads as
// windowed.
constexpr uint32_t kWindowed = 0;
constexpr uint32_t kFullscreen = 1;

// The row's item data, or 0 without a selection.
uintptr_t SelectedData(HWND dialog, int32_t list)
{
    const LRESULT row = SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0);
    if (row == CB_ERR) {
        return 0;
    }
    const LRESULT data = SendDlgItemMessageA(dialog, list, CB_GETITEMDATA, WPARAM(row), 0);
    // CB_ERR is -1, which as a pointer would pass the callers' null checks.
    return data == CB_ERR ? 0 : uintptr_t(data);
}

LRESULT AddRow(HWND dialog, int32_t list, const char* text, uintptr_t data)
{
    const LRESULT row = SendDlgItemMessageA(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, list, CB_SETITEMDATA, WPARAM(row), LPARAM(data));
    return row;
}

// Full screen lists the chosen device's modes, 640 x 480 x 16 preselected.
void FillResolutions(HWND dialog, bool fullScreen)
{
    // Cleared before the early return, so going back to windowed leaves the list empty.
    SendDlgItemMessageA(dialog, kAppResolutionList, CB_RESETCONTENT, 0, 0);
    const auto* device = reinterpret_cast<const NiDX7DeviceDesc*>(SelectedData(dialog, kAppDriverList));
    if (!fullScreen || device == nullptr) {
        return;
    }
    for (const NiDX7DisplayMode& mode : device->m_kModes) {
        const uint32_t bits = mode.m_kPixelFormat.BitsPerPixel();
        char text[64];
        std::snprintf(text, sizeof text, "%u x %u x %u bpp", mode.m_uiWidth, mode.m_uiHeight, bits);
        // The row shows, for example, "640 x 480 x 16 bpp" and points at the mode inside the
        // device's own list, so that list must not change while the pointer is in use. The
        // returned index is what selects the preferred row; if several modes match, the last one
        // stays selected.
        const LRESULT row = AddRow(dialog, kAppResolutionList, text, reinterpret_cast<uintptr_t>(&mode));
        if (mode.m_uiWidth == 640 && mode.m_uiHeight == 480 && bits == 16) {
            SendDlgItemMessageA(dialog, kAppResolutionList, CB_SETCURSEL, WPARAM(row), 0);
        }
    }
}

// Every device in full screen, only those that render in a window otherwise.
void FillDrivers(HWND dialog, bool fullScreen)
{
    SendDlgItemMessageA(dialog, kAppDriverList, CB_RESETCONTENT, 0, 0);
    for (const auto& device : NiDX7Renderer::EnumerateDevices()) {
        if (fullScreen || device->m_bWindowed) {
            // The raw device pointer can end up in the caller's choice, so the device has to
            // outlive the dialog as well.
            AddRow(dialog, kAppDriverList, device->m_kName.c_str(), reinterpret_cast<uintptr_t>(device.get()));
        }
    }
    // The first driver must be selected before FillResolutions, which reads the selected driver to
    // find its modes.
    SendDlgItemMessageA(dialog, kAppDriverList, CB_SETCURSEL, 0, 0);
    FillResolutions(dialog, fullScreen);
}

void TakeChoice(HWND dialog)
{
    AppDeviceChoice& c = *g_pkChoice;
    c.device = reinterpret_cast<const NiDX7DeviceDesc*>(SelectedData(dialog, kAppDriverList));
    // The mode is null in a window, and also in full screen when no resolution row is selected.
    c.mode = c.fullScreen ? reinterpret_cast<const NiDX7DisplayMode*>(SelectedData(dialog, kAppResolutionList))
                          : nullptr;
    c.deepZBuffer = IsDlgButtonChecked(dialog, kAppDeepZBufferCheck) == BST_CHECKED;
}

}  // namespace

DLGTEMPLATE AppDeviceDialogTemplate()
{
    DLGTEMPLATE t;
    // This title is replaced when WM_INITDIALOG is handled.
    t.title = "Select Desired DirectX7 Device";
    t.style = kAppDeviceDialogStyle;
    t.rect = {0, 0, 200, 120};
    t.font = "Arial";
    t.pointSize = 8;
    using K = PlatDlgKind;
    t.items = {
        {K::ComboBox, kAppModeList, {50, 5, 138, 45}, "", 0, 0, false, false},
        {K::Static, -1, {5, 5, 36, 13}, "Mode:", 0, 0, false, false},
        {K::ComboBox, kAppDriverList, {50, 26, 138, 45}, "", 0, 0, false, false},
        {K::Static, -1, {5, 26, 36, 13}, "Driver:", 0, 0, false, false},
        {K::ComboBox, kAppResolutionList, {50, 48, 138, 45}, "", 0, 0, false, false},
        {K::Static, -1, {5, 48, 36, 13}, "Resolution:", 0, 0, false, false},
        {K::CheckBox, kAppDeepZBufferCheck, {40, 65, 120, 14}, "Use 24/32-bit ZBuffer if available", 0, 0, false,
         false},
        {K::PushButton, IDCANCEL, {123, 90, 51, 14}, "CANCEL", 0, 0, false, false},
        {K::PushButton, IDOK, {40, 90, 51, 14}, "OK", 0, 0, false, false},
    };
    return t;
}

INT_PTR AppDeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_pkChoice = reinterpret_cast<AppDeviceChoice*>(lParam);
        // Without a choice to fill, the dialog ends at once with 0, the same result as Cancel.
        if (g_pkChoice == nullptr) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        SetWindowTextA(dialog, "Select DX7 Display Device");
        AddRow(dialog, kAppModeList, "Windowed", kWindowed);
        AddRow(dialog, kAppModeList, "Fullscreen", kFullscreen);
        SendDlgItemMessageA(dialog, kAppModeList, CB_SETCURSEL, 0, 0);
        // Has to agree with the preselected "Windowed" row, because later mode changes are
        // compared with this flag.
        g_pkChoice->fullScreen = false;
        FillDrivers(dialog, false);
        return TRUE;
    case WM_COMMAND: {
        if (g_pkChoice == nullptr) {
            return FALSE;
        }
        const uint16_t id = LOWORD(wParam);
        const uint16_t code = HIWORD(wParam);
        if (id == kAppModeList && code == CBN_SELCHANGE) {
            const bool fullScreen = SelectedData(dialog, kAppModeList) == kFullscreen;
            // Picking the same mode again keeps the lists, and with them the driver and resolution
            // already selected.
            if (fullScreen != g_pkChoice->fullScreen) {
                g_pkChoice->fullScreen = fullScreen;
                FillDrivers(dialog, fullScreen);
            }
        } else if (id == kAppDriverList && code == CBN_SELCHANGE) {
            FillResolutions(dialog, g_pkChoice->fullScreen);
        } else if ((id == kAppDriverList && code == CBN_DBLCLK) || (id == IDOK && code == BN_CLICKED)) {
            // The choice is read while the lists and g_pkChoice still exist; WM_DESTROY clears the
            // pointer. A double click on a driver accepts just as OK does.
            TakeChoice(dialog);
            EndDialog(dialog, 1);
        } else if (id == IDCANCEL && code == BN_CLICKED) {
            EndDialog(dialog, 0);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_DESTROY:
        g_pkChoice = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

bool AppRunDeviceDialog(HWND owner, AppDeviceChoice& choice)
{
    // Resets whatever the caller passed in. After a cancel the device and mode keep their
    // defaults, but fullScreen may hold the last mode picked.
    choice = AppDeviceChoice{};
    const DLGTEMPLATE dialogTemplate = AppDeviceDialogTemplate();
    // Only the 1 from accepting counts as success; Cancel's 0 and a failed creation's -1 both give
    // false.
    return DialogBoxIndirectParamA(GetAppInstance(), &dialogTemplate, owner, AppDeviceDialogProc,
                                   reinterpret_cast<LPARAM>(&choice)) == 1;
}
