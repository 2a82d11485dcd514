// Starting another program without waiting for it (CreateProcessA), and the
// system's text of an error code (FormatMessageA). The program is a path,
// never looked up along PATH and never given to a shell. The system's codes
// here are those the calls set from errno (CreateProcessA's, for one).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32.h"

constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;

// The start-up record, with its fields in their places. The size field says
// the record's size as the caller knows it: 68 for this layout.
struct STARTUPINFOA {
    DWORD cb;
    DWORD lpReserved;
    DWORD lpDesktop;
    DWORD lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize;
    DWORD dwXCountChars, dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    uint16_t wShowWindow;
    uint16_t cbReserved2;
    DWORD lpReserved2;
    DWORD hStdInput, hStdOutput, hStdError;
};
static_assert(sizeof(STARTUPINFOA) == 68, "the start-up record is 68 bytes");

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts the program at applicationName (relative to the current folder, or
// absolute) with no arguments but its own path, in currentDirectory (null:
// this one) and with this environment (environment must be null). The command
// line, security attributes, handle inheritance and the creation flags above
// change nothing here. TRUE once the program runs; FALSE with GetLastError set
// when it cannot be started (as an unknown file, 2, or one not executable, 13).
BOOL CreateProcessA(const char* applicationName, char* commandLine, void* processAttributes, void* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void* environment, const char* currentDirectory,
                    STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// The system's text of messageId (FORMAT_MESSAGE_FROM_SYSTEM; the language is
// the system's whatever languageId says), ending in CR LF as the system's texts
// do. With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is a char** that receives
// text that LocalFree frees; otherwise it is size bytes to fill. Returns the
// characters written, without the terminating zero; 0 on failure.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer, DWORD size,
                     void* arguments);
void* LocalFree(void* memory);

// The folder of this process's own executable, without a closing '/'; "" when unknown.
std::string PlatExecutableFolder();
