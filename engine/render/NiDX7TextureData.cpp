/*
 * Turns a texture into something the renderer can load from. Make appends a new data object to the
 * texture's chain, and for a source texture Build then converts the pixels, fills a system-memory
 * surface and attaches the palette. Refresh later compares palette and pixel revisions and refills
 * that surface, raising an upload count that shows when a video-memory record holds a stale copy.
 * A rendered texture's data instead wraps a framebuffer that is destroyed along with it.
 */
#include "engine/render/NiDX7TextureData.h"

#include <bit>
#include <memory>

#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7PaletteData.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7SurfaceFill.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiImageTranslator.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/NiSourceTexture.h"

NiDX7TextureData::NiDX7TextureData(NiTexture* texture, NiDX7Renderer* renderer)
    : NiChainedRendererData(renderer), m_pkTexture(texture), m_pkRenderer(renderer)
{
}

NiDX7TextureData* NiDX7TextureData::Find(const NiTexture* texture, const NiRenderer* renderer)
{
    // A renderer puts only its own kind of data into a texture's chain.
    return texture != nullptr ? static_cast<NiDX7TextureData*>(texture->RendererDataChain().Find(renderer)) : nullptr;
}

// ---- Source textures -----------------------------------------------------------

NiDX7SourceTextureData::NiDX7SourceTextureData(NiSourceTexture* texture, NiDX7TextureManager* manager)
    : NiDX7TextureData(texture, manager->Renderer()), m_pkManager(manager)
{
}

// The chain owns the data, so the returned pointer lasts only while the entry stays there. A
// result is no proof of success: when Build finds neither a converted image nor a usable fallback,
// the data has no system surface.
NiDX7SourceTextureData* NiDX7SourceTextureData::Make(NiSourceTexture* texture, NiDX7TextureManager* manager)
{
    auto* data = new NiDX7SourceTextureData(texture, manager);
    texture->RendererDataChain().Append(std::unique_ptr<NiChainedRendererData>(data));
    data->Build();
    return data;
}

NiDX7SourceTextureData::~NiDX7SourceTextureData()
{
    for (NiDX7SurfaceRecord& record : m_akRecords) {
        // Evict clears the pool pointer, so the records' own destructors find nothing left to do.
        if (record.Pool() != nullptr) {
            record.Pool()->Evict(record);
        }
    }
    if (m_pkSystemSurface != nullptr) {
        m_pkSystemSurface->Release();
    }
}

bool NiDX7SourceTextureData::HasSurfaces() const
{
    // Only video memory counts; the system-memory copy is not asked about.
    return m_akRecords[0].Surface() != nullptr || m_akRecords[1].Surface() != nullptr;
}

NiRefPtr<NiPixelData> NiDX7SourceTextureData::Convert(NiPixelData* pixels, uint32_t& layoutIndex, bool& mipmaps)
{
    // Only level 0 is measured. A zero side fails too, as 0 has no bit set, and 256x100 is refused
    // for its height.
    if (pixels == nullptr || pixels->LevelCount() == 0 || !std::has_single_bit(pixels->Width(0)) ||
        !std::has_single_bit(pixels->Height(0))) {
        return nullptr;
    }
    const NiTexture::FormatPrefs& prefs = m_pkTexture->Prefs();
    layoutIndex = m_pkManager->DeviceLayoutIndex(pixels->Layout(), prefs);
    if (layoutIndex >= kNoLayout) {
        return nullptr;
    }
    mipmaps = prefs.m_eMipMap == NiTexture::YES || (prefs.m_eMipMap == NiTexture::MIP_DEFAULT && NiTexture::MipmapByDefault);
    return NiImageTranslator::Current()->Convert(pixels, *m_pkManager->Layout(layoutIndex), pixels, mipmaps);
}

void NiDX7SourceTextureData::Build()
{
    auto* texture = static_cast<NiSourceTexture*>(m_pkTexture);
    NiRefPtr<NiPixelData> pixels = NiDX7SourcePixels(texture->FileName(), texture->PlatformPath(), texture->Pixels());
    uint32_t index = kNoLayout;
    bool mipmaps = false;
    NiRefPtr<NiPixelData> image = Convert(pixels.Get(), index, mipmaps);
    m_uiRevision = pixels ? pixels->Revision() : 1;
    if (!image) {
        // The white image stands in; the remembered revision keeps a failing
        // conversion from being tried again until the pixels change.
        image = m_pkRenderer->DefaultTexture();
        index = m_pkManager->IndexOfLayout(m_pkRenderer->DefaultTextureFormat());
        m_bFallback = true;
        if (index >= kNoLayout || !image) {
            return;
        }
    }
    m_pkLayout = m_pkManager->Layout(index);
    m_uiLayoutIndex = index;
    m_uiWidth = image->Width(0);
    m_uiHeight = image->Height(0);
    const uint32_t levels = image->LevelCount();
    m_pkSystemSurface = NiDX7MakeMemorySurface(m_pkManager->DirectDraw(), *m_pkLayout, m_uiWidth, m_uiHeight, levels,
                                               DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    if (m_pkSystemSurface != nullptr) {
        m_bMipmapped = levels >= 2;
        NiDX7FillSurface(m_pkSystemSurface, *image);
    }
    m_uiByteSize = image->TotalSize();
    // After a successful Convert the pixels cannot be null, as it returns null for them.
    if (!m_bFallback) {
        AttachPalette(pixels->Palette());
    }
}

bool NiDX7SourceTextureData::AttachPalette(NiPalette* palette)
{
    NiDX7PaletteData* data = NiDX7PaletteData::FindOrMake(palette, m_pkRenderer, m_pkManager->DirectDraw());
    if (data != nullptr) {
        data->Refresh();
    }
    // The revision is this texture's own: a palette that another texture
    // refreshed first has still changed for this one.
    const bool changed =
        palette != m_spPalette.Get() || (palette != nullptr && palette->Revision() != m_uiPaletteRevision);
    // The comparison above has to come first, since the palette and its revision are overwritten
    // from here on. With revision 3 remembered and 4 found, this call reports a change and the
    // next one does not. A change of entries alone leaves the attached DirectDraw palette in
    // place.
    if (palette != m_spPalette.Get()) {
        m_spPalette = palette;
        if (m_pkLayout->IsPalettized() && m_pkSystemSurface != nullptr && data != nullptr) {
            m_pkSystemSurface->SetPalette(data->DevicePalette());
        }
    }
    m_uiPaletteRevision = palette != nullptr ? palette->Revision() : 0;
    return changed;
}

bool NiDX7SourceTextureData::Refresh()
{
    NiPixelData* pixels = static_cast<NiSourceTexture*>(m_pkTexture)->Pixels();
    // Data built on the fallback stays as it is, whatever the pixels do later.
    if (pixels == nullptr || m_bFallback) {
        return false;
    }
    // Called ahead of the revision test so that the palette is brought up to date even when the
    // pixels are unchanged.
    const bool paletteChanged = AttachPalette(pixels->Palette());
    if (!paletteChanged && pixels->Revision() == m_uiRevision) {
        return false;
    }
    // Stored before converting, so a failed conversion is not repeated until the revision or the
    // palette changes again.
    m_uiRevision = pixels->Revision();
    uint32_t index = kNoLayout;
    bool mipmaps = false;
    NiRefPtr<NiPixelData> image = Convert(pixels, index, mipmaps);
    // An image that no longer fits the system surface keeps the old one.
    if (!image || index != m_uiLayoutIndex || image->Width(0) != m_uiWidth || image->Height(0) != m_uiHeight) {
        return false;
    }
    // FetchSurface reloads a record whose count differs from this one, so raising it marks the
    // video copies as stale.
    ++m_uiUploadCount;
    NiDX7FillSurface(m_pkSystemSurface, *image);
    return true;
}

// ---- Rendered textures ---------------------------------------------------------

NiDX7RenderedTextureData::NiDX7RenderedTextureData(NiRenderedTexture* texture, NiDX7Renderer* renderer,
                                                   NiDX7Framebuffer* framebuffer, uint32_t layoutIndex)
    : NiDX7TextureData(texture, renderer), m_pkFramebuffer(framebuffer)
{
    m_pkLayout = renderer->TextureFormat(layoutIndex);
    m_uiLayoutIndex = layoutIndex;
    // The size comes from the framebuffer, not from the texture.
    m_uiWidth = framebuffer->GetWidth();
    m_uiHeight = framebuffer->GetHeight();
}

NiDX7RenderedTextureData* NiDX7RenderedTextureData::Make(NiRenderedTexture* texture, NiDX7Renderer* renderer,
                                                         NiDX7Framebuffer* framebuffer, uint32_t layoutIndex)
{
    auto* data = new NiDX7RenderedTextureData(texture, renderer, framebuffer, layoutIndex);
    texture->RendererDataChain().Append(std::unique_ptr<NiChainedRendererData>(data));
    return data;
}

NiDX7RenderedTextureData::~NiDX7RenderedTextureData()
{
    // The renderer lets go first, so it is not left with a framebuffer already destroyed.
    m_pkRenderer->ForgetFramebuffer(m_pkFramebuffer);
    m_pkFramebuffer->Destroy();
}
