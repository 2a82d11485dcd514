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

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        BUtlMutex c("BUtlMutex");
        c.Lock();
        acquired = true;
        c.Unlock();
    });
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

TEST(BUtlMutex, LogAndReporterShareTheLockWithoutBlocking)
{
    BUtlMutex held;
    held.Lock();
    GetLog()->Printf("nested\n");
    GetErrorReporter()->ReportSoftError("m.cpp", 0, "nested soft");
    held.Unlock();
    GetErrorReporter()->ResetForTests();
    SUCCEED();
}

using BUtlMutexFailure = LogRunTest;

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
