/*
 * Checks particle and line geometry: removing particles, clamping the live count, placing mesh
 * particles, bounds, normals, draw calls, effect lists, and loading from bytes. The fixture
 * registers the classes, resets the draw counters and gives the camera a recording renderer, so
 * what Display does can be read back from the renderer's log. Tests build the data from new[]
 * blocks, which the data takes over, then call Tick to bring transforms and bounds up to date
 * before Display or any check on world values. The draw counters and the cached lit effect set are
 * reached through static or free functions, so they are shared between tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/NiCamera.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiLitEffectLists.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

// Three mesh particles: particle k at (k, 0, 0) with colour (k, 0, 0, 1), normal
// (0, 0, k), size k + 1, rotation (k + 1, 0, 0, 0) and a mesh named "mk".
struct ThreeMeshParticles {
    ThreeMeshParticles()
    {
        data = new NiParticleMeshesData(
            3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0)}),
            Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(0, 0, 1), NiVec3(0, 0, 2)}),
            Block<NiFloatRgba>({NiFloatRgba(0, 0, 0, 1), NiFloatRgba(1, 0, 0, 1), NiFloatRgba(2, 0, 0, 1)}));
        // Every value differs from particle to particle, so a test can tell from a slot's contents
        // which particle ended up there.
        data->ReplaceSizes(Block<float>({1, 2, 3}));
        data->ReplaceRotations(Block<NiQuat>({NiQuat(1, 0, 0, 0), NiQuat(2, 0, 0, 0), NiQuat(3, 0, 0, 0)}));
        for (uint16_t k = 0; k < 3; ++k) {
            meshes[k] = new NiNode;
            meshes[k]->AssignName(("m" + std::to_string(k)).c_str());
            data->SetParticleMesh(k, meshes[k].Get());
        }
    }

    NiRefPtr<NiParticleMeshesData> data;
    // A reference of its own to each mesh: a node that the container lets go stays alive, and a
    // test can still ask it for its Parent().
    NiRefPtr<NiNode> meshes[3];
};

// SetUp runs before each test, so the register calls are repeated within one process, while the
// renderer and the camera are new each time.
class NiParticlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Load works on records that carry a class name, so the classes have to be registered
        // before a test reads one.
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
        // The counters are static and would otherwise carry over what an earlier test drew.
        NiTriBasedGeom::ResetDrawCounts();
        camera->SetRenderer(renderer.Get());
    }

    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
};

}  // namespace

TEST_F(NiParticlesTest, RemovingTheLastOnlyLowersTheLiveCount)
{
    ThreeMeshParticles p;
    // Index 2 is the last live particle of three, so no other particle has to move to close the
    // gap.
    p.data->RemoveParticle(2);
    EXPECT_EQ(p.data->ActiveParticleCount(), 2);
    EXPECT_EQ(p.data->Vertices()[0], NiVec3(0, 0, 0));
    EXPECT_EQ(p.data->Vertices()[1], NiVec3(1, 0, 0));
    EXPECT_EQ(p.data->Container()->ChildAt(1), p.meshes[1].Get());
    // The mesh of the removed particle leaves the container.
    EXPECT_EQ(p.data->Container()->ChildAt(2), nullptr);
    EXPECT_EQ(p.meshes[2]->Parent(), nullptr);

    // Then the first of the two: particle 1 moves into slot 0.
    p.data->RemoveParticle(0);
    EXPECT_EQ(p.data->ActiveParticleCount(), 1);
    EXPECT_EQ(p.data->Vertices()[0], NiVec3(1, 0, 0));
    EXPECT_EQ(p.data->Container()->ChildAt(0), p.meshes[1].Get());
    EXPECT_EQ(p.meshes[0]->Parent(), nullptr);
}

TEST_F(NiParticlesTest, RemovingTheFirstMovesTheLastIntoItsSlot)
{
    ThreeMeshParticles p;
    // Removal fills the hole with the last live particle instead of shifting the rest: particle 2
    // lands in slot 0 and the count drops to 2. The order of particles is therefore not kept, and
    // an index held across a removal may name another particle.
    p.data->RemoveParticle(0);
    EXPECT_EQ(p.data->ActiveParticleCount(), 2);
    EXPECT_EQ(p.data->Vertices()[0], NiVec3(2, 0, 0));
    EXPECT_EQ(p.data->Colors()[0], NiFloatRgba(2, 0, 0, 1));
    EXPECT_EQ(p.data->Normals()[0], NiVec3(0, 0, 2));
    // Particle 2 was built with size 2 + 1 = 3 and rotation (3, 0, 0, 0); both must travel with
    // its position, or slot 0 would mix two particles.
    EXPECT_EQ(p.data->Sizes()[0], 3.0f);
    EXPECT_EQ(p.data->Rotations()[0], NiQuat(3, 0, 0, 0));
    EXPECT_EQ(p.data->Container()->ChildAt(0), p.meshes[2].Get());
    // The moved mesh must leave its old slot; container slot k belongs to particle k, and slot 2
    // is no longer live.
    EXPECT_EQ(p.data->Container()->ChildAt(2), nullptr);
    EXPECT_EQ(p.meshes[0]->Parent(), nullptr);
    // Particle 1 stays where it was.
    EXPECT_EQ(p.data->Vertices()[1], NiVec3(1, 0, 0));
    EXPECT_EQ(p.data->Container()->ChildAt(1), p.meshes[1].Get());

    // An index at or past the live count changes nothing.
    p.data->RemoveParticle(2);
    // The call before used 2, which equals the live count but is still inside the capacity of 3; 7
    // lies past both.
    p.data->RemoveParticle(7);
    EXPECT_EQ(p.data->ActiveParticleCount(), 2);
    EXPECT_EQ(p.data->Container()->ChildAt(1), p.meshes[1].Get());
}

TEST_F(NiParticlesTest, TheLiveCountClampsToTheCapacity)
{
    NiRefPtr<NiParticlesData> data = new NiParticlesData(3, new NiVec3[3], nullptr, nullptr);
    data->SetActiveParticleCount(1);
    EXPECT_EQ(data->ActiveParticleCount(), 1);
    // 9 is cut to the 3 vertices the data was built with, since live particles index arrays of
    // that length.
    data->SetActiveParticleCount(9);
    EXPECT_EQ(data->ActiveParticleCount(), 3);
    // The mesh kind lets go of the meshes of the particles that stop being live.
    ThreeMeshParticles p;
    p.data->SetActiveParticleCount(1);
    EXPECT_EQ(p.data->ActiveParticleCount(), 1);
    EXPECT_EQ(p.data->Container()->ChildAt(0), p.meshes[0].Get());
    EXPECT_EQ(p.meshes[1]->Parent(), nullptr);
    EXPECT_EQ(p.meshes[2]->Parent(), nullptr);
}

TEST_F(NiParticlesTest, ParticleTrianglesAreTheParticlePointRepeated)
{
    NiRefPtr<NiParticles> particles = new NiParticles(
        new NiParticlesData(2, Block<NiVec3>({NiVec3(1, 2, 3), NiVec3(4, 5, 6)}), nullptr, nullptr));
    // The 9s are neither a valid index nor the expected answer, so an output left unwritten shows
    // up.
    uint16_t a = 9;
    uint16_t b = 9;
    uint16_t c = 9;
    particles->ModelData()->TriangleIndices(1, a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    NiVec3* p0 = nullptr;
    NiVec3* p1 = nullptr;
    NiVec3* p2 = nullptr;
    // The outputs are pointers into the vertex array, not copies; particle 1 is the point (4, 5,
    // 6).
    particles->ModelTriangle(1, p0, p1, p2);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(*p0, NiVec3(4, 5, 6));
    // These compare addresses: all three corners are the same vertex, not merely equal ones.
    EXPECT_EQ(p1, p0);
    EXPECT_EQ(p2, p0);
    // Index 2 is one past the last of two particles, and the pointer from the earlier call must be
    // overwritten with null.
    particles->ModelTriangle(2, p0, p1, p2);
    EXPECT_EQ(p0, nullptr);
}

TEST_F(NiParticlesTest, MeshesArePlacedAtTheirParticlesAndTheContainerAtTheObject)
{
    ThreeMeshParticles p;
    // A negative radius shows that the mesh scale takes the absolute value of size times radius.
    p.data->SetRadius(-0.5f);
    p.data->Sizes()[1] = 2.0f;
    NiRefPtr<NiParticleMeshes> particles = new NiParticleMeshes(p.data.Get());
    particles->SetLocalTranslate(NiVec3(0, 0, 7));
    // Tick does the placing: it turns each particle's position, size and rotation into its mesh's
    // local transform, and gives the container the object's own translate.
    particles->Tick(0.0f);
    // |2 x -0.5| = 1.
    EXPECT_EQ(p.meshes[1]->LocalScale(), 1.0f);
    EXPECT_EQ(p.meshes[1]->LocalTranslate(), NiVec3(1, 0, 0));
    // The rotation (2, 0, 0, 0) is a scaled identity quaternion: its matrix is
    // whatever ToMat33 gives, the same as for the quaternion itself.
    NiMat33 expected;
    NiQuat(2, 0, 0, 0).ToMat33(expected);
    EXPECT_TRUE(p.meshes[1]->LocalRotate().Equals(expected));
    EXPECT_EQ(p.data->Container()->LocalTranslate(), NiVec3(0, 0, 7));
    EXPECT_FALSE(p.data->MeshesChanged());
    // The container was ticked: its meshes sit in the world at the object's frame.
    EXPECT_EQ(p.meshes[1]->WorldTranslate(), NiVec3(1, 0, 7));
    // The object takes its bound from the container, so the bound covers the meshes and not just
    // the particle points.
    EXPECT_TRUE(particles->WorldBound().Equals(p.data->Container()->WorldBound()));
}

TEST_F(NiParticlesTest, TheBoundFollowsItsFollowObject)
{
    // The points at x = -1 and x = 1 give a model bound with centre 0 and radius 1; the object's
    // translate then puts the centre at x = 1.
    NiRefPtr<NiParticles> particles = new NiParticles(
        new NiParticlesData(2, Block<NiVec3>({NiVec3(-1, 0, 0), NiVec3(1, 0, 0)}), nullptr, nullptr));
    particles->SetLocalTranslate(NiVec3(1, 0, 0));
    particles->Tick(0.0f);
    EXPECT_TRUE(Near(particles->WorldBound().m_kCenter, NiVec3(1, 0, 0)));
    NiRefPtr<NiNode> follow = new NiNode;
    follow->SetLocalTranslate(NiVec3(5, 0, 0));
    // The followed node is not in the particles' tree, so it needs its own Tick first; its world
    // position must be (5, 0, 0) before the particles read it.
    follow->Tick(0.0f);
    particles->SetBoundFollow(follow.Get());
    particles->Tick(0.0f);
    // Moved by (5, 0, 0) - (1, 0, 0).
    EXPECT_TRUE(Near(particles->WorldBound().m_kCenter, NiVec3(5, 0, 0)));
    // Following shifts the centre and leaves the radius alone.
    EXPECT_NEAR(particles->WorldBound().m_fRadius, 1.0f, 0.01f);
    // A copy does not follow.
    NiRefPtr<NiObject> copy = particles->Duplicate();
    EXPECT_EQ(NiKindCast<NiParticles>(copy.Get())->BoundFollow(), nullptr);
}

TEST_F(NiParticlesTest, AutoNormalsFaceTheCameraWhateverTheyHeld)
{
    NiRefPtr<NiAutoNormalParticles> particles = new NiAutoNormalParticles(3, new NiVec3[3], nullptr);
    auto* data = NiKindCast<NiParticlesData>(particles->ModelData());
    // The constructor was given no normals, so the data must have made its own array; the loop
    // below writes into it.
    ASSERT_NE(data->Normals(), nullptr);
    for (uint16_t i = 0; i < 3; ++i) {
        data->Normals()[i] = NiVec3(0, 0, 1);
    }
    // Two of three are live, which leaves the last normal as a witness that Display stops at the
    // live count.
    data->SetActiveParticleCount(2);
    // Column 0 of the camera's rotate is its viewing direction: (0, 1, 0).
    NiMat33 rotate = NiMat33::ZERO;
    // The columns become (0, 1, 0), (-1, 0, 0) and (0, 0, 1), a quarter turn about z, so the
    // matrix is still a proper rotation.
    rotate.m[1][0] = 1;
    rotate.m[0][1] = -1;
    rotate.m[2][2] = 1;
    camera->SetLocalRotate(rotate);
    camera->Tick(0.0f);
    // Display writes the normals before drawing: each live one becomes the viewing direction
    // negated, -(0, 1, 0), replacing the (0, 0, 1) set above.
    particles->Display(camera.Get());
    EXPECT_EQ(data->Normals()[0], NiVec3(0, -1, 0));
    EXPECT_EQ(data->Normals()[1], NiVec3(0, -1, 0));
    EXPECT_EQ(data->Normals()[2], NiVec3(0, 0, 1));  // not live
}

TEST_F(NiParticlesTest, DisplaySequencesThroughTheRenderer)
{
    struct Case {
        const char* drawCall;
        // Returns a new object that nobody holds yet; the loop's NiRefPtr takes it.
        std::function<NiGeometry*()> make;
        uint32_t counted;  // objects, and triangles and vertices: the live particles
    };
    // The first row has 2 live of 3, so a count taken from the capacity would read 3 and fail.
    const Case cases[] = {
        {"DrawParticles", [] { auto* d = new NiParticlesData(3, new NiVec3[3], nullptr, nullptr); d->SetActiveParticleCount(2); return new NiParticles(d); }, 2},
        {"DrawParticles", [] { return new NiAutoNormalParticles(2, new NiVec3[2], nullptr); }, 2},
        {"DrawParticles", [] { return new NiRotatingParticles(new NiRotatingParticlesData(1, new NiVec3[1], nullptr, nullptr)); }, 1},
        // Lines are drawn but not counted; one vertex still goes to the renderer, which draws no segment.
        {"DrawLines", [] { return new NiLines(new NiLinesData(1, new NiVec3[1], nullptr, nullptr, nullptr, Block<uint8_t>({1}))); }, 0},
    };
    for (const Case& c : cases) {
        NiRefPtr<NiGeometry> geometry = c.make();
        // Log and counters are cleared for each case, since both add up across Display calls.
        renderer->ClearLog();
        NiTriBasedGeom::ResetDrawCounts();
        geometry->Display(camera.Get());
        // The whole log is compared, so an extra call or a changed order fails too.
        EXPECT_EQ(renderer->CallNames(), (std::vector<std::string>{"SetVertexPackingFlag", c.drawCall})) << c.drawCall;
        uint32_t objects = 0;
        uint32_t triangles = 0;
        uint32_t vertices = 0;
        NiTriBasedGeom::ReadDrawCounts(objects, triangles, vertices);
        EXPECT_EQ(objects, c.counted > 0 ? 1u : 0u) << c.drawCall;
        EXPECT_EQ(triangles, c.counted) << c.drawCall;
        EXPECT_EQ(vertices, c.counted) << c.drawCall;
    }
    // Mesh particles draw their meshes through the container.
    ThreeMeshParticles p;
    // The plain nodes have nothing to draw, so particle 1 gets a real triangle shape in place of
    // its node.
    p.data->SetParticleMesh(1, new NiTriShape(3, new NiVec3[3], nullptr, nullptr, nullptr, 1, Indices({0, 1, 2})));
    NiRefPtr<NiParticleMeshes> meshes = new NiParticleMeshes(p.data.Get());
    // Without this Tick the new mesh would not yet stand at its particle's position, (1, 0, 0),
    // which the camera set-up below relies on.
    meshes->Tick(0.0f);
    // The camera looks along +x; the mesh at (1, 0, 0) lies 1.5 away, between the
    // default near (1) and far (2) planes.
    camera->SetLocalTranslate(NiVec3(-0.5f, 0, 0));
    camera->Tick(0.0f);
    renderer->ClearLog();
    meshes->Display(camera.Get());
    const std::vector<std::string> calls = renderer->CallNames();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawTriShape"), 1);
    // The particle object issues no draw call of its own; the container's meshes are all that is
    // drawn.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawParticles"), 0);
}

TEST_F(NiParticlesTest, ParticlesAndLinesAreLitButNeverTextured)
{
    NiRefPtr<NiPointLight> light = new NiPointLight;
    NiRefPtr<NiTextureEffect> projected = new NiTextureEffect;
    // The two modes land in different parts of a set, the projected light list and the environment
    // map, so both parts get tested for removal.
    projected->SetTextureMode(NiTextureEffect::PROJECTED_LIGHT);
    NiRefPtr<NiTextureEffect> environment = new NiTextureEffect;
    environment->SetTextureMode(NiTextureEffect::ENVIRONMENT_MAP);
    NiRefPtr<NiEffectListSet> mixed = new NiEffectListSet;
    mixed->AddEffect(light.Get());
    mixed->AddEffect(projected.Get());
    mixed->AddEffect(environment.Get());
    // Makes sure there is something to strip; otherwise the emptiness checks further down would
    // pass without proving anything.
    ASSERT_FALSE(mixed->ProjectedLights().IsEmpty());
    NiRefPtr<NiParticles> particles = new NiParticles(new NiParticlesData(1, new NiVec3[1], nullptr, nullptr));
    particles->ApplyEffectLists(mixed.Get());
    NiEffectListSet* held = particles->HeldEffectLists();
    ASSERT_NE(held, nullptr);
    // Texture effects force a separate set that keeps just the light, and that set also goes into
    // the cache.
    EXPECT_NE(held, mixed.Get());
    EXPECT_EQ(held->Lights().Count(), 1u);
    EXPECT_TRUE(held->ProjectedLights().IsEmpty());
    EXPECT_EQ(held->EnvironmentMap(), nullptr);
    EXPECT_EQ(CachedLitEffectLists(), held);

    // An equal set shares the cached one, for lines as for particles.
    NiRefPtr<NiEffectListSet> lightsOnly = new NiEffectListSet;
    lightsOnly->AddEffect(light.Get());
    NiRefPtr<NiLines> lines = new NiLines(new NiLinesData(1, new NiVec3[1], nullptr, nullptr, nullptr, Block<uint8_t>({0})));
    lines->ApplyEffectLists(lightsOnly.Get());
    // A pointer comparison: lightsOnly has the same contents as the cached set, so the lines hold
    // the cached object and not the one passed in.
    EXPECT_EQ(lines->HeldEffectLists(), held);

    // A set without texture effects is held itself; null releases.
    NiRefPtr<NiEffectListSet> empty = new NiEffectListSet;
    // An empty set does not equal the cached one with its single light, so it is not swapped for
    // it.
    particles->ApplyEffectLists(empty.Get());
    EXPECT_EQ(particles->HeldEffectLists(), empty.Get());
    particles->ApplyEffectLists(nullptr);
    EXPECT_EQ(particles->HeldEffectLists(), nullptr);
}

TEST_F(NiParticlesTest, FilesWithoutSizesRotationsOrNormalsLoadDefaults)
{
    // Two particles, no normals; radius 0.5, 9 live (clamped to 2), no sizes, no rotations.
    auto record = [](const char* className, bool rotations) {
        // Builds the record field by field in the order the loader reads it, so a change to the
        // stream layout has to be repeated here.
        NifBytes b;
        b.Header(1).Str(className).U16(2).U32(1);
        // Six floats make the two positions, (0, 1, 2) and (3, 4, 5).
        for (int i = 0; i < 6; ++i) {
            b.F32(float(i));
        }
        b.U32(0).F32(0).F32(0).F32(0).F32(1).U32(0).U16(0).U32(0).U16(2).F32(0.5f).U16(9).U32(0);
        // The rotating kind has one more field, and its zero says that no rotations follow;
        // writing it for the other kind would shift everything after it.
        if (rotations) {
            b.U32(0);
        }
        b.U32(1).U32(0);
        return b.bytes;
    };
    const std::vector<uint8_t> rotating = record("NiRotatingParticlesData", true);
    EXPECT_TRUE(FixtureMatches("particles-without-sizes-or-rotations.nif", rotating));
    NiRefPtr<NiObject> loaded = Load(rotating);
    auto* data = NiKindCast<NiRotatingParticlesData>(loaded.Get());
    ASSERT_NE(data, nullptr);
    // The stored live count of 9 passes through the same limit as in SetActiveParticleCount and
    // comes out as 2.
    EXPECT_EQ(data->ActiveParticleCount(), 2);
    EXPECT_EQ(data->Radius(), 0.5f);
    ASSERT_NE(data->Sizes(), nullptr);
    ASSERT_NE(data->Rotations(), nullptr);
    for (uint16_t i = 0; i < 2; ++i) {
        // Missing sizes load as 1 and missing rotations as the identity quaternion, so the arrays
        // can be used without a null check.
        EXPECT_EQ(data->Sizes()[i], 1.0f);
        EXPECT_EQ(data->Rotations()[i], NiQuat(1, 0, 0, 0));
    }
    const std::vector<uint8_t> autoNormal = record("NiAutoNormalParticlesData", false);
    EXPECT_TRUE(FixtureMatches("auto-normal-particles-without-normals.nif", autoNormal));
    // This drops the reference to the first object, so the bare pointer data must not be used from
    // here on.
    loaded = Load(autoNormal);
    auto* sprites = NiKindCast<NiAutoNormalParticlesData>(loaded.Get());
    ASSERT_NE(sprites, nullptr);
    ASSERT_NE(sprites->Normals(), nullptr);
    // The normals array is made even though the record has none, and starts at zero until a
    // Display fills it.
    EXPECT_EQ(sprites->Normals()[1], NiVec3(0, 0, 0));
}

TEST_F(NiParticlesTest, LineFlagsAreKeptAndComparedAsStored)
{
    // The list needs one flag for each of the four corners, because Block sizes the array by the
    // list while the data counts by its vertices.
    auto make = [](std::initializer_list<uint8_t> flags) {
        return NiRefPtr<NiLinesData>(new NiLinesData(4, SquareCorners(), nullptr, nullptr, nullptr, Block<uint8_t>(flags)));
    };
    NiRefPtr<NiLinesData> lines = make({1, 0, 1, 1});
    // A round trip through save and load; the flags must come back byte for byte.
    NiRefPtr<NiObject> loaded = Load(SaveToBytes(lines.Get()));
    auto* data = NiKindCast<NiLinesData>(loaded.Get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(data->Flags(), data->Flags() + 4), (std::vector<uint8_t>{1, 0, 1, 1}));
    EXPECT_TRUE(data->IsSameAs(lines.Get()));
    // The last flag counts in the comparison (it closes the line).
    EXPECT_FALSE(make({1, 0, 1, 0})->IsSameAs(lines.Get()));
}
