#include "platform/Win32Keyboard.h"
#include "platform/PlatDialogModel.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/PlatKeys.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace {

std::mutex g_fakeGuard;
bool g_fakeOn = false;
uint8_t g_fakeState[kVirtualKeyCount];

}  // namespace

void PlatSetFakeKeyboardState(const uint8_t* state)
{
    std::lock_guard<std::mutex> g(g_fakeGuard);
    g_fakeOn = state != nullptr;
    if (g_fakeOn) {
        std::memcpy(g_fakeState, state, sizeof g_fakeState);
    }
}

BOOL GetKeyboardState(uint8_t* keyState)
{
    if (keyState == nullptr) {
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> g(g_fakeGuard);
        if (g_fakeOn) {
            std::memcpy(keyState, g_fakeState, kVirtualKeyCount);
            return TRUE;
        }
    }
    std::memset(keyState, 0, kVirtualKeyCount);
    // SDL keeps both tables whether or not its video part runs; before it runs
    // they say that nothing is down and Caps Lock is off.
    int scancodes = 0;
    const Uint8* down = SDL_GetKeyboardState(&scancodes);
    for (int sc = 0; down != nullptr && sc < scancodes; ++sc) {
        if (down[sc] != 0) {
            const int vk = PlatVirtualKeyOfScancode(sc);
            if (vk > 0 && vk < kVirtualKeyCount) {
                keyState[vk] |= 0x80;
            }
        }
    }
    // Keys the dialog view or a test's script gave a dialog.
    PlatDlgKeysDown(keyState);
    if ((SDL_GetModState() & KMOD_CAPS) != 0) {
        keyState[20] |= 0x01;
    }
    return TRUE;
}
