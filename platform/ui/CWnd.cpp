// Windows and controls over the dialog model.
#include "platform/ui/CWnd.h"

#include <map>
#include <memory>

#include "platform/ui/UiTempWindows.h"

namespace {
// Objects bound by Attach, not owned here. The CWnd destructor removes its own entry, so no
// pointer to a destroyed object stays behind.
std::map<HWND, CWnd*> g_attached;
// Owned wrappers made by FromHandle for handles without an attached object.
std::map<HWND, std::unique_ptr<CWnd>> g_temporary;

PlatDlgWindow* Model(HWND window) { return PlatDlgWindowOf(window); }
}  // namespace

// Call this while the dialog's model still exists: the items are looked up from their handles to
// see which dialog they belong to.
void UiDetachWindowsOf(PlatDlgDialog& dialog)
{
    const auto ofDialog = [&](HWND h) {
        PlatDlgItem* item = PlatDlgItemOf(h);
        return h == dialog.Handle() || (item != nullptr && item->dialog == &dialog);
    };
    for (auto it = g_attached.begin(); it != g_attached.end();) {
        if (ofDialog(it->first)) {
            // The object itself outlives the run, often as a member of the dialog class. With a
            // null handle its later Detach does nothing, and the next run can attach it again.
            it->second->m_hWnd = nullptr;
            it = g_attached.erase(it);
        } else {
            ++it;
        }
    }
    // Temporaries of other dialogs stay: their code may hold them across this run.
    for (auto it = g_temporary.begin(); it != g_temporary.end();) {
        // Erasing destroys the wrapper, whose destructor calls Detach; that touches g_attached
        // alone, so this iteration is not disturbed.
        it = ofDialog(it->first) ? g_temporary.erase(it) : std::next(it);
    }
}

CWnd::~CWnd() { Detach(); }

CWnd* CWnd::FromHandle(HWND window)
{
    if (window == nullptr) {
        return nullptr;
    }
    // An attached object takes precedence, so callers get the dialog's own member even if a
    // temporary for the handle was made earlier.
    if (const auto it = g_attached.find(window); it != g_attached.end()) {
        return it->second;
    }
    // Indexing creates an empty slot on first use; later calls for the same handle return the same
    // pointer.
    auto& temp = g_temporary[window];
    if (!temp) {
        temp = std::make_unique<CWnd>();
        // Set directly instead of through Attach, which would enter the temporary in g_attached
        // and make a later DDX_Control on this handle fail.
        temp->m_hWnd = window;
    }
    return temp.get();
}

bool CWnd::Attach(HWND window)
{
    if (m_hWnd != nullptr || window == nullptr || g_attached.count(window) != 0) {
        return false;
    }
    m_hWnd = window;
    g_attached[window] = this;
    return true;
}

HWND CWnd::Detach()
{
    HWND old = m_hWnd;
    if (old != nullptr) {
        const auto it = g_attached.find(old);
        // A temporary can share its handle with an attached object, so the entry goes just when it
        // is this object's own.
        if (it != g_attached.end() && it->second == this) {
            g_attached.erase(it);
        }
    }
    m_hWnd = nullptr;
    return old;
}

void CWnd::SetWindowText(const char* text) { SetWindowTextA(m_hWnd, text); }

void CWnd::GetWindowText(CString& text) const
{
    PlatDlgWindow* w = Model(m_hWnd);
    text = w != nullptr ? CString(w->text) : CString();
}

int CWnd::GetWindowTextLength() const { return GetWindowTextLengthA(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    PlatDlgDialog* d = PlatDlgDialogOf(m_hWnd);
    if (d == nullptr) {
        return nullptr;
    }
    // The dialog stores image ids, not pointers. The old id is resolved before the slot is
    // overwritten, and 0 stands for no icon.
    int32_t& slot = bigIcon ? d->bigIcon : d->smallIcon;
    HICON old = UiFindImage(slot);
    slot = icon != nullptr ? icon->id : 0;
    return old;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void* callback) { return ::SetTimer(m_hWnd, id, elapseMs, callback); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

int CWnd::MessageBox(const char* text, const char* caption, UINT type)
{
    // Without a caption a box is captioned as the system captions it.
    return MessageBoxA(m_hWnd, text, caption != nullptr ? caption : "Error", type);
}

void CWnd::GetClientRect(CRect* rect) const
{
    if (rect == nullptr) {
        return;
    }
    *rect = CRect{};
    PlatDlgRect units;
    if (PlatDlgDialog* d = PlatDlgDialogOf(m_hWnd)) {
        units = d->rect;
    } else if (PlatDlgItem* item = PlatDlgItemOf(m_hWnd)) {
        units = item->rect;
    } else {
        return;
    }
    // Template rectangles are in dialog units. Just the size is taken over, so left and top stay 0
    // wherever the control sits.
    const PlatDlgRect px = PlatDlgUnitsToPixels(units);
    rect->right = px.cx;
    rect->bottom = px.cy;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageA(m_hWnd, message, wParam, lParam);
}

void CComboBox::GetLBText(int index, CString& text) const
{
    PlatDlgItem* item = PlatDlgItemOf(m_hWnd);
    // An index outside the rows, such as the -1 of an empty selection, gives an empty text.
    text = item != nullptr && index >= 0 && index < static_cast<int>(item->rows.size()) ? CString(item->rows[index].text)
                                                                                        : CString();
}

HICON CStatic::SetIcon(HICON icon)
{
    PlatDlgItem* item = PlatDlgItemOf(m_hWnd);
    if (item == nullptr) {
        return nullptr;
    }
    HICON old = UiFindImage(item->image);
    item->image = icon != nullptr ? icon->id : 0;
    return old;
}

HICON CStatic::GetIcon() const
{
    PlatDlgItem* item = PlatDlgItemOf(m_hWnd);
    return item != nullptr ? UiFindImage(item->image) : nullptr;
}

// HICON and HBITMAP are the same pointer type and share the item's one image slot, so a bitmap
// replaces an icon and the other way round.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) { return SetIcon(bitmap); }
