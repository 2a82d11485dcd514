// The reader of Windows bitmaps on any bytes.
#include "engine/render/NiBMPReader.h"
#include "fuzz/FuzzImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NiBMPReader reader;
    FuzzImageReader(reader, data, size);
    return 0;
}
