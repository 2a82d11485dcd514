// Windows and controls of the dialog layer. A CWnd wraps a handle of the dialog
// model; the controls are thin views of a control's state there.
#pragma once

#include <cstdint>

#include "platform/Win32Dialog.h"
#include "platform/ui/CString.h"
#include "platform/ui/UiResources.h"

// Icons and bitmaps are the registered images.
typedef const UiImage* HICON;
typedef const UiImage* HBITMAP;

struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The CWnd attached to a handle, or a temporary one that lives until the
    // modal loop it was made in ends. Null for a null handle.
    static CWnd* FromHandle(HWND window);
    // Binds this object to a handle (as DDX_Control does); false if either is bound.
    bool Attach(HWND window);
    HWND Detach();

    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    int GetDlgCtrlID() const;
    CWnd* GetDlgItem(int id) const;
    // Returns the icon set before.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* callback = nullptr);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    // The client area in pixels, at 0, 0.
    void GetClientRect(CRect* rect) const;
    BOOL IsIconic() const { return FALSE; }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
};

class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

class CComboBox : public CWnd {
public:
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int AddString(const char* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    // Silent: only the user's choice raises CBN_SELCHANGE.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    void GetLBText(int index, CString& text) const;
};

// Read-only and multi-line come from the template's style.
class CEdit : public CWnd {};

// Text, an icon or a picture; group boxes are CStatic too, for their text.
class CStatic : public CWnd {
public:
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP bitmap);
};
