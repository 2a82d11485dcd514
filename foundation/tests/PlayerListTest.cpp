#include "foundation/PlayerList.h"

#include "foundation/BUtlDevice.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"
#include "platform/PlatFileSizeLimit.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- An encoder of the save file of our own, written from its layout. ----

struct DescBytes {
    std::string name;
    uint8_t bytes[6] = {0, 5, 0, 0, 0, 0};  // an empty description: extra 2 is 5
    int32_t accessories[3] = {0, 0, 0};
    uint8_t extra3 = 0;
    uint32_t extra4 = 0;
};

struct RecordBytes {
    std::string name;
    uint32_t story[7] = {1, 1, 1, 1, 1, 1, 1};
    uint32_t arcade[7] = {1, 1, 1, 1, 1, 1, 1};
    int32_t storyFixed[105];  // times x 256
    int32_t arcadeFixed[105];
    DescBytes desc;
    uint32_t track = 0;
    int8_t switches[3] = {1, 1, 1};
    uint32_t volumes[3] = {7, 7, 7};

    RecordBytes()
    {
        for (int i = 0; i < 105; ++i) {
            storyFixed[i] = -256;
            arcadeFixed[i] = -256;
        }
    }
};

struct FileBytes {
    uint32_t version = 10092001;
    int32_t ids[4] = {-1, -2, -3, -4};
    std::vector<RecordBytes> records;
    int64_t count = -1;  // -1: the number of records
    bool flag = false;
    bool withFlag = true;
};

// The bytes, and for each record the file offset just behind its description's name.
std::string Encode(const FileBytes& f, std::vector<size_t>* descNameEnds = nullptr)
{
    std::string out;
    PutU32(out, f.version);
    for (int32_t id : f.ids) {
        PutU32(out, uint32_t(id));
    }
    PutU32(out, f.count < 0 ? uint32_t(f.records.size()) : uint32_t(f.count));
    for (const RecordBytes& r : f.records) {
        out += r.name + '\0';
        for (int w = 0; w < 7; ++w) {
            PutU32(out, r.story[w]);
            PutU32(out, r.arcade[w]);
            for (int i = 0; i < 15; ++i) {
                PutU32(out, uint32_t(r.storyFixed[w * 15 + i]));
                PutU32(out, uint32_t(r.arcadeFixed[w * 15 + i]));
            }
        }
        out += r.desc.name + '\0';
        if (descNameEnds != nullptr) {
            descNameEnds->push_back(out.size());
        }
        for (uint8_t b : r.desc.bytes) {
            out += char(b);
        }
        for (int32_t a : r.desc.accessories) {
            PutU32(out, uint32_t(a));
        }
        out += char(r.desc.extra3);
        PutU32(out, r.desc.extra4);
        PutU32(out, r.track);
        for (int8_t s : r.switches) {
            out += char(s);
        }
        for (uint32_t v : r.volumes) {
            PutU32(out, v);
        }
    }
    if (f.withFlag) {
        out += char(f.flag ? 1 : 0);
    }
    return out;
}

// A record with every field away from its initial value, varied by n.
RecordBytes SampleRecord(int n, size_t nameLength)
{
    RecordBytes r;
    r.name = std::string(nameLength, char('A' + n % 26));
    for (int w = 0; w < 7; ++w) {
        r.story[w] = uint32_t(n + w + 2);
        r.arcade[w] = uint32_t(n * 3 + w);
        for (int i = 0; i < 15; ++i) {
            r.storyFixed[w * 15 + i] = (i % 3 == 0) ? -256 : (n + 1) * 1000 + w * 15 + i;
            r.arcadeFixed[w * 15 + i] = (i % 4 == 0) ? -256 : 3159 + n + i;
        }
    }
    r.desc.name = "Mino";
    const uint8_t bytes[6] = {uint8_t(n % 2), uint8_t(n % 10), uint8_t(n + 1), uint8_t(n + 2), uint8_t(n % 2),
                              uint8_t(n + 3)};
    for (int i = 0; i < 6; ++i) {
        r.desc.bytes[i] = bytes[i];
    }
    r.desc.accessories[0] = n;
    r.desc.accessories[1] = 0;
    r.desc.accessories[2] = 2 + n;
    r.desc.extra3 = uint8_t(n);
    r.desc.extra4 = uint32_t(0x01020304 + n);
    r.track = uint32_t(n % 7);
    r.switches[0] = int8_t(n % 2);
    r.switches[1] = 1;
    r.switches[2] = 0;
    r.volumes[0] = uint32_t(n % 8);
    r.volumes[1] = 3;
    r.volumes[2] = 0;
    return r;
}

// ---- Tests ----

class PlayerListTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        SetPlayerNewMinoDesc(nullptr);
        std::srand(1);
    }

    void TearDown() override
    {
        PlatClearFileSizeLimitForTests();
        SetPlayerNewMinoDesc(nullptr);
        LogRunTest::TearDown();
    }

    std::filesystem::path SavePath() const { return m_folder / "Save" / "VXPLINFO.DAT"; }

    BUtlDevice* SaveDevice() const { return GetDeviceManager()->GetSaveDevice(); }

    // A list loaded from the bytes.
    BUtlErrorCode LoadBytes(PlayerList& list, const std::string& bytes)
    {
        WriteFileBytes(SavePath(), bytes);
        list.SetSaveDevice(SaveDevice());
        return list.LoadFromFile();
    }

    std::string Save(PlayerList& list)
    {
        list.SetSaveDevice(SaveDevice());
        EXPECT_EQ(list.SaveToFile(), VxErr::NoError);
        return ReadFileBytes(SavePath());
    }

    void ExpectSlots(const PlayerList& list, int32_t a, int32_t b, int32_t c, int32_t d)
    {
        EXPECT_EQ(list.GetActiveId(0), a);
        EXPECT_EQ(list.GetActiveId(1), b);
        EXPECT_EQ(list.GetActiveId(2), c);
        EXPECT_EQ(list.GetActiveId(3), d);
    }
};

// The name tables: entry 0 of both is the empty text.
const char* const kFirstSyllables[16] = {"",   "A",  "I",  "U",  "E",  "O",  "NA", "NI",
                                         "NU", "NE", "NO", "MA", "MI", "MU", "ME", "MO"};
const char* const kSecondSyllables[16] = {"",   "NA", "NI", "NU", "NE", "NO", "MA", "MI",
                                          "MU", "ME", "MO", "KA", "KI", "KU", "KE", "KO"};

// Whether text is at most count syllables of the second table, in any order.
bool SecondSyllables(const std::string& text, int count)
{
    if (text.empty()) {
        return true;
    }
    if (count == 0) {
        return false;
    }
    for (int i = 1; i < 16; ++i) {
        const std::string s = kSecondSyllables[i];
        if (text.compare(0, s.size(), s) == 0 && SecondSyllables(text.substr(s.size()), count - 1)) {
            return true;
        }
    }
    return false;
}

// Whether the name is a syllable of the first table (or none) and up to three of the second.
bool MadeOfTheListedSyllables(const std::string& name)
{
    for (const char* first : kFirstSyllables) {
        const std::string f = first;
        if (name.compare(0, f.size(), f) == 0 && SecondSyllables(name.substr(f.size()), 3)) {
            return true;
        }
    }
    return false;
}

// Names of the C library's rand() (glibc) after srand(seed), worked out by hand
// from its first draws r1, r2, r3, r4 (each mod 16) as first[r4] + second[r3] +
// second[r2] + second[r1].
struct SeededName {
    unsigned seed;
    const char* name;
};
const SeededName kSeededNames[] = {
    // 475847265, 515213143, 1724485243, 1865465291: r = 1, 7, 11, 11 -> MA KA MI NA.
    {4242, "MAKAMINA"},
    // 988039572, 1878189524, 2021321749, 1433394613: r = 4, 4, 5, 5 -> O NO NE NE.
    {99, "ONONENE"},
    // The first four draws are all multiples of 16, an empty name, so four more
    // are drawn: 2026143687, 964196221, 584232378, 2080877180: r = 7, 13, 10, 12
    // -> MI MO KU MI.
    {109374, "MIMOKUMI"},
};

TEST_F(PlayerListTest, FreshListSavesTwentyFiveBytes)
{
    PlayerList list;
    const std::string bytes = Save(list);
    const std::string expected("\x00\x99\xFD\xE1"
                               "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\xFF\xFF\xFF\xFD\xFF\xFF\xFF\xFC"
                               "\x00\x00\x00\x00"
                               "\x00",
                               25);
    EXPECT_EQ(bytes, expected);
    // Nothing is left beside it.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save" / "VXPLINFO.TMP"));
}

TEST_F(PlayerListTest, FreshRecordHasTheInitialValues)
{
    PlayerList list;
    const int32_t id = list.AddPermanentRecord(-1);
    ASSERT_EQ(id, 0);
    for (int32_t w = 0; w < 7; ++w) {
        EXPECT_EQ(list.GetStoryLevel(id, w), 1);
        EXPECT_EQ(list.GetArcadeLevel(id, w), 1);
        for (int32_t i = 0; i < 15; ++i) {
            EXPECT_EQ(list.GetStoryBestTime(id, w, i), -1.0f);
            EXPECT_EQ(list.GetArcadeBestTime(id, w, i), -1.0f);
        }
    }
    EXPECT_EQ(list.GetMusicTrack(id), 0);
    EXPECT_EQ(list.GetHold(id), 1);
    EXPECT_EQ(list.GetNext(id), 1);
    EXPECT_EQ(list.GetGhost(id), 1);
    EXPECT_EQ(list.GetMusicVolume(id), 7);
    EXPECT_EQ(list.GetSfxVolume(id), 7);
    EXPECT_EQ(list.GetVoiceVolume(id), 7);
    EXPECT_EQ(list.GetHighestStoryLevel(id), 1);
}

TEST_F(PlayerListTest, BestTimeIsStoredAsFixedPoint)
{
    PlayerList list;
    list.SetName(-1, "A");
    list.UpdateStoryBestTime(-1, 2, 3, 12.34f);
    ASSERT_EQ(list.AddPermanentRecord(-1), 0);
    const std::string bytes = Save(list);
    // Header 24, name "A" and NUL, world 2 from 26 + 2 * 128, its levels 8, index 3's pair at 24.
    const size_t at = 24 + 2 + 2 * 128 + 8 + 3 * 8;
    EXPECT_EQ(bytes.substr(at, 4), std::string("\x00\x00\x0C\x57", 4));  // 3159
    EXPECT_EQ(bytes.substr(at + 4, 4), std::string("\xFF\xFF\xFF\x00", 4));  // -256

    PlayerList loaded;
    ASSERT_EQ(LoadBytes(loaded, bytes), VxErr::NoError);
    EXPECT_EQ(loaded.GetStoryBestTime(0, 2, 3), 12.33984375f);
    EXPECT_EQ(loaded.GetArcadeBestTime(0, 2, 3), -1.0f);
}

TEST_F(PlayerListTest, SeveralProfilesRoundTripByteForByte)
{
    FileBytes f;
    f.ids[0] = 2;
    f.ids[1] = 0;
    f.ids[2] = 5;
    f.ids[3] = 1;
    f.flag = true;
    // Names of 84 characters put the end of record 3's description name two
    // bytes before the 4096-byte buffer's end.
    for (int n = 0; n < 6; ++n) {
        f.records.push_back(SampleRecord(n, n < 4 ? 84 : 10 + n));
    }
    f.records[1].story[4] = uint32_t(-3);
    f.records[2].switches[0] = -1;
    std::vector<size_t> descNameEnds;
    const std::string bytes = Encode(f, &descNameEnds);
    ASSERT_EQ(descNameEnds[3], 4094u);

    PlayerList list;
    ASSERT_EQ(LoadBytes(list, bytes), VxErr::NoError);
    EXPECT_EQ(list.GetRecordCount(), 6u);
    ExpectSlots(list, 2, 0, 5, 1);
    EXPECT_TRUE(list.GetExtraWorldFlag());
    BUtlString name;
    list.GetName(name, 4);
    EXPECT_EQ(name.Std(), std::string(14, 'E'));
    EXPECT_EQ(list.GetStoryLevel(1, 4), -3);
    EXPECT_EQ(list.GetHold(2), -1);
    EXPECT_EQ(list.GetStoryBestTime(5, 6, 14), float(6000 + 6 * 15 + 14) / 256.0f);
    EXPECT_EQ(list.GetMusicTrack(3), 3);
    BUtlRefHandle<BMioMinoDesc> desc;
    list.GetMinoDesc(desc, 3);
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->name.Std(), "Mino");
    EXPECT_EQ(desc->kind, 4u);
    EXPECT_EQ(desc->eyes, 6u);
    EXPECT_EQ(desc->accessories[2], 5);
    EXPECT_EQ(desc->extra4, 0x01020307u);

    EXPECT_EQ(Save(list), bytes);
    // And once more through a fresh list.
    PlayerList again;
    ASSERT_EQ(LoadBytes(again, bytes), VxErr::NoError);
    EXPECT_EQ(Save(again), bytes);
}

TEST_F(PlayerListTest, ListBuiltBySettersSavesTheLayout)
{
    PlayerList list;
    list.SetName(-3, "MANAKO");
    list.SetStoryLevel(-3, 0, 4);
    list.SetArcadeLevel(-3, 6, 2);
    list.UpdateStoryBestTime(-3, 1, 0, 1.5f);
    list.UpdateArcadeBestTime(-3, 6, 14, 100.0f);
    list.SetMusicTrack(-3, 6);
    list.SetHold(-3, 0);
    list.SetNext(-3, 0x101);  // only the low byte is saved
    list.SetGhost(-3, 0);
    list.SetMusicVolume(-3, 1);
    list.SetSfxVolume(-3, 2);
    list.SetVoiceVolume(-3, 0);
    BUtlRefHandle<BMioMinoDesc> desc;
    list.GetMinoDesc(desc, -3);
    ASSERT_TRUE(desc);
    desc->name = "Bo";
    desc->kind = 0x1FF;  // one byte of it is saved
    desc->accessories[1] = -5;
    ASSERT_EQ(list.AddPermanentRecord(-3), 0);
    list.SetActiveId(2, 0);
    list.SetExtraWorldFlag(true);

    FileBytes f;
    f.ids[2] = 0;
    f.flag = true;
    RecordBytes r;
    r.name = "MANAKO";
    r.story[0] = 4;
    r.arcade[6] = 2;
    r.storyFixed[1 * 15 + 0] = 384;
    r.arcadeFixed[6 * 15 + 14] = 25600;
    r.desc.name = "Bo";
    r.desc.bytes[2] = 0xFF;
    r.desc.accessories[1] = -5;
    r.track = 6;
    r.switches[0] = 0;
    r.switches[1] = 1;
    r.switches[2] = 0;
    r.volumes[0] = 1;
    r.volumes[1] = 2;
    r.volumes[2] = 0;
    f.records.push_back(r);
    EXPECT_EQ(Save(list), Encode(f));
}

TEST_F(PlayerListTest, RecordWithoutDescriptionSavesAnEmptyOne)
{
    SetPlayerNewMinoDesc([]() { return BUtlRefHandle<BMioMinoDesc>(); });
    PlayerList list;
    BUtlRefHandle<BMioMinoDesc> desc;
    list.GetMinoDesc(desc, -1);
    EXPECT_FALSE(desc);
    list.SetName(-1, "Q");
    ASSERT_EQ(list.AddPermanentRecord(-1), 0);
    FileBytes f;
    RecordBytes r;
    r.name = "Q";
    f.records.push_back(r);
    EXPECT_EQ(Save(list), Encode(f));
}

TEST_F(PlayerListTest, ResetSlotTakesTheInstalledDescriptionAndARandomName)
{
    SetPlayerNewMinoDesc([]() {
        BMioMinoDesc* made = new BMioMinoDesc();
        made->name = "Mino";
        made->kind = 3;
        return BUtlRefHandle<BMioMinoDesc>(made);
    });
    PlayerList list;
    list.SetName(-4, "OLD");
    list.SetStoryLevel(-4, 2, 9);
    std::srand(4242);
    list.ResetSlot(-4);
    BUtlString name;
    list.GetName(name, -4);
    EXPECT_EQ(name.Std(), "MAKAMINA");  // see kSeededNames
    EXPECT_EQ(list.GetStoryLevel(-4, 2), 1);
    BUtlRefHandle<BMioMinoDesc> desc;
    list.GetMinoDesc(desc, -4);
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->name.Std(), "Mino");
    EXPECT_EQ(desc->kind, 3u);
    EXPECT_EQ(desc.GetCount(), 2u);  // the record's and ours

    // Without the seam: an empty description.
    SetPlayerNewMinoDesc(nullptr);
    list.ResetSlot(-4);
    list.GetMinoDesc(desc, -4);
    ASSERT_TRUE(desc);
    EXPECT_TRUE(desc->name.IsEmpty());
    EXPECT_EQ(desc->extra2, 5u);
    EXPECT_EQ(desc->kind, 0u);

    // Other ids are ignored.
    list.SetName(0, "X");
    list.ResetSlot(0);
    list.ResetSlot(-5);
}

TEST_F(PlayerListTest, RandomNamesOfPinnedSeeds)
{
    PlayerList list;
    for (const SeededName& c : kSeededNames) {
        SCOPED_TRACE(c.seed);
        std::srand(c.seed);
        list.ResetSlot(-1);
        BUtlString name;
        list.GetName(name, -1);
        EXPECT_EQ(name.Std(), c.name);
    }
}

TEST_F(PlayerListTest, RandomNamesAreNeverEmptyAndMadeOfTheListedSyllables)
{
    ASSERT_TRUE(MadeOfTheListedSyllables("MAKAMINA"));
    ASSERT_FALSE(MadeOfTheListedSyllables("AA"));  // a vowel alone only leads
    ASSERT_FALSE(MadeOfTheListedSyllables("KAKAKAKA"));  // KA is no first syllable: four of the second
    PlayerList list;
    std::set<std::string> names;
    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::srand(seed);
        list.ResetSlot(-2);
        BUtlString name;
        list.GetName(name, -2);
        EXPECT_FALSE(name.IsEmpty()) << seed;
        EXPECT_TRUE(MadeOfTheListedSyllables(name.Std())) << seed << " " << name.Std();
        names.insert(name.Std());
    }
    // Drawn, not fixed: 16^4 names, so 500 seeds give many different ones.
    EXPECT_GT(names.size(), 400u);
}

TEST_F(PlayerListTest, AddPermanentRecordCopiesThenResetsTheSlot)
{
    PlayerList list;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(list.AddPermanentRecord(-1), i);
    }
    list.SetName(-2, "NIMA");
    BUtlRefHandle<BMioMinoDesc> before;
    list.GetMinoDesc(before, -2);
    std::srand(99);
    EXPECT_EQ(list.AddPermanentRecord(-2), 3);
    BUtlString name;
    list.GetName(name, 3);
    EXPECT_EQ(name.Std(), "NIMA");
    list.GetName(name, -2);
    EXPECT_EQ(name.Std(), "ONONENE");  // see kSeededNames
    BUtlRefHandle<BMioMinoDesc> saved;
    BUtlRefHandle<BMioMinoDesc> working;
    list.GetMinoDesc(saved, 3);
    list.GetMinoDesc(working, -2);
    EXPECT_EQ(saved.Get(), before.Get());
    EXPECT_NE(working.Get(), before.Get());

    EXPECT_EQ(list.AddPermanentRecord(0), -1);
    EXPECT_EQ(list.AddPermanentRecord(-5), -1);
    while (list.GetRecordCount() < 1000) {
        list.AddPermanentRecord(-1);
    }
    EXPECT_EQ(list.AddPermanentRecord(-1), -1);
    EXPECT_EQ(list.GetRecordCount(), 1000u);
}

TEST_F(PlayerListTest, RemoveRecordMovesTheSlots)
{
    PlayerList list;
    for (int i = 0; i < 3; ++i) {
        list.SetName(-1, std::string(1, char('a' + i)));
        list.AddPermanentRecord(-1);
    }
    list.SetActiveId(0, 0);
    list.SetActiveId(1, 1);
    list.SetActiveId(2, 2);
    list.SetActiveId(3, -4);
    EXPECT_TRUE(list.RemoveRecord(1));
    ExpectSlots(list, 0, -1, 1, -4);
    BUtlString name;
    list.GetName(name, 1);
    EXPECT_EQ(name.Std(), "c");
    EXPECT_FALSE(list.RemoveRecord(-1));
    EXPECT_FALSE(list.RemoveRecord(2));
    EXPECT_EQ(list.GetRecordCount(), 2u);
}

TEST_F(PlayerListTest, BestTimesOfSavedRecordsOnlyImprove)
{
    PlayerList list;
    ASSERT_EQ(list.AddPermanentRecord(-1), 0);
    list.UpdateStoryBestTime(0, 1, 2, 50.0f);  // no time yet: taken
    EXPECT_EQ(list.GetStoryBestTime(0, 1, 2), 50.0f);
    list.UpdateStoryBestTime(0, 1, 2, 50.0f);  // equal: taken
    list.UpdateStoryBestTime(0, 1, 2, 60.0f);  // longer: kept the old
    EXPECT_EQ(list.GetStoryBestTime(0, 1, 2), 50.0f);
    list.UpdateStoryBestTime(0, 1, 2, 40.0f);
    EXPECT_EQ(list.GetStoryBestTime(0, 1, 2), 40.0f);
    list.UpdateArcadeBestTime(0, 0, 0, 10.0f);
    list.UpdateArcadeBestTime(0, 0, 0, 11.0f);
    EXPECT_EQ(list.GetArcadeBestTime(0, 0, 0), 10.0f);

    // A working record takes every time.
    list.UpdateStoryBestTime(-1, 1, 2, 50.0f);
    list.UpdateStoryBestTime(-1, 1, 2, 70.0f);
    EXPECT_EQ(list.GetStoryBestTime(-1, 1, 2), 70.0f);
    list.UpdateArcadeBestTime(-2, 3, 4, 5.0f);
    list.UpdateArcadeBestTime(-2, 3, 4, 9.0f);
    EXPECT_EQ(list.GetArcadeBestTime(-2, 3, 4), 9.0f);
}

TEST_F(PlayerListTest, UnknownIdsWorldsAndIndexesGiveDefaults)
{
    PlayerList list;
    ASSERT_EQ(list.AddPermanentRecord(-1), 0);
    list.SetStoryLevel(0, 6, 8);
    EXPECT_EQ(list.GetHighestStoryLevel(0), 8);
    for (const int32_t id : {1, -5, 1000, -100}) {
        SCOPED_TRACE(id);
        BUtlString name("x");
        list.GetName(name, id);
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_EQ(list.GetStoryLevel(id, 0), 1);
        EXPECT_EQ(list.GetArcadeLevel(id, 0), 1);
        EXPECT_EQ(list.GetStoryBestTime(id, 0, 0), -1.0f);
        EXPECT_EQ(list.GetMusicTrack(id), 0);
        EXPECT_EQ(list.GetGhost(id), 1);
        EXPECT_EQ(list.GetVoiceVolume(id), 7);
        BUtlRefHandle<BMioMinoDesc> kept(new BMioMinoDesc());
        BMioMinoDesc* object = kept.Get();
        list.GetMinoDesc(kept, id);
        EXPECT_EQ(kept.Get(), object);
        list.SetMusicTrack(id, 3);
        list.UpdateStoryBestTime(id, 0, 0, 1.0f);
    }
    // Worlds and indexes outside 0-6 and 0-14 read the default and store nothing.
    for (const int32_t world : {-1, 7, 100}) {
        EXPECT_EQ(list.GetStoryLevel(0, world), 1);
        list.SetStoryLevel(0, world, 5);
        list.UpdateStoryBestTime(0, world, 0, 1.0f);
        EXPECT_EQ(list.GetStoryBestTime(0, world, 0), -1.0f);
    }
    for (const int32_t index : {-1, 15}) {
        list.UpdateArcadeBestTime(-1, 0, index, 1.0f);
        EXPECT_EQ(list.GetArcadeBestTime(-1, 0, index), -1.0f);
    }
    EXPECT_EQ(list.GetHighestStoryLevel(0), 8);
    EXPECT_EQ(list.GetRecordCount(), 1u);
}

TEST_F(PlayerListTest, LoadBindsFreeSlotsToTheFirstRecords)
{
    FileBytes f;
    f.records.push_back(SampleRecord(0, 3));
    f.records.push_back(SampleRecord(1, 3));
    PlayerList list;
    EXPECT_EQ(LoadBytes(list, Encode(f)), VxErr::NoError);
    ExpectSlots(list, 0, 1, -3, -4);
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.LoadFromFile(), VxErr::UserDefined);
    EXPECT_EQ(list.GetRecordCount(), 2u);
}

TEST_F(PlayerListTest, TruncatedFileLoadsTheWholeRecordsBeforeTheCut)
{
    FileBytes f;
    f.ids[0] = 0;
    f.ids[1] = 1;
    f.ids[2] = 2;
    f.ids[3] = -4;
    f.flag = true;
    for (int n = 0; n < 3; ++n) {
        f.records.push_back(SampleRecord(n, 5));
    }
    std::vector<size_t> descNameEnds;
    const std::string bytes = Encode(f, &descNameEnds);
    const size_t record = (bytes.size() - 25) / 3;
    struct Case {
        const char* what;
        size_t length;
        uint32_t records;
    };
    const Case cases[] = {
        {"nothing", 0, 0},
        {"half the version", 2, 0},
        {"in the slot ids", 10, 0},
        {"in record 0's name", 26, 0},
        {"in record 0's times", 24 + 6 + 300, 0},
        {"in record 1's description", descNameEnds[1] + 5, 1},
        {"record 2 without its last byte", 24 + 3 * record - 1, 2},
        {"without the flag", bytes.size() - 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetErrorReporter()->ResetForTests();
        PlayerList list;
        const BUtlErrorCode code = LoadBytes(list, bytes.substr(0, c.length));
        EXPECT_NE(code, VxErr::NoError);
        EXPECT_FALSE(GetErrorReporter()->FatalPending());
        EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
        EXPECT_EQ(list.GetRecordCount(), c.records);
        EXPECT_FALSE(list.GetExtraWorldFlag());
        for (uint32_t i = 0; i < c.records; ++i) {
            BUtlString name;
            list.GetName(name, int32_t(i));
            EXPECT_EQ(name.Std(), std::string(5, char('A' + i)));
        }
        // Slots that name a record not loaded play on their own working record.
        if (c.length >= 24) {
            for (int slot = 0; slot < 3; ++slot) {
                EXPECT_EQ(list.GetActiveId(slot), uint32_t(slot) < c.records ? slot : -(slot + 1));
            }
        }
    }
    PlayerList whole;
    EXPECT_EQ(LoadBytes(whole, bytes), VxErr::NoError);
    EXPECT_TRUE(whole.GetExtraWorldFlag());
}

TEST_F(PlayerListTest, RecordWithOutOfRangeIndexesIsRefused)
{
    FileBytes f;
    f.ids[0] = 0;
    f.ids[1] = 1;
    f.ids[2] = 2;
    f.ids[3] = -4;
    for (int n = 0; n < 3; ++n) {
        f.records.push_back(SampleRecord(n, 4));
    }
    for (const uint32_t track : {7u, 0xFFFFFFFFu}) {
        FileBytes bad = f;
        bad.records[1].track = track;
        PlayerList list;
        GetErrorReporter()->ResetForTests();
        EXPECT_EQ(LoadBytes(list, Encode(bad)), VxErr::InvalidFormat);
        EXPECT_FALSE(GetErrorReporter()->FatalPending());
        ASSERT_EQ(list.GetRecordCount(), 2u);
        BUtlString name;
        list.GetName(name, 1);
        EXPECT_EQ(name.Std(), "CCCC");
        ExpectSlots(list, 0, -1, 1, -4);
    }
    for (int volume = 0; volume < 3; ++volume) {
        for (const uint32_t value : {8u, 0x80000000u}) {
            FileBytes bad = f;
            bad.records[0].volumes[volume] = value;
            PlayerList list;
            EXPECT_EQ(LoadBytes(list, Encode(bad)), VxErr::InvalidFormat);
            EXPECT_EQ(list.GetRecordCount(), 2u);
        }
    }
    // The edges of the ranges are taken.
    FileBytes edge = f;
    edge.records[2].track = 6;
    edge.records[2].volumes[0] = 7;
    edge.records[2].volumes[1] = 0;
    PlayerList list;
    EXPECT_EQ(LoadBytes(list, Encode(edge)), VxErr::NoError);
    EXPECT_EQ(list.GetRecordCount(), 3u);
}

TEST_F(PlayerListTest, CorruptBytesNeverCrashTheLoad)
{
    FileBytes f;
    for (int n = 0; n < 4; ++n) {
        f.records.push_back(SampleRecord(n, 6));
    }
    const std::string good = Encode(f);
    uint32_t state = 12345;
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        std::string bytes = good;
        // Keep the version; damage bytes anywhere after it, or cut the file.
        const int hits = 1 + int(next() % 40);
        for (int i = 0; i < hits; ++i) {
            bytes[4 + next() % (bytes.size() - 4)] = char(next());
        }
        if (round % 3 == 0) {
            bytes.resize(4 + next() % (bytes.size() - 4));
        }
        GetErrorReporter()->ResetForTests();
        PlayerList list;
        LoadBytes(list, bytes);
        EXPECT_FALSE(GetErrorReporter()->FatalPending()) << "round " << round;
        EXPECT_LE(list.GetRecordCount(), 4u);
        for (int slot = 0; slot < 4; ++slot) {
            const int32_t id = list.GetActiveId(slot);
            EXPECT_TRUE((id >= -4 && id <= -1) || (id >= 0 && uint32_t(id) < list.GetRecordCount())) << id;
        }
    }
    // Garbage after a valid header.
    for (int round = 0; round < 20; ++round) {
        std::string bytes = good.substr(0, 24);
        for (int i = 0; i < 3000; ++i) {
            bytes += char(next());
        }
        GetErrorReporter()->ResetForTests();
        PlayerList list;
        LoadBytes(list, bytes);
        EXPECT_FALSE(GetErrorReporter()->FatalPending());
    }
}

TEST_F(PlayerListTest, CountAboveTheLimitSkipsTheSurplusRecords)
{
    FileBytes f;
    f.flag = true;
    for (int n = 0; n < 1002; ++n) {
        f.records.push_back(SampleRecord(n, 3));
    }
    PlayerList list;
    EXPECT_EQ(LoadBytes(list, Encode(f)), VxErr::NoError);
    EXPECT_EQ(list.GetRecordCount(), 1000u);
    // Read in step: the flag behind the surplus records is the file's.
    EXPECT_TRUE(list.GetExtraWorldFlag());
    BUtlString name;
    list.GetName(name, 999);
    EXPECT_EQ(name.Std(), std::string(3, char('A' + 999 % 26)));
}

TEST_F(PlayerListTest, CountBeyondTheFileStopsAtItsEnd)
{
    FileBytes f;
    f.count = 0xFFFFFFFF;
    f.records.push_back(SampleRecord(0, 3));
    f.records.push_back(SampleRecord(1, 3));
    f.withFlag = false;
    PlayerList list;
    EXPECT_EQ(LoadBytes(list, Encode(f)), VxErr::PastEof);
    EXPECT_EQ(list.GetRecordCount(), 2u);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
}

TEST_F(PlayerListTest, SlotNamingNoRecordFallsBackToItsWorkingRecord)
{
    FileBytes f;
    f.ids[0] = 5;
    f.ids[1] = -2;
    f.ids[2] = 7;
    f.ids[3] = -9;
    f.records.push_back(SampleRecord(0, 3));
    PlayerList list;
    EXPECT_EQ(LoadBytes(list, Encode(f)), VxErr::NoError);
    ExpectSlots(list, -1, -2, -3, -4);
}

TEST_F(PlayerListTest, OtherVersionIsFatalWithItsMessage)
{
    FileBytes f;
    f.version = 10092000;
    PlayerList list;
    const BUtlErrorCode code = LoadBytes(list, Encode(f));
    EXPECT_NE(code, VxErr::NoError);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    const std::string text = "Your Vorlix Worlds player save file is an old version.  Please delete VXPLINFO.DAT "
                             "from the Save folder and restart.";
    EXPECT_EQ(std::string(GetErrorReporter()->MessageText()), text);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, text);
}

TEST_F(PlayerListTest, DeviceAndFileFailures)
{
    PlayerList list;
    EXPECT_EQ(list.SaveToFile(), VxErr::InvalidDevice);
    EXPECT_EQ(list.LoadFromFile(), VxErr::InvalidDevice);

    BUtlSaveDevice unmounted;
    list.SetSaveDevice(&unmounted);
    EXPECT_EQ(list.SaveToFile(), VxErr::InvalidDevice);
    EXPECT_EQ(list.LoadFromFile(), VxErr::InvalidDevice);

    // No save file yet: reported softly, the working records stay, a later load may try again.
    list.SetSaveDevice(SaveDevice());
    list.SetName(-1, "KEEP");
    EXPECT_EQ(list.LoadFromFile(), VxErr::FileNotFound);
    EXPECT_FALSE(list.IsLoaded());
    BUtlString name;
    list.GetName(name, -1);
    EXPECT_EQ(name.Std(), "KEEP");
    EXPECT_EQ(CountOf(LogText(), "VXPLINFO.DAT not found"), 1);

    // A save creates the folder and the file.
    EXPECT_EQ(list.SaveToFile(), VxErr::NoError);
    EXPECT_EQ(std::filesystem::file_size(SavePath()), 25u);
}

TEST_F(PlayerListTest, SaveInterruptedAtAnyRecordLeavesThePreviousFileWhole)
{
    PlayerList old;
    old.AddPermanentRecord(-1);
    const std::string previous = Save(old);

    // Eight records of about 940 bytes: the 4096-byte buffer goes out in the
    // middle of records 4 and 8, and the rest at the close.
    FileBytes f;
    for (int n = 0; n < 8; ++n) {
        f.records.push_back(SampleRecord(n, 20));
    }
    f.ids[0] = 0;
    f.ids[1] = 1;
    f.ids[2] = 2;
    f.ids[3] = 3;
    const std::string full = Encode(f);
    PlayerList list;
    ASSERT_EQ(LoadBytes(list, full), VxErr::NoError);
    WriteFileBytes(SavePath(), previous);

    const size_t record = (full.size() - 25) / 8;
    std::vector<uint64_t> limits = {0, 1, 23, full.size() - 1};
    for (size_t k = 0; k < 8; ++k) {
        limits.push_back(24 + k * record + 1);
        limits.push_back(24 + k * record + record / 2);
    }
    for (const uint64_t limit : limits) {
        SCOPED_TRACE(limit);
        GetErrorReporter()->ResetForTests();
        ASSERT_TRUE(PlatSetFileSizeLimitForTests(limit));
        const BUtlErrorCode code = list.SaveToFile();
        PlatClearFileSizeLimitForTests();
        EXPECT_NE(code, VxErr::NoError);
        EXPECT_EQ(ReadFileBytes(SavePath()), previous);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "Save" / "VXPLINFO.TMP"));
    }
    GetErrorReporter()->ResetForTests();
    EXPECT_EQ(list.SaveToFile(), VxErr::NoError);
    EXPECT_EQ(ReadFileBytes(SavePath()), full);
}

TEST_F(PlayerListTest, RecordThatCannotBeWrittenFailsTheSave)
{
    PlayerList old;
    const std::string previous = Save(old);
    // A description name longer than the file's buffer is refused: the save must not go out.
    PlayerList list;
    list.AddPermanentRecord(-1);
    list.AddPermanentRecord(-1);
    BUtlRefHandle<BMioMinoDesc> desc;
    list.GetMinoDesc(desc, 0);
    desc->name = std::string(5000, 'n');
    list.SetSaveDevice(SaveDevice());
    EXPECT_EQ(list.SaveToFile(), VxErr::NotEnoughSpace);
    EXPECT_EQ(ReadFileBytes(SavePath()), previous);
}

TEST_F(PlayerListTest, GlobalListIsMadeOnce)
{
    DestroyPlayerList();
    EXPECT_EQ(GetPlayerList(), nullptr);
    PlayerList* list = CreatePlayerList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CreatePlayerList(), list);
    ExpectSlots(*list, -1, -2, -3, -4);
    DestroyPlayerList();
    EXPECT_EQ(GetPlayerList(), nullptr);
    EXPECT_EQ(g_strSaveIdentifier.Std(), "BAKREM-51730VX");
}

}  // namespace
