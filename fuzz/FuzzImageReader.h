// What the image-reader fuzz targets share: a reader on any bytes, the header
// alone and then the whole image. Whatever is handed out must have the size and
// layout its header gave, or the target stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/NiRamStream.h"
#include "engine/render/NiImageReader.h"

// The image read, null when the bytes are no image.
inline NiRefPtr<NiPixelData> FuzzImageReader(NiImageReader& reader, const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) {
        return nullptr;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    NiPixelLayout layout;
    bool flag = false;
    NiRamStream header(data, uint32_t(size));
    const bool known = reader.ReadHeader(header, width, height, layout, flag);
    NiRamStream image(data, uint32_t(size));
    NiRefPtr<NiPixelData> pixels = reader.ReadImage(image, nullptr);
    if (pixels && (!known || pixels->Width() != width || pixels->Height() != height ||
                   !pixels->Layout().SameAs(layout))) {
        __builtin_trap();
    }
    return pixels;
}
