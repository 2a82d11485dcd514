// A DirectDraw palette for one NiPalette and one renderer, sent again
// whenever the palette's revision moves on. DirectDraw takes the fourth byte
// of each entry as alpha, so a palette without alpha goes out opaque.
#pragma once

#include <cstdint>

#include "engine/core/NiRendererDataChain.h"
#include "engine/render/NiPalette.h"
#include "platform/DxDraw.h"

class NiDX7PaletteData final : public NiChainedRendererData {
public:
    // The palette's data of the renderer, built and joined to its chain when
    // missing; null when DirectDraw makes no palette.
    static NiDX7PaletteData* FindOrMake(NiPalette* palette, const NiRenderer* renderer, IDirectDraw7* directDraw);
    ~NiDX7PaletteData() override;

    // The entries as DirectDraw gets them: a palette without alpha with every
    // fourth byte 0xFF, one with alpha as it stands.
    static void DeviceEntries(const NiPalette& palette, PALETTEENTRY entries[NiPalette::kEntries]);

    // Sends the entries when the palette's revision differs from the one sent;
    // true when it did.
    bool Refresh();

    NiPalette* Palette() const { return m_pkPalette; }
    IDirectDrawPalette* DevicePalette() const { return m_pkDevicePalette; }
    uint32_t Revision() const { return m_uiRevision; }

private:
    NiDX7PaletteData(NiPalette* palette, const NiRenderer* renderer, IDirectDrawPalette* devicePalette);

    NiPalette* m_pkPalette;
    IDirectDrawPalette* m_pkDevicePalette;
    uint32_t m_uiRevision;
};
