// Mutex handles and the thread's last error.
#include "platform/Win32.h"
#include "platform/Win32ThreadHandles.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Kept per thread, so a failure on one thread does not change what another reads. The calls here
// write it only when they fail, so a value stays until the next failure or SetLastError.
thread_local DWORD t_lastError = 0;

// A recursive lock that knows its owner, so a release by a thread that does
// not hold it fails as it does on Windows.
struct RecursiveLock {
    // Protects owner and depth. It is held only while they are examined or changed, not for as
    // long as the mutex is owned.
    std::mutex guard;
    std::condition_variable freed;
    std::thread::id owner;
    // 0 means free; owner has a meaning only while this is above 0.
    uint32_t depth = 0;
};

struct MutexHandle {
    static constexpr uint32_t kMagic = 0x4D555458;  // "MUTX"
    uint32_t magic = kMagic;
    std::shared_ptr<RecursiveLock> lock;
};

std::mutex g_namesGuard;
// Hold g_namesGuard while using the map. Its weak pointers do not keep a lock alive: once the last
// handle is closed, the next CreateMutexA with that name makes a fresh lock.
std::map<std::string, std::weak_ptr<RecursiveLock>>& Names()
{
    static std::map<std::string, std::weak_ptr<RecursiveLock>> names;
    return names;
}

MutexHandle* AsMutex(HANDLE handle)
{
    auto* m = static_cast<MutexHandle*>(handle);
    if (m == nullptr || m->magic != MutexHandle::kMagic) {
        return nullptr;
    }
    return m;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name)
{
    auto* handle = new MutexHandle;
    if (name != nullptr) {
        std::lock_guard<std::mutex> g(g_namesGuard);
        auto& slot = Names()[name];
        // Empty both for a name not seen before and for one whose lock has gone; either way a new
        // lock is stored.
        handle->lock = slot.lock();
        if (!handle->lock) {
            handle->lock = std::make_shared<RecursiveLock>();
            slot = handle->lock;
        }
    } else {
        handle->lock = std::make_shared<RecursiveLock>();
    }
    if (initialOwner) {
        WaitForSingleObject(handle, INFINITE);
    }
    return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (PlatIsThreadHandle(handle)) {
        return PlatWaitThread(handle, milliseconds);
    }
    MutexHandle* m = AsMutex(handle);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    RecursiveLock& lock = *m->lock;
    std::unique_lock<std::mutex> g(lock.guard);
    const auto self = std::this_thread::get_id();
    // The owner must not wait for itself. Each further wait adds one to depth, so two waits need
    // two calls of ReleaseMutex.
    if (lock.depth > 0 && lock.owner == self) {
        ++lock.depth;
        return WAIT_OBJECT_0;
    }
    if (!PlatWaitUntil(lock.freed, g, milliseconds, [&] { return lock.depth == 0; })) {
        return WAIT_TIMEOUT;
    }
    lock.owner = self;
    lock.depth = 1;
    return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle)
{
    MutexHandle* m = AsMutex(handle);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RecursiveLock& lock = *m->lock;
    std::unique_lock<std::mutex> g(lock.guard);
    if (lock.depth == 0 || lock.owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Going from 2 to 1 keeps the owner; only 1 to 0 frees the lock. The guard is dropped before
    // notifying so that the woken thread can take it at once, and one waiter is enough since only
    // one can become owner.
    if (--lock.depth == 0) {
        lock.owner = std::thread::id();
        g.unlock();
        lock.freed.notify_one();
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    if (PlatIsThreadHandle(handle)) {
        return PlatCloseThread(handle);
    }
    MutexHandle* m = AsMutex(handle);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m->magic = 0;
    delete m;
    return TRUE;
}
