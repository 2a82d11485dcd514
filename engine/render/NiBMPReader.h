// Windows bitmaps of 4, 8 (PAL8, with the colour table as palette), 24 (RGB24) and
// 32 bits (RGBA32), bottom-up or, with a negative height, top-down. Run-length
// compressed files are refused. The header flag is always true.
#pragma once

#include "engine/render/NiImageReader.h"

class NiBMPReader : public NiImageReader {
public:
    static constexpr uint32_t kHeaderBytes = 54;  // file header 14, info header 40
    static constexpr uint32_t kMaxColours = 256;

    bool CanRead(const char* extension) const override;
    // The pixel data handed in is filled when it has the file's size and layout.
    NiRefPtr<NiPixelData> ReadImage(NiByteStream& stream, NiPixelData* reuse) override;
    bool ReadHeader(NiByteStream& stream, uint32_t& width, uint32_t& height, NiPixelLayout& layout,
                    bool& flag) override;

private:
    bool m_bTopDown = false;
    uint32_t m_uiBits = 0;
    uint32_t m_uiColours = 0;     // entries of the colour table
    uint32_t m_uiPixelOffset = 0;  // from the start of the file
};
