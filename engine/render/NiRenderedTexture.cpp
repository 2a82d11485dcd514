/*
 * Creates render targets through a factory that checks the size, builds the texture and has the
 * renderer prepare it before anyone receives it.
 */
#include "engine/render/NiRenderedTexture.h"

#include <bit>

NI_IMPLEMENT_TYPE_RECORD(NiRenderedTexture, NiTexture)

const NiTexture::FormatPrefs NiRenderedTexture::DefaultPrefs;

NiRenderedTexture::NiRenderedTexture(uint32_t width, uint32_t height, const FormatPrefs& prefs)
    : m_uiWidth(width), m_uiHeight(height)
{
    SetPrefs(prefs);
}

NiRefPtr<NiRenderedTexture> NiRenderedTexture::MakeRenderTarget(uint32_t width, uint32_t height, NiRenderer* renderer,
                                                                const FormatPrefs& prefs)
{
    // has_single_bit is false for 0 as well.
    if (renderer == nullptr || !std::has_single_bit(width) || !std::has_single_bit(height)) {
        return nullptr;
    }
    NiRefPtr<NiRenderedTexture> texture = new NiRenderedTexture(width, height, prefs);
    // The reference pointer already owns the texture, so returning null after a failed preparation
    // also releases it.
    if (!renderer->PrepareRenderedTexture(texture.Get())) {
        return nullptr;
    }
    return texture;
}
