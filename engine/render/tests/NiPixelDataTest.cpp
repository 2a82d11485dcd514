/*
 * Builds pixel data and palettes in memory, or as scene-file bytes written by hand, and checks
 * their level tables, addressing, copying, equality, renderer data and storage. Save and Load pass
 * an object through NiStream, so saving a loaded object again and comparing the bytes shows
 * whether anything was lost. The hand-written files carry stored values that disagree with each
 * other, which the tests use to see a load fail or ignore them. Palettes also sit in a
 * process-wide list and are offered to the renderers that exist, so those tests depend on the
 * order in which objects are made and released.
 */
#include "engine/render/NiPixelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiRendererDataChain.h"
#include "engine/core/NiStream.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

class NiPixelDataTest : public ::testing::Test {
protected:
    // Loading makes objects by class name, so the classes are registered before each test. The
    // call is repeated for every test in the process and has to bear that.
    void SetUp() override { NiRegisterRenderClasses(); }
};

// Entry i is (i, 255 - i, i * 3, i ^ 0x5A).
std::vector<NiPalette::Entry> RampEntries()
{
    std::vector<NiPalette::Entry> entries(NiPalette::kEntries);
    for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
        // The casts keep the low byte, so the products wrap: entry 200 is (200, 55, 88, 146), as
        // 600 - 512 = 88.
        entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), uint8_t(i ^ 0x5A)};
    }
    return entries;
}

// Writes one root and returns the file as a vector of exactly the size reported. The check on the
// write is EXPECT, as a fatal ASSERT cannot be used in a function that returns a value. A failed
// write marks the test failed but still returns.
std::vector<uint8_t> Save(NiObject* root)
{
    NiStream stream;
    stream.AddRoot(root);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    EXPECT_TRUE(stream.WriteToMemory(buffer, size));
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

// Gives null both when the read fails and when the file does not have exactly one top-level
// object. The returned reference keeps the object alive after the stream is gone, and the error
// code and text are static, so callers can still ask for them afterwards.
NiRefPtr<NiObject> Load(const std::vector<uint8_t>& file)
{
    NiStream stream;
    if (!stream.ReadFromMemory(file.data(), uint32_t(file.size())) || stream.TopLevelCount() != 1) {
        return nullptr;
    }
    return stream.TopLevelAt(0);
}

FixtureBytes Header(uint32_t objects)
{
    FixtureBytes b;
    b.Text("VorlixCore File Format, Version 4.0.0.2\n").Le32(0x04000002).Le32(objects);
    return b;
}

// Writes the length as 32 bits ahead of the characters and returns the buffer, so further fields
// can be chained on.
FixtureBytes& SizedText(FixtureBytes& b, const std::string& text)
{
    return b.Le32(uint32_t(text.size())).Text(text);
}

// One pixel data record (no palette) of RGB24 with the stored level table given
// as (width, height, offset) triples, then total and total bytes of pixels.
std::vector<uint8_t> StoredLevelsFile(const std::vector<uint32_t>& triples, uint32_t total, uint32_t bytesPerPixel = 3,
                                      uint32_t levels = ~0u, uint32_t pixelBytes = ~0u)
{
    // The default ~0u for levels and pixelBytes means "take it from the data": a third of the
    // triples' length, and total. Passing either one makes the file claim more levels or pixels
    // than it holds, without the test having to build a huge buffer.
    FixtureBytes b = Header(1);
    SizedText(b, "NiPixelData");
    const NiPixelLayout& l = NiPixelLayout::RGB24;
    b.Le32(uint32_t(l.GetKind())).Le32(l.RedMask()).Le32(l.GreenMask()).Le32(l.BlueMask()).Le32(l.AlphaMask());
    b.Le32(l.BitsPerPixel()).Le32(l.Descriptor()).Le32(l.Shifts());
    // The link 0xFFFFFFFF stands for no palette. Level count and bytes per pixel come before the
    // level triples.
    b.Le32(0xFFFFFFFFu).Le32(levels != ~0u ? levels : uint32_t(triples.size() / 3)).Le32(bytesPerPixel);
    for (uint32_t t : triples) {
        b.Le32(t);
    }
    b.Le32(total).Zeros(pixelBytes != ~0u ? pixelBytes : total);
    // The file ends with the top-level list: one entry, object 0.
    b.Le32(1).Le32(0);
    return b.v;
}

// Counts its own destruction in an int of the caller, so a test can tell when a chain or palette
// deletes its data and when it only gives it up. The int is held by reference and must outlive
// each object that refers to it.
class CountedData : public NiChainedRendererData {
public:
    CountedData(const NiRenderer* renderer, int& deleted) : NiChainedRendererData(renderer), m_riDeleted(deleted) {}
    ~CountedData() override { ++m_riDeleted; }

private:
    int& m_riDeleted;
};

// Makes a distinct, non-null pointer for each n from 1 up: FakeRenderer(2) is address 32. No
// renderer lives there, so the result may be compared but never dereferenced.
const NiRenderer* FakeRenderer(uintptr_t n)
{
    return reinterpret_cast<const NiRenderer*>(n * 16);
}

}  // namespace

// The longer side sets the count: 256 x 64 halves from 256 to 1 in 8 steps, which gives 9 levels,
// and the order of the sides does not matter. One side that is not a power of two leaves a single
// level, and a zero side leaves none.
TEST_F(NiPixelDataTest, LevelCountsFollowThePowersOfTwo)
{
    const struct {
        uint32_t width, height, levels;
    } cases[] = {
        {256, 64, 9}, {64, 256, 9}, {1, 1, 1}, {1, 1024, 11}, {100, 64, 1}, {64, 100, 1}, {0, 64, 0}, {64, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NiPixelData::LevelCountFor(c.width, c.height), c.levels) << c.width << " x " << c.height;
    }
}

TEST_F(NiPixelDataTest, LevelTablesHalveTheSidesDownToOne)
{
    const struct {
        uint32_t width, height;
        NiPixelLayout layout;
        // Passed to the constructor, where 0 asks for as many levels as the sides allow.
        uint32_t levels;
        std::vector<uint32_t> widths, heights, sizes;
    } cases[] = {
        // 3 bytes a pixel: 256*64*3 = 49152, 128*32*3 = 12288, ...
        {256, 64, NiPixelLayout::RGB24, 0,
         {256, 128, 64, 32, 16, 8, 4, 2, 1},
         {64, 32, 16, 8, 4, 2, 1, 1, 1},
         {49152, 12288, 3072, 768, 192, 48, 12, 6, 3}},
        {100, 64, NiPixelLayout::RGBA32, 0, {100}, {64}, {25600}},
        {0, 64, NiPixelLayout::RGB24, 0, {}, {}, {}},
        // Levels of 2 x 2 and 1 x 1 still take a whole block.
        {4, 4, NiPixelLayout(NiPixelLayout::DXT1), 3, {4, 2, 1}, {4, 2, 1}, {8, 8, 8}},
        {4, 4, NiPixelLayout(NiPixelLayout::DXT5), 3, {4, 2, 1}, {4, 2, 1}, {16, 16, 16}},
        // 5 x 3 rounds up to 8 x 4: two blocks.
        {5, 3, NiPixelLayout(NiPixelLayout::DXT3), 1, {5}, {3}, {32}},
        {8, 2, NiPixelLayout::PAL8, 2, {8, 4}, {2, 1}, {16, 4}},
    };
    for (const auto& c : cases) {
        NiRefPtr<NiPixelData> p = new NiPixelData(c.width, c.height, c.layout, c.levels);
        // Fatal, because the loop below indexes the expected vectors by level and would read past
        // their end if the object had more levels.
        ASSERT_EQ(p->LevelCount(), c.widths.size()) << c.width << " x " << c.height;
        // Levels lie one after another without gaps, so each offset is the sum of the sizes before
        // it. For 256 x 64 in RGB24, level 2 starts at 49152 + 12288 = 61440, and the sum after
        // the last level is the total size.
        uint32_t offset = 0;
        for (uint32_t i = 0; i < p->LevelCount(); ++i) {
            EXPECT_EQ(p->Width(i), c.widths[i]) << i;
            EXPECT_EQ(p->Height(i), c.heights[i]) << i;
            EXPECT_EQ(p->Offset(i), offset) << i;
            EXPECT_EQ(p->LevelSize(i), c.sizes[i]) << i;
            offset += c.sizes[i];
        }
        EXPECT_EQ(p->TotalSize(), offset);
        // A block-compressed layout has no whole byte count for one pixel, so it reports 0.
        EXPECT_EQ(p->BytesPerPixel(), c.layout.IsBlockCompressed() ? 0 : c.layout.BitsPerPixel() / 8);
        EXPECT_EQ(p->Revision(), 1u);
        for (uint32_t i = 0; i < p->TotalSize(); ++i) {
            ASSERT_EQ(p->Pixels()[i], 0) << "new blocks start zeroed, byte " << i;
        }
    }
}

// An address is the level's offset plus (y * width of that level + x) * bytes per pixel. Positions
// outside the level give null.
TEST_F(NiPixelDataTest, PixelAtAddressesRowsOfEachLevel)
{
    NiRefPtr<NiPixelData> p = new NiPixelData(8, 4, NiPixelLayout::RGB24, 2);
    EXPECT_EQ(p->PixelAt(0, 0), p->Pixels());
    // (2 * 8 + 3) * 3 = 57 bytes into level 0.
    EXPECT_EQ(p->PixelAt(3, 2), p->Pixels() + (2 * 8 + 3) * 3);
    // Level 1 (4 x 2) starts after 8 * 4 * 3 = 96 bytes.
    EXPECT_EQ(p->PixelAt(1, 1, 1), p->Pixels() + 96 + (1 * 4 + 1) * 3);
    // Column 8 would fall on the first pixel of the next row, so the side has to be checked, not
    // just the block's end. Level 1 has rows 0 and 1 only, and there is no level 2.
    EXPECT_EQ(p->PixelAt(8, 0), nullptr);
    EXPECT_EQ(p->PixelAt(0, 2, 1), nullptr);
    EXPECT_EQ(p->PixelAt(0, 0, 2), nullptr);
    // DXT3 packs pixels in 4 x 4 blocks, so even a position inside the image has no address of its
    // own.
    NiRefPtr<NiPixelData> dxt = new NiPixelData(8, 8, NiPixelLayout(NiPixelLayout::DXT3));
    EXPECT_EQ(dxt->PixelAt(0, 0), nullptr);
}

// The copy must share neither palette nor pixels with its source, or a later change to one would
// show in the other.
TEST_F(NiPixelDataTest, ACopyHoldsAPaletteOfItsOwn)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    NiRefPtr<NiPixelData> original = new NiPixelData(4, 2, NiPixelLayout::PAL8);
    original->SetPalette(new NiPalette(entries.data(), true));
    original->Pixels()[5] = 77;
    NiRefPtr<NiPixelData> copy = new NiPixelData(*original);
    ASSERT_NE(copy->Palette(), nullptr);
    EXPECT_NE(copy->Palette(), original->Palette());
    EXPECT_TRUE(copy->Palette()->HasAlpha());
    EXPECT_EQ(copy->Palette()->Entries()[200], entries[200]);
    EXPECT_TRUE(copy->IsSameAs(original.Get()));
    EXPECT_EQ(copy->Pixels()[5], 77);
    // Changing the source after the copy was made shows that the pixel bytes are separate; the two
    // then stop being equal.
    original->Pixels()[5] = 78;
    EXPECT_EQ(copy->Pixels()[5], 77);
    EXPECT_FALSE(copy->IsSameAs(original.Get()));
}

TEST_F(NiPixelDataTest, EveryKindSavesAndLoadsBackToTheSameBytes)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    // Runs over the numeric range of the kinds, so a kind added below kKinds is tested without
    // changes here.
    for (int32_t kind = 0; kind < NiPixelLayout::kKinds; ++kind) {
        const NiPixelLayout layout(static_cast<NiPixelLayout::Kind>(kind));
        NiRefPtr<NiPixelData> p = new NiPixelData(8, 4, layout, 0);
        // 8 x 4, 4 x 2, 2 x 1 and 1 x 1: the same four levels for each kind, compressed or not.
        ASSERT_EQ(p->LevelCount(), 4u);
        for (uint32_t i = 0; i < p->TotalSize(); ++i) {
            // 7 is odd, so 256 bytes in a row all differ, and a shifted or dropped byte shows up
            // in the comparison.
            p->Pixels()[i] = uint8_t(i * 7 + kind);
        }
        // A palette is attached whatever the layout, and its alpha flag alternates, so both flag
        // values go through the file.
        p->SetPalette(new NiPalette(entries.data(), kind % 2 == 1));
        const std::vector<uint8_t> file = Save(p.Get());
        NiRefPtr<NiObject> loaded = Load(file);
        ASSERT_TRUE(loaded) << kind << " " << NiStream::LastErrorText();
        NiPixelData* back = NiKindCast<NiPixelData>(loaded.Get());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->IsSameAs(p.Get())) << kind;
        ASSERT_NE(back->Palette(), nullptr);
        EXPECT_EQ(back->Palette()->HasAlpha(), kind % 2 == 1);
        // Equal objects could still be written differently, so the second save has to match the
        // first byte for byte.
        EXPECT_EQ(Save(back), file) << kind;
    }
}

TEST_F(NiPixelDataTest, EqualityLooksAtEveryPart)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    NiRefPtr<NiPixelData> a = new NiPixelData(4, 4, NiPixelLayout::PAL8, 0);
    NiRefPtr<NiPixelData> b = new NiPixelData(4, 4, NiPixelLayout::PAL8, 0);
    EXPECT_TRUE(a->IsSameAs(b.Get()));
    a->SetPalette(new NiPalette(entries.data(), false));
    EXPECT_FALSE(a->IsSameAs(b.Get()));  // one palette missing
    std::vector<NiPalette::Entry> other = entries;
    other[255].blue ^= 1;  // only the last byte of the table differs
    b->SetPalette(new NiPalette(other.data(), false));
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    // A new palette object with the same entries: equality goes by content, not by pointer.
    b->SetPalette(new NiPalette(entries.data(), false));
    EXPECT_TRUE(a->IsSameAs(b.Get()));
    NiRefPtr<NiPixelData> oneLevel = new NiPixelData(4, 4, NiPixelLayout::PAL8, 1);
    NiRefPtr<NiPixelData> otherLayout = new NiPixelData(4, 4, NiPixelLayout::PALALPHA8, 0);
    EXPECT_FALSE(a->IsSameAs(oneLevel.Get()));
    EXPECT_FALSE(a->IsSameAs(otherLayout.Get()));
    EXPECT_FALSE(a->IsSameAs(nullptr));
}

TEST_F(NiPixelDataTest, APaletteReadsItsWholeTableWhateverTheCountSays)
{
    FixtureBytes b = Header(1);
    // The alpha byte is 7 and the stored count 16, yet 1024 bytes follow: the table is read as 256
    // entries of 4 bytes regardless of the count.
    SizedText(b, "NiPalette").U8(7).Le32(16);
    for (uint32_t i = 0; i < 1024; ++i) {
        // Keeps the low byte of i * 5, so entry 255 becomes (236, 241, 246, 251).
        b.U8(i * 5);
    }
    b.Le32(1).Le32(0);
    NiRefPtr<NiObject> loaded = Load(b.v);
    NiPalette* palette = NiKindCast<NiPalette>(loaded.Get());
    ASSERT_NE(palette, nullptr) << NiStream::LastErrorText();
    EXPECT_TRUE(palette->HasAlpha());  // any non-zero byte
    EXPECT_EQ(palette->Revision(), 1u);
    // Entry 255 is bytes 1020-1023.
    EXPECT_EQ(palette->Entries()[255], (NiPalette::Entry{uint8_t(1020 * 5), uint8_t(1021 * 5), uint8_t(1022 * 5),
                                                          uint8_t(1023 * 5)}));

    // Drops the 8 bytes of the top-level list and the last 24 bytes of the table. The 1000 bytes
    // left would be plenty for 16 entries, but not for the full table, so the load fails.
    std::vector<uint8_t> cut(b.v.begin(), b.v.begin() + long(b.v.size() - 8 - 24));
    EXPECT_FALSE(Load(cut));
    EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
}

TEST_F(NiPixelDataTest, PalettesCompareTheFlagAndTheWholeTable)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    NiRefPtr<NiPalette> a = new NiPalette(entries.data(), false);
    NiRefPtr<NiPalette> b = new NiPalette(*a);
    EXPECT_TRUE(a->IsSameAs(b.Get()));
    // One bit of one entry is flipped in the copy only, which also needs the copy to have a table
    // of its own.
    b->Entries()[128].alpha ^= 0x80;
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    NiRefPtr<NiPalette> c = new NiPalette(entries.data(), true);
    EXPECT_FALSE(a->IsSameAs(c.Get()));
}

TEST_F(NiPixelDataTest, PalettesJoinTheListAndLeaveIt)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    // Walks the list from its head on each call, so the result shows the order as well as the
    // members.
    auto listed = [] {
        std::vector<const NiPalette*> all;
        for (const NiPalette* p = NiPalette::FirstInList(); p != nullptr; p = p->NextInList()) {
            all.push_back(p);
        }
        return all;
    };
    // Palettes still alive from elsewhere would be in the list too, so the test compares with this
    // snapshot and does not expect an empty list.
    const std::vector<const NiPalette*> before = listed();
    NiRefPtr<NiPalette> a = new NiPalette(entries.data(), false);
    NiRefPtr<NiPalette> b = new NiPalette(*a);
    NiRefPtr<NiPalette> c = new NiPalette(entries.data(), true);
    std::vector<const NiPalette*> expected = before;
    // New palettes, copies included, go to the end of the list in the order they are made.
    expected.insert(expected.end(), {a.Get(), b.Get(), c.Get()});
    EXPECT_EQ(listed(), expected);
    // Dropping the only reference destroys the palette, which unlinks itself. The middle one of
    // the three goes first, then the last, then the remaining one.
    b = nullptr;
    expected.erase(expected.end() - 2);
    EXPECT_EQ(listed(), expected);
    c = nullptr;
    expected.pop_back();
    EXPECT_EQ(listed(), expected);
    a = nullptr;
    EXPECT_EQ(listed(), before);
}

TEST_F(NiPixelDataTest, EveryNewPaletteIsOfferedToEachRenderer)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    // No renderer is passed to a palette, so both recorders have to exist before the first palette
    // is made to see its offer.
    NiRecordingRenderer first;
    NiRecordingRenderer second;
    // Made from a table, copied, and read from a scene file: each offered once to each.
    NiRefPtr<NiPalette> made = new NiPalette(entries.data(), false);
    NiRefPtr<NiPalette> copied = new NiPalette(*made);
    NiRefPtr<NiObject> loaded = Load(Save(made.Get()));
    ASSERT_NE(loaded, nullptr) << NiStream::LastErrorText();
    for (const NiRecordingRenderer* r : {&first, &second}) {
        EXPECT_EQ(r->CallNames(), (std::vector<std::string>{"PreparePalette", "PreparePalette", "PreparePalette"}));
    }
    *copied = *made;  // assignment keeps the palette: no new offer
    EXPECT_EQ(first.CallNames().size(), 3u);
}

TEST_F(NiPixelDataTest, AssignmentDropsTheRendererDataAndStartsTheRevisionAgain)
{
    const std::vector<NiPalette::Entry> entries = RampEntries();
    NiRefPtr<NiPalette> a = new NiPalette(entries.data(), false);
    NiRefPtr<NiPalette> b = new NiPalette(entries.data(), true);
    b->Entries()[3].red = 9;
    int deleted = 0;
    a->RendererData().Append(std::make_unique<CountedData>(FakeRenderer(1), deleted));
    // Moves the revision from 1 to 2, so that a reset by the assignments below can be told from no
    // change.
    a->RaiseRevision();
    EXPECT_EQ(a->Revision(), 2u);
    *a = *a;
    // Self-assignment must do nothing: the renderer data would otherwise be deleted although the
    // table is unchanged.
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(a->Revision(), 2u);
    *a = *b;
    // Assigning another palette replaces flag and table, so data attached for the old table is
    // deleted and the revision is 1 again.
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(a->RendererData().IsEmpty());
    EXPECT_EQ(a->Revision(), 1u);
    EXPECT_TRUE(a->HasAlpha());
    EXPECT_EQ(a->Entries()[3].red, 9);
    b->RendererData().Append(std::make_unique<CountedData>(FakeRenderer(2), deleted));
    b = nullptr;
    EXPECT_EQ(deleted, 2);  // deleted with the palette
}

TEST_F(NiPixelDataTest, RendererDataChainsFindAndUnlinkByRenderer)
{
    // Declared before the chain, so it is destroyed after it: the data still in a chain writes to
    // this counter when deleted.
    int deleted = 0;
    NiRendererDataChain chain;
    EXPECT_EQ(chain.Find(FakeRenderer(1)), nullptr);
    for (uintptr_t r = 1; r <= 3; ++r) {
        chain.Append(std::make_unique<CountedData>(FakeRenderer(r), deleted));
    }
    EXPECT_EQ(chain.First()->Renderer(), FakeRenderer(1));
    EXPECT_EQ(chain.First()->Next()->Next()->Renderer(), FakeRenderer(3));
    EXPECT_EQ(chain.Find(FakeRenderer(2))->Renderer(), FakeRenderer(2));
    // Remove hands ownership to the caller, so nothing is deleted until the pointer is reset. The
    // neighbours are joined, and a second removal for the same renderer gives null.
    std::unique_ptr<NiChainedRendererData> two = chain.Remove(FakeRenderer(2));
    ASSERT_TRUE(two);
    EXPECT_EQ(chain.First()->Next()->Renderer(), FakeRenderer(3));
    EXPECT_FALSE(chain.Remove(FakeRenderer(2)));
    EXPECT_EQ(deleted, 0);
    two.reset();
    EXPECT_EQ(deleted, 1);
    chain.DeleteAll();
    // One deleted through the pointer and two by the chain.
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(chain.IsEmpty());
}

TEST_F(NiPixelDataTest, StoredOffsetsAreKeptWhenTheyHoldEveryLevel)
{
    // A 2 x 2 level of 12 bytes stored with 4 spare bytes, then a 1 x 1 level.
    NiRefPtr<NiObject> loaded = Load(StoredLevelsFile({2, 2, 0, 1, 1, 16}, 19));
    NiPixelData* p = NiKindCast<NiPixelData>(loaded.Get());
    ASSERT_NE(p, nullptr) << NiStream::LastErrorText();
    EXPECT_EQ(p->Offset(1), 16u);
    // A level's size is the distance to the next offset, or to the total for the last one: 16 - 0
    // = 16 with the spare bytes, and 19 - 16 = 3.
    EXPECT_EQ(p->LevelSize(0), 16u);
    EXPECT_EQ(p->TotalSize(), 19u);
}

// Each file breaks one rule that ties offsets, sizes and counts together. With level 1 at offset
// 8, level 0 has 8 bytes but needs 2 * 2 * 3 = 12. Huge counts must be refused by comparing them
// with the bytes left, and 0x10000 x 0x10000 x 3 is past 2^32, so a size computed in 32 bits would
// wrap to 0.
TEST_F(NiPixelDataTest, BadStoredLevelTablesFailTheLoad)
{
    const struct {
        std::vector<uint8_t> file;
        const char* what;
    } cases[] = {
        {StoredLevelsFile({2, 2, 4}, 16), "first offset not 0"},
        {StoredLevelsFile({2, 2, 0, 1, 1, 8}, 19), "level 0 shorter than 12 bytes"},
        {StoredLevelsFile({2, 2, 0, 1, 1, 12}, 14), "last level shorter than its 3 bytes"},
        {StoredLevelsFile({2, 2, 0, 1, 1, 12}, 11), "total below the last offset"},
        {StoredLevelsFile({2, 2, 0}, 12, 4), "4 bytes per pixel in RGB24"},
        {StoredLevelsFile({2, 2, 0}, 12, 0), "0 bytes per pixel in RGB24"},
        {StoredLevelsFile({}, 0, 3, 33), "33 levels"},
        {StoredLevelsFile({2, 2, 0}, 12, 3, 0x40000000u), "a level count the file cannot back"},
        {StoredLevelsFile({1, 1, 0}, 0x7FFFFFFFu, 3, 1, 100), "a total the file cannot back"},
        {StoredLevelsFile({0x10000, 0x10000, 0}, 0xFFFFFFFFu, 3, 1, 100), "a level too large for 32 bits"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(c.file)) << c.what;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << c.what;
    }
}

TEST_F(NiPixelDataTest, APaletteLinkNamingNoPaletteGivesNone)
{
    // Two pixel data objects; the first links to the second, the second to an id
    // past the table.
    FixtureBytes b = Header(2);
    // Objects 0 and 1 exist. Link 1 therefore names an object of the wrong class, and link 7 names
    // nothing.
    for (uint32_t link : {1u, 7u}) {
        SizedText(b, "NiPixelData");
        const NiPixelLayout& l = NiPixelLayout::PAL8;
        b.Le32(uint32_t(l.GetKind())).Le32(0).Le32(0).Le32(0).Le32(0).Le32(8).Le32(l.Descriptor()).Le32(0);
        // After the link: one level, one byte per pixel, the triple (1, 1, 0), a total of 1 and a
        // single pixel byte.
        b.Le32(link).Le32(1).Le32(1).Le32(1).Le32(1).Le32(0).Le32(1).U8(4);
    }
    b.Le32(2).Le32(0).Le32(1);
    // Read here and not through Load, which gives null for a file with two top-level objects.
    NiStream stream;
    ASSERT_TRUE(stream.ReadFromMemory(b.v.data(), uint32_t(b.v.size()))) << NiStream::LastErrorText();
    ASSERT_EQ(stream.TopLevelCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        NiPixelData* p = NiKindCast<NiPixelData>(stream.TopLevelAt(i));
        ASSERT_NE(p, nullptr);
        // A link that cannot be used costs only the palette; the load succeeds and the pixels are
        // kept.
        EXPECT_EQ(p->Palette(), nullptr) << i;
        EXPECT_EQ(p->Pixels()[0], 4);
    }
}
