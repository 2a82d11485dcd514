// One player's profile: name, progress and best times per world, the player's
// mino description, music choice, the Hold, Next and Ghost switches and three
// volumes. Worlds are 0 to 6, best-time indexes 0 to 14.
#pragma once

#include <cstdint>

#include "foundation/BMioMinoDesc.h"
#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlRefHandle.h"
#include "foundation/BUtlString.h"

class BUtlBoid;

class PlayerInfo {
public:
    static constexpr int kWorlds = 7;
    static constexpr int kTimes = 15;
    static constexpr float kNoTime = -1.0f;
    static constexpr int32_t kMusicTracks = 7;  // 0 to 6
    static constexpr int32_t kMaxVolume = 7;    // 0 to 7
    // Binary bytes of a saved record between its name and its mino description:
    // per world two levels and fifteen pairs of times.
    static constexpr uint32_t kProgressBytes = kWorlds * (4 + 4 + kTimes * 2 * 4);
    // Binary bytes after the mino description: track, three switches, three volumes.
    static constexpr uint32_t kSettingsBytes = 4 + 3 + 3 * 4;

    // The initial values; the description handle has a count of its own and no
    // description.
    PlayerInfo();

    static bool IsWorld(int32_t world) { return world >= 0 && world < kWorlds; }
    static bool IsTime(int32_t world, int32_t index) { return IsWorld(world) && index >= 0 && index < kTimes; }
    static int TimeSlot(int32_t world, int32_t index) { return world * kTimes + index; }

    // The record of the save file, in binary form: the name, then per world the
    // story and arcade levels (words) and fifteen pairs of story and arcade best
    // times x 256 (ints, truncated toward zero), the mino description (an empty
    // one's bytes when the record has none), the music track (word), Hold, Next
    // and Ghost (one signed byte each) and the three volumes (words). Returns 0,
    // or the first failure.
    BUtlErrorCode Write(BUtlBoid& boid) const;
    // Reads the record back into this one, with a new description. Before each
    // run of fixed-size fields the bytes left are checked, so a record cut short
    // never reads past the end: the soft PastEof is the result then (or the
    // description's NotEnoughSpace), and the fields keep what was read so far.
    BUtlErrorCode Read(BUtlBoid& boid);
    // The fields that index the game's tables lie in their ranges: the music
    // track 0 to 6 and the three volumes 0 to 7.
    bool HasValidIndexes() const;

    BUtlString name;
    int32_t storyLevels[kWorlds];
    int32_t arcadeLevels[kWorlds];
    float storyBestTimes[kWorlds * kTimes];
    float arcadeBestTimes[kWorlds * kTimes];
    BUtlRefHandle<BMioMinoDesc> minoDesc;
    int32_t musicTrack = 0;
    int32_t hold = 1;
    int32_t next = 1;
    int32_t ghost = 1;
    int32_t musicVolume = kMaxVolume;
    int32_t sfxVolume = kMaxVolume;
    int32_t voiceVolume = kMaxVolume;
};
