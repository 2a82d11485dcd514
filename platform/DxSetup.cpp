#include "platform/DxSetup.h"

#include <SDL.h>

#include <string>

#include "platform/PlatGLProbe.h"

int DirectXSetupGetVersion(DWORD* version, DWORD* revision)
{
    constexpr Uint32 kParts = SDL_INIT_GAMECONTROLLER | SDL_INIT_AUDIO;
    bool ready = false;
    if (SDL_InitSubSystem(kParts) == 0) {
        std::string renderer;
        ready = PlatProbeGLRenderer(&renderer);
        SDL_QuitSubSystem(kParts);
    }
    if (version != nullptr) {
        *version = ready ? PLAT_DIRECTX8_VERSION : 0;
    }
    if (revision != nullptr) {
        *revision = 0;
    }
    return 1;
}
