// A mutex of the process. Every BUtlMutex is created with the name "BUtlMutex",
// so all of them are one recursive lock; nested use on one thread does not block.
#pragma once

#include "platform/Win32.h"

class BUtlMutex {
public:
    explicit BUtlMutex(const char* name = "BUtlMutex");
    ~BUtlMutex();
    BUtlMutex(const BUtlMutex&) = delete;
    BUtlMutex& operator=(const BUtlMutex&) = delete;

    void Lock();
    void Unlock();

private:
    HANDLE m_handle = nullptr;
};
