// Running copies of the program: each copy that holds a window of a class keeps
// a locked file in the user's runtime folder naming that class, so another copy
// can count them (EnumWindows). A copy that ends, even by a crash, drops its
// lock with its process.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The lock files are in PlatRuntimeFolder() (platform/PlatInstance.h).
// The lock file of the process with this id.
std::string PlatInstanceLockPath(pid_t pid);
// Takes this process's lock for the class (once; later calls keep the first class).
bool PlatInstanceLockHold(const std::string& className);
void PlatInstanceLockRelease();
// The class of every other copy whose lock is held now.
std::vector<std::string> PlatOtherInstanceClasses();
