/*
 * Starts programs with posix_spawn, turns error codes into text and finds the running executable's
 * folder. Failures are stored through SetLastError as errno numbers, the same numbering
 * FormatMessageA hands to strerror_r, so a failed start can be described directly. Text it
 * allocates must go back through LocalFree.
 */
#include "platform/Win32Process.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

BOOL CreateProcessA(const char* applicationName, char*, void*, void*, BOOL, DWORD, void* environment,
                    const char* currentDirectory, STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation)
{
    if (applicationName == nullptr || applicationName[0] == '\0' || environment != nullptr || startupInfo == nullptr ||
        startupInfo->cb != sizeof(STARTUPINFOA) || processInformation == nullptr) {
        SetLastError(EINVAL);
        return FALSE;
    }
    // posix_spawn (not spawnp): the name is a path, never a PATH look-up.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (currentDirectory != nullptr) {
        posix_spawn_file_actions_addchdir_np(&actions, currentDirectory);
    }
    // argv needs writable characters, so the name is copied; the copy must live until posix_spawn
    // returns.
    std::string program = applicationName;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, applicationName, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (error != 0) {
        SetLastError(DWORD(error));
        return FALSE;
    }
    // No handles exist for the child; callers get only its pid, which on Linux also identifies its
    // first thread.
    processInformation->hProcess = nullptr;
    processInformation->hThread = nullptr;
    processInformation->dwProcessId = DWORD(pid);
    processInformation->dwThreadId = DWORD(pid);
    return TRUE;
}

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, void*)
{
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(EINVAL);
        return 0;
    }
    char text[256];
    // The GNU strerror_r may return a static string and leave text unfilled, so only the returned
    // pointer is used.
    const char* reason = strerror_r(int(messageId), text, sizeof text);
    const std::string line = std::string(reason) + "\r\n";
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // malloc here must stay paired with the free in LocalFree.
        char* made = static_cast<char*>(std::malloc(line.size() + 1));
        if (made == nullptr) {
            SetLastError(ENOMEM);
            return 0;
        }
        std::memcpy(made, line.c_str(), line.size() + 1);
        *reinterpret_cast<char**>(buffer) = made;
        return DWORD(line.size());
    }
    // The terminating zero needs room too: code 2, "No such file or directory", makes 27
    // characters with CR LF, so size must be at least 28.
    if (size <= line.size()) {
        SetLastError(ERANGE);
        return 0;
    }
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return DWORD(line.size());
}

void* LocalFree(void* memory)
{
    std::free(memory);
    return nullptr;
}

std::string PlatExecutableFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "";
    }
    // readlink writes no terminating zero, so the length comes from n.
    const std::string full(path, size_t(n));
    const size_t slash = full.rfind('/');
    return slash == std::string::npos ? "" : full.substr(0, slash);
}
