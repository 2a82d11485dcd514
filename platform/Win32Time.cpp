// Clocks, sleeping and multimedia timers on POSIX clocks and threads.
#include "platform/PlatTest.h"
#include "platform/Win32.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();

std::atomic<bool> g_fake{false};
std::atomic<uint64_t> g_fakeUs{0};

uint64_t NowUs()
{
    if (g_fake.load()) {
        return g_fakeUs.load();
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_start).count();
}

struct Timer {
    // A timer still set when the process ends is stopped and joined here, as
    // the timer table is destroyed: a thread destroyed while joinable would
    // abort the process.
    ~Timer()
    {
        stop = true;
        if (!thread.joinable()) {
            return;
        }
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // killed from its own callback: it returns by itself
        } else {
            thread.join();
        }
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

std::mutex g_timersGuard;
std::map<UINT, std::unique_ptr<Timer>> g_timers;
UINT g_nextTimer = 1;

}  // namespace

void PlatUseFakeClock(bool on, uint32_t startMs)
{
    g_fakeUs = uint64_t(startMs) * 1000u;
    g_fake = on;
}

void PlatAdvanceFakeClock(uint32_t ms) { g_fakeUs += uint64_t(ms) * 1000u; }
bool PlatFakeClockOn() { return g_fake.load(); }

DWORD timeGetTime() { return DWORD(NowUs() / 1000u); }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = 1000000;  // the counter counts microseconds
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (count == nullptr) {
        return FALSE;
    }
    count->QuadPart = int64_t(NowUs());
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (g_fake.load()) {
        PlatAdvanceFakeClock(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

UINT timeSetEvent(UINT delayMs, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (callback == nullptr || delayMs == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> g(g_timersGuard);
    const UINT id = g_nextTimer++;
    auto timer = std::make_unique<Timer>();
    Timer* t = timer.get();
    const bool periodic = (flags & TIME_PERIODIC) != 0;
    t->thread = std::thread([t, id, delayMs, callback, user, periodic] {
        auto next = Clock::now();
        do {
            next += std::chrono::milliseconds(delayMs);
            // Sleep in short slices so timeKillEvent returns promptly.
            while (!t->stop.load() && Clock::now() < next) {
                std::this_thread::sleep_for(std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(5)));
            }
            if (t->stop.load()) {
                return;
            }
            callback(id, 0, user, 0, 0);
        } while (periodic);
    });
    g_timers[id] = std::move(timer);
    return id;
}

UINT timeKillEvent(UINT timerId)
{
    std::unique_ptr<Timer> timer;
    {
        std::lock_guard<std::mutex> g(g_timersGuard);
        auto it = g_timers.find(timerId);
        if (it == g_timers.end()) {
            return 97;  // MMSYSERR_INVALPARAM
        }
        timer = std::move(it->second);
        g_timers.erase(it);
    }
    timer.reset();  // stops and joins
    return 0;
}
