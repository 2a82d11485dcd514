// DDS files of DXT1, DXT3 or DXT5 blocks, with or without a mipmap chain. The
// blocks are kept as stored (the DXT decoder expands them where a renderer
// needs). Cube maps and volume textures are refused. The header flag is true when
// more than one level is stored.
#pragma once

#include "engine/render/NiImageReader.h"

class NiDDSReader : public NiImageReader {
public:
    static constexpr uint32_t kHeaderBytes = 128;  // magic and the 124-byte description

    bool CanRead(const char* extension) const override;
    // The pixel data handed in is filled when it has the file's size, kind and level count.
    NiRefPtr<NiPixelData> ReadImage(NiByteStream& stream, NiPixelData* reuse) override;
    bool ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                    bool& flag) override;

private:
    uint32_t HeaderLevels() const override { return m_uiLevels; }

    uint32_t m_uiLevels = 0;
};
