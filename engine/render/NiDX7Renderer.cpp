#include "engine/render/NiDX7Renderer.h"

#include <cstdio>
#include <cstring>

#include "foundation/BUtlLog.h"

namespace {

// Shared by every renderer; one thread, so unguarded.
char g_lastError[NiDX7Renderer::kLastErrorChars] = "";

void PrintLine(const char* prefix, const char* text)
{
    if (text == nullptr) {
        return;
    }
    char line[NiDX7Renderer::kLineChars];
    // Room for the prefix, the newline and the terminator; the text takes the rest.
    const int room = int(sizeof line) - int(std::strlen(prefix)) - 2;
    std::snprintf(line, sizeof line, "%s%.*s\n", prefix, room, text);
    GetLog()->Printf("%s", line);
}

}  // namespace

void NiDX7Renderer::TraceMessage(const char* text) { PrintLine("NI D3D Renderer: ", text); }

void NiDX7Renderer::WarningMessage(const char* text) { PrintLine("NI D3D Renderer WARNING: ", text); }

void NiDX7Renderer::ErrorMessage(const char* text)
{
    PrintLine("NI D3D Renderer ERROR: ", text);
    std::snprintf(g_lastError, sizeof g_lastError, "%s", text != nullptr ? text : "");
}

const char* NiDX7Renderer::LastErrorText() { return g_lastError; }
