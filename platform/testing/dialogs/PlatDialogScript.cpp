// The scripted user of the dialog model.
#include "platform/testing/dialogs/PlatDialogScript.h"

#include <gtest/gtest.h>

#include "platform/PlatDialogModel.h"
#include "platform/PlatTest.h"
#include "platform/Win32Dialog.h"

// Points the dialog pump and the message box hook at this object, so it must stay in place while
// the dialogs it drives are running.
PlatDialogScript::PlatDialogScript()
{
    PlatUseFakeClock(true, 0);
    PlatDlgSetPump([this](PlatDlgDialog&) { Pump(); });
    PlatSetMessageBoxAnswerHook(
        [this](const std::string& text, const std::string& caption, uint32_t type) { return OnBox(text, caption, type); });
}

PlatDialogScript::~PlatDialogScript()
{
    PlatSetMessageBoxAnswerHook(nullptr);
    PlatDlgSetPump(nullptr);
    PlatUseFakeClock(false);
    // After a failure, untaken steps are its consequence, so they are reported only when nothing
    // else went wrong.
    if (Remaining() != 0 && m_failures.empty()) {
        Fail("the script ends with " + std::to_string(Remaining()) + " step(s) not taken, next: " +
             Describe(m_steps[m_next]));
    }
}

// Appends a step and returns the script, so calls chain. The one value field carries a row, a
// virtual key, milliseconds or an answer, depending on the kind.
PlatDialogScript& PlatDialogScript::Add(Kind kind, const std::string& dialog, int32_t id, int32_t value)
{
    m_steps.push_back({kind, dialog, id, value});
    return *this;
}

PlatDialogScript& PlatDialogScript::Click(const std::string& d, int32_t id) { return Add(Kind::Click, d, id, 0); }
PlatDialogScript& PlatDialogScript::ChooseRow(const std::string& d, int32_t id, int32_t row)
{
    return Add(Kind::Choose, d, id, row);
}
PlatDialogScript& PlatDialogScript::OpenList(const std::string& d, int32_t id) { return Add(Kind::Open, d, id, 0); }
PlatDialogScript& PlatDialogScript::KeyDown(const std::string& d, uint32_t vk)
{
    return Add(Kind::KeyDown, d, 0, static_cast<int32_t>(vk));
}
PlatDialogScript& PlatDialogScript::KeyUp(const std::string& d, uint32_t vk)
{
    return Add(Kind::KeyUp, d, 0, static_cast<int32_t>(vk));
}
PlatDialogScript& PlatDialogScript::Advance(const std::string& d, uint32_t ms)
{
    return Add(Kind::Advance, d, 0, static_cast<int32_t>(ms));
}
PlatDialogScript& PlatDialogScript::Answer(const std::string& over, int answer)
{
    return Add(Kind::Answer, over, 0, answer);
}

std::string PlatDialogScript::Describe(const Step& s)
{
    const std::string on = " on \"" + s.dialog + "\"";
    switch (s.kind) {
    case Kind::Click:
        return "click " + std::to_string(s.id) + on;
    case Kind::Choose:
        return "choose row " + std::to_string(s.value) + " of " + std::to_string(s.id) + on;
    case Kind::Open:
        return "open list " + std::to_string(s.id) + on;
    case Kind::KeyDown:
        return "key down " + std::to_string(s.value) + on;
    case Kind::KeyUp:
        return "key up " + std::to_string(s.value) + on;
    case Kind::Advance:
        return "advance " + std::to_string(s.value) + " ms" + on;
    case Kind::Answer:
        return "answer " + std::to_string(s.value) + " to a box over \"" + s.dialog + "\"";
    }
    return "?";
}

void PlatDialogScript::Fail(const std::string& what)
{
    // The stack is read before the dialogs below are cancelled, so the message shows it as it was
    // at the failure.
    const std::string message = what + "; dialog stack: " + PlatDlgStackText();
    m_failures.push_back(message);
    if (m_failTest) {
        ADD_FAILURE() << message;
    }
    // Unwind, so the code under test returns from its modal loops.
    m_aborting = true;
    for (PlatDlgDialog* d : PlatDlgStack()) {
        PlatDlgEnd(*d, IDCANCEL);
    }
}

// Takes at most one step a call, for the dialog on top. A step meant for another dialog stays
// untaken and fails the script, which from then on only cancels dialogs.
void PlatDialogScript::Pump()
{
    PlatDlgDialog* top = PlatDlgTop();
    if (top == nullptr) {
        return;
    }
    // Covers dialogs opened after the failure, which Fail could not cancel.
    if (m_aborting) {
        PlatDlgEnd(*top, IDCANCEL);
        return;
    }
    if (m_next >= m_steps.size()) {
        Fail("the script ended with a dialog open");
        return;
    }
    const Step step = m_steps[m_next];
    // OnBox alone takes Answer steps, so one still waiting at a pump means that the box it was
    // written for did not come.
    if (step.kind == Kind::Answer) {
        Fail("expected a box (" + Describe(step) + ") but none appeared");
        return;
    }
    if (step.dialog != top->name) {
        Fail("step " + std::to_string(m_next + 1) + " (" + Describe(step) + ") finds \"" + top->name + "\" on top");
        return;
    }
    // Counted before the action, because the action may show a box or run a nested dialog, and
    // OnBox or Pump must then find the next step. With Click followed by Answer, a box raised by
    // the click is checked against step index 1.
    ++m_next;
    bool done = true;
    switch (step.kind) {
    case Kind::Click:
        done = PlatDlgUserClick(*top, step.id);
        break;
    case Kind::Choose:
        done = PlatDlgUserChooseRow(*top, step.id, step.value);
        break;
    case Kind::Open:
        done = PlatDlgUserOpenList(*top, step.id);
        break;
    case Kind::KeyDown:
        PlatDlgUserKey(*top, WM_KEYDOWN, static_cast<WPARAM>(step.value));
        break;
    case Kind::KeyUp:
        PlatDlgUserKey(*top, WM_KEYUP, static_cast<WPARAM>(step.value));
        break;
    case Kind::Advance:
        PlatDlgAdvanceFakeTime(static_cast<uint32_t>(step.value));
        break;
    case Kind::Answer:
        break;
    }
    if (!done) {
        Fail("step " + std::to_string(m_next) + " (" + Describe(step) +
             ") was refused: no such row, or the control is missing, hidden or disabled");
    }
}

// Runs in place of a message box and returns its answer. Each box is recorded, expected or not, so
// a test can still check them after a failure.
int PlatDialogScript::OnBox(const std::string& text, const std::string& caption, uint32_t type)
{
    PlatDlgDialog* top = PlatDlgTop();
    Box box{text, caption, type, top != nullptr ? top->name : std::string(), 0};
    // The low four bits of the type hold the button set, the higher ones icons and flags: 0x24
    // (question icon with yes and no) gives 4, MB_YESNO. Any other set is treated as a box with OK
    // alone.
    const bool yesNo = (type & 0xF) == MB_YESNO;
    const int unattended = yesNo ? IDNO : IDOK;
    const bool expected = !m_aborting && m_next < m_steps.size() && m_steps[m_next].kind == Kind::Answer &&
                          m_steps[m_next].dialog == box.over;
    if (!expected) {
        // The waiting step is not used up. Once aborting, boxes get this answer with no new
        // failure, since the code under test is being unwound.
        box.answer = unattended;
        m_boxes.push_back(box);
        if (!m_aborting) {
            Fail("unexpected box \"" + caption + "\": \"" + text + "\"");
        }
        return unattended;
    }
    const int answer = m_steps[m_next++].value;
    // An answer that does not fit, such as IDYES for an OK box, uses up the step, is replaced by
    // the unattended one and fails the script.
    const bool fits = yesNo ? (answer == IDYES || answer == IDNO) : answer == IDOK;
    box.answer = fits ? answer : unattended;
    m_boxes.push_back(box);
    if (!fits) {
        Fail("answer " + std::to_string(answer) + " does not fit the box \"" + caption + "\"");
    }
    return box.answer;
}

// The labels share id -1, so steps address the lists, the check box and the buttons, whose ids
// differ. The buttons' 1 and 2 are the values of IDOK and IDCANCEL.
PlatDlgTemplate PlatTestDeviceDialogTemplate()
{
    PlatDlgTemplate t;
    t.title = "Select Desired DirectX7 Device";
    t.rect = {0, 0, 200, 120};
    t.font = "Arial";
    t.items = {
        {PlatDlgKind::ComboBox, 1001, {50, 5, 138, 45}, "", 0, 0, false, false},
        {PlatDlgKind::Static, -1, {5, 5, 36, 13}, "Mode:", 0, 0, false, false},
        {PlatDlgKind::ComboBox, 1000, {50, 26, 138, 45}, "", 0, 0, false, false},
        {PlatDlgKind::Static, -1, {5, 26, 36, 13}, "Driver:", 0, 0, false, false},
        {PlatDlgKind::ComboBox, 1002, {50, 48, 138, 45}, "", 0, 0, false, false},
        {PlatDlgKind::Static, -1, {5, 48, 36, 13}, "Resolution:", 0, 0, false, false},
        {PlatDlgKind::CheckBox, 1003, {40, 65, 120, 14}, "Use 24/32-bit ZBuffer if available", 0, 0, false, false},
        {PlatDlgKind::PushButton, 2, {123, 90, 51, 14}, "CANCEL", 0, 0, false, false},
        {PlatDlgKind::PushButton, 1, {40, 90, 51, 14}, "OK", PLAT_BS_DEFPUSHBUTTON, 0, false, false},
    };
    return t;
}
