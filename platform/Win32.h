// The small subset of the Win32 API that the game calls, declared in our own
// words and implemented on POSIX and SDL2. Nothing outside platform/ includes an
// operating-system header; the game's code calls these names instead.
#pragma once

#include <cstdint>

typedef void* HANDLE;
typedef void* HWND;
typedef void* HINSTANCE;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int32_t BOOL;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef int32_t HRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
};

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_OWNER = 288;

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT TIME_ONESHOT = 0x0;
constexpr UINT TIME_PERIODIC = 0x1;

// Last-error value of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// Mutexes. Mutexes created with the same name are one recursive lock of the
// process, as named kernel mutexes are; a null name gives a private one.
HANDLE CreateMutexA(void* securityAttributes, BOOL initialOwner, const char* name);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE handle);
BOOL CloseHandle(HANDLE handle);

// Milliseconds since the process started, wrapping at 2^32.
DWORD timeGetTime();
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
void Sleep(DWORD milliseconds);

// Multimedia timers: the callback runs on a timer thread of its own.
typedef void (*LPTIMECALLBACK)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);
UINT timeSetEvent(UINT delayMs, UINT resolutionMs, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
UINT timeKillEvent(UINT timerId);

// Shows the text in a box with an OK button, or Yes and No buttons (MB_YESNO),
// and returns the button pressed when it is closed. Headless (no display, or the
// offscreen and dummy video drivers) the box's caption and text go to stderr
// instead and the answer is IDOK, or IDNO for a Yes/No box, which changes nothing.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Text for a debugger; here it goes to stderr.
void OutputDebugStringA(const char* text);
