/*
 * Allows one running instance: a second start asks the first one's window to take the focus and
 * ends, otherwise the main dialog runs modally.
 */
#include "configtool/CConfigApp.h"

#include "configtool/CConfigDlg.h"
#include "configtool/ConfigToolSetup.h"
#include "platform/PlatInstance.h"

const char* const kConfigAppAtom = "VXConfigAppAtom";

BOOL CConfigApp::InitInstance()
{
    // Before anything uses the log, the reporter or the device registry.
    InstallConfigToolHooks();
    AfxEnableControlContainer();
    Enable3dControls();
    if (GlobalFindAtomA(kConfigAppAtom) != 0) {
        CString title;
        title.LoadString(4);
        // An atom without a window, as a crashed run can leave behind, does not stop the start.
        if (HWND running = FindWindowA(nullptr, title)) {
            PlatPostToFoundWindow(running, WM_SETFOCUS, 0, 0);
            return FALSE;
        }
    }
    const ATOM atom = GlobalAddAtomA(kConfigAppAtom);
    {
        CConfigDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    GlobalDeleteAtom(atom);
    return FALSE;
}
