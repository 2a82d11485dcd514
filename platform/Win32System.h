// The processor and thread queries of the Win32 API that the configuration
// program's clock probe calls, declared in our own words and implemented on
// Linux: processors and affinity by sysconf and sched_getaffinity (processors
// 0 to 31 only, as a 32-bit mask holds them), threads on POSIX threads, and
// priorities as SCHED_FIFO where the system allows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Win32.h"

struct SYSTEM_INFO {
    uint16_t wProcessorArchitecture;
    uint16_t wReserved;
    DWORD dwPageSize;
    void* lpMinimumApplicationAddress;
    void* lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    uint16_t wProcessorLevel;
    uint16_t wProcessorRevision;
};

typedef DWORD (*LPTHREAD_START_ROUTINE)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x00000100;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

void GetSystemInfo(SYSTEM_INFO* info);
// Pseudo-handles of the calling process and thread; they need no closing.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);

// A thread created suspended runs nothing until ResumeThread, so its affinity
// can be set first. Its handle is waited for with WaitForSingleObject and
// released with CloseHandle; closing a handle never stops the thread.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId);
// The previous mask, or 0 when the mask names no processor the thread may use.
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);
// The previous suspend count (1 for a thread created suspended), or 0xFFFFFFFF.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE until the routine has returned, then its result.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Real-time class together with a time-critical thread asks for SCHED_FIFO for
// that thread; anything else is the normal policy. Best effort: a system that
// refuses real-time scheduling leaves the thread as it was, and the calls still
// succeed, since the priority only makes a measurement steadier.
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);

// The processor the calling thread is running on.
DWORD GetCurrentProcessorNumber();

// The low 32 bits of the processor's time-stamp counter (0 without one).
uint32_t PlatReadTimeStampLow();

// Tests only: while set, GetSystemInfo and GetProcessAffinityMask report this
// processor count and process mask (or fail, with failMask).
struct PlatProcessorsForTests {
    DWORD processors = 0;
    DWORD_PTR processMask = 0;
    bool failMask = false;
};
void PlatSetProcessorsForTests(const PlatProcessorsForTests* processors);
