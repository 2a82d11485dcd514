#include "engine/render/NiFileImageTranslator.h"

#include <cstring>

const NiPixelLayout NiFileImageTranslator::RGB555_REDLOW(0x001Fu, 0x03E0u, 0x7C00u, 0u, 16u);
const NiPixelLayout NiFileImageTranslator::RGBA1555_REDLOW(0x001Fu, 0x03E0u, 0x7C00u, 0x8000u, 16u);
const NiPixelLayout NiFileImageTranslator::RGB565_REDHIGH(0xF800u, 0x07E0u, 0x001Fu, 0u, 16u);
const NiPixelLayout NiFileImageTranslator::RGBA1555_REDHIGH(0x7C00u, 0x03E0u, 0x001Fu, 0x8000u, 16u);
const NiPixelLayout NiFileImageTranslator::RGBA4444_REDHIGH(0x0F00u, 0x00F0u, 0x000Fu, 0xF000u, 16u);
const NiPixelLayout NiFileImageTranslator::RGB888_REDHIGH(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u, 32u);
const NiPixelLayout NiFileImageTranslator::RGBA8888_REDHIGH(0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 32u);

namespace {

using Kind = NiPixelLayout::Kind;

bool IsKind(const NiPixelLayout& layout, std::initializer_list<Kind> kinds)
{
    for (Kind k : kinds) {
        if (layout.GetKind() == k) {
            return true;
        }
    }
    return false;
}

bool IsDirectKind(const NiPixelLayout& layout)
{
    return IsKind(layout, {NiPixelLayout::RGB, NiPixelLayout::RGBA, NiPixelLayout::BUMP, NiPixelLayout::BUMPLUMA});
}

bool IsBumpKind(const NiPixelLayout& layout)
{
    return IsKind(layout, {NiPixelLayout::BUMP, NiPixelLayout::BUMPLUMA});
}

bool IsColourKind(const NiPixelLayout& layout)
{
    return IsKind(layout, {NiPixelLayout::RGB, NiPixelLayout::RGBA});
}

bool HasWidth(const NiPixelLayout& layout, std::initializer_list<uint32_t> widths)
{
    for (uint32_t bits : widths) {
        if (layout.BitsPerPixel() == bits) {
            return true;
        }
    }
    return false;
}

bool IsPalette8(const NiPixelLayout& layout)
{
    return layout.SameAs(NiPixelLayout::PAL8) || layout.SameAs(NiPixelLayout::PALALPHA8);
}

// A channel wider than a byte cannot be packed from or unpacked into 8-bit values.
bool ChannelsFitBytes(const NiPixelLayout& layout)
{
    for (uint32_t c = 0; c < 4; ++c) {
        if (layout.ChannelBits(c) > 8) {
            return false;
        }
    }
    return true;
}

uint32_t MaskOf(const NiPixelLayout& layout, uint32_t channel)
{
    switch (channel) {
    case NiPixelLayout::RED: return layout.RedMask();
    case NiPixelLayout::GREEN: return layout.GreenMask();
    case NiPixelLayout::BLUE: return layout.BlueMask();
    default: return layout.AlphaMask();
    }
}

// One pixel of a direct layout into another in a single step: each channel is
// unpacked to a byte (low bits zero) and packed again by truncation, which comes
// to keeping the channel's top bits and moving them to the target's place. A
// target alpha without a source alpha is opaque.
struct PixelMap {
    struct Lane {
        uint32_t keep;
        uint32_t left;
        uint32_t right;
        uint32_t mask;
    };
    Lane lanes[4] = {};
    uint32_t laneCount = 0;
    uint32_t constant = 0;

    PixelMap(const NiPixelLayout& source, const NiPixelLayout& target)
    {
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t outMask = MaskOf(target, c);
            if (outMask == 0) {
                continue;
            }
            const uint32_t inMask = MaskOf(source, c);
            if (inMask == 0) {
                if (c == NiPixelLayout::ALPHA) {
                    constant |= outMask;
                }
                continue;
            }
            const int32_t inBits = int32_t(NiPixelLayout::MaskBits(inMask));
            const int32_t outBits = int32_t(NiPixelLayout::MaskBits(outMask));
            const int32_t inShift = int32_t(NiPixelLayout::MaskShift(inMask));
            const int32_t outShift = int32_t(NiPixelLayout::MaskShift(outMask));
            Lane& lane = lanes[laneCount++];
            // Bits of the source channel below the target's width are dropped.
            const int32_t dropped = inBits > outBits ? inBits - outBits : 0;
            lane.keep = uint32_t(inMask & ~((uint64_t(1) << (inShift + dropped)) - 1u));
            const int32_t delta = outShift + outBits - inShift - inBits;
            lane.left = delta > 0 ? uint32_t(delta) : 0;
            lane.right = delta < 0 ? uint32_t(-delta) : 0;
            lane.mask = outMask;
        }
    }

    uint32_t Apply(uint32_t pixel) const
    {
        uint32_t out = constant;
        for (uint32_t i = 0; i < laneCount; ++i) {
            const Lane& l = lanes[i];
            out |= uint32_t(((uint64_t(pixel & l.keep) << l.left) >> l.right) & l.mask);
        }
        return out;
    }
};

template <uint32_t Bytes>
uint32_t LoadPixel(const uint8_t* p)
{
    uint32_t value = p[0];
    if constexpr (Bytes > 1) {
        value |= uint32_t(p[1]) << 8;
    }
    if constexpr (Bytes > 2) {
        value |= uint32_t(p[2]) << 16;
    }
    if constexpr (Bytes > 3) {
        value |= uint32_t(p[3]) << 24;
    }
    return value;
}

template <uint32_t Bytes>
void StorePixel(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    if constexpr (Bytes > 1) {
        p[1] = uint8_t(value >> 8);
    }
    if constexpr (Bytes > 2) {
        p[2] = uint8_t(value >> 16);
    }
    if constexpr (Bytes > 3) {
        p[3] = uint8_t(value >> 24);
    }
}

template <uint32_t In, uint32_t Out>
void MapPixels(const PixelMap& map, const uint8_t* in, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, in += In, out += Out) {
        StorePixel<Out>(out, map.Apply(LoadPixel<In>(in)));
    }
}

template <uint32_t Out>
void LookUpPixels(const uint32_t table[256], const uint8_t* in, uint8_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, out += Out) {
        StorePixel<Out>(out, table[in[i]]);
    }
}

template <uint32_t In>
void MapPixelsFrom(const PixelMap& map, uint32_t outBytes, const uint8_t* in, uint8_t* out, uint32_t count)
{
    switch (outBytes) {
    case 2: MapPixels<In, 2>(map, in, out, count); break;
    case 3: MapPixels<In, 3>(map, in, out, count); break;
    default: MapPixels<In, 4>(map, in, out, count); break;
    }
}

void MapPixelRun(const PixelMap& map, uint32_t inBytes, uint32_t outBytes, const uint8_t* in, uint8_t* out,
                 uint32_t count)
{
    switch (inBytes) {
    case 2: MapPixelsFrom<2>(map, outBytes, in, out, count); break;
    case 3: MapPixelsFrom<3>(map, outBytes, in, out, count); break;
    default: MapPixelsFrom<4>(map, outBytes, in, out, count); break;
    }
}

void LookUpPixelRun(const uint32_t table[256], uint32_t outBytes, const uint8_t* in, uint8_t* out, uint32_t count)
{
    switch (outBytes) {
    case 2: LookUpPixels<2>(table, in, out, count); break;
    case 3: LookUpPixels<3>(table, in, out, count); break;
    default: LookUpPixels<4>(table, in, out, count); break;
    }
}

// How one level is converted, chosen by the source layout and the target's width.
enum class Route { None, Palette, Indices, Direct };

Route RouteFor(const NiPixelLayout& source, const NiPixelLayout& target)
{
    if (!ChannelsFitBytes(source) || !ChannelsFitBytes(target)) {
        return Route::None;
    }
    const bool wide = HasWidth(target, {16, 24, 32});
    if (IsPalette8(source)) {
        if (IsColourKind(target) && wide) {
            return Route::Palette;
        }
        return IsPalette8(target) ? Route::Indices : Route::None;
    }
    if (source.SameAs(NiPixelLayout::RGB24) || source.SameAs(NiPixelLayout::RGBA32)) {
        return wide ? Route::Direct : Route::None;
    }
    if (source.SameAs(NiPixelLayout::BUMP16) || source.SameAs(NiPixelLayout::BUMPLUMA32)) {
        return IsBumpKind(target) && HasWidth(target, {16, 32}) ? Route::Direct : Route::None;
    }
    if (IsColourKind(source) && HasWidth(source, {16, 24, 32}) &&
        (target.SameAs(NiPixelLayout::RGBA32) || target.SameAs(NiPixelLayout::RGB24))) {
        return Route::Direct;
    }
    return Route::None;
}

// The palette as four-byte pixels (red lowest); a palette without alpha is opaque.
const NiPixelLayout kPaletteWithAlpha(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 32u);
const NiPixelLayout kPaletteOpaque(0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0u, 32u);

bool ConvertLevel(NiPixelData& target, const NiPixelData& source, uint32_t level, Route route)
{
    const uint32_t count = source.Width(level) * source.Height(level);
    const uint8_t* in = source.LevelPixels(level);
    uint8_t* out = target.LevelPixels(level);
    const NiPixelLayout& to = target.Layout();
    switch (route) {
    case Route::Palette: {
        const NiPalette* palette = source.Palette();
        if (palette == nullptr) {
            return false;
        }
        const bool alpha = source.Layout().SameAs(NiPixelLayout::PALALPHA8);
        const PixelMap map(alpha ? kPaletteWithAlpha : kPaletteOpaque, to);
        uint32_t table[256];
        for (uint32_t i = 0; i < 256; ++i) {
            const NiPalette::Entry& e = palette->Entries()[i];
            table[i] = map.Apply(uint32_t(e.red) | (uint32_t(e.green) << 8) | (uint32_t(e.blue) << 16) |
                                 (uint32_t(e.alpha) << 24));
        }
        LookUpPixelRun(table, to.BitsPerPixel() / 8, in, out, count);
        return true;
    }
    case Route::Indices:
        std::memcpy(out, in, count);
        return true;
    case Route::Direct:
        MapPixelRun(PixelMap(source.Layout(), to), source.Layout().BitsPerPixel() / 8, to.BitsPerPixel() / 8, in,
                    out, count);
        return true;
    case Route::None: break;
    }
    return false;
}

// The palette of a palettized target made from the source's; every entry of a
// palette gaining alpha is opaque, so no pixel turns transparent by accident.
void GivePalette(NiPixelData& target, const NiPixelData& source)
{
    const NiPalette* from = source.Palette();
    if (from == nullptr) {
        target.SetPalette(nullptr);
        return;
    }
    NiRefPtr<NiPalette> copy = new NiPalette(*from);
    const bool alpha = target.Layout().SameAs(NiPixelLayout::PALALPHA8);
    if (alpha && !source.Layout().SameAs(NiPixelLayout::PALALPHA8)) {
        for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
            copy->Entries()[i].alpha = 0xFF;
        }
    }
    copy->SetHasAlpha(alpha);
    target.SetPalette(copy.Get());
}

}  // namespace

NiFileImageTranslator::NiFileImageTranslator()
{
    m_kReaders = {&m_kBMPReader, &m_kDDSReader, &m_kSGIReader, &m_kTGAReader, &m_kNIFReader};
}

bool NiFileImageTranslator::CanConvert(const NiPixelLayout& source, const NiPixelLayout& target)
{
    if (source.SameAs(target)) {
        return true;
    }
    if (target.IsBlockCompressed() || !ChannelsFitBytes(target)) {
        return false;
    }
    if (target.BitsPerPixel() == 24 && !(target.GreenMask() == 0x0000FF00u &&
                                         (target.RedMask() == 0x000000FFu || target.RedMask() == 0x00FF0000u))) {
        return false;
    }
    const bool wide = HasWidth(target, {16, 24, 32});
    if (IsPalette8(source)) {
        return IsColourKind(target) ? wide : IsPalette8(target);
    }
    if (source.SameAs(NiPixelLayout::BUMP16) || source.SameAs(NiPixelLayout::BUMPLUMA32)) {
        return IsBumpKind(target) && wide;
    }
    if (source.SameAs(NiPixelLayout::RGB24) || source.SameAs(NiPixelLayout::RGBA32) || source.IsBlockCompressed()) {
        return IsDirectKind(target) && wide;
    }
    return false;
}

bool NiFileImageTranslator::ConvertInto(NiPixelData& target, const NiPixelData& source, int32_t level)
{
    if (target.Layout().SameAs(source.Layout())) {
        return CopyInto(target, source, level);
    }
    if (target.Width(0) != source.Width(0) || target.Height(0) != source.Height(0) || target.LevelCount() == 0) {
        return false;
    }
    uint32_t first = 0;
    uint32_t end = target.LevelCount();
    if (level >= 0) {
        first = uint32_t(level);
        end = first + 1;
        if (first >= target.LevelCount() || first >= source.LevelCount()) {
            return false;
        }
    } else if (source.LevelCount() < target.LevelCount()) {
        return false;
    }
    const Route route = RouteFor(source.Layout(), target.Layout());
    if (route == Route::None || (route == Route::Palette && source.Palette() == nullptr)) {
        return false;
    }
    for (uint32_t i = first; i < end; ++i) {
        ConvertLevel(target, source, i, route);
    }
    if (route == Route::Indices) {
        GivePalette(target, source);
    }
    target.RaiseRevision();
    return true;
}

NiRefPtr<NiPixelData> NiFileImageTranslator::MakeMipmaps(const NiPixelData& source, NiPixelData* reuse)
{
    const NiPixelLayout& from = source.Layout();
    const NiPixelLayout* chainLayout = nullptr;
    if (from.SameAs(NiPixelLayout::PAL8) || from.SameAs(NiPixelLayout::RGB24)) {
        chainLayout = &NiPixelLayout::RGB24;
    } else if (from.SameAs(NiPixelLayout::PALALPHA8) || from.SameAs(NiPixelLayout::RGBA32)) {
        chainLayout = &NiPixelLayout::RGBA32;
    } else {
        return nullptr;
    }
    const uint32_t width = source.Width(0);
    const uint32_t height = source.Height(0);
    const uint32_t levels = NiPixelData::LevelCountFor(width, height);
    NiRefPtr<NiPixelData> chain;
    if (reuse != nullptr && reuse->Layout().SameAs(*chainLayout) && reuse->LevelCount() > 1 &&
        reuse->LevelCount() == levels && reuse->Width(0) == width && reuse->Height(0) == height) {
        chain = reuse;
    } else {
        chain = new NiPixelData(width, height, *chainLayout, levels);
        if (chain->LevelCount() != levels) {
            return nullptr;
        }
    }
    if (levels == 0 || !ConvertInto(*chain, source, 0)) {
        return nullptr;
    }
    const uint32_t bytes = chain->BytesPerPixel();
    for (uint32_t level = 1; level < levels; ++level) {
        const uint32_t upWidth = chain->Width(level - 1);
        const uint32_t upHeight = chain->Height(level - 1);
        const uint8_t* up = chain->LevelPixels(level - 1);
        uint8_t* out = chain->LevelPixels(level);
        const uint32_t w = chain->Width(level);
        const uint32_t h = chain->Height(level);
        // In a one-pixel row or column the second pixel summed is the next in memory.
        const uint32_t down = upWidth * bytes;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x, out += bytes) {
                const uint8_t* p = up + (size_t(upHeight > 1 ? 2 * y : y) * upWidth + (upWidth > 1 ? 2 * x : x)) * bytes;
                for (uint32_t c = 0; c < bytes; ++c) {
                    if (upWidth > 1 && upHeight > 1) {
                        out[c] = uint8_t((p[c] + p[c + bytes] + p[c + down] + p[c + down + bytes]) >> 2);
                    } else {
                        out[c] = uint8_t((p[c] + p[c + bytes]) >> 1);
                    }
                }
            }
        }
    }
    chain->RaiseRevision();
    return chain;
}

NiRefPtr<NiPixelData> NiFileImageTranslator::MakeBumpOffsets(const NiPixelData& source)
{
    const bool luma = source.Layout().SameAs(NiPixelLayout::RGBA32);
    if (!luma && !source.Layout().SameAs(NiPixelLayout::RGB24)) {
        return nullptr;
    }
    NiRefPtr<NiPixelData> bump = new NiPixelData(source.Width(0), source.Height(0),
                                                 luma ? NiPixelLayout::BUMPLUMA32 : NiPixelLayout::BUMP16,
                                                 source.LevelCount());
    if (bump->LevelCount() != source.LevelCount()) {
        return nullptr;
    }
    const uint32_t in = source.BytesPerPixel();
    const uint32_t outBytes = bump->BytesPerPixel();
    for (uint32_t level = 0; level < source.LevelCount(); ++level) {
        const uint32_t w = source.Width(level);
        const uint32_t h = source.Height(level);
        const uint8_t* heights = source.LevelPixels(level);
        uint8_t* out = bump->LevelPixels(level);
        auto at = [&](uint32_t x, uint32_t y) { return heights[(size_t(y) * w + x) * in]; };
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x, out += outBytes) {
                // Forward differences; the last column and row look back instead.
                uint8_t du = 0;
                uint8_t dv = 0;
                if (w > 1) {
                    du = x + 1 < w ? uint8_t(at(x + 1, y) - at(x, y)) : uint8_t(at(x, y) - at(x - 1, y));
                }
                if (h > 1) {
                    dv = y + 1 < h ? uint8_t(at(x, y + 1) - at(x, y)) : uint8_t(at(x, y) - at(x, y - 1));
                }
                out[0] = du;
                out[1] = dv;
                if (luma) {
                    out[2] = heights[(size_t(y) * w + x) * in + 3];
                }
            }
        }
    }
    return bump;
}

NiRefPtr<NiPixelData> NiFileImageTranslator::Convert(NiPixelData* source, const NiPixelLayout& target,
                                                     NiPixelData* reuse, bool mipmaps)
{
    if (source == nullptr) {
        return nullptr;
    }
    NiRefPtr<NiPixelData> from = source;
    if (from->Layout().IsBlockCompressed() && from->Layout().GetKind() != target.GetKind()) {
        from = m_kDecoder.Decompress(*from);
        if (!from) {
            return nullptr;
        }
    }
    const bool reusable = reuse != nullptr && reuse->Layout().SameAs(target) && (!mipmaps || reuse->LevelCount() > 1);
    if (mipmaps && from->LevelCount() <= 1 && IsDirectKind(target)) {
        // The chain may be built straight into the reuse pixel data when it is the target.
        if (NiRefPtr<NiPixelData> chain = MakeMipmaps(*from, reusable ? reuse : nullptr)) {
            from = chain;
        }
    }
    // Offsets come before the reuse pixel data is filled, so a bump target never
    // receives packed colours.
    if (IsBumpKind(target) && !IsBumpKind(from->Layout())) {
        from = MakeBumpOffsets(*from);
        if (!from) {
            return nullptr;
        }
    }
    if (reusable) {
        if (reuse == from.Get() || ConvertInto(*reuse, *from, -1)) {
            return reuse;
        }
    }
    NiRefPtr<NiPixelData> made = new NiPixelData(from->Width(0), from->Height(0), target, from->LevelCount());
    if (made->LevelCount() != from->LevelCount() || !ConvertInto(*made, *from, -1)) {
        return nullptr;
    }
    return made;
}

const NiPixelLayout* NiFileImageTranslator::LayoutForPrefs(const NiTexture::FormatPrefs& prefs, bool alpha)
{
    const bool withAlpha = alpha && prefs.m_eAlpha != NiTexture::NONE;
    switch (prefs.m_ePixelLayout) {
    case NiTexture::TRUE_COLOR_32: return &NiPixelLayout::RGBA32;
    case NiTexture::HIGH_COLOR_16: return withAlpha ? &RGBA1555_REDLOW : &RGB555_REDLOW;
    case NiTexture::PALETTIZED: return withAlpha ? &NiPixelLayout::PALALPHA8 : &NiPixelLayout::PAL8;
    case NiTexture::PIX_DEFAULT: return withAlpha ? &NiPixelLayout::RGBA32 : &NiPixelLayout::RGB24;
    default: return nullptr;
    }
}

const NiPixelLayout* NiFileImageTranslator::DeviceLayoutForPrefs(const NiTexture::FormatPrefs& prefs, bool alpha)
{
    if (prefs.m_ePixelLayout == NiTexture::PALETTIZED) {
        return alpha ? &NiPixelLayout::PALALPHA8 : &NiPixelLayout::PAL8;
    }
    const bool sixteen = prefs.m_ePixelLayout == NiTexture::HIGH_COLOR_16 ||
                         prefs.m_ePixelLayout == NiTexture::COMPRESSED;
    if (!alpha) {
        return sixteen ? &RGB565_REDHIGH : &RGB888_REDHIGH;
    }
    if (!sixteen) {
        return &RGBA8888_REDHIGH;
    }
    return prefs.m_eAlpha == NiTexture::BINARY ? &RGBA1555_REDHIGH : &RGBA4444_REDHIGH;
}
