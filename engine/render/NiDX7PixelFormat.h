// DirectDraw pixel formats and the engine's pixel layouts, each way.
#pragma once

#include "platform/DxDraw.h"

// The DirectX 7 classes describe their surfaces with the engine's pixel
// layouts; they build once that class is in the tree.
#if __has_include("engine/render/NiPixelLayout.h")
#define NI_DX7_PIXEL_LAYOUTS 1
#include "engine/render/NiPixelLayout.h"

// PALETTEINDEXED8 wins; then RGB masks (no alpha with ZPIXELS); then the
// DXT codes. Anything else keeps the preset: the palettised layout.
NiPixelLayout NiDX7PixelLayoutFromDDPF(const DDPIXELFORMAT& format);
// The same, from the surface's description; the preset when it has none.
NiPixelLayout NiDX7PixelLayoutFromSurface(IDirectDrawSurface7* surface);
void NiDX7DDPFFromPixelLayout(const NiPixelLayout& layout, DDPIXELFORMAT* format);

#else
#define NI_DX7_PIXEL_LAYOUTS 0
#endif
