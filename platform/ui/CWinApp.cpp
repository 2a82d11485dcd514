/*
 * Records the first CWinApp constructed as the application that AfxGetApp returns and AfxWinMain
 * runs; later instances leave it in place.
 */
#include "platform/ui/CWinApp.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp()
{
    if (g_app == nullptr) {
        g_app = this;
    }
}

CWinApp::~CWinApp()
{
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() { return g_app; }

void AfxEnableControlContainer() {}

int AfxWinMain()
{
    if (g_app != nullptr) {
        g_app->InitInstance();
    }
    return 0;
}
