// Win32's dialog, control and status-bar calls on the dialog model.
#include "platform/Win32Dialog.h"

#include <algorithm>
#include <cstring>

namespace {

// A dialog run by a dialog procedure: the model's events become its messages.
class ProcHandler : public PlatDlgHandler {
public:
    ProcHandler(DLGPROC proc, LPARAM param) : m_proc(proc), m_param(param) {}

    // The WPARAM carries the handle of the control that has the focus when the dialog opens, or
    // null when none has. The procedure's answer goes back to the model as a plain bool.
    bool OnInitDialog(PlatDlgDialog& d) override
    {
        HWND focus = d.focus != nullptr ? d.focus->Handle() : nullptr;
        return m_proc(d.Handle(), WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), m_param) != 0;
    }
    void OnCommand(PlatDlgDialog& d, int32_t id, uint16_t code) override
    {
        // The lookup takes the full 32-bit id, but the message has room for 16 bits, so an id of
        // -1 reaches the procedure as 65535. A command whose id has no control, such as Enter's
        // IDOK in a dialog without that button, is sent with a control handle of 0.
        PlatDlgItem* item = d.Item(id);
        const LPARAM control = item != nullptr ? reinterpret_cast<LPARAM>(item->Handle()) : 0;
        m_proc(d.Handle(), WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(id), code), control);
    }
    void OnTimer(PlatDlgDialog& d, uintptr_t id) override { m_proc(d.Handle(), WM_TIMER, id, 0); }
    bool OnHelp(PlatDlgDialog& d) override { return m_proc(d.Handle(), WM_HELP, 0, 0) != 0; }
    void OnDestroy(PlatDlgDialog& d) override { m_proc(d.Handle(), WM_DESTROY, 0, 0); }

private:
    DLGPROC m_proc;
    LPARAM m_param;
};

// Shortens the text so that the terminator fits: "abcdef" into a buffer of 5 gives "abcd", a zero
// byte and the result 4. A size of 1 stores just the terminator. With a null buffer or no room,
// nothing is written.
int CopyOut(const std::string& s, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    const int n = std::min(static_cast<int>(s.size()), size - 1);
    std::memcpy(buffer, s.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// A message carries its string as an LPARAM, and a null one counts as the empty text.
const char* TextOf(LPARAM p) { return p != 0 ? reinterpret_cast<const char*>(p) : ""; }

// Row numbers arrive in wParam. They are read as signed, so that -1 stays -1 and fails the range
// check instead of becoming a huge index. Requests for a row outside 0 to count - 1 answer CB_ERR
// and change no row.
LRESULT ComboMessage(PlatDlgItem& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto count = static_cast<LRESULT>(c.rows.size());
    const auto index = static_cast<LRESULT>(static_cast<intptr_t>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case CB_ADDSTRING:
        c.rows.push_back({TextOf(lParam), 0});
        // The count was taken before the push, so it is the new row's index: the fourth row added
        // returns 3.
        return count;
    case CB_DELETESTRING:
        if (!valid) {
            return CB_ERR;
        }
        c.rows.erase(c.rows.begin() + index);
        // The selection follows its row. With row 3 selected, deleting row 1 makes it 2, deleting
        // row 3 leaves nothing selected, and deleting row 5 changes nothing.
        if (c.curSel == index) {
            c.curSel = -1;
        } else if (c.curSel > index) {
            --c.curSel;
        }
        return count - 1;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return c.curSel;
    case CB_GETLBTEXT:
        if (!valid || lParam == 0) {
            return CB_ERR;
        }
        // The caller's buffer holds the row, as CB_GETLBTEXTLEN told it.
        std::memcpy(reinterpret_cast<char*>(lParam), c.rows[index].text.c_str(), c.rows[index].text.size() + 1);
        return static_cast<LRESULT>(c.rows[index].text.size());
    case CB_GETLBTEXTLEN:
        return valid ? static_cast<LRESULT>(c.rows[index].text.size()) : CB_ERR;
    case CB_RESETCONTENT:
        c.rows.clear();
        c.curSel = -1;
        return 0;
    case CB_SETCURSEL:
        // No notification: only the user's choice notifies. -1 clears the selection.
        c.curSel = valid ? static_cast<int32_t>(index) : -1;
        return valid ? index : CB_ERR;
    case CB_GETITEMDATA:
        return valid ? static_cast<LRESULT>(c.rows[index].data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid) {
            return CB_ERR;
        }
        c.rows[index].data = static_cast<uintptr_t>(lParam);
        return 1;
    default:
        return 0;
    }
}

LRESULT StatusBarMessage(PlatStatusBar& bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Text messages keep the part number in the low byte, so a wParam of 0x0102 means part 2.
    // SB_SETPARTS and SB_GETPARTS use the whole wParam instead, because there it is a count and
    // 256 would be masked to 0.
    const size_t part = wParam & 0xFF;
    switch (message) {
    case SB_SETPARTS: {
        // A bar has 1 to 256 parts; their texts are kept where parts remain.
        if (wParam == 0 || wParam > 256 || lParam == 0) {
            return FALSE;
        }
        const auto* edges = reinterpret_cast<const int*>(lParam);
        bar.rightEdges.assign(edges, edges + wParam);
        // Keeps one text for each edge. Added parts start empty and the texts of removed parts are
        // lost. The text messages check their part against this size.
        bar.texts.resize(wParam);
        return TRUE;
    }
    case SB_GETPARTS: {
        auto* edges = reinterpret_cast<int*>(lParam);
        // Copies no more edges than the caller has room for or the bar has, but returns the full
        // number of parts. A null array is therefore a way to ask for the count alone.
        const size_t n = std::min<size_t>(wParam, bar.rightEdges.size());
        for (size_t i = 0; edges != nullptr && i < n; ++i) {
            edges[i] = bar.rightEdges[i];
        }
        return static_cast<LRESULT>(bar.rightEdges.size());
    }
    case SB_SETTEXTA:
        if (part >= bar.texts.size()) {
            return FALSE;
        }
        bar.texts[part] = TextOf(lParam);
        return TRUE;
    case SB_GETTEXTLENGTHA:
        return part < bar.texts.size() ? static_cast<LRESULT>(bar.texts[part].size()) : 0;
    case SB_GETTEXTA:
        if (part >= bar.texts.size()) {
            return 0;
        }
        if (lParam != 0) {
            // No buffer size comes with this message. The caller must provide the length that
            // SB_GETTEXTLENGTHA reports plus one byte for the terminator. A null buffer just gets
            // the length.
            std::memcpy(reinterpret_cast<char*>(lParam), bar.texts[part].c_str(), bar.texts[part].size() + 1);
        }
        return static_cast<LRESULT>(bar.texts[part].size());
    default:
        return 0;
    }
}

}  // namespace

// A null procedure gives -1 as well, before any dialog is built.
INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DLGTEMPLATE* dialogTemplate, HWND parent, DLGPROC proc, LPARAM param)
{
    if (dialogTemplate == nullptr || proc == nullptr) {
        return -1;
    }
    // Declared before the dialog, which keeps a pointer to it, so that it is destroyed after the
    // dialog. Both live on this stack frame for the whole modal run.
    ProcHandler handler(proc, param);
    PlatDlgDialog dialog(*dialogTemplate, parent, &handler);
    return PlatDlgRunModal(dialog);
}

BOOL EndDialog(HWND window, INT_PTR result)
{
    PlatDlgDialog* d = PlatDlgDialogOf(window);
    if (d == nullptr) {
        return FALSE;
    }
    PlatDlgEnd(*d, result);
    return TRUE;
}

// Gives null both when the window is no dialog and when the dialog has no control with this id.
HWND GetDlgItem(HWND window, int id)
{
    PlatDlgDialog* d = PlatDlgDialogOf(window);
    PlatDlgItem* item = d != nullptr ? d->Item(id) : nullptr;
    return item != nullptr ? item->Handle() : nullptr;
}

int GetDlgCtrlID(HWND control)
{
    PlatDlgItem* item = PlatDlgItemOf(control);
    return item != nullptr ? item->id : 0;
}

// The handle decides who answers: a status bar first, then a dialog control by its kind. Check
// messages go to check boxes and push buttons alike. BM_SETCHECK sets the mark for BST_CHECKED and
// clears it for any other value.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (PlatStatusBar* bar = PlatStatusBarOf(window)) {
        return StatusBarMessage(*bar, message, wParam, lParam);
    }
    PlatDlgItem* item = PlatDlgItemOf(window);
    if (item == nullptr) {
        return 0;
    }
    if (item->kind == PlatDlgKind::ComboBox) {
        return ComboMessage(*item, message, wParam, lParam);
    }
    if (item->kind == PlatDlgKind::CheckBox || item->kind == PlatDlgKind::PushButton) {
        if (message == BM_GETCHECK) {
            return item->checked ? BST_CHECKED : BST_UNCHECKED;
        }
        if (message == BM_SETCHECK) {
            item->checked = wParam == BST_CHECKED;
        }
    }
    return 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetWindowTextA(HWND window, const char* text)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    if (w == nullptr) {
        return FALSE;
    }
    w->text = text != nullptr ? text : "";
    return TRUE;
}

int GetWindowTextA(HWND window, char* buffer, int size)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    if (w == nullptr) {
        // An unknown handle still leaves a terminated empty string, so a caller that ignores the
        // result does not read an unset buffer.
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return CopyOut(w->text, buffer, size);
}

int GetWindowTextLengthA(HWND window)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    return w != nullptr ? static_cast<int>(w->text.size()) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size)
{
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, size));
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    if (w == nullptr) {
        return FALSE;
    }
    const bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    // A control that has just been disabled closes its drop-down list and gives up the focus, so
    // that neither stays with a control the user can no longer operate. Its dialog then has no
    // focused control, and GetFocus reports the dialog itself while it is the top one.
    if (PlatDlgItem* item = PlatDlgItemOf(window); item != nullptr && !item->enabled) {
        item->dropped = false;
        if (item->dialog != nullptr && item->dialog->focus == item) {
            item->dialog->focus = nullptr;
        }
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    if (w == nullptr) {
        return FALSE;
    }
    const bool was = w->visible;
    // Every command except SW_HIDE counts as showing.
    w->visible = command != SW_HIDE;
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    PlatDlgWindow* w = PlatDlgWindowOf(window);
    return w != nullptr && w->visible ? TRUE : FALSE;
}

// The answer is 0, which is BST_UNCHECKED, also for a control that is no button.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) {
        return FALSE;
    }
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

HWND SetFocus(HWND window)
{
    // Read before the change, since the assignment below may replace it. The old focus comes from
    // the top dialog, while the new one is stored in the dialog that owns the control. A handle
    // that is neither control nor dialog changes nothing.
    HWND old = GetFocus();
    if (PlatDlgItem* item = PlatDlgItemOf(window); item != nullptr && item->dialog != nullptr) {
        item->dialog->focus = item;
    } else if (PlatDlgDialog* d = PlatDlgDialogOf(window)) {
        // Focus on a dialog itself goes to no control of it.
        d->focus = nullptr;
    }
    return old;
}

HWND GetFocus()
{
    PlatDlgDialog* top = PlatDlgTop();
    if (top == nullptr) {
        return nullptr;
    }
    return top->focus != nullptr ? top->focus->Handle() : top->Handle();
}

// Id 0 is refused because 0 is also the failure result. The callback argument is ignored, and the
// timer's ticks reach the dialog procedure as WM_TIMER through ProcHandler.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, void*)
{
    PlatDlgDialog* d = PlatDlgDialogOf(window);
    if (d == nullptr || id == 0) {
        return 0;
    }
    PlatDlgSetTimer(*d, id, elapseMs);
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    PlatDlgDialog* d = PlatDlgDialogOf(window);
    return d != nullptr && PlatDlgKillTimer(*d, id) ? TRUE : FALSE;
}
