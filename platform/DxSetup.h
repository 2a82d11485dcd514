// The DirectX setup library's version query. What the game needs of DirectX 8
// here is SDL's video with OpenGL, its game controllers and its audio: when all
// three start, the answer is DirectX 8.0's version, else 0.
#pragma once

#include "platform/Win32.h"

constexpr DWORD PLAT_DIRECTX8_VERSION = 0x00040008;

// Always succeeds (nonzero); version and revision are 0 when something is missing.
int DirectXSetupGetVersion(DWORD* version, DWORD* revision);
