// The application object of a dialog program: one global instance whose
// InitInstance runs the program.
#pragma once

#include "platform/ui/CWnd.h"

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returns FALSE to end the program when it is done (a dialog program).
    virtual BOOL InitInstance() { return FALSE; }
    HICON LoadIcon(UINT id) const { return UiFindImage(static_cast<int32_t>(id)); }
    // Kept for the program's calls: this layer's controls are always drawn alike.
    void Enable3dControls() {}

    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();
// Kept for the program's calls: there are no control containers here.
void AfxEnableControlContainer();
// What a dialog program's main does: InitInstance of the one application; 0.
int AfxWinMain();
