// The command line as the entry point reads it from cmdline.txt: any bytes up
// to 1023 of them, line ends as blanks. Every argument must lie in the copy and
// every lookup must keep its promise.
#include "shell/app/AppCommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size < 1023 ? size : 1023);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    AppCommandLine line(text.c_str());
    const char* copy = line.Arg(0);
    const size_t length = std::strlen(text.c_str());
    for (int32_t i = 1; i < line.ArgCount(); ++i) {
        const char* arg = line.Arg(i);
        if (copy == nullptr || arg < copy || arg > copy + length || std::strlen(arg) > length) {
            std::abort();
        }
    }
    static const char* const kOptions[] = {"full", "refrast", "dx7", "dx8", "opengl", ""};
    for (const char* option : kOptions) {
        for (int32_t found = line.FindOption(option); found != 0; found = line.FindOption(option)) {
            if (found < 1 || found >= line.ArgCount() || !line.Used(found) || line.Arg(found)[0] != '-' ||
                std::strcmp(line.Arg(found) + 1, option) != 0) {
                std::abort();
            }
        }
    }
    return 0;
}
