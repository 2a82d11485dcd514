#include "engine/core/NiHitVolume.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

// A volume of any kind, known by its tag in the calls it receives.
class TaggedVolume : public NiHitVolume {
public:
    // The kind is free, so this one class can fill any row of the tables, and can also carry a
    // number outside them, such as 9.
    TaggedVolume(int32_t kind, char tag) : m_iKind(kind), m_cTag(tag) {}

    int32_t KindNumber() const override { return m_iKind; }
    void FollowModel(const NiHitVolume&, const NiXform&) override {}
    // The '?' tag sets an empty volume apart from a Duplicate, which keeps the tag.
    std::unique_ptr<NiHitVolume> MakeEmptyLike() const override { return std::make_unique<TaggedVolume>(m_iKind, '?'); }
    std::unique_ptr<NiHitVolume> Duplicate() const override { return std::make_unique<TaggedVolume>(m_iKind, m_cTag); }
    void AddTypeLine(const char* label, NiDebugStrings& lines) const override
    {
        lines.Append(MakeDebugInt(label, m_iKind));
    }
    void WriteToStream(NiStream&) const override {}
    bool IsSameAs(const NiHitVolume& other) const override { return other.KindNumber() == m_iKind; }

    char Tag() const { return m_cTag; }

private:
    int32_t m_iKind;
    char m_cTag;
};

// A global, because the tables take plain function pointers, which cannot carry state of their
// own.
std::string g_kCalls;

// The cast is unchecked: it holds only because every volume made in these tests is a TaggedVolume.
char TagOf(const NiHitVolume& v)
{
    return static_cast<const TaggedVolume&>(v).Tag();
}

// Writes both tags, then the x of both velocities, then the step. Volumes x and y with velocities
// 1 and 2 and a step of 3 give "xy123", so an exchange of volumes without their velocities would
// show.
bool PairTest25(float step, const NiHitVolume& a, const NiVec3& va, const NiHitVolume& b, const NiVec3& vb)
{
    g_kCalls += std::string(1, TagOf(a)) + TagOf(b) + std::to_string(int(va.x)) + std::to_string(int(vb.x)) +
                std::to_string(int(step));
    return true;
}

// Reports the same contact for any input, so a difference between two calls can only come from the
// order of the sides.
bool PairContact25(float, const NiHitVolume& a, const NiVec3&, const NiHitVolume& b, const NiVec3&, float& time,
                   NiVec3& point, bool computeNormals, NiVec3& normalA, NiVec3& normalB)
{
    g_kCalls += std::string(1, TagOf(a)) + TagOf(b);
    time = 0.25f;
    point = NiVec3(1, 1, 1);
    if (computeNormals) {
        // The routine's first volume (kind 2) faces +x, its second -x.
        normalA = NiVec3(1, 0, 0);
        normalB = NiVec3(-1, 0, 0);
    }
    return true;
}

// Adds the tag and the x of the first corner, so tag t with a corner at 7 gives "t7".
bool TriangleTest3(float, const NiHitVolume& v, const NiVec3&, const NiVec3& p0, const NiVec3&, const NiVec3&,
                   const NiVec3&)
{
    g_kCalls += std::string(1, TagOf(v)) + std::to_string(int(p0.x));
    return true;
}

// Adds only the tag, and leaves the point and the triangle's normal as the caller had them.
bool TriangleContact3(float, const NiHitVolume& v, const NiVec3&, const NiVec3&, const NiVec3&, const NiVec3&,
                      const NiVec3&, float& time, NiVec3&, bool, NiVec3& normalAtVolume, NiVec3&)
{
    g_kCalls += TagOf(v);
    time = 0.5f;
    normalAtVolume = NiVec3(0, 1, 0);
    return true;
}

// Reads the tag byte only; the kind number has already been read when the loader is called. A
// stream that ends too early gives null.
std::unique_ptr<NiHitVolume> LoadKind4(NiStream& stream)
{
    uint8_t tag = 0;
    if (!stream.ReadU8(tag)) {
        return nullptr;
    }
    return std::make_unique<TaggedVolume>(4, char(tag));
}

// The radius becomes a digit, 3 giving '3', so it has to stay below 10 to be readable as a tag.
std::unique_ptr<NiHitVolume> FromSphere(float radius, const NiEnclosingSphere&)
{
    return std::make_unique<TaggedVolume>(1, char('0' + int(radius)));
}

std::unique_ptr<NiHitVolume> FromPoints(uint16_t count, const NiVec3*)
{
    return std::make_unique<TaggedVolume>(0, char('0' + count));
}

// Reads a hit volume in its stream form, then a marker word.
class VolumeHolder : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    bool ReadFromStream(NiStream& stream) override
    {
        if (!NiObject::ReadFromStream(stream)) {
            return false;
        }
        // A null volume is not an error here: reading goes on, and the marker then shows whether
        // the volume took exactly its own bytes.
        volume = NiHitVolume::CreateFromStream(stream);
        return stream.ReadU32(marker);
    }

    std::unique_ptr<NiHitVolume> volume;
    uint32_t marker = 0;
};
NI_IMPLEMENT_TYPE_RECORD(VolumeHolder, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(VolumeHolder)

class NiHitVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        // Comes after the registration, so a test starts with empty tables and sees only the
        // routines it installs itself.
        NiHitVolume::ClearAll();
        g_kCalls.clear();
    }
    // Keeps the routines of this test from staying in the shared tables for later ones.
    void TearDown() override { NiHitVolume::ClearAll(); }

    const NiVec3 v1{1, 0, 0};
    const NiVec3 v2{2, 0, 0};
};

}  // namespace

TEST_F(NiHitVolumeTest, APairFoundInTheOtherOrderIsCalledWithTheSidesExchanged)
{
    TaggedVolume kind2(2, 'x');
    TaggedVolume kind5(5, 'y');
    // Only the order (2, 5) is installed, so the call with kind 5 first must find it by looking up
    // the reverse pair.
    NiHitVolume::SetPairTest(2, 5, &PairTest25);
    EXPECT_TRUE(NiHitVolume::TestPair(3.0f, &kind2, v1, &kind5, v2));
    EXPECT_TRUE(NiHitVolume::TestPair(3.0f, &kind5, v2, &kind2, v1));
    EXPECT_EQ(g_kCalls, "xy123xy123");  // both times (kind 2, kind 5) with their own velocities

    EXPECT_FALSE(NiHitVolume::TestPair(3.0f, &kind2, v1, &kind2, v2));  // no entry either way
    EXPECT_FALSE(NiHitVolume::TestPair(3.0f, nullptr, v1, &kind5, v2));
    EXPECT_FALSE(NiHitVolume::TestPair(3.0f, &kind2, v1, nullptr, v2));
    TaggedVolume outside(9, 'z');
    EXPECT_FALSE(NiHitVolume::TestPair(3.0f, &outside, v1, &kind5, v2));
    NiHitVolume::SetPairTest(7, 1, &PairTest25);  // outside the table: ignored
    EXPECT_EQ(g_kCalls, "xy123xy123");
}

TEST_F(NiHitVolumeTest, AnExchangedContactLeavesEachNormalWithItsOwnSide)
{
    TaggedVolume kind2(2, 'x');
    TaggedVolume kind5(5, 'y');
    NiHitVolume::SetPairContact(2, 5, &PairContact25);
    float time = 0;
    NiVec3 point, normalA, normalB;
    // A is the kind-5 volume: the routine sees it second.
    EXPECT_TRUE(NiHitVolume::FindPairContact(1.0f, &kind5, v1, &kind2, v2, time, point, true, normalA, normalB));
    EXPECT_EQ(g_kCalls, "xy");
    // Time and point belong to the pair as a whole, so the exchange passes them through; only the
    // normals have to change places.
    EXPECT_EQ(time, 0.25f);
    EXPECT_EQ(point, NiVec3(1, 1, 1));
    EXPECT_EQ(normalA, NiVec3(-1, 0, 0));  // the kind-5 volume's normal
    EXPECT_EQ(normalB, NiVec3(1, 0, 0));
    EXPECT_TRUE(NiHitVolume::FindPairContact(1.0f, &kind2, v1, &kind5, v2, time, point, true, normalA, normalB));
    EXPECT_EQ(normalA, NiVec3(1, 0, 0));
    // Two volumes of kind 5 have no entry, and exchanging them does not help.
    EXPECT_FALSE(NiHitVolume::FindPairContact(1.0f, &kind5, v1, &kind5, v2, time, point, true, normalA, normalB));
}

TEST_F(NiHitVolumeTest, TriangleRoutinesGoByTheVolumesKind)
{
    TaggedVolume kind3(3, 't');
    TaggedVolume kind4(4, 'u');
    const NiVec3 p0(7, 0, 0), p1(0, 1, 0), p2(0, 0, 1);
    // A triangle has no kind, so these tables are indexed by the volume's kind alone. Kind 4 gets
    // no routine and must report no hit.
    NiHitVolume::SetTriangleTest(3, &TriangleTest3);
    NiHitVolume::SetTriangleContact(3, &TriangleContact3);
    EXPECT_TRUE(NiHitVolume::TestTriangle(1.0f, &kind3, v1, p0, p1, p2, v2));
    EXPECT_FALSE(NiHitVolume::TestTriangle(1.0f, &kind4, v1, p0, p1, p2, v2));
    EXPECT_FALSE(NiHitVolume::TestTriangle(1.0f, nullptr, v1, p0, p1, p2, v2));
    float time = 0;
    NiVec3 point, atVolume, atTriangle;
    EXPECT_TRUE(NiHitVolume::FindTriangleContact(1.0f, &kind3, v1, p0, p1, p2, v2, time, point, true, atVolume,
                                                 atTriangle));
    EXPECT_FALSE(NiHitVolume::FindTriangleContact(1.0f, &kind4, v1, p0, p1, p2, v2, time, point, true, atVolume,
                                                  atTriangle));
    // "t7" comes from the test and the last "t" from the contact; the calls with kind 4 and with
    // null reached no routine.
    EXPECT_EQ(g_kCalls, "t7t");
    EXPECT_EQ(time, 0.5f);
    EXPECT_EQ(atVolume, NiVec3(0, 1, 0));
}

TEST_F(NiHitVolumeTest, OnlyAKindWithALoaderComesOutOfAStream)
{
    // The name must match the one written into the bytes below, since the stream finds the factory
    // by it.
    NiStream::AddClassFactory("VolumeHolder", &VolumeHolder::CreateFromStream);
    NiHitVolume::SetLoader(4, &LoadKind4);
    EXPECT_EQ(NiHitVolume::GetLoader(4), &LoadKind4);
    EXPECT_EQ(NiHitVolume::GetLoader(6), nullptr);
    const struct {
        int32_t kind;
        char tag;  // 0: no volume, and the loader read nothing
    } cases[] = {{4, 'k'}, {3, 0}, {6, 0}, {-1, 0}};
    for (const auto& c : cases) {
        NifBytes b;
        // The kind goes out as an unsigned word, so -1 is written as 0xFFFFFFFF and has to be
        // rejected after it is read back as a signed number.
        b.Header(1).Str("VolumeHolder").U32(uint32_t(c.kind));
        if (c.tag != 0) {
            b.U8(uint8_t(c.tag));
        }
        b.U32(0xABCD).U32(1).U32(0);  // what follows the volume is read in step
        NiStream stream;
        ASSERT_TRUE(stream.ReadFromMemory(b.bytes.data(), uint32_t(b.bytes.size()))) << NiStream::LastErrorText();
        auto* holder = static_cast<VolumeHolder*>(stream.TopLevelAt(0));
        ASSERT_NE(holder, nullptr);
        // Had a kind without a loader consumed even one byte after its number, the marker would be
        // read from the wrong place.
        EXPECT_EQ(holder->marker, 0xABCDu) << c.kind;
        if (c.tag != 0) {
            ASSERT_TRUE(holder->volume) << c.kind;
            EXPECT_EQ(TagOf(*holder->volume), c.tag);
        } else {
            EXPECT_FALSE(holder->volume) << c.kind;
        }
    }
}

TEST_F(NiHitVolumeTest, TheHooksMakeVolumesOnlyWhenInstalled)
{
    const NiEnclosingSphere sphere(NiVec3(0, 0, 0), 3);
    const NiVec3 points[2] = {};
    // SetUp cleared the hooks, so both calls give null. These checks have to stay ahead of the two
    // Set calls.
    EXPECT_EQ(NiHitVolume::CreateFromSphere(sphere), nullptr);
    EXPECT_EQ(NiHitVolume::CreateFromPoints(2, points), nullptr);
    NiHitVolume::SetSphereHook(&FromSphere);
    NiHitVolume::SetPointsHook(&FromPoints);
    std::unique_ptr<NiHitVolume> fromSphere = NiHitVolume::CreateFromSphere(sphere);
    std::unique_ptr<NiHitVolume> fromPoints = NiHitVolume::CreateFromPoints(2, points);
    ASSERT_TRUE(fromSphere && fromPoints);
    EXPECT_EQ(TagOf(*fromSphere), '3');  // given the radius
    EXPECT_EQ(TagOf(*fromPoints), '2');
}
