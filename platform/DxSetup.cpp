/*
 * Answers the DirectX version query by briefly starting SDL's controller and audio subsystems
 * together with an OpenGL probe, then shutting them down again. A version fixed by a test is
 * returned instead, without touching SDL.
 */
#include "platform/DxSetup.h"

#include <SDL.h>

#include <string>

#include "platform/PlatDxSetupTest.h"
#include "platform/PlatGLProbe.h"

namespace {
bool g_fixed = false;
DWORD g_fixedVersion = 0;
}  // namespace

void PlatSetDirectXVersionForTests(const DWORD* version)
{
    g_fixed = version != nullptr;
    g_fixedVersion = version != nullptr ? *version : 0;
}

int DirectXSetupGetVersion(DWORD* version, DWORD* revision)
{
    if (g_fixed) {
        if (version != nullptr) {
            *version = g_fixedVersion;
        }
        if (revision != nullptr) {
            *revision = 0;
        }
        return 1;
    }
    constexpr Uint32 kParts = SDL_INIT_GAMECONTROLLER | SDL_INIT_AUDIO;
    bool ready = false;
    // SDL counts subsystem starts, so the matching quit below leaves running whatever was already
    // in use.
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
