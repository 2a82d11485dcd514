#include "platform/PlatKeyEvents.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/PlatKeys.h"

#include <SDL.h>

#include <cstdio>

namespace {

SDL_Window* g_window = nullptr;

bool EventsUp()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

}  // namespace

bool PlatKeyWindowOpen(const char* title, int width, int height)
{
    if (g_window != nullptr) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        return false;
    }
    g_window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_SHOWN);
    if (g_window == nullptr) {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_RaiseWindow(g_window);
    return true;
}

void PlatKeyWindowClose()
{
    if (g_window == nullptr) {
        return;
    }
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void PlatKeyWindowSetTitle(const char* title)
{
    if (g_window != nullptr && title != nullptr) {
        SDL_SetWindowTitle(g_window, title);
    }
}

bool PlatInjectKeyEvent(int sdlScancode, bool down)
{
    if (!EventsUp()) {
        return false;
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdlScancode));
    e.key.windowID = g_window != nullptr ? SDL_GetWindowID(g_window) : 0;
    return SDL_PushEvent(&e) == 1;
}

PlatKeyEventResult PlatNextKeyEvent(PlatKeyEvent& out)
{
    if (!EventsUp()) {
        return PlatKeyEventResult::None;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            return PlatKeyEventResult::Quit;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                return PlatKeyEventResult::Quit;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.virtualKey = PlatVirtualKeyOfScancode(e.key.keysym.scancode);
            out.down = e.type == SDL_KEYDOWN;
            return PlatKeyEventResult::Key;
        default:
            break;
        }
    }
    return PlatKeyEventResult::None;
}
