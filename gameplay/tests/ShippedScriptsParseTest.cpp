// The game-definition scripts the game ships (assets/SCRIPTS), parsed by the
// game's own parser: each parses cleanly, and the engine it builds carries the
// rules its design gives (field, pieces, turns and kicks, speeds, bag, preview,
// clear patterns, attacks).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gameplay/script/EventScriptTable.h"
#include "gameplay/script/ScriptArgumentList.h"
#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/ScriptParseTestSupport.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

// Parses a shipped script for player 0 and records what the scanner echoed.
template <class Base>
class ShippedParse : public ScriptParseTest, public Base {
protected:
    void ParseShipped(const std::string& name)
    {
        m_store.GetScanner().SetEchoHook([this](uint8_t c) { m_echoed.push_back(char(c)); });
        m_text = ShippedScriptText(name);
        ASSERT_FALSE(m_text.empty()) << name;
        Parse(m_text);
    }

    std::string m_text;
    std::string m_echoed;
};

// --- every shipped script parses cleanly -----------------------------------------

class ShippedScriptLint : public ShippedParse<::testing::WithParamInterface<std::string>> {};

TEST_P(ShippedScriptLint, ParsesOkWithoutEchoOrError)
{
    ParseShipped(GetParam());
    EXPECT_EQ(m_result, 0);
    EXPECT_NE(LogText().find("Vorlix Game Definition file parses ok!\n"), std::string::npos);
    EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
    EXPECT_EQ(m_echoed, "");
    EXPECT_EQ(LogText().find("Invalid"), std::string::npos) << LogText();
    ASSERT_NE(m_listener->GetEngine(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptLint, ::testing::ValuesIn(ShippedScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// --- the rules of the classic, learning and switch scripts ----------------------------

struct ScriptDesign {
    const char* name;
    bool learning;       // pure random draws, no kicks, lock on landing, slower repeats, one preview piece
    uint32_t attacks;    // the "Garbage1".."GarbageN" events it receives; 0 for one-player scripts
    bool wins;           // gives Win at the end of the last level
    bool ribbons;        // clears one colour's wall-to-wall regions
    float fallLevel1;    // ms a row
    float fallLevel2;
};

void PrintTo(const ScriptDesign& design, std::ostream* os) { *os << design.name; }

const ScriptDesign kDesigns[] = {
    {"GRD2001", false, 0, true, false, 1000.0f, 793.0f},
    {"MGRD2001", false, 6, false, false, 1000.0f, 793.0f},
    {"ORIGINAL", true, 0, true, false, 1140.0f, 1083.0f},
    {"LEARNING", true, 4, false, false, 1140.0f, 1083.0f},
    {"TEST", false, 6, true, false, 3000.0f, 3000.0f},
    {"Endure", false, 6, false, false, 1000.0f, 793.0f},
    {"RIBBON", false, 6, true, true, 1000.0f, 793.0f},
};

const char* const kPieceNames[] = {"I", "O", "T", "S", "Z", "J", "L"};
constexpr uint32_t kPieces = 7;

struct Cell {
    int x;
    int y;
    bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
    bool operator==(const Cell&) const = default;
};

class ShippedScriptDefinition : public ShippedParse<::testing::WithParamInterface<ScriptDesign>> {
protected:
    void SetUp() override
    {
        ShippedParse::SetUp();
        ParseShipped(GetParam().name);
        ASSERT_EQ(m_result, 0);
        ASSERT_NE(m_listener->GetEngine(), nullptr);
    }

    const TetraminoList& Pieces() { return Engine().Tetraminos(); }

    Cell Offset(uint32_t piece, uint32_t direction, uint32_t k)
    {
        TetraminoOffset offset;
        EXPECT_TRUE(Pieces().GetOffset(piece, direction, k, &offset));
        return {offset.x, offset.y};
    }

    // The shift of kick test k when the piece turns from one direction to the next.
    Cell Kick(uint32_t piece, uint32_t from, uint32_t to, uint32_t k)
    {
        const Cell a = Offset(piece, from, k);
        const Cell b = Offset(piece, to, k);
        return {a.x - b.x, a.y - b.y};
    }

    // The cells a piece at (x, y) in that direction takes.
    std::set<Cell> Cells(uint32_t piece, uint32_t direction, Cell at)
    {
        std::vector<TetraminoMino> minos;
        Pieces().CopyMinos(piece, direction, &minos);
        std::set<Cell> cells;
        for (const TetraminoMino& m : minos) {
            cells.insert({at.x + m.x, at.y + m.y});
        }
        return cells;
    }

    float At(uint32_t slot, float level)
    {
        Engine().SetLevel(level);
        return Engine().Arguments().Evaluate(slot);
    }
};

TEST_P(ShippedScriptDefinition, FieldAndRepeats)
{
    const ScriptDesign& design = GetParam();
    Tengine& engine = Engine();
    EXPECT_EQ(engine.GetGrid().Columns(), 10);
    EXPECT_EQ(engine.GetGrid().Rows(), 20);
    EXPECT_FALSE(engine.IsLevelsGame());  // the field carries over between levels
    // 1000 / 30 and 1000 / 15 moves a second, truncated; 2 turns a second.
    EXPECT_EQ(m_listener->GetMoveInterval(), design.learning ? 66u : 33u);
    EXPECT_EQ(m_listener->GetRotateInterval(), 500u);
    EXPECT_EQ(engine.IsMovementRestartsClock(), !design.learning);
    EXPECT_TRUE(engine.IsPatternSearchEnabled());
    EXPECT_FALSE(engine.IsGravityEnabled());
    EXPECT_TRUE(engine.IsCollapseEmptyLines());
}

TEST_P(ShippedScriptDefinition, SevenTetraminosEachItsOwnColour)
{
    ASSERT_EQ(Pieces().Count(), kPieces);
    std::set<uint32_t> colours;
    for (uint32_t i = 0; i < kPieces; ++i) {
        const TetraminoDefinition* piece = Pieces().Get(i);
        EXPECT_STREQ(piece->name.CStr(), kPieceNames[i]);
        EXPECT_EQ(piece->identifier, int32_t(i));
        EXPECT_EQ(piece->bagCount, 1);
        ASSERT_EQ(piece->minos[0].size(), 4u);
        for (const TetraminoMino& m : piece->minos[0]) {
            EXPECT_EQ(m.type, piece->minos[0][0].type) << piece->name.CStr();
        }
        colours.insert(piece->minos[0][0].type);
        // The first orientation lies on its own row and the one above: a
        // piece enters with its upper minos above the field.
        for (const TetraminoMino& m : piece->minos[0]) {
            EXPECT_TRUE(m.y == 0 || m.y == 1) << piece->name.CStr();
        }
    }
    EXPECT_EQ(colours.size(), kPieces);
}

TEST_P(ShippedScriptDefinition, OffsetListsGiveKicksOrNone)
{
    for (uint32_t i = 0; i < kPieces; ++i) {
        const uint32_t expected = GetParam().learning || std::string(kPieceNames[i]) == "O" ? 1u : 5u;
        for (uint32_t r = 0; r < 4; ++r) {
            EXPECT_EQ(Pieces().CountOffsets(i, r), expected) << kPieceNames[i] << " direction " << r;
        }
    }
}

// The first entry of each list turns a piece as the design says: the O stays
// in place, the I turns about a cell corner, and a turn right and back left
// returns every piece to the cells it came from.
TEST_P(ShippedScriptDefinition, TurnsInPlace)
{
    const Cell origin{4, 10};
    for (uint32_t i = 0; i < kPieces; ++i) {
        for (uint32_t from = 0; from < 4; ++from) {
            const uint32_t to = (from + 1) % 4;
            const Cell k = Kick(i, from, to, 0);
            const Cell turned{origin.x + k.x, origin.y + k.y};
            const Cell back = Kick(i, to, from, 0);
            EXPECT_EQ(Cells(i, from, {turned.x + back.x, turned.y + back.y}), Cells(i, from, origin))
                << kPieceNames[i] << " from " << from;
        }
    }
    const uint32_t o = 1;
    Cell at = origin;
    for (uint32_t d = 0; d < 4; ++d) {
        const Cell k = Kick(o, d, (d + 1) % 4, 0);
        at = {at.x + k.x, at.y + k.y};
        EXPECT_EQ(Cells(o, (d + 1) % 4, at), Cells(o, 0, origin)) << "O after " << d + 1 << " turns";
    }
    // The I: flat in row 0 over columns -1..2, then upright in column 1, flat
    // in row -1, upright in column 0.
    const uint32_t iPiece = 0;
    const std::set<Cell> states[4] = {
        {{3, 10}, {4, 10}, {5, 10}, {6, 10}},
        {{5, 11}, {5, 10}, {5, 9}, {5, 8}},
        {{3, 9}, {4, 9}, {5, 9}, {6, 9}},
        {{4, 11}, {4, 10}, {4, 9}, {4, 8}},
    };
    at = origin;
    for (uint32_t d = 0; d < 4; ++d) {
        EXPECT_EQ(Cells(iPiece, d, at), states[d]) << "I in direction " << d;
        const Cell k = Kick(iPiece, d, (d + 1) % 4, 0);
        at = {at.x + k.x, at.y + k.y};
    }
}

// The classic kicks: the tests tried after the plain turn, relative to it,
// are the usual wall-kick tables (y up), turning right and left.
class ShippedScriptKicks : public ShippedScriptDefinition {};

TEST_P(ShippedScriptKicks, ClassicWallKicks)
{
    using Kicks = std::array<Cell, 5>;
    // From direction d, turning right (to d + 1) and left (to d - 1).
    const Kicks jlstzRight[4] = {
        {{{0, 0}, {-1, 0}, {-1, 1}, {0, -2}, {-1, -2}}},
        {{{0, 0}, {1, 0}, {1, -1}, {0, 2}, {1, 2}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, -2}, {1, -2}}},
        {{{0, 0}, {-1, 0}, {-1, -1}, {0, 2}, {-1, 2}}},
    };
    const Kicks jlstzLeft[4] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, -2}, {1, -2}}},
        {{{0, 0}, {1, 0}, {1, -1}, {0, 2}, {1, 2}}},
        {{{0, 0}, {-1, 0}, {-1, 1}, {0, -2}, {-1, -2}}},
        {{{0, 0}, {-1, 0}, {-1, -1}, {0, 2}, {-1, 2}}},
    };
    const Kicks iRight[4] = {
        {{{0, 0}, {-2, 0}, {1, 0}, {-2, -1}, {1, 2}}},
        {{{0, 0}, {-1, 0}, {2, 0}, {-1, 2}, {2, -1}}},
        {{{0, 0}, {2, 0}, {-1, 0}, {2, 1}, {-1, -2}}},
        {{{0, 0}, {1, 0}, {-2, 0}, {1, -2}, {-2, 1}}},
    };
    const Kicks iLeft[4] = {
        {{{0, 0}, {-1, 0}, {2, 0}, {-1, 2}, {2, -1}}},
        {{{0, 0}, {2, 0}, {-1, 0}, {2, 1}, {-1, -2}}},
        {{{0, 0}, {1, 0}, {-2, 0}, {1, -2}, {-2, 1}}},
        {{{0, 0}, {-2, 0}, {1, 0}, {-2, -1}, {1, 2}}},
    };
    for (uint32_t i = 0; i < kPieces; ++i) {
        if (std::string(kPieceNames[i]) == "O") {
            continue;
        }
        const bool isI = i == 0;
        for (uint32_t d = 0; d < 4; ++d) {
            for (int turn = 0; turn < 2; ++turn) {
                const uint32_t to = turn == 0 ? (d + 1) % 4 : (d + 3) % 4;
                const Kicks& expected = turn == 0 ? (isI ? iRight : jlstzRight)[d] : (isI ? iLeft : jlstzLeft)[d];
                const Cell first = Kick(i, d, to, 0);
                for (uint32_t k = 0; k < 5; ++k) {
                    const Cell shift = Kick(i, d, to, k);
                    EXPECT_EQ(Cell({shift.x - first.x, shift.y - first.y}), expected[k])
                        << kPieceNames[i] << " " << d << "->" << to << " test " << k;
                }
            }
        }
    }
}

TEST_P(ShippedScriptDefinition, DropSpeedsAndTimings)
{
    const ScriptDesign& design = GetParam();
    EXPECT_NEAR(At(ScriptSlot::kFallSpeed, 1.0f), design.fallLevel1, 0.5f);
    EXPECT_NEAR(At(ScriptSlot::kFallSpeed, 2.0f), design.fallLevel2, 0.5f);
    for (float level = 1.0f; level <= 20.0f; level += 1.0f) {
        const float fall = At(ScriptSlot::kFallSpeed, level);
        EXPECT_NEAR(At(ScriptSlot::kSoftDropSpeed, level), fall / 20.0f, 0.01f) << "level " << level;
        EXPECT_GE(fall, 0.0f);
        EXPECT_LE(At(ScriptSlot::kFallSpeed, level + 1.0f), fall) << "level " << level;
    }
    EXPECT_EQ(At(ScriptSlot::kHardDropSpeed, 1.0f), 0.0f);
    EXPECT_EQ(At(ScriptSlot::kLockDuration, 1.0f), design.learning ? 0.0f : 500.0f);
    // The pause before a piece: 0.1 s from the lock (Game Time then in
    // PL.D9), less what has passed since, never below 0.
    constexpr uint32_t kLockTime = ScriptVar::kPlayerD0 + 9;
    constexpr uint32_t kSearch = ScriptVar::kPlayerD0 + 8;
    EXPECT_EQ(At(ScriptSlot::kGenerationTime, 1.0f), 100.0f);
    Engine().SetVariable(2.0f, ScriptVar::kGameTime);
    Engine().SetVariable(1.96f, kLockTime);
    EXPECT_NEAR(At(ScriptSlot::kGenerationTime, 1.0f), 60.0f, 0.01f);
    Engine().SetVariable(1.5f, kLockTime);
    EXPECT_LT(At(ScriptSlot::kGenerationTime, 1.0f), 0.0f);  // taken as 0
    // 50 ms between two collapses after a search that found something (PL.D8
    // 2), no wait otherwise.
    EXPECT_EQ(At(ScriptSlot::kEliminateFallSpeed, 1.0f), 0.0f);
    Engine().SetVariable(2.0f, kSearch);
    EXPECT_EQ(At(ScriptSlot::kEliminateFallSpeed, 1.0f), 50.0f);
}

TEST_P(ShippedScriptDefinition, BagAndPreview)
{
    const ScriptDesign& design = GetParam();
    Tengine& engine = Engine();
    EXPECT_EQ(engine.Queue().GetRemoveFromBag(), !design.learning);
    EXPECT_EQ(engine.Queue().GetQueueSize(), design.learning ? 1u : 8u);

    engine.Queue().Reset(20240601);
    std::vector<uint32_t> drawn;
    for (int n = 0; n < 7000; ++n) {
        PieceRecord front;
        ASSERT_TRUE(engine.Queue().Front(0, &front));
        drawn.push_back(front.tetramino);
        engine.Queue().PopFront();
    }
    std::map<uint32_t, int> counts;
    bool everyRunOfSevenIsABag = true;
    for (size_t start = 0; start < drawn.size(); start += kPieces) {
        const std::set<uint32_t> run(drawn.begin() + start, drawn.begin() + start + kPieces);
        everyRunOfSevenIsABag = everyRunOfSevenIsABag && run.size() == kPieces;
    }
    for (uint32_t t : drawn) {
        ++counts[t];
    }
    ASSERT_EQ(counts.size(), kPieces);
    for (const auto& [type, count] : counts) {
        if (design.learning) {
            EXPECT_NEAR(count, 1000, 150) << kPieceNames[type];
        } else {
            EXPECT_EQ(count, 1000) << kPieceNames[type];
        }
    }
    EXPECT_EQ(everyRunOfSevenIsABag, !design.learning);

    // A piece enters on the top row at column 4; the preview shows six next
    // pieces, or the one the learning rules keep.
    engine.Queue().Reset(7);
    ASSERT_TRUE(engine.TakeNextPiece());
    EXPECT_EQ(engine.GetPiece().x, 4);
    EXPECT_EQ(engine.GetPiece().y, 19);
    EXPECT_EQ(engine.GetPreview().size(), design.learning ? 1u : 6u);
}

TEST_P(ShippedScriptDefinition, ClearPatterns)
{
    const ScriptDesign& design = GetParam();
    PatternList& patterns = Engine().Patterns();
    ASSERT_EQ(patterns.Count(), design.ribbons ? 8u : 1u);
    const Pattern* line = patterns.Get(0);
    EXPECT_STREQ(line->name.CStr(), "Line");
    EXPECT_EQ(line->searchType, PatternSearchType::Horizontal);
    EXPECT_EQ(line->automatic, 1);
    EXPECT_EQ(line->tagMask, 0u);
    ASSERT_NE(line->searchCount, nullptr);
    EXPECT_EQ(EvaluateScriptExpression(*line->searchCount, Engine()), 10.0f);
    EXPECT_NE(line->minoScript, nullptr);
    EXPECT_NE(line->endScript, nullptr);
    std::set<uint32_t> colourTags;
    for (uint32_t i = 0; i < kPieces; ++i) {
        colourTags.insert(Engine().Minos().Get(Pieces().Get(i)->minos[0][0].type)->tagMask);
    }
    for (uint32_t p = 1; p < patterns.Count(); ++p) {
        const Pattern* ribbon = patterns.Get(p);
        EXPECT_EQ(ribbon->searchType, PatternSearchType::Ribbon);
        EXPECT_EQ(EvaluateScriptExpression(*ribbon->searchCount, Engine()), 3.0f);  // both walls
        EXPECT_EQ(colourTags.erase(ribbon->tagMask), 1u) << ribbon->name.CStr();
        EXPECT_NE(ribbon->minoScript, nullptr);
    }
    if (design.ribbons) {
        EXPECT_TRUE(colourTags.empty());  // one ribbon search for each colour
    }
}

TEST_P(ShippedScriptDefinition, AttacksSentAndReceived)
{
    const ScriptDesign& design = GetParam();
    const EventScriptTable& events = Engine().Events();
    for (uint32_t n = 1; n <= 6; ++n) {
        const BUtlString name(("Garbage" + std::to_string(n)).c_str());
        const CustomEvent* event = events.FindCustomEvent(name);
        if (n <= design.attacks) {
            ASSERT_NE(event, nullptr) << name.CStr();
            EXPECT_EQ(event->trigger, CustomEventTrigger::Manual);
            EXPECT_NE(event->script, nullptr);
        } else {
            EXPECT_EQ(event, nullptr) << name.CStr();
        }
    }
    if (design.attacks == 0) {
        return;
    }
    // Garbage rows: nine minos of the grey type and one gap.
    uint32_t garbage = 0;
    ASSERT_TRUE(Engine().Minos().FindType(BUtlString("Garbage"), &garbage));
    for (int draw = 0; draw < 20; ++draw) {
        Engine().GetGrid().MixGarbage();
        const std::vector<int32_t>& row = Engine().GetGrid().GarbageTemplate();
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(std::count(row.begin(), row.end(), int32_t(garbage)), 9);
        EXPECT_EQ(std::count(row.begin(), row.end(), -1), 1);
    }
}

// The moments the design's rules act on carry a script.
TEST_P(ShippedScriptDefinition, ScriptsWhereTheRulesNeedThem)
{
    const ScriptDesign& design = GetParam();
    std::vector<uint32_t> needed = {0, 2, 3, 4, 5, 7, 9, 10, 11, 12, 18, 21, 22, 32, 33, 34, 41};
    if (!design.learning) {
        needed.push_back(15);  // the T-spin test at lock
    }
    if (design.wins) {
        needed.push_back(25);  // Win at the next piece after the last goal
    }
    for (uint32_t number : needed) {
        EXPECT_NE(Engine().Events().Get(number), nullptr) << "event script " << number;
    }
}

std::string DesignName(const ::testing::TestParamInfo<ScriptDesign>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptDefinition, ::testing::ValuesIn(kDesigns), DesignName);

std::vector<ScriptDesign> KickingDesigns()
{
    std::vector<ScriptDesign> designs;
    std::copy_if(std::begin(kDesigns), std::end(kDesigns), std::back_inserter(designs),
                 [](const ScriptDesign& d) { return !d.learning; });
    return designs;
}

// The learning rules have no kicks (one entry a list, tested above).
INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptKicks, ::testing::ValuesIn(KickingDesigns()), DesignName);

}  // namespace
