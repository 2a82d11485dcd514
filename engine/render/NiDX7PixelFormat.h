// DirectDraw pixel formats and the engine's pixel layouts, each way.
#pragma once

#include "platform/DxDraw.h"

#include "engine/render/NiPixelLayout.h"

// PALETTEINDEXED8 wins; then RGB masks (no alpha with ZPIXELS); then the
// DXT codes. Anything else keeps the preset: the palettised layout.
NiPixelLayout NiDX7PixelLayoutFromDDPF(const DDPIXELFORMAT& format);
// The same, from the surface's description; the preset when it has none.
NiPixelLayout NiDX7PixelLayoutFromSurface(IDirectDrawSurface7* surface);
void NiDX7DDPFFromPixelLayout(const NiPixelLayout& layout, DDPIXELFORMAT* format);
