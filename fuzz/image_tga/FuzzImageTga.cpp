// The reader of Targa images on any bytes.
#include "engine/render/NiTGAReader.h"
#include "fuzz/FuzzImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NiTGAReader reader;
    FuzzImageReader(reader, data, size);
    return 0;
}
