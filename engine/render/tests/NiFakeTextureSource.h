// A texture source for the texture pipeline without a texture manager: it
// answers kinds from a table and makes real surfaces through the renderer's
// DirectDraw object, one per texture, kept until it goes.
#pragma once

#include <map>
#include <set>

#include "engine/render/NiDX7PixelFormat.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TextureSource.h"

class NiFakeTextureSource : public NiDX7TextureSource {
public:
    explicit NiFakeTextureSource(NiDX7Renderer* renderer) : m_renderer(renderer) {}
    ~NiFakeTextureSource() override
    {
        for (auto& [texture, surface] : m_surfaces) {
            if (surface != nullptr) {
                surface->Release();
            }
        }
    }

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        // The count is copied out first because m_refs is gone once the object has deleted itself.
        const uint32_t left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    uint32_t LayoutIndexOf(NiTexture* texture) override
    {
        auto it = m_kinds.find(texture);
        return it == m_kinds.end() ? NO_LAYOUT : it->second;
    }
    IDirectDrawSurface7* FetchSurface(int32_t, NiTexture* texture, NiRefPtr<NiTexture>& holder, bool& changed,
                                      bool& mipmapped) override
    {
        ++m_fetches;
        // The old holder has to be compared before the next line overwrites it.
        changed = holder.Get() != texture;
        holder = texture;
        mipmapped = m_mipmapped.count(texture) != 0;
        if (texture == nullptr) {
            return nullptr;
        }
        // Indexing adds a null entry for a new texture. If making the surface fails, the null
        // stays and the next fetch tries again, reporting a change each time.
        IDirectDrawSurface7*& surface = m_surfaces[texture];
        if (surface == nullptr) {
            surface = MakeSurface(LayoutIndexOf(texture));
            changed = true;
        }
        return surface;
    }
    IDirectDrawSurface7* MakeProbeSurface(uint32_t layoutIndex, int32_t) override
    {
        if (m_probeKinds.count(layoutIndex) == 0) {
            return nullptr;
        }
        // This surface is not stored in m_surfaces, so the destructor does not release it and its
        // one reference passes to the caller.
        return MakeSurface(layoutIndex);
    }
    // The surface a texture is bound with (null before its first fetch).
    IDirectDrawSurface7* SurfaceOf(NiTexture* texture) const
    {
        auto it = m_surfaces.find(texture);
        return it == m_surfaces.end() ? nullptr : it->second;
    }

    std::map<NiTexture*, uint32_t> m_kinds;
    std::set<NiTexture*> m_mipmapped;
    // Kinds the probes are made for; the others answer null.
    std::set<uint32_t> m_probeKinds{1};
    uint32_t m_fetches = 0;

private:
    IDirectDrawSurface7* MakeSurface(uint32_t kind)
    {
        const NiPixelLayout* layout = m_renderer->TextureFormat(kind);
        if (layout == nullptr) {
            return nullptr;
        }
        DDSURFACEDESC2 desc{};
        // DirectDraw checks dwSize to tell which version of the structure it was given.
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = desc.dwHeight = 16;
        NiDX7DDPFFromPixelLayout(*layout, &desc.ddpfPixelFormat);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface7* surface = nullptr;
        if (FAILED(m_renderer->DirectDrawObject()->CreateSurface(&desc, &surface, nullptr))) {
            return nullptr;
        }
        return surface;
    }

    // Held without a reference, so the renderer has to outlive every call that makes a surface.
    NiDX7Renderer* m_renderer;
    uint32_t m_refs = 1;
    // One reference is held for each surface that is not null.
    std::map<NiTexture*, IDirectDrawSurface7*> m_surfaces;
};
