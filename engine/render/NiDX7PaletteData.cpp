/*
 * Gives each engine palette a DirectDraw palette per renderer and keeps its colours current.
 * FindOrMake looks in the palette's own chain of renderer data before creating anything, and
 * Refresh uploads the entries again once the palette's revision has moved.
 */
#include "engine/render/NiDX7PaletteData.h"

#include <memory>

NiDX7PaletteData::NiDX7PaletteData(NiPalette* palette, const NiRenderer* renderer, IDirectDrawPalette* devicePalette)
    : NiChainedRendererData(renderer), m_pkPalette(palette), m_pkDevicePalette(devicePalette),
      m_uiRevision(palette->Revision())
{
}

NiDX7PaletteData::~NiDX7PaletteData()
{
    if (m_pkDevicePalette != nullptr) {
        // Gives back the reference from CreatePalette, which the constructor took over without
        // adding one.
        m_pkDevicePalette->Release();
    }
}

void NiDX7PaletteData::DeviceEntries(const NiPalette& palette, PALETTEENTRY entries[NiPalette::kEntries])
{
    const bool alpha = palette.HasAlpha();
    for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
        const NiPalette::Entry& e = palette.Entries()[i];
        // The fourth byte carries alpha, or 255 when the palette has none.
        entries[i] = PALETTEENTRY{e.red, e.green, e.blue, alpha ? e.alpha : uint8_t(0xFF)};
    }
}

NiDX7PaletteData* NiDX7PaletteData::FindOrMake(NiPalette* palette, const NiRenderer* renderer,
                                               IDirectDraw7* directDraw)
{
    if (palette == nullptr) {
        return nullptr;
    }
    // An existing entry is returned as it stands; bringing its colours up to date is left to
    // Refresh.
    if (NiChainedRendererData* found = palette->RendererData().Find(renderer)) {
        return static_cast<NiDX7PaletteData*>(found);
    }
    PALETTEENTRY entries[NiPalette::kEntries];
    DeviceEntries(*palette, entries);
    IDirectDrawPalette* devicePalette = nullptr;
    // On failure nothing joins the chain, so a later call tries again.
    if (directDraw == nullptr ||
        FAILED(directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &devicePalette, nullptr)) ||
        devicePalette == nullptr) {
        return nullptr;
    }
    auto* data = new NiDX7PaletteData(palette, renderer, devicePalette);
    // The chain takes ownership; callers must not delete the returned pointer.
    palette->RendererData().Append(std::unique_ptr<NiChainedRendererData>(data));
    return data;
}

bool NiDX7PaletteData::Refresh()
{
    // False means the device palette was already current and nothing was sent.
    if (m_uiRevision == m_pkPalette->Revision()) {
        return false;
    }
    PALETTEENTRY entries[NiPalette::kEntries];
    DeviceEntries(*m_pkPalette, entries);
    m_pkDevicePalette->SetEntries(0, 0, NiPalette::kEntries, entries);
    m_uiRevision = m_pkPalette->Revision();
    return true;
}
