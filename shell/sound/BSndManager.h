// The one object through which the game plays sound effects, voice clips and
// background music by name. Play requests wait in a pending table and start in
// the next Update; the manager keeps the sounds it was asked to keep (loaded
// table), the sounds it started (playing table) and the background music: a
// track "BGM%02d", fixed or picked at random within a range, which moves on to
// a new pick when a track ends.
//
// It is a message filter for the sound commands (category 5, id 1), hung under
// the Main Message Handler when the sound system starts.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/BUtlRefHandle.h"
#include "foundation/BUtlString.h"
#include "shell/messages/BMsgFilter.h"
#include "shell/messages/BMsgSound.h"
#include "shell/sound/BSndSound.h"

class BSndManager : public BMsgFilter {
public:
    struct Request {
        uint8_t looping = 0;
        uint8_t keep = 0;
        uint8_t music = 0;
        uint8_t voice = 0;
    };
    // Ordered byte by byte: a shorter name before a longer one with the same beginning.
    using SoundTable = std::map<BUtlString, BSndSoundRef>;
    using RequestTable = std::map<BUtlString, Request>;

    // The sound commands, by number: kPlay ... kStopBGM.
    using enum BMsgSound::Command;

    // Updates between PlayBGM and the track's play request.
    static constexpr uint32_t kTrackCountdown = 15;
    // A track that ends sooner than this after it was queued does not move the music on.
    static constexpr uint32_t kMinTrackMs = 1500;

    BSndManager();
    // Stops and unloads every sound.
    ~BSndManager() override;

    // Starts COM, DirectSound, the DirectMusic loader and performance and the
    // music, effects and voice paths. False when there is no audio device: one
    // soft report, and from then on every sound call answers false.
    virtual bool InitSoundSystem();
    virtual void ShutdownSoundSystem();
    // A new wave sound of that name; nothing is loaded yet.
    virtual BSndSoundRef CreateSound(const BUtlString& name);

    // Carries out the command of a sound message (the filter lets only those
    // through); false for a command above 9.
    bool Process(const BMsgMessageRef& message) override;
    // What a sound command does with its name and argument; false for a
    // command above 9.
    bool DoCommand(uint32_t command, const BUtlString& name, int32_t argument);

    // Records (or overwrites) the name's request; nothing starts before the
    // next Update. False, and nothing recorded, for a refused name or while
    // the sound system is off.
    bool PlaySound(const BUtlString& name, bool looping, bool keep);
    // The kept sound of that name, loaded now when it is not kept yet (the
    // handle holds nothing while the sound system is off or for a refused name).
    BSndSoundRef PreloadSound(const BUtlString& name, bool looping);
    // Only forgets the kept sound: one that plays goes on until it ends.
    void UnloadSound(const BUtlString& name);
    void UnloadAllSounds();
    void StopSound(const BUtlString& name);
    void StopAllSounds();

    void SetBGMRange(int32_t low, int32_t high);
    void SetBGMIndex(int32_t index);
    // Picks the next track and queues it kTrackCountdown updates from now;
    // false while the sound system is off.
    bool PlayBGM(bool looping);
    void StopBGM();

    // Each clamped to 0-1, then applied to its audio path.
    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);
    void SetVoiceVolume(float volume);
    void ApplyVolumes();
    // Attenuation of a volume, in hundredths of a decibel: -9600 for 0, else
    // -9600 - trunc(-9600 log10(6v + 4)), so 1 gives 0 and 0.5 gives -1488.
    static int32_t VolumeToAttenuation(float volume);

    // Once per frame: starts the pending requests, takes the ended segments,
    // moves the music on and forgets at most one sound that has ended.
    void Update(uint32_t frameMs);
    // Hands each segment-end notification to its wave sound.
    void ProcessNotifications(uint32_t frameMs);

    float GetMusicVolume() const { return m_musicVolume; }
    float GetEffectsVolume() const { return m_effectsVolume; }
    float GetVoiceVolume() const { return m_voiceVolume; }
    int32_t GetBGMLow() const { return m_bgmLow; }
    int32_t GetBGMHigh() const { return m_bgmHigh; }
    int32_t GetFixedTrack() const { return m_fixedTrack; }
    uint32_t GetStartCountdown() const { return m_startCountdown; }
    uint32_t GetTrackTime() const { return m_trackTime; }
    bool IsMusicPlaying() const { return m_musicPlaying != 0; }
    const BUtlString& GetCurrentTrack() const { return m_currentTrack; }
    const SoundTable& GetLoadedTable() const { return m_loaded; }
    const SoundTable& GetPlayingTable() const { return m_playing; }
    const RequestTable& GetPendingTable() const { return m_pending; }

private:
    void StartSound(const BUtlString& name, const Request& request);
    // False (after a soft report) for a name that is refused.
    bool CheckName(const BUtlString& name) const;
    static void CopyFlags(BSndSound& sound, const Request& request);

    SoundTable m_loaded;
    SoundTable m_playing;
    RequestTable m_pending;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    float m_voiceVolume = 1.0f;
    int32_t m_bgmLow = 0;
    int32_t m_bgmHigh = 0;
    uint32_t m_startCountdown = 0;
    uint32_t m_trackTime = 0;
    int32_t m_fixedTrack = -1;
    uint8_t m_musicPlaying = 0;
    uint8_t m_nextTrackLooping = 0;
    BUtlString m_currentTrack;
};

using BSndManagerRef = BUtlRefHandle<BSndManager>;

// The game's sound manager: the start-up fills it and the shutdown empties it.
extern BSndManagerRef g_sndManager;
