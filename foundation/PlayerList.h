// The profiles of the people who play: up to 1000 saved records, and four
// working records for the four controller slots of the current game, kept in
// the player save file VXPLINFO.DAT on the "SaveGame" device.
//
// A player id of 0 or more is the index of a saved record; -1 to -4 name the
// working records (working record k = -id - 1). Getters give a default for an
// id, world or index that names nothing, and setters then change nothing.
//
// The save is written to a temporary file beside the save file and renamed
// over it only when every byte went out, so a failed save leaves the previous
// file whole. A load stops at the first read the file cannot serve, keeps the
// records read whole before it and reports softly.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/BMioMinoDesc.h"
#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlRefHandle.h"
#include "foundation/BUtlString.h"
#include "foundation/PlayerInfo.h"

class BUtlDevice;

class PlayerList {
public:
    static constexpr int kSlots = 4;
    static constexpr uint32_t kMaxRecords = 1000;
    static constexpr uint32_t kFileVersion = 10092001;

    // Four fresh working records, each reset (new description, random name);
    // slot ids -1 to -4; no saved record, no save device, not loaded.
    PlayerList();
    virtual ~PlayerList();

    void GetName(BUtlString& outName, int32_t id) const;
    int32_t GetStoryLevel(int32_t id, int32_t world) const;
    int32_t GetArcadeLevel(int32_t id, int32_t world) const;
    // The largest story level over the seven worlds.
    int32_t GetHighestStoryLevel(int32_t id) const;
    float GetStoryBestTime(int32_t id, int32_t world, int32_t index) const;
    float GetArcadeBestTime(int32_t id, int32_t world, int32_t index) const;
    // Shares the record's description handle (its count raised); an id that
    // names no record leaves the handle as it is.
    void GetMinoDesc(BUtlRefHandle<BMioMinoDesc>& outDesc, int32_t id) const;
    int32_t GetMusicTrack(int32_t id) const;
    int32_t GetHold(int32_t id) const;
    int32_t GetNext(int32_t id) const;
    int32_t GetGhost(int32_t id) const;
    int32_t GetMusicVolume(int32_t id) const;
    int32_t GetSfxVolume(int32_t id) const;
    int32_t GetVoiceVolume(int32_t id) const;

    void SetName(int32_t id, const BUtlString& name);
    void SetStoryLevel(int32_t id, int32_t world, int32_t level);
    void SetArcadeLevel(int32_t id, int32_t world, int32_t level);
    void SetMusicTrack(int32_t id, int32_t track);
    void SetHold(int32_t id, int32_t value);
    void SetNext(int32_t id, int32_t value);
    void SetGhost(int32_t id, int32_t value);
    void SetMusicVolume(int32_t id, int32_t volume);
    void SetSfxVolume(int32_t id, int32_t volume);
    void SetVoiceVolume(int32_t id, int32_t volume);

    // A working record takes the time; a saved one only when it has none yet
    // or the new time is not longer.
    void UpdateStoryBestTime(int32_t id, int32_t world, int32_t index, float time);
    void UpdateArcadeBestTime(int32_t id, int32_t world, int32_t index, float time);

    // Re-initialises a working record (-1 to -4) with a new mino description and
    // a random name; other ids are ignored.
    void ResetSlot(int32_t workingId);
    // Copies a working record to the end of the saved ones and resets the slot;
    // the new index, or -1 (not a working id, or 1000 records saved already).
    int32_t AddPermanentRecord(int32_t workingId);
    // Removes a saved record (later ones move down); an active slot that held it
    // gets the first working id no slot holds, and higher ids move down by one.
    bool RemoveRecord(int32_t index);

    // 0, or the first failure: InvalidDevice (no usable save device), the
    // device registry's codes, the first record that could not be written.
    BUtlErrorCode SaveToFile();
    // 0, or: UserDefined (loaded already), InvalidDevice, the device registry's
    // and the file's codes, the first record that could not be read. A file of
    // another version is a fatal report.
    BUtlErrorCode LoadFromFile();

    void SetSaveDevice(BUtlDevice* device) { m_saveDevice = device; }
    BUtlDevice* GetSaveDevice() const { return m_saveDevice; }
    bool IsLoaded() const { return m_loaded; }
    // Offers the seven-world carousel; stored in the save file.
    bool GetExtraWorldFlag() const { return m_extraWorld; }
    void SetExtraWorldFlag(bool on) { m_extraWorld = on; }

    int32_t GetActiveId(int slot) const { return slot >= 0 && slot < kSlots ? m_activeIds[slot] : -1; }
    void SetActiveId(int slot, int32_t id)
    {
        if (slot >= 0 && slot < kSlots) {
            m_activeIds[slot] = id;
        }
    }
    uint32_t GetRecordCount() const { return uint32_t(m_saved.size()); }

private:
    using Levels = int32_t[PlayerInfo::kWorlds];
    using Times = float[PlayerInfo::kWorlds * PlayerInfo::kTimes];

    PlayerInfo* Find(int32_t id);
    const PlayerInfo* Find(int32_t id) const;
    // The record's field for the id and world (or index); the fallback, or no
    // change, for an id, world or index that names nothing.
    int32_t GetLevel(int32_t id, int32_t world, Levels PlayerInfo::*levels) const;
    void SetLevel(int32_t id, int32_t world, Levels PlayerInfo::*levels, int32_t level);
    float GetBestTime(int32_t id, int32_t world, int32_t index, Times PlayerInfo::*times) const;
    void UpdateBestTime(int32_t id, int32_t world, int32_t index, Times PlayerInfo::*times, float time);
    int32_t GetSetting(int32_t id, int32_t PlayerInfo::*field, int32_t fallback) const;
    void SetSetting(int32_t id, int32_t PlayerInfo::*field, int32_t value);

    int32_t m_activeIds[kSlots];
    std::vector<PlayerInfo> m_saved;
    PlayerInfo m_working[kSlots];
    BUtlDevice* m_saveDevice = nullptr;
    bool m_loaded = false;
    bool m_extraWorld = false;
};

// The new random mino description that a reset working record gets. The worlds
// install it at start-up (their mino library builds a mino with a new random
// description and hands over its handle); until then a reset record gets an
// empty description.
using PlayerNewMinoDescFn = BUtlRefHandle<BMioMinoDesc> (*)();
void SetPlayerNewMinoDesc(PlayerNewMinoDescFn make);

// The player list of the game, created by the start-up (CreatePlayerList makes
// it when absent); null before and after.
PlayerList* GetPlayerList();
PlayerList* CreatePlayerList();
void DestroyPlayerList();

// "BAKREM-51730VX", kept for the whole run; nothing reads it.
extern const BUtlString g_strSaveIdentifier;
