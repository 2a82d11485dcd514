// Modal dialogs of the dialog layer: a template from the resource tables, data
// exchange with member variables, and a message map of control notifications.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/CWnd.h"

class CDialog;

struct CDataExchange {
    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CDialog* m_pDlgWnd;
};

struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog on top of the modal stack; IDOK, IDCANCEL or EndDialog's
    // value, -1 when its template is not registered or it is already running.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    // TRUE: controls to members; FALSE: members to controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange*) {}
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnPaint() {}
    virtual void OnDestroy() {}
    virtual void OnTimer(UINT_PTR) {}
    // WM_HELP (F1): TRUE when handled; the default does nothing more.
    virtual BOOL OnHelpInfo(HELPINFO*) { return FALSE; }
    // Key messages 0x100-0x107 come here first; TRUE swallows them.
    virtual BOOL PreTranslateMessage(MSG*) { return FALSE; }
    // WM_COMMAND: the message map first, then IDOK and IDCANCEL to OnOK and OnCancel.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    UINT TemplateId() const { return m_templateId; }

protected:
    // The message map: a handler for a notification of a control.
    template <class T>
    void MapCommand(uint16_t code, int id, void (T::*handler)())
    {
        m_map.push_back({code, id, [this, handler] { (static_cast<T*>(this)->*handler)(); }});
    }
    template <class T>
    void MapClicked(int id, void (T::*handler)())
    {
        MapCommand(BN_CLICKED, id, handler);
    }
    template <class T>
    void MapSelChange(int id, void (T::*handler)())
    {
        MapCommand(CBN_SELCHANGE, id, handler);
    }
    template <class T>
    void MapDropDown(int id, void (T::*handler)())
    {
        MapCommand(CBN_DROPDOWN, id, handler);
    }

    CWnd* m_pParentWnd = nullptr;

private:
    class Events;

    struct Entry {
        uint16_t code;
        int id;
        std::function<void()> handler;
    };
    UINT m_templateId;
    std::vector<Entry> m_map;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<PlatDlgDialog> m_model;
};

// Data exchange: each binds a control of the dialog, in the direction pDX says.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, CString& text);
// The selection index of a drop-down list (-1: none).
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
