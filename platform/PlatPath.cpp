/*
 * Resolves the game's path names to existing files by comparing names without regard to case, and
 * runs the basic file operations on the result. The operations that take a game path pass it
 * through PlatNativePath first, so they agree on which entry a name means. Nothing is cached: each
 * call looks at the folders again.
 */
#include "platform/PlatPath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// stat follows symbolic links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder dir whose name equals part without regard to case, or "".
std::string FindNoCase(const std::string& dir, const std::string& part)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        return {};
    }
    // The first match in readdir's order wins, and that order is unspecified when two names differ
    // only in case.
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, part.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string PlatSlashes(const std::string& gamePath)
{
    std::string p = gamePath;
    for (char& c : p) {
        if (c == '\\') {
            c = '/';
        }
    }
    return p;
}

std::string PlatNativePath(const std::string& gamePath)
{
    const std::string p = PlatSlashes(gamePath);
    // An exact spelling wins over any other match and saves reading folders.
    if (p.empty() || Exists(p)) {
        return p;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a trailing slash give a last empty part: "a/" splits into "a" and "", which join
    // to "a/" again. A leading slash likewise gives an empty first part, so absolute paths stay
    // absolute.
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) {
            slash = p.size();
        }
        parts.push_back(p.substr(start, slash - start));
        start = slash + 1;
    }
    std::string out;
    bool matching = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i > 0) {
            out += '/';
        }
        if (part.empty() || part == "." || part == "..") {
            out += part;
        } else if (matching) {
            // With "assets/pc" on disk, "Assets\PC\NEW.NIF" goes part by part to "assets",
            // "assets/pc" and then "assets/pc/NEW.NIF", the last kept as written.
            const std::string candidate = out + part;
            if (Exists(candidate)) {
                out += part;
            } else {
                const std::string hit = FindNoCase(out.empty() ? "." : out, part);
                if (hit.empty()) {
                    // Below a part that does not exist nothing can match, so the remaining parts
                    // are copied without a lookup.
                    matching = false;
                    out += part;
                } else {
                    out += hit;
                }
            }
        } else {
            out += part;
        }
    }
    return out;
}

FILE* PlatFopen(const std::string& gamePath, const char* mode)
{
    return std::fopen(PlatNativePath(gamePath).c_str(), mode);
}

bool PlatFileExists(const std::string& gamePath)
{
    struct stat st;
    return ::stat(PlatNativePath(gamePath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatPathExists(const std::string& gamePath)
{
    return !gamePath.empty() && Exists(PlatNativePath(gamePath));
}

bool PlatIsDirectory(const std::string& gamePath)
{
    struct stat st;
    return ::stat(PlatNativePath(gamePath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PlatCreateDirectory(const std::string& gamePath)
{
    const std::string p = PlatNativePath(gamePath);
    if (::mkdir(p.c_str(), 0777) == 0) {
        return true;
    }
    // EEXIST is also given when a plain file has the name, hence the check for a folder.
    return errno == EEXIST && PlatIsDirectory(p);
}

bool PlatRemoveFile(const std::string& gamePath)
{
    return ::unlink(PlatNativePath(gamePath).c_str()) == 0;
}

bool PlatRenameFile(const std::string& fromGamePath, const std::string& toGamePath)
{
    // The target is resolved as well, so an existing file in another case is replaced under its
    // name on disk instead of gaining a twin.
    return std::rename(PlatNativePath(fromGamePath).c_str(), PlatNativePath(toGamePath).c_str()) == 0;
}

namespace {
PlatFreeDiskBytesHook g_freeDiskBytesHook = nullptr;
}  // namespace

void PlatSetFreeDiskBytesHook(PlatFreeDiskBytesHook hook)
{
    g_freeDiskBytesHook = hook;
}

uint64_t PlatFreeDiskBytes(const std::string& gamePath)
{
    if (g_freeDiskBytesHook != nullptr) {
        return g_freeDiskBytesHook(gamePath);
    }
    struct statvfs vfs;
    const std::string native = PlatNativePath(gamePath);
    // An empty path means the current folder, as statvfs fails on an empty string.
    const char* path = native.empty() ? "." : native.c_str();
    if (::statvfs(path, &vfs) != 0) {
        return 0;
    }
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 make 4096000. Widening first
    // keeps the product in 64 bits.
    return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

bool PlatSyncFile(FILE* stream)
{
    // The order matters: fsync reaches only what fflush has already moved out of the stream's
    // buffer.
    return stream != nullptr && std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
}
