/*
 * Turns image data into DirectDraw surfaces that hold a copy of it. One function picks the image,
 * one creates a surface with an optional mipmap chain, and the filler locks each level in turn and
 * copies the pixels in. The filler walks the chain through the next-level helper, which consumes
 * the reference it is given, so at most one level is held between steps. Failures come back as
 * null or skip a level; nothing is reported.
 */
#include "engine/render/NiDX7SurfaceFill.h"

#include <cstring>

#include "engine/render/NiDX7PaletteData.h"
#include "engine/render/NiDX7PixelFormat.h"
#include "engine/render/NiImageTranslator.h"

NiRefPtr<NiPixelData> NiDX7SourcePixels(const char* fileName, const char* platformPath, NiPixelData* own)
{
    if (fileName != nullptr) {
        return NiImageTranslator::Current()->ReadImageFile(platformPath, nullptr);
    }
    return own;
}

IDirectDrawSurface7* NiDX7MakeMemorySurface(IDirectDraw7* directDraw, const NiPixelLayout& layout, uint32_t width,
                                            uint32_t height, uint32_t levels, DWORD caps)
{
    if (directDraw == nullptr || width == 0 || height == 0) {
        return nullptr;
    }
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    NiDX7DDPFFromPixelLayout(layout, &desc.ddpfPixelFormat);
    desc.ddsCaps.dwCaps = caps;
    // A single level stays a plain surface: with levels at 1 neither the count nor the mipmap caps
    // are set.
    if (levels >= 2) {
        desc.dwFlags |= DDSD_MIPMAPCOUNT;
        desc.dwMipMapCount = levels;
        desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr))) {
        return nullptr;
    }
    return surface;
}

IDirectDrawSurface7* NiDX7NextLevel(IDirectDrawSurface7* level)
{
    DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7* next = nullptr;
    // The lookup fails past the last level, which is how a walk ends. It has to come before the
    // release, since it goes through the level being given up.
    if (FAILED(level->GetAttachedSurface(&caps, &next))) {
        next = nullptr;
    }
    level->Release();
    return next;
}

void NiDX7FillSurface(IDirectDrawSurface7* surface, const NiPixelData& image)
{
    if (surface == nullptr) {
        return;
    }
    PALETTEENTRY entries[NiPalette::kEntries];
    if (image.Palette() != nullptr) {
        NiDX7PaletteData::DeviceEntries(*image.Palette(), entries);
    }
    // Balances the release the first step along the chain makes, so the caller's own reference
    // survives.
    surface->AddRef();
    IDirectDrawSurface7* level = surface;
    for (uint32_t i = 0; i < image.LevelCount() && level != nullptr; ++i, level = NiDX7NextLevel(level)) {
        IDirectDrawPalette* palette = nullptr;
        if (image.Palette() != nullptr && SUCCEEDED(level->GetPalette(&palette)) && palette != nullptr) {
            palette->SetEntries(0, 0, NiPalette::kEntries, entries);
            palette->Release();
        }
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        if (FAILED(level->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)) || desc.lpSurface == nullptr) {
            // Only this level is left unfilled; the loop's step still moves on to the next.
            continue;
        }
        auto* to = static_cast<uint8_t*>(desc.lpSurface);
        const uint8_t* from = image.LevelPixels(i);
        if ((desc.dwFlags & DDSD_PITCH) != 0) {
            const uint32_t rows = desc.dwHeight < image.Height(i) ? desc.dwHeight : image.Height(i);
            const uint32_t width = desc.dwWidth < image.Width(i) ? desc.dwWidth : image.Width(i);
            const size_t rowBytes = size_t(width) * image.BytesPerPixel();
            // Source rows are packed at the image's width, while the surface's rows lie lPitch
            // apart, so each is copied alone. At 4 bytes a pixel, an image 5 wide into a surface 4
            // wide copies 16 bytes a row and steps 20 in the source.
            const size_t stride = size_t(image.Width(i)) * image.BytesPerPixel();
            for (uint32_t y = 0; y < rows; ++y) {
                std::memcpy(to + size_t(y) * size_t(desc.lPitch), from + y * stride, rowBytes);
            }
        } else {
            // Block-compressed: the level in one piece, as far as the surface holds.
            const uint32_t bytes = image.LevelSize(i);
            std::memcpy(to, from, (desc.dwFlags & DDSD_LINEARSIZE) != 0 && desc.dwLinearSize < bytes
                                      ? desc.dwLinearSize
                                      : bytes);
        }
        level->Unlock(nullptr);
    }
    // A chain longer than the image leaves the loop still holding a level.
    if (level != nullptr) {
        level->Release();
    }
}
