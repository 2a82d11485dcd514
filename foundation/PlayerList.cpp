/*
 * Keeps the players' records in memory and moves them to and from one save file. An id picks a
 * record: -1 to -4 are the working records, 0 and up are positions in m_saved, and m_activeIds
 * holds the id each of the four slots uses. The accessors reach records through Find, which gives
 * null for an unknown id. AddPermanentRecord copies a working record into m_saved; RemoveRecord
 * closes the gap and renumbers the slots, and LoadFromFile relies on it to drop refused records.
 * Saving and loading both need m_saveDevice to be available and mounted.
 */
#include "foundation/PlayerList.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlBytesLeft.h"
#include "foundation/BUtlDevice.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlFile.h"
#include "foundation/BUtlLog.h"
#include "platform/PlatPath.h"

const BUtlString g_strSaveIdentifier("BAKREM-51730VX");

namespace {

PlayerList* g_playerList = nullptr;
// Maker of the description for a reset working record; while null, a plain BMioMinoDesc is used.
PlayerNewMinoDescFn g_newMinoDesc = nullptr;

const char* const kNameFirst[16] = {"",   "A",  "I",  "U",  "E",  "O",  "NA", "NI",
                                    "NU", "NE", "NO", "MA", "MI", "MU", "ME", "MO"};
const char* const kNameSecond[16] = {"",   "NA", "NI", "NU", "NE", "NO", "MA", "MI",
                                     "MU", "ME", "MO", "KA", "KI", "KU", "KE", "KO"};

const char* const kOldVersionText =
    "Your Vorlix Worlds player save file is an old version.  Please delete VXPLINFO.DAT from the Save folder "
    "and restart.";

// Header of the save file: version, four slot ids, record count.
constexpr uint32_t kHeaderBytes = 4 + PlayerList::kSlots * 4 + 4;

bool IsWorkingId(int32_t id)
{
    return id >= -PlayerList::kSlots && id <= -1;
}

BUtlString RandomName()
{
    BUtlString name;
    // Each table's entry 0 is empty, so names vary in length, and four zeros give an empty name
    // and another draw. For example r4 = 1, r3 = 2, r2 = 0, r1 = 11 gives "A" + "NI" + "" + "KA" =
    // "ANIKA".
    while (name.IsEmpty()) {
        const int r1 = std::rand() % 16;
        const int r2 = std::rand() % 16;
        const int r3 = std::rand() % 16;
        const int r4 = std::rand() % 16;
        std::string text = kNameFirst[r4];
        text += kNameSecond[r3];
        text += kNameSecond[r2];
        text += kNameSecond[r1];
        name = BUtlString(text);
    }
    return name;
}

BUtlRefHandle<BMioMinoDesc> NewMinoDesc()
{
    if (g_newMinoDesc != nullptr) {
        return g_newMinoDesc();
    }
    return BUtlRefHandle<BMioMinoDesc>(new BMioMinoDesc());
}

// The temporary file a save is written to, beside the save file.
BUtlAsset TemporaryAsset(const BUtlAsset& asset)
{
    // Folder, name and the per-platform and per-language flags match the save file's; only the
    // extension differs, so the rename at the end of a save stays within one folder.
    return BUtlAsset(asset.GetFolder(), asset.GetFileName(), BUtlString(".TMP"), asset.IsPerPlatform() ? 1 : 0,
                     asset.IsPerLanguage() ? 1 : 0, 0, BUtlOpenMode::ReadWrite, asset.IsBinary() ? 1 : 0);
}

bool UsableDevice(const BUtlDevice* device)
{
    return device != nullptr && device->IsAvailable() && device->IsMounted();
}

// The file ended before the bytes the load needs next.
BUtlErrorCode ReportCutShort(const BUtlFile& file)
{
    GetLog()->Printf("Player save file %s ends early\n", file.GetName().CStr());
    BUtlErrorCode code;
    GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::PastEof);
    return code;
}

}  // namespace

// Affects only descriptions made afterwards. The PlayerList constructor already makes four, so the
// function must be set before CreatePlayerList to cover them.
void SetPlayerNewMinoDesc(PlayerNewMinoDescFn make)
{
    g_newMinoDesc = make;
}

PlayerList* GetPlayerList() { return g_playerList; }

PlayerList* CreatePlayerList()
{
    if (g_playerList == nullptr) {
        g_playerList = new PlayerList();
    }
    return g_playerList;
}

void DestroyPlayerList()
{
    delete g_playerList;
    g_playerList = nullptr;
}

PlayerList::PlayerList()
{
    // Neither AddPermanentRecord nor LoadFromFile grows the list past kMaxRecords, so their
    // push_back calls never reallocate and pointers from Find survive them.
    m_saved.reserve(kMaxRecords);
    for (int slot = 0; slot < kSlots; ++slot) {
        // Slots 0 to 3 start on working ids -1 to -4, each slot on a record of its own.
        const int32_t id = -(slot + 1);
        ResetSlot(id);
        m_activeIds[slot] = id;
    }
}

PlayerList::~PlayerList() = default;

PlayerInfo* PlayerList::Find(int32_t id)
{
    return const_cast<PlayerInfo*>(static_cast<const PlayerList*>(this)->Find(id));
}

const PlayerInfo* PlayerList::Find(int32_t id) const
{
    if (IsWorkingId(id)) {
        // Id -1 is m_working[0] and id -4 is m_working[3].
        return &m_working[-id - 1];
    }
    if (id >= 0 && uint32_t(id) < m_saved.size()) {
        // The pointer is tied to the position, not the player: after RemoveRecord erases an
        // earlier record, the same address holds the next player's data.
        return &m_saved[uint32_t(id)];
    }
    return nullptr;
}

void PlayerList::GetName(BUtlString& outName, int32_t id) const
{
    const PlayerInfo* record = Find(id);
    outName = record != nullptr ? record->name : BUtlString();
}

// The member pointer selects the story or arcade array, so both share one range check. An unknown
// id or world reads as 1, the level a new record starts with.
int32_t PlayerList::GetLevel(int32_t id, int32_t world, Levels PlayerInfo::*levels) const
{
    const PlayerInfo* record = Find(id);
    return record != nullptr && PlayerInfo::IsWorld(world) ? (record->*levels)[world] : 1;
}

void PlayerList::SetLevel(int32_t id, int32_t world, Levels PlayerInfo::*levels, int32_t level)
{
    PlayerInfo* record = Find(id);
    if (record != nullptr && PlayerInfo::IsWorld(world)) {
        (record->*levels)[world] = level;
    }
}

int32_t PlayerList::GetStoryLevel(int32_t id, int32_t world) const
{
    return GetLevel(id, world, &PlayerInfo::storyLevels);
}

int32_t PlayerList::GetArcadeLevel(int32_t id, int32_t world) const
{
    return GetLevel(id, world, &PlayerInfo::arcadeLevels);
}

int32_t PlayerList::GetHighestStoryLevel(int32_t id) const
{
    // An unknown id yields 1, because each world then falls back to 1.
    int32_t highest = GetStoryLevel(id, 0);
    for (int32_t world = 1; world < PlayerInfo::kWorlds; ++world) {
        highest = std::max(highest, GetStoryLevel(id, world));
    }
    return highest;
}

float PlayerList::GetBestTime(int32_t id, int32_t world, int32_t index, Times PlayerInfo::*times) const
{
    const PlayerInfo* record = Find(id);
    return record != nullptr && PlayerInfo::IsTime(world, index) ? (record->*times)[PlayerInfo::TimeSlot(world, index)]
                                                                 : PlayerInfo::kNoTime;
}

float PlayerList::GetStoryBestTime(int32_t id, int32_t world, int32_t index) const
{
    return GetBestTime(id, world, index, &PlayerInfo::storyBestTimes);
}

float PlayerList::GetArcadeBestTime(int32_t id, int32_t world, int32_t index) const
{
    return GetBestTime(id, world, index, &PlayerInfo::arcadeBestTimes);
}

// An unknown id leaves outDesc as the caller passed it, unlike GetName, which empties its result.
void PlayerList::GetMinoDesc(BUtlRefHandle<BMioMinoDesc>& outDesc, int32_t id) const
{
    if (const PlayerInfo* record = Find(id)) {
        outDesc = record->minoDesc;
    }
}

// The fallbacks passed by the getters below equal the initial values in PlayerInfo, so an unknown
// id looks like a new player.
int32_t PlayerList::GetSetting(int32_t id, int32_t PlayerInfo::*field, int32_t fallback) const
{
    const PlayerInfo* record = Find(id);
    return record != nullptr ? record->*field : fallback;
}

// The value is stored without a range check, and an unknown id is ignored.
void PlayerList::SetSetting(int32_t id, int32_t PlayerInfo::*field, int32_t value)
{
    if (PlayerInfo* record = Find(id)) {
        record->*field = value;
    }
}

int32_t PlayerList::GetMusicTrack(int32_t id) const { return GetSetting(id, &PlayerInfo::musicTrack, 0); }
int32_t PlayerList::GetHold(int32_t id) const { return GetSetting(id, &PlayerInfo::hold, 1); }
int32_t PlayerList::GetNext(int32_t id) const { return GetSetting(id, &PlayerInfo::next, 1); }
int32_t PlayerList::GetGhost(int32_t id) const { return GetSetting(id, &PlayerInfo::ghost, 1); }
int32_t PlayerList::GetMusicVolume(int32_t id) const
{
    return GetSetting(id, &PlayerInfo::musicVolume, PlayerInfo::kMaxVolume);
}
int32_t PlayerList::GetSfxVolume(int32_t id) const
{
    return GetSetting(id, &PlayerInfo::sfxVolume, PlayerInfo::kMaxVolume);
}
int32_t PlayerList::GetVoiceVolume(int32_t id) const
{
    return GetSetting(id, &PlayerInfo::voiceVolume, PlayerInfo::kMaxVolume);
}

void PlayerList::SetName(int32_t id, const BUtlString& name)
{
    if (PlayerInfo* record = Find(id)) {
        record->name = name;
    }
}

void PlayerList::SetStoryLevel(int32_t id, int32_t world, int32_t level)
{
    SetLevel(id, world, &PlayerInfo::storyLevels, level);
}

void PlayerList::SetArcadeLevel(int32_t id, int32_t world, int32_t level)
{
    SetLevel(id, world, &PlayerInfo::arcadeLevels, level);
}

void PlayerList::SetMusicTrack(int32_t id, int32_t track) { SetSetting(id, &PlayerInfo::musicTrack, track); }
void PlayerList::SetHold(int32_t id, int32_t value) { SetSetting(id, &PlayerInfo::hold, value); }
void PlayerList::SetNext(int32_t id, int32_t value) { SetSetting(id, &PlayerInfo::next, value); }
void PlayerList::SetGhost(int32_t id, int32_t value) { SetSetting(id, &PlayerInfo::ghost, value); }
void PlayerList::SetMusicVolume(int32_t id, int32_t volume) { SetSetting(id, &PlayerInfo::musicVolume, volume); }
void PlayerList::SetSfxVolume(int32_t id, int32_t volume) { SetSetting(id, &PlayerInfo::sfxVolume, volume); }
void PlayerList::SetVoiceVolume(int32_t id, int32_t volume) { SetSetting(id, &PlayerInfo::voiceVolume, volume); }

void PlayerList::UpdateBestTime(int32_t id, int32_t world, int32_t index, Times PlayerInfo::*times, float time)
{
    PlayerInfo* record = Find(id);
    if (record == nullptr || !PlayerInfo::IsTime(world, index)) {
        return;
    }
    float& stored = (record->*times)[PlayerInfo::TimeSlot(world, index)];
    // A working record takes each new time, even a slower one. A saved record takes its first
    // time, then only equal or lower ones: with 61.5 stored, 70 is ignored and 60 is kept. kNoTime
    // needs its own test because no positive time is <= -1.
    if (IsWorkingId(id) || stored == PlayerInfo::kNoTime || time <= stored) {
        stored = time;
    }
}

void PlayerList::UpdateStoryBestTime(int32_t id, int32_t world, int32_t index, float time)
{
    UpdateBestTime(id, world, index, &PlayerInfo::storyBestTimes, time);
}

void PlayerList::UpdateArcadeBestTime(int32_t id, int32_t world, int32_t index, float time)
{
    UpdateBestTime(id, world, index, &PlayerInfo::arcadeBestTimes, time);
}

// Puts a working record back to the initial values with a new description and a random name; ids
// of saved records are ignored.
void PlayerList::ResetSlot(int32_t workingId)
{
    if (!IsWorkingId(workingId)) {
        return;
    }
    PlayerInfo& record = m_working[-workingId - 1];
    record = PlayerInfo();
    record.minoDesc = NewMinoDesc();
    record.name = RandomName();
}

int32_t PlayerList::AddPermanentRecord(int32_t workingId)
{
    // -1 here means failure, although -1 is also a working id elsewhere, so callers must test the
    // result before using it as an id.
    if (!IsWorkingId(workingId) || m_saved.size() >= kMaxRecords) {
        return -1;
    }
    // The copy must come before the reset, which overwrites the working record. m_activeIds is not
    // touched, so a slot that used the working id now sees the fresh record.
    m_saved.push_back(m_working[-workingId - 1]);
    ResetSlot(workingId);
    return int32_t(m_saved.size() - 1);
}

bool PlayerList::RemoveRecord(int32_t index)
{
    if (index < 0 || uint32_t(index) >= m_saved.size()) {
        return false;
    }
    m_saved.erase(m_saved.begin() + index);
    // Slots on the removed record move to the first working id no slot holds. Removing 1 with
    // slots {1, -1, 3, -4} gives slot 0 the id -2, and the loop after this one turns 3 into 2:
    // {-2, -1, 2, -4}. A free id is certain, since at most three other slots can hold one.
    for (int32_t& slotId : m_activeIds) {
        if (slotId != index) {
            continue;
        }
        for (int32_t free = -1; free >= -kSlots; --free) {
            if (std::find(std::begin(m_activeIds), std::end(m_activeIds), free) == std::end(m_activeIds)) {
                slotId = free;
                break;
            }
        }
    }
    // This has to follow the loop above: shifting first would turn index + 1 into index and make
    // that slot look as if its record had been removed. Working ids are negative and never shift.
    for (int32_t& slotId : m_activeIds) {
        if (slotId > index) {
            --slotId;
        }
    }
    return true;
}

// Writes the whole list to the temporary file and renames it over the save file only after the
// writes and the close succeed. On a failure before that the old save stays as it was, and the
// first error is returned.
BUtlErrorCode PlayerList::SaveToFile()
{
    if (!UsableDevice(m_saveDevice)) {
        return VxErr::InvalidDevice;
    }
    BUtlDeviceManager* devices = GetDeviceManager();
    const BUtlAsset temporary = TemporaryAsset(g_assetVXPLINFO_DAT);
    BUtlErrorCode code = devices->CreateFile(temporary, m_saveDevice, true);
    if (code != VxErr::NoError) {
        return code;
    }
    const BUtlString temporaryPath = devices->GetFullPath(temporary, m_saveDevice);
    const BUtlString savePath = devices->GetFullPath(g_assetVXPLINFO_DAT, m_saveDevice);

    BUtlFile file(4096);
    code = devices->OpenFile(file, temporary, m_saveDevice);
    if (code == VxErr::NoError) {
        code = file.Open(BUtlOpenMode::Write, 0, BUtlFile::kNoLimit);
    }
    if (code != VxErr::NoError) {
        PlatRemoveFile(temporaryPath.Std());
        return code;
    }

    file.WriteDword(kFileVersion);
    // The order written from here on is what LoadFromFile expects: version, four slot ids, record
    // count, the records, then one byte for m_extraWorld.
    for (const int32_t id : m_activeIds) {
        file.WriteInt(id);
    }
    file.WriteDword(uint32_t(m_saved.size()));
    for (const PlayerInfo& record : m_saved) {
        code = record.Write(file);
        if (code != VxErr::NoError) {
            break;
        }
    }
    if (code == VxErr::NoError) {
        // The byte is written only after complete records, and the check of the file after it also
        // covers the header when there are no records.
        file.WriteByte(m_extraWorld ? 1 : 0);
        if (file.IsInvalid()) {
            code = VxErr::WriteBufferBroken;
        }
    }
    // The file is closed on failure too, before it is removed or renamed; its code counts only if
    // nothing failed earlier.
    const BUtlErrorCode closed = file.Close();
    if (code == VxErr::NoError) {
        code = closed;
    }
    if (code != VxErr::NoError) {
        GetLog()->Printf("Player save not written; %s unchanged\n", savePath.CStr());
        PlatRemoveFile(temporaryPath.Std());
        return code;
    }
    if (!PlatRenameFile(temporaryPath.Std(), savePath.Std())) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, savePath.CStr());
        PlatRemoveFile(temporaryPath.Std());
        return code;
    }
    return VxErr::NoError;
}

// Fills the list from the save file, once per list. Failures up to the header return before
// anything changes and leave m_loaded false, so the load can be tried again. Once records are
// being read, a failure still keeps the good ones and sets m_loaded, and the first error is the
// result.
BUtlErrorCode PlayerList::LoadFromFile()
{
    if (m_loaded) {
        return VxErr::UserDefined;
    }
    if (!UsableDevice(m_saveDevice)) {
        return VxErr::InvalidDevice;
    }
    BUtlFile file(4096);
    BUtlErrorCode code = GetDeviceManager()->OpenFile(file, g_assetVXPLINFO_DAT, m_saveDevice);
    if (code == VxErr::NoError) {
        code = file.Open(BUtlOpenMode::Read, 0, BUtlFile::kNoLimit);
    }
    if (code != VxErr::NoError) {
        return code;
    }

    uint32_t version = 0;
    // The version is read on its own before the rest of the header is required, so a short file of
    // another version is reported as old and not as cut short.
    if (BUtlBytesLeft(file) < 4) {
        code = ReportCutShort(file);
        file.Close();
        return code;
    }
    file.ReadDword(version);
    if (version != kFileVersion) {
        GetErrorReporter()->ReportFatalError(__FILE__, __LINE__, "%s", kOldVersionText);
        code = GetErrorReporter()->FatalCode();
        file.Close();
        return code;
    }
    // The four slot ids and the count take the remaining 20 of the header's 24 bytes.
    if (BUtlBytesLeft(file) < int64_t(kHeaderBytes - 4)) {
        code = ReportCutShort(file);
        file.Close();
        return code;
    }
    int32_t ids[kSlots] = {};
    for (int32_t& id : ids) {
        file.ReadInt(id);
    }
    uint32_t count = 0;
    file.ReadDword(count);
    // Records past kMaxRecords are dropped, but the loop still runs to count because the
    // m_extraWorld byte lies after the last record.
    const uint32_t kept = std::min(count, kMaxRecords);

    // Records are read whole before they replace anything, so a record cut
    // short leaves the list as it was before it.
    BUtlErrorCode result;
    std::vector<uint32_t> refused;
    bool complete = true;
    for (uint32_t i = 0; i < count; ++i) {
        PlayerInfo record;
        code = record.Read(file);
        if (code != VxErr::NoError) {
            GetLog()->Printf("Player save file %s: record %u not read\n", file.GetName().CStr(), i);
            result = code;
            complete = false;
            break;
        }
        if (i >= kept) {
            continue;  // beyond the list's room: read only to stay in step
        }
        if (!record.HasValidIndexes()) {
            GetLog()->Printf("Player save file %s: record %u refused (values out of range)\n",
                             file.GetName().CStr(), i);
            GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::InvalidFormat);
            if (result == VxErr::NoError) {
                result = code;
            }
            // The refused record is still stored below for now, so that later records keep the
            // positions the file's slot ids refer to.
            refused.push_back(i);
        }
        if (i < m_saved.size()) {
            m_saved[i] = record;
        } else {
            m_saved.push_back(record);
        }
        // A slot saved on a working id moves to the saved record of its own number when there is
        // one: ids {-1, 5, -3, -4} with six records become {0, 5, 2, 3}.
        if (i < uint32_t(kSlots) && ids[i] < 0) {
            ids[i] = int32_t(i);
        }
    }
    // After a failed record the position of the last byte is unknown, so m_extraWorld keeps its
    // value.
    if (complete) {
        if (BUtlBytesLeft(file) < 1) {
            const BUtlErrorCode cut = ReportCutShort(file);
            result = result == VxErr::NoError ? cut : result;
        } else {
            uint8_t flag = 0;
            file.ReadByte(flag);
            m_extraWorld = flag != 0;
        }
    }
    file.Close();

    for (int slot = 0; slot < kSlots; ++slot) {
        m_activeIds[slot] = ids[slot];
    }
    // Removal runs from the highest index down, since each erase shifts the later records: with 1
    // and 3 refused, removing 1 first would move 3 to 2. The slot ids must already be in
    // m_activeIds, because RemoveRecord corrects them there.
    for (auto index = refused.rbegin(); index != refused.rend(); ++index) {
        RemoveRecord(int32_t(*index));
    }
    // A slot left naming a record that was not loaded plays on its own working record.
    const int32_t records = int32_t(m_saved.size());
    for (int slot = 0; slot < kSlots; ++slot) {
        const int32_t id = m_activeIds[slot];
        if (!IsWorkingId(id) && !(id >= 0 && id < records)) {
            m_activeIds[slot] = -(slot + 1);
        }
    }
    m_loaded = true;
    return result;
}
