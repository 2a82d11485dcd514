// Nodes that change one step of drawing or collision: the billboard's facing
// modes and its bound, the BSP node's order, the collision switch, and the
// sort-adjust node's choice of accumulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NiBSPNode.h"
#include "engine/core/NiBillboardNode.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiCollisionSwitch.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiSortAdjustNode.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"
#include "engine/core/testing/NiRecordingRenderer.h"

namespace {

class NiSpecialNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        DisplayLog().clear();
        CollisionLog().clear();
    }
};

void ExpectColumns(const NiMat33& m, const NiVec3& c0, const NiVec3& c1, const NiVec3& c2, const std::string& what)
{
    const NiVec3 want[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c) {
        const NiVec3 got = m.Column(c);
        EXPECT_NEAR(got.x, want[c].x, 1e-5f) << what << " column " << c;
        EXPECT_NEAR(got.y, want[c].y, 1e-5f) << what << " column " << c;
        EXPECT_NEAR(got.z, want[c].z, 1e-5f) << what << " column " << c;
    }
}

// A camera at the place looking along d with up u (right = d x u, so that the
// columns d, u, r turn right-handed).
NiRefPtr<TestCamera> CameraAt(const NiVec3& place, const NiVec3& d, const NiVec3& u)
{
    NiRefPtr<TestCamera> camera = new TestCamera;
    NiMat33 axes;
    axes.SetColumns(d, u, d.Cross(u));
    camera->SetLocalRotate(axes);
    camera->SetLocalTranslate(place);
    camera->Tick(0.0f);
    return camera;
}

}  // namespace

// ---- Billboard ---------------------------------------------------------------------------

struct FacingCase {
    const char* what;
    NiBillboardNode::FaceMode mode;
    NiVec3 place, d, u;
    NiVec3 c0, c1, c2;  // the expected world rotate's columns
};

// The node at the origin, unturned; so the camera's axes in the node's frame are
// its world axes. Looking down -x upright, r = (0, 0, -1); rolled a quarter turn,
// u = (0, 0, 1) and r = (0, 1, 0).
const FacingCase kFacing[] = {
    // Mode 0: p = u.y / L, q = -r.y / L; columns p r + q u, p u - q r, -d.
    {"face upright", NiBillboardNode::ALWAYS_FACE_CAMERA, {5, 0, 0}, {-1, 0, 0}, {0, 1, 0},
     {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {"face rolled stays level", NiBillboardNode::ALWAYS_FACE_CAMERA, {5, 0, 0}, {-1, 0, 0}, {0, 0, 1},
     {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    // Mode 1: w = camera - node; c = w.x / L, s = w.z / L; columns (s,0,-c), (0,1,0), (c,0,s).
    {"about up from +x", NiBillboardNode::ROTATE_ABOUT_UP, {3, 5, 0}, {-1, 0, 0}, {0, 1, 0},
     {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {"about up from +z", NiBillboardNode::ROTATE_ABOUT_UP, {0, -2, 4}, {0, 0, -1}, {0, 1, 0},
     {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    // Mode 2: the camera's r, u and -d.
    {"rigid upright", NiBillboardNode::RIGID_FACE_CAMERA, {5, 0, 0}, {-1, 0, 0}, {0, 1, 0},
     {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {"rigid rolled", NiBillboardNode::RIGID_FACE_CAMERA, {5, 0, 0}, {-1, 0, 0}, {0, 0, 1},
     {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    // Mode 3: as mode 0 with z components: rolled, u.z = 1, r.z = 0 gives r, u, -d.
    {"z-levelled rolled", NiBillboardNode::ALWAYS_FACE_CAMERA_Z, {5, 0, 0}, {-1, 0, 0}, {0, 0, 1},
     {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    // Upright, u.z = 0 and r.z = -1: p = 0, q = 1: columns u, -r, -d.
    {"z-levelled upright", NiBillboardNode::ALWAYS_FACE_CAMERA_Z, {5, 0, 0}, {-1, 0, 0}, {0, 1, 0},
     {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
};

TEST_F(NiSpecialNodeTest, EachFacingModeTurnsTheNodeAsWorkedOut)
{
    for (const FacingCase& c : kFacing) {
        NiRefPtr<NiBillboardNode> board = new NiBillboardNode;
        auto* leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(0, 0, 1), 0.5f));
        board->AddChild(leaf);
        board->SetMode(c.mode);
        EXPECT_EQ(board->Mode(), c.mode);
        board->Tick(0.0f);
        NiRefPtr<TestCamera> camera = CameraAt(c.place, c.d, c.u);
        board->Display(camera.Get());
        ExpectColumns(board->WorldRotate(), c.c0, c.c1, c.c2, c.what);
        // The subtree follows: the leaf's model z axis points where column 2 does.
        ExpectColumns(leaf->WorldRotate(), c.c0, c.c1, c.c2, std::string(c.what) + " leaf");
        EXPECT_EQ(DisplayLog().back(), "leaf");
    }
}

TEST_F(NiSpecialNodeTest, RotatingAboutUpUnderACameraStraightAboveKeepsItsTurn)
{
    NiRefPtr<NiNode> root = new NiNode;
    auto* board = new NiBillboardNode;
    NiMat33 turn;
    turn.SetColumns(NiVec3(0, 0, 1), NiVec3(0, 1, 0), NiVec3(-1, 0, 0));
    board->SetLocalRotate(turn);
    board->SetLocalTranslate(NiVec3(1, 0, 2));
    board->AddChild(new TestLeaf("leaf"));
    root->AddChild(board);
    root->Tick(0.0f);
    for (float height : {6.0f, -6.0f}) {
        NiRefPtr<TestCamera> camera = CameraAt(NiVec3(1, height, 2), NiVec3(0, -1, 0), NiVec3(1, 0, 0));
        board->Display(camera.Get());
        ExpectColumns(board->WorldRotate(), turn.Column(0), turn.Column(1), turn.Column(2), "above");
    }
}

TEST_F(NiSpecialNodeTest, ABillboardsBoundCoversItsSubtreeInEveryTurn)
{
    NiRefPtr<NiBillboardNode> board = new NiBillboardNode;
    board->SetMode(NiBillboardNode::RIGID_FACE_CAMERA);
    board->SetLocalTranslate(NiVec3(0, 1, 0));
    auto* leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(0, 0, 2), 0.5f));
    board->AddChild(leaf);
    board->Tick(0.0f);
    // Centred on the origin, the radius grown by the child's offset of 2.
    EXPECT_TRUE(board->WorldBound().Equals(NiEnclosingSphere(NiVec3(0, 1, 0), 2.5f)));
    const NiVec3 directions[] = {NiVec3(1, 0, 0), NiVec3(0, 0, -1), NiVec3(-1, 0, 0), NiVec3(0.6f, 0, 0.8f)};
    for (const NiVec3& d : directions) {
        NiRefPtr<TestCamera> camera = CameraAt(d.Scale(-5.0f), d, NiVec3(0, 1, 0));
        board->Display(camera.Get());
        const NiEnclosingSphere& child = leaf->WorldBound();
        const NiEnclosingSphere& bound = board->WorldBound();
        EXPECT_LE(child.m_kCenter.Subtract(bound.m_kCenter).Length() + child.m_fRadius, bound.m_fRadius + 1e-5f);
    }
    // Without children the bound is left as it is.
    NiRefPtr<NiBillboardNode> empty = new NiBillboardNode;
    empty->SetLocalTranslate(NiVec3(4, 0, 0));
    empty->Tick(0.0f);
    EXPECT_TRUE(empty->WorldBound().Equals(NiEnclosingSphere()));
}

// ---- BSP -------------------------------------------------------------------------------------

TEST_F(NiSpecialNodeTest, TheBSPOrderFollowsTheCamerasSide)
{
    const struct {
        const char* what;
        float constant;
        NiVec3 place, d;
        std::vector<std::string> order;
    } cases[] = {
        {"positive side", 2.0f, {5, 0, 0}, {-1, 0, 0}, {"pos", "neg"}},
        {"negative side", 2.0f, {0, 0, 0}, {1, 0, 0}, {"neg", "pos"}},
        // On the plane: d . n - c decides.
        {"on the plane looking out", 0.5f, {0.5f, 0, 0}, {1, 0, 0}, {"pos", "neg"}},
        {"on the plane looking back", 0.5f, {0.5f, 0, 0}, {-1, 0, 0}, {"neg", "pos"}},
        {"on the plane both ways", 0.0f, {0, 3, 0}, {0, 1, 0}, {"pos", "neg"}},
    };
    for (const auto& c : cases) {
        NiRefPtr<NiBSPNode> node = new NiBSPNode;
        node->SetModelPlane(NiSurfacePlane(NiVec3(1, 0, 0), c.constant));
        node->AddChild(new TestLeaf("pos"));
        node->AddChild(new TestLeaf("neg"));
        node->Tick(0.0f);
        const NiVec3 up = c.d.y != 0.0f ? NiVec3(1, 0, 0) : NiVec3(0, 1, 0);
        NiRefPtr<TestCamera> camera = CameraAt(c.place, c.d, up);
        DisplayLog().clear();
        node->Display(camera.Get());
        EXPECT_EQ(DisplayLog(), c.order) << c.what;
    }
    // An empty half is skipped.
    NiRefPtr<NiBSPNode> half = new NiBSPNode;
    half->PutChildAt(1, new TestLeaf("neg"));
    half->Tick(0.0f);
    DisplayLog().clear();
    half->Display(CameraAt(NiVec3(5, 0, 0), NiVec3(-1, 0, 0), NiVec3(0, 1, 0)).Get());
    EXPECT_EQ(DisplayLog(), (std::vector<std::string>{"neg"}));
}

TEST_F(NiSpecialNodeTest, TheBSPPlaneFollowsTheWorldTransformAndMovesWithApplyTransform)
{
    NiRefPtr<NiBSPNode> node = new NiBSPNode;
    node->SetModelPlane(NiSurfacePlane(NiVec3(1, 0, 0), 2.0f));
    auto* leaf = new TestLeaf("leaf");
    node->AddChild(leaf);
    node->SetLocalTranslate(NiVec3(1, 0, 0));
    node->SetLocalScale(2.0f);
    node->Tick(0.0f);
    // Constant 2 x scale 2 + translate . normal 1.
    EXPECT_TRUE(node->WorldPlane().m_kNormal == NiVec3(1, 0, 0));
    EXPECT_FLOAT_EQ(node->WorldPlane().m_fConstant, 5.0f);

    // In the node's own frame: the plane moved by T . n; the children get the pair.
    node->ApplyTransform(NiMat33::IDENTITY, NiVec3(4, 7, 0), false);
    EXPECT_FLOAT_EQ(node->ModelPlane().m_fConstant, 6.0f);
    EXPECT_TRUE(leaf->appliedTranslate == NiVec3(4, 7, 0));
    // In the parent's frame: divided by the node's scale first (2 / 2 = 1 more).
    node->ApplyTransform(NiMat33::IDENTITY, NiVec3(2, 0, 0), true);
    EXPECT_FLOAT_EQ(node->ModelPlane().m_fConstant, 7.0f);
    EXPECT_TRUE(leaf->appliedTranslate == NiVec3(1, 0, 0));
    EXPECT_EQ(leaf->applied, 2);
}

// ---- Collision switch ----------------------------------------------------------------------

TEST_F(NiSpecialNodeTest, ACollisionSwitchWithBitFiveClearNeverCollides)
{
    NiRefPtr<NiCollisionSwitch> node = new NiCollisionSwitch;
    EXPECT_TRUE(node->Propagate());
    auto* leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    leaf->probeAnswer = true;
    leaf->reportAnswer = 1;
    node->AddChild(leaf);
    node->Tick(0.0f);
    NiRefPtr<TestLeaf> other = new TestLeaf("other", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    other->Tick(0.0f);
    NiCollisionSide own{node.Get(), node.Get(), -1, 1};
    NiCollisionSide side{other.Get(), other.Get(), -1, 1};
    EXPECT_TRUE(node->ProbeContact(0.0f, own, side));
    EXPECT_EQ(node->ReportContacts(0.0f, own, side), 1);
    EXPECT_EQ(CollisionLog().size(), 2u);

    CollisionLog().clear();
    node->SetPropagate(false);
    EXPECT_EQ(node->Flags() & 0x20, 0);
    EXPECT_FALSE(node->ProbeContact(0.0f, own, side));
    EXPECT_EQ(node->ReportContacts(0.0f, own, side), 0);
    EXPECT_TRUE(CollisionLog().empty());
}

// ---- Sort adjust -------------------------------------------------------------------------------

namespace {

// A root with a shape "first" and a sort-adjust node holding "inner", drawn by a
// default camera through a recording renderer whose accumulator records too.
struct SortStage {
    SortStage()
    {
        root->AddChild(new TestShape("first", NiEnclosingSphere(NiVec3(1.5f, 0, 0), 0.1f)));
        root->AddChild(sort.Get());
        sort->AddChild(new TestShape("inner", NiEnclosingSphere(NiVec3(1.5f, 0.1f, 0), 0.1f)));
        root->Tick(0.0f);
        root->RebuildPropertyTable();
        camera->SetScene(root.Get());
        camera->SetRenderer(renderer.Get());
        renderer->SetAccumulator(outer.Get());
    }
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> notes;
        for (const std::string& line : renderer->Log()) {
            if (line.rfind("Draw(", 0) == 0 || line.rfind("Accumulator.", 0) == 0) {
                notes.push_back(line);
            }
        }
        return notes;
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiSortAdjustNode> sort = new NiSortAdjustNode;
    NiRefPtr<NiCamera> camera = new NiCamera;
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiRecordingAccumulator> outer = new NiRecordingAccumulator(renderer.Get());
};

}  // namespace

TEST_F(NiSpecialNodeTest, SortAdjustChoosesTheAccumulatorOfItsSubtreeAndRestoresTheRenderers)
{
    using Notes = std::vector<std::string>;
    const Notes outerAll = {"Accumulator.Start", "Accumulator.Register(first)", "Accumulator.Register(inner)",
                            "Accumulator.Finish", "Draw(first)", "Draw(inner)"};
    const Notes innerAtOnce = {"Accumulator.Start", "Accumulator.Register(first)", "Draw(inner)",
                               "Accumulator.Finish", "Draw(first)"};
    const Notes innerOwn = {"Accumulator.Start", "Accumulator.Register(first)", "Accumulator.Start",
                            "Accumulator.Register(inner)", "Accumulator.Finish", "Draw(inner)",
                            "Accumulator.Finish", "Draw(first)"};
    Notes innerRefused = innerAtOnce;
    innerRefused.insert(innerRefused.begin() + 2, "Accumulator.Start(refused)");
    enum Own { NONE, STARTS, REFUSES };
    const struct {
        const char* what;
        uint32_t mode;
        Own own;
        Notes notes;
    } cases[] = {
        {"mode 0", NiSortAdjustNode::SORTING_INHERIT, STARTS, outerAll},
        {"mode 1", NiSortAdjustNode::SORTING_OFF, STARTS, innerAtOnce},
        {"mode 2", NiSortAdjustNode::SORTING_SUBSORT, STARTS, innerOwn},
        {"mode 2 without an accumulator", NiSortAdjustNode::SORTING_SUBSORT, NONE, innerAtOnce},
        {"mode 2 refused", NiSortAdjustNode::SORTING_SUBSORT, REFUSES, innerRefused},
        {"mode 7", 7, STARTS, outerAll},
    };
    for (const auto& c : cases) {
        SortStage s;
        // The node's own accumulator notes its steps in the same log.
        NiRefPtr<NiRecordingAccumulator> mine;
        if (c.own != NONE) {
            mine = new NiRecordingAccumulator(s.renderer.Get());
            mine->refuseStart = c.own == REFUSES;
        }
        s.sort->SetSortingMode(c.mode);
        s.sort->SetAccumulator(mine.Get());
        s.camera->RenderScene();
        EXPECT_EQ(s.Notes(), c.notes) << c.what;
        EXPECT_EQ(s.renderer->Accumulator(), s.outer.Get()) << c.what;
        EXPECT_EQ(s.outer->Camera(), nullptr) << c.what;
    }
}

TEST_F(NiSpecialNodeTest, ASortAdjustLinkToAnotherClassGivesNoAccumulator)
{
    // A sort-adjust node whose accumulator link names the node itself.
    NifBytes b;
    b.Header(1);
    AVObjectHead(b, "NiSortAdjustNode", "sort", {}).U32(0);
    b.U32(0).U32(0).U32(2).U32(0);  // no children or effects, mode 2, accumulator link 0
    b.U32(1).U32(0);
    NiStream stream;
    ASSERT_TRUE(stream.ReadFromMemory(b.bytes.data(), uint32_t(b.bytes.size()))) << NiStream::LastErrorText();
    auto* node = NiKindCast<NiSortAdjustNode>(stream.TopLevelAt(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->SortingMode(), 2u);
    EXPECT_EQ(node->Accumulator(), nullptr);
}
