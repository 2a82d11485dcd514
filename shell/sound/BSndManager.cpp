/*
 * Turns sound commands into playing sounds and keeps the background music going. Play requests
 * wait in m_pending until Update starts them, whereas stop, preload and unload commands act at
 * once. m_playing holds the sounds that were started and m_loaded those kept for reuse; one sound
 * object may be in both. Music takes the same path: PlayBGM picks a track and sets a countdown,
 * and Update queues the track by name when the countdown ends. Update therefore has to be called
 * regularly for anything to be heard.
 */
#include "shell/sound/BSndManager.h"

#include <cstdlib>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "foundation/FrameProfiler.h"
#include "shell/sound/BSndSystem.h"

BSndManagerRef g_sndManager;

namespace {

constexpr int8_t kAnyPlayer = -1;
constexpr uint8_t kSoundCategory = 5;
constexpr uint8_t kSoundId = 1;

// Written so that a value that is not a number becomes 0 too.
float Clamp01(float value)
{
    // Both comparisons are false for a value that is not a number, so it falls through to the last
    // return. 1.7 gives 1, 0.4 stays and -2 gives 0.
    if (value >= 1.0f) {
        return 1.0f;
    }
    if (value > 0.0f) {
        return value;
    }
    return 0.0f;
}

}  // namespace

BSndManager::BSndManager() : BMsgFilter("BSndManager", kAnyPlayer, kSoundCategory, kSoundId) {}

BSndManager::~BSndManager()
{
    // Stopping comes first because unloading only empties m_loaded and stops nothing.
    StopAllSounds();
    UnloadAllSounds();
}

bool BSndManager::Process(const BMsgMessageRef& message)
{
    FrameProfilerSample sample(FrameProfiler::kSound);
    BUtlRefHandle<BMsgSound> sound(message);
    if (!sound) {
        return false;
    }
    return DoCommand(sound->GetCommand(), sound->GetSoundName(), sound->GetArgument());
}

// True means that the command is known, not that it worked: kPlay with a refused name still
// returns true. The argument matters to kSetBGMIndex only.
bool BSndManager::DoCommand(uint32_t command, const BUtlString& name, int32_t argument)
{
    switch (command) {
    case kPlay:
        PlaySound(name, false, false);
        return true;
    case kPlayLooping:
        PlaySound(name, true, false);
        return true;
    case kStop:
        StopSound(name);
        return true;
    case kStopAll:
        StopAllSounds();
        return true;
    case kPreload:
        PreloadSound(name, false);
        return true;
    case kUnload:
        UnloadSound(name);
        return true;
    case kUnloadAll:
        UnloadAllSounds();
        return true;
    case kSetBGMIndex:
        SetBGMIndex(argument);
        return true;
    case kPlayBGM:
        PlayBGM(false);
        return true;
    case kStopBGM:
        StopBGM();
        return true;
    default:
        return false;
    }
}

bool BSndManager::CheckName(const BUtlString& name) const
{
    if (BSndSound::IsAcceptableName(name)) {
        return true;
    }
    // The precision limits the report to 64 characters of the refused name.
    GetErrorReporter()->ReportSoftError(__FILE__, __LINE__, "BSndManager: Refused sound name %.64s\n",
                                        name.CStr());
    return false;
}

// Overwrites all three flags, so a kept sound that was preloaded as looping stops being so when a
// plain request starts it.
void BSndManager::CopyFlags(BSndSound& sound, const Request& request)
{
    sound.SetLooping(request.looping != 0);
    sound.SetMusic(request.music != 0);
    sound.SetVoice(request.voice != 0);
}

bool BSndManager::PlaySound(const BUtlString& name, bool looping, bool keep)
{
    if (GetSoundSystem().off || !CheckName(name)) {
        return false;
    }
    // One entry per name: a second request before the next Update replaces the flags of the first,
    // and the sound starts once.
    Request& request = m_pending[name];
    request.looping = looping ? 1 : 0;
    request.keep = keep ? 1 : 0;
    request.music = BSndSound::NameIsMusic(name) ? 1 : 0;
    request.voice = BSndSound::NameIsVoice(name) ? 1 : 0;
    return true;
}

// Returns an empty handle when sound is off or the name is refused. After a failed load the handle
// is not empty, but the sound is not kept. A sound that is already kept comes back as it is, with
// looping ignored.
BSndSoundRef BSndManager::PreloadSound(const BUtlString& name, bool looping)
{
    if (GetSoundSystem().off || !CheckName(name)) {
        return BSndSoundRef();
    }
    auto kept = m_loaded.find(name);
    if (kept != m_loaded.end()) {
        return kept->second;
    }
    BSndSoundRef sound = CreateSound(name);
    // The name decides the folder, as for a play request: music from MUSIC.
    sound->SetMusic(BSndSound::NameIsMusic(name));
    sound->SetVoice(BSndSound::NameIsVoice(name));
    if (sound->Load()) {
        m_loaded[name] = sound;
        if (looping) {
            sound->SetLooping(true);
        }
    } else {
        GetLog()->Printf("Failed to preload sound %s\n", name.CStr());
    }
    return sound;
}

// Drops only the handle in m_loaded; a sound that is playing is still held by m_playing.
void BSndManager::UnloadSound(const BUtlString& name) { m_loaded.erase(name); }

void BSndManager::UnloadAllSounds() { m_loaded.clear(); }

void BSndManager::StopSound(const BUtlString& name)
{
    auto entry = m_playing.find(name);
    if (entry == m_playing.end()) {
        return;
    }
    if (entry->second->IsPlaying()) {
        entry->second->Stop();
    }
    m_playing.erase(entry);
}

void BSndManager::StopAllSounds()
{
    for (auto& entry : m_playing) {
        if (entry.second->IsPlaying()) {
            entry.second->Stop();
        }
    }
    m_playing.clear();
    m_musicPlaying = 0;
}

// Tries three sources in turn: the entry in m_playing, which is played again with the new flags,
// then the kept sound, then a fresh load. The keep flag is looked at only after a fresh load.
void BSndManager::StartSound(const BUtlString& name, const Request& request)
{
    auto playing = m_playing.find(name);
    if (playing != m_playing.end()) {
        BSndSound& sound = *playing->second;
        // A looping sound that already plays is not started again.
        if (sound.IsLooping()) {
            return;
        }
        CopyFlags(sound, request);
        sound.Play();
        return;
    }
    auto kept = m_loaded.find(name);
    if (kept != m_loaded.end()) {
        BSndSoundRef sound = kept->second;
        m_playing[name] = sound;
        CopyFlags(*sound, request);
        sound->Play();
        return;
    }
    BSndSoundRef sound = CreateSound(name);
    // The flags are set before Load because they decide the folder it reads from.
    CopyFlags(*sound, request);
    if (!sound->Load()) {
        GetErrorReporter()->ReportSoftError(__FILE__, __LINE__, "BSndManager: Unable to load sound %s.\n",
                                            name.CStr());
        return;
    }
    m_playing[name] = sound;
    if (request.keep != 0) {
        m_loaded[name] = sound;
    }
    sound->Play();
}

void BSndManager::SetBGMRange(int32_t low, int32_t high)
{
    // 0 is refused as the lower end because a fixed track of 0 means that none is fixed. A refused
    // range leaves the old one in force.
    if (low != 0 && high >= low) {
        m_bgmLow = low;
        m_bgmHigh = high;
    }
}

void BSndManager::SetBGMIndex(int32_t index)
{
    if (index == 0 || (index >= m_bgmLow && index <= m_bgmHigh)) {
        m_fixedTrack = index;
    }
}

bool BSndManager::PlayBGM(bool looping)
{
    if (GetSoundSystem().off) {
        return false;
    }
    // Has to run before m_currentTrack changes, since StopBGM finds the old track by that name.
    StopBGM();
    int32_t track = m_fixedTrack;
    if (track == 0) {
        track = m_bgmLow;
        if (m_bgmLow != m_bgmHigh) {
            // The + 1 makes the upper end reachable: for 2 to 5 the remainder is 0 to 3, which
            // gives tracks 2 to 5. Track 7 becomes "BGM07".
            track = m_bgmLow + std::rand() % (m_bgmHigh - m_bgmLow + 1);
        }
    }
    m_currentTrack.Format("BGM%02d", track);
    m_startCountdown = kTrackCountdown;
    m_nextTrackLooping = looping ? 1 : 0;
    return true;
}

void BSndManager::StopBGM()
{
    if (m_musicPlaying != 0) {
        StopSound(m_currentTrack);
        m_musicPlaying = 0;
    }
}

void BSndManager::SetMusicVolume(float volume)
{
    m_musicVolume = Clamp01(volume);
    ApplyVolumes();
}

void BSndManager::SetEffectsVolume(float volume)
{
    m_effectsVolume = Clamp01(volume);
    ApplyVolumes();
}

void BSndManager::SetVoiceVolume(float volume)
{
    m_voiceVolume = Clamp01(volume);
    ApplyVolumes();
}

void BSndManager::Update(uint32_t frameMs)
{
    FrameProfilerSample sample(FrameProfiler::kSound);
    if (!m_pending.empty()) {
        // StartSound must not add to m_pending, as this loop is still walking it.
        for (const auto& entry : m_pending) {
            StartSound(entry.first, entry.second);
        }
        m_pending.clear();
    }
    ProcessNotifications(frameMs);
    m_trackTime += frameMs;
    if (m_startCountdown == 0) {
        if (m_musicPlaying != 0 && m_trackTime > kMinTrackMs) {
            auto track = m_playing.find(m_currentTrack);
            if (track != m_playing.end() && !track->second->IsPlaying()) {
                // This check comes before the clean-up below, which could erase the ended track so
                // that it would no longer be found here. The new countdown first drops in the next
                // Update.
                PlayBGM(false);
            }
        }
    } else if (--m_startCountdown == 0) {
        // Only queues the track. m_pending was emptied earlier in this call, so the next Update
        // starts it: with a countdown of 3, the third Update queues and the fourth plays.
        PlaySound(m_currentTrack, m_nextTrackLooping != 0, false);
        m_musicPlaying = 1;
        m_trackTime = 0;
        m_nextTrackLooping = 0;
    }
    for (auto entry = m_playing.begin(); entry != m_playing.end(); ++entry) {
        if (!entry->second->IsPlaying()) {
            // erase makes the iterator invalid, so the loop ends here and at most one finished
            // sound goes per Update. Three that end together are gone after three calls.
            m_playing.erase(entry);
            break;
        }
    }
}
