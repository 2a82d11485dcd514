// The key window is a plain window of the window layer; its key events are the
// layer's key messages.
#include "platform/PlatKeyEvents.h"
#include "platform/Win32Messages.h"
#include "platform/Win32Window.h"

#include <SDL.h>

#include <cstdio>

namespace {

// The one key window, shared by all functions here; null before the first opening and after a
// close.
HWND g_window = nullptr;

}  // namespace

// A second call while the window is open succeeds at once and ignores its title and size.
bool PlatKeyWindowOpen(const char* title, int width, int height)
{
    if (IsWindow(g_window)) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        return false;
    }
    PlatWindowDesc desc;
    desc.title = title != nullptr ? title : "";
    desc.x = SDL_WINDOWPOS_CENTERED;
    desc.y = SDL_WINDOWPOS_CENTERED;
    desc.width = width;
    desc.height = height;
    desc.plain = true;
    g_window = PlatCreateWindow(desc);
    Win32WindowRecord* record = PlatWindowRecord(g_window);
    if (record == nullptr) {
        // SDL counts subsystem starts, so the start above has to be paired with a quit on this
        // path too.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (record->sdl != nullptr) {
        SDL_RaiseWindow(record->sdl);
    }
    return true;
}

void PlatKeyWindowClose()
{
    if (!IsWindow(g_window)) {
        return;
    }
    // The window goes first, while the video subsystem it depends on is still running.
    DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void PlatKeyWindowSetTitle(const char* title)
{
    Win32WindowRecord* record = PlatWindowRecord(g_window);
    if (record != nullptr && record->sdl != nullptr && title != nullptr) {
        SDL_SetWindowTitle(record->sdl, title);
    }
}

PlatKeyEventResult PlatNextKeyEvent(PlatKeyEvent& out)
{
    MSG m;
    // The null window filter also takes thread messages, which is how keys arrive when no window
    // has the focus. Messages taken here are not dispatched.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        switch (m.message) {
        case WM_QUIT:
        // A close request is only reported; the window stays until PlatKeyWindowClose.
        case WM_CLOSE:
            return PlatKeyEventResult::Quit;
        case WM_KEYDOWN:
        // Windows sends the SYS forms for keys pressed with Alt and for F10, so both forms count
        // as plain keys.
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            out.virtualKey = int(m.wParam);
            out.down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
            return PlatKeyEventResult::Key;
        default:
            break;
        }
    }
    return PlatKeyEventResult::None;
}
