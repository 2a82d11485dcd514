// Message boxes: SDL2's box when a display is there, otherwise stderr.
#include "platform/PlatTest.h"
#include "platform/Win32.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::mutex g_hookGuard;
PlatMessageBoxHook g_hook;
}  // namespace

void PlatSetMessageBoxHook(PlatMessageBoxHook hook)
{
    std::lock_guard<std::mutex> g(g_hookGuard);
    g_hook = std::move(hook);
}

bool PlatHeadless()
{
    if (std::getenv("VX_HEADLESS") != nullptr) {
        return true;
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return true;
    }
    return std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT type)
{
    const char* t = text != nullptr ? text : "";
    const char* c = caption != nullptr ? caption : "";
    {
        std::lock_guard<std::mutex> g(g_hookGuard);
        if (g_hook) {
            g_hook(t, c);
            return IDOK;
        }
    }
    if (!PlatHeadless()) {
        const Uint32 flags = (type & MB_ICONHAND) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(flags, c, t, nullptr) == 0) {
            return IDOK;
        }
    }
    std::fprintf(stderr, "[%s] %s\n", c, t);
    return IDOK;
}
