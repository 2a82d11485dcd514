/*
 * Drives the falling-piece engine through moves, turns, holds, fast drops, the ghost and garbage,
 * and checks both its state and the messages it sends. A test builds a rig, usually starts a named
 * piece at a chosen place over a drawn field, calls the engine and compares the text that Take
 * returns. Take also empties the record, so output from the setup has to be taken before the call
 * under test, or it shows up in the comparison. Field pictures list the top row first, so in an
 * eight-row picture index 7 is row 0. Positions count columns from the left and rows from the
 * bottom.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gameplay/engine/EngineEvents.h"
#include "gameplay/engine/EngineSeams.h"
#include "gameplay/script/ScriptStatement.h"
#include "gameplay/script/ScriptStatementRunner.h"
#include "gameplay/tests/TengineTestSupport.h"

namespace {

// A piece of the four-in-a-row minos with its own offset lists, never drawn
// from the bag.
void AddPiece(EngineRig& rig, const char* name, const std::array<std::vector<TetraminoOffset>, 4>& offsets,
              const std::vector<uint32_t>& types = {0, 0, 0, 0})
{
    TetraminoList& pieces = rig.engine->Tetraminos();
    const uint32_t index = pieces.Create(BUtlString(name), 0, 9);
    // The minos lie in one row at columns -1 to 2 around the piece's position, so at x 2 the piece
    // covers columns 1 to 4. The length of types decides how many of these columns are read and
    // must not exceed four.
    const int8_t columns[] = {-1, 0, 1, 2};
    for (size_t i = 0; i < types.size(); ++i) {
        pieces.AddMino(index, columns[i], 0, types[i]);
    }
    for (uint32_t rotation = 0; rotation < 4; ++rotation) {
        for (const TetraminoOffset& offset : offsets[rotation]) {
            pieces.AddOffset(index, rotation, offset.x, offset.y);
        }
    }
    // The sequence bears the piece's own name and gets just this index, so a test can ask for the
    // piece by that name without another one being dealt from it.
    rig.engine->Sequences().Define(BUtlString(name)).push_back(index);
}

// Makes the outcome of a move or turn show in the trace as a line such as "run MoveFailed".
// Calling this only after the setup keeps the scripts of the setup's own moves out of the record;
// without it a successful move leaves just its position messages.
void TraceMovementEvents(EngineRig& rig)
{
    for (uint32_t event : {EngineEvent::kMoveSuccessful, EngineEvent::kMoveFailed, EngineEvent::kRotateSuccessful,
                           EngineEvent::kRotateFailed}) {
        rig.OnEvent(event);
    }
}

// Builds the exact text of a position message, so its format must stay in step with what the rig
// records. Visibility follows from the cause: 6, a placed ghost, and 8, a ghost put away by a
// hold, go out as v0, the others as v1. Pos(3, 2, 5, 0, 7) gives "SetPos 3 @2,5 d0 v1 c7".
std::string Pos(int32_t group, int x, int y, int direction, int cause)
{
    const int visible = cause == 6 || cause == 8 ? 0 : 1;
    return "SetPos " + std::to_string(group) + " @" + std::to_string(x) + "," + std::to_string(y) + " d" +
           std::to_string(direction) + " v" + std::to_string(visible) + " c" + std::to_string(cause);
}

// The O covers columns x and x+1 and rows y and y+1, which explains the cases. At (1,2) its upper
// row is row 3, where the mino in column 0 blocks a step left; at (1,4) it covers rows 4 and 5 and
// passes above that mino. At (2,7) its upper half is in row 8, outside the grid, and that does not
// stop it.
TEST(TengineMove, WallsNeighboursAndTheTopRow)
{
    const GridPicture field = {
        "......",  // row 7
        "......",
        "......",
        "......",
        "1.....",  // row 3
        "...1..",  // row 2
        "......",
        "......",
    };
    const struct {
        const char* title;
        uint8_t x;
        uint8_t y;
        int32_t direction;
        bool moved;
    } cases[] = {
        {"the left wall", 0, 5, -1, false},
        {"the right wall", 4, 5, 1, false},
        {"free to the left", 2, 5, -1, true},
        {"free to the right", 2, 5, 1, true},
        {"a mino beside the lower row", 1, 3, -1, false},
        {"a mino beside the upper row", 1, 2, -1, false},
        {"a mino below and beside does not block", 1, 4, -1, true},
        {"another piece to the right", 1, 1, 1, false},
        {"the half above the top row passes", 2, 7, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EngineRig rig;
        TraceMovementEvents(rig);
        rig.StartPiece("O", c.x, c.y, field);
        // The variable starts at 1 so that both outcomes can be told apart: a successful move sets
        // it back to 0, while a refused one must leave the 1 standing.
        rig.engine->SetVariable(1.0f, ScriptVar::kSpin);
        EXPECT_EQ(rig.engine->Move(c.direction), c.moved);
        EXPECT_EQ(rig.engine->GetPiece().x, c.moved ? c.x + c.direction : c.x);
        const int32_t piece = rig.engine->GetPiece().groupId;
        const int32_t ghost = rig.engine->GetGhostGroupId();
        if (c.moved) {
            const Trace trace = rig.Take();
            ASSERT_EQ(trace.size(), 3u);
            EXPECT_EQ(trace[0], Pos(piece, c.x + c.direction, c.y, 0, 0));
            // Just the ghost's group is compared, because its landing row depends on the field and
            // differs between the cases. The order counts as well: piece first, then ghost, then
            // the script.
            EXPECT_EQ(trace[1].substr(0, trace[1].find('@')), "SetPos " + std::to_string(ghost) + " ");
            EXPECT_EQ(trace[2], "run MoveSuccessful");
            EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kSpin), 0.0f);
        } else {
            EXPECT_EQ(rig.Take(), (Trace{"run MoveFailed"}));
            EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kSpin), 1.0f);
        }
    }
}

TEST(TengineMove, RefusedOutsideFallingAndLockAndInAHardDrop)
{
    EngineRig rig;
    TraceMovementEvents(rig);
    rig.StartPiece("O", 2, 5);
    rig.engine->SetFastDrop(Tengine::kHardDrop);
    EXPECT_FALSE(rig.engine->Move(1));
    EXPECT_FALSE(rig.engine->Rotate(1, true));
    rig.Run(1);
    ASSERT_EQ(rig.engine->GetPhase(), Tengine::kPattern);
    // Drops what the hard drop and the landing sent, so the empty trace below speaks for the three
    // calls made in the pattern phase. The two refusals during the drop are checked by their
    // return values alone.
    rig.Take();
    EXPECT_FALSE(rig.engine->Move(-1));
    EXPECT_FALSE(rig.engine->Rotate(0, true));
    EXPECT_FALSE(rig.engine->Hold());
    // Refusals run no script and post nothing.
    EXPECT_TRUE(rig.Take().empty());
}

// With restarting on, the successful move at 300 ms sets the phase time to 0, and the turn 100 ms
// later does so again. With it off the clock runs through both, reading 300 after the move and 400
// after the turn.
TEST(TengineMove, MovementRestartsTheLockClock)
{
    for (const bool restarts : {false, true}) {
        SCOPED_TRACE(restarts);
        EngineRig rig;
        rig.engine->SetMovementRestartsClock(restarts);
        // The I piece lands upright, where it can turn.
        rig.StartPiece("I", 2, 5);
        ASSERT_TRUE(rig.engine->Rotate(1, true));
        rig.Run(1000, 4);
        ASSERT_EQ(rig.engine->GetPhase(), Tengine::kLock);
        rig.Run(300);
        ASSERT_TRUE(rig.engine->Move(1));
        EXPECT_EQ(rig.engine->GetPhaseTime(), restarts ? 0 : 300);
        rig.Run(100);
        ASSERT_TRUE(rig.engine->Rotate(0, true));
        EXPECT_EQ(rig.engine->GetPhaseTime(), restarts ? 0 : 400);
    }
}

// Offset lists of the kick piece: turning right from 0 tries the shifts
// (0,0), (+1,0), (0,+1), (-1,0); turning left from 1 their opposites.
const std::array<std::vector<TetraminoOffset>, 4> kKicks = {{
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {-1, 0}, {0, -1}, {1, 0}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
}};

// A shift is the entry of the old direction's list minus the entry at the same index of the new
// one's: from 0 to 1 the second entry gives (0,0) - (-1,0) = (+1,0). The first shift that fits
// wins. Turned right, the piece stands in column x from row y+1 down to y-2, so at (2,1) it would
// reach row -1; the shift to the right does not help, and the third entry lifts it to (2,2).
TEST(TengineRotate, KickTable)
{
    const struct {
        const char* title;
        GridPicture field;
        uint8_t x;
        uint8_t y;
        bool turnFirst;  // start from direction 1, moved to column 0
        bool turned;
        uint8_t endX;
        uint8_t endY;
    } cases[] = {
        {"fits in place", {}, 2, 4, false, true, 2, 4},
        {"a piece in the way: the second entry", {"......", "......", "......", "......", "......", "..1...", "......",
                                                  "......"},
         2, 4, false, true, 3, 4},
        {"the floor: the third entry", {}, 2, 1, false, true, 2, 2},
        {"pieces below: kicked up", {"......", "......", "......", "......", "......", "..11..", "......", "......"},
         2, 4, false, true, 2, 5},
        {"no entry fits", {"......", "..1...", ".1....", "......", "......", "..11..", "......", "......"}, 2, 4,
         false, false, 2, 4},
        {"the left wall: the fourth entry", {}, 1, 4, true, true, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EngineRig rig;
        AddPiece(rig, "K", kKicks);
        rig.StartPiece("K", c.x, c.y, c.field);
        uint32_t direction = 1;
        // The left-wall case needs a piece standing in column 0, which it can reach only after
        // turning. Lying down there it would cover columns -1 to 2, so the first three shifts fail
        // and the fourth, (+1,0), brings it back to x 1.
        if (c.turnFirst) {
            ASSERT_TRUE(rig.engine->Rotate(1, true));
            ASSERT_TRUE(rig.engine->Move(-1));
            direction = 0;
        }
        TraceMovementEvents(rig);
        rig.Take();
        const uint32_t before = rig.engine->GetPiece().direction;
        EXPECT_EQ(rig.engine->Rotate(direction, true), c.turned);
        const PieceRecord& piece = rig.engine->GetPiece();
        EXPECT_EQ(piece.x, c.endX);
        EXPECT_EQ(piece.y, c.endY);
        const Trace trace = rig.Take();
        if (c.turned) {
            // Argument 1 turns right and adds one direction, 0 turns left and adds three, which is
            // one back modulo 4. From direction 1 a left turn gives (1 + 3) % 4 = 0.
            EXPECT_EQ(piece.direction, (before + (direction == 0 ? 3 : 1)) % 4);
            ASSERT_EQ(trace.size(), 3u);
            EXPECT_EQ(trace[0], Pos(piece.groupId, c.endX, c.endY, int(piece.direction), 1));
            EXPECT_EQ(trace[2], "run RotateSuccessful");
            EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kSpin), 1.0f);
        } else {
            EXPECT_EQ(piece.direction, before);
            EXPECT_EQ(trace, (Trace{"run RotateFailed"}));
        }
    }
}

TEST(TengineRotate, ListsOfDifferentLengthsAreTriedAsFarAsBothGo)
{
    // Read to its full length the second list would kick the piece right.
    EngineRig rig;
    // Direction 0 has one entry and direction 1 has two, so only the pair (0,0) is tried. The mino
    // in column 2 of row 2 is where the turned piece's lowest mino would be, so that turn fails,
    // although column 3 next to it is free.
    AddPiece(rig, "U", {{{{0, 0}}, {{0, 0}, {-1, 0}}, {{0, 0}}, {{0, 0}}}});
    rig.StartPiece("U", 2, 4, {"......", "......", "......", "......", "......", "..1...", "......", "......"});
    EXPECT_FALSE(rig.engine->Rotate(1, true));
    EXPECT_EQ(rig.engine->GetPiece().x, 2);

    // No list at all: no turn.
    EngineRig bare;
    // With four empty lists there is no shift to try, not even the one in place, so the turn fails
    // on an empty field. A piece needs at least one offset per direction to turn at all.
    AddPiece(bare, "V", {});
    bare.StartPiece("V", 2, 4);
    EXPECT_FALSE(bare.engine->Rotate(1, true));
}

TEST(TengineRotate, SingleOffsetTurnsInPlaceOrNotAtAll)
{
    EngineRig rig;
    rig.StartPiece("T", 2, 4);
    // Round the four directions and back, in place.
    for (uint32_t turn = 1; turn <= 4; ++turn) {
        // The second argument decides whether messages are posted. With false the state still
        // changes, and the directions run 1, 2, 3 and back to 0 through the modulo below.
        ASSERT_TRUE(rig.engine->Rotate(1, false));
        EXPECT_EQ(rig.engine->GetPiece().direction, turn % 4);
        EXPECT_EQ(rig.engine->GetPiece().x, 2);
        EXPECT_EQ(rig.engine->GetPiece().y, 4);
    }
    // Without posting nothing goes out, the ghost neither.
    EXPECT_TRUE(rig.Take().empty());
    std::vector<TetraminoMino> upright;
    rig.engine->Tetraminos().CopyMinos(2, 0, &upright);
    EXPECT_EQ(rig.engine->GetPiece().minos.size(), upright.size());

    // Turned either way the T needs the cell under its middle.
    EngineRig blocked;
    blocked.StartPiece("T", 2, 4);
    // The mino is loaded once the piece is already in place, in column 2 of row 3, directly under
    // the T's middle at (2,4). Having a single offset, the T has no other position to try and
    // stays in direction 0.
    LoadField(*blocked.engine, {"......", "......", "......", "......", "..1...", "......", "......", "......"});
    EXPECT_FALSE(blocked.engine->Rotate(1, true));
    EXPECT_FALSE(blocked.engine->Rotate(0, true));
    EXPECT_EQ(blocked.engine->GetPiece().direction, 0u);
    EngineRig floor;
    floor.StartPiece("T", 2, 1);
    // The fall of one row puts the T at y 0, where the cell under its middle would be row -1. The
    // floor then refuses the turn just as a mino does.
    floor.Run(1000);
    ASSERT_EQ(floor.engine->GetPiece().y, 0);
    EXPECT_FALSE(floor.engine->Rotate(1, true));
    EXPECT_EQ(floor.engine->GetPiece().direction, 0u);
}

TEST(TengineRotate, MinosKeepTheirValuesThroughATurn)
{
    // Every A of a new piece becomes a C, its alternative.
    EngineRig rig;
    rig.engine->Minos().SetAlternative(0, BUtlString("C"), 100);
    // The second mino is of type 1, which has no alternative, so it shows that just the type 0
    // minos become type 2. A turn that took the types from the piece's definition again would
    // bring the 0 back and fail the checks below.
    AddPiece(rig, "M", kKicks, {0, 1, 0, 0});
    rig.StartPiece("M", 2, 4);
    for (uint32_t direction : {1u, 1u, 0u}) {
        ASSERT_TRUE(rig.engine->Rotate(direction, true));
        const std::vector<TetraminoMino>& minos = rig.engine->GetPiece().minos;
        ASSERT_EQ(minos.size(), 4u);
        EXPECT_EQ(minos[0].type, 2u);
        EXPECT_EQ(minos[1].type, 1u);
        EXPECT_EQ(minos[3].type, 2u);
    }
    // The turns go 0 to 1 to 2 and back to 1. A right turn maps (x, y) to (y, -x), so the first
    // mino, defined at (-1, 0), ends at (0, 1) in direction 1.
    EXPECT_EQ(rig.engine->GetPiece().minos[0].x, 0);
    EXPECT_EQ(rig.engine->GetPiece().minos[0].y, 1);
}

TEST(TengineHold, FirstHoldTakesTheNextPieceAndASecondDoesNothing)
{
    EngineRig rig;
    rig.StartPiece("O", 2, 5);
    const int32_t first = rig.engine->GetPiece().groupId;
    const int32_t firstGhost = rig.engine->GetGhostGroupId();
    const int32_t next = rig.engine->GetPreview().front();
    // The next free group id is read before the hold because the hold uses two: this one for the
    // piece that refills the preview and the one after it for the ghost of the piece now coming
    // into play.
    const int32_t newEntry = rig.engine->GetNextGroupId();
    ASSERT_TRUE(rig.engine->Move(1));
    rig.Take();

    ASSERT_TRUE(rig.engine->Hold());
    const Trace trace = rig.Take();
    // Queue 0 is the preview and queue 1 the hold display. The preview gives up its front piece
    // and is refilled, the new ghost is created, the held piece enters the display, and only then
    // do the position messages go out: new piece, old ghost hidden at (0,100), new ghost.
    ASSERT_EQ(trace.size(), 9u);
    EXPECT_EQ(trace[0], "Pop 0");
    EXPECT_EQ(trace[1].rfind("Create t7 {" + std::to_string(newEntry) + " 255 @156,156:", 0), 0u) << trace[1];
    EXPECT_EQ(trace[2], "Push 0 " + std::to_string(newEntry));
    EXPECT_EQ(trace[3].rfind("Create t7 {" + std::to_string(newEntry + 1) + " 63 @2,5:", 0), 0u) << trace[3];
    EXPECT_EQ(trace[4], "Pop 1");
    EXPECT_EQ(trace[5], "Push 1 " + std::to_string(first));
    EXPECT_EQ(trace[6], Pos(next, 2, 5, 0, 7));
    EXPECT_EQ(trace[7], Pos(firstGhost, 0, 100, 0, 8));
    EXPECT_EQ(trace[8].rfind("SetPos " + std::to_string(newEntry + 1) + " @2,", 0), 0u) << trace[8];

    EXPECT_EQ(rig.engine->GetHeldPiece().groupId, first);
    // The piece had been moved to x 3 before the hold; held, it is back at the starting column.
    // Its ghost is kept along with it instead of being given up, so a later swap can use it again.
    EXPECT_EQ(rig.engine->GetHeldPiece().x, 2);
    EXPECT_EQ(rig.engine->GetHeldGhostGroupId(), firstGhost);
    EXPECT_TRUE(rig.engine->IsHoldUsed());

    EXPECT_FALSE(rig.engine->Hold());
    EXPECT_TRUE(rig.Take().empty());
}

TEST(TengineHold, SwapsWithTheHeldPieceUprightAtTheStart)
{
    EngineRig rig;
    rig.engine->SetPieceStartingLocation(2, 5);
    rig.StartPiece("I", 2, 5);
    const int32_t first = rig.engine->GetPiece().groupId;
    ASSERT_TRUE(rig.engine->Rotate(1, true));
    ASSERT_TRUE(rig.engine->Hold());
    EXPECT_EQ(rig.engine->GetHeldPiece().direction, 0u);
    const int32_t heldGhost = rig.engine->GetHeldGhostGroupId();
    // The next piece: locked, then a new one comes, which the hold swaps.
    rig.engine->SetFastDrop(Tengine::kHardDrop);
    // The hard drop ends the turn of the piece that came in through the first hold. The next piece
    // to fall clears the used flag, without which the second hold would be refused.
    rig.Run(1);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
    EXPECT_FALSE(rig.engine->IsHoldUsed());
    const int32_t second = rig.engine->GetPiece().groupId;
    const int32_t secondGhost = rig.engine->GetGhostGroupId();
    ASSERT_TRUE(rig.engine->Move(-1));
    rig.Take();
    ASSERT_TRUE(rig.engine->Hold());
    const Trace trace = rig.Take();
    // A swap sends five messages against nine for a first hold: the preview is left alone and no
    // ghost is created, since the returning piece still has its own. The two ghosts trade places
    // just as the pieces do.
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0], "Pop 1");
    EXPECT_EQ(trace[1], "Push 1 " + std::to_string(second));
    EXPECT_EQ(trace[2], Pos(first, 2, 5, 0, 7));
    EXPECT_EQ(trace[3], Pos(secondGhost, 0, 100, 0, 8));
    EXPECT_EQ(trace[4].rfind("SetPos " + std::to_string(heldGhost) + " @2,", 0), 0u) << trace[4];
    const PieceRecord& piece = rig.engine->GetPiece();
    EXPECT_EQ(piece.groupId, first);
    EXPECT_EQ(piece.direction, 0u);
    std::vector<TetraminoMino> upright;
    rig.engine->Tetraminos().CopyMinos(1, 0, &upright);
    ASSERT_EQ(piece.minos.size(), upright.size());
    for (size_t i = 0; i < upright.size(); ++i) {
        EXPECT_EQ(piece.minos[i].x, upright[i].x);
        EXPECT_EQ(piece.minos[i].y, upright[i].y);
    }
    EXPECT_EQ(rig.engine->GetGhostGroupId(), heldGhost);
    EXPECT_EQ(rig.engine->GetHeldGhostGroupId(), secondGhost);
}

// Upright means direction 0 here, the direction in which the piece is defined. The hold first
// tries a real turn back, which the loaded mino in row 4 refuses, hence the RotateFailed script at
// the front of the trace. The held piece must be reset all the same, with its first mino at (-1,
// 0) again.
TEST(TengineHold, HeldPieceIsUprightEvenWhereTheTurnBackFails)
{
    EngineRig rig;
    TraceMovementEvents(rig);
    rig.StartPiece("I", 2, 4);
    ASSERT_TRUE(rig.engine->Rotate(1, true));
    // Now the upright I has no room at the start.
    LoadField(*rig.engine, {"......", "......", "......", "....1.", "......", "......", "......", "......"});
    rig.Take();
    ASSERT_TRUE(rig.engine->Hold());
    EXPECT_EQ(rig.Take().front(), "run RotateFailed");
    const PieceRecord& held = rig.engine->GetHeldPiece();
    EXPECT_EQ(held.direction, 0u);
    EXPECT_EQ(held.minos.front().x, -1);
    EXPECT_EQ(held.minos.front().y, 0);
}

TEST(TengineHold, SwitchedOffOrWithoutAGhost)
{
    EngineRig off;
    off.StartPiece("O", 2, 5);
    off.engine->SetHold(false);
    EXPECT_FALSE(off.engine->Hold());
    EXPECT_TRUE(off.Take().empty());

    EngineRig plain;
    // The ghost is switched off before the piece starts, so none is ever made for it. Of the nine
    // messages of a first hold, creating, hiding and placing a ghost drop out, which leaves six.
    plain.engine->SetGhost(false, 0.5f);
    plain.StartPiece("O", 2, 5);
    ASSERT_TRUE(plain.engine->Hold());
    const Trace trace = plain.Take();
    // Preview pop, create and push, the hold display and the piece: no ghost.
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[3], "Pop 1");
    EXPECT_EQ(trace[5].substr(trace[5].size() - 2), "c7");
}

TEST(TengineFastDrop, TheHardDropLatch)
{
    EngineRig rig;
    rig.OnEvent(EngineEvent::kSoftDropStart);
    rig.OnEvent(EngineEvent::kHardDropStart);
    rig.StartPiece("O", 2, 6);
    rig.Run(50);
    rig.engine->SetFastDrop(Tengine::kSoftDrop);
    // Starting the soft drop sets the phase clock to 0, so the 50 ms already fallen do not count.
    // The two runs of 50 ms that follow add up to the one row from 6 to 5.
    EXPECT_EQ(rig.engine->GetPhaseTime(), 0);
    rig.Run(50);
    // Soft drop again changes nothing: the clock runs on, no second start.
    rig.engine->SetFastDrop(Tengine::kSoftDrop);
    EXPECT_EQ(rig.engine->GetPhaseTime(), 50);
    rig.Run(50);
    EXPECT_EQ(rig.engine->GetPiece().y, 5);
    EXPECT_EQ(rig.Take(), (Trace{"run SoftDropStart", "SetPos 1 @2,5 d0 v1 c3"}));

    // Once latched, the hard drop ignores requests for another mode until the piece has left the
    // falling phase. In the pattern phase the latch is off again and a soft drop is accepted.
    rig.engine->SetFastDrop(Tengine::kHardDrop);
    EXPECT_TRUE(rig.engine->IsHardDropLatched());
    for (uint32_t mode : {Tengine::kNoFastDrop, Tengine::kSoftDrop}) {
        rig.engine->SetFastDrop(mode);
        EXPECT_EQ(rig.engine->GetFastDrop(), Tengine::kHardDrop);
    }
    rig.Run(1);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kPattern);
    EXPECT_FALSE(rig.engine->IsHardDropLatched());
    rig.engine->SetFastDrop(Tengine::kSoftDrop);
    EXPECT_EQ(rig.engine->GetFastDrop(), Tengine::kSoftDrop);
}

TEST(TengineFastDrop, AHardDropDuringLockFallsOnAndLocks)
{
    EngineRig rig;
    rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kFalling));
    rig.OnEvent(EngineEvent::kLockdown);
    rig.StartPiece("O", 2, 1);
    rig.Run(2000);
    ASSERT_EQ(rig.engine->GetPhase(), Tengine::kLock);
    rig.Take();
    rig.engine->SetFastDrop(Tengine::kHardDrop);
    // The first run only goes back from lock to falling; the second finds the piece on the ground
    // and goes on to the pattern phase. Lockdown therefore runs once, after BeginFalling and the
    // Clear message.
    rig.Run(1);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kFalling);
    rig.Run(1);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kPattern);
    EXPECT_EQ(rig.Take(), (Trace{"run BeginFalling", "Clear f0 0ms 8", "run Lockdown"}));
}

TEST(TengineGhost, Opacity)
{
    const struct {
        float opacity;
        uint8_t expected;
    } cases[] = {{0.25f, 63}, {1.5f, 255}, {1.0f, 255}, {0.0f, 0}, {-0.5f, 0}, {0.5f, 127}, {std::nanf(""), 0}};
    EngineRig rig;
    for (const auto& c : cases) {
        rig.engine->SetGhost(true, c.opacity);
        EXPECT_EQ(rig.engine->GetGhostOpacity(), c.expected) << c.opacity;
    }
}

TEST(TengineGhost, OffInTheLearningWorldsLearningGame)
{
    const struct {
        int32_t world;
        int32_t gameType;
        bool on;
    } cases[] = {{2, 6, false}, {2, 5, true}, {3, 6, true}, {kNoWorld, 6, true}};
    // World and game type are global, so they must be put back or later tests would run with the
    // last case's values. They are set before the rig is built, and the ghost stays off only when
    // both match: world 2 alone or type 6 alone leaves it on.
    const int32_t savedType = CurrentGameType;
    for (const auto& c : cases) {
        SetCurrentWorldId(c.world);
        CurrentGameType = c.gameType;
        EngineRig rig;
        rig.engine->SetGhost(true, 0.25f);
        EXPECT_EQ(rig.engine->IsGhostOn(), c.on) << c.world << " " << c.gameType;
    }
    SetCurrentWorldId(kNoWorld);
    CurrentGameType = savedType;
}

// The ghost rests on the higher of the two columns under the O. In the third case column 2 is
// filled at row 3 and column 3 at row 1, so it stands at row 4. The call with false sends nothing
// when the ghost has nowhere new to go.
TEST(TengineGhost, StandsWherethePieceWouldLand)
{
    const struct {
        const char* title;
        GridPicture field;
        uint8_t x;
        uint8_t y;
        int ghostY;
    } cases[] = {
        {"the floor", {}, 2, 5, 0},
        {"on a stack", {"......", "......", "......", "......", "......", "...1..", "...1..", "...1.."}, 2, 5, 3},
        {"on the highest mino under either column",
         {"......", "......", "......", "......", "..1...", "......", "...1..", "......"}, 2, 6, 4},
        {"from above the top row", {"......", "......", "......", "......", "......", "......", "......", "..11.."}, 2,
         7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EngineRig rig;
        rig.StartPiece("O", c.x, c.y, c.field);
        rig.engine->PlaceGhost(true);
        EXPECT_EQ(rig.Take(), (Trace{Pos(rig.engine->GetGhostGroupId(), c.x, c.ghostY, 0, 6)}));
        rig.engine->PlaceGhost(false);
        EXPECT_TRUE(rig.Take().empty());
    }
}

// The garbage: five minos of type 2 and one hole in every row.
struct GarbageRig : EngineRig {
    GarbageRig()
    {
        engine->GetGrid().SetNormalGarbage(2, Shared(Num(5)));
        TrashDefinition& trash = engine->GetGrid().DefineTrash(BUtlString("step"));
        trash.height = 2;
        // Two minos in the lower row and one above the left of them, drawn as "11...." under
        // "1.....". The height says by how many rows the field is raised to make room.
        trash.minos = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    }
};

int Holes(const std::string& row) { return int(std::count(row.begin(), row.end(), '.')); }

TEST(TengineGarbage, RaisesTheFieldTheGroupsAndThePiece)
{
    GarbageRig rig;
    rig.StartPiece("O", 2, 5, {"......", "......", "......", "......", "......", "......", "1.....", "11...."});
    const int32_t group = rig.engine->GetGrid().GetCell(0, 0)->groupId;
    const int32_t piece = rig.engine->GetPiece().groupId;
    rig.Take();
    rig.engine->AddGarbage(2);
    const GridPicture grid = DrawGrid(rig.engine->GetGrid());
    EXPECT_EQ(grid[4], "1.....");
    EXPECT_EQ(grid[5], "11....");
    // Both rows of one call share the same hole. Its column is not fixed, so the tests count holes
    // instead of comparing whole garbage rows.
    EXPECT_EQ(grid[6], grid[7]);
    EXPECT_EQ(Holes(grid[7]), 1);
    EXPECT_EQ(grid[7].find_first_not_of(".2"), std::string::npos);
    EXPECT_TRUE(rig.engine->IsFieldChanged());

    const Trace trace = rig.Take();
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0], "MoveGroups +0,+2 [" + std::to_string(group) + "] 1ms");
    // The garbage minos stick to nothing: one new group each.
    EXPECT_EQ(trace[1].rfind("Create t7 {", 0), 0u);
    EXPECT_EQ(std::count(trace[1].begin(), trace[1].end(), '{'), 10);
    EXPECT_EQ(trace[2], Pos(piece, 2, 7, 0, 5));
    // One column under the square is garbage whichever holds the hole.
    EXPECT_EQ(trace[3], Pos(rig.engine->GetGhostGroupId(), 2, 2, 0, 6));
    EXPECT_EQ(rig.engine->GetPiece().y, 7);
    // The old group stays what it was, two rows higher.
    EXPECT_EQ(rig.engine->GetGrid().GetCell(0, 2)->groupId, group);
    // The lifted group rests on columns 0 and 1. A garbage row has one hole, so at least one of
    // the two holds it up and it cannot move down.
    EXPECT_TRUE(rig.engine->MoveGroupDown(group, false) == false);
}

// A raise that would push a settled mino above the top row raises nothing:
// the game is lost and the field keeps every mino.
TEST(TengineGarbage, ARaisePastTheTopLosesTheGameAndKeepsTheField)
{
    struct Case {
        const char* name;
        GridPicture field;  // top row first, 8 rows
        bool trash;         // the two-row "step" trash, else one garbage row
        bool lost;
    };
    // A raise of n rows is lost as soon as a mino would leave row 7. One row of garbage lifts row
    // 6 to row 7, which still fits, while the two rows of the trash would lift it to row 8.
    const Case cases[] = {
        {"garbage under a mino in the top row", {"1.....", "1.....", "......", "......", "......", "......", "......", "......"}, false, true},
        {"garbage under a mino one row lower", {"......", "1.....", "......", "......", "......", "......", "......", "......"}, false, false},
        {"trash under a mino one row lower", {"......", "1.....", "......", "......", "......", "......", "......", "......"}, true, true},
        {"trash under a mino two rows lower", {"......", "......", "1.....", "......", "......", "......", "......", "......"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarbageRig rig;
        rig.engine->BeginGame(7);
        LoadField(*rig.engine, c.field);
        rig.Take();
        if (c.trash) {
            EXPECT_EQ(rig.engine->PlaceTrash(BUtlString("step")), c.lost ? 0 : 2);
        } else {
            rig.engine->AddGarbage(1, true);
        }
        const Trace trace = rig.Take();
        if (c.lost) {
            EXPECT_EQ(trace, Trace{"GameOver 0"});
            EXPECT_EQ(rig.engine->GetPhase(), uint32_t(Tengine::kIdle));
            EXPECT_EQ(DrawGrid(rig.engine->GetGrid()), c.field);
        } else {
            EXPECT_EQ(std::count(trace.begin(), trace.end(), "GameOver 0"), 0);
            EXPECT_NE(rig.engine->GetPhase(), uint32_t(Tengine::kIdle));
        }
    }
}

TEST(TengineGarbage, CountsTakenModulo256AndTrash)
{
    GarbageRig rig;
    rig.StartPiece("O", 2, 5);
    // The count is taken as a byte, so 256 and -256 both come out as 0 and send nothing, while the
    // 257 further down adds a single row.
    for (int32_t rows : {0, 256, -256}) {
        rig.engine->AddGarbage(rows);
        EXPECT_TRUE(rig.Take().empty()) << rows;
    }
    EXPECT_EQ(rig.engine->PlaceTrash(BUtlString("nothing")), 0);
    EXPECT_TRUE(rig.Take().empty());

    EXPECT_EQ(rig.engine->RaiseField(BUtlString("step")), 2);
    const GridPicture grid = DrawGrid(rig.engine->GetGrid());
    EXPECT_EQ(grid[6], "1.....");
    EXPECT_EQ(grid[7], "11....");
    const Trace trace = rig.Take();
    ASSERT_EQ(trace.size(), 3u);
    // The trash comes as one group of three minos, unlike garbage. Its anchor is (0,1) and the
    // other two minos are given relative to it, at (0,0) and (1,0). The piece's message carries
    // cause 4, where garbage sends 5.
    EXPECT_EQ(trace[0], "Create t7 {9 255 @0,1: 0,0=1 0,-1=1 1,-1=1}");
    EXPECT_EQ(trace[1], Pos(rig.engine->GetPiece().groupId, 2, 7, 0, 4));

    // 257 rows are one.
    rig.engine->AddGarbage(257);
    EXPECT_EQ(Holes(DrawGrid(rig.engine->GetGrid())[7]), 1);
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid())[5], "1.....");
}

TEST(TengineGarbage, TheGarbageStatementAddsRows)
{
    GarbageRig rig;
    rig.StartPiece("O", 2, 5, {"......", "......", "......", "......", "......", "......", "......", "1....."});
    const int32_t group = rig.engine->GetGrid().GetCell(0, 0)->groupId;
    // The script runtime in place of the test scripts, as a parsed game has it.
    ScriptStatementRunner runtime(*rig.engine);
    auto two = std::make_shared<ScriptStatementList>();
    two->Add(ScriptKind::kGarbage).SetExpression(0, Num(2));
    auto one = std::make_shared<ScriptStatementList>();
    one->Add(ScriptKind::kGarbage);
    CustomEvent attack;
    attack.script = two;
    rig.engine->Events().RegisterCustomEvent(BUtlString("Attack"), attack);
    attack.script = one;
    rig.engine->Events().RegisterCustomEvent(BUtlString("Jab"), attack);
    rig.Take();

    rig.engine->Events().RunCustomEvent(BUtlString("Attack"), *rig.engine);
    GridPicture grid = DrawGrid(rig.engine->GetGrid());
    EXPECT_EQ(grid[5], "1.....");
    EXPECT_EQ(grid[6], grid[7]);
    EXPECT_EQ(Holes(grid[7]), 1);
    Trace trace = rig.Take();
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0], "MoveGroups +0,+2 [" + std::to_string(group) + "] 1ms");
    EXPECT_EQ(trace[2], Pos(rig.engine->GetPiece().groupId, 2, 7, 0, 5));

    // Without a count: one row.
    rig.engine->Events().RunCustomEvent(BUtlString("Jab"), *rig.engine);
    grid = DrawGrid(rig.engine->GetGrid());
    EXPECT_EQ(grid[4], "1.....");
    EXPECT_EQ(Holes(grid[5]), 1);
    trace = rig.Take();
    ASSERT_FALSE(trace.empty());
    // Only the start is compared, because the list now also names the groups of the garbage rows
    // added before.
    EXPECT_EQ(trace[0].rfind("MoveGroups +0,+1 [", 0), 0u) << trace[0];
}

// With no falling piece there is neither a piece nor a ghost to lift, and on an empty field no
// group to move, so creating the garbage is the one message left.
TEST(TengineGarbage, OutsideFallingThePieceStays)
{
    GarbageRig rig;
    rig.engine->BeginGame(7);
    rig.Take();
    rig.engine->AddGarbage(1);
    const Trace trace = rig.Take();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].rfind("Create", 0), 0u);
}

}  // namespace
