/*
 * Marks this process as a running copy with a file lock and finds the marks of other copies.
 * Holding writes the class name into a file named after the process id and keeps the descriptor
 * open, since an flock lasts only while its open file does. The scan tries a shared lock on each
 * file with such a name: a refusal means a running copy, whose class it then reads.
 */
#include "platform/PlatInstanceLock.h"

#include "platform/PlatInstance.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "vorlixworlds-";
constexpr const char* kSuffix = ".lock";
// -1 while nothing is held; g_lockPath has meaning only while this is 0 or more.
int g_lockFd = -1;
std::string g_lockPath;

}  // namespace

std::string PlatInstanceLockPath(pid_t pid)
{
    return PlatRuntimeFolder() + "/" + kPrefix + std::to_string(pid) + kSuffix;
}

bool PlatInstanceLockHold(const std::string& className)
{
    if (g_lockFd >= 0) {
        return true;
    }
    const std::string path = PlatInstanceLockPath(getpid());
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would keep the lock
    // alive after this process ends.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    // Truncating matters when a dead process had the same id: its longer class name would
    // otherwise leave a tail behind the new one.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0 ||
        write(fd, className.data(), className.size()) != ssize_t(className.size())) {
        close(fd);
        return false;
    }
    g_lockFd = fd;
    g_lockPath = path;
    return true;
}

void PlatInstanceLockRelease()
{
    if (g_lockFd < 0) {
        return;
    }
    unlink(g_lockPath.c_str());
    close(g_lockFd);
    g_lockFd = -1;
}

std::vector<std::string> PlatOtherInstanceClasses()
{
    std::vector<std::string> classes;
    const std::string folder = PlatRuntimeFolder();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return classes;
    }
    const size_t prefixLength = std::strlen(kPrefix);
    const size_t suffixLength = std::strlen(kSuffix);
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefixLength + suffixLength || name.compare(0, prefixLength, kPrefix) != 0 ||
            name.compare(name.size() - suffixLength, suffixLength, kSuffix) != 0) {
            continue;
        }
        // "vorlixworlds-4711.lock" has 22 characters; without the prefix's 13 and the suffix's 5,
        // "4711" is left.
        const std::string digits = name.substr(prefixLength, name.size() - prefixLength - suffixLength);
        char* end = nullptr;
        const long pid = std::strtol(digits.c_str(), &end, 10);
        if (end == digits.c_str() || *end != '\0' || pid <= 0 || pid == long(getpid())) {
            continue;
        }
        const std::string path = folder + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // Nobody holds it: a copy that ended without removing it. Only a dead
            // process's file goes, so a copy just starting keeps its own.
            if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
                unlink(path.c_str());
            }
        } else {
            char text[256];
            // The file holds no terminating zero, so the byte count bounds the string; names past
            // 256 bytes are cut.
            const ssize_t n = read(fd, text, sizeof text);
            if (n > 0) {
                classes.emplace_back(text, size_t(n));
            }
        }
        close(fd);
    }
    closedir(dir);
    return classes;
}
