// The variant scripts read by the game's own scanner: each scans whole, keeps
// exactly its variant's statistics and starts every one of them at 0, and the
// twins divide as the arena needs them: the one-player script wins at the end
// of its last level and never attacks, the multiplayer one attacks and never
// wins.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gameplay/tests/ScriptScanTestSupport.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

struct VariantStatistics {
    const char* name;
    std::set<uint32_t> own;  // kept besides the classic ones
};

void PrintTo(const VariantStatistics& v, std::ostream* os) { *os << v.name; }

const std::set<uint32_t> kSquare = {ShippedStat::kComboSquares, ShippedStat::kPureSquares};
const std::set<uint32_t> kCascade = {ShippedStat::kCascadesCleared, ShippedStat::kBestCascade};
const std::set<uint32_t> kSticky = {ShippedStat::kCriticalMasses};
const std::set<uint32_t> kHotLine = {69, 70, 71, 72, 73, 74};
const std::set<uint32_t> kFusion = {ShippedStat::kFusions, ShippedStat::kAtomBlocksUnfused};

const VariantStatistics kVariants[] = {
    {"SQUARE", kSquare},   {"MSQUARE", kSquare},   {"CASCADE", kCascade}, {"MCASCADE", kCascade},
    {"TNT", kSticky},      {"MTNT", kSticky},      {"HOTLINE", kHotLine}, {"MHOTLINE", kHotLine},
    {"CONNECT", kFusion},  {"MCONNECT", kFusion},
};

class VariantScriptScan : public ::testing::TestWithParam<VariantStatistics> {
protected:
    void SetUp() override
    {
        const std::string text = ShippedScriptText(GetParam().name);
        ASSERT_FALSE(text.empty()) << GetParam().name;
        m_scan = ScanText(text);
        ASSERT_EQ(m_scan.echoed, "");
    }

    bool Is(size_t i, ScriptTok token) const { return i < m_scan.tokens.size() && m_scan.tokens[i].token == token; }

    // The statistics variable named at token i ("ST1" "." "D" "4": 65), or 0.
    uint32_t StatisticAt(size_t i) const
    {
        const ScriptTok tokens[] = {ScriptTok::Statistics0, ScriptTok::Statistics1, ScriptTok::Statistics2};
        for (uint32_t k = 0; k < 3; ++k) {
            if (Is(i, tokens[k]) && Is(i + 1, ScriptTok::Dot) && Is(i + 2, ScriptTok::D) &&
                Is(i + 3, ScriptTok::Integer)) {
                return 51 + 10 * k + uint32_t(m_scan.tokens[i + 3].value.integer);
            }
        }
        return 0;
    }

    bool Contains(ScriptTok token) const
    {
        for (const ScannedToken& t : m_scan.tokens) {
            if (t.token == token) {
                return true;
            }
        }
        return false;
    }

    ScanResult m_scan;
};

TEST_P(VariantScriptScan, KeepsItsStatisticsFromZero)
{
    std::set<uint32_t> expected = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, ShippedStat::kLinesCleared,
                                   ShippedStat::kBestLineClear};
    expected.insert(GetParam().own.begin(), GetParam().own.end());

    std::set<uint32_t> written;
    std::set<uint32_t> zeroedAtStart;
    int depth = 0;
    int gameStartDepth = -1;  // the brace depth inside GameStartScript, while in it
    const std::vector<ScannedToken>& tokens = m_scan.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].token == ScriptTok::GameStartScript && Is(i + 1, ScriptTok::LBrace)) {
            gameStartDepth = depth + 1;
        }
        if (tokens[i].token == ScriptTok::LBrace) {
            ++depth;
        } else if (tokens[i].token == ScriptTok::RBrace && --depth < gameStartDepth) {
            gameStartDepth = -1;
        }
        if (tokens[i].token != ScriptTok::Set) {
            continue;
        }
        const uint32_t statistic = StatisticAt(i + 1);
        if (statistic == 0) {
            continue;
        }
        if (gameStartDepth >= 0 && Is(i + 5, ScriptTok::To) && Is(i + 6, ScriptTok::Integer) &&
            tokens[i + 6].value.integer == 0) {
            zeroedAtStart.insert(statistic);
        } else {
            written.insert(statistic);
        }
    }
    EXPECT_EQ(zeroedAtStart, expected);
    // The kept statistics the script counts, all of them zeroed first; the
    // others stay -1, which leaves them off the results page.
    for (uint32_t statistic : written) {
        EXPECT_TRUE(expected.count(statistic)) << "variable " << statistic << " is kept but not one of the variant's";
    }
}

TEST_P(VariantScriptScan, OnePlayerWinsMultiplayerAttacks)
{
    const bool multiplayer = GetParam().name[0] == 'M';
    EXPECT_EQ(Contains(ScriptTok::GameWin), !multiplayer);
    EXPECT_EQ(Contains(ScriptTok::Send), multiplayer);
    EXPECT_EQ(Contains(ScriptTok::CustomEvent), multiplayer);
    EXPECT_EQ(Contains(ScriptTok::GarbageInfo), multiplayer);
}

INSTANTIATE_TEST_SUITE_P(Scripts, VariantScriptScan, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<VariantStatistics>& info) { return info.param.name; });

}  // namespace
