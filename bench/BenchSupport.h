// What the benchmark programs share: the shipped scripts' folder, reading a
// file whole, and the main of a program that registers its benchmarks at run
// time.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::filesystem::path BenchScriptsFolder()
{
    return std::filesystem::path(VX_SOURCE_DIR) / "assets" / "SCRIPTS";
}

// The bytes of a file; empty when there is none.
inline std::string BenchReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the benchmarks registered so far with the command line's options.
inline int BenchRunRegistered(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
