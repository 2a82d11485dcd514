// File names as the game writes them ("..\Assets\PC\MINOALL.NIF") become POSIX
// paths: '\' turns into '/', and each part of the path is matched against the
// folder's entries without regard to case, because the game's asset names are
// upper-case and Windows ignores case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The game's separators made POSIX, without touching the file system.
std::string PlatSlashes(const std::string& gamePath);

// The existing file or folder that the game's path names, matched part by part
// without regard to case. Parts that match nothing are kept as written (so a new
// file is created under the name the game gave it, in a folder found by case).
std::string PlatNativePath(const std::string& gamePath);

// fopen on the resolved path.
FILE* PlatFopen(const std::string& gamePath, const char* mode);

bool PlatFileExists(const std::string& gamePath);
// A file or folder of that name exists (as _access(path, 0)).
bool PlatPathExists(const std::string& gamePath);
bool PlatIsDirectory(const std::string& gamePath);
// Creates one folder; true when it exists afterwards.
bool PlatCreateDirectory(const std::string& gamePath);
bool PlatRemoveFile(const std::string& gamePath);
// Replaces the target in one step (the target's old contents stay whole on failure).
bool PlatRenameFile(const std::string& fromGamePath, const std::string& toGamePath);
// Free bytes for the caller on the file system holding the path; 0 when unknown.
uint64_t PlatFreeDiskBytes(const std::string& gamePath);

// Tests only: while a hook is set, PlatFreeDiskBytes answers through it.
using PlatFreeDiskBytesHook = uint64_t (*)(const std::string& gamePath);
void PlatSetFreeDiskBytesHook(PlatFreeDiskBytesHook hook);

// Hands a stream's written bytes to the disk (fflush, then fsync); false when
// either fails.
bool PlatSyncFile(FILE* stream);
