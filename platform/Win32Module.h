// Modules of the process: the stand-in DirectDraw library is "loaded" from the
// start, and its exports are found by name as the renderer looks them up.
#pragma once

#include "platform/Win32.h"

typedef HINSTANCE HMODULE;
// A function of unknown type: callers cast it to the export's own type.
typedef void (*FARPROC)();

// The handle of a module the process has, by file name in any case; null for
// any other name.
HMODULE GetModuleHandleA(const char* moduleName);
// The address of an export by name, or null (a missing export, or one hidden
// by a test).
FARPROC GetProcAddress(HMODULE module, const char* procName);
