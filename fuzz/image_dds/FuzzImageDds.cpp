// The DDS reader on any bytes, and the DXT decoder on every image it reads: the
// decoded image has the size and levels of the blocks it came from.
#include "engine/render/NiDDSReader.h"
#include "engine/render/NiDXTDecoder.h"
#include "fuzz/FuzzImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NiDDSReader reader;
    NiRefPtr<NiPixelData> blocks = FuzzImageReader(reader, data, size);
    if (!blocks) {
        return 0;
    }
    NiDXTDecoder decoder;
    NiRefPtr<NiPixelData> pixels = decoder.Decompress(*blocks);
    if (!pixels || pixels->LevelCount() != blocks->LevelCount() || pixels->Width() != blocks->Width() ||
        pixels->Height() != blocks->Height() || !pixels->Layout().SameAs(NiPixelLayout::RGBA32)) {
        __builtin_trap();
    }
    return 0;
}
