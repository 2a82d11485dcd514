/*
 * Runs a modal wait for one input on the device named by m_device. OnInitDialog creates
 * DirectInput and starts a timer; each tick polls the keyboard or the gamepad, stores the result
 * in m_code, and ends the dialog once something is held. The gamepad device is created on the
 * first poll that needs it and kept in m_pad between polls, null meaning that the next poll must
 * make it again.
 */
#include "configtool/CCaptureDlg.h"

#include "configtool/ConfigKeyTables.h"
#include "configtool/ConfigResources.h"
#include "foundation/GameConfig.h"
#include "platform/Win32Dialog.h"
#include "platform/Win32Keyboard.h"

namespace {

// Measured on the -100 to 100 axis range that MakeDevice sets: -10 to 10 counts as centred, 11 is
// already a direction.
constexpr LONG kDeadZone = 10;

}  // namespace

CCaptureDlg::CCaptureDlg(CWnd* parent) : CDialog(IDD_CAPTURE, parent) {}

CCaptureDlg::~CCaptureDlg()
{
    // The device goes before the DirectInput object that created it.
    DropDevice();
    if (m_input != nullptr) {
        m_input->Release();
    }
}

BOOL CCaptureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString title, text, cancel;
    title.LoadString(57);
    text.LoadString(55);
    cancel.LoadString(12);
    SetWindowText(title);
    GetDlgItem(IDC_CAPTURE_TEXT)->SetWindowText(text);
    GetDlgItem(IDCANCEL)->SetWindowText(cancel);
    void* made = nullptr;
    if (FAILED(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &made, nullptr)) ||
        made == nullptr) {
        // Without DirectInput the dialog closes before any timer starts, even when the keyboard is
        // to be watched.
        OnCancel();
        return TRUE;
    }
    m_input = static_cast<IDirectInput8A*>(made);
    m_code = -1;
    SetTimer(kTimerId, kTimerMs);
    return TRUE;
}

BOOL CCaptureDlg::PreTranslateMessage(MSG* message)
{
    return message != nullptr && message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST;
}

void CCaptureDlg::OnTimer(UINT_PTR id)
{
    if (id == kTimerId) {
        Tick(true);
    }
}

void CCaptureDlg::Tick(bool mayEnd)
{
    const bool keyboard = m_device == g_guidKeyboard;
    const uint32_t code = keyboard ? PollKeyboard() : PollGamepad();
    m_code = int32_t(code);
    const bool captured = keyboard ? code != kKeyNone : code != kPadNothing;
    if (captured && mayEnd) {
        OnOK();
    }
}

uint32_t CCaptureDlg::PollKeyboard() const
{
    uint8_t state[kVirtualKeyCount] = {};
    if (!GetKeyboardState(state)) {
        return kKeyNone;
    }
    size_t count = 0;
    const ConfigScanRow* rows = KeyboardScanTable(&count);
    for (size_t i = 0; i < count; ++i) {
        // The high bit marks a key that is down. With two keys held, the one earlier in the table
        // wins.
        if ((state[rows[i].virtualKey] & 0x80) != 0) {
            return rows[i].code;
        }
    }
    return kKeyNone;
}

void CCaptureDlg::DropDevice()
{
    if (m_pad != nullptr) {
        m_pad->Release();
        m_pad = nullptr;
    }
}

bool CCaptureDlg::MakeDevice()
{
    if (m_input == nullptr || FAILED(m_input->CreateDevice(m_device, &m_pad, nullptr)) || m_pad == nullptr) {
        m_pad = nullptr;
        return false;
    }
    // The data format comes first, because the axis ranges below are addressed by offsets into it.
    bool ok = SUCCEEDED(m_pad->SetDataFormat(&c_dfDIJoystick)) &&
              SUCCEEDED(m_pad->SetCooperativeLevel(m_hWnd, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND));
    for (DWORD axis : {DIJOFS_X, DIJOFS_Y}) {
        if (!ok) {
            break;
        }
        DIDEVICEOBJECTINSTANCEA object{};
        object.dwSize = sizeof object;
        DIPROPRANGE range{};
        range.diph = {sizeof range, sizeof range.diph, axis, DIPH_BYOFFSET};
        range.lMin = -100;
        range.lMax = 100;
        // A device that lacks an X or Y axis fails here and is refused.
        ok = SUCCEEDED(m_pad->GetObjectInfo(&object, axis, DIPH_BYOFFSET)) &&
             SUCCEEDED(m_pad->SetProperty(DIPROP_RANGE, &range.diph));
    }
    if (!ok) {
        DropDevice();
    }
    return ok;
}

uint32_t CCaptureDlg::PollGamepad()
{
    if (m_pad != nullptr) {
        DIDEVICEINSTANCEA info{};
        info.dwSize = sizeof info;
        const bool same = SUCCEEDED(m_pad->GetDeviceInfo(&info)) && info.guidInstance == m_device;
        m_pad->Unacquire();
        if (!same) {
            DropDevice();
        }
    }
    if (m_pad == nullptr && !MakeDevice()) {
        return kPadNothing;
    }
    // A failed Acquire keeps the device for the next tick, while a failed read below drops it so
    // that it is created afresh.
    if (FAILED(m_pad->Acquire())) {
        return kPadNothing;
    }
    DIJOYSTATE state{};
    if (FAILED(m_pad->Poll()) || FAILED(m_pad->GetDeviceState(sizeof state, &state))) {
        m_pad->Unacquire();
        DropDevice();
        return kPadNothing;
    }
    m_pad->Unacquire();
    // Buttons come before directions, and the lowest pressed one is returned.
    for (uint32_t b = 0; b < 15; ++b) {
        if ((state.rgbButtons[b] & 0x80) != 0) {
            return b;
        }
    }
    // Vertical wins over horizontal: lY = -50 with lX = 80 gives kPadUp.
    if (state.lY < -kDeadZone) {
        return kPadUp;
    }
    if (state.lY > kDeadZone) {
        return kPadDown;
    }
    if (state.lX < -kDeadZone) {
        return kPadLeft;
    }
    if (state.lX > kDeadZone) {
        return kPadRight;
    }
    return kPadNothing;
}

void CCaptureDlg::OnOK()
{
    KillTimer(kTimerId);
    EndDialog(IDOK);
}

void CCaptureDlg::OnCancel()
{
    // A key or button held as Cancel is clicked is still captured.
    Tick(false);
    KillTimer(kTimerId);
    EndDialog(IDCANCEL);
}
