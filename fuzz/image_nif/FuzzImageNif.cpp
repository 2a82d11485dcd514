// The reader of scene files holding pixel data on any bytes.
#include "engine/render/NiNIFReader.h"
#include "fuzz/FuzzImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NiNIFReader reader;
    FuzzImageReader(reader, data, size);
    return 0;
}
