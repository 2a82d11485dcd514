// Thread handles, for the handle calls of Win32Sync.cpp (WaitForSingleObject and
// CloseHandle serve mutexes and threads alike). Internal to the platform layer.
#pragma once

#include "platform/Win32.h"

bool PlatIsThreadHandle(HANDLE handle);
// Waits for the thread's routine to return: WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD PlatWaitThread(HANDLE handle, DWORD milliseconds);
BOOL PlatCloseThread(HANDLE handle);
