/*
 * Holds what the upper layers install, and supplies a keyboard and a stopwatch when they have not.
 */
#include "shell/input/InputSeams.h"

#include <memory>

#include "foundation/BUtlStopwatch.h"
#include "shell/input/NiKeyboard.h"

namespace {

NiKeyboard* g_keyboard = nullptr;
HINSTANCE g_instance = nullptr;
HWND g_mainWindow = nullptr;

NiKeyboard* OwnKeyboard()
{
    // Built at the first request that finds no installed keyboard and kept until the program ends,
    // so switching back returns the same key state.
    static std::unique_ptr<NiKeyboard> own = std::make_unique<NiKeyboard>();
    return own.get();
}

}  // namespace

NiKeyboard* GetInputKeyboard() { return g_keyboard != nullptr ? g_keyboard : OwnKeyboard(); }
void SetInputKeyboard(NiKeyboard* keyboard) { g_keyboard = keyboard; }

HINSTANCE GetInputAppInstance() { return g_instance; }
void SetInputAppInstance(HINSTANCE instance) { g_instance = instance; }
HWND GetInputMainWindow() { return g_mainWindow; }
void SetInputMainWindow(HWND window) { g_mainWindow = window; }

uint32_t InputStopwatchMs()
{
    BUtlStopwatch* stopwatch = GetGlobalStopwatch();
    if (stopwatch == nullptr) {
        stopwatch = CreateGlobalStopwatch();
    }
    return stopwatch->GetElapsedMs();
}
