// The NiTGAReader on any bytes: the header alone, then the whole image. Whatever is
// handed out must have the size its header gave.
#include <cstddef>
#include <cstdint>

#include "engine/core/NiRamStream.h"
#include "engine/render/NiTGAReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    NiTGAReader reader;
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
    return 0;
}
