/*
 * Plays wave files as DirectMusic segments on top of the platform audio mixer. A loader turns a
 * file into a segment holding a shared clip; an initialised performance starts a mixer voice for a
 * downloaded segment on an audio path's bus and tracks the play by its voice id. A play that runs
 * out is noticed only when GetNotificationPMsg is called, which also drops the performance's
 * reference or passes it to a message. The working order is InitAudio, CreateStandardAudioPath and
 * Download, then PlaySegmentEx, then regular GetNotificationPMsg calls with FreePMsg for each
 * message.
 */
#include "platform/DxMusic.h"

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "platform/PlatAudioMixer.h"
#include "platform/PlatPath.h"
#include "platform/PlatWaveFile.h"

const CLSID CLSID_DirectMusicLoader = PlatGuid(0x200);
const CLSID CLSID_DirectMusicPerformance = PlatGuid(0x201);
const CLSID CLSID_DirectMusicSegment = PlatGuid(0x202);
const IID IID_IDirectMusicLoader8 = PlatGuid(0x210);
const IID IID_IDirectMusicPerformance = PlatGuid(0x211);
const IID IID_IDirectMusicPerformance8 = PlatGuid(0x212);
const IID IID_IDirectMusicSegment = PlatGuid(0x213);
const IID IID_IDirectMusicSegment8 = PlatGuid(0x214);
const IID IID_IDirectMusicSegmentState = PlatGuid(0x215);
const IID IID_IDirectMusicSegmentState8 = PlatGuid(0x216);
const IID IID_IDirectMusicAudioPath = PlatGuid(0x217);
// Equal to the id above because the header makes IDirectMusicAudioPath8 a typedef of
// IDirectMusicAudioPath, so the single entry in AudioPath::QueryInterface answers both.
const IID IID_IDirectMusicAudioPath8 = PlatGuid(0x217);
const GUID GUID_NOTIFICATION_SEGMENT = PlatGuid(0x220);

namespace {

class Performance;

// Tags group a segment's plays in the mixer.
std::atomic<uint64_t> g_nextSegmentTag{1};

// A clip with its play settings. Its tag is passed to every voice started from it, which lets
// StopSegment and IsPlaying address all plays of the segment without a list of them here.
class Segment final : public PlatComObject<IDirectMusicSegment8> {
public:
    explicit Segment(PlatAudioClipRef clip) : m_clip(std::move(clip)), m_tag(g_nextSegmentTag++) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return HandOutIf(iid, object, {IID_IDirectMusicSegment, IID_IDirectMusicSegment8});
    }

    HRESULT SetRepeats(DWORD repeats) override
    {
        m_repeats = repeats;
        return S_OK;
    }

    // Both bodies stand after Performance, since dynamic_cast to a class needs its full
    // definition.
    HRESULT Download(IUnknown* target) override;
    HRESULT Unload(IUnknown* target) override;

    const PlatAudioClipRef& Clip() const { return m_clip; }
    uint64_t Tag() const { return m_tag; }
    DWORD Repeats() const { return m_repeats; }
    bool Downloaded() const { return m_downloads > 0; }

private:
    ~Segment() override = default;

    PlatAudioClipRef m_clip;
    uint64_t m_tag;
    DWORD m_repeats = 0;
    // Successful Downloads minus successful Unloads, counted over all targets together. After two
    // Downloads and one Unload it is 1, and the segment can still be played.
    uint32_t m_downloads = 0;
};

// One play of a segment. It holds a reference to the segment, so a state carried by a notification
// can still give its segment after the caller has released its own reference.
class SegmentState final : public PlatComObject<IDirectMusicSegmentState8> {
public:
    explicit SegmentState(Segment* segment) : m_segment(segment) { m_segment->AddRef(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return HandOutIf(iid, object, {IID_IDirectMusicSegmentState, IID_IDirectMusicSegmentState8});
    }

    HRESULT GetSegment(IDirectMusicSegment** segment) override
    {
        if (segment == nullptr) {
            return E_POINTER;
        }
        // The caller receives a reference of its own and must release it.
        m_segment->AddRef();
        *segment = m_segment;
        return S_OK;
    }

    Segment* GetSegmentObject() const { return m_segment; }
    // The mixer voice while the play is tracked in a performance's m_plays; 0 if it never started,
    // was stopped, or its end has been collected.
    uint64_t voice = 0;

private:
    ~SegmentState() override { m_segment->Release(); }

    Segment* m_segment;
};

// Owns one mixer bus for its whole life. Plays are started with the bus number and keep no
// reference to the path, so the path's holders alone decide how long the bus exists.
class AudioPath final : public PlatComObject<IDirectMusicAudioPath> {
public:
    AudioPath() : m_bus(PlatAudioMixer::Get().CreateBus()) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return HandOutIf(iid, object, {IID_IDirectMusicAudioPath});
    }

    HRESULT SetVolume(LONG volume, DWORD durationMs) override
    {
        (void)durationMs;
        // Values outside the range are refused, not clamped: 1 gives E_INVALIDARG and leaves the
        // bus level as it was.
        if (volume > 0 || volume < PlatAudioMixer::kSilence) {
            return E_INVALIDARG;
        }
        PlatAudioMixer::Get().SetBusAttenuation(m_bus, volume);
        return S_OK;
    }

    uint32_t Bus() const { return m_bus; }

private:
    ~AudioPath() override { PlatAudioMixer::Get().DestroyBus(m_bus); }

    uint32_t m_bus;
};

class Loader final : public PlatComObject<IDirectMusicLoader8> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return HandOutIf(iid, object, {IID_IDirectMusicLoader8});
    }

    HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, const WCHAR* path, void** object) override
    {
        if (object == nullptr || path == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (classId != CLSID_DirectMusicSegment) {
            return E_NOTIMPL;
        }
        const std::string gamePath = PlatWideToUtf8(path);
        const std::string native = PlatNativePath(gamePath);
        // The key is the native path, so different game paths that map to the same native path
        // share one segment, along with its repeat count and download count. A hit doesn't look at
        // the file again.
        auto cached = m_cache.find(native);
        if (cached != m_cache.end()) {
            return cached->second->QueryInterface(iid, object);
        }
        if (!PlatFileExists(gamePath)) {
            return DMUS_E_LOADER_FAILEDOPEN;
        }
        auto clip = std::make_shared<PlatAudioClip>();
        std::string error;
        if (!PlatLoadWaveFile(gamePath, *clip, error)) {
            return DMUS_E_INVALIDFILE;
        }
        auto* segment = new Segment(std::move(clip));
        // The caller's reference comes from QueryInterface and is separate from the one the cache
        // holds. If iid is not supported the call fails, but the segment still goes into the cache
        // for later loads.
        HRESULT result = segment->QueryInterface(iid, object);
        // The cache keeps the loader's reference.
        m_cache[native] = segment;
        return result;
    }

private:
    ~Loader() override
    {
        // Drops only the cache's references; segments still held by callers or by plays live on.
        for (auto& entry : m_cache) {
            entry.second->Release();
        }
    }

    std::map<std::string, Segment*> m_cache;
};

class Performance final : public PlatComObject<IDirectMusicPerformance8> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return HandOutIf(iid, object, {IID_IDirectMusicPerformance, IID_IDirectMusicPerformance8});
    }

    HRESULT InitAudio(IDirectMusic** directMusic, IDirectSound** directSound, HWND window, DWORD defaultPathType,
                      DWORD performanceChannels, DWORD flags, DMUS_AUDIOPARAMS* params) override
    {
        (void)window;
        (void)performanceChannels;
        (void)flags;
        // m_sound doubles as the initialised flag: it is set here, cleared by CloseDown, and
        // checked before playing, stopping or creating paths. After CloseDown, InitAudio can be
        // called again.
        if (m_sound != nullptr) {
            return DMUS_E_ALREADY_INITED;
        }
        // No DirectMusic object and no default audio path: the game's paths are
        // all made with CreateStandardAudioPath.
        if (directMusic != nullptr || params != nullptr || defaultPathType != 0) {
            return E_NOTIMPL;
        }
        if (directSound != nullptr && *directSound != nullptr) {
            m_sound = *directSound;
            m_sound->AddRef();
            return S_OK;
        }
        void* made = nullptr;
        HRESULT result = DxSoundCreateObject(IID_IDirectSound, &made);
        if (FAILED(result)) {
            return result;
        }
        // The reference from creation stays with the performance; a caller who passed directSound
        // gets a second one, so CloseDown's Release doesn't take the object from under them.
        m_sound = static_cast<IDirectSound*>(made);
        if (directSound != nullptr) {
            m_sound->AddRef();
            *directSound = m_sound;
        }
        return S_OK;
    }

    HRESULT CreateStandardAudioPath(DWORD type, DWORD performanceChannels, BOOL activate,
                                    IDirectMusicAudioPath** path) override
    {
        (void)performanceChannels;
        if (path == nullptr) {
            return E_POINTER;
        }
        *path = nullptr;
        if (m_sound == nullptr) {
            return DMUS_E_NOT_INIT;
        }
        if (type != DMUS_APATH_DYNAMIC_STEREO || !activate) {
            return E_NOTIMPL;
        }
        *path = new AudioPath();
        return S_OK;
    }

    HRESULT PlaySegmentEx(IUnknown* source, const WCHAR* segmentName, IUnknown* transition, DWORD flags,
                          int64_t startTime, IDirectMusicSegmentState** state, IUnknown* from,
                          IUnknown* audioPath) override
    {
        (void)startTime;
        // Cleared before the checks, so the caller sees null on every failure, including the abort
        // below.
        if (state != nullptr) {
            *state = nullptr;
        }
        if (m_sound == nullptr) {
            return DMUS_E_NOT_INIT;
        }
        // The casts give null both for null pointers and for objects of other classes, so a
        // missing audio path is refused as well.
        auto* segment = dynamic_cast<Segment*>(source);
        auto* path = dynamic_cast<AudioPath*>(audioPath);
        if (segment == nullptr || path == nullptr) {
            return E_INVALIDARG;
        }
        // Plays start at once and layer over each other; names, transitions and
        // replacing a play are not offered.
        if (segmentName != nullptr || transition != nullptr || from != nullptr || (flags & DMUS_SEGF_SECONDARY) == 0) {
            return E_NOTIMPL;
        }
        // The new state starts with one reference, which goes either to Queue on an abort or to
        // m_plays once the voice runs.
        auto* play = new SegmentState(segment);
        if (!segment->Downloaded()) {
            // The failure is reported twice when notifications are on: by the return value and by
            // a message carrying this state, whose voice stays 0.
            Queue(play, DMUS_NOTIFICATION_SEGABORT);
            return DMUS_E_NOT_DOWNLOADED;
        }
        play->voice = PlatAudioMixer::Get().StartVoice(segment->Clip(), path->Bus(), segment->Repeats(), segment->Tag());
        if (state != nullptr) {
            play->AddRef();
            *state = play;
        }
        m_plays[play->voice] = play;
        return S_OK;
    }

    HRESULT StopEx(IUnknown* objectToStop, int64_t stopTime, DWORD flags) override
    {
        (void)stopTime;
        (void)flags;
        if (m_sound == nullptr) {
            return DMUS_E_NOT_INIT;
        }
        if (auto* segment = dynamic_cast<Segment*>(objectToStop)) {
            StopSegment(segment);
            return S_OK;
        }
        // Reached only when the object is not a segment. A state whose play is already over still
        // gives S_OK, as StopPlay then does nothing.
        if (auto* play = dynamic_cast<SegmentState*>(objectToStop)) {
            StopPlay(play);
            return S_OK;
        }
        return E_INVALIDARG;
    }

    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                 DWORD flags) override
    {
        (void)time;
        (void)flags;
        if (m_sound == nullptr) {
            return DMUS_E_NOT_INIT;
        }
        if (segment == nullptr && state == nullptr) {
            StopEverything();
            return S_OK;
        }
        // Unlike StopEx, objects of other classes are passed over and S_OK is returned. With both
        // arguments given, the segment's plays and the state's play are all stopped.
        if (auto* ours = dynamic_cast<Segment*>(segment)) {
            StopSegment(ours);
        }
        if (auto* play = dynamic_cast<SegmentState*>(state)) {
            StopPlay(play);
        }
        return S_OK;
    }

    HRESULT IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* state) override
    {
        if (m_sound == nullptr) {
            return DMUS_E_NOT_INIT;
        }
        if (segment == nullptr && state == nullptr) {
            return E_POINTER;
        }
        PlatAudioMixer& mixer = PlatAudioMixer::Get();
        // When both arguments are given, the segment decides and the state is not looked at.
        if (auto* ours = dynamic_cast<Segment*>(segment)) {
            return mixer.TagPlaying(ours->Tag()) ? S_OK : S_FALSE;
        }
        if (auto* play = dynamic_cast<SegmentState*>(state)) {
            return play->voice != 0 && mixer.VoicePlaying(play->voice) ? S_OK : S_FALSE;
        }
        return E_INVALIDARG;
    }

    HRESULT CloseDown() override
    {
        if (m_sound == nullptr) {
            return S_OK;
        }
        // Plays stop and undelivered messages are freed before the sound object is let go.
        // Messages already handed out stay valid for FreePMsg, and the notification setting is
        // kept for a later InitAudio.
        StopEverything();
        for (DMUS_NOTIFICATION_PMSG* message : m_waiting) {
            Free(message);
        }
        m_waiting.clear();
        m_sound->Release();
        m_sound = nullptr;
        return S_OK;
    }

    HRESULT AddNotificationType(REFGUID type) override
    {
        if (type != GUID_NOTIFICATION_SEGMENT) {
            return E_INVALIDARG;
        }
        // Queue reads this when a play's end is collected, so plays already sounding when the type
        // is added also give a message.
        m_notifySegments = true;
        return S_OK;
    }

    HRESULT GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** message) override
    {
        if (message == nullptr) {
            return E_POINTER;
        }
        *message = nullptr;
        uint64_t voice = 0;
        // All ended voices are collected on each call, but one message is handed out. If three
        // plays ended, the first call queues three messages and returns the first; the next two
        // calls return the others.
        while (PlatAudioMixer::Get().PopEndedVoice(voice)) {
            auto found = m_plays.find(voice);
            // Forget and StopEverything take stopped plays out of the map, so a voice missing from
            // it gets no end message.
            if (found == m_plays.end()) {
                continue;
            }
            SegmentState* play = found->second;
            m_plays.erase(found);
            // Cleared so that IsPlaying and StopPlay treat the state as finished. The map's
            // reference then passes to Queue.
            play->voice = 0;
            Queue(play, DMUS_NOTIFICATION_SEGEND);
        }
        if (m_waiting.empty()) {
            return S_FALSE;
        }
        *message = m_waiting.front();
        m_waiting.pop_front();
        m_handedOut.insert(*message);
        return S_OK;
    }

    HRESULT FreePMsg(DMUS_PMSG* message) override
    {
        auto* notification = static_cast<DMUS_NOTIFICATION_PMSG*>(message);
        // Only pointers in m_handedOut are accepted, so freeing a message twice returns E_POINTER
        // without touching its memory.
        if (message == nullptr || m_handedOut.erase(notification) == 0) {
            return E_POINTER;
        }
        Free(notification);
        return S_OK;
    }

private:
    ~Performance() override
    {
        CloseDown();
        // Messages the caller never gave back end here, so their pointers must not be used once
        // the performance is gone.
        for (DMUS_NOTIFICATION_PMSG* message : m_handedOut) {
            Free(message);
        }
    }

    // Takes over the reference to the play: the message holds it from now on,
    // or it is dropped when nobody asked for segment notifications.
    void Queue(SegmentState* play, DWORD option)
    {
        if (!m_notifySegments) {
            play->Release();
            return;
        }
        auto* message = new DMUS_NOTIFICATION_PMSG();
        message->dwSize = sizeof(DMUS_NOTIFICATION_PMSG);
        message->dwType = DMUS_PMSGT_NOTIFICATION;
        message->punkUser = play;
        message->guidNotificationType = GUID_NOTIFICATION_SEGMENT;
        message->dwNotificationOption = option;
        m_waiting.push_back(message);
    }

    // Releasing the user object may destroy the state, and with it the last reference to its
    // segment.
    static void Free(DMUS_NOTIFICATION_PMSG* message)
    {
        if (message->punkUser != nullptr) {
            message->punkUser->Release();
        }
        delete message;
    }

    void Forget(uint64_t voice)
    {
        auto found = m_plays.find(voice);
        if (found != m_plays.end()) {
            // The voice must be cleared before Release, which may delete the state.
            found->second->voice = 0;
            found->second->Release();
            m_plays.erase(found);
        }
    }

    void StopSegment(Segment* segment)
    {
        for (uint64_t voice : PlatAudioMixer::Get().StopVoices(segment->Tag())) {
            Forget(voice);
        }
    }

    void StopPlay(SegmentState* play)
    {
        uint64_t voice = play->voice;
        if (voice != 0 && m_plays.count(voice) != 0) {
            PlatAudioMixer::Get().StopVoice(voice);
            Forget(voice);
        }
    }

    void StopEverything()
    {
        // Doesn't go through Forget, which would erase entries from the map being walked.
        for (auto& entry : m_plays) {
            PlatAudioMixer::Get().StopVoice(entry.first);
            entry.second->voice = 0;
            entry.second->Release();
        }
        m_plays.clear();
    }

    IDirectSound* m_sound = nullptr;
    bool m_notifySegments = false;
    // Running plays by voice id, one reference per entry. Plays that have run out stay here until
    // GetNotificationPMsg collects them or a stop removes them.
    std::map<uint64_t, SegmentState*> m_plays;
    std::deque<DMUS_NOTIFICATION_PMSG*> m_waiting;
    std::set<DMUS_NOTIFICATION_PMSG*> m_handedOut;
};

HRESULT Segment::Download(IUnknown* target)
{
    // The target is checked for its class only and is not remembered, so an Unload may name a
    // different one than the Download did.
    if (dynamic_cast<Performance*>(target) == nullptr && dynamic_cast<AudioPath*>(target) == nullptr) {
        return E_INVALIDARG;
    }
    ++m_downloads;
    return S_OK;
}

HRESULT Segment::Unload(IUnknown* target)
{
    if (dynamic_cast<Performance*>(target) == nullptr && dynamic_cast<AudioPath*>(target) == nullptr) {
        return E_INVALIDARG;
    }
    // Without this check the unsigned count would wrap from 0 to its maximum and the segment would
    // pass as downloaded. Reaching 0 bars new plays but doesn't stop those already sounding.
    if (m_downloads == 0) {
        return DMUS_E_NOT_DOWNLOADED;
    }
    --m_downloads;
    return S_OK;
}

}  // namespace

HRESULT DxMusicCreateLoader(REFIID iid, void** object)
{
    // Checked before the object is made, so a null pointer costs no allocation.
    if (object == nullptr) {
        return E_POINTER;
    }
    return PlatComHandOutNew(new Loader(), iid, object);
}

HRESULT DxMusicCreatePerformance(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    return PlatComHandOutNew(new Performance(), iid, object);
}
