// Prints each message a real window gets, as its window procedure sees it:
// keys, characters, the mouse, focus, moves, sizes and the close. When the
// time is up the program asks its own window to close, so the close path is
// seen too.
#include "platform/Win32Messages.h"
#include "platform/Win32Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A message without a name here still shows its number, which LogProc prints beside the text.
const char* NameOf(UINT message)
{
    switch (message) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    default: return "message";
    }
}

// Logs first, then leaves everything but WM_DESTROY to the default procedure. For WM_CLOSE that
// destroys the window, which brings WM_DESTROY here; the quit message posted then ends the loop in
// main.
LRESULT LogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam is cut to 32 bits before widening, so -1 prints as 0xffffffff and keeps the column
    // width.
    std::printf("%8u ms  %-15s 0x%04x  wParam 0x%08llx  lParam 0x%08llx\n", unsigned(timeGetTime()),
                NameOf(message), message, static_cast<unsigned long long>(wParam),
                static_cast<unsigned long long>(static_cast<uint32_t>(lParam)));
    // Flushed line by line, so a log sent to a pipe or file keeps up with the window.
    std::fflush(stdout);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    // 0 means no time limit: the window stays until someone closes it.
    int seconds = 0;
    // Stops one short of the end, so a last --seconds without a value is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[i + 1]);
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "No display: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("video driver: %s\n", SDL_GetCurrentVideoDriver());
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = "vxwinlog";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "vxwinlog", "vxwinlog: keys, mouse, close", WS_CAPTION | WS_SYSMENU, 100, 100,
                                  480, 240, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "The window could not be made\n");
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    const DWORD end = timeGetTime() + DWORD(seconds) * 1000u;
    bool closeAsked = false;
    MSG m;
    for (;;) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            // PeekMessageA reports WM_QUIT like any other message, so the loop has to look for it
            // itself.
            if (m.message == WM_QUIT) {
                break;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
            // Empties the queue before the clock is looked at or the loop sleeps.
            continue;
        }
        // The signed difference survives the wrap of the millisecond counter: with end at 0x100
        // and the time at 0xFFFFFF00 it is -512, so not yet due. closeAsked keeps the request to
        // one.
        if (seconds > 0 && !closeAsked && int32_t(timeGetTime() - end) >= 0) {
            std::printf("time is up: asking the window to close\n");
            PostMessageA(window, WM_CLOSE, 0, 0);
            closeAsked = true;
        }
        Sleep(5);
    }
    std::printf("WM_QUIT: done\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}
