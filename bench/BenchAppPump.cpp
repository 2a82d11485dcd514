// The framework's message pump on injected key events: 16 key messages (8
// presses and releases) taken by PumpStep (the event reader, TranslateMessage,
// DispatchMessageA, the window procedure and the keyboard's record) beside a
// plain SDL_PollEvent loop over the same 16 events, pushed the same way, in the
// same run. Counters: microseconds of each per batch, and the ratio pump / poll
// (the goal is at most 3). Only the taking is timed, not the pushing.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "bench/BenchClock.h"
#include "platform/PlatKeyboardTest.h"
#include "shell/app/NiAppBase.h"

namespace {

// Fewer than the keyboard ring's 20 events, so none is lost between two input updates.
constexpr int kEvents = 16;
// SDL scancodes A to Z.
constexpr int kFirstScancode = 4;

class BenchApp : public NiAppBase {
public:
    BenchApp() : NiAppBase("bench", 64, 64, 0, 0, 0) {}
    void OnIdle() override { ++idles; }
    int idles = 0;
};

void PushKeys()
{
    for (int i = 0; i < kEvents; ++i) {
        PlatInjectKeyEvent(kFirstScancode + (i / 2) % 26, i % 2 == 0);
    }
}

void PumpAgainstPoll(benchmark::State& state)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = AppWindowProc;
    wc.lpszClassName = AppWindow::kClassName;
    RegisterClassA(&wc);
    auto* app = new BenchApp;
    if (app->Window().Create(SW_SHOW) == nullptr) {
        state.SkipWithError("no window");
        delete app;
        return;
    }
    int32_t exitCode = 0;
    while (app->idles == 0) {
        app->PumpStep(exitCode);
    }
    double pump = 0.0;
    double poll = 0.0;
    int64_t taken = 0;
    for (auto _ : state) {
        PushKeys();
        const int idles = app->idles;
        double start = BenchThreadSeconds();
        while (app->idles == idles) {
            app->PumpStep(exitCode);
        }
        const double seconds = BenchThreadSeconds() - start;
        pump += seconds;
        state.SetIterationTime(seconds);
        app->Keyboard().ClearKeyEvents();

        PushKeys();
        SDL_Event e;
        start = BenchThreadSeconds();
        while (SDL_PollEvent(&e) != 0) {
            benchmark::DoNotOptimize(e);
            ++taken;
        }
        poll += BenchThreadSeconds() - start;
    }
    const double batches = double(state.iterations());
    state.counters["pump_us"] = pump * 1e6 / batches;
    state.counters["poll_us"] = poll * 1e6 / batches;
    state.counters["polled_per_batch"] = double(taken) / batches;
    state.counters["ratio"] = pump / poll;
    state.SetLabel("goal ratio <= 3");
    DestroyWindow(app->Window().MainWindow());
    delete app;
    PlatClearMessageQueue();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK(PumpAgainstPoll)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
