// The process-wide objects of the sound system: the DirectMusic loader and
// performance, its three audio paths, and the table that finds the wave sound
// that last played a segment. BSndManager::InitSoundSystem makes them and
// BSndManager::ShutdownSoundSystem lets them go.
#pragma once

#include <map>

class BSndWaveSound;
class IDirectMusicAudioPath;
class IDirectMusicLoader8;
class IDirectMusicPerformance8;
class IDirectMusicSegment8;

struct BSndSystem {
    IDirectMusicLoader8* loader = nullptr;
    IDirectMusicPerformance8* performance = nullptr;
    IDirectMusicAudioPath* musicPath = nullptr;
    IDirectMusicAudioPath* effectsPath = nullptr;
    IDirectMusicAudioPath* voicePath = nullptr;
    // The start found no audio device: the game goes on silent, and every
    // sound call answers false until the system is shut down.
    bool off = false;
};

BSndSystem& GetSoundSystem();

// Segment -> the wave sound that played it last. Keyed by the segment itself:
// addresses are 64 bits here, and cutting them to 32 could make two segments one.
using BSndSegmentSoundTable = std::map<IDirectMusicSegment8*, BSndWaveSound*>;
BSndSegmentSoundTable& GetSegmentSoundTable();
