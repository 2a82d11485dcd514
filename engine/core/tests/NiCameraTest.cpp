/*
 * Checks a camera from three sides: the geometry of its view, the frame it drives through a
 * renderer, and its records in streams and copies. Geometry results are compared with numbers
 * worked out by hand. Drawing tests run RenderScene against a renderer that logs its calls, then
 * compare the log with a sequence put together by Frame. Stream tests either save and reload real
 * objects or assemble records field by field, so that old layouts and bad links or counts can be
 * fed in. The input manager and the live object count are shared by the whole process, so the
 * tests that touch them put them back.
 */
#include "engine/core/NiCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiScreenPolygon.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "shell/input/BUtlInputManager.h"

namespace {

// The link value for "no object". Zero cannot serve, because link 0 names the first record of the
// stream.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The distance in front of the camera at which projection still refuses a point: a point must lie
// beyond it, not on it.
constexpr float kNear = 1e-5f;

// Each test gets its own stream, which holds the roots it loaded until they are released or the
// fixture goes. Raw pointers taken from TopLevelAt rely on that.
class NiCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        // The log is reached through a free function and so outlives a test; without clearing,
        // entries of an earlier test would still be in it.
        DisplayLog().clear();
    }
    bool Load(const std::vector<uint8_t>& bytes) { return stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size())); }

    NiStream stream;
};

// The log lines that name objects: the shapes' draws and the accumulator's steps.
std::vector<std::string> Notes(const NiRecordingRenderer& r)
{
    // Keeps the order of the log, so a test can tell which object was drawn when. CallNames gives
    // only the kinds of call, which look the same for shapes a and b.
    std::vector<std::string> notes;
    for (const std::string& line : r.Log()) {
        if (line.rfind("Draw(", 0) == 0 || line.rfind("Accumulator.", 0) == 0) {
            notes.push_back(line);
        }
    }
    return notes;
}

// Compares each component by itself, so a failure shows which axis is off.
void ExpectVec(const NiVec3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A scene of two shapes in view (near 1.5 along the view) and one far behind the
// far plane, with one overlay, drawn by a camera through a recording renderer.
struct Stage {
    // Shapes a and b must cross no plane: both span x 1.4 to 1.6 between near 1 and far 2, and at
    // x = 1.4 the view already reaches 0.7 to each side, while b ends at y = 0.2. The third starts
    // at x = 4.9, past the far plane. Moving a shape onto a plane would change the active planes
    // the frame test expects.
    Stage()
    {
        root->AssignName("root");
        root->AddChild(new TestShape("a", NiEnclosingSphere(NiVec3(1.5f, 0, 0), 0.1f)));
        root->AddChild(new TestShape("b", NiEnclosingSphere(NiVec3(1.5f, 0.1f, 0), 0.1f)));
        root->AddChild(new TestShape("far", NiEnclosingSphere(NiVec3(5, 0, 0), 0.1f)));
        root->Tick(0.0f);
        root->RebuildPropertyTable();
        camera->SetScene(root.Get());
        camera->SetRenderer(renderer.Get());
        const NiVec3 corners[4] = {NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(1, 1, 0), NiVec3(0, 1, 0)};
        camera->AddScreenPolygon(new NiScreenPolygon(4, corners, nullptr, nullptr));
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiCamera> camera = new NiCamera;
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
};

// Three calls for each visible shape. The shape beyond the far plane has no entry here, so
// comparing a log with this also proves that it was culled.
const std::vector<std::string> kDrawAB = {"Draw", "SetVertexPackingFlag", "DrawTriShape",
                                          "Draw", "SetVertexPackingFlag", "DrawTriShape"};

// Puts the calls of the scene between the fixed start and end of a frame. The single
// DrawScreenPolygon stands for the one overlay of Stage and comes after the scene, since overlays
// lie on top.
std::vector<std::string> Frame(const std::vector<std::string>& middle)
{
    std::vector<std::string> calls = {"LoadCameraView", "StartFrame"};
    calls.insert(calls.end(), middle.begin(), middle.end());
    calls.push_back("DrawScreenPolygon");
    calls.push_back("EndFrame");
    return calls;
}

}  // namespace

// ---- The view's geometry ------------------------------------------------------------------

TEST_F(NiCameraTest, TheDefaultCameraProjectsClipsAimsAndBoundsAsWorkedOut)
{
    // The default camera: identity frame, so direction (1,0,0), up (0,1,0), right
    // (0,0,1); frustum +-0.5 at unit distance, near 1, far 2; port 0..1.
    auto projects = [](NiVec3 point, bool in, float px = 0, float py = 0) {
        // Captures by copy, because the check runs after the outer lambda has returned and its
        // parameters are gone. The outputs are compared only when the point projects; for a
        // refused point just the return value counts.
        return [=](NiCamera& camera) {
            float x = -7;
            float y = -7;
            EXPECT_EQ(camera.ProjectToPort(point, x, y), in);
            if (in) {
                EXPECT_NEAR(x, px, 1e-6f);
                EXPECT_NEAR(y, py, 1e-6f);
            }
        };
    };
    struct Case {
        const char* what;
        std::function<void(NiCamera&)> check;
    };
    const Case cases[] = {
        // x = 2 (R.q) / w and y = 2 (U.q) / w with w = D.q; port = clip * 0.5 + 0.5.
        {"the view axis at unit distance is the port centre", projects(NiVec3(1, 0, 0), true, 0.5f, 0.5f)},
        {"half a unit right is the right edge", projects(NiVec3(1, 0, 0.5f), true, 1.0f, 0.5f)},
        {"half a unit up is the top edge", projects(NiVec3(1, 0.5f, 0), true, 0.5f, 1.0f)},
        {"a point behind is not projected", projects(NiVec3(-1, 0, 0), false)},
        {"a point 1e-6 in front is not projected", projects(NiVec3(1e-6f, 0, 0), false)},
        {"a point exactly 1e-5 in front is not projected", projects(NiVec3(kNear, 0, 0), false)},
        {"a point 2e-5 in front is", projects(NiVec3(2e-5f, 0, 0), true, 0.5f, 0.5f)},
        {"a point past the right edge is not", projects(NiVec3(1, 0, 0.6f), false)},
        {"a sphere partly behind covers the whole screen",
         [](NiCamera& camera) {
             // Centre half a unit behind, radius 1: its silhouette points have w = -0.5.
             NiVec3 lo;
             NiVec3 hi;
             camera.SphereClipBox(NiEnclosingSphere(NiVec3(-0.5f, 0, 0), 1), lo, hi);
             // With a negative w the division would swap the sides, so the box falls back to the
             // full -1..1 in x and y.
             ExpectVec(lo, -1, -1, 0);
             // The two depths are -2.5 and -0.5. Both lie before the near plane, so both clamp to
             // 0 and the box is flat in z.
             ExpectVec(hi, 1, 1, 0);  // depth (-1.5 +- 1) / 1, clamped to 0
         }},
        {"a sphere in view gives its box, smaller corner first",
         [](NiCamera& camera) {
             // Centre (1.5,0,0), radius 0.1: silhouette points (1.5,0,+-0.1) give
             // x = +-0.2 / 1.5 and (1.5,+-0.1,0) give y = +-0.2 / 1.5; depth
             // d = 1.5 - 1, so z = (0.5 -+ 0.1) / (2 - 1).
             NiVec3 lo;
             NiVec3 hi;
             camera.SphereClipBox(NiEnclosingSphere(NiVec3(1.5f, 0, 0), 0.1f), lo, hi);
             // Worked out, the box is +-0.1333 across and 0.4 to 0.6 deep. The depth is measured
             // from the near plane and divided by the far distance less the near one.
             ExpectVec(lo, -0.2f / 1.5f, -0.2f / 1.5f, 0.4f);
             ExpectVec(hi, 0.2f / 1.5f, 0.2f / 1.5f, 0.6f);
         }},
        {"aiming at its own position fails and changes nothing",
         [](NiCamera& camera) {
             // The aim is taken from the world position, so the world transform has to follow the
             // new translation before the target can coincide with it.
             camera.SetLocalTranslate(NiVec3(1, 2, 3));
             camera.ComputeWorldXform();
             EXPECT_FALSE(camera.AimAt(NiVec3(1, 2, 3), NiVec3(0, 1, 0)));
             EXPECT_TRUE(camera.LocalRotate().Equals(NiMat33::IDENTITY));
         }},
        {"aiming with the up along the view fails and changes nothing",
         [](NiCamera& camera) {
             // Less its part along the view, the up vector is (2,0,0) - 2 x (1,0,0) = 0, which
             // leaves no direction to make unit. The rotation must stay as it was, so the failure
             // has to be found before anything is written.
             EXPECT_FALSE(camera.AimAt(NiVec3(3, 0, 0), NiVec3(2, 0, 0)));
             EXPECT_TRUE(camera.LocalRotate().Equals(NiMat33::IDENTITY));
         }},
        {"an aimed target lies at the port centre, up made perpendicular",
         [](NiCamera& camera) {
             camera.SetLocalTranslate(NiVec3(1, 2, 3));
             camera.ComputeWorldXform();
             const NiVec3 target(4, -2, 5);
             ASSERT_TRUE(camera.AimAt(target, NiVec3(0, 1, 0)));
             float x = 0;
             float y = 0;
             ASSERT_TRUE(camera.ProjectToPort(target, x, y));
             EXPECT_NEAR(x, 0.5f, 1e-5f);
             EXPECT_NEAR(y, 0.5f, 1e-5f);
             // D = (3,-4,2) / sqrt(29); U is (0,1,0) less its part along D, made unit.
             const float n = std::sqrt(29.0f);
             ExpectVec(camera.WorldDirection(), 3 / n, -4 / n, 2 / n);
             // Before scaling, U = (0,1,0) + 4/29 x (3,-4,2) = (12,13,8) / 29. Its product with
             // (3,-4,2) is 36 - 52 + 16 = 0, and its y stays positive, so the image is not upside
             // down.
             EXPECT_NEAR(camera.WorldUp().Dot(camera.WorldDirection()), 0, 1e-6f);
             EXPECT_GT(camera.WorldUp().y, 0);
             const NiVec3 r = camera.WorldDirection().Cross(camera.WorldUp());
             ExpectVec(camera.WorldRight(), r.x, r.y, r.z);
             // Direction, up and right form a right-handed frame with right = D x U. A determinant
             // of -1 would mean a mirrored view that could still pass the checks on length and
             // angle.
             EXPECT_NEAR(camera.WorldRotate().Determinant(), 1, 1e-5f);
         }},
        {"the centre of the view lies inside all six planes",
         [](NiCamera& camera) {
             // From the origin the four side planes pass through the eye and have constant 0, so a
             // wrong constant would not show there. The second position makes the constants
             // matter.
             for (const NiVec3& at : {NiVec3(0, 0, 0), NiVec3(-3, 1, 2)}) {
                 camera.SetLocalTranslate(at);
                 camera.ComputeWorldXform();
                 ASSERT_TRUE(camera.AimAt(NiVec3(1, 2, 3), NiVec3(0, 0, 1)));
                 // Halfway between near (1) and far (2) along the view.
                 const NiVec3 centre = camera.WorldTranslate().Add(camera.WorldDirection().Scale(1.5f));
                 for (uint32_t p = 0; p < NiCamera::kFrustumPlanes; ++p) {
                     const NiSurfacePlane& plane = camera.FrustumPlane(NiCamera::Plane(p));
                     // The planes face inwards: a point is inside when normal . point - constant
                     // is positive. The planes are read straight after AimAt, so aiming itself has
                     // to bring them up to date.
                     EXPECT_GT(plane.m_kNormal.Dot(centre) - plane.m_fConstant, 0.0f) << p;
                     // Unit normals make that expression a true distance, which can be compared
                     // with the radius of a sphere.
                     EXPECT_NEAR(plane.m_kNormal.Length(), 1.0, 1e-5);
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new camera for each case, since several cases move or turn theirs and the worked
        // numbers assume the default one.
        NiRefPtr<NiCamera> camera = new NiCamera;
        c.check(*camera);
    }
}

// AimAt is given a world target but can only set the local rotation, so the turn of the parent has
// to be taken out of it. Without that the view would be off by a further 0.7 radians. The scale of
// 2 also moves the camera, to twice its turned offset, before the aim is taken.
TEST_F(NiCameraTest, AimingUnderARotatedParentLooksAtTheTargetInTheWorld)
{
    NiRefPtr<NiNode> parent = new NiNode;
    NiMat33 turn;
    turn.SetRotationZ(0.7f);
    parent->SetLocalRotate(turn);
    parent->SetLocalScale(2.0f);
    auto* camera = new NiCamera;
    camera->SetLocalTranslate(NiVec3(1, 0, 0));
    parent->AddChild(camera);
    // Gives the camera its world position under the turned and scaled parent; the aim below starts
    // from there.
    parent->Tick(0.0f);
    const NiVec3 target(-2, 5, 1);
    ASSERT_TRUE(camera->AimAt(target, NiVec3(0, 0, 1)));
    float x = 0;
    float y = 0;
    ASSERT_TRUE(camera->ProjectToPort(target, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_NEAR(y, 0.5f, 1e-5f);
    // Up is (0,0,1) less Dz x D. Its z is 1 - Dz^2 and its length is sqrt(1 - Dz^2), so after
    // scaling z is sqrt(1 - Dz^2).
    EXPECT_NEAR(camera->WorldUp().z, std::sqrt(1 - camera->WorldDirection().z * camera->WorldDirection().z), 1e-5f);
}

TEST_F(NiCameraTest, PortsMapToFrustumPointsAndRaysPassThroughThem)
{
    // Neither the frustum nor the port is centred, so a mapping that assumes symmetry would fail:
    // the middle of the port, 0.75, has to give 1, the middle of -1..3, and not 0.
    NiFrustum frustum;
    frustum.m_fLeft = -1;
    frustum.m_fRight = 3;
    NiPort port;
    port.m_fLeft = 0.5f;
    NiRefPtr<NiCamera> camera = new NiCamera(frustum, port);
    float fx = 0;
    float fy = 0;
    // x: 4 x (0.75 - 0.5) / 0.5 - 1 = 1; y: 1 x (0.25 - 0) / 1 - 0.5 = -0.25.
    EXPECT_TRUE(camera->PortToFrustum(0.75f, 0.25f, fx, fy));
    EXPECT_FLOAT_EQ(fx, 1.0f);
    EXPECT_FLOAT_EQ(fy, -0.25f);
    EXPECT_FALSE(camera->PortToFrustum(0.25f, 0.25f, fx, fy));  // left of the port
    NiVec3 origin;
    NiVec3 direction;
    // Takes the frustum point found above, so port to frustum to ray is one chain, as in picking
    // with a pointer.
    EXPECT_TRUE(camera->RayThroughFrustumPoint(1.0f, -0.25f, origin, direction));
    // D + 1 R - 0.25 U = (1, -0.25, 1), made unit.
    const float n = std::sqrt(2.0625f);
    ExpectVec(direction, 1 / n, -0.25f / n, 1 / n);
    ExpectVec(origin, 0, 0, 0);
}

// ---- Drawing --------------------------------------------------------------------------------

TEST_F(NiCameraTest, AFrameLoadsTheViewDrawsTheSceneThenTheOverlaysAndEnds)
{
    Stage s;
    s.camera->RenderScene();
    EXPECT_EQ(s.renderer->CallNames(), Frame(kDrawAB));
    EXPECT_EQ(Notes(*s.renderer), (std::vector<std::string>{"Draw(a)", "Draw(b)"}));
    // The default view in full: position, direction, up, right, then the frustum as left, right,
    // top, bottom, near, far and the port as left, right, top, bottom.
    EXPECT_EQ(s.renderer->Log().front(),
              "LoadCameraView((0,0,0),(1,0,0),(0,1,0),(0,0,1),(-0.5,0.5,0.5,-0.5,1,2),(0,1,1,0))");
    EXPECT_EQ(s.renderer->Log()[s.renderer->Log().size() - 2], "DrawScreenPolygon(4,-,-)");
    // The root lies inside every plane but the far one, the shapes inside that too.
    EXPECT_EQ(s.renderer->Log()[3], "SetVertexPackingFlag(0,0,0x00)");
    // Planes masked on the way down the tree must be unmasked on the way up. A bit left set would
    // make the next frame skip that plane and draw objects outside the view.
    const uint32_t* mask = s.camera->CullingPlanes()->MaskWords();
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], 0u);

    // Clearing and presenting go to the renderer with the camera's port.
    s.renderer->ClearLog();
    s.camera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
    s.camera->PresentFrame();
    EXPECT_EQ(s.renderer->Log(), (std::vector<std::string>{"ClearPort((0,1,1,0),5)", "ShowFrame"}));

    // A scene with nothing visual in it is not displayed; the frame still runs.
    s.renderer->ClearLog();
    s.camera->SetScene(new NiNode);
    s.camera->Scene()->Tick(0.0f);
    s.camera->RenderScene();
    EXPECT_EQ(s.renderer->CallNames(), Frame({}));

    // Without a renderer nothing happens.
    s.camera->SetRenderer(nullptr);
    // No expectation follows; coming back from the three calls with a null renderer is the check.
    s.camera->RenderScene();
    s.camera->ClearViewport(1);
    s.camera->PresentFrame();
}

// While an accumulator is set, shapes are handed to it instead of being drawn, and its finish
// draws them inside the same frame, ahead of the overlays. During the finish the renderer must not
// offer them to it again: the log shows one Register for each shape, followed by its draw.
// Afterwards the accumulator is set on the renderer again and has let go of the camera.
TEST_F(NiCameraTest, AnAccumulatorCollectsThePassAndDrawsItAtTheEndAndStaysSet)
{
    Stage s;
    NiRefPtr<NiRecordingAccumulator> accumulator = new NiRecordingAccumulator(s.renderer.Get());
    s.renderer->SetAccumulator(accumulator.Get());
    s.camera->RenderScene();
    std::vector<std::string> middle = {"Accumulator.Start", "Accumulator.Register", "Accumulator.Register",
                                       "Accumulator.Finish"};
    middle.insert(middle.end(), kDrawAB.begin(), kDrawAB.end());
    EXPECT_EQ(s.renderer->CallNames(), Frame(middle));
    EXPECT_EQ(Notes(*s.renderer), (std::vector<std::string>{"Accumulator.Start", "Accumulator.Register(a)",
                                                            "Accumulator.Register(b)", "Accumulator.Finish",
                                                            "Draw(a)", "Draw(b)"}));
    EXPECT_EQ(s.renderer->Accumulator(), accumulator.Get());
    EXPECT_EQ(accumulator->Camera(), nullptr);

    // An accumulator that will not start leaves the pass to draw at once, and is
    // the renderer's again afterwards.
    s.renderer->ClearLog();
    accumulator->refuseStart = true;
    s.camera->RenderScene();
    // A refused start is logged, but there is no Register and no Finish: the pass goes on as if no
    // accumulator were set, and nothing is left collected in it.
    middle = {"Accumulator.Start"};
    middle.insert(middle.end(), kDrawAB.begin(), kDrawAB.end());
    EXPECT_EQ(s.renderer->CallNames(), Frame(middle));
    EXPECT_EQ(s.renderer->Accumulator(), accumulator.Get());
    EXPECT_TRUE(accumulator->Collected().empty());

    // A second start while accumulating is refused by the base.
    accumulator->refuseStart = false;
    // The camera it holds marks a pass as open. Finishing clears it, which is what lets the next
    // start succeed.
    EXPECT_TRUE(accumulator->StartAccumulating(s.camera.Get()));
    EXPECT_FALSE(accumulator->StartAccumulating(s.camera.Get()));
    accumulator->FinishAccumulating();
    EXPECT_EQ(accumulator->Camera(), nullptr);
}

TEST_F(NiCameraTest, TheActivePlanesAreThoseNotMasked)
{
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer.Get());
    const NiSurfacePlane extra(NiVec3(0, 1, 0), -10.0f);
    camera->AddCullingPlane(&extra);
    // Masking near (bit 0) and right (bit 3) turns the full 0x3F into 0x36. Five planes remain,
    // four of them from the frustum.
    NiCullingPlanes* culling = camera->CullingPlanes();
    culling->SetMasked(NiCamera::NEAR_PLANE, true);
    culling->SetMasked(NiCamera::RIGHT_PLANE, true);
    camera->PassActivePlanes();
    // Left are far, left, top, bottom (bits 1, 2, 4, 5: 0x36) and the extra plane.
    EXPECT_EQ(renderer->Log(), std::vector<std::string>{"SetVertexPackingFlag(5,4,0x36)"});
    const std::vector<const NiSurfacePlane*> expected = {
        &camera->FrustumPlane(NiCamera::FAR_PLANE), &camera->FrustumPlane(NiCamera::LEFT_PLANE),
        &camera->FrustumPlane(NiCamera::TOP_PLANE), &camera->FrustumPlane(NiCamera::BOTTOM_PLANE), &extra};
    // The addresses are compared, not the values. The camera passes on the very plane it was
    // given, so a caller must keep an added plane alive for as long as the camera uses it. Frustum
    // planes come first in ascending order, added ones after them.
    EXPECT_EQ(renderer->LastActivePlanes(), expected);
}

// ---- Screen polygons ------------------------------------------------------------------------

TEST_F(NiCameraTest, APolygonDrawsWithItsOwnTableAndNoEffectsAndPollsOnceWhenTheFlagIsRaised)
{
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    const NiVec3 corners[3] = {NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    const NiVec2 uv[3] = {NiVec2(0, 0), NiVec2(1, 0), NiVec2(0, 1)};
    NiRefPtr<NiScreenPolygon> polygon = new NiScreenPolygon(3, corners, uv, nullptr);
    NiRefPtr<NiEffectListSet> effects = new NiEffectListSet;
    // Set beforehand so that the null found after the draw shows the polygon cleared the lists;
    // otherwise it would be lit by whatever was drawn before it.
    renderer->SetCurrentEffectLists(effects.Get());

    // No input manager: no poll.
    polygon->Draw(renderer.Get());
    EXPECT_EQ(renderer->Log(), std::vector<std::string>{"DrawScreenPolygon(3,tex,-)"});
    EXPECT_EQ(renderer->CurrentPropertyTable(), polygon->PropertyTable());
    EXPECT_EQ(renderer->CurrentEffectLists(), nullptr);

    BUtlInputManager* input = CreateInputManager();
    ASSERT_EQ(GetInputManager(), input);
    // The flag asks for an input update, and a draw answers it, so a long run of drawing does not
    // hold input up. One draw gives exactly one update.
    input->RaiseTickFlag();
    const uint32_t updates = input->UpdateCount();
    polygon->Draw(renderer.Get());
    EXPECT_EQ(input->UpdateCount(), updates + 1);
    EXPECT_FALSE(input->IsTickFlagSet() && input->UpdateCount() == updates);
    // The manager is global. Left in place, it would be found by later tests that count on there
    // being none.
    DestroyInputManager();
}

// The two optional arrays are each announced by a word, zero when absent, so a reader can tell a
// missing array from the data that follows.
TEST_F(NiCameraTest, APolygonWithoutCoordinatesOrColoursWritesTwoZeroWordsAfterItsVertices)
{
    const NiVec3 corners[2] = {NiVec3(0.25f, 0.5f, 0), NiVec3(1, 1, 0.5f)};
    NiRefPtr<NiScreenPolygon> polygon = new NiScreenPolygon(2, corners, nullptr, nullptr);
    const std::vector<uint8_t> saved = SaveToBytes(polygon.Get());
    NifBytes record;
    record.Str("NiScreenPolygon").U16(2);
    for (float f : {0.25f, 0.5f, 0.0f, 1.0f, 1.0f, 0.5f}) {
        record.F32(f);
    }
    record.U32(0).U32(0).U32(12);  // no coordinates, no colours, twelve property links
    // Looks for the record anywhere in the output, so the stream header and the link values after
    // the count play no part.
    EXPECT_NE(std::search(saved.begin(), saved.end(), record.bytes.begin(), record.bytes.end()), saved.end());
}

TEST_F(NiCameraTest, APolygonKeepsTheFirstListedPropertyOfAKindAndItsCopyHasItsOwnTable)
{
    // Record 0 a polygon of one vertex, then two z-buffer properties; the walk from
    // the last link to the first leaves the first listed in the table.
    NifBytes b;
    // The third link names the polygon itself, no property: it changes nothing.
    b.Header(3).Str("NiScreenPolygon").U16(1).F32(0).F32(0).F32(0).U32(0).U32(0).U32(3).U32(1).U32(2).U32(0);
    b.Str("NiZBufferProperty").Str("first").U32(kNone).U32(kNone).U16(3);
    b.Str("NiZBufferProperty").Str("second").U32(kNone).U32(kNone).U16(1);
    // The end of the stream lists its top-level objects: one of them, record 0.
    b.U32(1).U32(0);
    ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
    NiRefPtr<NiScreenPolygon> polygon = NiKindCast<NiScreenPolygon>(stream.TopLevelAt(0));
    ASSERT_TRUE(polygon);
    ASSERT_NE(polygon->PropertyTable()->ZBuffer(), nullptr);
    EXPECT_STREQ(polygon->PropertyTable()->ZBuffer()->Name(), "first");

    NiRefPtr<NiObject> made = polygon->Duplicate();
    auto* copy = NiKindCast<NiScreenPolygon>(made.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSameAs(polygon.Get()));
    // A duplicate owns its vertices and its table but shares the property objects the table points
    // to. Putting another property into the copy therefore leaves the original alone, while
    // changing a shared property would show in both.
    EXPECT_NE(copy->Vertices(), polygon->Vertices());
    EXPECT_NE(copy->PropertyTable(), polygon->PropertyTable());
    EXPECT_EQ(copy->PropertyTable()->ZBuffer(), polygon->PropertyTable()->ZBuffer());
    NiRefPtr<NiZBufferProperty> other = new NiZBufferProperty;
    copy->PropertyTable()->PutProperty(other.Get());
    EXPECT_STREQ(polygon->PropertyTable()->ZBuffer()->Name(), "first");
}

// ---- Streams and copies ---------------------------------------------------------------------

TEST_F(NiCameraTest, ACameraAndItsPolygonsRoundTripAndCopiesShareWhatTheyDraw)
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("root");
    auto* world = new NiNode;
    world->AssignName("world");
    NiFrustum frustum;
    frustum.m_fNear = 0.5f;
    frustum.m_fFar = 100.0f;
    NiPort port;
    port.m_fRight = 0.5f;
    auto* camera = new NiCamera(frustum, port);
    camera->SetLODAdjust(1.5f);
    camera->SetScene(world);
    const NiVec3 corners[3] = {NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    const NiVec2 uv[3] = {NiVec2(0, 0), NiVec2(1, 0), NiVec2(0, 1)};
    const NiFloatRgba colours[3] = {NiFloatRgba(1, 0, 0, 1), NiFloatRgba(0, 1, 0, 1), NiFloatRgba(0, 0, 1, 0.5f)};
    camera->AddScreenPolygon(new NiScreenPolygon(3, corners, uv, colours));
    camera->AddScreenPolygon(new NiScreenPolygon(3, corners, nullptr, colours));
    // The scene goes in before the camera, so after loading they are children 0 and 1. The scene
    // has two holders, the root and the camera, and must come back as one object.
    root->AddChild(world);
    root->AddChild(camera);

    const std::vector<uint8_t> first = SaveToBytes(root.Get());
    ASSERT_TRUE(Load(first)) << NiStream::LastErrorText();
    NiRefPtr<NiNode> loaded = NiKindCast<NiNode>(stream.TopLevelAt(0));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(root.Get()));
    // Saving the loaded tree has to give the same bytes, which also catches fields that IsSameAs
    // might not compare.
    EXPECT_EQ(SaveToBytes(loaded.Get()), first);
    auto* back = NiKindCast<NiCamera>(loaded->ChildAt(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Scene(), loaded->ChildAt(0));
    EXPECT_TRUE(back->Frustum() == frustum);
    EXPECT_TRUE(back->Port() == port);
    EXPECT_EQ(back->LODAdjust(), 1.5f);
    EXPECT_EQ(back->ScreenPolygons().EndIndex(), 2u);
    EXPECT_NE(back->ScreenPolygons().At(0)->TextureCoords(), nullptr);
    EXPECT_EQ(back->ScreenPolygons().At(1)->TextureCoords(), nullptr);
    // Unequal polygons make unequal cameras.
    EXPECT_FALSE(back->ScreenPolygons().At(0)->IsSameAs(back->ScreenPolygons().At(1)));

    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    camera->SetRenderer(renderer.Get());
    // A copied camera draws the same things: scene, renderer and polygons are the same objects,
    // not copies of them.
    NiRefPtr<NiObject> made = camera->MakeCopy();
    auto* copy = NiKindCast<NiCamera>(made.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Scene(), world);
    EXPECT_EQ(copy->Renderer(), renderer.Get());
    EXPECT_EQ(copy->ScreenPolygons().At(1), camera->ScreenPolygons().At(1));
    EXPECT_TRUE(copy->IsSameAs(camera));

    camera->RemoveScreenPolygon(camera->ScreenPolygons().At(0));
    // Removing a polygon empties its slot and does not close the gap, so the other indexes stay
    // valid. Loops up to the end index have to allow for null entries.
    EXPECT_EQ(camera->ScreenPolygons().At(0), nullptr);
    EXPECT_EQ(camera->ScreenPolygons().Count(), 1u);
}

TEST_F(NiCameraTest, A3307CameraCarriesAnUnusedWordAfterItsSceneLink)
{
    auto cameraRecord = [](NifBytes& b, bool unusedWord) {
        AVObjectHead(b, "NiCamera", "eye", {}).U32(0);  // no properties, no hit volume
        b.F32(-0.25f).F32(0.25f).F32(0.2f).F32(-0.2f).F32(0.1f).F32(50);  // frustum
        b.F32(0).F32(0.5f).F32(1).F32(0.5f).F32(2);                    // port, LOD adjust
        b.U32(kNone);                                                  // no scene
        if (unusedWord) {
            b.U32(0xDEADBEEFu);
        }
        b.U32(0);  // no polygons
    };
    for (const char* version : {"3.3.0.7", "3.3.0.8"}) {
        SCOPED_TRACE(version);
        NifBytes b;
        // In this older layout the strings "Top Level Object" and "End Of File" frame the records,
        // in place of the list of top-level indexes at the end.
        b.OldHeader(version).Str("Top Level Object");
        cameraRecord(b, std::string(version) == "3.3.0.7");
        b.Str("End Of File");
        ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
        auto* camera = NiKindCast<NiCamera>(stream.TopLevelAt(0));
        ASSERT_NE(camera, nullptr);
        EXPECT_STREQ(camera->Name(), "eye");
        EXPECT_EQ(camera->Frustum().m_fFar, 50.0f);
        EXPECT_EQ(camera->Port().m_fBottom, 0.5f);
        EXPECT_EQ(camera->LODAdjust(), 2.0f);
        EXPECT_EQ(camera->Scene(), nullptr);
        EXPECT_EQ(camera->ScreenPolygons().EndIndex(), 0u);
    }
}

TEST_F(NiCameraTest, LinksToTheWrongClassOrToTheCamerasOwnAncestorGiveNoObject)
{
    // Taken before any load. The last line of the test compares with it, so an object leaked by a
    // good or a failed load shows up.
    const uint32_t live = NiRefObject::LiveObjectCount();
    {
        // Record 0 a root holding the camera (1), whose scene is that root: a
        // camera holding its own ancestor would never be freed.
        NifBytes b;
        b.Header(2);
        NodeRecord(b, "root", {1});
        AVObjectHead(b, "NiCamera", "eye", {}).U32(0);
        // Eleven floats: six for the frustum, four for the port and one for the LOD adjust.
        for (int i = 0; i < 11; ++i) {
            b.F32(1);
        }
        b.U32(0).U32(0);  // scene link 0, no polygons
        b.U32(1).U32(0);
        ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
        auto* loaded = NiKindCast<NiNode>(stream.TopLevelAt(0));
        ASSERT_NE(loaded, nullptr);
        auto* back = NiKindCast<NiCamera>(loaded->ChildAt(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Scene(), nullptr);
        // The stream would otherwise keep its roots, and they would still count as live at the
        // end.
        stream.ReleaseRoots();
    }
    {
        NifBytes b;
        b.Header(2);
        AVObjectHead(b, "NiCamera", "", {}).U32(0);
        for (int i = 0; i < 11; ++i) {
            b.F32(1);
        }
        // Two records exist, so link 7 points past the last one. Wrong links do not fail the load;
        // each simply gives null.
        b.U32(1).U32(2).U32(1).U32(7);  // scene: a property; polygons: a property and no object
        b.Str("NiZBufferProperty").Str("").U32(kNone).U32(kNone).U16(3);
        b.U32(1).U32(0);
        ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
        auto* camera = NiKindCast<NiCamera>(stream.TopLevelAt(0));
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->Scene(), nullptr);
        EXPECT_EQ(camera->ScreenPolygons().Count(), 0u);
        // Both slots are kept although neither holds a polygon, so positions still match the links
        // in the file.
        EXPECT_EQ(camera->ScreenPolygons().EndIndex(), 2u);
        stream.ReleaseRoots();
    }
    // Counts the file cannot back: vertices, a polygon's properties, a camera's
    // polygons, a light's affected nodes.
    std::vector<NifBytes> bad(4);
    // Claims 60000 vertices of 12 bytes each, with only four bytes behind the count. The size has
    // to be checked before memory is taken for it.
    bad[0].Header(1).Str("NiScreenPolygon").U16(60000).F32(0);
    bad[1].Header(1).Str("NiScreenPolygon").U16(0).U32(0).U32(0).U32(0x7FFFFFFFu);
    AVObjectHead(bad[2].Header(1), "NiCamera", "", {}).U32(0);
    for (int i = 0; i < 11; ++i) {
        bad[2].F32(1);
    }
    // Times four bytes a link, this count is 2^32, which wraps to 0 in 32 bits. The check against
    // the bytes left must not multiply in that width, or the count would pass.
    bad[2].U32(kNone).U32(0x40000000u);
    AVObjectHead(bad[3].Header(1), "NiPointLight", "", {}).U32(0).U32(0x40000000u);
    const char* const what[] = {"vertex coordinates", "properties", "screen polygons", "affected nodes"};
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(Load(bad[i].bytes)) << what[i];
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
        // The message has to name the thing miscounted, so the entries of what must stay in the
        // order of bad.
        EXPECT_NE(std::string(NiStream::LastErrorText()).find(what[i]), std::string::npos) << NiStream::LastErrorText();
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
}
