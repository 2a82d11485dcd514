// A plain window that takes the keyboard, and its key events as virtual-key
// codes, for programs that have no application window of their own (the input
// test program). Injected events (PlatKeyboardTest.h) arrive here as well.
#pragma once

struct PlatKeyEvent {
    int virtualKey = 0;  // 0 for a key that has no virtual-key code
    bool down = false;   // key held down long enough repeats its down event, as on Windows
};

// False when no window can be opened; the reason goes to stderr.
bool PlatKeyWindowOpen(const char* title, int width, int height);
void PlatKeyWindowClose();
void PlatKeyWindowSetTitle(const char* title);

enum class PlatKeyEventResult { None, Key, Quit };
// Takes the next waiting event: Key fills the event; Quit when the window was
// closed; None when nothing is waiting. Other events are dropped.
PlatKeyEventResult PlatNextKeyEvent(PlatKeyEvent& out);
