/*
 * Supplies the helpers and method bodies that scene-graph tests share. One group builds record
 * bytes through NifBytes, saves an object through NiStream and compares the result with fixture
 * files on disk. The other group implements test classes that act as scene objects but mostly
 * write down what the passes call on them, either in their own members or in three process-wide
 * string logs. Because those logs outlive a single test, a test has to clear the ones it reads
 * before it starts.
 */
#include "engine/core/tests/NiSceneTestClasses.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/NiCollision.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/testing/NiRecordingRenderer.h"

// The second argument repeats the class's C++ base, so TestShape names TestLeaf here and not
// NiAVObject; keep the two in step when changing a base.
NI_IMPLEMENT_TYPE_RECORD(TestLeaf, NiAVObject)
NI_IMPLEMENT_STREAM_FACTORY(TestLeaf)
NI_IMPLEMENT_TYPE_RECORD(TestCamera, NiCamera)
NI_IMPLEMENT_TYPE_RECORD(TestShape, TestLeaf)
NI_IMPLEMENT_TYPE_RECORD(TestTexturing, NiProperty)
NI_IMPLEMENT_TYPE_RECORD(TestOrderController, NiTimeController)

namespace {

// A test program of another folder that shares these helpers names its own fixtures.
#ifndef VX_FIXTURE_DIR
#define VX_FIXTURE_DIR VX_SOURCE_DIR "/engine/core/tests/fixtures"
#endif

std::string FixturePath(const char* name)
{
    return std::string(VX_FIXTURE_DIR) + "/" + name;
}

}  // namespace

std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    // A file that fails to open makes the first iterator equal the end iterator at once, which is
    // how a missing fixture becomes an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FixtureMatches(const char* name, const std::vector<uint8_t>& bytes)
{
    // The output stream lives only inside this block, so its destructor flushes and closes the
    // file before the comparison below reads it back. With the variable set, the comparison
    // therefore checks the bytes just written, not the earlier fixture.
    if (std::getenv("VX_REGENERATE_FIXTURES") != nullptr) {
        std::ofstream out(FixturePath(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return ReadFixture(name) == bytes;
}

NifBytes& AVObjectHead(NifBytes& b, const char* className, const char* name, const std::vector<uint32_t>& properties,
                       uint16_t flags)
{
    b.Str(className).Str(name).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U16(flags);
    b.F32(0).F32(0).F32(0);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}) {
        b.F32(f);
    }
    // Scale 1 completes the identity transform begun by the zero translation and the rotation
    // rows; the three zeros after it are the velocity.
    b.F32(1).F32(0).F32(0).F32(0);
    b.U32(uint32_t(properties.size()));
    for (uint32_t id : properties) {
        b.U32(id);
    }
    return b;
}

NifBytes& NodeRecord(NifBytes& b, const char* name, const std::vector<uint32_t>& children,
                     const std::vector<uint32_t>& properties, const std::vector<uint32_t>& effects)
{
    // The 0 after the head stands for the absent hit volume and has to come before the child
    // count.
    AVObjectHead(b, "NiNode", name, properties).U32(0);
    b.U32(uint32_t(children.size()));
    for (uint32_t id : children) {
        b.U32(id);
    }
    b.U32(uint32_t(effects.size()));
    for (uint32_t id : effects) {
        b.U32(id);
    }
    return b;
}

std::vector<uint8_t> SaveToBytes(NiObject* root)
{
    NiStream stream;
    stream.AddRoot(root);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    // A failed save yields an empty vector, so callers see the failure as missing bytes.
    if (!stream.WriteToMemory(buffer, size)) {
        return {};
    }
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

std::vector<std::string> DebugLines(const NiObject& object)
{
    NiDebugStrings lines(8, 8);
    object.CollectDebugStrings(lines);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < lines.EndIndex(); ++i) {
        out.emplace_back(lines.At(i));
    }
    // Each line was copied into a std::string above, so the result stays valid once the originals
    // are freed.
    FreeDebugStrings(lines);
    return out;
}

std::vector<std::string>& DisplayLog()
{
    static std::vector<std::string> s_kLog;
    return s_kLog;
}

std::vector<std::string>& CollisionLog()
{
    static std::vector<std::string> s_kLog;
    return s_kLog;
}

namespace {

std::string NameOf(const NiAVObject* object)
{
    // The fallback covers both a null object and an unnamed one, since a std::string must not be
    // built from a null pointer.
    return object != nullptr && object->Name() != nullptr ? object->Name() : "?";
}

}  // namespace

bool TestLeaf::ProbeContact(float, NiCollisionSide& own, NiCollisionSide& other)
{
    // ReportContacts logs in the same form, so an entry such as "a>b" doesn't tell which of the
    // two calls made it.
    CollisionLog().push_back(NameOf(own.current) + ">" + NameOf(other.current));
    return probeAnswer;
}

int32_t TestLeaf::ReportContacts(float, NiCollisionSide& own, NiCollisionSide& other)
{
    CollisionLog().push_back(NameOf(own.current) + ">" + NameOf(other.current));
    return reportAnswer;
}

bool TestLeaf::PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    if (!RayMeetsWorldBound(origin, direction)) {
        return false;
    }
    query.AddResult(new NiPickResult(this));
    return true;
}

std::vector<std::string>& OrderLog()
{
    static std::vector<std::string> s_kLog;
    return s_kLog;
}

TestLeaf::TestLeaf(const char* name, const NiEnclosingSphere& model) : modelBound(model)
{
    AssignName(name);
}

void TestLeaf::ComputeWorldBound()
{
    // Reads m_kWorld, so the world transform has to be current before this runs.
    m_kWorldBound.ApplyXform(modelBound, m_kWorld);
}

void TestLeaf::Display(NiCamera*)
{
    // A leaf without a table gets no suffix: "a" logs as "a", and as "a untextured" only when a
    // table is held and its texturing is null or the default.
    std::string entry = Name() != nullptr ? Name() : "?";
    // The default texturing (no maps) counts as none.
    if (table && (table->Texturing() == nullptr ||
                  table->Texturing() == NiPropertyTable::DefaultProperty(NiProperty::TEXTURING))) {
        entry += " untextured";
    }
    DisplayLog().push_back(entry);
}

void TestLeaf::ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool)
{
    appliedRotate = rotate;
    appliedTranslate = translate;
    ++applied;
}

NiObject* TestLeaf::MakeCopy()
{
    auto* copy = new TestLeaf;
    CopyInto(copy);
    // Only the bound and the visual flag are carried over here; the held table, effect lists,
    // apply count and preset answers start at their defaults in the copy.
    copy->modelBound = modelBound;
    copy->visual = visual;
    return copy;
}

bool TestLeaf::ReadFromStream(NiStream& stream)
{
    // The bound follows the base data, in the order WriteToStream puts them, and is not read if
    // the base fails.
    return NiAVObject::ReadFromStream(stream) && modelBound.ReadFromStream(stream);
}

void TestLeaf::WriteToStream(NiStream& stream)
{
    NiAVObject::WriteToStream(stream);
    modelBound.WriteToStream(stream);
}

bool TestLeaf::IsSameAs(const NiObject* other) const
{
    return NiAVObject::IsSameAs(other) && static_cast<const TestLeaf*>(other)->modelBound.Equals(modelBound);
}

void TestShape::Display(NiCamera* camera)
{
    NiRenderer* renderer = camera != nullptr ? camera->Renderer() : nullptr;
    if (renderer == nullptr || renderer->OfferToAccumulator(this)) {
        return;
    }
    // These are plain pointers, unlike the counted table and effects members, so they serve for
    // identity checks and keep nothing alive.
    drawnTable = renderer->CurrentPropertyTable();
    drawnEffects = renderer->CurrentEffectLists();
    if (auto* recorder = NiKindCast<NiRecordingRenderer>(renderer)) {
        recorder->Note(std::string("Draw(") + (Name() != nullptr ? Name() : "?") + ")");
    }
    camera->PassActivePlanes();
    // There is no geometry behind this shape: both leading pointers are null, and only the
    // transform and bound carry data.
    renderer->DrawTriShape(nullptr, nullptr, m_kWorld, m_kWorldBound);
}

void TestCamera::AddPlane(const NiVec3& normal, float constant)
{
    // The vector owns each plane while the culling set gets its raw pointer. Growing the vector
    // moves the unique_ptrs but not the planes, so earlier pointers stay valid; removing an entry
    // would leave one dangling.
    planes.push_back(std::make_unique<NiSurfacePlane>(normal, constant));
    culling.AddPlane(planes.back().get());
}

void TestCamera::ComputeWorldXform()
{
    NiCamera::ComputeWorldXform();
    ++worldUpdates;
}

void TestSphereVolume::FollowModel(const NiHitVolume& model, const NiXform& xform)
{
    // The cast is unchecked, so the model must itself be a TestSphereVolume.
    sphere.ApplyXform(static_cast<const TestSphereVolume&>(model).sphere, xform);
}

void TestSphereVolume::AddTypeLine(const char* label, NiDebugStrings& lines) const
{
    lines.Append(MakeDebugText("%s = SPHERE", label));
}

void TestSphereVolume::WriteToStream(NiStream& stream) const
{
    sphere.WriteToStream(stream);
}

bool TestSphereVolume::IsSameAs(const NiHitVolume& other) const
{
    // The kind is compared first because the cast is valid only for another sphere.
    return other.KindNumber() == kKind && static_cast<const TestSphereVolume&>(other).sphere.Equals(sphere);
}

std::unique_ptr<NiHitVolume> TestSphereVolume::Load(NiStream& stream)
{
    auto volume = std::make_unique<TestSphereVolume>();
    if (!volume->sphere.ReadFromStream(stream)) {
        return nullptr;
    }
    return volume;
}

NiObject* TestTexturing::MakeCopy()
{
    auto* copy = new TestTexturing;
    CopyMembers(copy);
    return copy;
}

void TestOrderController::Advance(float time)
{
    OrderLog().push_back(tag);
    lastTime = time;
    if (drivesTranslate) {
        // A target that is null or of another kind is left alone, though the tag and time are
        // still recorded. At time 2.5 a spatial target gets the local translation (2.5, 0, 0),
        // replacing its earlier one.
        if (auto* target = NiKindCast<NiAVObject>(Target())) {
            target->SetLocalTranslate(NiVec3(time, 0.0f, 0.0f));
        }
    }
}

NiObject* TestOrderController::MakeCopy()
{
    // The tag passes through the constructor; lastTime and drivesTranslate keep their defaults, so
    // a copy moves nothing until the flag is set on it.
    auto* copy = new TestOrderController(tag);
    CopyInto(copy);
    return copy;
}

std::vector<uint8_t> OneRecord(const std::function<void(NifBytes&)>& record)
{
    NifBytes b;
    b.Header(1);
    record(b);
    // Closes the file with a count of one top-level object and its link, 0, the index of the
    // single record.
    b.U32(1).U32(0);
    return b.bytes;
}
