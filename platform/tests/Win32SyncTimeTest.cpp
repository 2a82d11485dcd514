#include "platform/PlatTest.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

TEST(Win32Mutex, SameNameIsOneRecursiveLock)
{
    HANDLE a = CreateMutexA(nullptr, FALSE, "BUtlMutex");
    HANDLE b = CreateMutexA(nullptr, FALSE, "BUtlMutex");
    ASSERT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(b, INFINITE), WAIT_OBJECT_0);  // nested on one thread
    std::atomic<DWORD> other{12345};
    std::thread t([&] { other = WaitForSingleObject(a, 20); });
    t.join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);  // held by this thread through b as well
    EXPECT_TRUE(ReleaseMutex(b));
    EXPECT_TRUE(ReleaseMutex(a));
    EXPECT_FALSE(ReleaseMutex(a));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    std::thread t2([&] { other = WaitForSingleObject(a, 1000); ReleaseMutex(a); });
    t2.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));
}

TEST(Win32Mutex, BadHandleFails)
{
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(nullptr));
}

TEST(Win32Time, FakeClockDrivesBothClocks)
{
    PlatUseFakeClock(true, 1000);
    LARGE_INTEGER f, c0, c1;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    QueryPerformanceCounter(&c0);
    EXPECT_EQ(timeGetTime(), 1000u);
    PlatAdvanceFakeClock(25);
    QueryPerformanceCounter(&c1);
    EXPECT_EQ(timeGetTime(), 1025u);
    EXPECT_EQ(c1.QuadPart - c0.QuadPart, f.QuadPart * 25 / 1000);
    PlatUseFakeClock(false);
}

namespace {
void SetFlag(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) { reinterpret_cast<std::atomic<int>*>(user)->fetch_add(1); }
}  // namespace

TEST(Win32Time, PeriodicTimerTicksUntilKilled)
{
    constexpr int kPeriodMs = 20;
    std::atomic<int> ticks{0};
    const auto start = std::chrono::steady_clock::now();
    UINT id = timeSetEvent(kPeriodMs, 5, SetFlag, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // A bounded poll, not a fixed sleep: a loaded machine may pause this process
    // for a while, and the timer then catches up on the deadlines it missed.
    const auto giveUp = start + std::chrono::seconds(30);
    while (ticks.load() < 3 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(timeKillEvent(id), 0u);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const int seen = ticks.load();
    EXPECT_GE(seen, 3);
    // Tick k is due k periods after the start, so no more than elapsed / period
    // can have come before the kill returned (one more for the clock's rounding).
    EXPECT_LE(seen, int(elapsedMs / kPeriodMs) + 1) << elapsedMs << " ms";
    // The kill waits for the timer's thread: not one tick after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPeriodMs));
    EXPECT_EQ(ticks.load(), seen);
    EXPECT_NE(timeKillEvent(id), 0u);
}

std::atomic<int> g_exitTicks{0};

TEST(Win32TimeDeathTest, TimersStillSetAtExitAreStoppedAndJoined)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process ends while a periodic timer runs and after a one-shot timer
    // has fired, neither killed: it exits normally instead of aborting on a
    // timer thread destroyed while joinable.
    EXPECT_EXIT(
        {
            timeSetEvent(1, 0, SetFlag, reinterpret_cast<DWORD_PTR>(&g_exitTicks), TIME_ONESHOT);
            timeSetEvent(1, 0, SetFlag, reinterpret_cast<DWORD_PTR>(&g_exitTicks), TIME_PERIODIC);
            while (g_exitTicks.load() < 3) {
                std::this_thread::yield();
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Win32MessageBox, HookReceivesTextAndCaption)
{
    std::string text, caption;
    PlatSetMessageBoxHook([&](const std::string& t, const std::string& c) { text = t; caption = c; });
    EXPECT_EQ(MessageBoxA(nullptr, "Initialization Failure", "Vorlix Worlds", MB_OK | MB_ICONHAND), IDOK);
    PlatSetMessageBoxHook(nullptr);
    EXPECT_EQ(text, "Initialization Failure");
    EXPECT_EQ(caption, "Vorlix Worlds");
}
