/*
 * Plays small movies through the Bink calls and checks frame timing, pixel copies, opening by path
 * or from memory, and sound. The fixture writes a movie for the test and switches to a fake clock,
 * so a later frame comes due only when the test advances that clock. A pass opens the movie,
 * decodes with BinkDoFrame, copies the picture out with BinkCopyToBuffer, steps with BinkNextFrame
 * and closes the handle. The clock and the sound system are set apart from the movie handle, so
 * TearDown puts both back. Surface types, a damaged movie and the bounds of a copy are tested
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Bink.h"
#include "platform/DxDraw.h"
#include "platform/PlatAudioMixer.h"
#include "platform/PlatDrawTest.h"
#include "platform/PlatTest.h"
#include "platform/testing/PlatMovieWriter.h"

namespace {

// Five frames at 10 a second, one solid colour each, with a 440 Hz tone.
const uint32_t kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF808000u};

class BinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name both go into the directory name, so runs side by side
        // do not overwrite or delete each other's movie.
        m_dir = std::filesystem::temp_directory_path() /
                ("vxbink-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "TEST.BIK").string();
        PlatMovieSpec spec;
        // The lambda writes 64 x 48 pixels and indexes kColours without a check, so it relies on
        // the spec's default size and on at most five frames. Changing either means changing this
        // too.
        spec.paint = [](uint32_t frame, uint32_t* pixels) {
            std::fill(pixels, pixels + 64 * 48, kColours[frame]);
        };
        spec.toneHz = 440.0;
        std::string error;
        // A fatal failure here skips the test body, but TearDown still runs and removes the
        // directory.
        ASSERT_TRUE(PlatWriteMovie(m_path, spec, error)) << error;
        // The clock is faked before the test opens the movie, so the open and the later waits
        // measure the same time.
        PlatUseFakeClock(true, 5000);
    }
    void TearDown() override
    {
        PlatUseFakeClock(false);
        // Runs after tests that never set a sound system as well. Without it, a movie opened by a
        // later test could start a mixer voice.
        BinkSetSoundSystem(nullptr, 0);
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

// Within a few levels of the colour: the pictures went through YUV and MPEG-4.
void ExpectColour(uint32_t actual, uint32_t expected, const char* what)
{
    // The shifts pick blue, green and red in turn. Alpha, at bit 24, is not compared.
    for (int shift : {0, 8, 16}) {
        int a = int((actual >> shift) & 0xFF);
        int e = int((expected >> shift) & 0xFF);
        // A channel of 0xF3 against 0xFF is 12 apart and passes; 0xF2 is 13 apart and fails.
        EXPECT_NEAR(a, e, 12) << what << std::hex << " got " << actual << " want " << expected;
    }
}

TEST_F(BinkTest, OpensAndPlaysOneFramePerDueTime)
{
    HBINK bink = BinkOpen(m_path.c_str(), 0);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    EXPECT_EQ(bink->Width, 64u);
    EXPECT_EQ(bink->Height, 48u);
    EXPECT_EQ(bink->Frames, 5u);
    EXPECT_EQ(bink->FrameNum, 1u);

    std::vector<uint32_t> buffer(64 * 48);
    // Frame n is due (n - 1) x 100 ms after the open.
    for (uint32_t frame = 1; frame <= 5; ++frame) {
        // Zero means the frame is due. Frame 1 is due at the open itself, before the clock has
        // moved.
        EXPECT_EQ(BinkWait(bink), 0) << frame;
        ASSERT_EQ(BinkDoFrame(bink), 0) << frame;
        // The pitch is in bytes: 64 pixels of 4 bytes are 256.
        ASSERT_EQ(BinkCopyToBuffer(bink, buffer.data(), 64 * 4, 48, 0, 0, BINKSURFACE32), 0);
        ExpectColour(buffer[24 * 64 + 32], kColours[frame - 1], "centre");
        ExpectColour(buffer[0], kColours[frame - 1], "corner");
        BinkNextFrame(bink);
        if (frame < 5) {
            EXPECT_EQ(bink->FrameNum, frame + 1);
            // Brackets the due time to the millisecond. After frame 2, shown at 100 ms, the wait
            // must still hold at 199 ms and end at 200 ms.
            EXPECT_NE(BinkWait(bink), 0);
            PlatAdvanceFakeClock(99);
            EXPECT_NE(BinkWait(bink), 0);
            PlatAdvanceFakeClock(1);
        }
    }
    EXPECT_EQ(bink->FrameNum, 5u);  // stays at the last
    BinkClose(bink);
}

TEST_F(BinkTest, CopiesInEachLayoutClippedToTheBuffer)
{
    HBINK bink = BinkOpen(m_path.c_str(), 0);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    // One decode serves the copies below, since copying does not use the picture up.
    ASSERT_EQ(BinkDoFrame(bink), 0);  // red

    // The fill has red bits 0x1000 under the 5-6-5 mask, so the red check cannot pass on pixels
    // the copy left alone.
    std::vector<uint16_t> wide(64 * 48, 0x1234);
    ASSERT_EQ(BinkCopyToBuffer(bink, wide.data(), 64 * 2, 48, 0, 0, BINKSURFACE565), 0);
    EXPECT_EQ(wide[100] & 0xF800, 0xF800);  // red at the top of 5-6-5
    // The limit 0x0081 is green 4 of 63 with blue 1 of 31.
    EXPECT_LE(wide[100] & 0x07FF, 0x0081);  // green and blue (nearly) off
    ASSERT_EQ(BinkCopyToBuffer(bink, wide.data(), 64 * 2, 48, 0, 0, BINKSURFACE555), 0);
    // The buffer still holds 5-6-5 red from the copy before, and 0xF800 & 0x7C00 is only 0x7800.
    // The check therefore needs the second copy to have rewritten the pixel.
    EXPECT_EQ(wide[100] & 0x7C00, 0x7C00);

    // An 80 x 60 buffer with the movie at (40, 30): only 40 x 30 of it fits.
    const uint32_t canary = 0x5A5A5A5Au;
    std::vector<uint32_t> screen(80 * 60, canary);
    // Unclipped, the movie would reach x = 104 and y = 78. The clip leaves 80 - 40 = 40 columns
    // and 60 - 30 = 30 rows.
    ASSERT_EQ(BinkCopyToBuffer(bink, screen.data(), 80 * 4, 60, 40, 30, BINKSURFACE32), 0);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            uint32_t p = screen[size_t(y) * 80 + size_t(x)];
            if (x >= 40 && y >= 30) {
                ASSERT_NE(p, canary) << x << "," << y;
            } else {
                ASSERT_EQ(p, canary) << x << "," << y;
            }
        }
    }
    ExpectColour(screen[59 * 80 + 79], kColours[0], "clipped corner");
    // Wholly outside: nothing written, no failure.
    std::vector<uint32_t> small(8 * 8, canary);
    // An x of 8 is already past the last column, 7, so no column is left to copy. This counts as
    // success, unlike a bad layout or a null buffer.
    EXPECT_EQ(BinkCopyToBuffer(bink, small.data(), 8 * 4, 8, 8, 0, BINKSURFACE32), 0);
    EXPECT_EQ(small, std::vector<uint32_t>(8 * 8, canary));

    // Layouts the library does not write fail.
    for (uint32_t flags : {0u, 0xFFFFFFFFu, 5u}) {
        EXPECT_EQ(BinkCopyToBuffer(bink, screen.data(), 80 * 4, 60, 0, 0, flags), -1) << flags;
    }
    EXPECT_EQ(BinkCopyToBuffer(bink, nullptr, 80 * 4, 60, 0, 0, BINKSURFACE32), -1);
    BinkClose(bink);
}

TEST_F(BinkTest, PauseStopsTheClock)
{
    HBINK bink = BinkOpen(m_path.c_str(), 0);
    ASSERT_NE(bink, nullptr);
    BinkDoFrame(bink);
    BinkNextFrame(bink);  // frame 2, due at 100 ms
    PlatAdvanceFakeClock(50);
    // The call returns the new pause state: 1 when paused, 0 when running again.
    EXPECT_EQ(BinkPause(bink, 1), 1);
    // Ten times the frame's due time passes, so counting paused time would make the frame due at
    // once.
    PlatAdvanceFakeClock(1000);
    EXPECT_NE(BinkWait(bink), 0);  // paused
    EXPECT_EQ(BinkPause(bink, 0), 0);
    EXPECT_NE(BinkWait(bink), 0);  // 50 ms of movie time so far
    PlatAdvanceFakeClock(50);
    // 50 ms before the pause and 50 ms after it add up to the 100 ms at which frame 2 is due.
    EXPECT_EQ(BinkWait(bink), 0);
    BinkClose(bink);
}

TEST_F(BinkTest, OpensFromMemoryAndRefusesWhatIsNoMovie)
{
    std::ifstream in(m_path, std::ios::binary);
    // The extra parentheses round the first iterator stop the line from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HBINK bink = BinkOpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(bink, nullptr) << BinkGetError();
    EXPECT_EQ(bink->Frames, 5u);
    BinkClose(bink);

    std::string missing = (m_dir / "NONE.BIK").string();
    EXPECT_EQ(BinkOpen(missing.c_str(), 0), nullptr);
    // The error text must name the file that could not be opened.
    EXPECT_NE(std::string(BinkGetError()).find("NONE.BIK"), std::string::npos) << BinkGetError();
    EXPECT_EQ(BinkOpen("", 0), nullptr);

    const std::string garbage(4096, 'x');
    EXPECT_EQ(BinkOpenMemory(garbage.data(), garbage.size()), nullptr);
    EXPECT_STRNE(BinkGetError(), "");
    EXPECT_EQ(BinkOpenMemory(nullptr, 0), nullptr);
    // Cut short: the header alone opens as nothing, or as a movie whose frames decode or not; never a crash.
    for (size_t cut : {size_t(16), bytes.size() / 4, bytes.size() / 2, bytes.size() - 1}) {
        HBINK partial = BinkOpenMemory(bytes.data(), cut);
        if (partial != nullptr) {
            std::vector<uint32_t> buffer(64 * 48);
            for (uint32_t f = 0; f < partial->Frames; ++f) {
                // Copying follows only a successful decode, and the copy's result is ignored: a
                // cut movie may fail at any point. The step below is taken either way so that the
                // loop reaches the later frames.
                if (BinkDoFrame(partial) == 0) {
                    BinkCopyToBuffer(partial, buffer.data(), 64 * 4, 48, 0, 0, BINKSURFACE32);
                }
                BinkNextFrame(partial);
            }
            EXPECT_LT(partial->Frames, 6u);
            BinkClose(partial);
        }
    }
}

// The game names its movies in its own form: '\' separators, any case.
TEST_F(BinkTest, OpensByTheGamesFormOfThePath)
{
    // SetUp wrote TEST.BIK, so on a case-sensitive file system the plain lower-case name would
    // find nothing.
    std::string gamePath = (m_dir / "test.bik").string();
    std::replace(gamePath.begin(), gamePath.end(), '/', '\\');
    HBINK bink = BinkOpen(gamePath.c_str(), 0);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    EXPECT_EQ(bink->Frames, 5u);
    BinkClose(bink);
}

TEST_F(BinkTest, SoundPlaysThroughTheMixerOnlyWithASoundSystem)
{
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    // In manual mode the test draws the samples itself through Mix.
    mixer.SetDeviceMode(PlatAudioDeviceMode::Manual);

    HBINK silent = BinkOpen(m_path.c_str(), 0);
    ASSERT_NE(silent, nullptr);
    BinkDoFrame(silent);
    EXPECT_EQ(mixer.VoiceCount(), 0u);
    BinkClose(silent);

    int token = 0;
    EXPECT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(&token)), 1);
    HBINK bink = BinkOpen(m_path.c_str(), 0);
    ASSERT_NE(bink, nullptr);
    EXPECT_EQ(mixer.VoiceCount(), 0u);  // sound starts with the first frame
    BinkDoFrame(bink);
    EXPECT_EQ(mixer.VoiceCount(), 1u);
    // Two interleaved samples for each of the 4410 frames. That is long enough to hold many cycles
    // of the 440 Hz tone at usual output rates, so the loop below meets its peak.
    std::vector<int16_t> out(4410 * 2);
    mixer.Mix(out.data(), 4410);
    int peak = 0;
    for (int16_t s : out) {
        // Widening to int first lets -32768 be negated without overflow.
        peak = std::max(peak, std::abs(int(s)));
    }
    // The tone's amplitude is 0.3 of full scale.
    EXPECT_NEAR(peak, int(0.3 * 32767), 400);
    BinkClose(bink);
    // Closing the movie must give back its voice and leave the device closed.
    EXPECT_EQ(mixer.VoiceCount(), 0u);
    EXPECT_FALSE(mixer.DeviceOpen());
}

}  // namespace

namespace {

TEST(BinkSurfaceType, OnlyPlainRgbLayoutsAreWritten)
{
    PlatDrawUseProfile(PlatDrawDefaultProfile());
    IDirectDraw7* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    struct Case {
        DDPIXELFORMAT format;
        int32_t type;
    };
    const Case cases[] = {
        {PlatPixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0), int32_t(BINKSURFACE32)},
        {PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x1F, 0), int32_t(BINKSURFACE565)},
        {PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x1F, 0), int32_t(BINKSURFACE555)},
        {PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x1F, 0x8000), -1},  // 1-5-5-5 with alpha
        {PlatPixelFormatRGB(24, 0xFF0000, 0xFF00, 0xFF, 0), -1},
        {PlatPixelFormatOfDepth(8), -1},
    };
    for (const Case& c : cases) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.dwWidth = 8;
        desc.dwHeight = 8;
        desc.ddpfPixelFormat = c.format;
        IDirectDrawSurface7* surface = nullptr;
        // Even the layouts the movie copy refuses must be creatable as surfaces, so that the -1 is
        // the answer of BinkDDSurfaceType and not a failed creation.
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK) << c.format.dwRGBBitCount;
        EXPECT_EQ(BinkDDSurfaceType(surface), c.type) << c.format.dwRGBBitCount << " " << c.format.dwRBitMask;
        surface->Release();
    }
    // A null surface gives 0, not the -1 of an unsupported layout.
    EXPECT_EQ(BinkDDSurfaceType(nullptr), 0);
    dd->Release();
    EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    PlatDrawReset();
}

}  // namespace

namespace {

// A damaged movie whose decoded picture has a layout the converter cannot read
// (found by fuzzing): every copy fails cleanly instead of aborting the process.
TEST(BinkDamaged, AnUnreadablePictureLayoutFailsTheCopy)
{
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/fuzz/movie/regressions/unreadable-picture-format.mkv",
                     std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as zero bytes, so this catches a missing sample before
    // the movie code is blamed.
    ASSERT_FALSE(bytes.empty());
    HBINK bink = BinkOpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(bink, nullptr) << BinkGetError();
    std::vector<uint32_t> screen(64 * 48);
    int copied = 0;
    int refused = 0;
    for (uint32_t f = 0; f < bink->Frames; ++f) {
        if (BinkDoFrame(bink) == 0) {
            const int32_t result = BinkCopyToBuffer(bink, screen.data(), 64 * 4, 48, 0, 0, BINKSURFACE32);
            (result == 0 ? copied : refused) += 1;
        }
        BinkNextFrame(bink);
    }
    // At least one frame must decode and then be refused. Otherwise the loop could pass without
    // reaching the converter.
    EXPECT_GT(refused, 0);
    BinkClose(bink);
}

}  // namespace

// An odd width, which the converter overruns by a pixel, copied into rows it
// exactly fills, at the left edge and 3 pixels in: not a byte written outside
// the movie's place (guard words after the buffer, the margin left of it).
TEST(BinkCopyBounds, NothingWrittenOutsideTheRowsGiven)
{
    const auto dir = std::filesystem::temp_directory_path() / ("vxbink-bounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ODD.BIK").string();
    PlatMovieSpec spec;
    spec.width = 15;
    spec.height = 10;
    spec.frames = 1;
    // Fills exactly the 15 x 10 pixels set above; the numbers must change together.
    spec.paint = [](uint32_t, uint32_t* pixels) { std::fill(pixels, pixels + 15 * 10, 0xFFFF0000u); };
    std::string error;
    ASSERT_TRUE(PlatWriteMovie(path, spec, error)) << error;
    HBINK bink = BinkOpen(path.c_str(), 0);
    ASSERT_NE(bink, nullptr) << BinkGetError();
    ASSERT_EQ(BinkDoFrame(bink), 0);
    const uint32_t canary = 0x5A5A5A5Au;
    for (uint32_t flags : {BINKSURFACE32, BINKSURFACE565}) {
        const uint32_t bytes = flags == BINKSURFACE32 ? 4 : 2;
        for (uint32_t x : {0u, 3u}) {
            // Rows of exactly the movie's width from x on; 64 guard words after.
            const uint32_t pitch = (x + 15) * bytes;
            // For 5-6-5 at x = 3 the pitch is (3 + 15) * 2 = 36, so the rows take 360 bytes and
            // the 256 guard bytes start there.
            std::vector<uint8_t> buffer(size_t(pitch) * 10 + 256);
            std::memset(buffer.data(), 0x5A, buffer.size());
            ASSERT_EQ(BinkCopyToBuffer(bink, buffer.data(), int32_t(pitch), 10, x, 0, flags), 0);
            for (size_t i = size_t(pitch) * 10; i < buffer.size(); i += 4) {
                uint32_t word = 0;
                // The guard bytes are copied into a word rather than read through a cast pointer,
                // which keeps alignment and aliasing rules out of it.
                std::memcpy(&word, &buffer[i], 4);
                ASSERT_EQ(word, canary) << "past the buffer at " << i << ", layout " << flags << ", x " << x;
            }
            for (uint32_t row = 0; row < 10; ++row) {
                // At x = 0 there is no margin and the loop is empty. At x = 3 it covers 12 bytes a
                // row in 32-bit and 6 in 5-6-5.
                for (uint32_t b = 0; b < x * bytes; ++b) {
                    ASSERT_EQ(buffer[size_t(row) * pitch + b], 0x5A) << "left of the movie, row " << row;
                }
            }
        }
    }
    BinkClose(bink);
    std::filesystem::remove_all(dir);
}
