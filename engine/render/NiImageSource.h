// Where a texture's or blit source's image comes from: a named file (with the
// platform path the current translator made of it) or pixel data. Both classes
// stream it alike: external u8, then the sized file name, or has-pixel-data u8
// and the pixel data's link id.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRendererDataChain.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiPixelData.h"

class NiImageSource {
public:
    NiImageSource() = default;
    // A copy of the name and the platform path of it; no pixel data.
    explicit NiImageSource(const char* fileName);
    explicit NiImageSource(NiPixelData* pixels) : m_spPixels(pixels) {}
    ~NiImageSource();
    NiImageSource(const NiImageSource&) = delete;
    NiImageSource& operator=(const NiImageSource&) = delete;

    const char* FileName() const { return m_pcFileName; }
    const char* PlatformPath() const { return m_pcPlatformPath; }
    NiPixelData* Pixels() const { return m_spPixels.Get(); }
    void SetPixels(NiPixelData* pixels) { m_spPixels = pixels; }

    // The first renderer's data when there is one, else level 0 of the pixel data, else 0.
    uint32_t Width(const NiRendererDataChain& data) const;
    uint32_t Height(const NiRendererDataChain& data) const;

    // A named file's path is resolved by the stream (as given, else beside the scene).
    bool ReadFromStream(NiStream& stream);
    void ResolveLinks(NiStream& stream);
    void RegisterForSave(NiStream& stream);
    void WriteToStream(NiStream& stream) const;
    // File names both null or equal; pixel data both null or equal.
    bool IsSameAs(const NiImageSource& other) const;

private:
    char* m_pcFileName = nullptr;
    char* m_pcPlatformPath = nullptr;
    NiRefPtr<NiPixelData> m_spPixels;
    bool m_bPixelLink = false;
};
