#include "foundation/BUtlMutex.h"

#include "foundation/BUtlErrorReporter.h"

BUtlMutex::BUtlMutex(const char* name) : m_handle(CreateMutexA(nullptr, FALSE, name)) {}

BUtlMutex::~BUtlMutex()
{
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
    }
}

// The reporter's lock-free form: a failing lock must not be taken again to report itself.
void BUtlMutex::Lock()
{
    if (WaitForSingleObject(m_handle, INFINITE) != WAIT_OBJECT_0) {
        const DWORD error = GetLastError();
        GetErrorReporter()->ReportFatalErrorNoLock("", 0, error);
    }
}

void BUtlMutex::Unlock()
{
    if (!ReleaseMutex(m_handle)) {
        const DWORD error = GetLastError();
        GetErrorReporter()->ReportFatalErrorNoLock("", 0, error);
    }
}
