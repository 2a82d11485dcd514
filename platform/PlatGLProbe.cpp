#include "platform/PlatGLProbe.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr unsigned kGlRenderer = 0x1F01;
using GetStringFn = const unsigned char* (*)(unsigned name);

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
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
