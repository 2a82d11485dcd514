/*
 * Feeds the wave decoder byte buffers built by hand or by PlatEncodeWave and compares the samples
 * it gives. Whatever the source, a decoded clip is 16-bit stereo at 44100 Hz with left and right
 * interleaved. The hand-made file is also the base for the refusal tests, which spoil a few bytes
 * at fixed offsets, so a change to its layout must be carried into them. The last test goes
 * through the file system instead of a buffer.
 */
#include "platform/PlatWaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Overwrites four bytes in little-endian order, as RIFF sizes are stored. It does not grow the
// vector, so at + 4 must lie within it.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = uint8_t(value >> (8 * i));
    }
}

// A 16-bit stereo file of four frames, built by hand so the decoder is not
// checked against the encoder alone. Layout: RIFF header 12, fmt 24, data 8 + 16.
std::vector<uint8_t> HandMadeStereo()
{
    // Offsets the tests below rely on: RIFF size at 4, format chunk at 12 with its size at 16,
    // format tag 20, channels 22, rate 24, block size 32, bits 34, data chunk at 36 with its size
    // at 40, samples from 44. The RIFF size is 60 - 8 = 52. The rate is 0xAC44 = 44100, and times
    // 4 bytes a frame gives the byte rate 176400 (0x2B110).
    const uint8_t bytes[] = {
        'R', 'I', 'F', 'F', 52, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0,
        'd', 'a', 't', 'a', 16, 0, 0, 0,
        0x10, 0x27, 0xF0, 0xD8,  // 10000, -10000
        0x00, 0x80, 0xFF, 0x7F,  // -32768, 32767
        0x01, 0x00, 0xFF, 0xFF,  // 1, -1
        0x00, 0x00, 0x64, 0x00,  // 0, 100
    };
    return std::vector<uint8_t>(bytes, bytes + sizeof(bytes));
}

}  // namespace

TEST(PlatWaveFile, DecodesAHandMadeStereoFileExactly)
{
    std::vector<uint8_t> bytes = HandMadeStereo();
    PlatAudioClip clip;
    std::string error;
    ASSERT_TRUE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << error;
    const std::vector<int16_t> expected = {10000, -10000, -32768, 32767, 1, -1, 0, 100};
    EXPECT_EQ(clip.samples, expected);
}

TEST(PlatWaveFile, MonoIsSpreadToBothChannelsAnd8BitIsCentred)
{
    // 8-bit samples are unsigned around 128: 128 -> 0, 255 -> 127 * 256, 0 -> -128 * 256.
    std::vector<int16_t> source = {0, int16_t(127 * 256), int16_t(-128 * 256)};
    std::vector<uint8_t> bytes = PlatEncodeWave(1, 44100, 8, source);
    // The samples start at byte 44, after 12 + 24 + 8 bytes of headers.
    ASSERT_EQ(bytes[44], 128);
    ASSERT_EQ(bytes[45], 255);
    ASSERT_EQ(bytes[46], 0);
    PlatAudioClip clip;
    std::string error;
    ASSERT_TRUE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << error;
    // Each mono sample appears twice, once for each channel.
    const std::vector<int16_t> expected = {0, 0, 32512, 32512, -32768, -32768};
    EXPECT_EQ(clip.samples, expected);
}

TEST(PlatWaveFile, OtherRatesAreInterpolatedToTheMixerRate)
{
    // 22050 Hz doubles: frames 0, 1000 become 0, 500, 1000, 1000 (the last
    // position holds at the final sample).
    std::vector<uint8_t> bytes = PlatEncodeWave(1, 22050, 16, {0, 1000});
    PlatAudioClip clip;
    std::string error;
    ASSERT_TRUE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << error;
    // Output frames fall at source positions 0, 0.5, 1 and 1.5. The second is halfway between 0
    // and 1000; the fourth has no sample after it to blend with. Each value is doubled for stereo.
    const std::vector<int16_t> expected = {0, 0, 500, 500, 1000, 1000, 1000, 1000};
    EXPECT_EQ(clip.samples, expected);

    // 88200 Hz halves: every second frame is kept.
    bytes = PlatEncodeWave(1, 88200, 16, {10, 20, 30, 40});
    // The clip still holds the samples of the first decode; the expected list shows that they are
    // replaced, not added to.
    ASSERT_TRUE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << error;
    const std::vector<int16_t> halved = {10, 10, 30, 30};
    EXPECT_EQ(clip.samples, halved);
}

TEST(PlatWaveFile, UnknownChunksAreSkippedAndOddChunksPadded)
{
    std::vector<uint8_t> bytes = HandMadeStereo();
    // A 3-byte "LIST" chunk plus its pad byte between fmt and data.
    const uint8_t extra[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the end of the format chunk. The chunk's stated size, 3, leaves out the pad
    // byte, so a reader that did not round up to 4 would look for "data" one byte early.
    bytes.insert(bytes.begin() + 36, extra, extra + sizeof(extra));
    // The RIFF size must grow with the file: 72 - 8 = 64.
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
    PlatAudioClip clip;
    std::string error;
    ASSERT_TRUE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << error;
    EXPECT_EQ(clip.Frames(), 4u);
}

TEST(PlatWaveFile, MalformedFilesAreRefusedWithAReason)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer.
        void (*spoil)(std::vector<uint8_t>&);
        const char* reason;
    };
    // Sizes sit just past the limit or near the 32-bit maximum. RIFF size 53 claims 61 of 60
    // bytes, and data size 17 ends at 44 + 17 = 61. A huge size would wrap to a small one if
    // 32-bit sums were compared. The cut header keeps 40 bytes, so only 4 of the data header's 8
    // remain, and its RIFF size is set to 32 so that this earlier check passes.
    const Case cases[] = {
        {"too short", [](std::vector<uint8_t>& b) { b.resize(10); }, "shorter than a RIFF header"},
        {"not RIFF", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a RIFF WAVE"},
        {"not WAVE", [](std::vector<uint8_t>& b) { b[8] = 'X'; }, "not a RIFF WAVE"},
        {"RIFF size past the end", [](std::vector<uint8_t>& b) { Put32(b, 4, 53); }, "RIFF size"},
        {"RIFF size huge", [](std::vector<uint8_t>& b) { Put32(b, 4, 0xFFFFFFFFu); }, "RIFF size"},
        {"data chunk past the end", [](std::vector<uint8_t>& b) { Put32(b, 40, 17); }, "'data' runs past"},
        {"data chunk size huge", [](std::vector<uint8_t>& b) { Put32(b, 40, 0xFFFFFFF0u); }, "'data' runs past"},
        {"format chunk past the end", [](std::vector<uint8_t>& b) { Put32(b, 16, 100); }, "'fmt ' runs past"},
        {"cut header", [](std::vector<uint8_t>& b) { b.resize(40); Put32(b, 4, 32); }, "chunk header is cut short"},
        {"format too short", [](std::vector<uint8_t>& b) { Put32(b, 16, 14); }, "shorter than 16"},
        {"not PCM", [](std::vector<uint8_t>& b) { b[20] = 3; }, "not PCM"},
        {"three channels", [](std::vector<uint8_t>& b) { b[22] = 3; }, "3 channels"},
        {"no channels", [](std::vector<uint8_t>& b) { b[22] = 0; }, "0 channels"},
        {"24 bits", [](std::vector<uint8_t>& b) { b[34] = 24; }, "24 bits"},
        {"rate too low", [](std::vector<uint8_t>& b) { Put32(b, 24, 1000); }, "sample rate 1000"},
        {"rate too high", [](std::vector<uint8_t>& b) { Put32(b, 24, 400000); }, "sample rate 400000"},
        {"wrong block size", [](std::vector<uint8_t>& b) { b[32] = 3; }, "block size"},
        {"partial frame",
         [](std::vector<uint8_t>& b) {
             // Fourteen data bytes are three and a half frames of 4. Both sizes are made to agree
             // with the 58 bytes left, so only the frame check can object.
             b.resize(58);
             Put32(b, 4, 50);
             Put32(b, 40, 14);
         },
         "whole sample frames"},
        {"no format", [](std::vector<uint8_t>& b) { std::memcpy(&b[12], "junk", 4); }, "no format chunk"},
        {"no data", [](std::vector<uint8_t>& b) { std::memcpy(&b[36], "junk", 4); }, "no data chunk"},
        {"two formats",
         [](std::vector<uint8_t>& b) {
             b.insert(b.begin() + 36, b.begin() + 12, b.begin() + 36);
             Put32(b, 4, uint32_t(b.size() - 8));
         },
         "two format chunks"},
    };
    for (const Case& test : cases) {
        std::vector<uint8_t> bytes = HandMadeStereo();
        test.spoil(bytes);
        PlatAudioClip clip;
        // Samples put in beforehand show that a refusal empties the clip.
        clip.samples = {1, 2};
        std::string error;
        EXPECT_FALSE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << test.what;
        EXPECT_NE(error.find(test.reason), std::string::npos) << test.what << ": " << error;
        EXPECT_TRUE(clip.samples.empty()) << test.what;
    }
}

TEST(PlatWaveFile, EveryCutOfAFileIsRefusedOrReadWithinIt)
{
    // Each prefix of a valid file, with its RIFF size left as it was: none may
    // be read past its end (checked under the sanitizers).
    const std::vector<uint8_t> whole = HandMadeStereo();
    for (size_t size = 0; size < whole.size(); ++size) {
        // A vector of just the cut's length lets the sanitizers notice a read beyond it, which a
        // shorter size over the whole buffer would hide. Each cut is refused, because the RIFF
        // size still asks for all 60 bytes.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        PlatAudioClip clip;
        std::string error;
        EXPECT_FALSE(PlatDecodeWave(cut.data(), cut.size(), clip, error)) << size;
    }
}

TEST(PlatWaveFile, LoadsAFileByItsGamePathInAnyCase)
{
    char pattern[] = "/tmp/vxwaveXXXXXX";
    std::filesystem::path root = mkdtemp(pattern);
    std::filesystem::create_directories(root / "sounds");
    std::vector<uint8_t> bytes = HandMadeStereo();
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // it is loaded.
    std::ofstream(root / "sounds" / "fx_pop01.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(root / "sounds" / "bad.wav", std::ios::binary) << "RIFF";

    PlatAudioClip clip;
    std::string error;
    EXPECT_TRUE(PlatLoadWaveFile(root.string() + "\\SOUNDS\\FX_POP01.wav", clip, error)) << error;
    EXPECT_EQ(clip.Frames(), 4u);
    // This file opens, but its four bytes are no wave file; the next one does not open at all.
    EXPECT_FALSE(PlatLoadWaveFile(root.string() + "\\SOUNDS\\BAD.wav", clip, error));
    EXPECT_FALSE(PlatLoadWaveFile(root.string() + "\\SOUNDS\\MISSING.wav", clip, error));
    // The whole text is compared, so the reason from BAD.wav must have been replaced.
    EXPECT_EQ(error, "the file cannot be opened");
    std::filesystem::remove_all(root);
}
