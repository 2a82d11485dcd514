// Thread handles, for the handle calls of Win32Sync.cpp (WaitForSingleObject and
// CloseHandle serve mutexes and threads alike). Internal to the platform layer.
#pragma once

#include "platform/Win32.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// Waits on the condition until ready() holds: for ever with INFINITE, else at
// most the milliseconds. False on time-out.
template <class Ready>
bool PlatWaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, DWORD milliseconds,
                   Ready ready)
{
    if (milliseconds == INFINITE) {
        condition.wait(lock, ready);
        return true;
    }
    return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

bool PlatIsThreadHandle(HANDLE handle);
// Waits for the thread's routine to return: WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD PlatWaitThread(HANDLE handle, DWORD milliseconds);
BOOL PlatCloseThread(HANDLE handle);
