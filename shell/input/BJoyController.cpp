/*
 * Reads a DirectInput pad and maps its held buttons and stick directions to a mask through the
 * inherited bindings. Poll reacquires a lost device before reading it; a failed read gives 0,
 * which PollAndPost takes as everything released.
 */
#include "shell/input/BJoyController.h"

#include "foundation/BUtlErrorReporter.h"
#include "platform/DxInput.h"

BJoyController::BJoyController(IDirectInputDevice8A* device, int32_t player) : BInputDevice(player), m_device(device)
{
}

BJoyController::~BJoyController()
{
    if (m_device != nullptr) {
        m_device->Unacquire();
        m_device->Release();
        m_device = nullptr;
    }
}

uint32_t BJoyController::Poll(uint32_t)
{
    HRESULT hr = m_device->Poll();
    // A pad lost and not yet got back stays unacquired: it is tried again on
    // every poll, so one that is plugged back in works again.
    if (hr == DIERR_INPUTLOST || (m_lossReported && hr == DIERR_NOTACQUIRED)) {
        // Folds the not-acquired result into input lost, so the loop below runs for both.
        hr = DIERR_INPUTLOST;
        for (int attempt = 0; attempt < kAcquireAttempts && hr == DIERR_INPUTLOST; ++attempt) {
            hr = m_device->Acquire();
        }
        if (hr == DIERR_INPUTLOST && !m_lossReported) {
            m_lossReported = true;
            GetErrorReporter()->ReportSoftError(nullptr, 0, "Lost player %d input device", int(GetPlayer()));
        }
    } else if (FAILED(hr)) {
        return 0;
    }
    DIJOYSTATE state;
    if (FAILED(m_device->GetDeviceState(sizeof state, &state))) {
        return 0;
    }
    // Cleared only after a successful read, so a later loss is reported again.
    m_lossReported = false;
    uint32_t mask = 0;
    for (uint32_t b = 0; b < kButtons; ++b) {
        // DirectInput sets the high bit of a button's byte while it is down.
        if ((state.rgbButtons[b] & 0x80) != 0) {
            mask |= GetBinding(b);
        }
    }
    // At -10 nothing is set, at -11 up is; a diagonal combines two bindings.
    if (state.lY < -kDeadZone) {
        mask |= GetBinding(kStickUp);
    }
    if (state.lY > kDeadZone) {
        mask |= GetBinding(kStickDown);
    }
    if (state.lX < -kDeadZone) {
        mask |= GetBinding(kStickLeft);
    }
    if (state.lX > kDeadZone) {
        mask |= GetBinding(kStickRight);
    }
    return mask;
}
