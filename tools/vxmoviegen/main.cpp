// vxmoviegen: writes the game's stand-in movies into an assets folder, where
// the catalogue finds them (PC\ENGLISH\MOVIES\<name>.BIK): a few seconds each
// of generated pictures, distinct per movie, with a tone.
//
//   vxmoviegen <assets folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/testing/PlatMovieWriter.h"

namespace {

struct MovieLook {
    const char* name;
    uint32_t background;  // 0xRRGGBB
    uint32_t bar;
    double toneHz;
};

// One colour scheme and one note per movie, so a player can tell them apart.
const MovieLook kMovies[] = {
    {"ZMK", 0x202060, 0xF0C020, 261.6}, {"QRN", 0x206020, 0xF0F0F0, 329.6}, {"LOGO", 0x602020, 0x20C0F0, 392.0},
    {"LEGAL", 0x101010, 0xC0C0C0, 440.0}, {"INTRO", 0x402060, 0xF06020, 523.3}, {"FINAL", 0x604000, 0x40F040, 659.3},
};

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kFramesPerSecond = 15;
constexpr uint32_t kFrames = 3 * kFramesPerSecond;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vxmoviegen <assets folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "PC" / "ENGLISH" / "MOVIES";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vxmoviegen: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (const MovieLook& look : kMovies) {
        PlatMovieSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frames = kFrames;
        spec.framesPerSecond = kFramesPerSecond;
        spec.toneHz = look.toneHz;
        spec.paint = [&look](uint32_t frame, uint32_t* pixels) {
            // A bar sweeping left to right over the movie's background.
            const uint32_t barLeft = frame * (kWidth - 40) / (kFrames - 1);
            for (uint32_t y = 0; y < kHeight; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    bool onBar = x >= barLeft && x < barLeft + 40 && y >= 80 && y < 160;
                    pixels[y * kWidth + x] = 0xFF000000u | (onBar ? look.bar : look.background);
                }
            }
        };
        std::string error;
        const std::string path = (folder / (std::string(look.name) + ".BIK")).string();
        if (!PlatWriteMovie(path, spec, error)) {
            std::fprintf(stderr, "vxmoviegen: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    std::printf("vxmoviegen: %zu movies written under %s\n", std::size(kMovies), folder.c_str());
    return 0;
}
