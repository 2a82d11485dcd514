// How the shipped games feel under a player's hands, measured through the
// harness as a player's timeline would: held moves and turns, a tap against
// a held direction, the pauses after a lock and a clear at several frame
// lengths, lock-out and a raise past the top, the T-spin and combo scores,
// and garbage that waits and is cancelled in versus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/engine/Grid.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptVariables.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/BMsgHandler.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"
#include "tools/vxplay/tests/PlayTestSupport.h"

namespace {

const char* const kFixtures = "tools/vxplay/tests/fixtures/";

// The engine time (ms of game time) of the messages that mark a piece's life:
// its entry, its lock and the collapse of a cleared row. A message is seen at
// the pump after the update that sent it, so the engine's time then is that
// update's end.
class Stopwatch : public BMsgListener {
public:
    explicit Stopwatch(const std::unique_ptr<PlayHarness>& harness) : BMsgListener("feel stopwatch"), m_harness(harness)
    {
    }

    bool Process(const BMsgMessageRef& message) override
    {
        TEManagerListener* listener = m_harness ? m_harness->GetListener(0) : nullptr;
        if (message->GetPlayer() != 0 || listener == nullptr || listener->GetEngine() == nullptr) {
            return false;
        }
        const uint32_t now = listener->GetEngine()->GetGameTimeMs();
        if (BUtlRefHandle<BMsgGridonSetPos> pos{message}) {
            if (pos->GetCause() == uint16_t(SetPosCause::Generation)) {
                entries.push_back(now);
            }
        } else if (BUtlRefHandle<BMsgSound> sound{message}) {
            if (sound->GetCommand() == BMsgSound::kPlay && std::string(sound->GetSoundName().CStr()) == "FX_LOCK") {
                locks.push_back(now);
            }
        } else if (BUtlRefHandle<BMsgGridonMoveGrpRelative> move{message}) {
            if (move->GetRowMove() < 0) {
                collapses.push_back(now);
            }
        }
        return false;
    }

    std::vector<uint32_t> entries;
    std::vector<uint32_t> locks;
    std::vector<uint32_t> collapses;

private:
    const std::unique_ptr<PlayHarness>& m_harness;
};

class PlayFeelTest : public LogRunTest {
protected:
    void TearDown() override
    {
        m_harness.reset();
        LogRunTest::TearDown();
    }

    // Plays the timeline text, whose script path is taken from the fixture
    // folder, with the shipped configuration; false when it did not start.
    bool Play(const std::string& timelineText, BMsgListener* watcher = nullptr)
    {
        PlayTimeline timeline;
        std::string error;
        EXPECT_TRUE(timeline.Parse(timelineText, &error)) << error;
        EXPECT_TRUE(timeline.Check(&error)) << error;
        m_trace.str("");
        // One harness at a time: it owns the process's message handler and script store.
        m_harness.reset();
        m_harness = std::make_unique<PlayHarness>(m_trace);
        EXPECT_TRUE(m_harness->ReadConfiguration(std::string(VX_SOURCE_DIR) + "/assets/VXConfig.INI", &error))
            << error;
        const std::string script = ReadSource(std::string(kFixtures) + timeline.scriptPath);
        EXPECT_FALSE(script.empty()) << timeline.scriptPath;
        if (!m_harness->Start(timeline, script)) {
            return false;
        }
        if (watcher != nullptr) {
            m_watcher = BMsgListenerRef(watcher);
            GetMainMessageHandler()->AddChild(m_watcher);
        }
        m_harness->Run();
        return true;
    }

    bool PlayFixture(const std::string& name, BMsgListener* watcher = nullptr)
    {
        return Play(ReadSource(std::string(kFixtures) + name), watcher);
    }

    // The trace lines that hold the text.
    std::vector<std::string> Lines(const std::string& text) const
    {
        std::vector<std::string> lines;
        std::istringstream all(m_trace.str());
        for (std::string line; std::getline(all, line);) {
            if (line.find(text) != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    bool Traced(const std::string& text) const { return m_trace.str().find(text) != std::string::npos; }

    Tengine& Engine(uint32_t player = 0) { return *m_harness->GetListener(player)->GetEngine(); }

    // The minos of the field (the whole of it), one character a cell: '.' or
    // the mino type's digit, the top row first.
    std::vector<std::string> Field(uint32_t player = 0)
    {
        const Grid& grid = Engine(player).GetGrid();
        std::vector<std::string> rows;
        for (uint32_t row = grid.Rows(); row-- > 0;) {
            std::string line;
            for (uint32_t column = 0; column < grid.Columns(); ++column) {
                const int32_t type = grid.GetCell(column, row)->type;
                line += type == -1 ? '.' : char('0' + type);
            }
            rows.push_back(line);
        }
        return rows;
    }

    std::ostringstream m_trace;
    std::unique_ptr<PlayHarness> m_harness;
    BMsgListenerRef m_watcher;
};

// The wide fixture's piece enters at once and does not fall; the timeline's
// lines follow.
std::string FeelTimeline(const std::string& lines) { return "script Feel.VXS\nend 1600\n" + lines; }

// --- held buttons ---------------------------------------------------------------------

TEST_F(PlayFeelTest, HeldLeftMovesAsTheDesignPredicts)
{
    // 20 ms frames: a press moves at once, and the frames until the release
    // hold it for L - 20 ms. The first repeat comes at 165 ms held (33 ms x
    // FIRSTREPEATDELAY 5.0 of the shipped configuration), then one every 33
    // ms: 1 + (L - 20 >= 165 ? 1 + (L - 20 - 165) / 33 : 0) columns.
    const struct {
        uint32_t pressMs;
        size_t columns;
    } cases[] = {{40, 1}, {100, 1}, {160, 1}, {200, 2}, {300, 5}, {600, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressMs);
        ASSERT_TRUE(Play(FeelTimeline("400 0 LEFT\n" + std::to_string(400 + c.pressMs) + " 0 -\n")));
        EXPECT_EQ(Lines("cause move").size(), c.columns) << m_trace.str();
        EXPECT_EQ(Engine().GetPiece().x, 30 - c.columns);
    }
}

TEST_F(PlayFeelTest, ATurnButtonTurnsOncePerPress)
{
    // Two turns a second: a press turns at once, a press held past 500 ms
    // turns again.
    const struct {
        uint32_t pressMs;
        size_t turns;
    } cases[] = {{40, 1}, {300, 1}, {500, 1}, {540, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressMs);
        ASSERT_TRUE(Play(FeelTimeline("400 0 ROTATERIGHT\n" + std::to_string(400 + c.pressMs) + " 0 -\n")));
        EXPECT_EQ(Lines("cause rotate").size(), c.turns) << m_trace.str();
    }
}

TEST_F(PlayFeelTest, ATapAgainstAHeldDirectionMovesAtOnceAndTheReleaseMovesNothing)
{
    // LEFT held from 400 to 640, RIGHT tapped from 500 to 540: left at 400,
    // right at 500, and nothing at 540 (LEFT's repeat starts afresh there and
    // would come at 720, after LEFT is let go). A frame's moves are traced
    // at the next frame's start.
    ASSERT_TRUE(Play(FeelTimeline("400 0 LEFT\n500 0 LEFT+RIGHT\n540 0 LEFT\n640 0 -\n")));
    const std::vector<std::string> moves = Lines("cause move");
    ASSERT_EQ(moves.size(), 2u) << m_trace.str();
    EXPECT_EQ(moves[0].find("    420 p0 SetPos group 2 at (29,"), 0u) << moves[0];
    EXPECT_EQ(moves[1].find("    520 p0 SetPos group 2 at (30,"), 0u) << moves[1];
}

TEST_F(PlayFeelTest, ATurnAgainstAHeldTurnTurnsAtOnceAndTheReleaseTurnsNothing)
{
    // ROTATELEFT held from 400 to 900, ROTATERIGHT tapped at 600: left to
    // direction 3 at 400, right back to 0 at 600; ROTATELEFT's repeat starts
    // afresh at 640 and would turn at 1140, after it is let go.
    ASSERT_TRUE(Play(FeelTimeline("400 0 ROTATELEFT\n600 0 ROTATELEFT+ROTATERIGHT\n640 0 ROTATELEFT\n900 0 -\n")));
    const std::vector<std::string> turns = Lines("cause rotate");
    ASSERT_EQ(turns.size(), 2u) << m_trace.str();
    EXPECT_NE(turns[0].find("    420 p0 SetPos group 2 at (30,3) dir 3"), std::string::npos) << turns[0];
    EXPECT_NE(turns[1].find("    620 p0 SetPos group 2 at (30,3) dir 0"), std::string::npos) << turns[1];
}

TEST_F(PlayFeelTest, TheNewerPressTakesTheHeldRepeat)
{
    // RIGHT pressed at 500 while LEFT stays held: every move after the first
    // goes right; RIGHT's repeats start 180 ms after its press (the first
    // 20 ms frame past 165 ms held) and follow each 33 ms on average.
    ASSERT_TRUE(Play(FeelTimeline("400 0 LEFT\n500 0 LEFT+RIGHT\n800 0 -\n")));
    const std::vector<std::string> moves = Lines("cause move");
    // Held for 280 ms: 1 + 1 + (280 - 165) / 33 = 5 moves right after the one left.
    ASSERT_EQ(moves.size(), 6u) << m_trace.str();
    EXPECT_EQ(Engine().GetPiece().x, 30 - 1 + 5);
    EXPECT_EQ(moves[2].find("    700 p0 "), 0u) << moves[2];  // traced a frame later
}

// --- pauses --------------------------------------------------------------------------------

// Two O pieces of the classic game: the first clears the bottom row, the
// second locks on an empty field. Both are dropped where they enter.
std::string PauseTimeline(uint32_t frameMs)
{
    return "script ../../../../assets/SCRIPTS/GRD2001.VXS\npieces O O O\nframe " + std::to_string(frameMs) +
           "\nend 2000\nrow 0 0 7777..7777\n400 0 HARDDROP\n440 0 -\n1200 0 HARDDROP\n1240 0 -\n";
}

TEST_F(PlayFeelTest, PausesAfterALockAndAClearAreTheSameAtAnyFrameLength)
{
    // Within one frame of the design's figures at 5, 16 and 33 ms frames (the
    // worlds apply a 33 ms frame in slices of 22 and 11): rows cleared go
    // 0.3 s after the lock, a piece enters 0.1 s after a lock that clears
    // nothing, and after a clear 0.1 s after its last row came down.
    for (const uint32_t frame : {5u, 16u, 33u}) {
        SCOPED_TRACE(frame);
        auto* watch = new Stopwatch(m_harness);
        ASSERT_TRUE(Play(PauseTimeline(frame), watch));
        ASSERT_EQ(watch->locks.size(), 2u) << m_trace.str();
        ASSERT_EQ(watch->entries.size(), 3u);
        ASSERT_EQ(watch->collapses.size(), 1u);
        const uint32_t rowsGo = watch->collapses[0] - watch->locks[0];
        EXPECT_GE(rowsGo, 300u);
        EXPECT_LE(rowsGo, 300u + frame);
        const uint32_t afterRows = watch->entries[1] - watch->collapses[0];
        EXPECT_GE(afterRows, 99u);
        EXPECT_LE(afterRows, 100u + frame);
        const uint32_t afterLock = watch->entries[2] - watch->locks[1];
        EXPECT_GE(afterLock, 99u);
        EXPECT_LE(afterLock, 100u + frame);
    }
}

// The game type each shipped script serves (the multiplayer twin the same).
uint32_t GameTypeOf(const std::string& script)
{
    const std::string name = script[0] == 'M' ? script.substr(1) : script;
    const std::pair<const char*, uint32_t> types[] = {{"SQUARE", 1},  {"CASCADE", 2}, {"TNT", 3},      {"HOTLINE", 4},
                                                      {"CONNECT", 5}, {"ORIGINAL", 6}, {"LEARNING", 6}, {"RIBBON", 1}};
    for (const auto& [n, type] : types) {
        if (name == n) {
            return type;
        }
    }
    return 0;
}

TEST_F(PlayFeelTest, EveryShippedScriptPausesAfterALockAsTheDesignSays)
{
    // A T dropped where it enters clears nothing in any script's first level;
    // the next piece enters 0.1 s later, within a frame, at 5, 16 and 33 ms.
    std::vector<std::string> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VX_SOURCE_DIR) + "/assets/SCRIPTS")) {
        if (entry.path().extension() == ".VXS") {
            scripts.push_back(entry.path().stem().string());
        }
    }
    ASSERT_EQ(scripts.size(), 17u);
    for (const std::string& script : scripts) {
        for (const uint32_t frame : {5u, 16u, 33u}) {
            SCOPED_TRACE(script + " at " + std::to_string(frame) + " ms");
            auto* watch = new Stopwatch(m_harness);
            ASSERT_TRUE(Play("script ../../../../assets/SCRIPTS/" + script + ".VXS\ntype " +
                                 std::to_string(GameTypeOf(script)) + "\npieces T T\nframe " + std::to_string(frame) +
                                 "\nend 1000\n400 0 HARDDROP\n440 0 -\n",
                             watch));
            ASSERT_EQ(watch->locks.size(), 1u) << m_trace.str();
            ASSERT_EQ(watch->entries.size(), 2u);
            EXPECT_TRUE(watch->collapses.empty());
            const uint32_t afterLock = watch->entries[1] - watch->locks[0];
            EXPECT_GE(afterLock, 99u);
            EXPECT_LE(afterLock, 100u + frame);
        }
    }
}

// --- top-out -------------------------------------------------------------------------------

TEST_F(PlayFeelTest, ALockAboveTheTopLosesTheGameAndTheFieldKeepsEveryMino)
{
    ASSERT_TRUE(PlayFixture("LockOut.txt"));
    EXPECT_TRUE(Traced("p0 GameOver lost")) << m_trace.str();
    EXPECT_TRUE(Traced("p0 LOSE (game over)"));
    EXPECT_TRUE(m_harness->GetResult(0).over);
    EXPECT_FALSE(m_harness->GetResult(0).won);
    // The stack of 19 rows is whole, with the O's lower minos on top of it
    // in the top row (its upper two have no cell); nothing cleared.
    const std::vector<std::string> field = Field();
    EXPECT_EQ(field[0], "11........");
    for (size_t line = 1; line < field.size(); ++line) {
        EXPECT_EQ(field[line], "77........") << line;
    }
    EXPECT_FALSE(Traced("flag 1"));
}

TEST_F(PlayFeelTest, AGarbageRaisePastTheTopLosesTheGameAndTheFieldKeepsEveryMino)
{
    ASSERT_TRUE(PlayFixture("GarbageTopOut.txt"));
    EXPECT_TRUE(Traced("p1 RUN EVENT \"Garbage1\" from p0")) << m_trace.str();
    EXPECT_TRUE(Traced("p1 GameOver lost"));
    EXPECT_TRUE(Traced("p1 LOSE (game over)"));
    EXPECT_TRUE(m_harness->GetResult(0).won);
    EXPECT_FALSE(m_harness->GetResult(1).won);
    // Player 1's column of 20 and its I on the floor, and no garbage row.
    const std::vector<std::string> field = Field(1);
    for (size_t line = 0; line + 1 < field.size(); ++line) {
        EXPECT_EQ(field[line], "7.........") << line;
    }
    EXPECT_EQ(field.back(), "7..0000...");
    EXPECT_FALSE(Traced("p1 MoveGroups"));
}

// --- scores --------------------------------------------------------------------------------

// The T-spin fixture with its bottom three rows as given: a row with a gap in
// column 9 as well is not cleared by the T.
std::string TSpinTimeline(int lines)
{
    std::string text = ReadSource(std::string(kFixtures) + "TSpinTriple.txt");
    const char* const rows[3] = {"row 0 0 .777777777", "row 0 1 ..77777777", "row 0 2 .777777777"};
    // Which rows keep a second gap, bottom first, for 0 to 3 lines.
    const bool gap[4][3] = {{true, true, true}, {true, false, true}, {true, false, false}, {false, false, false}};
    for (int r = 0; r < 3; ++r) {
        if (gap[lines][r]) {
            std::string row = rows[r];
            const size_t at = text.find(row);
            row.back() = '.';
            text.replace(at, row.size(), row);
        }
    }
    return text;
}

TEST_F(PlayFeelTest, ATSpinScoresInsteadOfItsLines)
{
    // 400 x (lines + 1) at level 1, plus the 16 rows of soft drop; the drop
    // after the turn falls no row, so the turn stays the last action.
    for (int lines = 0; lines <= 3; ++lines) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(Play(TSpinTimeline(lines)));
        EXPECT_EQ(Engine().GetVariable(ScriptVar::kLines), float(lines)) << m_trace.str();
        EXPECT_EQ(Engine().GetVariable(ScriptVar::kScore), 400.0f * float(lines + 1) + 16.0f);
        EXPECT_EQ(Engine().GetVariable(ScriptVar::kStatistics1D0), 1.0f);  // "T-Spin"
    }
}

TEST_F(PlayFeelTest, BackToBackAndCombos)
{
    const struct {
        const char* name;
        std::string timeline;
        float score;
        float lines;
    } cases[] = {
        // Four clears in a row: 100 + 150 + 200 + 250, and 4 drops of 19 rows
        // at 2 points.
        {"combo of four", ReadSource(std::string(kFixtures) + "Combo.txt"), 700.0f + 4 * 38.0f, 4.0f},
        // Two Vorlix clears, two I pieces turned upright and dropped 17 rows
        // into the well (each before it has fallen a row): 800, then 800 x
        // 1.5 back to back, 50 for a combo of 1.
        {"back to back",
         "script ../../../../assets/SCRIPTS/GRD2001.VXS\npieces I I\nend 3500\n"
         "row 0 0 77777.7777\nrow 0 1 77777.7777\nrow 0 2 77777.7777\nrow 0 3 77777.7777\n"
         "row 0 4 77777.7777\nrow 0 5 77777.7777\nrow 0 6 77777.7777\nrow 0 7 77777.7777\n"
         "600 0 ROTATERIGHT\n640 0 -\n700 0 HARDDROP\n760 0 -\n"
         "1800 0 ROTATERIGHT\n1840 0 -\n1900 0 HARDDROP\n1960 0 -\n",
         800.0f + 1200.0f + 50.0f + 2 * 34.0f, 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Play(c.timeline));
        EXPECT_EQ(Engine().GetVariable(ScriptVar::kLines), c.lines) << m_trace.str();
        EXPECT_EQ(Engine().GetVariable(ScriptVar::kScore), c.score);
    }
}

// --- versus --------------------------------------------------------------------------------

TEST_F(PlayFeelTest, ARunOfClearsSendsRowsForItsCombo)
{
    // The four singles of the combo fixture in versus: a single sends none,
    // a combo of 2 or 3 one row more; the third and fourth clears send a row
    // each, which wait on the other player's field.
    std::string timeline = ReadSource(std::string(kFixtures) + "Combo.txt");
    timeline.replace(timeline.find("GRD2001"), 7, "MGRD2001");
    ASSERT_TRUE(Play("players 2\n" + timeline));
    const std::vector<std::string> sent = Lines("p0 CustomEvent");
    ASSERT_EQ(sent.size(), 2u) << m_trace.str();
    EXPECT_NE(sent[0].find("\"Garbage1\""), std::string::npos);
    EXPECT_NE(sent[1].find("\"Garbage1\""), std::string::npos);
    EXPECT_EQ(Engine(1).GetVariable(ScriptVar::kPlayerD0), 2.0f);
}

TEST_F(PlayFeelTest, QueuedGarbageIsCancelledAndTheRestEntersAfterALockWithoutAClear)
{
    ASSERT_TRUE(PlayFixture("VersusCancel.txt"));
    EXPECT_TRUE(Traced("p1 RUN EVENT \"Garbage4\" from p0")) << m_trace.str();
    // The triple's 2 rows all went to cancelling: nothing was sent back.
    EXPECT_FALSE(Traced("from p1"));
    EXPECT_EQ(Engine(1).GetVariable(ScriptVar::kLines), 3.0f);
    // The 2 left came in at the next lock: two rows of nine garbage minos
    // with one gap, in the same column, under the I and the triple's leftover.
    const std::vector<std::string> field = Field(1);
    const std::string& bottom = field[field.size() - 1];
    EXPECT_EQ(std::count(bottom.begin(), bottom.end(), '7'), 9) << bottom;
    EXPECT_EQ(field[field.size() - 2], bottom);
    EXPECT_EQ(field[field.size() - 3], ".....0....");
    EXPECT_EQ(field[field.size() - 4], "...0000...");
    EXPECT_EQ(Engine(1).GetVariable(ScriptVar::kPlayerD0), 0.0f);  // none left waiting
    // No falling piece of player 1 ever rose.
    EXPECT_TRUE(Lines("p1 SetPos").size() > 0);
    EXPECT_TRUE(Lines("cause garbage").empty());
    EXPECT_FALSE(m_harness->GetResult(1).over);
}

}  // namespace
