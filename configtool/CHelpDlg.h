// The help dialog: the program's help text and OK.
#pragma once

#include "platform/ui/CDialog.h"

class CHelpDlg : public CDialog {
public:
    explicit CHelpDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
};
