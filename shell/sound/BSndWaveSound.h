// A sound played as a DirectMusic segment loaded from a wave file: "BGM..."
// names from the MUSIC folder, all others from SOUNDS, always ".wav". Every play
// is counted; each segment-end notification takes one off, and the last one
// stops the sound.
#pragma once

#include <cstdint>

#include "shell/sound/BSndSound.h"

class IDirectMusicSegment8;

class BSndWaveSound : public BSndSound {
public:
    explicit BSndWaveSound(const BUtlString& name);
    // Stops the sound and gives its segment back.
    ~BSndWaveSound() override;

    // Loads first when no segment is loaded yet; false without a sound system.
    bool Play() override;
    bool Load() override;
    // Ends every play; the count is cleared in any case.
    void Stop() override;
    // Loaded, counted plays, and the performance knows the segment.
    bool IsPlaying() override;

    // A play of the segment ended: the sound that played it last counts it off.
    static void OnSegmentEnd(IDirectMusicSegment8* segment);

    IDirectMusicSegment8* GetSegment() const { return m_segment; }
    uint32_t GetPlays() const { return m_plays; }

private:
    void DropSegment();

    IDirectMusicSegment8* m_segment = nullptr;
    uint32_t m_plays = 0;
};
