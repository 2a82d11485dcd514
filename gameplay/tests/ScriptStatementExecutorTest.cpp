/*
 * Runs short scripts through a real engine and checks what the statements leave behind: posted
 * messages, script variables, engine switches, grid cells, line colours and the piece queue. Many
 * tests are tables in which a row builds its script and the loop runs it on a fresh ScriptRig, so
 * state in the engine does not carry from one row to the next. The rig's engine and runner share
 * one message sink, which the message checks read after the run. Grid pictures are written top row
 * first, while cell coordinates count rows from the bottom, so the last string of a picture is row
 * 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/GridAscii.h"
#include "gameplay/tests/ScriptStatementTestSupport.h"
#include "shell/messages/BMsgGridon.h"
#include "shell/messages/BMsgMood.h"
#include "shell/messages/BMsgSound.h"
#include "shell/messages/BMsgWorld.h"

namespace {

using namespace ScriptKind;

// Differs from the rig's default player 0, so a message that arrives with this number must have
// been given the engine's player.
constexpr uint8_t kPlayer = 2;

// A statement's message as one line: its class in short and its fields.
std::string Describe(const BMsgMessage& message)
{
    // The first cast that succeeds decides the text. The number after "Sound" is the command,
    // which is what tells the sound statements apart, since they share one message class.
    if (auto* m = dynamic_cast<const BMsgSound*>(&message)) {
        return "Sound " + std::to_string(m->GetCommand()) + " '" + m->GetSoundName().Std() + "'";
    }
    if (auto* m = dynamic_cast<const BMsgVorlixCustomEvent*>(&message)) {
        return "Custom '" + m->GetEventName().Std() + "'";
    }
    if (auto* m = dynamic_cast<const BMsgWorldScoreboardText*>(&message)) {
        return "Text '" + m->GetText().Std() + "'";
    }
    if (auto* m = dynamic_cast<const BMsgMoodMessage*>(&message)) {
        return "Mood " + std::to_string(m->GetMood());
    }
    if (auto* m = dynamic_cast<const BMsgIntensityMessage*>(&message)) {
        return "Intensity " + std::to_string(m->GetIntensity());
    }
    // A class without a branch above still gives a readable mismatch, because the failure output
    // then shows its class name.
    return std::string("other ") + message.GetClassName();
}

// One table row: the label for failure output, the statement to run and the expected Describe
// text.
struct MessageCase {
    const char* form;
    // A function and not a ready statement, because Statement is a unique_ptr and cannot be copied
    // out of the const table; each call builds a new one.
    std::function<Statement()> build;
    const char* message;
};

TEST(ScriptExecutor, MessagesCarryThePlayerAndTheirFields)
{
    // Numbers are cut toward zero before use: Message -2.7 gives "x-2" and Mood 2.9 gives 2. Mood
    // is then held to -5 to 5, so 9 becomes 5 and -7 becomes -5. The row 1/0 expects -5 and not 5,
    // which pins the order: the conversion to an integer comes before the limits are applied.
    const MessageCase cases[] = {
        {"Sound \"Boom\"", [] { return St(kSound, 0, "Boom"); }, "Sound 0 'Boom'"},
        {"Looping Sound \"BGM1\"", [] { return St(kLoopingSound, 0, "BGM1"); }, "Sound 1 'BGM1'"},
        {"Stop Sound \"BGM1\"", [] { return St(kStopSound, 0, "BGM1"); }, "Sound 2 'BGM1'"},
        {"Stop All Sounds", [] { return St(kStopAllSounds); }, "Sound 3 ''"},
        {"Preload Sound \"VO_Go\"", [] { return St(kPreloadSound, 0, "VO_Go"); }, "Sound 4 'VO_Go'"},
        {"Unload Sound \"VO_Go\"", [] { return St(kUnloadSound, 0, "VO_Go"); }, "Sound 5 'VO_Go'"},
        {"Unload All Sounds", [] { return St(kUnloadAllSounds); }, "Sound 6 ''"},
        {"Send \"Attack\"", [] { return St(kSend, 0, "Attack"); }, "Custom 'Attack'"},
        {"Message \"Well done\"", [] { return St(kMessage, 0, "Well done"); }, "Text 'Well done'"},
        {"Message 3 \"Lines: \"", [] { return St(kMessageValue, 0, "Lines: ", Num(3)); }, "Text 'Lines: 3'"},
        {"Message -2.7 \"x\"", [] { return St(kMessageValue, 0, "x", Num(-2.7f)); }, "Text 'x-2'"},
        {"Mino Mood 9", [] { return St(kMinoMood, 0, "", Num(9)); }, "Mood 5"},
        {"Mino Mood -7", [] { return St(kMinoMood, 0, "", Num(-7)); }, "Mood -5"},
        {"Mino Mood 2.9", [] { return St(kMinoMood, 0, "", Num(2.9f)); }, "Mood 2"},
        {"Mino Mood 1/0", [] { return St(kMinoMood, 0, "", Op(ScriptCode::kDivide, Num(1), Num(0))); }, "Mood -5"},
        {"Mino Intensity Low", [] { return St(kMinoIntensity, 0); }, "Intensity 0"},
        {"Mino Intensity High", [] { return St(kMinoIntensity, 2); }, "Intensity 2"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.form);
        ScriptRig rig(10, 20, 4, kPlayer);
        rig.Run(Script(c.build()));
        // ASSERT and not EXPECT, since messages[0] is read next and must exist. The exact count
        // also catches a statement that posts twice.
        ASSERT_EQ(rig.sink.messages.size(), 1u);
        EXPECT_EQ(Describe(*rig.sink.messages[0].Get()), c.message);
        EXPECT_EQ(rig.sink.messages[0]->GetPlayer(), kPlayer);
    }
}

// One table row: a whole script, not a single statement, because some rows need an earlier
// statement to set up the value, and then the variable to read after the run.
struct VariableCase {
    const char* form;
    std::function<ScriptRef()> build;
    uint32_t variable;
    float expected;
};

TEST(ScriptExecutor, VariableStatements)
{
    using ScriptVar::kGain, ScriptVar::kGoal, ScriptVar::kLocalD0, ScriptVar::kPlayerD0, ScriptVar::kPlayfieldD0,
        ScriptVar::kStatistics2D0;
    // Score adds to two variables: 10 and then 5 leave 15 in kGain. Score Reset puts kScore back
    // to 0 but leaves kGain at 10. Var takes a variable's number, and the rows use 7 to read back
    // what was set through kGoal and 41 for kLocalD0, so with the goal at 2 the sum row gives 2 +
    // 1 = 3.
    const VariableCase cases[] = {
        {"Score 10 (Score)", [] { return Script(St(kScore, 0, "", Num(10))); }, ScriptVar::kScore, 10},
        {"Score 10 (Gain)", [] { return Script(St(kScore, 0, "", Num(10))); }, kGain, 10},
        {"Score 10 Score 5 (Gain)", [] { return Script(St(kScore, 0, "", Num(10)), St(kScore, 0, "", Num(5))); }, kGain,
         15},
        {"Score 10 Score Reset (Score)", [] { return Script(St(kScore, 0, "", Num(10)), St(kScoreReset)); },
         ScriptVar::kScore, 0},
        {"Score 10 Score Reset (Gain)", [] { return Script(St(kScore, 0, "", Num(10)), St(kScoreReset)); }, kGain, 10},
        {"Set PF.D3 To 4.5", [] { return Script(SetVar(kPlayfieldD0 + 3, Num(4.5f))); }, kPlayfieldD0 + 3, 4.5f},
        {"Set Goal To 7", [] { return Script(SetVar(kGoal, Num(7))); }, kGoal, 7},
        {"Set ST2.D9 To Goal + 1",
         [] { return Script(SetVar(kGoal, Num(2)), SetVar(kStatistics2D0 + 9, Op(ScriptCode::kAdd, Var(7), Num(1)))); },
         kStatistics2D0 + 9, 3},
        // D0 is cleared at the start of every run, so Set D0 lives only within it.
        {"Set D0 To 2 Set PL.D0 To D0", [] { return Script(SetVar(kLocalD0, Num(2)), SetVar(kPlayerD0, Var(41))); },
         kPlayerD0, 2},
    };
    for (const VariableCase& c : cases) {
        SCOPED_TRACE(c.form);
        // A new engine for each row; with a shared one the amounts scored by earlier rows would
        // add up in kGain.
        ScriptRig rig;
        rig.Run(c.build());
        // An exact comparison works here because the expected values, 4.5 included, have an exact
        // float form.
        EXPECT_EQ(rig.Get(c.variable), c.expected);
    }
}

// The value written through one engine is read through another one, so these variables are not
// part of a single engine's state. That is also why the test has to tidy up after itself.
TEST(ScriptExecutor, SetGlobalWritesTheSharedVariableOtherPlayersRead)
{
    ScriptRig first(10, 20, 4, 0);
    ScriptRig second(10, 20, 4, 1);
    // Starts from cleared variables, so that a 5 left by an earlier test cannot make the first
    // check pass.
    first.engine.ClearVariables();
    first.Run(Script(SetVar(ScriptVar::kGlobalD0 + 2, Num(5))));
    EXPECT_EQ(second.Get(ScriptVar::kGlobalD0 + 2), 5.0f);
    // Get has shown the value from outside; this reads it in an expression of the second player's
    // own script.
    second.Run(Script(SetVar(ScriptVar::kPlayfieldD0, Var(ScriptVar::kGlobalD0 + 2))));
    EXPECT_EQ(second.Get(ScriptVar::kPlayfieldD0), 5.0f);
    // The shared variables outlive both rigs, so the 5 is cleared for the tests that follow.
    first.engine.ClearVariables();
}

TEST(ScriptExecutor, EngineSwitchesAndGameEnd)
{
    ScriptRig rig;
    // The switches belong to the engine, not to the run: they are read after the script has ended.
    // The next script turns pattern search and gravity the other way, so both values are seen
    // whatever the engine starts with.
    rig.Run(Script(St(kNextLevel), St(kPatternOff), St(kGravityOn)));
    EXPECT_TRUE(rig.engine.IsNextLevel());
    EXPECT_FALSE(rig.engine.IsPatternSearchEnabled());
    EXPECT_TRUE(rig.engine.IsGravityEnabled());
    rig.Run(Script(St(kPatternOn), St(kGravityOff)));
    EXPECT_TRUE(rig.engine.IsPatternSearchEnabled());
    EXPECT_FALSE(rig.engine.IsGravityEnabled());

    for (const bool win : {true, false}) {
        ScriptRig game;
        // Win and Lose must bring the phase back to kIdle. Starting in kFalling makes that a
        // visible change.
        game.engine.SetPhase(Tengine::kFalling);
        game.Run(Script(St(win ? kWin : kLose)));
        EXPECT_EQ(game.engine.GetPhase(), uint32_t(Tengine::kIdle));
        EXPECT_EQ(game.engine.GetWon(), win ? 1 : 0);
        // The end of the game is announced once, by a single message to the sink; a second one
        // would fail here.
        EXPECT_EQ(game.sink.Of<BMsgWorldGameOver>().size(), 1u);
    }
}

TEST(ScriptExecutor, StatementsThatOnlyMarkTheFieldChanged)
{
    // These kinds have no effect the test looks for beyond the changed flag, which has to be set
    // even though the grid is empty.
    for (const int32_t kind : {kTouch, kSetMinoUsingSticky}) {
        ScriptRig rig;
        rig.Run(Script(St(kind, 1)));
        EXPECT_TRUE(rig.engine.IsFieldChanged()) << kind;
    }
    // Nothing at run time.
    for (const int32_t kind : {kSetGhost, kDumpGrid, kKillMinoUsingSticky, kNone, 47, 50, 57}) {
        ScriptRig rig;
        LoadGrid(rig.engine.GetGrid(), {"1"});
        // With a cell selected, a kill flag that stays 0 shows that the statement does nothing,
        // not that there was no current mino to act on.
        rig.engine.SelectCell(0, 19);
        // The kinds get the same argument, text and expression, so doing nothing cannot be put
        // down to a missing operand.
        rig.Run(Script(St(kind, 1, "x", Num(1))));
        EXPECT_FALSE(rig.engine.IsFieldChanged()) << kind;
        EXPECT_EQ(rig.engine.GetGrid().GetCell(0, 19)->kill, 0) << kind;
        EXPECT_TRUE(rig.sink.messages.empty()) << kind;
    }
}

// One table row: a statement kind with its direction, and the picture of the whole field after one
// step.
struct GridCase {
    const char* form;
    int32_t kind;
    int32_t direction;
    GridPicture expected;
};

TEST(ScriptExecutor, ShiftAndRotateMoveTheFieldOneStep)
{
    // Shift drops what leaves the field, while Rotate brings it in again on the opposite side.
    // Moving left, ".23" becomes "23." in both cases, but "1.." becomes "..." with Shift and "..1"
    // with Rotate. The three different digits make a lost, swapped or mirrored mino visible.
    const GridPicture start = {"1..", "...", ".23"};
    const GridCase cases[] = {
        {"Shift Up", kShift, Grid::kUp, {"...", ".23", "..."}},
        {"Shift Down", kShift, Grid::kDown, {"...", "1..", "..."}},
        {"Shift Left", kShift, Grid::kLeft, {"...", "...", "23."}},
        {"Shift Right", kShift, Grid::kRight, {".1.", "...", "..2"}},
        {"Rotate Up", kRotate, Grid::kUp, {"...", ".23", "1.."}},
        {"Rotate Down", kRotate, Grid::kDown, {".23", "1..", "..."}},
        {"Rotate Left", kRotate, Grid::kLeft, {"..1", "...", "23."}},
        {"Rotate Right", kRotate, Grid::kRight, {".1.", "...", "3.2"}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.form);
        // The field is exactly as large as the picture, so a single step already pushes minos over
        // an edge.
        ScriptRig rig(3, 3);
        LoadGrid(rig.engine.GetGrid(), start);
        rig.Run(Script(St(c.kind, c.direction)));
        EXPECT_EQ(DrawGrid(rig.engine.GetGrid()), c.expected);
        EXPECT_TRUE(rig.engine.IsFieldChanged());
    }
}

TEST(ScriptExecutor, LineColours)
{
    ScriptRig rig;
    // The row that Piece.Y calls 0 is the top row.
    rig.Run(Script(St(kLineColor, ScriptStatement::PackColour(255, 0, 0), "", Num(0)),
                   St(kLineColor, ScriptStatement::PackColour(0, 255, 51), "", Num(19.9f)),
                   St(kDefaultLineColor, ScriptStatement::PackColour(0, 0, 255))));
    // Kept as a reference, so the checks after the later runs see the engine's current colours and
    // not a copy.
    auto& colours = rig.engine.LineColours();
    // Size and presence are asserted before a row is read with [], which on a standard map would
    // insert a missing key and hide the failure. On 20 rows the y of the script turns into row 19
    // - y: 0 gives row 19, and 19.9 is cut to 19 and gives row 0.
    ASSERT_EQ(colours.size(), 2u);
    ASSERT_EQ(colours.count(19), 1u);
    EXPECT_EQ(colours[19].red, 1.0f);
    EXPECT_EQ(colours[19].green, 0.0f);
    EXPECT_EQ(colours[19].blue, 0.0f);
    ASSERT_EQ(colours.count(0), 1u);
    // Components are scaled by 255: 51 / 255 = 0.2. This has no exact float form, hence the
    // tolerant comparison, while 0 and 255 give exactly 0 and 1.
    EXPECT_FLOAT_EQ(colours[0].blue, 0.2f);
    EXPECT_EQ(rig.engine.DefaultLineColour().blue, 1.0f);
    EXPECT_EQ(rig.engine.DefaultLineColour().red, 0.0f);

    // A later colour of the same row replaces the earlier one.
    rig.Run(Script(St(kLineColor, ScriptStatement::PackColour(0, 255, 0), "", Num(0))));
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[19].green, 1.0f);

    // Clearing removes the colours of the rows and also puts the default line colour back to
    // white, so the blue set above must be gone.
    rig.Run(Script(St(kLineColorClear)));
    EXPECT_TRUE(colours.empty());
    EXPECT_EQ(rig.engine.DefaultLineColour().red, 1.0f);
    EXPECT_EQ(rig.engine.DefaultLineColour().green, 1.0f);
    EXPECT_EQ(rig.engine.DefaultLineColour().blue, 1.0f);

    // A y without an integer is -2147483648, whose row index in 8 bits is the top row's.
    rig.Run(Script(St(kLineColor, 0, "", Op(ScriptCode::kDivide, Num(0), Num(0)))));
    // The numbers: 19 + 2147483648 = 2147483667, and its low 8 bits are 19. The map was emptied
    // just before, so this entry comes from the statement above.
    EXPECT_EQ(colours.count(19), 1u);
}

TEST(ScriptExecutor, ColoursPackEachComponentModulo256)
{
    // Red lies in the top byte of the three, green in the middle and blue in the lowest.
    EXPECT_EQ(ScriptStatement::PackColour(255, 0, 0), 0xFF0000);
    EXPECT_EQ(ScriptStatement::PackColour(1, 2, 3), 0x010203);
    // Components wrap and are not limited: 263 leaves 7, -1 becomes 255 and 512 becomes 0. Without
    // the wrap a component would spill into its neighbour's byte.
    EXPECT_EQ(ScriptStatement::PackColour(256 + 7, -1, 512), 0x07FF00);
}

TEST(ScriptExecutor, StatementsOnTheCurrentMino)
{
    // The rig creates types 0 to 3 and names each by its digit, so the name "3" given as a
    // mutation below finds type 3.
    ScriptRig rig(3, 2);
    // Type 1 mutates into type 3; type 2 has no mutation.
    rig.engine.Minos().SetMutation(1, "3");
    Grid& grid = rig.engine.GetGrid();
    // The first string is row 1: cell (0, 1) holds type 1 and cell (1, 1) type 2, while below them
    // (0, 0) holds 2 and (1, 0) holds 1.
    const GridPicture field = {"12.", "21."};

    // Without a current mino nothing changes.
    LoadGrid(grid, field);
    // Selects no mino explicitly, so the three statements have no cell to work on and must leave
    // the picture, the kill flag and the changed flag alone.
    rig.engine.SetCurrentMino(nullptr);
    rig.Run(Script(St(kKillMino), St(kSetMino, 3), St(kMutateMino)));
    EXPECT_EQ(DrawGrid(grid), field);
    EXPECT_EQ(grid.GetCell(0, 1)->kill, 0);
    EXPECT_FALSE(rig.engine.IsFieldChanged());

    // Kill Mino only flags it.
    rig.engine.SelectCell(0, 1);
    // The cell keeps its type and the field does not count as changed. The neighbour's flag is
    // checked too, so that the kill is known to hit the selected cell alone.
    rig.Run(Script(St(kKillMino)));
    EXPECT_EQ(grid.GetCell(0, 1)->kill, 1);
    EXPECT_EQ(grid.GetCell(0, 1)->type, 1);
    EXPECT_EQ(grid.GetCell(1, 1)->kill, 0);
    EXPECT_FALSE(rig.engine.IsFieldChanged());

    // Set Mino and Mutate Mino give the cell a new type, no group and the
    // pattern-instance number (0 outside a search).
    grid.GetCell(1, 1)->groupId = 7;
    // Group and instance are both put at 7 first, so the -1 and 0 expected below must have been
    // written by the statement.
    grid.GetCell(1, 1)->instance = 7;
    rig.engine.SelectCell(1, 1);
    // Type 0 is a real mino type, not an empty cell; empty is -1, as the last check of this test
    // shows.
    rig.Run(Script(St(kSetMino, 0)));
    EXPECT_EQ(grid.GetCell(1, 1)->type, 0);
    EXPECT_EQ(grid.GetCell(1, 1)->groupId, -1);
    EXPECT_EQ(grid.GetCell(1, 1)->instance, 0);
    EXPECT_TRUE(rig.engine.IsFieldChanged());

    // Each Mutate case selects its cell first, since the statement works on the engine's current
    // mino: type 1 turns into 3, type 2 stays as it is, and an empty cell stays empty.
    rig.engine.SelectCell(1, 0);  // type 1
    rig.Run(Script(St(kMutateMino)));
    EXPECT_EQ(grid.GetCell(1, 0)->type, 3);
    rig.engine.SelectCell(0, 0);  // type 2: no mutation
    rig.Run(Script(St(kMutateMino)));
    EXPECT_EQ(grid.GetCell(0, 0)->type, 2);
    rig.engine.SelectCell(2, 0);  // empty
    rig.Run(Script(St(kMutateMino)));
    EXPECT_EQ(grid.GetCell(2, 0)->type, -1);
}

TEST(ScriptExecutor, GarbageAndTrashRaiseTheField)
{
    struct Case {
        const char* form;
        int32_t kind;
        float rows;  // < 0: no expression
        int raised;
    };
    // Without an expression one row is raised. A given number is cut to an integer, so 2.9 raises
    // 2 rows, and 0 raises none.
    const Case cases[] = {
        {"Garbage", kGarbage, -1, 1},
        {"Garbage 3", kGarbage, 3, 3},
        {"Mixed Garbage", kMixedGarbage, -1, 1},
        {"Mixed Garbage 2.9", kMixedGarbage, 2.9f, 2},
        {"Garbage 0", kGarbage, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        ScriptRig rig(4, 6);
        // Sets up garbage of mino type 2 with three minos in a row, which on four columns leaves
        // one hole. The count further down relies on both numbers.
        rig.engine.GetGrid().SetNormalGarbage(2, Shared(Num(3)));
        rig.engine.GetGrid().MixGarbage();
        // A marker in the bottom left cell. Each raised row must push it up by one, so after three
        // rows it is found at (0, 3).
        rig.engine.GetGrid().GetCell(0, 0)->type = 1;
        // The negative row count of the table stands for no expression, which is passed as a null
        // tree and not as the number -1.
        rig.Run(Script(St(c.kind, 0, "", c.rows < 0 ? nullptr : Num(c.rows))));
        const Grid& grid = rig.engine.GetGrid();
        for (int row = 0; row < c.raised; ++row) {
            int minos = 0;
            for (uint32_t column = 0; column < grid.Columns(); ++column) {
                minos += grid.GetCell(column, uint32_t(row))->type == 2 ? 1 : 0;
            }
            // Checks how many minos a raised row has, not where its hole is, as the position is
            // not part of what the test fixes.
            EXPECT_EQ(minos, 3) << "row " << row;
        }
        // Also covers the row with 0: the loop above then checks nothing, and the marker must
        // still be in row 0.
        EXPECT_EQ(grid.GetCell(0, uint32_t(c.raised))->type, 1);
    }

    ScriptRig rig(4, 6);
    TrashDefinition& trash = rig.engine.GetGrid().DefineTrash("Pile");
    trash.height = 2;
    // Each entry is column, row from the bottom, and type. {0, 0, 3} is the 3 in the last line of
    // the picture below, {1, 1, 3} the one above it.
    trash.minos = {{0, 0, 3}, {1, 1, 3}};
    // A name without a definition is passed over: the field looks as if only "Pile" had been
    // raised.
    rig.Run(Script(St(kTrash, 0, "Pile"), St(kTrash, 0, "Unknown")));
    EXPECT_EQ(DrawGrid(rig.engine.GetGrid()), (GridPicture{"....", "....", "....", "....", ".3..", "3..."}));
}

TEST(ScriptExecutor, BagSequenceAndShuffle)
{
    ScriptRig rig;
    TetraminoList& tetraminos = rig.engine.Tetraminos();
    const uint32_t o = tetraminos.Create("O", 1, 10);
    const uint32_t i = tetraminos.Create("I", 0, 11);
    tetraminos.AddMino(o, 0, 0, 0);
    tetraminos.AddMino(i, 0, 0, 1);
    rig.engine.Sequences().Define("Two I").assign({i, i});
    PieceQueue& queue = rig.engine.Queue();
    queue.Reset(5);

    // The number is cut from 3.7 to 3 and has to reach both places that hold a bag count, the
    // tetramino list and the queue.
    rig.Run(Script(St(kSetBag, int32_t(i), "", Num(3.7f))));
    EXPECT_EQ(tetraminos.GetBagCount(i), 3);
    EXPECT_EQ(queue.GetBagCount(i), 3u);

    queue.Reset(5);
    rig.Run(Script(St(kSetBag, int32_t(i), "", Num(0))));
    EXPECT_EQ(queue.GetBagCount(i), 0u);
    // Changes the count in the list while the queue was last set to 0. Reset Bag must then bring
    // the list's 2 over to the queue.
    tetraminos.SetBagCount(i, 2);
    rig.Run(Script(St(kResetBag, int32_t(i))));
    EXPECT_EQ(queue.GetBagCount(i), 2u);

    // Only O is in the bag from here on: the sequence's I pieces show, and
    // the Shuffle from position 0 draws them away again.
    rig.Run(Script(St(kSetBag, int32_t(i), "", Num(0))));
    queue.Reset(5);
    // The sequence is laid over the queue from position 1, so position 0 keeps its O and positions
    // 1 and 2 become I. The unknown name aims at position 0, where a wrong write would show.
    rig.Run(Script(St(kSequence, 0, "Two I", Num(1)), St(kSequence, 0, "Unknown", Num(0))));
    PieceRecord piece;
    // ASSERT, because piece is filled by this call and would hold nothing useful for the next
    // check if it failed.
    ASSERT_TRUE(queue.Front(0, &piece));
    EXPECT_EQ(piece.tetramino, o);
    ASSERT_TRUE(queue.Front(1, &piece));
    EXPECT_EQ(piece.tetramino, i);
    ASSERT_TRUE(queue.Front(2, &piece));
    EXPECT_EQ(piece.tetramino, i);
    rig.Run(Script(St(kShuffle, 0, "", Num(0))));
    for (uint32_t at = 0; at < queue.Count(); ++at) {
        ASSERT_TRUE(queue.Front(at, &piece));
        EXPECT_EQ(piece.tetramino, o) << at;
    }
}

TEST(ScriptExecutor, EventRunsOnlyManualCustomEventsAndClearsTheCallersLocals)
{
    using ScriptVar::kLocalD0, ScriptVar::kPlayfieldD0;
    ScriptRig rig;
    // The event counts its runs in PF.D0 and copies the local D0 it sees to PF.D1.
    rig.engine.Events().RegisterCustomEvent(
        "Hit", CustomEvent{CustomEventTrigger::Manual, nullptr,
                           Script(Count(kPlayfieldD0), SetVar(kPlayfieldD0 + 1, Var(41)), SetVar(kLocalD0, Num(9)))});
    rig.engine.Events().RegisterCustomEvent(
        "Timed", CustomEvent{CustomEventTrigger::GameTime, Shared(Num(0)), Script(Count(kPlayfieldD0 + 2))});
    // Locals are not saved around a nested run. D0 goes from 4 to 0 as the event starts and to 9
    // inside it, and the caller carries on with 9. A script that needs a value after an Event has
    // to keep it elsewhere, as the playfield variables do here.
    rig.Run(Script(SetVar(kLocalD0, Num(4)), St(kEvent, 0, "Hit"), SetVar(kPlayfieldD0 + 3, Var(41)),
                   St(kEvent, 0, "Timed"), St(kEvent, 0, "Missing")));
    EXPECT_EQ(rig.Get(kPlayfieldD0), 1.0f);
    EXPECT_EQ(rig.Get(kPlayfieldD0 + 1), 0.0f);  // the event's D0 started at 0
    EXPECT_EQ(rig.Get(kPlayfieldD0 + 3), 9.0f);  // the caller's D0 is the same variable
    EXPECT_EQ(rig.Get(kPlayfieldD0 + 2), 0.0f);  // timed events never run by name
}

TEST(ScriptExecutor, SolidifyRegroupsTheField)
{
    ScriptRig rig(4, 4);
    // The two minos do not touch, so regrouping must give two groups and not one.
    LoadGrid(rig.engine.GetGrid(), {"....", "....", "....", "1..2"});
    // Loading the picture builds no groups, so the ones counted below come from the Solidify
    // statement.
    ASSERT_TRUE(rig.engine.Groups().empty());
    rig.Run(Script(St(kSolidify)));
    EXPECT_EQ(rig.engine.Groups().size(), 2u);
    EXPECT_NE(rig.engine.GetGrid().GetCell(0, 0)->groupId, -1);
}

TEST(ScriptExecutor, OnlyAnIfHasATruthValue)
{
    ScriptRig rig;
    // The executor is called directly, past the engine's script run, because the test needs the
    // return value of a single statement.
    ScriptExecutor& executor = rig.runner.GetExecutor();
    // The truth value is 1 for a non-zero condition, not the condition itself: 2 gives 1. Negative
    // zero equals zero and is false.
    EXPECT_EQ(executor.ExecuteScriptStatement(*St(kIf, 0, "", Num(2))), 1.0f);
    EXPECT_EQ(executor.ExecuteScriptStatement(*St(kIf, 0, "", Num(0))), 0.0f);
    EXPECT_EQ(executor.ExecuteScriptStatement(*St(kIf, 0, "", Num(-0.0f))), 0.0f);
    // A statement that does its work still returns 0, so the result must not be taken for a sign
    // of success.
    EXPECT_EQ(executor.ExecuteScriptStatement(*St(kScore, 0, "", Num(1))), 0.0f);
}

TEST(ScriptExecutor, AStatementOwnsTwoExpressionSlots)
{
    ScriptStatement statement;
    EXPECT_EQ(statement.GetKind(), kNone);
    EXPECT_EQ(statement.GetArgument(), 0);
    EXPECT_TRUE(statement.GetText().IsEmpty());
    statement.SetExpression(1, Num(2));
    // The slots are 0 and 1. A tree given to slot 2 is not kept, and reading that slot gives null.
    statement.SetExpression(2, Num(3));
    EXPECT_EQ(statement.GetExpression(0), nullptr);
    ASSERT_NE(statement.GetExpression(1), nullptr);
    EXPECT_EQ(statement.GetExpression(1)->GetConstant(), 2.0f);
    EXPECT_EQ(statement.GetExpression(2), nullptr);
    // Setting a slot again replaces its tree.
    statement.SetExpression(1, Num(4));
    EXPECT_EQ(statement.GetExpression(1)->GetConstant(), 4.0f);
}

}  // namespace
