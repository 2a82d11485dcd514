// Modal dialogs over the dialog model.
#include "platform/ui/CDialog.h"

#include "platform/ui/UiTempWindows.h"
#include "platform/ui/UiView.h"

// The model's events, handed to the dialog's virtual functions.
class CDialog::Events : public PlatDlgHandler {
public:
    explicit Events(CDialog& dialog) : m_d(dialog) {}
    bool OnInitDialog(PlatDlgDialog&) override { return m_d.OnInitDialog() != FALSE; }
    void OnCommand(PlatDlgDialog& d, int32_t id, uint16_t code) override
    {
        // The id may belong to no control, as when the close box sends IDCANCEL to a dialog
        // without a Cancel button; lParam is then 0.
        PlatDlgItem* item = d.Item(id);
        // The id travels in the low 16 bits, so a control with id -1 arrives in CDialog::OnCommand
        // as 65535.
        m_d.OnCommand(MAKEWPARAM(static_cast<uint16_t>(id), code),
                      item != nullptr ? reinterpret_cast<LPARAM>(item->Handle()) : 0);
    }
    void OnTimer(PlatDlgDialog&, uintptr_t id) override { m_d.OnTimer(static_cast<UINT_PTR>(id)); }
    bool PreTranslateKey(PlatDlgDialog& d, UINT message, WPARAM key) override
    {
        MSG msg{d.focus != nullptr ? d.focus->Handle() : d.Handle(), message, key, 0, timeGetTime()};
        return m_d.PreTranslateMessage(&msg) != FALSE;
    }
    bool OnHelp(PlatDlgDialog& d) override
    {
        HELPINFO info{sizeof(HELPINFO), 1, d.focus != nullptr ? d.focus->id : 0, nullptr, 0};
        return m_d.OnHelpInfo(&info) != FALSE;
    }
    void OnPaint(PlatDlgDialog&) override { m_d.OnPaint(); }
    void OnDestroy(PlatDlgDialog&) override { m_d.OnDestroy(); }

private:
    CDialog& m_d;
};

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_pParentWnd(parent), m_templateId(templateId), m_events(std::make_unique<Events>(*this))
{
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    const PlatDlgTemplate* t = UiFindDialogTemplate(m_templateId);
    // A model exists just while a run is in progress, so a nested call on the same object is
    // refused instead of replacing the running model.
    if (t == nullptr || m_model) {
        return -1;
    }
    UiEnsurePump();
    m_model = std::make_unique<PlatDlgDialog>(*t, m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr, m_events.get());
    // Attached before the run starts, because ItemOf finds the controls through m_hWnd when
    // OnInitDialog exchanges data.
    Attach(m_model->Handle());
    const INT_PTR result = PlatDlgRunModal(*m_model);
    // Must come before the model is destroyed, since handles are traced back to their dialog
    // through it. It also clears m_hWnd, without which Attach would refuse the next run.
    UiDetachWindowsOf(*m_model);
    m_model.reset();
    return result;
}

void CDialog::EndDialog(int result)
{
    if (m_model) {
        PlatDlgEnd(*m_model, result);
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (!m_model) {
        return FALSE;
    }
    CDataExchange dx{saveAndValidate, this};
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // An override that neither calls this nor UpdateData(FALSE) leaves the controls unfilled and
    // the DDX_Control members unbound.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // The members are filled while the controls still exist; after DoModal returns, the caller can
    // read just the members.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    const int id = LOWORD(wParam);
    const uint16_t code = HIWORD(wParam);
    // The first matching entry wins, in the order of mapping. A mapped click on IDOK or IDCANCEL
    // therefore replaces OnOK or OnCancel, and closing the dialog is up to that handler.
    for (const Entry& e : m_map) {
        if (e.id == id && e.code == code) {
            e.handler();
            return TRUE;
        }
    }
    if (code == BN_CLICKED && id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

namespace {
PlatDlgItem* ItemOf(CDataExchange* pDX, int id)
{
    PlatDlgDialog* d = pDX != nullptr && pDX->m_pDlgWnd != nullptr ? PlatDlgDialogOf(pDX->m_pDlgWnd->m_hWnd) : nullptr;
    return d != nullptr ? d->Item(id) : nullptr;
}
}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // UpdateData runs the exchange repeatedly, in both directions; a control bound by an earlier
    // pass keeps its binding.
    if (PlatDlgItem* item = ItemOf(pDX, id); item != nullptr && control.m_hWnd == nullptr) {
        control.Attach(item->Handle());
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& text)
{
    PlatDlgItem* item = ItemOf(pDX, id);
    if (item == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        text = CString(item->text);
    } else {
        item->text = text.Str();
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    PlatDlgItem* item = ItemOf(pDX, id);
    if (item == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(SendMessageA(item->Handle(), CB_GETCURSEL, 0, 0));
    } else {
        SendMessageA(item->Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}
