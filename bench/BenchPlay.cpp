// Headless play: the play harness drives one engine of each variant with the
// same fixed input timeline, frame after frame as fast as it can, game after
// game. Counters: pieces locked per second of the thread's processor time (one
// core), pieces per game and game time played per second; the goal is 10,000
// pieces per second per core for every variant.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"

namespace {

// The statistic the scripts count every new piece in ("Pieces Used").
constexpr uint32_t kPiecesUsedVariable = 55;

struct Variant {
    const char* script;
    uint32_t gameType;
};

// The one-player script of each game type.
constexpr Variant kVariants[] = {
    {"GRD2001", 0}, {"SQUARE", 1}, {"CASCADE", 2}, {"TNT", 3}, {"HOTLINE", 4}, {"CONNECT", 5}, {"ORIGINAL", 6},
};

// One placement a piece: an optional turn, a move held for a while (to the
// wall when long), then a hard drop; nine placements, repeated for half an
// hour of game time (or until the game is lost). A new piece comes about 340 ms
// after the drop, so each slot turns and moves only once its piece is there.
// Played blind, the stack tops out after 20 to 40 pieces without a clear.
PlayTimeline FixedTimeline(uint32_t gameType)
{
    struct Placement {
        uint32_t turn;
        uint32_t move;
        uint32_t holdMs;
    };
    using L = TEManagerListener;
    const Placement cycle[] = {
        {L::kButtonRotateRight, L::kButtonLeft, 180}, {L::kButtonRotateRight, L::kButtonLeft, 100},
        {L::kButtonRotateLeft, L::kButtonRight, 100}, {L::kButtonRotateLeft, L::kButtonRight, 400},
        {L::kButtonRotateRight, 0, 0},                {L::kButtonRotateLeft, L::kButtonRight, 400},
        {L::kButtonRotateLeft, L::kButtonRight, 180}, {L::kButtonRotateRight, L::kButtonLeft, 400},
        {0, L::kButtonLeft, 100},
    };
    constexpr uint32_t kSlotMs = 900;
    constexpr uint32_t kTurnAt = 300;
    constexpr uint32_t kMoveAt = 340;
    constexpr uint32_t kDropAt = 820;
    constexpr uint32_t kPressMs = 20;
    PlayTimeline timeline;
    timeline.gameType = gameType;
    timeline.endTime = 30 * 60 * 1000;
    timeline.frames = {PlayTimeline::FrameChange{0, 20}};
    auto press = [&timeline](uint32_t time, uint32_t buttons) {
        timeline.inputs.push_back(PlayTimeline::InputChange{time, 0, buttons});
    };
    for (uint32_t slot = 0, t = 0; t + kSlotMs < timeline.endTime; ++slot, t += kSlotMs) {
        const Placement& p = cycle[slot % std::size(cycle)];
        if (p.turn != 0) {
            press(t + kTurnAt, p.turn);
            press(t + kTurnAt + kPressMs, 0);
        }
        if (p.move != 0) {
            press(t + kMoveAt, p.move);
            press(t + kMoveAt + p.holdMs, 0);
        }
        press(t + kDropAt, L::kButtonHardDrop);
        press(t + kDropAt + kPressMs, 0);
    }
    return timeline;
}

void Play(benchmark::State& state, Variant variant)
{
    const std::string script = BenchReadWholeFile(BenchScriptsFolder() / (std::string(variant.script) + ".VXS"));
    const PlayTimeline timeline = FixedTimeline(variant.gameType);
    // The trace is not wanted here: a stream without a buffer takes nothing.
    std::ostream discard(nullptr);
    double seconds = 0.0;
    double pieces = 0.0;
    double gameMs = 0.0;
    for (auto _ : state) {
        PlayHarness harness(discard);
        if (script.empty() || !harness.Start(timeline, script)) {
            state.SkipWithError("the variant's game does not start");
            return;
        }
        const double start = BenchThreadSeconds();
        harness.Run();
        const double played = BenchThreadSeconds() - start;
        state.SetIterationTime(played);
        seconds += played;
        gameMs += harness.GetTime();
        // Every piece that came was locked but the one still in play (or the
        // one that could not enter).
        const float used = harness.GetListener(0)->GetEngine()->GetVariable(kPiecesUsedVariable);
        pieces += used > 1.0f ? double(used) - 1.0 : 0.0;
    }
    const double games = double(state.iterations());
    state.counters["pieces_per_s"] = pieces / seconds;
    state.counters["pieces_per_game"] = pieces / games;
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
