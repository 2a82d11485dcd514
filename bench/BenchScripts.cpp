// Script parsing: every shipped game-definition script (assets/SCRIPTS) and a
// generated one of 100,000 lines of statements and expressions, scanned alone
// and parsed into a player's engine as a starting game does. Counters: lines
// and bytes per second of the thread's processor time; the goal is 2 million
// lines per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptParser.h"
#include "gameplay/script/ScriptStore.h"

namespace {

constexpr uint32_t kGeneratedLines = 100000;

struct Script {
    std::string name;
    std::string text;
    uint64_t lines = 0;
};

uint64_t CountLines(const std::string& text)
{
    const auto newlines = uint64_t(std::count(text.begin(), text.end(), '\n'));
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::vector<Script> ShippedScripts()
{
    std::vector<Script> scripts;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BenchScriptsFolder(), error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".VXS") {
            Script script{entry.path().stem().string(), BenchReadWholeFile(entry.path())};
            script.lines = CountLines(script.text);
            scripts.push_back(std::move(script));
        }
    }
    std::sort(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) { return a.name < b.name; });
    return scripts;
}

// The classic script with its game-start script grown by blocks of
// assignments, conditions and score statements over every kind of operand,
// until the whole text has kGeneratedLines lines.
Script GeneratedScript()
{
    Script script{"generated_100k", BenchReadWholeFile(BenchScriptsFolder() / "GRD2001.VXS")};
    const std::string anchor = "    GameStartScript {\n";
    const size_t at = script.text.find(anchor);
    if (at == std::string::npos) {
        return Script{"generated_100k", "", 0};
    }
    const uint64_t baseLines = CountLines(script.text);
    std::string body;
    uint64_t lines = 0;
    for (uint32_t block = 0; lines + 12 <= kGeneratedLines - baseLines; ++block) {
        const std::string n = std::to_string(block % 10);
        const std::string k = std::to_string(block % 97 + 1);
        body += "        Set D" + n + " To (D" + n + " + " + k + ") * 2 - PL.D" + n + " / 4 + Level % 3\n";
        body += "        Set PH.D1 To PH.D1 * 0.5 + (Piece.X - 1) * (Piece.Y + " + k + ".25)\n";
        body += "        If D" + n + " > " + k + " & PL.D3 = 0 | Level < 5\n";
        body += "            Set ST0.D4 To ST0.D4 + D" + n + " * 1.5 - (Goal - 1) ^ 2\n";
        body += "            Score (D" + n + " - 1) * Level + 100\n";
        body += "            If Mino.Y < PH.D1 | Spin = 1\n";
        body += "                Set PH.D1 To Mino.Y\n";
        body += "            End\n";
        body += "        Else\n";
        body += "            Set PL.D2 To (D0 = 1) * 100 + (D0 = 2) * 300 + (D0 > 3) * 800\n";
        body += "        End\n";
        body += "        // block " + std::to_string(block) + "\n";
        lines += 12;
    }
    while (lines < kGeneratedLines - baseLines) {
        body += "        Set D0 To D0 + 1\n";
        ++lines;
    }
    script.text.insert(at + anchor.size(), body);
    script.lines = CountLines(script.text);
    return script;
}

enum class Pass { kScan, kParse };

// Reads every token and nothing more, through the store as the parser does.
int32_t ScanOnly(ScriptStore& store)
{
    ScriptTokenValue value;
    while (store.GetScanner().Lex(value) != ScriptTok::EndOfInput) {
    }
    return 0;
}

// One pass over the scripts, each for a fresh player 0 as a starting game;
// only the scan or parse is timed. False, with the reason, when a script does
// not go through cleanly.
bool RunPass(const std::vector<const Script*>& scripts, Pass pass, double& seconds, std::string& failure)
{
    for (const Script* script : scripts) {
        ScriptStore store;
        uint64_t echoed = 0;
        store.GetScanner().SetEchoHook([&echoed](uint8_t) { ++echoed; });
        if (pass == Pass::kScan) {
            store.SetParser(ScanOnly);
        }
        store.SetScript(0, 0, script->text);
        auto listener = std::make_unique<TEManagerListener>(0);
        TEManagerListener::SetCurrent(listener.get());
        const double start = BenchThreadSeconds();
        const bool parsed = store.Parse(0, 0, ScriptSwitches{});
        seconds += BenchThreadSeconds() - start;
        TEManagerListener::SetCurrent(nullptr);
        if (!parsed || echoed != 0 || (pass == Pass::kParse && listener->GetEngine() == nullptr)) {
            failure = script->name + (echoed != 0 ? ": characters no rule takes" : ": does not parse");
            return false;
        }
    }  // the engines are released outside the measured time
    return true;
}

void ScriptBench(benchmark::State& state, std::vector<const Script*> scripts, Pass pass)
{
    uint64_t lines = 0;
    uint64_t bytes = 0;
    for (const Script* script : scripts) {
        lines += script->lines;
        bytes += script->text.size();
    }
    double seconds = 0.0;
    std::string failure;
    for (auto _ : state) {
        double passSeconds = 0.0;
        if (!RunPass(scripts, pass, passSeconds, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(passSeconds);
        seconds += passSeconds;
    }
    const double runs = double(state.iterations());
    state.SetBytesProcessed(int64_t(double(bytes) * runs));
    state.counters["lines_per_s"] = double(lines) * runs / seconds;
    state.counters["bytes_per_s"] = double(bytes) * runs / seconds;
    state.counters["lines"] = double(lines);
    if (pass == Pass::kParse) {
        state.SetLabel("goal 2M lines/s");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    static const std::vector<Script> shipped = ShippedScripts();
    static const Script generated = GeneratedScript();

    std::vector<const Script*> all;
    for (const Script& script : shipped) {
        all.push_back(&script);
    }
    for (Pass pass : {Pass::kParse, Pass::kScan}) {
        const std::string kind = pass == Pass::kParse ? "Parse/" : "Scan/";
        benchmark::RegisterBenchmark((kind + "shipped_all").c_str(), ScriptBench, all, pass)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((kind + generated.name).c_str(), ScriptBench,
                                     std::vector<const Script*>{&generated}, pass)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (const Script& script : shipped) {
            benchmark::RegisterBenchmark((kind + script.name).c_str(), ScriptBench,
                                         std::vector<const Script*>{&script}, pass)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return BenchRunRegistered(argc, argv);
}
