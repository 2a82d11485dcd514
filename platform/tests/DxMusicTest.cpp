/*
 * Plays wave files through the DirectMusic interfaces and checks the exact samples, notifications
 * and error codes that come back. A file is written to a temporary folder, loaded as a segment,
 * downloaded to the performance and played on an audio path; the test then pulls frames from the
 * mixer, and it is this mixing that moves playback on and brings about end notifications. The
 * mixer is one shared object, so the tests that change its device mode set it back to Sdl at the
 * end. The last two tests stand apart from the fixture and cover start-up without a device and
 * text conversion.
 */
#include "platform/DxMusic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/PlatAudioMixer.h"
#include "platform/PlatWaveFile.h"

namespace fs = std::filesystem;

namespace {

// Gives a buffer of 260 wide characters, the terminator included; a longer path makes the
// conversion return 0 and fails the check. The length of -1 tells the call to convert up to and
// including the terminator.
std::vector<WCHAR> Wide(const std::string& path)
{
    std::vector<WCHAR> wide(260);
    int written = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), 260);
    EXPECT_GT(written, 0);
    return wide;
}

// A performance with one audio path, on the mixer with no device: the test
// mixes the frames itself.
class DxMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char pattern[] = "/tmp/vxdxmXXXXXX";
        root = mkdtemp(pattern);
        // Set before DirectSound is created, because that is the step that needs the device.
        mixer.SetDeviceMode(PlatAudioDeviceMode::Manual);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
        ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, context, IID_IDirectSound8, (void**)&sound), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, context, IID_IDirectMusicLoader8,
                                   (void**)&loader),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, context, IID_IDirectMusicPerformance8,
                                   (void**)&performance),
                  S_OK);
        // InitAudio takes the address of the pointer and may fill in one of its own when it is
        // null; given a DirectSound, it must leave the pointer alone.
        IDirectSound* given = sound;
        ASSERT_EQ(performance->InitAudio(nullptr, &given, nullptr, 0, 64, DMUS_AUDIOF_ALL, nullptr), S_OK);
        EXPECT_EQ(given, sound);
        ASSERT_EQ(performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &path), S_OK);
        // Without this registration the performance would queue no segment messages, and
        // NextNotification would find nothing.
        ASSERT_EQ(performance->AddNotificationType(GUID_NOTIFICATION_SEGMENT), S_OK);
    }

    // Checks each pointer because a failed ASSERT in SetUp still leads here with some of them
    // null. The performance is stopped and closed down before its release, and COM is closed only
    // after the last interface is gone.
    void TearDown() override
    {
        if (path != nullptr) {
            path->Release();
        }
        if (performance != nullptr) {
            performance->Stop(nullptr, nullptr, 0, 0);
            performance->CloseDown();
            performance->Release();
        }
        if (loader != nullptr) {
            loader->Release();
        }
        if (sound != nullptr) {
            sound->Release();
        }
        CoUninitialize();
        // Checked after the releases above: by now nothing may still hold the mixer's device open.
        EXPECT_FALSE(mixer.DeviceOpen());
        mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
        fs::remove_all(root);
    }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to the loader.
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return (root / name).string();
    }

    // On success the caller owns one reference and must release it; on an expected failure the
    // result is null.
    IDirectMusicSegment8* Load(const std::string& file, HRESULT expected = S_OK)
    {
        IDirectMusicSegment8* segment = nullptr;
        std::vector<WCHAR> wide = Wide(file);
        EXPECT_EQ(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wide.data(),
                                             (void**)&segment),
                  expected);
        return segment;
    }

    HRESULT Play(IDirectMusicSegment8* segment)
    {
        // Played as a secondary segment, so a further play is layered on those already sounding
        // instead of replacing them.
        return performance->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, path);
    }

    std::vector<int16_t> MixFrames(uint32_t frames)
    {
        // Two samples per frame, left then right.
        std::vector<int16_t> out(size_t(frames) * 2);
        mixer.Mix(out.data(), frames);
        return out;
    }

    // The segment that the next notification's segment state plays, and its option.
    bool NextNotification(DWORD& option, IDirectMusicSegment8*& segment)
    {
        DMUS_NOTIFICATION_PMSG* message = nullptr;
        // Leaves both outputs untouched when the queue is empty, so callers must look at the
        // return value first.
        if (performance->GetNotificationPMsg(&message) != S_OK) {
            return false;
        }
        option = message->dwNotificationOption;
        EXPECT_TRUE(message->guidNotificationType == GUID_NOTIFICATION_SEGMENT);
        IDirectMusicSegmentState8* state = nullptr;
        IDirectMusicSegment* plain = nullptr;
        segment = nullptr;
        // The message carries the segment state, not the segment, so the way back goes from state
        // to plain segment to the version 8 interface. That last pointer is the one callers
        // compare with the segment they loaded.
        EXPECT_EQ(message->punkUser->QueryInterface(IID_IDirectMusicSegmentState8, (void**)&state), S_OK);
        EXPECT_EQ(state->GetSegment(&plain), S_OK);
        EXPECT_EQ(plain->QueryInterface(IID_IDirectMusicSegment8, (void**)&segment), S_OK);
        plain->Release();
        state->Release();
        // The caller holds no reference of its own: the comparison is by address.
        segment->Release();
        // The message was handed over by GetNotificationPMsg and has to be given back once its
        // fields have been read.
        EXPECT_EQ(performance->FreePMsg(message), S_OK);
        return true;
    }

    fs::path root;
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    IDirectSound8* sound = nullptr;
    IDirectMusicLoader8* loader = nullptr;
    IDirectMusicPerformance8* performance = nullptr;
    IDirectMusicAudioPath8* path = nullptr;
};

}  // namespace

TEST_F(DxMusicTest, ASegmentPlaysOnItsPathAndEndsWithOneNotificationPerPlay)
{
    // Mono, at a rate the mixer plays frame for frame, so each sample shows up once, on both the
    // left and the right.
    IDirectMusicSegment8* segment = Load(WriteFile("pop.wav", PlatEncodeWave(1, 44100, 16, {8000, 16000})));
    ASSERT_NE(segment, nullptr);
    // Download must precede Play; the test on aborted plays shows what happens without it.
    ASSERT_EQ(segment->Download(performance), S_OK);
    ASSERT_EQ(segment->SetRepeats(0), S_OK);
    ASSERT_EQ(path->SetVolume(-2000, 0), S_OK);
    EXPECT_EQ(performance->IsPlaying(segment, nullptr), S_FALSE);
    ASSERT_EQ(Play(segment), S_OK);
    ASSERT_EQ(Play(segment), S_OK);
    EXPECT_EQ(performance->IsPlaying(segment, nullptr), S_OK);

    // Two plays layered at a tenth of their level: 2 x 800, 2 x 1600.
    EXPECT_EQ(MixFrames(3), (std::vector<int16_t>{1600, 1600, 3200, 3200, 0, 0}));
    // The third frame was silent, so both plays had run out within that mix and the segment no
    // longer counts as playing.
    EXPECT_EQ(performance->IsPlaying(segment, nullptr), S_FALSE);
    DWORD option = 0;
    IDirectMusicSegment8* ended = nullptr;
    ASSERT_TRUE(NextNotification(option, ended));
    EXPECT_EQ(option, DMUS_NOTIFICATION_SEGEND);
    EXPECT_EQ(ended, segment);
    ASSERT_TRUE(NextNotification(option, ended));
    EXPECT_EQ(ended, segment);
    // Two plays gave two messages, and the queue is now empty.
    EXPECT_FALSE(NextNotification(option, ended));

    EXPECT_EQ(segment->Unload(performance), S_OK);
    segment->Release();
}

TEST_F(DxMusicTest, InfiniteRepeatsLoopUntilStoppedAndStoppingSendsNothing)
{
    IDirectMusicSegment8* segment = Load(WriteFile("loop.wav", PlatEncodeWave(1, 44100, 16, {100, 200})));
    ASSERT_NE(segment, nullptr);
    segment->Download(performance);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    ASSERT_EQ(Play(segment), S_OK);
    // Five frames over a two-frame clip: two full passes and the start of a third, with no gap at
    // the seam.
    EXPECT_EQ(MixFrames(5), (std::vector<int16_t>{100, 100, 200, 200, 100, 100, 200, 200, 100, 100}));
    EXPECT_EQ(performance->IsPlaying(segment, nullptr), S_OK);
    EXPECT_EQ(performance->StopEx(segment, 0, 0), S_OK);
    EXPECT_EQ(performance->IsPlaying(segment, nullptr), S_FALSE);
    DWORD option = 0;
    IDirectMusicSegment8* ended = nullptr;
    // Only a play that runs out by itself reports its end, so a caller that stops a segment must
    // not wait for a message.
    EXPECT_FALSE(NextNotification(option, ended));
    segment->Unload(performance);
    segment->Release();
}

TEST_F(DxMusicTest, TheLoaderKeepsOneSegmentPerFileWhateverTheCase)
{
    WriteFile("fx_gate.wav", PlatEncodeWave(2, 22050, 8, {0, 0}));
    IDirectMusicSegment8* first = Load((root / "fx_gate.wav").string());
    // Only the lower-case name exists on disk, yet the upper-case path must find it and yield the
    // same object. Each load adds a reference, hence the two releases.
    IDirectMusicSegment8* second = Load((root / "FX_GATE.WAV").string());
    EXPECT_EQ(first, second);
    first->Release();
    second->Release();
}

TEST_F(DxMusicTest, MissingAndMalformedFilesAreRefused)
{
    EXPECT_EQ(Load((root / "none.wav").string(), DMUS_E_LOADER_FAILEDOPEN), nullptr);
    // Three samples of two bytes make a data size of 6; overwriting the low byte of that size with
    // 0xFF makes it claim 255.
    std::vector<uint8_t> bad = PlatEncodeWave(1, 44100, 16, {1, 2, 3});
    bad[40] = 0xFF;  // the data chunk claims more than the file holds
    EXPECT_EQ(Load(WriteFile("bad.wav", bad), DMUS_E_INVALIDFILE), nullptr);
    EXPECT_EQ(Load(WriteFile("text.wav", {'h', 'e', 'l', 'l', 'o'}), DMUS_E_INVALIDFILE), nullptr);
}

TEST_F(DxMusicTest, APlayThatCannotStartIsReportedAsAborted)
{
    IDirectMusicSegment8* segment = Load(WriteFile("x.wav", PlatEncodeWave(1, 44100, 16, {1})));
    ASSERT_NE(segment, nullptr);
    // The segment was never downloaded, so the play is refused. The performance still queues a
    // message for it, so code that waits for one message per play is not left hanging.
    EXPECT_TRUE(FAILED(Play(segment)));
    DWORD option = 0;
    IDirectMusicSegment8* ended = nullptr;
    ASSERT_TRUE(NextNotification(option, ended));
    EXPECT_EQ(option, DMUS_NOTIFICATION_SEGABORT);
    EXPECT_EQ(ended, segment);
    EXPECT_EQ(segment->Unload(performance), DMUS_E_NOT_DOWNLOADED);
    segment->Release();
}

TEST_F(DxMusicTest, VolumesOutsideTheRangeAreRefused)
{
    // Both ends of the range, -9600 and 0, are accepted; one step beyond either is refused.
    EXPECT_EQ(path->SetVolume(1, 0), E_INVALIDARG);
    EXPECT_EQ(path->SetVolume(-9601, 0), E_INVALIDARG);
    EXPECT_EQ(path->SetVolume(-9600, 0), S_OK);
    EXPECT_EQ(path->SetVolume(0, 0), S_OK);
}

TEST(DxMusicStartUp, NoDeviceMeansNoDirectSoundAndAnIdlePerformance)
{
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    mixer.SetDeviceMode(PlatAudioDeviceMode::Unavailable);
    void* object = nullptr;
    const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
    // Comes before CoInitialize on purpose: the missing COM set-up is reported ahead of the
    // missing device.
    EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, context, IID_IDirectSound8, &object),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A nested call answers S_FALSE but still counts, so it needs its own CoUninitialize; COM
    // stays initialised for the calls that follow.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, context, IID_IDirectSound8, &object)));
    EXPECT_EQ(object, nullptr);
    IDirectMusicPerformance8* performance = nullptr;
    // Creating the performance needs no device; only InitAudio does.
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, context, IID_IDirectMusicPerformance8,
                               (void**)&performance),
              S_OK);
    IDirectSound* none = nullptr;
    // The null pointer asks the performance to create its own DirectSound, which fails here and
    // must leave the pointer null.
    EXPECT_TRUE(FAILED(performance->InitAudio(nullptr, &none, nullptr, 0, 64, DMUS_AUDIOF_ALL, nullptr)));
    EXPECT_EQ(none, nullptr);
    IDirectMusicAudioPath8* path = nullptr;
    EXPECT_EQ(performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 64, TRUE, &path), DMUS_E_NOT_INIT);
    DMUS_NOTIFICATION_PMSG* message = nullptr;
    // An idle performance answers like one with an empty queue, so a polling loop needs no special
    // case.
    EXPECT_EQ(performance->GetNotificationPMsg(&message), S_FALSE);
    performance->Release();
    EXPECT_EQ(CoCreateInstance(PlatGuid(0xFFF), nullptr, context, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    CoUninitialize();
    mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
}

TEST(Win32Text, MultiByteToWideCharFitsTheBufferOrFails)
{
    WCHAR wide[8];
    // The count includes the terminator: four characters and the zero make 5.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "AB\\c", -1, wide, 8), 5);
    EXPECT_EQ(wide[0], u'A');
    EXPECT_EQ(wide[2], u'\\');
    EXPECT_EQ(wide[4], 0);
    EXPECT_EQ(PlatWideToUtf8(wide), "AB\\c");
    // Seven characters and the terminator do not fit in seven.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "1234567", -1, wide, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A size of 0 writes nothing and returns the room needed, 7 characters plus the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "1234567", -1, nullptr, 0), 8);
    // UTF-8 comes through; a stray byte becomes U+FFFD.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9\xFF", -1, wide, 8), 3);
    // The three input bytes give two characters and a terminator, as C3 A9 together form one
    // character and FF alone is invalid.
    EXPECT_EQ(wide[0], u'\u00E9');
    EXPECT_EQ(wide[1], u'\uFFFD');
    // Converting back does not restore the stray byte: U+FFFD is written as its own three bytes,
    // EF BF BD.
    EXPECT_EQ(PlatWideToUtf8(wide), "\xC3\xA9\xEF\xBF\xBD");
}
