// Headless play: the play harness drives one engine of each variant with a
// fixed input timeline, frame after frame as fast as it can, game after game.
// Counters: pieces locked per second of the thread's processor time (one
// core), pieces and lines per game and game time played per second; the goal
// is 10,000 pieces per second per core for every variant.
//
// Each variant's timeline is planned once before it is measured, by a player
// that sees the field (below): the games run for hundreds of pieces through
// the levels, clearing lines, collapsing rows and letting groups fall as real
// games do, where a blind timeline tops out after a few dozen pieces without
// a clear. The measured runs replay the planned timeline blind. The player
// aims at lines alone, so squares, cascades and critical masses come rarely.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgUserInput.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"

namespace {

// The statistic the scripts count every new piece in ("Pieces Used").
constexpr uint32_t kPiecesUsedVariable = 55;

// A frame of the timeline; the harness plays it as one slice of the worlds.
constexpr uint32_t kFrameMs = 20;
// The longest game a timeline plays.
constexpr uint32_t kGameMs = 30 * 60 * 1000;
// A piece that has not reached its place after this many presses drops where it is.
constexpr uint32_t kMaxPresses = 12;

struct Variant {
    const char* script;
    uint32_t gameType;
};

// The one-player script of each game type.
constexpr Variant kVariants[] = {
    {"GRD2001", 0}, {"SQUARE", 1}, {"CASCADE", 2}, {"TNT", 3}, {"HOTLINE", 4}, {"CONNECT", 5}, {"ORIGINAL", 6},
};

// A piece's turn and the column of its origin.
struct Placement {
    uint32_t direction = 0;
    int32_t x = 0;
};

// The player that plans a timeline: it places each new piece where the field
// it leaves scores best by a one-piece heuristic (lines it completes against
// the height, holes and bumpiness of the stack, with weights known to play
// a 10 x 20 field for a long time), and presses the buttons that take the
// piece there: a turn and a move together, released on the next frame, and
// the hard drop once it is in place.
class Planner {
public:
    // The buttons to hold from this frame on, given the ones held until now.
    uint32_t Buttons(const Tengine& engine, uint32_t held)
    {
        const PieceRecord& piece = engine.GetPiece();
        const uint32_t phase = engine.GetPhase();
        if ((phase != Tengine::kFalling && phase != Tengine::kLock) || piece.groupId == m_dropped) {
            return 0;
        }
        if (piece.groupId != m_piece) {
            m_piece = piece.groupId;
            m_presses = 0;
            m_target = Choose(engine);
        }
        // Every press is an edge: a frame without buttons comes between two.
        if (held != 0) {
            return 0;
        }
        uint32_t buttons = 0;
        const uint32_t turns = (m_target.direction + 4 - piece.direction % 4) % 4;
        if (turns != 0) {
            buttons |= turns == 3 ? TEManagerListener::kButtonRotateLeft : TEManagerListener::kButtonRotateRight;
        }
        const int8_t across = int8_t(uint8_t(m_target.x) - piece.x);
        if (across != 0) {
            buttons |= across < 0 ? TEManagerListener::kButtonLeft : TEManagerListener::kButtonRight;
        }
        if (buttons == 0 || ++m_presses > kMaxPresses) {
            m_dropped = piece.groupId;
            return TEManagerListener::kButtonHardDrop;
        }
        return buttons;
    }

private:
    struct Field {
        int32_t columns = 0;
        int32_t rows = 0;
        std::vector<uint8_t> full;  // [row * columns + column]

        bool Free(int32_t column, int32_t row) const
        {
            if (column < 0 || column >= columns || row < 0) {
                return false;
            }
            return row >= rows || full[size_t(row) * columns + column] == 0;
        }
        bool Fits(const std::vector<TetraminoMino>& minos, int32_t x, int32_t y) const
        {
            for (const TetraminoMino& mino : minos) {
                if (!Free(x + mino.x, y + mino.y)) {
                    return false;
                }
            }
            return true;
        }
    };

    static Field TakeField(const Tengine& engine)
    {
        const Grid& grid = engine.GetGrid();
        Field field;
        field.columns = grid.Columns();
        field.rows = grid.Rows();
        field.full.resize(size_t(field.columns) * field.rows);
        for (int32_t row = 0; row < field.rows; ++row) {
            for (int32_t column = 0; column < field.columns; ++column) {
                field.full[size_t(row) * field.columns + column] = grid.GetCell(column, row)->type != -1 ? 1 : 0;
            }
        }
        return field;
    }

    // The field after the piece lands at (x, y) and full rows go; lower is worse.
    static double Score(Field field, const std::vector<TetraminoMino>& minos, int32_t x, int32_t y)
    {
        const auto at = [&field](int32_t column, int32_t row) -> uint8_t& {
            return field.full[size_t(row) * field.columns + column];
        };
        for (const TetraminoMino& mino : minos) {
            if (y + mino.y >= field.rows) {
                return -1e9;  // stands out of the top
            }
            at(x + mino.x, y + mino.y) = 1;
        }
        int32_t lines = 0;
        for (int32_t row = field.rows; row-- > 0;) {
            bool complete = true;
            for (int32_t column = 0; column < field.columns && complete; ++column) {
                complete = at(column, row) != 0;
            }
            if (complete) {
                ++lines;
                field.full.erase(field.full.begin() + row * field.columns,
                                 field.full.begin() + (row + 1) * field.columns);
                field.full.insert(field.full.end(), size_t(field.columns), 0);
            }
        }
        int32_t heights = 0;
        int32_t holes = 0;
        int32_t bumps = 0;
        int32_t last = 0;
        for (int32_t column = 0; column < field.columns; ++column) {
            int32_t height = 0;
            int32_t empty = 0;
            for (int32_t row = 0; row < field.rows; ++row) {
                if (at(column, row) != 0) {
                    height = row + 1;
                    holes += empty;
                    empty = 0;
                } else {
                    ++empty;
                }
            }
            heights += height;
            bumps += column > 0 ? std::abs(height - last) : 0;
            last = height;
        }
        return -0.510066 * heights + 0.760666 * lines - 0.35663 * holes - 0.184483 * bumps;
    }

    static Placement Choose(const Tengine& engine)
    {
        const PieceRecord& piece = engine.GetPiece();
        const Field field = TakeField(engine);
        Placement best{piece.direction % 4, int32_t(int8_t(piece.x))};
        double bestScore = -std::numeric_limits<double>::infinity();
        std::vector<TetraminoMino> minos;
        for (uint32_t direction = 0; direction < TetraminoDefinition::kRotations; ++direction) {
            engine.GetTetraminoList().CopyMinos(piece.tetramino, direction, &minos);
            if (minos.empty()) {
                continue;
            }
            for (int32_t x = -3; x < field.columns + 3; ++x) {
                const int32_t from = int32_t(int8_t(piece.x));
                // The way across at the piece's height must be free.
                bool open = true;
                for (int32_t c = std::min(from, x); c <= std::max(from, x) && open; ++c) {
                    open = field.Fits(minos, c, piece.y);
                }
                if (!open) {
                    continue;
                }
                int32_t y = piece.y;
                while (field.Fits(minos, x, y - 1)) {
                    --y;
                }
                const double score = Score(field, minos, x, y);
                if (score > bestScore) {
                    bestScore = score;
                    best = Placement{direction, x};
                }
            }
        }
        return best;
    }

    int32_t m_piece = 0;
    int32_t m_dropped = 0;
    uint32_t m_presses = 0;
    Placement m_target;
};

// As the harness sends a timeline's input change.
void PostButtons(uint32_t time, uint32_t frame, uint32_t buttons, uint32_t held)
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, "BMsgUserInput");
    BMsgUserInputRef input(message);
    if (!input) {
        return;
    }
    input->SetPlayer(0);
    input->SetPressed(buttons & ~held);
    input->SetButtons(buttons);
    input->SetTime(time);
    input->SetFrameStamp(frame);
    GetMainMessageHandler()->Post(message);
}

// Every piece that came was locked but the one still in play (or the one
// that could not enter).
double LockedPieces(const PlayHarness& harness)
{
    const float used = harness.GetListener(0)->GetEngine()->GetVariable(kPiecesUsedVariable);
    return used > 1.0f ? double(used) - 1.0 : 0.0;
}

struct PlannedGame {
    PlayTimeline timeline;
    double pieces = 0.0;
};

// Plays the variant's game once with the planner, frame by frame as the
// harness plays a timeline (a frame of 20 ms is one slice of the worlds), and
// returns the timeline of the buttons it pressed; replayed by the harness, it
// plays the same game.
PlannedGame PlanGame(const std::string& script, uint32_t gameType)
{
    PlannedGame game;
    PlayTimeline& timeline = game.timeline;
    timeline.gameType = gameType;
    timeline.endTime = kGameMs;
    timeline.frames = {PlayTimeline::FrameChange{0, kFrameMs}};
    std::ostream discard(nullptr);
    PlayHarness harness(discard);
    if (script.empty() || !harness.Start(timeline, script)) {
        return game;
    }
    TEManagerListener* listener = harness.GetListener(0);
    Planner planner;
    uint32_t held = 0;
    for (uint32_t time = 0, frame = 0; time < timeline.endTime && !harness.GetResult(0).over;
         time += kFrameMs, ++frame) {
        const uint32_t buttons = planner.Buttons(*listener->GetEngine(), held);
        if (buttons != held) {
            PostButtons(time, frame, buttons, held);
            timeline.inputs.push_back(PlayTimeline::InputChange{time, 0, buttons});
            held = buttons;
        }
        GetMainMessageHandler()->Pump();
        listener->ApplyInput(kFrameMs);
    }
    game.pieces = LockedPieces(harness);
    return game;
}

void Play(benchmark::State& state, Variant variant)
{
    const std::string script = BenchReadWholeFile(BenchScriptsFolder() / (std::string(variant.script) + ".VXS"));
    const PlannedGame planned = PlanGame(script, variant.gameType);
    // The trace is not wanted here: a stream without a buffer takes nothing.
    std::ostream discard(nullptr);
    double seconds = 0.0;
    double pieces = 0.0;
    double lines = 0.0;
    double gameMs = 0.0;
    for (auto _ : state) {
        PlayHarness harness(discard);
        if (script.empty() || !harness.Start(planned.timeline, script)) {
            state.SkipWithError("the variant's game does not start");
            return;
        }
        const double start = BenchThreadSeconds();
        harness.Run();
        const double played = BenchThreadSeconds() - start;
        state.SetIterationTime(played);
        // A replay that leaves the planned game measures another one.
        if (LockedPieces(harness) != planned.pieces) {
            state.SkipWithError("the replay does not play the planned game");
            return;
        }
        seconds += played;
        gameMs += harness.GetTime();
        pieces += LockedPieces(harness);
        lines += harness.GetResult(0).lines;
    }
    const double games = double(state.iterations());
    state.counters["pieces_per_s"] = pieces / seconds;
    state.counters["pieces_per_game"] = pieces / games;
    state.counters["lines_per_game"] = lines / games;
    state.counters["game_s_per_s"] = gameMs / 1000.0 / seconds;
    state.SetLabel("goal 10k pieces/s per core");
}

}  // namespace

int main(int argc, char** argv)
{
    for (const Variant& variant : kVariants) {
        benchmark::RegisterBenchmark((std::string("Play/") + variant.script).c_str(), Play, variant)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return BenchRunRegistered(argc, argv);
}
