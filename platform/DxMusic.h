// The part of DirectMusic 8 that the game calls: the loader, which makes
// segments from wave files; the performance with its audio paths, which plays
// segments, stops them and hands out segment notifications; and the segment
// states that the notifications carry. Declared in our own words; the back end
// is the platform mixer (PlatAudioMixer).
//
// How this performance behaves where the game relies on it:
// - PlaySegmentEx as a secondary segment starts a new play each call, so one
//   segment may sound several times at once; the repeat count is taken when
//   the play starts.
// - Once the segment notification type is added, every play that runs to its
//   end gives one DMUS_NOTIFICATION_SEGEND message whose user object is that
//   play's segment state. A play that could not start gives
//   DMUS_NOTIFICATION_SEGABORT. Plays ended by StopEx or Stop give nothing:
//   whoever stopped them knows.
// - The loader keeps every segment it made, by file, and hands out the same
//   segment for the same file until it is released.
#pragma once

#include <cstdint>

#include "platform/Com.h"
#include "platform/DxSound.h"
#include "platform/Win32Text.h"

typedef int32_t MUSIC_TIME;
typedef int64_t REFERENCE_TIME;

extern const CLSID CLSID_DirectMusicLoader;
extern const CLSID CLSID_DirectMusicPerformance;
extern const CLSID CLSID_DirectMusicSegment;
extern const IID IID_IDirectMusicLoader8;
extern const IID IID_IDirectMusicPerformance;
extern const IID IID_IDirectMusicPerformance8;
extern const IID IID_IDirectMusicSegment;
extern const IID IID_IDirectMusicSegment8;
extern const IID IID_IDirectMusicSegmentState;
extern const IID IID_IDirectMusicSegmentState8;
extern const IID IID_IDirectMusicAudioPath;
extern const IID IID_IDirectMusicAudioPath8;
extern const GUID GUID_NOTIFICATION_SEGMENT;

constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_APATH_DYNAMIC_STEREO = 8;
constexpr DWORD DMUS_SEGF_SECONDARY = 0x80;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFFu;
constexpr DWORD DMUS_NOTIFICATION_SEGEND = 1;
constexpr DWORD DMUS_NOTIFICATION_SEGABORT = 4;
constexpr DWORD DMUS_PMSGT_NOTIFICATION = 9;

// Failures of this layer's own.
constexpr HRESULT DMUS_E_NOT_INIT = HRESULT(0x88781101);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED = HRESULT(0x88781102);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = HRESULT(0x88781103);
constexpr HRESULT DMUS_E_INVALIDFILE = HRESULT(0x88781104);
constexpr HRESULT DMUS_E_ALREADY_INITED = HRESULT(0x88781105);

class IDirectMusic : public IUnknown {
protected:
    ~IDirectMusic() = default;
};

// Performance messages: every one handed out is given back with FreePMsg.
struct DMUS_PMSG {
    DWORD dwSize = 0;
    DWORD dwType = 0;
    // A reference the message holds; FreePMsg releases it.
    IUnknown* punkUser = nullptr;
};

struct DMUS_NOTIFICATION_PMSG : DMUS_PMSG {
    GUID guidNotificationType{};
    DWORD dwNotificationOption = 0;
};

// Opaque here: the game passes none.
struct DMUS_AUDIOPARAMS;

class IDirectMusicSegment : public IUnknown {
public:
    virtual HRESULT SetRepeats(DWORD repeats) = 0;
    // The segment is made ready to play on the performance (or one of its audio
    // paths); counted, so every Download wants an Unload.
    virtual HRESULT Download(IUnknown* target) = 0;
    virtual HRESULT Unload(IUnknown* target) = 0;

protected:
    ~IDirectMusicSegment() = default;
};

class IDirectMusicSegment8 : public IDirectMusicSegment {
protected:
    ~IDirectMusicSegment8() = default;
};

class IDirectMusicSegmentState : public IUnknown {
public:
    virtual HRESULT GetSegment(IDirectMusicSegment** segment) = 0;

protected:
    ~IDirectMusicSegmentState() = default;
};

class IDirectMusicSegmentState8 : public IDirectMusicSegmentState {
protected:
    ~IDirectMusicSegmentState8() = default;
};

class IDirectMusicAudioPath : public IUnknown {
public:
    // Hundredths of a decibel, -9600 (silence) to 0; the duration of a fade is
    // not kept, the level changes at once.
    virtual HRESULT SetVolume(LONG volume, DWORD durationMs) = 0;

protected:
    ~IDirectMusicAudioPath() = default;
};
typedef IDirectMusicAudioPath IDirectMusicAudioPath8;

class IDirectMusicLoader8 : public IUnknown {
public:
    // Only segments (CLSID_DirectMusicSegment) from wave files:
    // DMUS_E_LOADER_FAILEDOPEN when the file is not there, DMUS_E_INVALIDFILE
    // when it is not a wave file that plays.
    virtual HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, const WCHAR* path, void** object) = 0;

protected:
    ~IDirectMusicLoader8() = default;
};

class IDirectMusicPerformance : public IUnknown {
public:
    // segment or state null: every play of the other; both null: every play.
    virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                         DWORD flags) = 0;
    // S_OK while the segment (or the state's play) sounds, S_FALSE otherwise.
    virtual HRESULT IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* state) = 0;
    virtual HRESULT CloseDown() = 0;
    virtual HRESULT AddNotificationType(REFGUID type) = 0;
    // S_OK and a message while one waits, S_FALSE when none does.
    virtual HRESULT GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** message) = 0;
    virtual HRESULT FreePMsg(DMUS_PMSG* message) = 0;

protected:
    ~IDirectMusicPerformance() = default;
};

class IDirectMusicPerformance8 : public IDirectMusicPerformance {
public:
    // Opens the output through the DirectSound object in *directSound, or
    // through one of its own when that is null (and hands it back there).
    virtual HRESULT InitAudio(IDirectMusic** directMusic, IDirectSound** directSound, HWND window,
                              DWORD defaultPathType, DWORD performanceChannels, DWORD flags,
                              DMUS_AUDIOPARAMS* params) = 0;
    virtual HRESULT CreateStandardAudioPath(DWORD type, DWORD performanceChannels, BOOL activate,
                                            IDirectMusicAudioPath** path) = 0;
    virtual HRESULT PlaySegmentEx(IUnknown* source, const WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                  int64_t startTime, IDirectMusicSegmentState** state, IUnknown* from,
                                  IUnknown* audioPath) = 0;
    // The object is a segment (every play of it) or a segment state (that play).
    virtual HRESULT StopEx(IUnknown* objectToStop, int64_t stopTime, DWORD flags) = 0;

protected:
    ~IDirectMusicPerformance8() = default;
};

// CoCreateInstance's makers.
HRESULT DxMusicCreateLoader(REFIID iid, void** object);
HRESULT DxMusicCreatePerformance(REFIID iid, void** object);
