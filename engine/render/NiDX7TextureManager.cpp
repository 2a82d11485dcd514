/*
 * Picks the device layout for a texture and supplies its video-memory surface on demand.
 * FetchSurface finds or builds the texture's data, chooses a pool and either brings a resident
 * surface up to date or calls MakeResident, which describes the surface, has CreateInPool find
 * room for it and copies the image in through LoadChain. When creation fails, CreateInPool takes
 * over or evicts other surfaces, preferring those not used in the current frame. StartFrame
 * therefore has to run once per frame: it advances the pools' stamps and resets the result flags.
 */
#include "engine/render/NiDX7TextureManager.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "engine/render/NiBltSource.h"
#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7SurfaceFill.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiImageTranslator.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiSourceTexture.h"

// Indexed by layout; SurfaceKey puts the code into bits 9 to 12 of the key. The codes run from 1
// to 10, which leaves 0 for an index outside the table. Their upper two bits also reach the pool's
// bucket number, so other codes would regroup the surfaces.
const uint32_t NiDX7TextureManager::ms_auiFormatCodes[kLayouts] = {1, 2, 6, 5, 8, 9, 4, 3, 7, 10};
uint32_t NiDX7TextureManager::ms_uiCreations = 0;

namespace {

using Table = NiDX7TextureManager::LayoutTable;
constexpr uint32_t kNone = NiDX7TextureManager::kLayouts;

// The first of the indices the table has (and, when given, the test accepts).
template <class Accept>
uint32_t FirstOf(const Table& table, std::initializer_list<uint32_t> order, Accept accept)
{
    for (uint32_t k : order) {
        // Null entries have to be passed over first, as the test takes a reference.
        if (table.m_apkLayouts[k] != nullptr && accept(*table.m_apkLayouts[k])) {
            return k;
        }
    }
    return kNone;
}

uint32_t FirstOf(const Table& table, std::initializer_list<uint32_t> order)
{
    return FirstOf(table, order, [](const NiPixelLayout&) { return true; });
}

// Rounds down: 256 gives 8, 100 gives 6, and 0 is taken as 0.
uint32_t Log2(uint32_t value) { return value == 0 ? 0 : uint32_t(std::bit_width(value)) - 1; }

}  // namespace

// ---- Creation ------------------------------------------------------------------

NiDX7TextureManager::NiDX7TextureManager(NiDX7Renderer* renderer, IDirectDraw7* directDraw)
    : m_pkRenderer(renderer), m_pkDirectDraw(directDraw)
{
    // Paired with the Release in the destructor.
    m_pkDirectDraw->AddRef();
}

NiDX7TextureManager::~NiDX7TextureManager()
{
    // The surfaces go before the DirectDraw object they came from.
    m_kFirstPool.Empty(true);
    m_kSecondPool.Empty(true);
    m_pkDirectDraw->Release();
}

NiDX7TextureManager* NiDX7TextureManager::Create(bool multitexture, bool trueColour, IDirectDraw7* directDraw,
                                                 IDirect3DDevice7*, const D3DDEVICEDESC7& desc,
                                                 NiDX7Renderer* renderer)
{
    NiDX7Renderer::TraceMessage("(Creation): Attempting to create texture manager");
    if (directDraw == nullptr || renderer == nullptr) {
        return nullptr;
    }
    auto* manager = new NiDX7TextureManager(renderer, directDraw);
    manager->m_uiMaxWidth = desc.dwMaxTextureWidth;
    manager->m_uiMaxHeight = desc.dwMaxTextureHeight;
    manager->m_bVideoMemory = (desc.dwDevCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY) != 0;
    manager->m_bSquareOnly = (desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    // Without multitexture, or on a device with one texture memory, everything goes into the first
    // pool.
    manager->m_bSeparateMemories = (desc.dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0 && multitexture;
    manager->m_kLayouts.m_bTrueColour = trueColour;
    for (uint32_t i = 0; i < kLayouts; ++i) {
        // The pointers are borrowed from the renderer, and IndexOfLayout later recognizes a layout
        // by this address. An entry may be null, which takes that layout out of every choice.
        manager->m_kLayouts.m_apkLayouts[i] = renderer->TextureFormat(i);
    }
    ++ms_uiCreations;
    NiDX7Renderer::TraceMessage("(Creation): Texture manager creation succeeded");
    return manager;
}

uint32_t NiDX7TextureManager::AddRef() { return ++m_uiRefCount; }

uint32_t NiDX7TextureManager::Release()
{
    // Kept in a local because the member is gone after the delete.
    const uint32_t count = --m_uiRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// ---- Layout choice -------------------------------------------------------------

uint32_t NiDX7TextureManager::DeviceLayoutIndex(const LayoutTable& table, NiImageTranslator& translator,
                                                const NiPixelLayout& source, const NiTextureFormatPrefs& prefs)
{
    // The choice has two steps. The switch tries a layout close to the source's own kind and notes
    // whether alpha must be kept; if that yields nothing, ordered lists decide. A layout qualifies
    // only when the table has it and the translator can convert the source to it.
    auto convertible = [&](const NiPixelLayout& target) { return translator.CanConvert(source, target); };
    auto first = [&](std::initializer_list<uint32_t> order) { return FirstOf(table, order, convertible); };
    const uint32_t pix = prefs.m_ePixelLayout;
    // On a true-colour table everything but an explicit wish for 16 bits counts as wide; otherwise
    // only an explicit wish for 32 bits does.
    const bool wide = table.m_bTrueColour ? pix != NiTexture::HIGH_COLOR_16 : pix == NiTexture::TRUE_COLOR_32;
    uint32_t found = kNone;
    bool alpha = false;
    switch (source.GetKind()) {
    case NiPixelLayout::PAL: {
        const bool mipmaps = prefs.m_eMipMap == NiTexture::YES ||
                             (prefs.m_eMipMap == NiTexture::MIP_DEFAULT && NiTexture::MipmapByDefault);
        // By default a palettized source keeps its palette only when no mipmaps are wanted. With
        // them it falls through to the colour lists below, as a source without alpha.
        if (pix == NiTexture::PALETTIZED || (pix == NiTexture::PIX_DEFAULT && !mipmaps)) {
            found = first({NiDX7Renderer::FORMAT_PAL8});
        }
        break;
    }
    case NiPixelLayout::DXT1:
    case NiPixelLayout::DXT3:
    case NiPixelLayout::DXT5:
        // An explicit wish for 16 or 32 bits skips the source's own compressed format and has the
        // image expanded.
        if (pix != NiTexture::HIGH_COLOR_16 && pix != NiTexture::TRUE_COLOR_32) {
            const uint32_t own = source.GetKind() == NiPixelLayout::DXT1   ? NiDX7Renderer::FORMAT_DXT1
                                 : source.GetKind() == NiPixelLayout::DXT3 ? NiDX7Renderer::FORMAT_DXT3
                                                                           : NiDX7Renderer::FORMAT_DXT5;
            found = first({own});
        }
        // Set for all three kinds, so an expanded image goes through the alpha lists.
        alpha = true;
        break;
    case NiPixelLayout::RGB: break;
    case NiPixelLayout::RGBA:
    case NiPixelLayout::PALALPHA: alpha = true; break;
    default: return kNone;
    }
    if (found != kNone) {
        return found;
    }
    const bool compressed = pix == NiTexture::COMPRESSED;
    if (!alpha) {
        // A compressed layout is a wish, not a demand: when none of the three qualifies, the
        // uncompressed lists still apply.
        if (compressed && (found = first({7, 8, 9})) != kNone) {
            return found;
        }
        // Without alpha any of the layouts 0 to 5 will do and only the order differs: wide tries 2
        // and then 5, the other starts with 0, 1, 2.
        return wide ? first({2, 5, 0, 1, 3, 4}) : first({0, 1, 2, 5, 3, 4});
    }
    const bool binary = prefs.m_eAlpha == NiTexture::BINARY;
    if (compressed && (found = binary ? first({7, 8, 9}) : first({8, 9, 7})) != kNone) {
        return found;
    }
    // A source with alpha may become 3, 4 or 5 alone. When none of these qualifies the result is
    // kNone, and layouts 0 to 2 are not tried even if the table has them.
    if (wide) {
        return binary ? first({5, 3, 4}) : first({5, 4, 3});
    }
    return binary ? first({3, 4, 5}) : first({4, 5, 3});
}

uint32_t NiDX7TextureManager::LayoutIndexForPrefs(const LayoutTable& table, const NiTextureFormatPrefs& prefs)
{
    // An alpha left to the default is taken as none, on every path.
    const uint32_t alpha = prefs.m_eAlpha == NiTexture::ALPHA_DEFAULT ? uint32_t(NiTexture::NONE) : prefs.m_eAlpha;
    // Rejects values past the last known alpha setting, which the chains of conditions below would
    // otherwise treat as SMOOTH.
    if (alpha > NiTexture::SMOOTH) {
        return kNone;
    }
    uint32_t pix = prefs.m_ePixelLayout;
    if (pix == NiTexture::PIX_DEFAULT) {
        pix = table.m_bTrueColour ? NiTexture::TRUE_COLOR_32 : NiTexture::HIGH_COLOR_16;
    }
    uint32_t found = kNone;
    // Each case falls to the next when its layouts are missing. PALETTIZED without alpha tries 6,
    // then 7, then the 16-bit list; with SMOOTH it skips 6, tries 8 and ends with 4 and 5. The
    // fall ends in the 16-bit list even on a true-colour table. No source is known here, so
    // convertibility is not tested.
    switch (pix) {
    case NiTexture::PALETTIZED:
        if (alpha == NiTexture::NONE && (found = FirstOf(table, {6})) != kNone) {
            return found;
        }
        [[fallthrough]];
    case NiTexture::COMPRESSED:
        if ((found = FirstOf(table, {alpha == NiTexture::SMOOTH ? 8u : 7u})) != kNone) {
            return found;
        }
        [[fallthrough]];
    case NiTexture::HIGH_COLOR_16:
        return alpha == NiTexture::NONE     ? FirstOf(table, {0, 1, 2, 5, 3, 4})
               : alpha == NiTexture::BINARY ? FirstOf(table, {3, 4, 5})
                                            : FirstOf(table, {4, 5});
    case NiTexture::TRUE_COLOR_32:
        return alpha == NiTexture::NONE     ? FirstOf(table, {2, 5, 0, 1, 3, 4})
               : alpha == NiTexture::BINARY ? FirstOf(table, {5, 3, 4})
                                            : FirstOf(table, {5, 4});
    default: return kNone;
    }
}

uint32_t NiDX7TextureManager::DeviceLayoutIndex(const NiPixelLayout& source, const NiTextureFormatPrefs& prefs) const
{
    return DeviceLayoutIndex(m_kLayouts, *NiImageTranslator::Current(), source, prefs);
}

const NiPixelLayout* NiDX7TextureManager::ChooseDeviceLayout(const NiPixelLayout& source,
                                                             const NiTextureFormatPrefs& prefs) const
{
    return Layout(DeviceLayoutIndex(source, prefs));
}

const NiPixelLayout* NiDX7TextureManager::ChooseLayoutForPrefs(const NiTextureFormatPrefs& prefs) const
{
    return Layout(LayoutIndexForPrefs(m_kLayouts, prefs));
}

uint32_t NiDX7TextureManager::IndexOfLayout(const NiPixelLayout* layout) const
{
    for (uint32_t i = 0; i < kLayouts; ++i) {
        // Compared by address, not by content. The null test matters because the table itself may
        // hold null entries, which a null argument would match.
        if (layout != nullptr && m_kLayouts.m_apkLayouts[i] == layout) {
            return i;
        }
    }
    return kNone;
}

// ---- Textures ------------------------------------------------------------------

void NiDX7TextureManager::PrepareSourceTexture(NiSourceTexture* texture)
{
    if (texture != nullptr && NiDX7TextureData::Find(texture, m_pkRenderer) == nullptr) {
        NiDX7SourceTextureData::Make(texture, this);
    }
}

NiDX7TextureData* NiDX7TextureManager::DataOf(NiTexture* texture, bool& built)
{
    built = false;
    NiDX7TextureData* data = NiDX7TextureData::Find(texture, m_pkRenderer);
    if (data == nullptr) {
        // Only source textures can be built on demand; another kind without data stays null and
        // the caller has to cope.
        if (NiSourceTexture* source = NiKindCast<NiSourceTexture>(texture)) {
            data = NiDX7SourceTextureData::Make(source, this);
            built = true;
        }
    }
    return data;
}

uint32_t NiDX7TextureManager::LayoutIndexOf(NiTexture* texture)
{
    if (texture == nullptr) {
        return NO_LAYOUT;
    }
    if (NiDX7TextureData::Find(texture, m_pkRenderer) == nullptr && NiKindCast<NiSourceTexture>(texture) != nullptr) {
        m_pkRenderer->PrecacheTexture(texture);
    }
    const NiDX7TextureData* data = NiDX7TextureData::Find(texture, m_pkRenderer);
    // Looked up afresh because precaching may have added data, or may have left the texture
    // without any.
    return data != nullptr ? data->LayoutIndex() : NO_LAYOUT;
}

uint32_t NiDX7TextureManager::PoolIndexFor(const NiDX7SourceTextureData& data, int32_t stage)
{
    if (!m_bSeparateMemories) {
        return 0;
    }
    // Two stage memories; later stages share the second.
    if (stage >= 0) {
        // A stage that is given decides alone, even if the texture already sits in the other pool,
        // so one texture can be resident in both.
        return stage >= 1 ? 1 : 0;
    }
    if (data.Record(0).Surface() != nullptr) {
        return 0;
    }
    if (data.Record(1).Surface() != nullptr) {
        return 1;
    }
    // With no stage and no surface yet, the emptier pool gets the texture. The comparison is
    // strict, so a tie, such as two empty pools, goes to the second.
    return m_kFirstPool.BytesInUse() < m_kSecondPool.BytesInUse() ? 0 : 1;
}

bool NiDX7TextureManager::MakeResident(NiDX7SourceTextureData& data, uint32_t poolIndex)
{
    // Comes before the description so that the system surface and the upload count handed to the
    // record are current. Its result does not matter here, as the new surface is loaded in either
    // case.
    data.Refresh();
    DDSURFACEDESC2 desc;
    uint32_t key = 0;
    return DescribeVideoSurface(data, desc, key) && CreateInPool(Pool(poolIndex), data.Record(poolIndex), data, desc, key);
}

IDirectDrawSurface7* NiDX7TextureManager::FetchSurface(int32_t stage, NiTexture* texture, NiRefPtr<NiTexture>& holder,
                                                       bool& changed, bool& mipmapped)
{
    // Compared before the holder is overwritten below.
    changed = holder.Get() != texture;
    mipmapped = false;
    if (changed) {
        holder = texture;
    }
    if (texture == nullptr) {
        return nullptr;
    }
    bool built = false;
    NiDX7TextureData* data = DataOf(texture, built);
    // The holder may already have this texture while its data was purged in between; freshly built
    // data then means another surface, so it counts as a change.
    changed = changed || built;
    if (data == nullptr) {
        return nullptr;
    }
    if (NiDX7RenderedTextureData* rendered = data->AsRenderedData()) {
        // A rendered texture uses no pool; its framebuffer's back surface is handed out directly.
        return rendered->Framebuffer() != nullptr ? rendered->Framebuffer()->GetBack() : nullptr;
    }
    NiDX7SourceTextureData& source = *data->AsSourceData();
    const uint32_t index = PoolIndexFor(source, stage);
    NiDX7SurfacePool& pool = Pool(index);
    m_pkCurrentPool = &pool;
    NiDX7SurfaceRecord& record = source.Record(index);
    if (record.Surface() != nullptr) {
        // A static texture, once loaded, is not checked again for new pixels or palette. A count
        // of 0, left by RestoreAll or a failed load, still sends it through the reload.
        const bool loadedStatic = static_cast<NiSourceTexture*>(texture)->IsStatic() && record.UploadCount() != 0;
        if (!loadedStatic) {
            source.Refresh();
            if (source.UploadCount() != record.UploadCount()) {
                // Set before LoadChain, which puts it back to 0 when a copy fails; the other order
                // would hide the failure. With 2 in the source and 1 in the record, the record
                // becomes 2 and is loaded again.
                record.SetUploadCount(source.UploadCount());
                changed = true;
                LoadChain(source, record);
            } else {
                IDirectDrawPalette* palette = nullptr;
                if (source.SystemSurface() != nullptr && SUCCEEDED(source.SystemSurface()->GetPalette(&palette)) &&
                    palette != nullptr) {
                    // The pixels are current, so only a different palette object needs passing on.
                    // GetPalette adds a reference, which the Release below gives back; the
                    // record's pointer is kept for this comparison and owns nothing.
                    if (palette != record.Palette()) {
                        record.Surface()->SetPalette(palette);
                        record.SetPalette(palette);
                    }
                    palette->Release();
                }
            }
        }
    } else {
        if (!MakeResident(source, index)) {
            return nullptr;
        }
        changed = true;
    }
    // Stamps the surface with the current frame, so fetches for other textures in the same frame
    // spare it in their first eviction pass.
    pool.Use(record);
    mipmapped = source.Mipmapped();
    return record.Surface();
}

bool NiDX7TextureManager::Preload(NiTexture* texture, uint32_t, bool hold, int32_t stage)
{
    bool built = false;
    NiDX7TextureData* data = texture != nullptr ? DataOf(texture, built) : nullptr;
    if (data == nullptr) {
        return false;
    }
    if (data->AsRenderedData() != nullptr) {
        return data->HasSurfaces();
    }
    NiDX7SourceTextureData& source = *data->AsSourceData();
    const uint32_t index = PoolIndexFor(source, stage);
    NiDX7SurfacePool& pool = Pool(index);
    m_pkCurrentPool = &pool;
    NiDX7SurfaceRecord& record = source.Record(index);
    // A preload does not call Use, so a new record keeps last use 0. Unless it is held, it can be
    // evicted again in the same frame.
    if (record.Surface() == nullptr && !MakeResident(source, index)) {
        return false;
    }
    if (hold) {
        pool.Hold(record);
    }
    return true;
}

bool NiDX7TextureManager::ReleaseTextureSurfaces(NiTexture* texture, bool flushHeld, int32_t stage)
{
    // With a texture given, the held flag and the stage play no part: its records are evicted from
    // the pools even when held.
    if (texture != nullptr) {
        NiDX7TextureData* data = NiDX7TextureData::Find(texture, m_pkRenderer);
        if (NiDX7SourceTextureData* source = data != nullptr ? data->AsSourceData() : nullptr) {
            for (uint32_t i = 0; i < PoolCount(); ++i) {
                NiDX7SurfaceRecord& record = source->Record(i);
                if (record.Pool() != nullptr) {
                    record.Pool()->Evict(record);
                }
            }
        }
        return true;
    }
    // A negative stage, or a device without separate memories, empties all pools in use.
    if (m_bSeparateMemories && stage >= 0) {
        Pool(stage >= 1 ? 1 : 0).Empty(flushHeld);
    } else {
        for (uint32_t i = 0; i < PoolCount(); ++i) {
            Pool(i).Empty(flushHeld);
        }
    }
    return true;
}

void NiDX7TextureManager::RestoreAll()
{
    m_kFirstPool.RestoreAll();
    m_kSecondPool.RestoreAll();
}

void NiDX7TextureManager::StartFrame()
{
    for (uint32_t i = 0; i < PoolCount(); ++i) {
        Pool(i).StartFrame();
    }
    // Drops the flags CreateInPool added, so the result describes the current frame alone.
    m_uiResult = RESULT_FRAME;
}

void NiDX7TextureManager::PurgeTextureData(const NiRenderer* renderer)
{
    for (NiTexture* texture = NiTexture::FirstInList(); texture != nullptr; texture = texture->NextInList()) {
        texture->RendererDataChain().Remove(renderer);
    }
}

void NiDX7TextureManager::PurgeBltSourceData(const NiRenderer* renderer)
{
    for (NiBltSource* source = NiBltSource::FirstInList(); source != nullptr; source = source->NextInList()) {
        source->RendererData().Remove(renderer);
    }
}

void NiDX7TextureManager::PurgePaletteData(const NiRenderer* renderer)
{
    for (NiPalette* palette = NiPalette::FirstInList(); palette != nullptr; palette = palette->NextInList()) {
        palette->RendererData().Remove(renderer);
    }
}

// ---- Surfaces ------------------------------------------------------------------

uint32_t NiDX7TextureManager::SurfaceKey(uint32_t width, uint32_t height, bool mipmapped, uint32_t layoutIndex,
                                         uint32_t bitsPerPixel)
{
    // A mipmapped 256x256 surface with code 1 and 16 bits per pixel has w and h 8, aspect 2 and
    // size class 8, which makes the key 0x44388. The pool reads bucket 136 from it, the ninth of
    // the 16 buckets of class 8.
    const int32_t w = int32_t(Log2(width));
    const int32_t h = int32_t(Log2(height));
    const int32_t d = w - h;
    // Wider than high gives 3, square 2, half as wide as high 1, and anything narrower 0.
    const uint32_t aspect = d >= 1 ? 3 : d == 0 ? 2 : d == -1 ? 1 : 0;
    // For 8, 16 and 32 bits the sum is the base-2 logarithm of the top level's bytes, less 9.
    // 256x256 at 32 bits takes 2 to the 18th bytes and gives 8 + 8 + 2 - 9 = 9. Smaller surfaces
    // share class 0 and the largest share class 15, as the key has four bits for it.
    int32_t sizeClass = w + h + int32_t(bitsPerPixel / 16) - 9;
    sizeClass = sizeClass < 0 ? 0 : sizeClass > 15 ? 15 : sizeClass;
    const uint32_t code = layoutIndex < kLayouts ? ms_auiFormatCodes[layoutIndex] : 0;
    return (uint32_t(h) & 0xF) | ((uint32_t(w) & 0xF) << 4) | (mipmapped ? 0x100u : 0u) | ((code & 0xF) << 9) |
           (aspect << 13) | (uint32_t(sizeClass) << 15);
}

bool NiDX7TextureManager::DescribeVideoSurface(const NiDX7SourceTextureData& data, DDSURFACEDESC2& desc,
                                               uint32_t& key) const
{
    IDirectDrawSurface7* system = data.SystemSurface();
    if (system == nullptr) {
        return false;
    }
    DDSURFACEDESC2 from;
    std::memset(&from, 0, sizeof from);
    from.dwSize = sizeof from;
    if (FAILED(system->GetSurfaceDesc(&from))) {
        NiDX7Renderer::ErrorMessage("(TexDebug): Texture surface get description failed");
        return false;
    }
    // Starts from the configured reduction and grows until both sides fit the device. The cap of
    // 31 keeps the shifts below the width of the type, where they would be undefined.
    uint32_t drop = m_uiReduction < 31 ? m_uiReduction : 31;
    while (drop < 31 && (from.dwWidth >> drop) > m_uiMaxWidth) {
        ++drop;
    }
    while (drop < 31 && (from.dwHeight >> drop) > m_uiMaxHeight) {
        ++drop;
    }
    // A missing or zero count is read as one level, since levels - 1 below would wrap around for
    // 0.
    uint32_t levels = (from.dwFlags & DDSD_MIPMAPCOUNT) != 0 && from.dwMipMapCount != 0 ? from.dwMipMapCount : 1;
    // Only levels the chain has can be dropped: a single level keeps its size.
    drop = drop < levels - 1 ? drop : levels - 1;
    // With a limit of 256, a 1024x1024 chain of 11 levels drops 2 and keeps 9, starting at
    // 256x256. With a single level it stays at 1024, and CreateInPool turns it down.
    levels -= drop;
    const uint32_t width = from.dwWidth >> drop;
    const uint32_t height = from.dwHeight >> drop;
    if (m_bSquareOnly && width != height) {
        NiDX7Renderer::ErrorMessage("(TexDebug): Non-square texture cannot be loaded to this hardware");
        return false;
    }
    const bool mipmapped = data.Mipmapped();
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (mipmapped ? DDSD_MIPMAPCOUNT : 0);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwMipMapCount = mipmapped ? levels : 0;
    // The same pixel format as the system copy, so the upload is a plain copy of each level.
    desc.ddpfPixelFormat = from.ddpfPixelFormat;
    desc.ddsCaps.dwCaps = (mipmapped ? DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : DDSCAPS_TEXTURE) |
                          (m_bVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    // Built from the reduced size, not the texture's own, because a takeover relies on equal keys
    // for surfaces of the same size and format.
    key = SurfaceKey(width, height, mipmapped, data.LayoutIndex(), data.DeviceLayout()->BitsPerPixel());
    return true;
}

IDirectDrawSurface7* NiDX7TextureManager::TryCreate(DDSURFACEDESC2& desc)
{
    IDirectDrawSurface7* surface = nullptr;
    // The reason for the failure is not passed on, so CreateInPool answers each one by making room
    // and trying again.
    if (FAILED(m_pkDirectDraw->CreateSurface(&desc, &surface, nullptr))) {
        return nullptr;
    }
    return surface;
}

bool NiDX7TextureManager::CreateInPool(NiDX7SurfacePool& pool, NiDX7SurfaceRecord& record,
                                       NiDX7SourceTextureData& data, DDSURFACEDESC2& desc, uint32_t key)
{
    // Nothing evicted could make room for a size the device cannot texture from.
    if (desc.dwWidth > m_uiMaxWidth || desc.dwHeight > m_uiMaxHeight) {
        return false;
    }
    if (m_bSeparateMemories) {
        // Ties the surface to the texture memory its pool keeps account of.
        desc.dwFlags |= DDSD_TEXTURESTAGE;
        desc.dwTextureStage = pool.Stage();
    }
    const uint32_t levels = (desc.dwFlags & DDSD_MIPMAPCOUNT) != 0 && desc.dwMipMapCount != 0 ? desc.dwMipMapCount : 1;
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        // A long side outlasts the short one: level 5 of 64x16 would be 2x0 and is counted as 2x1.
        const uint32_t w = desc.dwWidth >> i;
        const uint32_t h = desc.dwHeight >> i;
        bytes += NiPixelData::LevelSizeFor(*data.DeviceLayout(), w != 0 ? w : 1, h != 0 ? h : 1);
    }
    const uint32_t size = uint32_t(bytes);
    auto admit = [&](IDirectDrawSurface7* surface) {
        pool.Admit(record, surface, key, size, data.UploadCount());
        LoadChain(data, record);
    };
    auto takeOver = [&](NiDX7SurfaceRecord& from) {
        pool.TakeOver(from, record, size, data.UploadCount());
        LoadChain(data, record);
    };
    if (IDirectDrawSurface7* surface = TryCreate(desc)) {
        admit(surface);
        return true;
    }
    NiDX7SurfaceRecord* same = pool.FirstOfKey(key);
    // A surface with the same key can be reused without creating anything. One already used in
    // this frame is left alone for now, since its owner may need it again before the frame ends.
    if (same != nullptr && same->LastUse() < pool.FrameStamp()) {
        takeOver(*same);
        m_uiResult |= RESULT_TAKEOVER;
        return true;
    }
    const uint32_t sizeClass = NiDX7SurfacePool::ClassOf(key);
    uint32_t hi = NiDX7SurfacePool::kClasses - 1;
    // Surfaces at least as large as the new one are tried first, from the largest class down to
    // its own. ChooseVictim moves hi and lo as classes run out, so both live on between the calls.
    uint32_t lo = sizeClass;
    uint32_t loAtVictim = sizeClass;
    while (NiDX7SurfaceRecord* victim = pool.ChooseVictim(hi, lo, false)) {
        // The last call, which finds nothing, may still move lo further down. The second pass
        // therefore starts from the lo of the last real victim, or from the surface's own class if
        // there was none.
        loAtVictim = lo;
        pool.Evict(*victim);
        if (IDirectDrawSurface7* surface = TryCreate(desc)) {
            admit(surface);
            m_uiResult |= RESULT_FIRST_PASS;
            return true;
        }
    }
    // Still valid here: had it been unused this frame it would have been taken over above, and the
    // first pass evicts only records unused this frame. Its former owner is left without a surface
    // and gets a new one at its next fetch.
    if (same != nullptr) {
        takeOver(*same);
        m_uiResult |= RESULT_TAKEOVER_USED;
        return true;
    }
    m_uiResult |= RESULT_SECOND_PASS;
    hi = NiDX7SurfacePool::kClasses - 1;
    lo = loAtVictim;
    // Now surfaces used in this frame go as well, while held ones stay out of reach. When the loop
    // ends without success, the pool has no unheld surface left.
    while (NiDX7SurfaceRecord* victim = pool.ChooseVictim(hi, lo, true)) {
        pool.Evict(*victim);
        if (IDirectDrawSurface7* surface = TryCreate(desc)) {
            admit(surface);
            return true;
        }
    }
    m_uiResult |= RESULT_FAILED;
    return false;
}

void NiDX7TextureManager::LoadChain(NiDX7SourceTextureData& data, NiDX7SurfaceRecord& record)
{
    IDirectDrawSurface7* video = record.Surface();
    IDirectDrawSurface7* system = data.SystemSurface();
    // Without both surfaces there is nothing to copy, and the record's upload count stays as it
    // was.
    if (video == nullptr || system == nullptr) {
        return;
    }
    // A device loss may take the system copy too; its memory is kept.
    if (system->IsLost() == DDERR_SURFACELOST) {
        system->Restore();
    }
    IDirectDrawPalette* palette = nullptr;
    // The palette is set again on each load, since a new or taken-over surface may have none or
    // that of its former texture. The Release gives back the reference GetPalette added.
    if (SUCCEEDED(system->GetPalette(&palette)) && palette != nullptr) {
        video->SetPalette(palette);
        record.SetPalette(palette);
        palette->Release();
    }
    DDSURFACEDESC2 videoDesc;
    std::memset(&videoDesc, 0, sizeof videoDesc);
    videoDesc.dwSize = sizeof videoDesc;
    video->GetSurfaceDesc(&videoDesc);
    // The levels dropped for the size limits are skipped.
    system->AddRef();
    IDirectDrawSurface7* from = system;
    // The reference added above travels along the chain with the pointer, so afterwards only a
    // pointer that is still set needs releasing. The same holds for the video surface.
    while (from != nullptr) {
        DDSURFACEDESC2 levelDesc;
        std::memset(&levelDesc, 0, sizeof levelDesc);
        levelDesc.dwSize = sizeof levelDesc;
        // Stops at the first level no wider than the video surface: with 1024 in the system chain
        // and 256 in video memory, 1024 and 512 are skipped. A failed description ends the search
        // at the current level.
        if (FAILED(from->GetSurfaceDesc(&levelDesc)) || levelDesc.dwWidth <= videoDesc.dwWidth) {
            break;
        }
        from = NiDX7NextLevel(from);
    }
    video->AddRef();
    IDirectDrawSurface7* to = video;
    bool failed = false;
    while (from != nullptr && to != nullptr) {
        HRESULT result;
        // Called without a wait flag, Blt may return while the hardware is busy, so it is repeated
        // until it gives a final answer.
        do {
            result = to->Blt(nullptr, from, nullptr, 0, nullptr);
        } while (result == DDERR_WASSTILLDRAWING);
        if (FAILED(result)) {
            OutputDebugStringA("Texture Upload Failed\n");
            // A failed level does not end the loop; the remaining levels are still copied.
            failed = true;
        }
        from = NiDX7NextLevel(from);
        to = NiDX7NextLevel(to);
    }
    // The copy ends with the shorter chain, so the other may stop at a level whose reference is
    // still owed.
    if (from != nullptr) {
        from->Release();
    }
    if (to != nullptr) {
        to->Release();
    }
    // Not loaded after all: the next fetch tries again.
    if (failed) {
        // A source's count starts at 1 and rises, so 0 counts as stale, and for static textures
        // too.
        record.SetUploadCount(0);
    }
}

IDirectDrawSurface7* NiDX7TextureManager::MakeProbeSurface(uint32_t layoutIndex, int32_t stage)
{
    const NiPixelLayout* layout = Layout(layoutIndex);
    if (layout == nullptr) {
        return nullptr;
    }
    // Decides two things below: a palettized surface is made without mipmap caps, and it gets a
    // palette of its own.
    const bool palettized = layout->IsPalettized();
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = 16;
    desc.dwHeight = 16;
    NiDX7DDPFFromPixelLayout(*layout, &desc.ddpfPixelFormat);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | (m_bVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY) |
                          (palettized ? 0 : DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    // A negative stage leaves the surface untied to any texture memory.
    if (stage >= 0) {
        desc.dwFlags |= DDSD_TEXTURESTAGE;
        desc.dwTextureStage = DWORD(stage);
    }
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(m_pkDirectDraw->CreateSurface(&desc, &surface, nullptr)) || surface == nullptr) {
        return nullptr;
    }
    if (palettized) {
        const PALETTEENTRY zero[NiPalette::kEntries] = {};
        IDirectDrawPalette* palette = nullptr;
        // Failing to make a palette is not fatal: the surface is returned without one. After
        // SetPalette the surface holds its own reference, so the local one can go.
        if (SUCCEEDED(m_pkDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, zero, &palette, nullptr)) &&
            palette != nullptr) {
            surface->SetPalette(palette);
            palette->Release();
        }
    }
    // Belongs to no pool, so the caller has to release it.
    return surface;
}
