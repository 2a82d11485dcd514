// Movie bytes from memory: open, decode and copy every frame in each layout,
// with the sound decoded too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bink.h"
#include "platform/PlatAudioMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        PlatAudioMixer::Get().SetDeviceMode(PlatAudioDeviceMode::Manual);
        int token = 0;
        static int* sound = &token;
        BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(sound));
        return true;
    }();
    (void)ready;
    HBINK bink = BinkOpenMemory(data, size);
    if (bink == nullptr) {
        return 0;
    }
    std::vector<uint32_t> screen(64 * 48);
    const uint32_t layouts[] = {BINKSURFACE32, BINKSURFACE565, BINKSURFACE555};
    for (uint32_t frame = 0; frame < bink->Frames && frame < 64; ++frame) {
        if (BinkDoFrame(bink) == 0) {
            // At an offset that clips, in a buffer smaller than most movies.
            BinkCopyToBuffer(bink, screen.data(), 64 * 4, 48, frame % 7, frame % 5, layouts[frame % 3]);
        }
        BinkNextFrame(bink);
    }
    BinkClose(bink);
    return 0;
}
