// Inside the dialog layer: the CWnd objects bound to a dialog's handles are
// unbound when its modal run ends.
#pragma once

#include "platform/PlatDialogModel.h"

void UiDetachWindowsOf(PlatDlgDialog& dialog);
