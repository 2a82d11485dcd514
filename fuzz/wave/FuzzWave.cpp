// PlatDecodeWave over the input as a whole file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "platform/PlatWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    PlatAudioClip clip;
    std::string error;
    const bool ok = PlatDecodeWave(data, size, clip, error);
    // A refused file leaves the clip empty and says why.
    if (!ok && (!clip.samples.empty() || error.empty())) {
        __builtin_trap();
    }
    return 0;
}
