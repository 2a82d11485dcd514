#include "platform/PlatGLProbe.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

constexpr unsigned kGlRenderer = 0x1F01;
using GetStringFn = const unsigned char* (*)(unsigned name);

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Once a probe has loaded the GL driver, it stays for the rest of the process
// (one more user of SDL's video and of its GL library): the later renderer
// needs it anyway, and a driver unloaded at the end of each probe would cost
// its start-up again every time and leave its one-time allocations unreachable.
void KeepGLDriverLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            SDL_GL_LoadLibrary(nullptr);
        }
    });
}

}  // namespace

bool PlatIsSoftwareRenderer(const std::string& renderer)
{
    const std::string name = Lower(renderer);
    for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
        if (name.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool PlatProbeGLRenderer(std::string* renderer)
{
    if (renderer != nullptr) {
        renderer->clear();
    }
    // Subsystems count their users, so this leaves a caller's video running.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    KeepGLDriverLoaded();
    bool found = false;
    SDL_GL_ResetAttributes();
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window != nullptr) {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context != nullptr) {
            auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned char* text = getString != nullptr ? getString(kGlRenderer) : nullptr;
            if (text != nullptr) {
                found = true;
                if (renderer != nullptr) {
                    *renderer = reinterpret_cast<const char*>(text);
                }
            }
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return found;
}
