// The reader of SGI images on any bytes.
#include "engine/render/NiSGIReader.h"
#include "fuzz/FuzzImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NiSGIReader reader;
    FuzzImageReader(reader, data, size);
    return 0;
}
