#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/tests/NiDX7RendererSupport.h"
#include "platform/Bink.h"
#include "platform/PlatAudioMixer.h"
#include "platform/testing/PlatMovieWriter.h"
#include "shell/tasks/BBinkSurfacePlayer.h"
#include "shell/tasks/BTaskQueue.h"
#include "shell/tasks/BTaskWindows.h"

namespace {

// Five frames at 10 a second, one solid colour each, with a 440 Hz tone.
constexpr uint32_t kMovieWidth = 64;
constexpr uint32_t kMovieHeight = 48;
const uint32_t kColours[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x808000u};

const char* const kStartLine = "-------------- Start BINK : w= 64, h= 48\n";
const char* const kOverLine = "-------------- BINK over!\n";
const char* const kStoppedLine = "-------------- BINK stopped!\n";

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A pixel of a 16-bit 5-6-5 or 32-bit 8-8-8 surface as 0xRRGGBB, the 16-bit
// channels widened by repeating their top bits.
uint32_t Rgb(uint32_t pixel, uint32_t bits)
{
    if (bits != 16) {
        return pixel & 0xFFFFFFu;
    }
    const uint32_t r = (pixel >> 11) & 31;
    const uint32_t g = (pixel >> 5) & 63;
    const uint32_t b = pixel & 31;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Within a few levels of the colour: the pictures went through YUV and
// MPEG-4, and 16 bits keep only the top 5 or 6 bits of a channel.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    for (int shift : {0, 8, 16}) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 16) {
            return ::testing::AssertionFailure() << std::hex << "got " << actual << ", want " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// The test movie, written into the test's folder.
std::string WriteTestMovie(const std::filesystem::path& folder)
{
    const std::string path = (folder / "TEST.BIK").string();
    PlatMovieSpec spec;
    spec.width = kMovieWidth;
    spec.height = kMovieHeight;
    spec.paint = [](uint32_t frame, uint32_t* pixels) {
        std::fill(pixels, pixels + kMovieWidth * kMovieHeight, 0xFF000000u | kColours[frame]);
    };
    spec.toneHz = 440.0;
    std::string error;
    EXPECT_TRUE(PlatWriteMovie(path, spec, error)) << error;
    return path;
}

class BBinkPlayerTest : public NiDX7RendererTest {
protected:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_movie = WriteTestMovie(m_folder);
        PlatUseFakeClock(true, 5000);
    }
    void TearDown() override
    {
        Release();
        SetTaskWindows(BTaskWindows{});
        BinkSetSoundSystem(nullptr, 0);
        PlatUseFakeClock(false);
        NiDX7RendererTest::TearDown();
    }

    // A renderer on a window whose client area is width x height inside the
    // given frame, at the desktop depth.
    NiDX7Renderer* MakeWindowed(uint32_t bits, LONG width, LONG height, RECT frame)
    {
        PlatDrawProfile profile = PlatDrawDefaultProfile();
        profile.desktopBits = bits;
        PlatDrawUseProfile(profile);
        PlatWindowDesc desc;
        desc.x = 100;
        desc.y = 80;
        desc.width = width;
        desc.height = height;
        desc.frame = frame;
        desc.headless = true;
        m_windows.push_back(PlatCreateWindow(desc));
        m_renderer = NiDX7Renderer::MakeRenderer(0, 0, 0, 0, m_windows.back(), nullptr, nullptr);
        SetTaskWindows(BTaskWindows{nullptr, m_windows.back(), false});
        m_spHeld = m_renderer;
        return m_renderer;
    }
    // A 640 x 480 full-screen renderer at the depth.
    NiDX7Renderer* MakeFullScreen(uint32_t bits)
    {
        HWND main = Window(0, 0, 640, 480);
        const uint32_t options = bits == 32 ? NiDX7Framebuffer::OPTION_32BIT_FULLSCREEN : 0;
        m_renderer = NiDX7Renderer::MakeRenderer(1, 640, 480, options, main, main, nullptr);
        SetTaskWindows(BTaskWindows{main, nullptr, true});
        m_spHeld = m_renderer;
        return m_renderer;
    }
    // The renderer is counted: the queues and players hold it too, so the
    // test's own reference goes last, once they are gone.
    void Release()
    {
        m_spHeld = nullptr;
        m_renderer = nullptr;
    }
    // Where the last shown frame is: a flip moves the device surface's
    // picture to the front; a window's back buffer keeps it.
    IDirectDrawSurface7* Shown() const
    {
        NiDX7Framebuffer* framebuffer = m_renderer->CurrentFramebuffer();
        return framebuffer->GetKind() == NiDX7Framebuffer::FLIPPING ? framebuffer->GetFront()
                                                                     : framebuffer->GetBack();
    }
    uint32_t ShownRgb(LONG x, LONG y, uint32_t bits) const { return Rgb(PlatDrawReadPixel(Shown(), x, y), bits); }
    static BBinkSurfacePlayer* Current(const BTaskQueue& queue)
    {
        return static_cast<BBinkSurfacePlayer*>(queue.GetCurrent());
    }
    // The test movie queued on a new queue over the renderer and started.
    BBinkSurfacePlayer* StartMovie(BTaskQueue& queue) const
    {
        queue.Start(m_renderer);
        queue.QueueMovie(m_movie.c_str());
        queue.Step();
        return Current(queue);
    }
    // The device surface's reference count, read by taking and dropping one.
    ULONG References() const
    {
        IDirectDrawSurface7* surface = m_renderer->CurrentFramebuffer()->GetBack();
        surface->AddRef();
        return surface->Release();
    }
    // One game frame as the frame loop runs the queue.
    static void RunFrame(BTaskQueue& queue)
    {
        if (!queue.IsBusy() && queue.GetWaitingCount() > 0) {
            queue.Step();
        }
        if (queue.IsBusy()) {
            queue.RunCurrentFrame();
        }
    }

    std::string m_movie;
    NiRefPtr<NiRenderer> m_spHeld;
};

// Frame n of the movie is due (n - 1) x 100 ms after it opened; each due
// frame is copied and shown once, then the last one ends the movie.
TEST_F(BBinkPlayerTest, PlaysOneFramePerDueTimeAtEachDepth)
{
    struct Case {
        const char* name;
        uint32_t bits;
        bool fullScreen;
    };
    const Case cases[] = {
        {"windowed 32", 32, false},
        {"windowed 16", 16, false},
        {"full screen 32", 32, true},
        {"full screen 16", 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.fullScreen ? MakeFullScreen(c.bits) : MakeWindowed(c.bits, 64, 48, RECT{0, 0, 0, 0}), nullptr);
        const uint32_t surfaces = PlatDrawLiveSurfaces();
        const ULONG references = References();

        {
            BTaskQueue queue;
            queue.Start(m_renderer);
            queue.QueueMovie(m_movie.c_str());
            EXPECT_EQ(PlatDrawLiveSurfaces(), surfaces + 1);  // the frame surface
            EXPECT_EQ(References(), references + 1);
            queue.Step();
            BBinkSurfacePlayer* player = Current(queue);
            ASSERT_NE(player, nullptr);
            ASSERT_TRUE(player->IsRunning());
            EXPECT_EQ(player->GetCopyFlags(), int32_t(c.bits == 16 ? BINKSURFACE565 : BINKSURFACE32));

            for (uint32_t frame = 1; frame <= 5; ++frame) {
                SCOPED_TRACE(frame);
                queue.RunCurrentFrame();
                EXPECT_TRUE(Near(ShownRgb(0, 0, c.bits), kColours[frame - 1]));
                EXPECT_TRUE(Near(ShownRgb(63, 47, c.bits), kColours[frame - 1]));
                if (frame == 5) {
                    break;
                }
                EXPECT_EQ(player->GetBink()->FrameNum, frame + 1);
                PlatAdvanceFakeClock(99);
                queue.RunCurrentFrame();  // not due: nothing decoded or shown
                EXPECT_EQ(player->GetBink()->FrameNum, frame + 1);
                EXPECT_TRUE(Near(ShownRgb(0, 0, c.bits), kColours[frame - 1]));
                PlatAdvanceFakeClock(1);
        }
        EXPECT_EQ(queue.GetCurrent(), nullptr);
        EXPECT_EQ(BTaskQueue::GetRetired(), player);
        EXPECT_FALSE(queue.IsBusy());
        if (c.fullScreen) {
            // The movie's 64 x 48 sit in the corner of the 640 x 480 screen.
            EXPECT_EQ(ShownRgb(64, 0, c.bits), 0u);
            EXPECT_EQ(ShownRgb(639, 479, c.bits), 0u);
        }
        queue.Clear();
        EXPECT_EQ(BTaskQueue::GetRetired(), nullptr);
        EXPECT_EQ(PlatDrawLiveSurfaces(), surfaces);
        EXPECT_EQ(References(), references);
        }
        Release();
    }
    EXPECT_TRUE(m_boxes.empty());
}

// In a window the movie is drawn at the client offset (the frame's left and
// top widths) and clipped to the renderer-sized frame surface: the rows and
// columns above and left of it stay black. The copy is bounded by the
// surface's own height, so a movie taller than what is left below the offset
// fills the surface to its last row and never past it.
TEST_F(BBinkPlayerTest, WindowedCopyLandsAtTheClientOffsetClipped)
{
    struct Case {
        const char* name;
        LONG height;
    };
    const Case cases[] = {{"as tall as the movie", 48}, {"shorter than the movie", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(MakeWindowed(32, 64, c.height, RECT{4, 22, 5, 6}), nullptr);
        {
            BTaskQueue queue;
            BBinkSurfacePlayer* player = StartMovie(queue);
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->GetWindow(), m_windows.back());
            // The client area's screen origin; the frame's left and top; its width and height.
            EXPECT_EQ(player->GetWindowPosition().x, 100);
            EXPECT_EQ(player->GetWindowPosition().y, 80);
            EXPECT_EQ(player->GetClientOffset().x, 4);
            EXPECT_EQ(player->GetClientOffset().y, 22);
            EXPECT_EQ(player->GetFrameExtra().x, 9);
            EXPECT_EQ(player->GetFrameExtra().y, 28);
            queue.RunCurrentFrame();
            const LONG bottom = c.height - 1;
            EXPECT_TRUE(Near(ShownRgb(4, 22, 32), kColours[0]));
            EXPECT_TRUE(Near(ShownRgb(63, bottom, 32), kColours[0]));
            EXPECT_EQ(ShownRgb(3, bottom, 32), 0u);
            EXPECT_EQ(ShownRgb(63, 21, 32), 0u);
            EXPECT_EQ(ShownRgb(0, 0, 32), 0u);
            EXPECT_TRUE(player->IsRunning());
        }
        Release();
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("windowxy =   100,   80\n"), std::string::npos) << log;
    EXPECT_NE(log.find("clientxy =     4,   22\n"), std::string::npos);
    EXPECT_NE(log.find("extra-xy =     9,   28\n"), std::string::npos);
}

// The last frame ends the movie: "over", then "stopped", each once, after
// the one "Start" line; a second open of the running movie does nothing.
TEST_F(BBinkPlayerTest, PlaysToTheEndAndLogsStartOverStoppedInOrder)
{
    ASSERT_NE(MakeWindowed(32, 64, 48, RECT{0, 0, 0, 0}), nullptr);
    {
        BTaskQueue queue;
        BBinkSurfacePlayer* player = StartMovie(queue);
        ASSERT_NE(player, nullptr);
        const HBINK bink = player->GetBink();
        queue.RunCurrentFrame();
        player->Start();
        queue.Step();  // the queue's own step starts the current task again
        EXPECT_EQ(player->GetBink(), bink);
        EXPECT_EQ(bink->FrameNum, 2u);
        EXPECT_EQ(Count(LogText(), kStartLine), 1u);

        for (int frame = 0; frame < 20 && queue.GetCurrent() != nullptr; ++frame) {
            PlatAdvanceFakeClock(100);
            RunFrame(queue);
        }
        EXPECT_EQ(queue.GetCurrent(), nullptr);
        EXPECT_FALSE(player->IsRunning());
        EXPECT_EQ(player->GetBink(), nullptr);
    }
    Release();
    const std::string log = LogText();
    EXPECT_EQ(Count(log, kStartLine), 1u);
    EXPECT_EQ(Count(log, kOverLine), 1u);
    EXPECT_EQ(Count(log, kStoppedLine), 1u);
    EXPECT_LT(log.find(kStartLine), log.find(kOverLine));
    EXPECT_LT(log.find(kOverLine), log.find(kStoppedLine));
}

// Handed a DirectSound object, the movie's 440 Hz tone at 0.3 of full scale
// plays through the mixer once its first frame is shown.
TEST_F(BBinkPlayerTest, ToneIsInTheMixersCapture)
{
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    mixer.SetDeviceMode(PlatAudioDeviceMode::Manual);
    int soundSystem = 0;
    ASSERT_EQ(BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(&soundSystem)), 1);
    ASSERT_NE(MakeWindowed(32, 64, 48, RECT{0, 0, 0, 0}), nullptr);
    {
        BTaskQueue queue;
        ASSERT_NE(StartMovie(queue), nullptr);
        queue.RunCurrentFrame();
        ASSERT_EQ(mixer.VoiceCount(), 1u);
        // A tenth of a second: 44 cycles of the tone.
        const uint32_t frames = PlatAudioMixer::kRate / 10;
        mixer.StartCapture(frames);
        std::vector<int16_t> out(frames * PlatAudioMixer::kChannels);
        mixer.Mix(out.data(), frames);
        const std::vector<int16_t> capture = mixer.TakeCapture();
        ASSERT_EQ(capture.size(), out.size());
        int peak = 0;
        int crossings = 0;
        for (size_t i = 0; i < capture.size(); i += 2) {
            peak = std::max(peak, std::abs(int(capture[i])));
            if (i >= 2 && (capture[i - 2] < 0) != (capture[i] < 0)) {
                ++crossings;
            }
        }
        EXPECT_NEAR(peak, int(0.3 * 32767), 400);
        EXPECT_NEAR(crossings, 88, 3);  // two a cycle
        queue.Flush();
        EXPECT_EQ(mixer.VoiceCount(), 0u);
    }
    Release();
    mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
}

// A movie that does not open shows "Bink Error" once and finishes; the frame
// loop then starts the next movie, which plays to its end.
TEST_F(BBinkPlayerTest, MissingMovieGivesOneBoxAndTheNextPlays)
{
    ASSERT_NE(MakeWindowed(32, 64, 48, RECT{0, 0, 0, 0}), nullptr);
    {
        BTaskQueue queue;
        queue.Start(m_renderer);
        queue.QueueMovie((m_folder / "NONE.BIK").string().c_str());
        queue.QueueMovie(m_movie.c_str());
        int shown = 0;
        for (int frame = 0; frame < 20 && (queue.GetWaitingCount() > 0 || queue.GetCurrent() != nullptr); ++frame) {
            RunFrame(queue);
            shown += queue.IsBusy() ? 1 : 0;
            PlatAdvanceFakeClock(100);
        }
        EXPECT_EQ(queue.GetWaitingCount(), 0);
        EXPECT_EQ(queue.GetCurrent(), nullptr);
        EXPECT_EQ(shown, 4);  // the movie is busy after each of its first four frames
    }
    Release();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Bink Error");
    EXPECT_NE(m_boxes[0].text.find("NONE.BIK"), std::string::npos) << m_boxes[0].text;
    const std::string log = LogText();
    EXPECT_EQ(Count(log, kStartLine), 1u);
    EXPECT_EQ(Count(log, kOverLine), 1u);
}

// A frame surface whose lock keeps failing is tried 100 times; then, as when
// it is lost, the movie ends.
TEST_F(BBinkPlayerTest, LockIsTriedAHundredTimesThenTheMovieEnds)
{
    struct Case {
        const char* name;
        uint32_t failures;
        bool lost;
        bool plays;
    };
    const Case cases[] = {
        {"99 failed locks", 99, false, true},
        {"100 failed locks", 100, false, false},
        {"lost surface", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(MakeWindowed(32, 64, 48, RECT{0, 0, 0, 0}), nullptr);
        {
            BTaskQueue queue;
            BBinkSurfacePlayer* player = StartMovie(queue);
            ASSERT_NE(player, nullptr);
            if (c.failures > 0) {
                PlatFailCall("IDirectDrawSurface7::Lock", 1, DDERR_SURFACEBUSY, c.failures);
            }
            if (c.lost) {
                PlatDrawLoseSurfaces();
            }
            PlatRecorderStart();
            queue.RunCurrentFrame();
            PlatRecorderStop();
            PlatClearFaults();
            EXPECT_EQ(PlatRecorderCount("IDirectDrawSurface7::Lock"), c.lost ? 1u : std::min(c.failures + 1, 100u));
            EXPECT_EQ(player->IsRunning(), c.plays);
            EXPECT_EQ(queue.GetCurrent() != nullptr, c.plays);
            if (c.plays) {
                EXPECT_TRUE(Near(ShownRgb(0, 0, 32), kColours[0]));
            }
        }
        Release();
    }
    EXPECT_EQ(Count(LogText(), kOverLine), 2u);
}

// Each way a running movie leaves the queue deletes its player once and
// releases its surfaces (the sanitizers and the stand-in's count check).
TEST_F(BBinkPlayerTest, RunningMovieDeletedOnceByEveryWayOut)
{
    struct Case {
        const char* name;
        void (*act)(BTaskQueue&, const char*);
    };
    const Case cases[] = {
        {"flush", [](BTaskQueue& q, const char*) { q.Flush(); }},
        {"clear", [](BTaskQueue& q, const char*) { q.Clear(); }},
        {"stop, then step", [](BTaskQueue& q, const char*) {
             q.StopCurrent();
             q.Step();
         }},
        {"stop, then queue another", [](BTaskQueue& q, const char* movie) {
             q.StopCurrent();
             q.QueueMovie(movie);
             EXPECT_EQ(BTaskQueue::GetRetired(), nullptr);
         }},
        {"the queue's end", [](BTaskQueue&, const char*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(MakeWindowed(16, 64, 48, RECT{0, 0, 0, 0}), nullptr);
        const uint32_t surfaces = PlatDrawLiveSurfaces();
        {
            BTaskQueue queue;
            queue.Start(m_renderer);
            queue.QueueMovie(m_movie.c_str());
            queue.QueueMovie(m_movie.c_str());
            queue.Step();
            queue.RunCurrentFrame();
            ASSERT_TRUE(queue.IsBusy());
            c.act(queue, m_movie.c_str());
        }
        EXPECT_EQ(BTaskQueue::GetRetired(), nullptr);
        EXPECT_EQ(PlatDrawLiveSurfaces(), surfaces);
        Release();
    }
}

}  // namespace

namespace {

// Without a DirectX 7 renderer there is no surface to draw on: the player
// shows its box once and is kept, the movie opens, and its first copy fails,
// which ends it.
class BBinkNoSurfaceTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        m_movie = WriteTestMovie(m_folder);
        PlatUseFakeClock(true, 5000);
    }
    void TearDown() override
    {
        PlatUseFakeClock(false);
        LogRunTest::TearDown();
    }
    std::string m_movie;
};

TEST_F(BBinkNoSurfaceTest, UnsupportedSurfaceShowsItsBoxAndTheMovieEnds)
{
    struct Case {
        const char* name;
        bool recorder;
    };
    for (const Case& c : {Case{"another renderer", true}, Case{"no renderer", false}}) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        NiRefPtr<NiRecordingRenderer> recorder(c.recorder ? new NiRecordingRenderer : nullptr);
        {
            BTaskQueue queue;
            queue.Start(recorder.Get());
            queue.QueueMovie(m_movie.c_str());
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, "Unsupported primary surface format.");
            EXPECT_EQ(m_boxes[0].caption, "Error");
            queue.Step();
            auto* player = static_cast<BBinkSurfacePlayer*>(queue.GetCurrent());
            ASSERT_NE(player, nullptr);
            EXPECT_TRUE(player->IsRunning());
            EXPECT_EQ(player->GetDeviceSurface(), nullptr);
            EXPECT_EQ(player->GetFrameSurface(), nullptr);
            queue.RunCurrentFrame();
            EXPECT_EQ(queue.GetCurrent(), nullptr);
            EXPECT_EQ(BTaskQueue::GetRetired(), player);
            EXPECT_EQ(m_boxes.size(), 1u);
        }
        if (recorder) {
            // The frame that ended the movie is still shown.
            const std::vector<std::string> calls = recorder->CallNames();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowFrame"), 1);
        }
    }
    const std::string log = LogText();
    EXPECT_EQ(Count(log, kOverLine), 2u);
    EXPECT_EQ(Count(log, kStoppedLine), 2u);
}

}  // namespace
