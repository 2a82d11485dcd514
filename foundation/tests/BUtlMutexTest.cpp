#include "foundation/BUtlMutex.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

TEST(BUtlMutex, NestedUseOnOneThreadDoesNotBlockAndExcludesOthers)
{
    BUtlMutex a;
    BUtlMutex b;  // same name: the same lock
    a.Lock();
    b.Lock();
    a.Lock();

    std::atomic<bool> waiting{false};
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        BUtlMutex c("BUtlMutex");
        waiting = true;
        c.Lock();
        acquired = true;
        c.Unlock();
    });
    // Once the other thread is at its Lock(), the pause gives a lock that failed
    // to exclude it the time to show; a slow start can only delay the check.
    while (!waiting.load()) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    a.Unlock();
    b.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());  // one take still held
    a.Unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

using BUtlMutexLogged = LogRunTest;
using BUtlMutexFailure = LogRunTest;

// The log and the reporter take the same lock inside their calls: held here,
// both still write their lines, and nothing fails.
TEST_F(BUtlMutexLogged, LogAndReporterShareTheLockWithoutBlocking)
{
    BUtlMutex held;
    held.Lock();
    GetLog()->Printf("nested\n");
    GetErrorReporter()->ReportSoftError("m.cpp", 0, "nested soft");
    held.Unlock();
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UserDefined);
    EXPECT_STREQ(GetErrorReporter()->MessageText(), "### SOFT ERR: nested soft");
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    EXPECT_TRUE(m_boxes.empty());
    // Line 0: no location line.
    EXPECT_EQ(LogText(), "nested\n### SOFT ERR: nested soft\n");
    // Released as often as taken: another thread gets the lock at once.
    std::atomic<DWORD> other{12345};
    std::thread t([&] {
        HANDLE h = CreateMutexA(nullptr, FALSE, "BUtlMutex");
        other = WaitForSingleObject(h, 0);
        if (other.load() == WAIT_OBJECT_0) {
            ReleaseMutex(h);
        }
        CloseHandle(h);
    });
    t.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
}

TEST_F(BUtlMutexFailure, ReleaseWithoutLockIsAFatalReportOfTheLastError)
{
    BUtlMutex m;
    m.Unlock();
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), uint32_t(ERROR_NOT_OWNER));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Unrecognized error value.");
    // Empty file name and line 0: no location line.
    EXPECT_EQ(LogText(), "\nUnrecognized error value.\n\n");
    // A second failure finds the fatal report pending and does nothing.
    m.Unlock();
    EXPECT_EQ(m_boxes.size(), 1u);
}
