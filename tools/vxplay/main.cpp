// vxplay [--config INI] TIMELINE [TRACE]: plays the timeline's game headless
// and writes the message trace to TRACE, or to the standard output. The
// configuration is the named INI file, else the run folder's VXConfig.INI as
// the game reads it (the defaults when there is none). Parse errors of the
// script and the engines' log lines go to the log, _LOG/PClog.txt under the
// working folder (when that folder exists). Exit code 0 when a game ran, 1 for
// a bad command line or timeline, 2 when no game could start.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/BUtlLog.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"

namespace {

bool ReadFile(const std::filesystem::path& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string configPath;
    if (argc >= 3 && std::string(argv[1]) == "--config") {
        configPath = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vxplay [--config INI] TIMELINE [TRACE]\n");
        return 1;
    }
    const std::filesystem::path timelinePath = argv[1];
    std::string timelineText;
    if (!ReadFile(timelinePath, &timelineText)) {
        std::fprintf(stderr, "vxplay: cannot read %s\n", argv[1]);
        return 1;
    }
    PlayTimeline timeline;
    std::string error;
    if (!timeline.Parse(timelineText, &error) || !timeline.Check(&error)) {
        std::fprintf(stderr, "vxplay: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string script;
    if (!timeline.scriptPath.empty()) {
        const std::filesystem::path scriptPath = timelinePath.parent_path() / timeline.scriptPath;
        if (!ReadFile(scriptPath, &script) || script.empty()) {
            std::fprintf(stderr, "vxplay: cannot read the script %s\n", scriptPath.string().c_str());
            return 1;
        }
    }
    std::ofstream file;
    if (argc == 3) {
        file.open(argv[2], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "vxplay: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    GetLog()->SetChannel(BUtlLog::kFileChannel, 0);
    PlayHarness harness(argc == 3 ? static_cast<std::ostream&>(file) : std::cout);
    if (!harness.ReadConfiguration(configPath, &error)) {
        std::fprintf(stderr, "vxplay: %s\n", error.c_str());
        return 1;
    }
    if (!harness.Start(timeline, script)) {
        return 2;
    }
    harness.Run();
    return 0;
}
