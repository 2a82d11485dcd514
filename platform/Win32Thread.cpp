// Processors, affinity, threads and priorities on Linux.
#include "platform/Win32System.h"
#include "platform/Win32ThreadHandles.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

// These values are not addresses, so they must be compared and never dereferenced.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));
constexpr int kMaskBits = 32;

// Protects g_testOn and g_test, which have to be read as a pair.
std::mutex g_testGuard;
bool g_testOn = false;
PlatProcessorsForTests g_test;

bool TestProcessors(PlatProcessorsForTests& out)
{
    std::lock_guard<std::mutex> g(g_testGuard);
    out = g_test;
    return g_testOn;
}

// Shared by the handle and the thread: the handle may be closed while the
// thread runs, and the thread may end before the handle is waited for.
struct ThreadState {
    std::mutex guard;
    // Serves two kinds of waiter: the new thread waiting to be resumed or cancelled, and callers
    // waiting for finished. Every change therefore notifies all of them.
    std::condition_variable changed;
    bool resumed = false;
    bool cancelled = false;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct ThreadHandle {
    static constexpr uint32_t kMagic = 0x54485244;  // "THRD"
    // First member here and in MutexHandle, because AsThread and AsMutex read it before they know
    // which kind of handle they were given. Keep it first in both.
    uint32_t magic = kMagic;
    std::shared_ptr<ThreadState> state;
    std::thread thread;
    // What SetThreadPriority stored through this handle. The value that the thread itself uses is
    // its own t_priority.
    int priority = THREAD_PRIORITY_NORMAL;
};

std::atomic<DWORD> g_priorityClass{NORMAL_PRIORITY_CLASS};
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

ThreadHandle* AsThread(HANDLE handle)
{
    // The pseudo-handles must be turned away before the cast, since reading magic through them
    // would touch an invalid address.
    if (handle == nullptr || handle == kCurrentThread || handle == kCurrentProcess) {
        return nullptr;
    }
    auto* t = static_cast<ThreadHandle*>(handle);
    return t->magic == ThreadHandle::kMagic ? t : nullptr;
}

// The scheduling that the class and the thread's priority ask for, on the
// calling thread. Refusals are ignored (see the header).
void ApplySchedule(int priority)
{
    sched_param param{};
    // Both halves are needed, and they may be set in either order: SetPriorityClass and
    // SetThreadPriority each call this after storing their part.
    if (g_priorityClass.load() == REALTIME_PRIORITY_CLASS && priority >= THREAD_PRIORITY_TIME_CRITICAL) {
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    } else {
        int policy = SCHED_OTHER;
        sched_param current{};
        // SCHED_OTHER takes a static priority of 0, which the zeroed param holds. A thread that
        // already has the normal policy is left alone.
        if (pthread_getschedparam(pthread_self(), &policy, &current) == 0 && policy != SCHED_OTHER) {
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
        }
    }
}

}  // namespace

void PlatSetProcessorsForTests(const PlatProcessorsForTests* processors)
{
    std::lock_guard<std::mutex> g(g_testGuard);
    g_testOn = processors != nullptr;
    // The values are copied, so the caller's struct need not outlive the call. Null restores the
    // defaults along with the real queries.
    g_test = processors != nullptr ? *processors : PlatProcessorsForTests{};
}

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (info == nullptr) {
        return;
    }
    *info = SYSTEM_INFO{};
    info->dwPageSize = DWORD(sysconf(_SC_PAGESIZE));
    info->dwAllocationGranularity = 65536;
    PlatProcessorsForTests test;
    if (TestProcessors(test)) {
        info->dwNumberOfProcessors = test.processors;
    } else {
        const long configured = sysconf(_SC_NPROCESSORS_CONF);
        // sysconf gives -1 on failure, and one processor is then reported.
        info->dwNumberOfProcessors = configured > 0 ? DWORD(configured) : 1;
    }
    // Limits the shift below. Four processors give (1 << 4) - 1 = 0xF; with 32 or more the full
    // mask is written directly, because shifting a 32-bit value by 32 is undefined.
    const DWORD counted = info->dwNumberOfProcessors < DWORD(kMaskBits) ? info->dwNumberOfProcessors : kMaskBits;
    info->dwActiveProcessorMask = counted >= DWORD(kMaskBits) ? DWORD_PTR(0xFFFFFFFFu) : (DWORD_PTR(1) << counted) - 1;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask)
{
    // Only the pseudo-handle from GetCurrentProcess is accepted. A null output pointer is reported
    // as an invalid handle too.
    if (process != kCurrentProcess || processMask == nullptr || systemMask == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    *systemMask = info.dwActiveProcessorMask;
    PlatProcessorsForTests test;
    if (TestProcessors(test)) {
        // The system mask has already been written by now, and the last error is not set on this
        // path.
        if (test.failMask) {
            return FALSE;
        }
        *processMask = test.processMask;
        return TRUE;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return FALSE;
    }
    DWORD_PTR mask = 0;
    // Processors from 32 up are dropped, so the mask can be 0 for a thread confined to those.
    for (int i = 0; i < kMaskBits; ++i) {
        if (CPU_ISSET(i, &set)) {
            mask |= DWORD_PTR(1) << i;
        }
    }
    *processMask = mask;
    return TRUE;
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags, DWORD* threadId)
{
    if (start == nullptr) {
        return nullptr;
    }
    auto* handle = new ThreadHandle;
    handle->state = std::make_shared<ThreadState>();
    // Without CREATE_SUSPENDED this is true before the thread exists, so the wait at its start
    // passes straight through.
    handle->state->resumed = (flags & CREATE_SUSPENDED) == 0;
    // The thread captures this shared state and not the handle, which PlatCloseThread may delete
    // while the routine is still running.
    std::shared_ptr<ThreadState> state = handle->state;
    handle->thread = std::thread([state, start, parameter] {
        {
            std::unique_lock<std::mutex> g(state->guard);
            // The condition is tested before sleeping, so a ResumeThread that comes before the
            // thread gets here is not lost.
            state->changed.wait(g, [&] { return state->resumed || state->cancelled; });
            if (state->cancelled) {
                state->finished = true;
                state->changed.notify_all();
                return;
            }
        }
        // Runs without the guard, so that exit-code queries, timed waits and closing the handle do
        // not block until the routine returns.
        const DWORD code = start(parameter);
        std::lock_guard<std::mutex> g(state->guard);
        // Stored under the same lock as finished, so whoever sees finished also sees the final
        // code.
        state->exitCode = code;
        state->finished = true;
        state->changed.notify_all();
    });
    // The id is a hash of the C++ thread id cut to 32 bits, not the kernel's thread number.
    if (threadId != nullptr) {
        *threadId = DWORD(std::hash<std::thread::id>()(handle->thread.get_id()));
    }
    return handle;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask)
{
    const DWORD_PTR bits = mask & DWORD_PTR(0xFFFFFFFFu);
    pthread_t target;
    if (thread == kCurrentThread) {
        target = pthread_self();
    } else if (ThreadHandle* t = AsThread(thread)) {
        // The underlying thread exists even while it waits to be resumed, so its affinity can be
        // set before the routine starts.
        target = t->thread.native_handle();
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (bits == 0) {
        return 0;
    }
    cpu_set_t old;
    CPU_ZERO(&old);
    // Must be read before the new mask is applied. If the read fails, old stays empty and the
    // return value falls back to the requested bits.
    pthread_getaffinity_np(target, sizeof old, &old);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < kMaskBits; ++i) {
        if ((bits >> i) & 1u) {
            CPU_SET(i, &set);
        }
    }
    // The system refuses a set without a usable processor; the old affinity then stays in force.
    if (pthread_setaffinity_np(target, sizeof set, &set) != 0) {
        return 0;
    }
    DWORD_PTR previous = 0;
    for (int i = 0; i < kMaskBits; ++i) {
        if (CPU_ISSET(i, &old)) {
            previous |= DWORD_PTR(1) << i;
        }
    }
    // A thread may run nowhere outside processors 0 to 31 only when it asked
    // for them; an empty previous mask would read as failure.
    return previous != 0 ? previous : bits;
}

DWORD ResumeThread(HANDLE thread)
{
    ThreadHandle* t = AsThread(thread);
    if (t == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    std::lock_guard<std::mutex> g(t->state->guard);
    // Suspension is a flag and not a count: the first call on a suspended thread returns 1,
    // further calls return 0.
    const DWORD previous = t->state->resumed ? 0 : 1;
    t->state->resumed = true;
    // Waking just one waiter could pick a caller blocked in PlatWaitThread and leave the new
    // thread asleep.
    t->state->changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    ThreadHandle* t = AsThread(thread);
    if (t == nullptr || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(t->state->guard);
    *exitCode = t->state->finished ? t->state->exitCode : STILL_ACTIVE;
    return TRUE;
}

bool PlatIsThreadHandle(HANDLE handle) { return AsThread(handle) != nullptr; }

DWORD PlatWaitThread(HANDLE handle, DWORD milliseconds)
{
    ThreadHandle* t = AsThread(handle);
    if (t == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> g(t->state->guard);
    // True once the routine has returned or the thread was cancelled. With 0 milliseconds this
    // only polls.
    const bool done = PlatWaitUntil(t->state->changed, g, milliseconds, [&] { return t->state->finished; });
    return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL PlatCloseThread(HANDLE handle)
{
    ThreadHandle* t = AsThread(handle);
    if (t == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool finished = false;
    {
        std::lock_guard<std::mutex> g(t->state->guard);
        // A thread never resumed would wait for ever: it ends without running.
        if (!t->state->resumed) {
            t->state->cancelled = true;
            t->state->changed.notify_all();
        }
        // Read under the same lock as the cancelling above. A thread cancelled just now needs this
        // lock to set finished, so it still reads false and the thread is detached.
        finished = t->state->finished;
    }
    if (finished && t->thread.joinable()) {
        // The routine is over, so this waits only for the thread's last few steps.
        t->thread.join();
    } else if (t->thread.joinable()) {
        // Destroying a joinable std::thread would end the process. The detached thread keeps its
        // state alive through its own shared pointer, and a thread that closes its own handle
        // comes this way too, so it does not join itself.
        t->thread.detach();
    }
    t->magic = 0;
    delete t;
    return TRUE;
}

DWORD GetPriorityClass(HANDLE process)
{
    if (process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return g_priorityClass.load();
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass)
{
    if (process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    g_priorityClass = priorityClass;
    // Only the calling thread is rescheduled. Other threads take the new class into account when
    // they next set their own priority or the class.
    ApplySchedule(t_priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    if (thread == kCurrentThread) {
        return t_priority;
    }
    if (ThreadHandle* t = AsThread(thread)) {
        return t->priority;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    // An error needs a value of its own, since 0 is the normal priority.
    return THREAD_PRIORITY_ERROR_RETURN;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    // Only the calling thread's own priority reaches the scheduler here; the
    // probe sets its priority from inside itself.
    if (thread != kCurrentThread) {
        ThreadHandle* t = AsThread(thread);
        if (t == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        t->priority = priority;
        return TRUE;
    }
    t_priority = priority;
    ApplySchedule(priority);
    return TRUE;
}

DWORD GetCurrentProcessorNumber()
{
    const int cpu = sched_getcpu();
    return cpu >= 0 ? DWORD(cpu) : 0;
}

uint32_t PlatReadTimeStampLow()
{
#if defined(__x86_64__) || defined(__i386__)
    // The low half wraps round, so take differences in uint32_t arithmetic: from 0xFFFFFFF0 to
    // 0x10 is 0x20. That holds only for spans shorter than 2^32 ticks.
    return uint32_t(__rdtsc());
#else
    return 0;
#endif
}
