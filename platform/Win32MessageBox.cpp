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
PlatMessageBoxAnswerHook g_answerHook;

bool YesNo(UINT type) { return (type & 0xF) == MB_YESNO; }

// What a box answers when nobody can press a button: the choice that changes nothing.
int UnattendedAnswer(UINT type) { return YesNo(type) ? IDNO : IDOK; }

Uint32 SdlFlags(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Returns 0 when SDL could not show the box.
int ShowOnDisplay(const char* text, const char* caption, UINT type)
{
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"},
    };
    SDL_MessageBoxData data{};
    data.flags = SdlFlags(type);
    data.title = caption;
    data.message = text;
    data.numbuttons = YesNo(type) ? 2 : 1;
    data.buttons = YesNo(type) ? yesNo : ok;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        return 0;
    }
    // Closing the box without a button is its escape answer.
    return pressed > 0 ? pressed : UnattendedAnswer(type);
}

}  // namespace

void PlatSetMessageBoxHook(PlatMessageBoxHook hook)
{
    std::lock_guard<std::mutex> g(g_hookGuard);
    g_hook = std::move(hook);
}

void PlatSetMessageBoxAnswerHook(PlatMessageBoxAnswerHook hook)
{
    std::lock_guard<std::mutex> g(g_hookGuard);
    g_answerHook = std::move(hook);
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
    // The hooks run unlocked: an answering hook may well show a dialog or a box itself.
    PlatMessageBoxAnswerHook answer;
    PlatMessageBoxHook record;
    {
        std::lock_guard<std::mutex> g(g_hookGuard);
        answer = g_answerHook;
        record = g_hook;
    }
    if (answer) {
        return answer(t, c, type);
    }
    if (record) {
        record(t, c);
        return UnattendedAnswer(type);
    }
    if (!PlatHeadless()) {
        const int pressed = ShowOnDisplay(t, c, type);
        if (pressed != 0) {
            return pressed;
        }
    }
    std::fprintf(stderr, "[%s] %s\n", c, t);
    return UnattendedAnswer(type);
}
