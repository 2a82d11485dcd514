#include "shell/messages/BMsgStatistics.h"

#include <gtest/gtest.h>

#include "foundation/BUtlStopwatch.h"
#include "platform/PlatTest.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgFilter.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/tests/MsgTestSupport.h"

namespace {

class BMsgStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestMessageClasses();
        PlatUseFakeClock(true, 0);
        DestroyMainMessageHandler();
        CreateMainMessageHandler();
    }
    void TearDown() override
    {
        DestroyMainMessageHandler();
        PlatUseFakeClock(false);
    }
};

std::string PoolLine(const char* name, uint32_t used, uint32_t created)
{
    return "\t" + std::string(name) + " : \t\t" + std::to_string(used) + " - " + std::to_string(created) + "\n";
}

}  // namespace

TEST_F(BMsgStatisticsTest, ReportListsEveryClassInOrderAndTheTree)
{
    BMsgHandler* handler = GetMainMessageHandler();
    handler->AddChild(BMsgListenerRef(new BMsgFilter("Grd Filter", -1, 2, 0xFF)));

    // Ten messages of one class, each back in its pool before the next is made.
    const uint32_t gammaUsed = BMsgPool<BMsgTestGamma>::GetUsed();
    const uint32_t gammaCreated = BMsgPool<BMsgTestGamma>::GetCreated();
    const uint32_t gammaFree = BMsgPool<BMsgTestGamma>::GetFreeCount();
    for (int i = 0; i < 10; ++i) {
        BMsgMessageRef message = MakeMessage("BMsgTestGamma");
        handler->Post(message);
        message.Release();
        handler->Pump();
    }
    // Two pumps without messages, over 4 seconds in all.
    handler->Pump();
    handler->Pump();
    PlatAdvanceFakeClock(4000);
    EXPECT_EQ(BMsgPool<BMsgTestGamma>::GetUsed(), gammaUsed + 10);
    EXPECT_EQ(BMsgPool<BMsgTestGamma>::GetCreated(), gammaCreated + (gammaFree == 0 ? 1 : 0));

    LogCapture capture;
    DumpMessageStatistics();
    const std::string text = capture.Text();

    std::string expected =
        "MsgHandler\n"
        "\tTotal Msg Sent    : 10\n"
        "\tPump Count        : 12\n"
        "\tAvg  Msg/Pump     : 0.83\n"
        "\tPeek Msgs/Pump    : 1\n"
        "\tPumps per sec     : 3.00\n"
        "\t\tPeek Msg Dump:\n"
        "MsgFactory\n"
        "\t# of msgs used     : " +
        std::to_string(BMsgFactory::GetMsgsUsed()) +
        "\n"
        "\t# of msgs created  : " +
        std::to_string(BMsgFactory::GetMsgsCreated()) +
        "\n"
        "Specific Message Stats \t(used) - (created)\n";
    // The game's classes in their fixed order, each with its own counts (0 and 0
    // for a class that no test here has created, or that is not registered).
    for (size_t i = 0; i < kMsgStatisticsOrderCount; ++i) {
        uint32_t used = 0;
        uint32_t created = 0;
        GetMessageFactory()->GetClassCounts(kMsgStatisticsOrder[i], used, created);
        expected += PoolLine(kMsgStatisticsOrder[i], used, created);
    }
    // Then the test classes, by name.
    expected += PoolLine("BMsgTestAlpha", BMsgPool<BMsgTestAlpha>::GetUsed(), BMsgPool<BMsgTestAlpha>::GetCreated());
    expected += PoolLine("BMsgTestBeta", BMsgPool<BMsgTestBeta>::GetUsed(), BMsgPool<BMsgTestBeta>::GetCreated());
    expected += PoolLine("BMsgTestDupFirst", BMsgPool<BMsgTestDupFirst>::GetUsed(),
                         BMsgPool<BMsgTestDupFirst>::GetCreated());
    expected += PoolLine("BMsgTestDupSecond", BMsgPool<BMsgTestDupSecond>::GetUsed(),
                         BMsgPool<BMsgTestDupSecond>::GetCreated());
    expected += PoolLine("BMsgTestFresh", BMsgPool<BMsgTestFresh>::GetUsed(), BMsgPool<BMsgTestFresh>::GetCreated());
    expected += PoolLine("BMsgTestGamma", gammaUsed + 10, BMsgPool<BMsgTestGamma>::GetCreated());
    expected += PoolLine("BMsgTestPair", BMsgPool<BMsgTestPair>::GetUsed(), BMsgPool<BMsgTestPair>::GetCreated());
    expected += PoolLine("BMsgTestStartupOnly", BMsgPool<BMsgTestStartupOnly>::GetUsed(),
                         BMsgPool<BMsgTestStartupOnly>::GetCreated());
    expected += PoolLine("BMsgTestTen", BMsgPool<BMsgTestTen>::GetUsed(), BMsgPool<BMsgTestTen>::GetCreated());
    expected += "+Main Message Handler\n|+Grd Filter\n";
    EXPECT_EQ(text, expected);
}

TEST_F(BMsgStatisticsTest, TenRecycledOneAtATimeShowTenUsedOneCreated)
{
    BMsgHandler* handler = GetMainMessageHandler();
    // A class that no other test creates, so its counts start at 0.
    ASSERT_EQ(BMsgPool<BMsgTestTen>::GetUsed(), 0u);
    for (int i = 0; i < 10; ++i) {
        BMsgMessageRef message = MakeMessage("BMsgTestTen");
        handler->Post(message);
        message.Release();
        handler->Pump();
    }
    LogCapture capture;
    DumpMessageStatistics();
    EXPECT_NE(capture.Text().find(PoolLine("BMsgTestTen", 10, 1)), std::string::npos) << capture.Text();
}

TEST_F(BMsgStatisticsTest, BeforeTheFirstPumpBothRatesStillPrint)
{
    PlatAdvanceFakeClock(1000);
    LogCapture capture;
    GetMainMessageHandler()->DumpStatistics();
    const std::string text = capture.Text();
    EXPECT_NE(text.find("\tAvg  Msg/Pump     : "), std::string::npos);
    EXPECT_NE(text.find("\tPumps per sec     : 0.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tPump Count        : 0\n"), std::string::npos);
}
