/*
 * Mixes playing voices into 16-bit stereo output, on SDL's audio thread or wherever a test calls
 * Mix. Callers acquire the device, create a bus and start voices on it; Mix advances the voices,
 * scales each by its bus gain, and moves the ids of finished ones to a queue that PopEndedVoice
 * drains. One mutex guards the state shared by both sides, so SDL calls that open or close the
 * device are made with it released.
 */
#include "platform/PlatAudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

void AudioCallback(void* user, Uint8* stream, int bytes)
{
    auto* mixer = static_cast<PlatAudioMixer*>(user);
    // One frame is two 16-bit samples, 4 bytes, so a 4096-byte buffer asks for 1024 frames.
    uint32_t frames = uint32_t(bytes) / uint32_t(sizeof(int16_t) * PlatAudioMixer::kChannels);
    mixer->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace

bool PlatAudioMixer::Finished(const Voice& voice)
{
    // A clip without frames ends at once, looping or not.
    const uint32_t length = voice.clip->Frames();
    // A voice at its end with repeats left is not finished: Mix rewinds it when it next needs
    // samples. kRepeatForever is never counted down, so such a voice with frames ends only by
    // being stopped or dropped.
    return length == 0 || (voice.position >= length && voice.repeatsLeft == 0);
}

float PlatAudioGain(int32_t attenuation)
{
    if (attenuation <= PlatAudioMixer::kSilence) {
        return 0.0f;
    }
    if (attenuation >= 0) {
        return 1.0f;
    }
    // 2000 hundredths of a decibel are 20 dB, a factor of ten in amplitude: -2000 gives 0.1 and
    // -600 about 0.5.
    return float(std::pow(10.0, double(attenuation) / 2000.0));
}

PlatAudioMixer& PlatAudioMixer::Get()
{
    static PlatAudioMixer mixer;
    return mixer;
}

PlatAudioMixer::~PlatAudioMixer()
{
    // The device id is taken out under the lock and closed after it is released, because closing
    // waits for a callback that may itself be waiting for the lock.
    uint32_t device = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device = m_sdlDevice;
        m_sdlDevice = 0;
        m_deviceUsers = 0;
    }
    CloseSdlDevice(device);
}

bool PlatAudioMixer::AcquireDevice()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With the device already open only the count grows, so a mode set meanwhile has no effect
    // until the last user releases it.
    if (m_deviceUsers > 0) {
        ++m_deviceUsers;
        return true;
    }
    switch (m_mode) {
    case PlatAudioDeviceMode::Unavailable:
        m_lastError = "no audio device";
        return false;
    case PlatAudioDeviceMode::Manual:
        // m_sdlDevice stays 0 in this mode, which later tells CloseSdlDevice that there is nothing
        // to close.
        m_deviceUsers = 1;
        return true;
    case PlatAudioDeviceMode::Sdl:
        break;
    }
    // SDL's calls stay outside the lock: the device's callback takes it.
    lock.unlock();
    std::string error;
    SDL_AudioDeviceID device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
    } else {
        SDL_AudioSpec want{};
        want.freq = int(kRate);
        want.format = AUDIO_S16SYS;
        want.channels = uint8_t(kChannels);
        want.samples = 1024;
        want.callback = AudioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware takes.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            error = SDL_GetError();
            // Balances the successful init above, since no device will be left for CloseSdlDevice
            // to pair it with.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    lock.lock();
    if (device == 0) {
        m_lastError = error.empty() ? std::string("the audio device did not open") : error;
        return false;
    }
    m_sdlDevice = device;
    m_deviceUsers = 1;
    lock.unlock();
    // SDL opens devices paused, so the callback first runs here, after the device id and user
    // count are stored.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void PlatAudioMixer::ReleaseDevice()
{
    uint32_t device = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A release without a matching acquire is ignored; decrementing would wrap the unsigned
        // count.
        if (m_deviceUsers == 0) {
            return;
        }
        if (--m_deviceUsers > 0) {
            return;
        }
        device = m_sdlDevice;
        m_sdlDevice = 0;
        // Unread end reports go along with the voices, so a later device session starts without
        // old ids. Buses and their attenuations are kept.
        m_voices.clear();
        m_ended.clear();
    }
    CloseSdlDevice(device);
}

void PlatAudioMixer::CloseSdlDevice(uint32_t device)
{
    if (device == 0) {
        return;
    }
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool PlatAudioMixer::DeviceOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceUsers > 0;
}

std::string PlatAudioMixer::LastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

uint32_t PlatAudioMixer::CreateBus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t bus = m_nextBus++;
    m_buses[bus] = 0;
    return bus;
}

void PlatAudioMixer::DestroyBus(uint32_t bus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buses.erase(bus);
    // The bus's voices go with it and are not queued as ended, so PopEndedVoice never reports
    // them.
    std::erase_if(m_voices, [bus](const Voice& voice) { return voice.bus == bus; });
}

bool PlatAudioMixer::SetBusAttenuation(uint32_t bus, int32_t attenuation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_buses.find(bus);
    if (found == m_buses.end()) {
        return false;
    }
    found->second = attenuation;
    return true;
}

int32_t PlatAudioMixer::GetBusAttenuation(uint32_t bus) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_buses.find(bus);
    // An unknown bus reads as silent, matching the zero gain Mix gives a voice whose bus it can't
    // find.
    return found == m_buses.end() ? kSilence : found->second;
}

// The clip must not be null, since Mix reads it without a check. Neither the bus nor the device is
// verified: a voice on an unknown bus still advances and ends, but is not heard.
uint64_t PlatAudioMixer::StartVoice(PlatAudioClipRef clip, uint32_t bus, uint32_t repeats, uint64_t tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice voice;
    voice.id = m_nextVoice++;
    voice.tag = tag;
    voice.clip = std::move(clip);
    voice.bus = bus;
    voice.repeatsLeft = repeats;
    m_voices.push_back(std::move(voice));
    return m_voices.back().id;
}

std::vector<uint64_t> PlatAudioMixer::StopVoices(uint64_t tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint64_t> stopped;
    // The predicate collects the ids while it removes, so the caller learns which voices ended
    // without their passing through the queue.
    std::erase_if(m_voices, [&](const Voice& voice) {
        if (voice.tag != tag) {
            return false;
        }
        stopped.push_back(voice.id);
        return true;
    });
    return stopped;
}

std::vector<uint64_t> PlatAudioMixer::StopAllVoices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint64_t> stopped;
    for (const Voice& voice : m_voices) {
        stopped.push_back(voice.id);
    }
    m_voices.clear();
    return stopped;
}

bool PlatAudioMixer::StopVoice(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::erase_if(m_voices, [id](const Voice& voice) { return voice.id == id; }) > 0;
}

bool PlatAudioMixer::VoicePlaying(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_voices.begin(), m_voices.end(), [id](const Voice& voice) { return voice.id == id; });
}

bool PlatAudioMixer::TagPlaying(uint64_t tag) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Mix removes finished voices before it releases the lock, so being in the list is the same as
    // playing.
    return std::any_of(m_voices.begin(), m_voices.end(), [tag](const Voice& voice) { return voice.tag == tag; });
}

uint32_t PlatAudioMixer::VoiceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return uint32_t(m_voices.size());
}

bool PlatAudioMixer::PopEndedVoice(uint64_t& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended.empty()) {
        return false;
    }
    id = m_ended.front();
    m_ended.erase(m_ended.begin());
    return true;
}

void PlatAudioMixer::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t count = size_t(frames) * kChannels;
    // Zeroes the sums for this block; the vector's memory is reused once it has grown to the block
    // size.
    m_accumulator.assign(count, 0.0f);
    for (Voice& voice : m_voices) {
        auto bus = m_buses.find(voice.bus);
        const float gain = bus == m_buses.end() ? 0.0f : PlatAudioGain(bus->second);
        const std::vector<int16_t>& source = voice.clip->samples;
        const uint32_t length = voice.clip->Frames();
        uint32_t done = 0;
        // One block may span several passes of a clip. With 100 frames, position 80, one repeat
        // left and 256 frames wanted, it copies 20, rewinds, copies 100 and stops; the remaining
        // 136 frames get nothing from this voice.
        while (done < frames && length > 0) {
            if (voice.position >= length) {
                if (voice.repeatsLeft == 0) {
                    break;
                }
                if (voice.repeatsLeft != kRepeatForever) {
                    --voice.repeatsLeft;
                }
                voice.position = 0;
            }
            const uint32_t run = std::min(frames - done, length - voice.position);
            const int16_t* from = source.data() + size_t(voice.position) * kChannels;
            float* to = m_accumulator.data() + size_t(done) * kChannels;
            for (size_t k = 0; k < size_t(run) * kChannels; ++k) {
                to[k] += float(from[k]) * gain;
            }
            voice.position += run;
            done += run;
        }
        if (Finished(voice)) {
            m_ended.push_back(voice.id);
        }
    }
    // Removal waits until the loop is over, as erasing inside it would invalidate the iteration.
    std::erase_if(m_voices, Finished);
    for (size_t k = 0; k < count; ++k) {
        // Voices are summed in float and clipped only here, so two samples of 20000 become 32767
        // instead of wrapping around.
        float value = std::nearbyint(m_accumulator[k]);
        out[k] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
    }
    // The limit is in frames and the buffer in samples, so a block that overshoots is cut to the
    // room left. A limit of 0 means no capture.
    if (m_capture.size() < size_t(m_captureLimit) * kChannels) {
        size_t room = size_t(m_captureLimit) * kChannels - m_capture.size();
        m_capture.insert(m_capture.end(), out, out + std::min(room, count));
    }
}

void PlatAudioMixer::StartCapture(uint32_t maxFrames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capture.clear();
    // Reserving everything now keeps Mix from reallocating the capture on the audio thread.
    m_capture.reserve(size_t(maxFrames) * kChannels);
    m_captureLimit = maxFrames;
}

uint32_t PlatAudioMixer::CapturedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return uint32_t(m_capture.size() / kChannels);
}

std::vector<int16_t> PlatAudioMixer::TakeCapture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int16_t> taken;
    taken.swap(m_capture);
    // Stops the capture, or Mix would begin filling the emptied buffer again.
    m_captureLimit = 0;
    return taken;
}

void PlatAudioMixer::SetDeviceMode(PlatAudioDeviceMode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}
