// The capture dialog: waits for a key of the keyboard, or a button or
// direction of a gamepad, and keeps its code for the controller dialog.
#pragma once

#include <cstdint>

#include "platform/DxInput.h"
#include "platform/ui/CDialog.h"

class CCaptureDlg : public CDialog {
public:
    static constexpr UINT_PTR kTimerId = 342;
    static constexpr UINT kTimerMs = 100;

    explicit CCaptureDlg(CWnd* parent = nullptr);
    ~CCaptureDlg() override;

    // The device to watch, set before the dialog runs.
    GUID m_device{};
    // The code captured: -1 before the first look; a key's code (0: none), or
    // a gamepad's button, direction or 19 (nothing).
    int32_t Code() const { return m_code; }

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;
    // Key messages never reach the dialog: Enter and Esc neither close it nor
    // press a button.
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnHelpInfo(HELPINFO*) override { return TRUE; }

private:
    // One look at the device; `mayEnd` lets a captured code end the dialog.
    void Tick(bool mayEnd);
    uint32_t PollKeyboard() const;
    uint32_t PollGamepad();
    bool MakeDevice();
    void DropDevice();

    IDirectInput8A* m_input = nullptr;
    IDirectInputDevice8A* m_pad = nullptr;
    int32_t m_code = -1;
};
