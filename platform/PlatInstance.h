// One running instance of a program per user: the global atom of a program is
// a file in the user's runtime folder held under an exclusive lock for as long
// as the atom exists, so a program that died leaves no atom behind (its lock
// goes with it). A window that other instances must find by its title listens
// on a socket of the same folder; posting WM_SETFOCUS to the handle FindWindowA
// gives sends it one byte, the only thing the listener takes.
//
// The runtime folder is $XDG_RUNTIME_DIR, or else a folder of this user's own
// below the temporary folder, made with mode 0700.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32.h"

typedef uint16_t ATOM;

constexpr UINT WM_SETFOCUS = 0x0007;

// Nonzero while some process holds the atom of that name.
ATOM GlobalFindAtomA(const char* name);
// Takes the atom for this process; 0 when the name is empty or the lock file
// cannot be made, or another holds it.
ATOM GlobalAddAtomA(const char* name);
// Gives the atom up; 0 on success, the atom itself when it was not held.
ATOM GlobalDeleteAtom(ATOM atom);

// A top-level window of another instance that listens under this title (the
// class is not looked at); null when none does. The handle is only for
// PlatPostToFoundWindow, which closes it.
HWND FindWindowA(const char* className, const char* title);
// PostMessageA for a handle FindWindowA gave: WM_SETFOCUS (both parameters 0)
// is sent as its one byte; FALSE for any other message or handle.
BOOL PlatPostToFoundWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Lets other instances find this window by its title, until stopped. False
// when the socket cannot be made (the window is then simply not found).
bool PlatListenForWindowTitle(HWND window, const char* title);
void PlatStopListening(HWND window);
// True once for every focus request that has come in for the window since
// the last call.
bool PlatTakeFocusRequest(HWND window);

// The folder the lock files and sockets are in ("" when none can be made).
std::string PlatRuntimeFolder();
