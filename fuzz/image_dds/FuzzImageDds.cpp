// The DDS reader on any bytes, and the DXT decoder on every image it reads: the
// decoded image has the size and levels of the blocks it came from.
#include <cstddef>
#include <cstdint>

#include "engine/core/NiRamStream.h"
#include "engine/render/NiDDSReader.h"
#include "engine/render/NiDXTDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    NiDDSReader reader;
    uint32_t width = 0;
    uint32_t height = 0;
    NiPixelLayout layout;
    bool flag = false;
    NiRamStream header(data, uint32_t(size));
    const bool known = reader.ReadHeader(header, width, height, layout, flag);
    NiRamStream image(data, uint32_t(size));
    NiRefPtr<NiPixelData> blocks = reader.ReadImage(image, nullptr);
    if (!blocks) {
        return 0;
    }
    if (!known || blocks->Width() != width || blocks->Height() != height || !blocks->Layout().SameAs(layout) ||
        flag != (blocks->LevelCount() > 1)) {
        __builtin_trap();
    }
    NiDXTDecoder decoder;
    NiRefPtr<NiPixelData> pixels = decoder.Decompress(*blocks);
    if (!pixels || pixels->LevelCount() != blocks->LevelCount() || pixels->Width() != width ||
        pixels->Height() != height || !pixels->Layout().SameAs(NiPixelLayout::RGBA32)) {
        __builtin_trap();
    }
    return 0;
}
