// What the texture pipeline asks of the texture manager: the device layout a
// texture got, the device surface to bind for it, and small probe surfaces for
// the multitexture analysis. The texture manager is the one implementation;
// the pipeline's tests put a fake in its place.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/core/NiTexture.h"
#include "platform/DxDraw.h"

class NiDX7TextureSource {
public:
    // Layout index answered for a texture that has no usable data.
    static constexpr uint32_t NO_LAYOUT = 10;

    virtual ~NiDX7TextureSource() = default;

    // Counted: the pipeline holds one reference for its lifetime.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

    // Index 0 to 9 of the texture's device layout for this renderer (its data
    // is prepared first when it has none yet), NO_LAYOUT when unusable.
    virtual uint32_t LayoutIndexOf(NiTexture* texture) = 0;

    // The surface to bind for the texture on a stage (-1: no stage). The holder
    // takes the texture (counted); changed is set when the holder's texture
    // differed or the surface was (re)loaded; mipmapped reports whether the
    // surface has a mipmap chain. Null when the texture cannot be bound. The
    // surface stays owned by the source.
    virtual IDirectDrawSurface7* FetchSurface(int32_t stage, NiTexture* texture, NiRefPtr<NiTexture>& holder,
                                              bool& changed, bool& mipmapped) = 0;

    // A 16 x 16 texture surface of device layout 0 to 9, bound to the stage
    // when one is given (-1: none); null when the device lacks the layout. The
    // caller owns the one reference returned.
    virtual IDirectDrawSurface7* MakeProbeSurface(uint32_t layoutIndex, int32_t stage) = 0;
};
