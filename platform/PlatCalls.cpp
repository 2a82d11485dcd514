// Recorder and fault table of the stand-ins.
#include "platform/PlatCalls.h"

#include <cstdarg>
#include <cstdio>

namespace {

// An armed fault with its own call counter. It is due while seen lies in nth up to, but not
// including, nth + times: nth 3 and times 2 hit the third and fourth calls.
struct Fault {
    std::string name;
    uint32_t seen = 0;
    uint32_t nth = 1;
    uint32_t times = 1;
    HRESULT result = 0;
};

bool g_recording = false;
std::vector<std::string> g_lines;
std::vector<Fault> g_faults;

}  // namespace

void PlatRecorderStart()
{
    g_lines.clear();
    g_recording = true;
}

// The lines stay readable until the next start clears them.
void PlatRecorderStop() { g_recording = false; }

bool PlatRecorderOn() { return g_recording; }

const std::vector<std::string>& PlatRecorderLines() { return g_lines; }

size_t PlatRecorderCount(const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& line : g_lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            ++n;
        }
    }
    return n;
}

void PlatRecorderAdd(std::string line)
{
    if (g_recording) {
        g_lines.push_back(std::move(line));
    }
}

void PlatFailCall(const std::string& name, uint32_t nth, HRESULT result, uint32_t times)
{
    Fault f;
    f.name = name;
    f.nth = nth == 0 ? 1 : nth;
    f.times = times;
    f.result = result;
    g_faults.push_back(f);
}

void PlatClearFaults() { g_faults.clear(); }

bool PlatFaultDue(const char* name, HRESULT* result)
{
    // Most calls run with no fault armed: keep them cheap.
    if (g_faults.empty()) {
        return false;
    }
    bool due = false;
    for (Fault& f : g_faults) {
        if (f.name != name) {
            continue;
        }
        // Every fault of this name counts the call, even when an earlier one already answers it;
        // the first armed supplies the result. Spent faults stay in the list until
        // PlatClearFaults.
        ++f.seen;
        if (!due && f.seen >= f.nth && f.seen < f.nth + f.times) {
            due = true;
            *result = f.result;
        }
    }
    return due;
}

std::string PlatFormat(const char* format, ...)
{
    // Longer text is cut to 511 characters plus the terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
