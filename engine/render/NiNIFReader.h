// Scene files whose only top-level object is pixel data, read as stored. The
// header flag is true when the pixel data has more than one level.
#pragma once

#include "engine/core/NiStream.h"
#include "engine/render/NiImageReader.h"

class NiNIFReader : public NiImageReader {
public:
    bool CanRead(const char* extension) const override;
    // The pixel data of the file; the one handed in is not used. Null when the file
    // does not load or holds anything but exactly one top-level pixel data.
    NiRefPtr<NiPixelData> ReadImage(NiByteStream& stream, NiPixelData* reuse) override;
    // Loads the file to learn its pixel data's level-0 size and layout.
    bool ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                    bool& flag) override;

private:
    NiStream m_kStream;
};
