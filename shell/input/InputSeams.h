// What the input library takes from the layers above it. The graphics engine
// writes its frame counter here each frame (every user-input message carries
// it); the application framework installs its keyboard, instance and main
// window at start-up. Until then the defaults hold: frame 0, no instance, no
// window, and a keyboard that this library keeps itself. Tests set them.
#pragma once

#include <cstdint>

#include "platform/Win32.h"
#include "shell/messages/BMsgFrameCounter.h"

class NiKeyboard;

// The application's keyboard (borrowed). Null puts back the library's own.
NiKeyboard* GetInputKeyboard();
void SetInputKeyboard(NiKeyboard* keyboard);

HINSTANCE GetInputAppInstance();
void SetInputAppInstance(HINSTANCE instance);
HWND GetInputMainWindow();
void SetInputMainWindow(HWND window);

// Milliseconds of the global stopwatch, which the start-up creates; made here
// when input runs without it.
uint32_t InputStopwatchMs();
