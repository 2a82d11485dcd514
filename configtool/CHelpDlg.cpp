/*
 * Fills the help dialog from the string table once the base call has set it up, joining strings 62
 * and 64 into one text.
 */
#include "configtool/CHelpDlg.h"

#include "configtool/ConfigResources.h"

CHelpDlg::CHelpDlg(CWnd* parent) : CDialog(IDD_HELP, parent) {}

BOOL CHelpDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString title, ok, first, second;
    title.LoadString(61);
    ok.LoadString(11);
    first.LoadString(62);
    second.LoadString(64);
    SetWindowText(title);
    GetDlgItem(IDOK)->SetWindowText(ok);
    GetDlgItem(IDC_HELP_TEXT)->SetWindowText(first + second);
    return TRUE;
}
