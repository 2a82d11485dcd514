// A scripted user for the dialog model: while installed it is the modal loops'
// pump and answers every message box. Each step names the dialog it expects on
// top of the modal stack. A step that finds another dialog, a box the script
// did not expect, an action the dialog refuses, or a script that runs out with
// a dialog open is a failure: it fails the running test (naming the dialog
// stack) and cancels the open dialogs so the test can go on to its checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatDialogModel.h"
#include "platform/Win32.h"

class PlatDialogScript {
public:
    struct Box {
        std::string text;
        std::string caption;
        uint32_t type = 0;
        std::string over;  // the dialog on top when it appeared ("" for none)
        int answer = 0;
    };

    PlatDialogScript();
    ~PlatDialogScript();
    PlatDialogScript(const PlatDialogScript&) = delete;
    PlatDialogScript& operator=(const PlatDialogScript&) = delete;

    PlatDialogScript& Click(const std::string& dialog, int32_t id);
    PlatDialogScript& ChooseRow(const std::string& dialog, int32_t id, int32_t row);
    PlatDialogScript& OpenList(const std::string& dialog, int32_t id);
    PlatDialogScript& KeyDown(const std::string& dialog, uint32_t virtualKey);
    PlatDialogScript& KeyUp(const std::string& dialog, uint32_t virtualKey);
    // Moves the fake clock on (turned on by the script), firing the stack's timers.
    PlatDialogScript& Advance(const std::string& dialog, uint32_t ms);
    // Answers the next box; `over` is the dialog on top when it shows ("" for none).
    PlatDialogScript& Answer(const std::string& over, int answer);

    // Tests of the failures themselves record them without failing the test.
    void RecordFailuresOnly() { m_failTest = false; }
    const std::vector<std::string>& Failures() const { return m_failures; }
    const std::vector<Box>& Boxes() const { return m_boxes; }
    // Steps not yet taken.
    size_t Remaining() const { return m_steps.size() - m_next; }

private:
    enum class Kind { Click, Choose, Open, KeyDown, KeyUp, Advance, Answer };
    struct Step {
        Kind kind;
        std::string dialog;
        int32_t id = 0;
        int32_t value = 0;
    };

    PlatDialogScript& Add(Kind kind, const std::string& dialog, int32_t id, int32_t value);
    void Pump();
    int OnBox(const std::string& text, const std::string& caption, uint32_t type);
    void Fail(const std::string& what);
    static std::string Describe(const Step& step);

    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::vector<std::string> m_failures;
    std::vector<Box> m_boxes;
    bool m_failTest = true;
    bool m_aborting = false;
};

// The game's device-selection dialog as tests of the model and of the view
// use it: mode list 1001, driver list 1000, resolution list 1002 with their
// labels, the depth-buffer check box 1003, OK (the default) and Cancel.
PlatDlgTemplate PlatTestDeviceDialogTemplate();
