/*
 * Translates between DirectDraw pixel formats and the engine's pixel layouts. Reading a format
 * tests its flags before its four-character code, and the surface variant fetches the description
 * and passes its format through the same tests. Writing goes the other way and fills the caller's
 * structure from a layout.
 */
#include "engine/render/NiDX7PixelFormat.h"


#include <cstring>

NiPixelLayout NiDX7PixelLayoutFromDDPF(const DDPIXELFORMAT& format)
{
    // DirectDraw's palettised formats carry DDPF_RGB as well, just as the writer below sets both,
    // so this test has to come before the RGB one; otherwise an 8-bit palette format would be read
    // as colour masks.
    if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        return NiPixelLayout(false);
    }
    if ((format.dwFlags & DDPF_RGB) != 0) {
        // In DDPIXELFORMAT the alpha mask shares its storage with the z mask, so with ZPIXELS the
        // field does not hold alpha bits.
        const uint32_t alpha = (format.dwFlags & DDPF_ZPIXELS) != 0 ? 0 : format.dwRGBAlphaBitMask;
        return NiPixelLayout(format.dwRBitMask, format.dwGBitMask, format.dwBBitMask, alpha, format.dwRGBBitCount);
    }
    if (format.dwFourCC == MakeFourCC('D', 'X', 'T', '1')) {
        return NiPixelLayout(NiPixelLayout::DXT1);
    }
    if (format.dwFourCC == MakeFourCC('D', 'X', 'T', '3')) {
        return NiPixelLayout(NiPixelLayout::DXT3);
    }
    if (format.dwFourCC == MakeFourCC('D', 'X', 'T', '5')) {
        return NiPixelLayout(NiPixelLayout::DXT5);
    }
    return NiPixelLayout();
}

NiPixelLayout NiDX7PixelLayoutFromSurface(IDirectDrawSurface7* surface)
{
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    // DirectDraw rejects a description whose size field is not filled in.
    desc.dwSize = sizeof desc;
    if (surface == nullptr || FAILED(surface->GetSurfaceDesc(&desc))) {
        return NiPixelLayout();
    }
    return NiDX7PixelLayoutFromDDPF(desc.ddpfPixelFormat);
}

void NiDX7DDPFFromPixelLayout(const NiPixelLayout& layout, DDPIXELFORMAT* format)
{
    std::memset(format, 0, sizeof *format);
    format->dwSize = sizeof *format;
    switch (layout.GetKind()) {
    case NiPixelLayout::DXT1:
        format->dwFlags = DDPF_FOURCC;
        format->dwFourCC = MakeFourCC('D', 'X', 'T', '1');
        return;
    case NiPixelLayout::DXT3:
        format->dwFlags = DDPF_FOURCC;
        format->dwFourCC = MakeFourCC('D', 'X', 'T', '3');
        return;
    case NiPixelLayout::DXT5:
        format->dwFlags = DDPF_FOURCC;
        format->dwFourCC = MakeFourCC('D', 'X', 'T', '5');
        return;
    default:
        break;
    }
    format->dwFlags = DDPF_RGB;
    if (layout.IsPalettized()) {
        format->dwFlags |= DDPF_PALETTEINDEXED8;
    } else if (layout.AlphaMask() != 0) {
        format->dwFlags |= DDPF_ALPHAPIXELS;
    }
    format->dwRGBBitCount = layout.BitsPerPixel();
    format->dwRBitMask = layout.RedMask();
    format->dwGBitMask = layout.GreenMask();
    format->dwBBitMask = layout.BlueMask();
    format->dwRGBAlphaBitMask = layout.AlphaMask();
}

