// A render target: a texture of a given size that a renderer draws into.
#pragma once

#include <cstdint>

#include "engine/core/NiTexture.h"

class NiRenderedTexture : public NiTexture {
    NI_DECLARE_TYPE_RECORD
public:
    static const FormatPrefs DefaultPrefs;

    // Null without a renderer, for a side that is not a non-zero power of two, and
    // when the renderer cannot prepare the target.
    static NiRefPtr<NiRenderedTexture> MakeRenderTarget(uint32_t width, uint32_t height, NiRenderer* renderer,
                                                        const FormatPrefs& prefs = DefaultPrefs);

    virtual uint32_t Width() const { return m_uiWidth; }
    virtual uint32_t Height() const { return m_uiHeight; }

private:
    NiRenderedTexture(uint32_t width, uint32_t height, const FormatPrefs& prefs);

    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
};
