// The cluster and alpha accumulators and their sorter: objects drawn farthest
// first, comparisons confined to clusters that overlap, depth overlaps settled by
// the split point, cycles broken, point bounds, the alpha accumulator's choice,
// and each deferred object drawn under the port it was offered with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/NiAlphaAccumulator.h"
#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiClusterAccumulator.h"
#include "engine/core/NiClusterSorter.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiPrecedenceSorter.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"
#include "engine/core/testing/NiRecordingRenderer.h"

namespace {

// A shape that binds its property table to the renderer before it offers itself,
// as geometry does, and notes the left edge of the camera's port when it draws.
class PortShape : public TestShape {
public:
    PortShape(const char* name, const NiEnclosingSphere& bound) : TestShape(name, bound) {}

    void Display(NiCamera* camera) override
    {
        NiRenderer* renderer = camera->Renderer();
        renderer->SetCurrentPropertyTable(table.Get());
        if (auto* recorder = NiKindCast<NiRecordingRenderer>(renderer)) {
            recorder->Note("Port(" + std::string(Name()) + "," + std::to_string(camera->Port().m_fLeft) + ")");
        }
        TestShape::Display(camera);
    }
};

// The default camera at the origin looks along +x (near 1, far 2, +-0.5 wide):
// a sphere at (x, y, z) has depth (x - r - 1) .. (x + r - 1).
struct Pass {
    explicit Pass(NiAccumulator* accumulator)
    {
        camera->SetScene(root.Get());
        camera->SetRenderer(renderer.Get());
        renderer->SetAccumulator(accumulator);
    }
    PortShape* Add(const char* name, const NiVec3& centre, float radius)
    {
        auto* shape = new PortShape(name, NiEnclosingSphere(centre, radius));
        root->AddChild(shape);
        return shape;
    }
    // Draws a frame; the names in the order drawn.
    std::vector<std::string> Draw()
    {
        root->Tick(0.0f);
        root->RebuildPropertyTable();
        renderer->ClearLog();
        camera->RenderScene();
        std::vector<std::string> drawn;
        for (const std::string& line : renderer->Log()) {
            if (line.rfind("Draw(", 0) == 0) {
                drawn.push_back(line.substr(5, line.size() - 6));
            }
        }
        return drawn;
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiCamera> camera = new NiCamera;
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
};

class NiAccumulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(NiAccumulatorTest, ThreeInARowAreDrawnFarthestFirst)
{
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    Pass p(accumulator.Get());
    // Depths 0.4-0.6, 0.1-0.3 and 0.7-0.9: apart, so three clusters and no comparison.
    p.Add("middle", NiVec3(1.5f, 0, 0), 0.1f);
    p.Add("near", NiVec3(1.2f, 0, 0), 0.1f);
    p.Add("far", NiVec3(1.8f, 0, 0), 0.1f);
    EXPECT_EQ(p.Draw(), (Names{"far", "middle", "near"}));
    EXPECT_EQ(accumulator->Sorter().CompareCount(), 0u);
    EXPECT_EQ(accumulator->Camera(), nullptr);
    EXPECT_EQ(accumulator->ItemCount(), 0u);
    EXPECT_EQ(p.renderer->Accumulator(), accumulator.Get());
}

TEST_F(NiAccumulatorTest, ObjectsApartOnScreenAreNeverComparedAndOverlappingOnesAre)
{
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    Pass p(accumulator.Get());
    // The same depths, one to each side of the view.
    p.Add("left", NiVec3(1.5f, 0, -0.3f), 0.05f);
    p.Add("right", NiVec3(1.5f, 0, 0.3f), 0.05f);
    Names drawn = p.Draw();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (Names{"left", "right"}));
    EXPECT_EQ(accumulator->Sorter().CompareCount(), 0u);

    // A third one over the right one, nearer, and deeper in: one comparison, and
    // the nearer drawn after the farther.
    p.Add("over", NiVec3(1.4f, 0, 0.3f), 0.08f);
    drawn = p.Draw();
    EXPECT_EQ(accumulator->Sorter().CompareCount(), 1u);
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_LT(std::find(drawn.begin(), drawn.end(), "right"), std::find(drawn.begin(), drawn.end(), "over"));
}

TEST_F(NiAccumulatorTest, CompareOrdersByScreenThenDepthThenTheSplitPoint)
{
    NiRefPtr<TestLeaf> small = new TestLeaf("a", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    NiRefPtr<TestLeaf> large = new TestLeaf("b", NiEnclosingSphere(NiVec3(4, 0, 0), 3));
    small->Tick(0.0f);
    large->Tick(0.0f);
    auto item = [](NiAVObject* o, NiVec3 lo, NiVec3 hi) {
        NiClusterItem i;
        i.m_pkObject = o;
        i.m_kMin = lo;
        i.m_kMax = hi;
        return i;
    };
    const NiClusterItem whole = item(large.Get(), NiVec3(-1, -1, 0), NiVec3(1, 1, 1));
    const struct {
        const char* what;
        NiClusterItem a;
        NiVec3 eye;
        int32_t answer;
    } cases[] = {
        {"apart in x", item(small.Get(), NiVec3(1.5f, -1, 0), NiVec3(2, 1, 1)), NiVec3(), 0},
        {"apart in y", item(small.Get(), NiVec3(-1, -3, 0), NiVec3(1, -2, 1)), NiVec3(), 0},
        {"wholly nearer", item(small.Get(), NiVec3(-1, -1, -1), NiVec3(1, 1, -0.5f)), NiVec3(), -1},
        {"wholly farther", item(small.Get(), NiVec3(-1, -1, 1.5f), NiVec3(1, 1, 2)), NiVec3(), 1},
        // Depths overlap: f = 3 / (3 + 1), S = (4,0,0) + 0.75 x ((0,0,0) - (4,0,0)) = (1,0,0);
        // (P - S) . (cA - cB) = (P.x - 1) x -4. The midpoint (2) would answer -1 at 1.5 too.
        {"eye before the split", item(small.Get(), NiVec3(-1, -1, 0), NiVec3(1, 1, 1)), NiVec3(0.5f, 0, 0), -1},
        {"eye past the split", item(small.Get(), NiVec3(-1, -1, 0), NiVec3(1, 1, 1)), NiVec3(1.5f, 0, 0), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NiClusterSorter::Compare(c.a, whole, c.eye), c.answer) << c.what;
    }
    // Two points: f = 1, S = cA: the eye's side of A alone.
    NiRefPtr<TestLeaf> p = new TestLeaf("p", NiEnclosingSphere(NiVec3(1, 0, 0), 0));
    NiRefPtr<TestLeaf> q = new TestLeaf("q", NiEnclosingSphere(NiVec3(3, 0, 0), 0));
    p->Tick(0.0f);
    q->Tick(0.0f);
    const NiClusterItem pi = item(p.Get(), NiVec3(0, 0, 0.5f), NiVec3(0, 0, 0.5f));
    const NiClusterItem qi = item(q.Get(), NiVec3(0, 0, 0.5f), NiVec3(0, 0, 0.5f));
    EXPECT_EQ(NiClusterSorter::Compare(pi, qi, NiVec3(0, 0, 0)), -1);
    EXPECT_EQ(NiClusterSorter::Compare(pi, qi, NiVec3(2, 0, 0)), 1);
}

TEST_F(NiAccumulatorTest, OverlappingDepthsDrawTheSideFacingTheCameraLast)
{
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    Pass p(accumulator.Get());
    // Depths 0.2-0.8 and 0.5-0.7 overlap; the split point lies at x = 1.6 + 0.25 x -0.1,
    // between the two and beyond the camera's side of the big one.
    p.Add("small", NiVec3(1.6f, 0, 0), 0.1f);
    p.Add("big", NiVec3(1.5f, 0, 0), 0.3f);
    EXPECT_EQ(p.Draw(), (Names{"small", "big"}));
    EXPECT_EQ(accumulator->Sorter().CompareCount(), 1u);
}

namespace {

// A cycle: 0 before 1, 1 before 2, 2 before 0 (each "nearer" than the next).
int32_t Cyclic(void*, const NiClusterItem& a, const NiClusterItem& b, const NiVec3&)
{
    const uint32_t i = a.m_uiReserved;
    const uint32_t j = b.m_uiReserved;
    if ((i + 1) % 3 == j) {
        return -1;
    }
    return (j + 1) % 3 == i ? 1 : 0;
}

// Nearer by a smaller key.
int32_t ByKey(void*, const NiClusterItem& a, const NiClusterItem& b, const NiVec3&)
{
    return a.m_uiReserved < b.m_uiReserved ? -1 : a.m_uiReserved > b.m_uiReserved ? 1 : 0;
}

}  // namespace

TEST_F(NiAccumulatorTest, APrecedenceSortOrdersNearestFirstAndBreaksACycleOnce)
{
    NiClusterItem records[5];
    NiClusterItem* items[5];
    const uint32_t keys[5] = {3, 0, 4, 1, 2};
    for (uint32_t i = 0; i < 5; ++i) {
        records[i].m_uiReserved = keys[i];
        items[i] = &records[i];
    }
    NiPrecedenceSorter sorter(2);  // grows to the group
    EXPECT_FALSE(sorter.Order(items, 5, &ByKey, nullptr, NiVec3()));
    EXPECT_EQ(sorter.Capacity(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i]->m_uiReserved, i);
    }

    // Each in-count is 1: the first is taken as the farthest (last), which frees
    // 2, whose place frees 1: 1, 2, 0.
    for (uint32_t i = 0; i < 3; ++i) {
        records[i].m_uiReserved = i;
        items[i] = &records[i];
    }
    EXPECT_TRUE(sorter.Order(items, 3, &Cyclic, nullptr, NiVec3()));
    EXPECT_EQ(items[0], &records[1]);
    EXPECT_EQ(items[1], &records[2]);
    EXPECT_EQ(items[2], &records[0]);
}

TEST_F(NiAccumulatorTest, PointBoundsProjectTheCentresOnly)
{
    NiRefPtr<NiCamera> camera = new NiCamera;
    NiRefPtr<TestLeaf> a = new TestLeaf("a", NiEnclosingSphere(NiVec3(1.5f, 0, 0), 0.3f));
    NiRefPtr<TestLeaf> b = new TestLeaf("b", NiEnclosingSphere(NiVec3(1.6f, 0, 0), 0.3f));
    a->Tick(0.0f);
    b->Tick(0.0f);
    PooledList<NiAVObject> list(2);
    list.AddTail(a.Get());
    list.AddTail(b.Get());
    for (bool points : {true, false}) {
        NiClusterSorter sorter(points);
        sorter.SetCamera(camera.Get());
        sorter.Sort(list);
        ASSERT_EQ(sorter.ItemCount(), 2u);
        const NiClusterItem* first = sorter.ItemAt(0);
        EXPECT_EQ(first->m_kMin == first->m_kMax, points);
        // Points at depths 0.5 and 0.6 are apart; the spheres' depths overlap.
        EXPECT_EQ(sorter.CompareCount(), points ? 0u : 1u);
        EXPECT_EQ(first->m_pkObject, a.Get());
        sorter.ReleaseItems();
    }
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator(true);
    EXPECT_TRUE(accumulator->PointBounds());
    NiRefPtr<NiClusterAccumulator> copy = NiKindCast<NiClusterAccumulator>(accumulator->Duplicate().Get());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->PointBounds());
}

TEST_F(NiAccumulatorTest, TheAlphaAccumulatorDefersOnlyBlendedSortedObjects)
{
    enum Alpha { NONE, OPAQUE, BLENDED, BLENDED_NO_SORT };
    const struct {
        const char* what;
        Alpha alpha;
        bool honourNoSort;
        bool deferred;
    } cases[] = {
        {"no alpha property", NONE, true, false},
        {"not blended", OPAQUE, true, false},
        {"blended", BLENDED, true, true},
        {"blended, no sort honoured", BLENDED_NO_SORT, true, false},
        {"blended, no sort ignored", BLENDED_NO_SORT, false, true},
    };
    for (const auto& c : cases) {
        NiRefPtr<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
        EXPECT_TRUE(accumulator->HonourNoSort());
        accumulator->SetHonourNoSort(c.honourNoSort);
        Pass p(accumulator.Get());
        PortShape* shape = p.Add("shape", NiVec3(1.5f, 0, 0), 0.1f);
        if (c.alpha != NONE) {
            auto* alpha = new NiAlphaProperty;
            alpha->SetAlphaBlending(c.alpha != OPAQUE);
            alpha->SetNoSorter(c.alpha == BLENDED_NO_SORT);
            shape->AddProperty(alpha);
        }
        p.Draw();
        const std::vector<std::string>& log = p.renderer->Log();
        const auto draw = std::find(log.begin(), log.end(), "Draw(shape)");
        ASSERT_NE(draw, log.end()) << c.what;
        EXPECT_EQ(std::count(log.begin(), log.end(), "Draw(shape)"), 1) << c.what;
        // A deferred object is offered twice (the second time by the finish, with
        // the accumulator out of the way), so two port notes precede its draw.
        EXPECT_EQ(std::count(log.begin(), draw, std::string("Port(shape,0.000000)")), c.deferred ? 2 : 1) << c.what;
    }
    NiRefPtr<NiAlphaAccumulator> unsorted = new NiAlphaAccumulator;
    unsorted->SetHonourNoSort(false);
    NiRefPtr<NiAlphaAccumulator> copy = NiKindCast<NiAlphaAccumulator>(unsorted->Duplicate().Get());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->HonourNoSort());
}

TEST_F(NiAccumulatorTest, ASecondStartIsRefusedAndRegisteringOutsideAPassDrawsAtOnce)
{
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    NiRefPtr<NiCamera> camera = new NiCamera;
    NiRefPtr<TestLeaf> leaf = new TestLeaf("leaf");
    EXPECT_FALSE(accumulator->RegisterObject(leaf.Get()));
    accumulator->FinishAccumulating();  // nothing to finish
    EXPECT_TRUE(accumulator->StartAccumulating(camera.Get()));
    EXPECT_EQ(accumulator->Sorter().Camera(), camera.Get());
    EXPECT_FALSE(accumulator->StartAccumulating(camera.Get()));
    EXPECT_TRUE(accumulator->RegisterObject(leaf.Get()));
    EXPECT_EQ(accumulator->ItemCount(), 1u);
    accumulator->FinishAccumulating();  // no renderer: nothing drawn, everything forgotten
    EXPECT_EQ(accumulator->Camera(), nullptr);
    EXPECT_EQ(accumulator->Sorter().Camera(), nullptr);
    EXPECT_EQ(accumulator->ItemCount(), 0u);
    EXPECT_FALSE(accumulator->RegisterObject(leaf.Get()));
}

TEST_F(NiAccumulatorTest, EachObjectIsDrawnUnderThePortItWasOfferedWith)
{
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    Pass p(accumulator.Get());
    PortShape* near = p.Add("near", NiVec3(1.2f, 0, 0), 0.1f);
    PortShape* far = p.Add("far", NiVec3(1.8f, 0, 0), 0.1f);
    p.root->Tick(0.0f);
    p.root->RebuildPropertyTable();
    const NiPort original = p.camera->Port();
    ASSERT_TRUE(accumulator->StartAccumulating(p.camera.Get()));
    NiPort port = original;
    port.m_fLeft = 0.25f;
    p.camera->SetPort(port);
    EXPECT_TRUE(accumulator->RegisterObject(near));
    port.m_fLeft = 0.5f;
    p.camera->SetPort(port);
    EXPECT_TRUE(accumulator->RegisterObject(far));
    p.camera->SetPort(original);
    accumulator->FinishAccumulating();
    std::vector<std::string> ports;
    for (const std::string& line : p.renderer->Log()) {
        if (line.rfind("Port(", 0) == 0) {
            ports.push_back(line);
        }
    }
    EXPECT_EQ(ports, (Names{"Port(far,0.500000)", "Port(near,0.250000)"}));
    EXPECT_TRUE(p.camera->Port() == original);
}

TEST_F(NiAccumulatorTest, AWarmAccumulatorTakesNoNewItemBlocks)
{
    NiRefPtr<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    Pass p(accumulator.Get());
    for (int i = 0; i < 9; ++i) {
        p.Add("s", NiVec3(1.2f + 0.05f * float(i), 0, 0), 0.2f);
    }
    EXPECT_EQ(p.Draw().size(), 9u);
    const uint32_t blocks = NiClusterItem::PoolBlockCount();
    EXPECT_GE(blocks, 3u);  // nine records in blocks of four
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(p.Draw().size(), 9u);
    }
    EXPECT_EQ(NiClusterItem::PoolBlockCount(), blocks);
}
