#include "shell/messages/BMsgStatistics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

std::string Report()
{
    LogCapture capture;
    DumpMessageStatistics();
    return capture.Text();
}

// The text from the start of the line holding from up to the line holding to.
std::string Section(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t begin = text.find(from);
    const size_t end = text.find(to, begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return "<missing " + from + " .. " + to + ">";
    }
    return text.substr(begin, end - begin);
}

// The number that follows the label in the report; -1 when the label is missing.
long NumberAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

const char kUsedLabel[] = "\t# of msgs used     : ";
const char kCreatedLabel[] = "\t# of msgs created  : ";
const char kClassesHeader[] = "Specific Message Stats \t(used) - (created)\n";
const char kTreeHeader[] = "+Main Message Handler\n";

}  // namespace

TEST_F(BMsgStatisticsTest, ReportListsEveryClassInOrderAndTheTree)
{
    BMsgHandler* handler = GetMainMessageHandler();
    handler->AddChild(BMsgListenerRef(new BMsgFilter("Grd Filter", -1, 2, 0xFF)));

    // Other tests of this program may have made messages of any class before:
    // the report of now is the base the counts of this test add to.
    const std::string before = Report();
    const long usedBefore = NumberAfter(before, kUsedLabel);
    const long createdBefore = NumberAfter(before, kCreatedLabel);
    ASSERT_GE(usedBefore, 0) << before;
    ASSERT_GE(createdBefore, 0) << before;
    // A class that no other test creates.
    const std::string classesBefore = Section(before, kClassesHeader, kTreeHeader);
    ASSERT_NE(classesBefore.find(PoolLine("BMsgTestReport", 0, 0)), std::string::npos) << before;

    // Ten messages of that class, each back in its pool before the next is made:
    // ten uses of one allocation.
    for (int i = 0; i < 10; ++i) {
        BMsgMessageRef message = MakeMessage("BMsgTestReport");
        handler->Post(message);
        message.Release();
        handler->Pump();
    }
    // Two pumps without messages, over 4 seconds in all.
    handler->Pump();
    handler->Pump();
    PlatAdvanceFakeClock(4000);
    EXPECT_EQ(BMsgPool<BMsgTestReport>::GetUsed(), 10u);
    EXPECT_EQ(BMsgPool<BMsgTestReport>::GetCreated(), 1u);
    const std::string text = Report();

    // 10 sent over 12 pumps: 0.83 a pump; 12 pumps in 4 s: 3.00 a second.
    const std::string expectedHandler =
        "MsgHandler\n"
        "\tTotal Msg Sent    : 10\n"
        "\tPump Count        : 12\n"
        "\tAvg  Msg/Pump     : 0.83\n"
        "\tPeek Msgs/Pump    : 1\n"
        "\tPumps per sec     : 3.00\n"
        "\t\tPeek Msg Dump:\n"
        "MsgFactory\n";
    EXPECT_EQ(text.substr(0, expectedHandler.size()), expectedHandler) << text;
    EXPECT_EQ(Section(text, "MsgFactory\n", kClassesHeader),
              "MsgFactory\n" + std::string(kUsedLabel) + std::to_string(usedBefore + 10) + "\n" + kCreatedLabel +
                  std::to_string(createdBefore + 1) + "\n")
        << text;

    // Every class keeps its line but the one of this test's messages.
    std::string expectedClasses = classesBefore;
    const std::string fresh = PoolLine("BMsgTestReport", 0, 0);
    expectedClasses.replace(expectedClasses.find(fresh), fresh.size(), PoolLine("BMsgTestReport", 10, 1));
    EXPECT_EQ(Section(text, kClassesHeader, kTreeHeader), expectedClasses) << text;

    // The game's classes first, in their fixed order (their whole list is the
    // game classes' test), then the others by name.
    const std::vector<std::string> order = {
        kClassesHeader,         "\tBMsgGridonSetup : ", "\tBMsgGridonCreate : ", "\tBMsgDebug : ",
        "\tBMsgTestAlpha : ",   "\tBMsgTestBeta : ",    "\tBMsgTestDupFirst : ", "\tBMsgTestDupSecond : ",
        "\tBMsgTestFresh : ",   "\tBMsgTestGamma : ",   "\tBMsgTestPair : ",     "\tBMsgTestReport : ",
        "\tBMsgTestStartupOnly : ", "\tBMsgTestTen : ", kTreeHeader};
    size_t at = 0;
    for (const std::string& line : order) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "out of order: " << line << "\n" << text;
        at = found == std::string::npos ? at : found + line.size();
    }
    // The tree ends the report.
    const std::string tree = "+Main Message Handler\n|+Grd Filter\n";
    ASSERT_GE(text.size(), tree.size());
    EXPECT_EQ(text.substr(text.size() - tree.size()), tree) << text;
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
