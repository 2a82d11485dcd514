// What texture and blit-source data share: where their pixels come from, the
// system-memory surfaces they keep them in, and the copy of pixel data into
// such a surface (and its mipmap chain) through Lock.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/render/NiPixelData.h"
#include "platform/DxDraw.h"

// The image of a texture or blit source: read from its platform path by the
// current translator when it names a file, else its own pixel data.
NiRefPtr<NiPixelData> NiDX7SourcePixels(const char* fileName, const char* platformPath, NiPixelData* own);

// A surface of level 0's size in the layout, with `levels` levels (a mipmap
// chain from 2 on), with the given memory and kind caps. Null on failure.
IDirectDrawSurface7* NiDX7MakeMemorySurface(IDirectDraw7* directDraw, const NiPixelLayout& layout, uint32_t width,
                                            uint32_t height, uint32_t levels, DWORD caps);

// Copies the image's levels into the surface and the levels attached to it,
// as far as both go; a palettized image's entries go to each level's palette.
void NiDX7FillSurface(IDirectDrawSurface7* surface, const NiPixelData& image);

// The chain's next level (a new reference) or null; the given one is released.
IDirectDrawSurface7* NiDX7NextLevel(IDirectDrawSurface7* level);
