// The translator the application installs: the BMP, DDS, SGI, Targa and scene-file
// readers, conversion between pixel layouts by row converters, mipmap chains by a
// 2 x 2 box filter and bump offsets from height images.
//
// Conversion truncates everywhere: a channel of c bits packs the top c bits of its
// byte and unpacks with its low bits zero. Layouts with a channel wider than 8
// bits are not converted.
#pragma once

#include "engine/core/NiTexture.h"
#include "engine/render/NiBMPReader.h"
#include "engine/render/NiDDSReader.h"
#include "engine/render/NiDXTDecoder.h"
#include "engine/render/NiImageTranslator.h"
#include "engine/render/NiSGIReader.h"
#include "engine/render/NiTGAReader.h"

class NiFileImageTranslator : public NiImageTranslator {
public:
    // The device layouts the translator produces (red low / red high: where the red
    // channel lies in the pixel).
    static const NiPixelLayout RGB555_REDLOW;
    static const NiPixelLayout RGBA1555_REDLOW;
    static const NiPixelLayout RGB565_REDHIGH;
    static const NiPixelLayout RGBA1555_REDHIGH;
    static const NiPixelLayout RGBA4444_REDHIGH;
    static const NiPixelLayout RGB888_REDHIGH;
    static const NiPixelLayout RGBA8888_REDHIGH;

    // Reader list: BMP, DDS, SGI, Targa, then the scene-file reader.
    NiFileImageTranslator();

    bool CanConvert(const NiPixelLayout& source, const NiPixelLayout& target) override;
    // DXT sources are decoded first when the target is of another kind; with
    // mipmaps asked for, a one-level image gets its full chain; bump targets get
    // offsets from the heights; then the levels are converted into the reuse pixel
    // data when it has the target layout and fits, else into new pixel data.
    NiRefPtr<NiPixelData> Convert(NiPixelData* source, const NiPixelLayout& target, NiPixelData* reuse,
                                  bool mipmaps) override;

    // Level -1: every level of the target (the source must have at least as many);
    // else that level, which both must have. Sizes and levels are checked before
    // anything is written; false for a pair of layouts without a converter.
    virtual bool ConvertInto(NiPixelData& target, const NiPixelData& source, int32_t level);
    // The layout for the texture's preferences; null for a pixel-layout preference
    // without one. Alpha counts when wanted and the alpha preference is not NONE.
    virtual const NiPixelLayout* LayoutForPrefs(const NiTexture::FormatPrefs& prefs, bool alpha);
    // The device-style layout: palettes stay palettes, else 16-bit layouts for the
    // 16-bit and compressed preferences and 32-bit ones otherwise.
    virtual const NiPixelLayout* DeviceLayoutForPrefs(const NiTexture::FormatPrefs& prefs, bool alpha);

    // The chain in RGB24 (from PAL8 or RGB24) or RGBA32 (from PALALPHA8 or RGBA32);
    // null for other sources. A reuse pixel data of the chain's layout and more than
    // one level is filled.
    NiRefPtr<NiPixelData> MakeMipmaps(const NiPixelData& source, NiPixelData* reuse);
    // BUMP16 from RGB24, BUMPLUMA32 (the alpha byte third) from RGBA32, every
    // level; null for other sources.
    static NiRefPtr<NiPixelData> MakeBumpOffsets(const NiPixelData& source);

private:
    NiDXTDecoder m_kDecoder;
    NiBMPReader m_kBMPReader;
    NiDDSReader m_kDDSReader;
    NiSGIReader m_kSGIReader;
    NiTGAReader m_kTGAReader;
};
