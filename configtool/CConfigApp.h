// The configuration program: one instance per user, one modal main dialog.
#pragma once

#include "platform/ui/CWinApp.h"

// The name whose atom marks a running instance.
extern const char* const kConfigAppAtom;

class CConfigApp : public CWinApp {
public:
    // Runs the program; FALSE, so the program ends when the dialog closes.
    BOOL InitInstance() override;
};
