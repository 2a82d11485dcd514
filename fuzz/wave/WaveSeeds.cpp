// Writes the seeds of the wave target: one small file of each sample layout the
// reader takes, made with the game's own encoder.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PlatWaveFile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    struct Layout {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    // Covers one and two channels, 8 and 16 bits, and rates from 8000 to 192000. The values also
    // form the file name, as in wave-1ch-8000-8.wav, so each layout must differ.
    const Layout layouts[] = {{1, 8000, 8}, {1, 22050, 16}, {2, 44100, 16}, {2, 11025, 8}, {1, 192000, 16}};
    for (const Layout& l : layouts) {
        std::vector<int16_t> samples;
        // Gives 24 samples for each channel, so 48 in stereo.
        for (int i = 0; i < 24 * l.channels; ++i) {
            // A sawtooth over the 16-bit range: i = 0 gives -32768, i = 1 gives -30037, and i = 24
            // has wrapped round to -32760.
            samples.push_back(int16_t((i * 2731) % 65536 - 32768));
        }
        const std::vector<uint8_t> bytes = PlatEncodeWave(l.channels, l.rate, l.bits, samples);
        const std::string path = std::string(argv[1]) + "/wave-" + std::to_string(l.channels) + "ch-" +
                                 std::to_string(l.rate) + "-" + std::to_string(l.bits) + ".wav";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
