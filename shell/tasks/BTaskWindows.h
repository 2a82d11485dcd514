// The application's windows as the movie players see them. The framework
// writes them when it makes its windows and when it goes full screen or back;
// until then there is no window and rendering is windowed.
#pragma once

#include "platform/Win32.h"

struct BTaskWindows {
    HWND mainWindow = nullptr;
    HWND renderWindow = nullptr;
    bool fullScreen = false;
};

const BTaskWindows& GetTaskWindows();
void SetTaskWindows(const BTaskWindows& windows);
