// Scene-graph stand-ins for the node and property tests: a leaf with a model bound
// that records what the passes hand it, a camera made of culling planes, a hit
// volume kind (a sphere), a texturing property and a controller that logs the
// order in which it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiHitVolume.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"
#include "engine/core/tests/NiTestClasses.h"

// The saved bytes of a file whose one top-level object is the root.
std::vector<uint8_t> SaveToBytes(NiObject* root);
// The object's viewer lines.
std::vector<std::string> DebugLines(const NiObject& object);
// A scene file kept under engine/core/tests/fixtures (empty when missing).
std::vector<uint8_t> ReadFixture(const char* name);
// Whether the kept fixture has exactly these bytes. With VX_REGENERATE_FIXTURES
// set in the environment, the file is written from them first.
bool FixtureMatches(const char* name, const std::vector<uint8_t>& bytes);

// The head of a spatial object's record: class, name, no extra data or
// controllers, flags, identity transform, no velocity, the property links.
NifBytes& AVObjectHead(NifBytes& b, const char* className, const char* name, const std::vector<uint32_t>& properties,
                       uint16_t flags = 0x000C);
// A file of one record, its own top-level object.
std::vector<uint8_t> OneRecord(const std::function<void(NifBytes&)>& record);

// A record a load must refuse: its fixture's name, a part of the error text
// expected ("" for any), and the record.
struct MalformedRecord {
    const char* fixture;
    const char* error;
    std::function<void(NifBytes&)> record;
};

// A node record without hit volume, with its child and effect links.
NifBytes& NodeRecord(NifBytes& b, const char* name, const std::vector<uint32_t>& children,
                     const std::vector<uint32_t>& properties = {}, const std::vector<uint32_t>& effects = {});

// The names of the objects displayed, in order (every test clears it).
std::vector<std::string>& DisplayLog();
// The collision calls the leaves received.
std::vector<std::string>& CollisionLog();

class TestLeaf : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    explicit TestLeaf(const char* name = nullptr, const NiEnclosingSphere& model = {});

    NiEnclosingSphere modelBound;
    bool visual = true;
    NiRefPtr<NiPropertyTable> table;     // the last table the property pass handed over
    NiRefPtr<NiEffectListSet> effects;   // the last effect lists the effect pass handed over
    NiMat33 appliedRotate = NiMat33::ZERO;  // the last ApplyTransform
    NiVec3 appliedTranslate;
    int applied = 0;

    bool IsVisual() const override { return visual; }
    void ComputeWorldBound() override;
    // Keeps the table with its own properties overlaid, as geometry does.
    void ApplyPropertyTable(NiPropertyTable* held) override { table = OverlayOwnProperties(held, true); }
    NiPropertyTable* HeldPropertyTable() const override { return table.Get(); }
    // Keeps the set, as geometry does.
    void ApplyEffectLists(NiEffectListSet* held) override { effects = held; }
    NiEffectListSet* HeldEffectLists() const override { return effects.Get(); }
    void Display(NiCamera* camera) override;
    void ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame) override;
    // Log "<own name>><other's name>" (CollisionLog) and answer probeAnswer / reportAnswer.
    bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    // A result naming the leaf when the ray meets its bound.
    bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query) override;
    bool probeAnswer = false;
    int32_t reportAnswer = 0;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
};
NI_REGISTER_STREAM_CLASS(TestLeaf)

// A leaf that draws as geometry does: it offers itself to the renderer's
// accumulator and, refused, hands the renderer its active planes and draws a
// triangle shape, noting "Draw(<name>)" first. It keeps what the passes hand it and
// notes the property table and effect lists the renderer holds when it draws.
class TestShape : public TestLeaf {
    NI_DECLARE_TYPE_RECORD
public:
    using TestLeaf::TestLeaf;

    void Display(NiCamera* camera) override;

    NiPropertyTable* drawnTable = nullptr;
    NiEffectListSet* drawnEffects = nullptr;
};

// A camera whose culling planes are only those a test adds.
class TestCamera : public NiCamera {
    NI_DECLARE_TYPE_RECORD
public:
    // Adds a plane n . p = c (its inside is the positive side).
    void AddPlane(const NiVec3& normal, float constant);
    NiCullingPlanes* CullingPlanes() override { return &culling; }
    void ComputeWorldXform() override;

    NiCullingPlanes culling;
    std::vector<std::unique_ptr<NiSurfacePlane>> planes;
    int worldUpdates = 0;
};

// Kind 2: a sphere. Stream data: centre and radius.
class TestSphereVolume : public NiHitVolume {
public:
    static constexpr int32_t kKind = 2;

    TestSphereVolume() = default;
    explicit TestSphereVolume(const NiEnclosingSphere& s) : sphere(s) {}

    NiEnclosingSphere sphere;

    int32_t KindNumber() const override { return kKind; }
    void FollowModel(const NiHitVolume& model, const NiXform& xform) override;
    std::unique_ptr<NiHitVolume> MakeEmptyLike() const override { return std::make_unique<TestSphereVolume>(); }
    std::unique_ptr<NiHitVolume> Duplicate() const override { return std::make_unique<TestSphereVolume>(sphere); }
    void AddTypeLine(const char* label, NiDebugStrings& lines) const override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiHitVolume& other) const override;

    static std::unique_ptr<NiHitVolume> Load(NiStream& stream);
};

// Stands in for the texturing property (kind 8), which has a class of its own elsewhere.
class TestTexturing : public NiProperty {
    NI_DECLARE_TYPE_RECORD
public:
    int32_t PropertyType() const override { return TEXTURING; }
    NiObject* MakeCopy() override;
};

// Appends its tag to OrderLog at every Advance.
class TestOrderController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
public:
    explicit TestOrderController(std::string t = "") : tag(std::move(t)) {}

    void Advance(float time) override;
    bool TargetIsAVObject() const override { return true; }
    NiObject* MakeCopy() override;

    std::string tag;
    float lastTime = 0.0f;
    // Set: each Advance moves the target by (time, 0, 0).
    bool drivesTranslate = false;
};
std::vector<std::string>& OrderLog();
