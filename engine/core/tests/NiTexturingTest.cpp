/*
 * Checks how texturing properties and texture effects load, save, copy and compare, how an
 * effect's world projection follows its place in the scene, and how an effect set sorts effects by
 * mode. Property files are put together byte by byte in PropertyFile, read with Load and written
 * with Save, so a test can compare raw bytes as well as objects. SetUp registers the class
 * factories that Load depends on. The layout in PropertyFile and the byte offsets worked out in
 * the tests describe the same record, so a change to one has to be carried to the others.
 */
#include "engine/core/NiTexturingProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/core/tests/NiSceneTestClasses.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A texture the core can stream: only the NiObjectNET part.
class TestTexture : public NiTexture {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
};
NI_IMPLEMENT_TYPE_RECORD(TestTexture, NiTexture)
NI_IMPLEMENT_STREAM_FACTORY(TestTexture)

struct FileBytes {
    Bytes v;
    FileBytes& U8(uint32_t x)
    {
        v.push_back(uint8_t(x));
        return *this;
    }
    // Low byte first: 0x0102 goes out as 02 01, and U32 builds on this to write its low half
    // before its high half.
    FileBytes& U16(uint32_t x) { return U8(x).U8(x >> 8); }
    FileBytes& U32(uint32_t x) { return U16(x).U16(x >> 16); }
    FileBytes& F32(float f)
    {
        uint32_t u = 0;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    FileBytes& Str(const std::string& s)
    {
        // A four-byte length comes first and no terminator follows, so NiTexturingProperty takes 4
        // + 19 bytes.
        U32(uint32_t(s.size()));
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

// Written where a link names no object.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One slot entry of a fixture: present with a texture link, or absent; a bump
// entry carries the six floats.
struct Entry {
    bool present = false;
    // An object number in the file: 1 is the texture, 0 the property itself.
    uint32_t link = 1;
    std::vector<float> bump;
};

// A file of a texturing property (object 0, the top-level object) and a texture
// (object 1), of the version given.
Bytes PropertyFile(const std::string& version, uint32_t word, uint32_t count, const std::vector<Entry>& entries)
{
    // The count is written as given and not checked against the entries, so a caller can build a
    // file that claims more entries than it holds.
    FileBytes b;
    b.v.insert(b.v.end(), {});
    const std::string head = "VorlixCore File Format, Version " + version + "\n";
    b.v.insert(b.v.end(), head.begin(), head.end());
    b.U32(word).U32(2);
    b.Str("NiTexturingProperty").U32(0).U32(kNone).U32(kNone).U16(0);
    b.U32(NiTexturingProperty::APPLY_REPLACE).U32(count);
    for (const Entry& e : entries) {
        b.U32(e.present ? 1 : 0);
        if (!e.present) {
            continue;
        }
        // Clamp 0, filter 2, set 1, L 3, K -4, switches 1 and 0.
        b.U32(e.link).U32(0).U32(2).U32(1).U16(3).U16(uint16_t(-4)).U8(1).U8(0);
        // Nothing in an entry tells whether floats follow, so the reader has to know from the
        // version and the slot that they are due.
        for (float f : e.bump) {
            b.F32(f);
        }
    }
    b.Str("TestTexture").U32(0).U32(kNone).U32(kNone);
    // The top-level list has one entry, object 0. The texture is reached through the property's
    // links.
    b.U32(1).U32(0);
    return b.v;
}

// The bytes are copied out before the buffer goes, so the result stands alone. A failed write is
// recorded but does not stop the caller.
Bytes Save(NiObject* root)
{
    NiStream stream;
    stream.AddRoot(root);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    EXPECT_TRUE(stream.WriteToMemory(buffer, size));
    return Bytes(buffer.get(), buffer.get() + size);
}

// Gives null both for a failed read and for a file without top-level objects. The returned
// NiRefPtr keeps the object alive after the local stream is gone, and the error state is static,
// so callers can still ask for it afterwards.
NiRefPtr<NiObject> Load(const Bytes& file)
{
    NiStream stream;
    if (!stream.ReadFromMemory(file.data(), uint32_t(file.size())) || stream.TopLevelCount() == 0) {
        return nullptr;
    }
    return stream.TopLevelAt(0);
}

class NiTexturingTest : public ::testing::Test {
protected:
    // Runs before each test, so the same names are registered repeatedly in one process. The
    // TestTexture entry is what lets the stream create that class from its name in a file.
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiStream::AddClassFactory("TestTexture", &TestTexture::CreateFromStream);
    }
};

// An absolute tolerance, fit for the small values used here. A NaN on either side fails, as its
// comparison is false.
bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-6f;
}

// The list must hold nine values in row order, as nothing checks its length: row 1, column 2 reads
// want[5].
void ExpectMatrix(const NiMat33& m, std::initializer_list<float> rows)
{
    const float* want = rows.begin();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(Near(m.m[r][c], want[r * 3 + c])) << r << "," << c << ": " << m.m[r][c];
        }
    }
}

}  // namespace

TEST_F(NiTexturingTest, StreamCasesAcrossVersions)
{
    // These six values are exact in binary floating point, so they can be compared for equality
    // after the trip through the file.
    const std::vector<float> bump = {2.0f, 0.25f, 0.125f, -0.5f, 0.75f, 1.5f};
    struct Case {
        const char* name;
        const char* fixture;  // kept as a file: the scene fuzz target's seeds
        std::string version;
        uint32_t word;
        std::vector<Entry> entries;
        std::vector<uint32_t> textured;  // slots whose texture is the file's texture
        std::vector<uint32_t> empty;     // present slots without a texture
        uint32_t decals;
        // One past the highest slot index held, counting absent slots; it is 7 even when the file
        // brings six entries.
        uint32_t endIndex;
        bool bumpRead;
    };
    const Entry absent;
    const Entry map{true, 1, {}};
    const Entry bumpMap{true, 1, bump};
    const Entry wrongClass{true, 0, {}};  // names the property itself
    const Case cases[] = {
        // No bump slot yet: the sixth entry is the first decal map.
        {"3.3.0.12, six entries", "texturing-33012-decal.nif", "3.3.0.12", 0x0303000Cu, {absent, absent, absent, absent, absent, map}, {6}, {}, 1, 7,
         false},
        {"3.3.0.13, bump entry 5", "texturing-33013-bump.nif", "3.3.0.13", 0x0303000Du, {map, absent, absent, absent, absent, bumpMap}, {0, 5}, {},
         0, 7, true},
        {"N = 9, three decals", "texturing-three-decals.nif", "4.0.0.2", 0x04000002u,
         {absent, absent, absent, absent, absent, absent, map, map, map}, {6, 7, 8}, {}, 3, 9, false},
        // An old file's ninth entry lands past its nine slots.
        {"3.3.0.12, N = 9", "texturing-33012-shifted.nif", "3.3.0.12", 0x0303000Cu,
         {absent, absent, absent, absent, absent, absent, absent, absent, map}, {9}, {}, 1, 10, false},
        {"a link to no texture", "texturing-wrong-link.nif", "4.0.0.2", 0x04000002u, {absent, absent, absent, absent, absent, absent, wrongClass, map},
         {7}, {6}, 1, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = PropertyFile(c.version, c.word, uint32_t(c.entries.size()), c.entries);
        EXPECT_TRUE(FixtureMatches(c.fixture, file));
        NiRefPtr<NiObject> loaded = Load(file);
        ASSERT_TRUE(loaded) << NiStream::LastErrorText();
        auto* p = NiKindCast<NiTexturingProperty>(loaded.Get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ApplyMode(), uint32_t(NiTexturingProperty::APPLY_REPLACE));
        EXPECT_EQ(p->DecalCount(), c.decals);
        EXPECT_EQ(p->Slots().EndIndex(), c.endIndex);
        // Counting the present slots catches one that is filled but named in neither list.
        uint32_t present = 0;
        for (uint32_t i = 0; i < p->Slots().EndIndex(); ++i) {
            present += p->Slot(i) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(present, c.textured.size() + c.empty.size());
        // Holds the texture of the slot before, so that from the second slot on the loop shows
        // that the slots share one object and not separate copies.
        NiTexture* texture = nullptr;
        for (uint32_t i : c.textured) {
            ASSERT_NE(p->Slot(i), nullptr) << i;
            const NiTexturingSlot& s = *p->Slot(i);
            EXPECT_NE(s.m_spTexture.Get(), nullptr);
            if (texture != nullptr) {
                EXPECT_EQ(s.m_spTexture.Get(), texture);
            }
            texture = s.m_spTexture.Get();
            EXPECT_EQ(s.m_eClamp, 0u);
            EXPECT_EQ(s.m_eFilter, 2u);
            EXPECT_EQ(s.m_uiTexCoord, 1u);
            EXPECT_EQ(s.m_sL, 3);
            EXPECT_EQ(s.m_sK, -4);
            EXPECT_TRUE(s.m_bFirstSwitch);
            EXPECT_FALSE(s.m_bSecondSwitch);
        }
        // A link to an object of another class keeps the slot but gives it no texture.
        for (uint32_t i : c.empty) {
            ASSERT_NE(p->Slot(i), nullptr) << i;
            EXPECT_EQ(p->Slot(i)->m_spTexture.Get(), nullptr);
        }
        const NiTexturingSlot* five = p->Slot(NiTexturingProperty::BUMP);
        if (c.bumpRead) {
            ASSERT_NE(five, nullptr);
            const NiBumpValues v = five->BumpValues();
            EXPECT_EQ(std::vector<float>({v.m_fLumaScale, v.m_fLumaOffset, v.m_fBumpMat00, v.m_fBumpMat01,
                                          v.m_fBumpMat10, v.m_fBumpMat11}),
                      bump);
        } else {
            EXPECT_EQ(five, nullptr);
        }
        // Written back in the current version, at least seven entries; read again, the same bytes.
        const Bytes saved = Save(p);
        // The first save is the reference here, not the input file, since an old-version input
        // differs from what the writer produces.
        NiRefPtr<NiObject> again = Load(saved);
        ASSERT_TRUE(again);
        EXPECT_EQ(NiKindCast<NiTexturingProperty>(again.Get())->Slots().EndIndex(), c.endIndex);
        EXPECT_EQ(Save(again.Get()), saved);
    }
}

TEST_F(NiTexturingTest, SixEntriesAreWrittenBackAsSeven)
{
    const Entry absent;
    const Bytes file = PropertyFile("4.0.0.2", 0x04000002u, 6, {absent, absent, absent, absent, absent, absent});
    NiRefPtr<NiObject> loaded = Load(file);
    ASSERT_TRUE(loaded);
    // Six absent entries take 24 bytes: the texture record follows them.
    EXPECT_EQ(NiKindCast<NiTexturingProperty>(loaded.Get())->Slots().EndIndex(), 7u);
    const Bytes saved = Save(loaded.Get());
    // The record: header line, version, count, class name, the NiObjectNET part
    // (4 + 4 + 4), flags, apply mode, then N.
    const size_t at = std::string("VorlixCore File Format, Version 4.0.0.2\n").size() + 8 + 4 + 19 + 12 + 2 + 4;
    // With a 40-byte header line the offset is 89. The check stops the test before the indexed
    // reads below could run past the end.
    ASSERT_GT(saved.size(), at + 4 + 7 * 4);
    EXPECT_EQ(saved[at], 7);
    // Seven absent entries, then the top-level list.
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(saved[at + 4 + 4 * i], 0) << i;
    }
    // The last 8 bytes are the top-level count and its one index: 89 + 4 + 28 + 8 = 129. There is
    // no texture record, since no slot refers to one.
    EXPECT_EQ(saved.size(), at + 4 + 7 * 4 + 8);
}

TEST_F(NiTexturingTest, OversizedSlotCountsFailCleanly)
{
    const Entry absent;
    // The largest count would wrap in 32-bit arithmetic if one were added, the second is merely
    // huge, and 8 is a believable count that still runs out of bytes.
    for (uint32_t count : {0xFFFFFFFFu, 1000000u, 8u}) {
        SCOPED_TRACE(count);
        Bytes file = PropertyFile("4.0.0.2", 0x04000002u, count, {absent, absent, absent});
        // Cut the file after the three entries: the count claims more.
        const size_t keep = std::string("VorlixCore File Format, Version 4.0.0.2\n").size() + 8 + 4 + 19 + 12 + 2 + 8 + 12;
        // Keeps 105 bytes. Without the cut, the texture record and the top-level list could be
        // taken for further entries.
        file.resize(keep);
        EXPECT_FALSE(Load(file));
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
    }
}

TEST_F(NiTexturingTest, APlainBumpSlotSavesAsTheDefaultBumpValues)
{
    NiRefPtr<TestTexture> texture = new TestTexture;
    NiRefPtr<NiTexturingProperty> p = new NiTexturingProperty;
    // The property takes ownership of the slots through the unique_ptr, while the three slots
    // share one texture.
    p->SetSlot(NiTexturingProperty::BASE, std::make_unique<NiTexturingSlot>(texture.Get(), 3, 1));
    p->SetSlot(NiTexturingProperty::BUMP, std::make_unique<NiTexturingSlot>(texture.Get(), 0, 0));
    p->SetSlot(NiTexturingProperty::FIRST_DECAL, std::make_unique<NiTexturingSlot>(texture.Get(), 1, 2, 1));
    EXPECT_TRUE(p->UsesExtraMaps());
    const Bytes saved = Save(p.Get());
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded) << NiStream::LastErrorText();
    auto* back = NiKindCast<NiTexturingProperty>(loaded.Get());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->Slot(NiTexturingProperty::BUMP), nullptr);
    // The saved property has a plain slot in the bump place, and the record for that place carries
    // six floats, so they come back as the defaults.
    EXPECT_EQ(back->Slot(NiTexturingProperty::BUMP)->BumpValues(), NiBumpValues());
    EXPECT_EQ(back->DecalCount(), 1u);
    // The texture of the file replaces the one saved, so compare through it.
    NiTexture* loadedTexture = back->Slot(0)->m_spTexture.Get();
    ASSERT_NE(loadedTexture, nullptr);
    for (uint32_t i : {0u, 5u, 6u}) {
        p->Slot(i)->m_spTexture = loadedTexture;
    }
    // Equal although p still has a plain slot 5: without bump values of its own it counts as
    // having the defaults.
    EXPECT_TRUE(back->IsSameAs(p.Get()));
    EXPECT_EQ(Save(back), Save(p.Get()));

    // A copy shares the textures and turns the plain record into a bump one.
    NiRefPtr<NiObject> copy = p->Duplicate();
    auto* c = NiKindCast<NiTexturingProperty>(copy.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsSameAs(p.Get()));
    // Slot objects are not shared between copy and source, so changing one below leaves the other
    // alone.
    EXPECT_NE(c->Slot(5), p->Slot(5));
    EXPECT_NE(dynamic_cast<NiBumpTexturingSlot*>(c->Slot(5)), nullptr);
    EXPECT_EQ(c->Slot(6)->m_spTexture.Get(), loadedTexture);
    // A differing bump value makes them differ.
    auto* bump = dynamic_cast<NiBumpTexturingSlot*>(c->Slot(5));
    bump->m_kBump.m_fLumaScale = 3.0f;
    EXPECT_FALSE(c->IsSameAs(p.Get()));
}

TEST_F(NiTexturingTest, DefaultsAndConstructors)
{
    NiPropertyTable table;
    auto* standard = NiKindCast<NiTexturingProperty>(table.Texturing());
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->ApplyMode(), uint32_t(NiTexturingProperty::APPLY_MODULATE));
    EXPECT_FALSE(standard->UsesExtraMaps());
    EXPECT_EQ(standard->Slots().EndIndex(), 7u);
    EXPECT_EQ(standard->Slots().Count(), 0u);
    EXPECT_EQ(standard->DecalCount(), 0u);
    // No source-texture maker is installed in the core's tests: no base map.
    NiTexturingProperty named("wall.tga");
    EXPECT_EQ(named.Slot(NiTexturingProperty::BASE), nullptr);
    // The cast picks the constructor for pixel data; a bare nullptr would fit a file-name pointer
    // as well.
    NiTexturingProperty held(static_cast<NiPixelData*>(nullptr));
    EXPECT_EQ(held.Slot(NiTexturingProperty::BASE), nullptr);
    // Only the base map is no extra map.
    NiTexturingProperty p;
    p.SetSlot(NiTexturingProperty::BASE, std::make_unique<NiTexturingSlot>());
    EXPECT_FALSE(p.UsesExtraMaps());
    // The slot has no texture, so it is the presence of a slot past the base map that counts.
    p.SetSlot(NiTexturingProperty::DARK, std::make_unique<NiTexturingSlot>());
    EXPECT_TRUE(p.UsesExtraMaps());
    // A slot's defaults.
    const NiTexturingSlot s;
    EXPECT_EQ(s.m_eClamp, uint32_t(NiTexturingSlot::WRAP_S_WRAP_T));
    EXPECT_EQ(s.m_eFilter, uint32_t(NiTexturingSlot::FILTER_NEAREST));
    EXPECT_EQ(s.m_sK, -75);
}

TEST_F(NiTexturingTest, WorldProjectionFollowsTheEffectsPlace)
{
    struct Case {
        const char* name;
        NiMat33 rotate;
        NiVec3 translate;
        float scale;
        uint32_t coordMode;
        // The list's backing array lives as long as the cases array it is written in, which is why
        // the loop can take a Case by reference and read it.
        std::initializer_list<float> matrix;
        NiVec3 translation;
        NiVec3 planeNormal;
        // Expected as scale times 1 plus the world normal dotted with the translation. For the
        // sphere map that is 3 * 1 + (0,1,0).(4,5,6) = 8.
        float planeConstant;
    };
    // The model plane is x = 1 (normal (1,0,0), constant 1).
    // A quarter turn: R = ((0,-1,0),(1,0,0),(0,0,1)).
    const NiMat33 turn(0, -1, 0, 1, 0, 0, 0, 0, 1);
    // The parallel and perspective cases follow one rule, W = R^T / scale with translation -W t,
    // while the sphere map takes its matrix from the rotation alone and has a fixed offset of one
    // half.
    const Case cases[] = {
        {"identity", NiMat33::IDENTITY, NiVec3(0, 0, 0), 1.0f, NiTextureEffect::WORLD_PARALLEL, {1, 0, 0, 0, 1, 0, 0, 0, 1},
         NiVec3(0, 0, 0), NiVec3(1, 0, 0), 1.0f},
        // W = I / 2; the plane constant doubles.
        {"scale 2", NiMat33::IDENTITY, NiVec3(0, 0, 0), 2.0f, NiTextureEffect::WORLD_PARALLEL, {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f},
         NiVec3(0, 0, 0), NiVec3(1, 0, 0), 2.0f},
        // W = R^T; translation -W t = -(R^T (1,2,3)) = -(2,-1,3); plane normal R (1,0,0) = (0,1,0),
        // constant 1 + (0,1,0).(1,2,3) = 3.
        {"rotated and moved", turn, NiVec3(1, 2, 3), 1.0f, NiTextureEffect::WORLD_PERSPECTIVE,
         {0, 1, 0, -1, 0, 0, 0, 0, 1}, NiVec3(-2, 1, -3), NiVec3(0, 1, 0), 3.0f},
        // Row 0: 0.5 column 2 of R = (0,0,0.5); row 1: -0.5 column 1 = (0.5,0,0); the
        // translation and scale play no part in the matrix.
        {"sphere map", turn, NiVec3(4, 5, 6), 3.0f, NiTextureEffect::SPHERE_MAP,
         {0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0}, NiVec3(0.5f, 0.5f, 0), NiVec3(0, 1, 0), 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NiRefPtr<NiTextureEffect> effect = new NiTextureEffect;
        effect->SetCoordMode(c.coordMode);
        effect->SetModelPlane(NiSurfacePlane(NiVec3(1, 0, 0), 1.0f));
        effect->SetLocalRotate(c.rotate);
        effect->SetLocalTranslate(c.translate);
        effect->SetLocalScale(c.scale);
        // Read after the setters, so that whatever they do to the count stays out of the
        // comparison.
        const uint32_t revision = effect->Revision();
        effect->Tick(0.0f);
        EXPECT_EQ(effect->Revision(), revision + 1);
        ExpectMatrix(effect->WorldProjection(), c.matrix);
        const NiVec3& t = effect->WorldTranslation();
        EXPECT_TRUE(Near(t.x, c.translation.x) && Near(t.y, c.translation.y) && Near(t.z, c.translation.z))
            << t.x << "," << t.y << "," << t.z;
        const NiSurfacePlane& plane = effect->WorldPlane();
        EXPECT_TRUE(Near(plane.m_kNormal.x, c.planeNormal.x) && Near(plane.m_kNormal.y, c.planeNormal.y) &&
                    Near(plane.m_kNormal.z, c.planeNormal.z));
        EXPECT_TRUE(Near(plane.m_fConstant, c.planeConstant)) << plane.m_fConstant;
        // A direct call counts as a new revision even though nothing has moved since Tick.
        effect->ComputeWorldProjection();
        EXPECT_EQ(effect->Revision(), revision + 2);
    }
}

TEST_F(NiTexturingTest, TextureEffectsCompareStreamAndDie)
{
    NiRefPtr<TestTexture> one = new TestTexture;
    NiRefPtr<TestTexture> two = new TestTexture;
    NiRefPtr<NiTextureEffect> a = new NiTextureEffect;
    NiRefPtr<NiTextureEffect> b = new NiTextureEffect;
    for (NiTextureEffect* e : {a.Get(), b.Get()}) {
        e->SetTextureMode(NiTextureEffect::ENVIRONMENT_MAP);
        e->SetCoordMode(NiTextureEffect::SPHERE_MAP);
        e->SetPlaneEnabled(true);
        e->SetMipmapParameters(1, -2);
        e->SetModelProjection(NiMat33(2, 0, 0, 0, 2, 0, 0, 0, 2), NiVec3(0.5f, 0, 0));
    }
    a->SetTexture(one.Get());
    b->SetTexture(two.Get());
    // Different textures do not make two effects differ, but a different filter does.
    EXPECT_TRUE(a->IsSameAs(b.Get()));
    b->SetFilter(1);
    EXPECT_FALSE(a->IsSameAs(b.Get()));

    const Bytes saved = Save(a.Get());
    EXPECT_TRUE(FixtureMatches("texture-effect.nif", saved));
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded) << NiStream::LastErrorText();
    auto* back = NiKindCast<NiTextureEffect>(loaded.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsSameAs(a.Get()));
    ASSERT_NE(back->Texture(), nullptr);
    // The loaded effect gets a new texture object made from the file, whereas Duplicate below
    // shares the original.
    EXPECT_NE(back->Texture(), one.Get());
    EXPECT_EQ(Save(back), saved);
    NiRefPtr<NiObject> copy = a->Duplicate();
    EXPECT_TRUE(copy->IsSameAs(a.Get()));
    EXPECT_EQ(NiKindCast<NiTextureEffect>(copy.Get())->Texture(), one.Get());

    // A dying effect reaches every renderer.
    NiRecordingRenderer renderer;
    // The id has to be read before the effect is released, and the renderer has to exist by then
    // to log the call.
    const uint32_t id = a->EffectId();
    // This effect is released before its copy, so its id is the one in the first log entry.
    a = nullptr;
    copy = nullptr;
    ASSERT_FALSE(renderer.Log().empty());
    EXPECT_EQ(renderer.Log()[0], "DropEffectCache(" + std::to_string(id) + ")");
}

TEST_F(NiTexturingTest, EffectSetsFileTextureEffectsByMode)
{
    NiRefPtr<NiEffectListSet> set = new NiEffectListSet;
    NiRefPtr<NiTextureEffect> effects[6];
    const uint32_t modes[6] = {NiTextureEffect::FOG_MAP,         NiTextureEffect::FOG_MAP,
                               NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::PROJECTED_SHADOW,
                               NiTextureEffect::ENVIRONMENT_MAP, 7};
    for (int i = 0; i < 6; ++i) {
        effects[i] = new NiTextureEffect;
        effects[i]->SetTextureMode(modes[i]);
        set->AddEffect(effects[i].Get());
    }
    NiRefPtr<NiPointLight> light = new NiPointLight;
    set->AddEffect(light.Get());
    // Two fog maps keep the second; a mode outside the four is not filed.
    EXPECT_EQ(set->FogMap(), effects[1].Get());
    EXPECT_EQ(set->EnvironmentMap(), effects[4].Get());
    // A count of 1 also shows that the effect with the unknown mode and the light did not end up
    // in this list.
    ASSERT_EQ(set->ProjectedLights().Count(), 1u);
    EXPECT_EQ(set->ProjectedLights().First()->effect, effects[2].Get());
    ASSERT_EQ(set->ProjectedShadows().Count(), 1u);
    EXPECT_EQ(set->ProjectedShadows().First()->effect, effects[3].Get());
    ASSERT_EQ(set->Lights().Count(), 1u);
    EXPECT_EQ(set->Lights().First()->effect, light.Get());
}
