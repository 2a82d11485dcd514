// The mixer under the DirectSound and DirectMusic stand-ins: clips of 16-bit
// stereo samples at the mixer's rate play as voices on buses, each bus with its
// own attenuation, and are summed into the SDL2 audio device. A voice that runs
// to its end is reported to the game thread through a queue; the audio thread
// never calls into the game.
//
// Headless, the device may be SDL's dummy driver (the callback runs at the
// device's pace and a capture keeps what was mixed) or no device at all (tests
// mix frames on demand with Mix).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Interleaved stereo at PlatAudioMixer::kRate: left, right, left, right ...
struct PlatAudioClip {
    std::vector<int16_t> samples;
    uint32_t Frames() const { return uint32_t(samples.size() / 2); }
};
using PlatAudioClipRef = std::shared_ptr<const PlatAudioClip>;

// Where the mixer sends its output. Tests pick one before the device is opened.
enum class PlatAudioDeviceMode {
    Sdl,          // SDL2's audio device (its driver chosen by SDL_AUDIODRIVER)
    Manual,       // no device: Mix is called by the test
    Unavailable,  // opening fails, as on a machine without sound
};

class PlatAudioMixer {
public:
    static constexpr uint32_t kRate = 44100;
    static constexpr uint32_t kChannels = 2;
    static constexpr uint32_t kRepeatForever = 0xFFFFFFFFu;
    // Attenuations at or below this are silence.
    static constexpr int32_t kSilence = -9600;

    static PlatAudioMixer& Get();

    // Counted: the first Acquire opens the device, the last Release closes it
    // and drops every voice. False (and nothing counted) when no device opens.
    bool AcquireDevice();
    void ReleaseDevice();
    bool DeviceOpen() const;
    // Why the last AcquireDevice failed.
    std::string LastError() const;

    uint32_t CreateBus();
    void DestroyBus(uint32_t bus);
    // Hundredths of a decibel, 0 (full level) down to kSilence; false for an unknown bus.
    bool SetBusAttenuation(uint32_t bus, int32_t attenuation);
    int32_t GetBusAttenuation(uint32_t bus) const;

    // Plays the clip 1 + repeats times (kRepeatForever: until stopped) on the
    // bus; tag groups the voices of one owner. Returns the voice's id (never 0).
    uint64_t StartVoice(PlatAudioClipRef clip, uint32_t bus, uint32_t repeats, uint64_t tag);
    // Ends the tag's voices at once, without reporting them; their ids are returned.
    std::vector<uint64_t> StopVoices(uint64_t tag);
    std::vector<uint64_t> StopAllVoices();
    // Ends one voice at once, without reporting it; false when it is not playing.
    bool StopVoice(uint64_t id);
    bool TagPlaying(uint64_t tag) const;
    bool VoicePlaying(uint64_t id) const;
    uint32_t VoiceCount() const;
    // The id of the oldest voice that ran to its end; false when none waits.
    bool PopEndedVoice(uint64_t& id);

    // Mixes the next frames of every voice into out (frames x 2 samples). The
    // audio device's callback calls it; with no device, tests do.
    void Mix(int16_t* out, uint32_t frames);

    // Tests: keeps up to maxFrames of what Mix produces from now on.
    void StartCapture(uint32_t maxFrames);
    uint32_t CapturedFrames() const;
    std::vector<int16_t> TakeCapture();

    // Tests: how the next AcquireDevice opens the output (Sdl by default).
    void SetDeviceMode(PlatAudioDeviceMode mode);

private:
    PlatAudioMixer() = default;
    ~PlatAudioMixer();
    PlatAudioMixer(const PlatAudioMixer&) = delete;
    PlatAudioMixer& operator=(const PlatAudioMixer&) = delete;

    struct Voice {
        uint64_t id = 0;
        uint64_t tag = 0;
        PlatAudioClipRef clip;
        uint32_t bus = 0;
        uint32_t position = 0;
        uint32_t repeatsLeft = 0;
    };

    static bool Finished(const Voice& voice);
    // Closes the SDL device outside the lock: closing waits for the callback,
    // which takes the lock.
    void CloseSdlDevice(uint32_t device);

    mutable std::mutex m_mutex;
    PlatAudioDeviceMode m_mode = PlatAudioDeviceMode::Sdl;
    uint32_t m_deviceUsers = 0;
    uint32_t m_sdlDevice = 0;
    std::string m_lastError;
    std::map<uint32_t, int32_t> m_buses;
    uint32_t m_nextBus = 1;
    std::vector<Voice> m_voices;
    uint64_t m_nextVoice = 1;
    std::vector<uint64_t> m_ended;
    std::vector<float> m_accumulator;
    std::vector<int16_t> m_capture;
    uint32_t m_captureLimit = 0;
};

// The linear gain of an attenuation in hundredths of a decibel (0 at or below kSilence).
float PlatAudioGain(int32_t attenuation);
