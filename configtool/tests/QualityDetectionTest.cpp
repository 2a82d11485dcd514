/*
 * Runs DetectQualityLevel against a faked clock and faked Direct3D caps, and checks both the
 * returned index and the exact text left in Recon.dat. A test sets the globals below and then asks
 * for the level; the fixture has already installed the fake probes and cleared any remembered
 * decision. The last test puts the real probes back and checks only what must hold on any machine.
 */
#include "configtool/QualityDetection.h"

#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"
#include "platform/D3D8.h"
#include "platform/PlatGLProbe.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// SetUp does not reset g_clock or g_devCaps, so a test that asks for a level with the fakes has to
// set both first.
float g_clock = 0.0f;
bool g_clockReadable = true;
DWORD g_devCaps = 0;
int g_capsQueries = 0;

// The clock is written even when the probe reports failure, so a test can offer a high value and
// see that it is ignored.
bool FakeClock(float* mhz)
{
    *mhz = g_clock;
    return g_clockReadable;
}

DWORD FakeDevCaps()
{
    ++g_capsQueries;
    return g_devCaps;
}

const QualityProbes kFakeProbes = {FakeClock, FakeDevCaps};

// The decision outlives a single call, so the fixture clears it before and after each test;
// otherwise one test's level would answer the next one's request.
class QualityTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        ResetQualityDetectionForTests();
        SetQualityProbesForTests(&kFakeProbes);
        g_clockReadable = true;
        g_capsQueries = 0;
    }
    void TearDown() override
    {
        SetQualityProbesForTests(nullptr);
        ResetQualityDetectionForTests();
        LogRunTest::TearDown();
    }

    std::string Recon() const { return ReadFileBytes(m_folder / "Recon.dat"); }
};

constexpr DWORD kRaster = D3DDEVCAPS_HWRASTERIZATION;
constexpr DWORD kTnl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;

}  // namespace

TEST_F(QualityTest, ClockAndCapsDecide)
{
    const DWORD caps[4] = {0, kRaster, kTnl, kRaster | kTnl};
    // Expected index for caps 0, raster, T&L, both: Low at 395 or less; above
    // that raster gives Medium, and T&L above 595 gives High; T&L alone at
    // 395.1-595 has no raster flag and stays Low.
    struct Case {
        // One clock with its four expected results; index[k] belongs to caps[k].
        float clock;
        const char* processorLine;
        int32_t index[4];
    };
    // The clocks sit in pairs on either side of the two limits. 395.0 and 395.1 both print 395 yet
    // decide differently with the raster flag, so the comparison uses the fraction that the log
    // line drops.
    const Case cases[] = {
        {100.0f, "Processor:100\r\n", {2, 2, 2, 2}},  {395.0f, "Processor:395\r\n", {2, 2, 2, 2}},
        {395.1f, "Processor:395\r\n", {2, 1, 2, 1}},  {595.0f, "Processor:595\r\n", {2, 1, 2, 1}},
        {595.1f, "Processor:595\r\n", {2, 1, 0, 0}},  {700.0f, "Processor:700\r\n", {2, 1, 0, 0}},
    };
    // Looked up by the returned index, 0 High to 2 Low, while the logged result runs the other way
    // as 3 minus the index. For 595.1 MHz with T&L alone the index is 0, so the file must read
    // Processor:595, Hardware Transform:200, Result:3.
    const char* const decisionLines[3] = {"Hardware Transform:200\r\nResult:3\r\n", "Hardware Raster:150\r\nResult:2\r\n",
                                          "Result:1\r\n"};
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << c.clock << " MHz, caps " << caps[k]);
            // Without this, every combination after the first would get the remembered level. The
            // text check below compares the whole file, so it also relies on the file starting
            // over here.
            ResetQualityDetectionForTests();
            g_clock = c.clock;
            g_devCaps = caps[k];
            g_capsQueries = 0;
            EXPECT_EQ(DetectQualityLevel(), c.index[k]);
            EXPECT_EQ(Recon(), std::string(c.processorLine) + decisionLines[c.index[k]]);
            // Direct3D is asked only above 395 MHz.
            EXPECT_EQ(g_capsQueries, c.clock > 395.0f ? 1 : 0);
        }
    }
}

TEST_F(QualityTest, LaterRequestsOnlyAddAResultLine)
{
    g_clock = 700.0f;
    g_devCaps = kTnl;
    EXPECT_EQ(DetectQualityLevel(), kQualityHigh);
    EXPECT_EQ(Recon(), "Processor:700\r\nHardware Transform:200\r\nResult:3\r\n");
    // A fresh decision at 100 MHz would be Low, so High here can only come from the remembered
    // one.
    g_clock = 100.0f;  // not measured again
    EXPECT_EQ(DetectQualityLevel(), kQualityHigh);
    EXPECT_EQ(Recon(), "Processor:700\r\nHardware Transform:200\r\nResult:3\r\nResult:3\r\n");
    EXPECT_EQ(g_capsQueries, 1);
}

// 900 MHz with both flags would give High if the failed reading were used. Taken as 0 it falls
// under the 395 limit, so the caps are not consulted and no hardware line appears.
TEST_F(QualityTest, UnreadableClockCountsAsZero)
{
    g_clock = 900.0f;
    g_clockReadable = false;
    g_devCaps = kRaster | kTnl;
    EXPECT_EQ(DetectQualityLevel(), kQualityLow);
    EXPECT_EQ(Recon(), "Processor:0\r\nResult:1\r\n");
}

TEST_F(QualityTest, ReconLinesAreSignedDecimal)
{
    WriteReconLine("A:", -5);
    // The largest 64-bit value shows that the number is not cut to 32 bits on its way to the file.
    WriteReconLine("B:", INT64_MAX);
    WriteReconLine("", 0);
    EXPECT_EQ(Recon(), "A:-5\r\nB:9223372036854775807\r\n0\r\n");
}

TEST_F(QualityTest, ReconDatThatCannotBeMadeIsSkipped)
{
    // A folder of that name: the file cannot be opened, the decision still stands.
    std::filesystem::create_directory(m_folder / "Recon.dat");
    g_clock = 500.0f;
    g_devCaps = kRaster;
    EXPECT_EQ(DetectQualityLevel(), kQualityMedium);
    // The second request takes the remembered path, which writes only a result line, so both ways
    // of writing meet the unopenable file.
    EXPECT_EQ(DetectQualityLevel(), kQualityMedium);
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "Recon.dat"));
}

// The machine's own probes: the measured clock, this machine's GL and the
// recommendation they give. On Mesa's software rasterizers that is Low.
TEST_F(QualityTest, ThisMachine)
{
    SetQualityProbesForTests(nullptr);
    std::string renderer;
    const bool gl = PlatProbeGLRenderer(&renderer);
    // Elsewhere a machine without GL goes on and must get Low; under CI a missing context fails
    // the test instead of passing unnoticed.
    if (!gl && std::getenv("CI") != nullptr) {
        FAIL() << "no GL context under CI";
    }
    const int32_t level = DetectQualityLevel();
    const std::string recon = Recon();
    std::cout << "Recon.dat: " << recon << "GL renderer: " << (gl ? renderer : "(none)") << "\nRecommended: "
              << (level == kQualityHigh ? "High" : level == kQualityMedium ? "Medium" : "Low") << std::endl;
    ASSERT_EQ(recon.rfind("Processor:", 0), 0u);
    // Skips the 10 characters of "Processor:", which the assertion above has shown to be there;
    // atoi stops at the line end.
    const int mhz = std::atoi(recon.c_str() + 10);
    EXPECT_GT(mhz, 100);  // a time-stamp counter was measured
    // The check runs one way only: with a hardware renderer any level passes, since the result
    // then depends on the machine.
    if (!gl || PlatIsSoftwareRenderer(renderer)) {
        EXPECT_EQ(level, kQualityLow);
    }
}
