// Hooks that let tests drive the platform layer: a fake clock and a recorder of
// message boxes. Game code never calls these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// While the fake clock is on, timeGetTime and the performance counter (1 MHz)
// read the fake time, which only PlatAdvanceFakeClock moves.
void PlatUseFakeClock(bool on, uint32_t startMs = 0);
void PlatAdvanceFakeClock(uint32_t ms);
bool PlatFakeClockOn();

// Every message box is handed to the hook instead of being shown while one is set.
using PlatMessageBoxHook = std::function<void(const std::string& text, const std::string& caption)>;
void PlatSetMessageBoxHook(PlatMessageBoxHook hook);
// A hook that also answers: it gets the box's type (MB_ flags) and returns the
// button pressed. While set, it takes every box before the recorder above.
using PlatMessageBoxAnswerHook =
    std::function<int(const std::string& text, const std::string& caption, uint32_t type)>;
void PlatSetMessageBoxAnswerHook(PlatMessageBoxAnswerHook hook);

// True when no display is to be used: SDL_VIDEODRIVER is offscreen or dummy,
// VX_HEADLESS is set, or there is no DISPLAY or WAYLAND_DISPLAY.
bool PlatHeadless();
