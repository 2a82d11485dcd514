/*
 * Checks how the profiler turns timed samples into bar segments, histories and drawing calls. A
 * frame runs from BeginFrame through its samples to UpdateBars, which takes each entry's share of
 * the frame time, lays the shares end to end along the bar and pushes them into the histories. The
 * fake clock makes the shares exact, and a recording drawing keeps the polygons and labels asked
 * for, to be compared with the profiler's entries. The drawing and the global profiler are set
 * from outside as plain pointers, so they have to be cleared before the objects behind them go.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/FrameProfiler.h"
#include "platform/PlatTest.h"

namespace {

// Records what the profiler asks to draw.
class RecordingDrawing : public FrameProfilerDrawing {
public:
    struct Polygon {
        FrameProfilerRect rect;
        FrameProfilerColour colour;
    };
    // Both positions stay at -1 until PlaceLabel is called, so a label that was made but never
    // placed shows up in the checks.
    struct Label {
        std::string text;
        FrameProfilerColour colour;
        float first = -1.0f;
        float second = -1.0f;
    };

    // Polygons and labels draw their numbers from one counter that starts at 1, so no number is
    // ever used for both, and a map walked by number gives the order of creation.
    uint32_t AddPolygon(const FrameProfilerRect& rect, const FrameProfilerColour& colour) override
    {
        ++adds;
        live[++m_next] = {rect, colour};
        return m_next;
    }
    void MovePolygon(uint32_t polygon, const FrameProfilerRect& rect) override
    {
        ++moves;
        // The assertion returns at once for an unknown number; without it the lookup below would
        // create a polygon nobody added.
        ASSERT_TRUE(live.count(polygon)) << polygon;
        live[polygon].rect = rect;
    }
    void RemovePolygon(uint32_t polygon) override
    {
        ++removes;
        // erase gives 1 only for a polygon still present, so removing one twice or by a wrong
        // number fails here.
        EXPECT_EQ(live.erase(polygon), 1u) << polygon;
    }
    uint32_t MakeLabel(const char* text, const FrameProfilerColour& colour) override
    {
        labels[++m_next] = {text, colour};
        return m_next;
    }
    void PlaceLabel(uint32_t label, float first, float second) override
    {
        ASSERT_TRUE(labels.count(label));
        labels[label].first = first;
        labels[label].second = second;
    }
    void DropLabel(uint32_t label) override { EXPECT_EQ(labels.erase(label), 1u) << label; }

    int adds = 0;
    int moves = 0;
    int removes = 0;
    std::map<uint32_t, Polygon> live;
    std::map<uint32_t, Label> labels;

private:
    uint32_t m_next = 0;
};

class FrameProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { PlatUseFakeClock(true, 1000); }
    void TearDown() override
    {
        // The drawing is a local of the test body and is already gone here, so the pointer to it
        // must not reach the next test.
        SetFrameProfilerDrawing(nullptr);
        PlatUseFakeClock(false);
    }
    // A sample of ms on bar 0 of the given category.
    void Sample(FrameProfiler& p, uint32_t bar, uint32_t category, uint32_t ms)
    {
        // The clock advances between Begin and End, so the sample lasts exactly ms and the frame
        // grows by the same amount.
        p.BeginSample(bar, category);
        PlatAdvanceFakeClock(ms);
        p.EndSample(bar, category);
    }
    static const FrameProfiler::Entry& EntryOf(const FrameProfiler& p, uint32_t bar, uint32_t category)
    {
        // The reference leads into the profiler's own entry, so one kept across frames shows the
        // later values.
        return p.GetBar(bar).entries[category];
    }
};

TEST_F(FrameProfilerTest, InitRegistersTheTwelveCategoriesOnBarZero)
{
    FrameProfiler p;
    p.Init(2);
    ASSERT_EQ(p.GetBarCount(), 2u);
    const char* names[] = {"Stage",   "Tengine", "Blocks", "Minos", "Render1", "Render2",
                           "Render3", "Render4", "GfxEng", "Sound", "Menus",   "Network"};
    for (uint32_t c = 0; c < FrameProfiler::kCategoryCount; ++c) {
        EXPECT_EQ(p.GetCategoryIndex(FrameProfiler::Category(c)), c);
        EXPECT_STREQ(EntryOf(p, 0, c).name, names[c]);
        EXPECT_TRUE(EntryOf(p, 0, c).allocated);
        // The second bar gets its entries and positions but no categories; an entry there becomes
        // allocated only once it is sampled.
        EXPECT_FALSE(EntryOf(p, 1, c).allocated);
    }
    // Bar i at 0.985 - 0.015 i, 0.015 thick; until the first layout a segment spans 0 to 1.
    EXPECT_EQ(EntryOf(p, 0, 0).segment, (FrameProfilerRect{0.985f, 1.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(EntryOf(p, 1, 0).segment.first0, 0.97f);
    EXPECT_FLOAT_EQ(EntryOf(p, 1, 0).labelAnchor, 0.06f);
    // Entry i's history column stands at p - t (i + 1).
    EXPECT_FLOAT_EQ(EntryOf(p, 0, 2).historyPosition, 0.985f - 0.045f);
    EXPECT_EQ(EntryOf(p, 0, 10).colour, (FrameProfilerColour{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(EntryOf(p, 0, 10).historyColour.g, 0.45f);
}

TEST_F(FrameProfilerTest, LayoutFollowsTheSamplesOfTheFrame)
{
    FrameProfiler p;
    p.Init(2);
    p.BeginFrame();
    Sample(p, 0, FrameProfiler::kStage, 3);
    PlatAdvanceFakeClock(1);  // unsampled time
    Sample(p, 0, FrameProfiler::kStage, 1);
    // The clock does not move here or in the out-of-range calls below, so they add nothing to the
    // frame's 15 ms.
    p.EndSample(0, FrameProfiler::kBlocks);  // no Begin: changes nothing
    Sample(p, 0, FrameProfiler::kTengine, 5);
    // Out of range: ignored.
    Sample(p, 2, FrameProfiler::kStage, 0);
    // Categories run from 0 to 11, so 12 is the first index out of range.
    p.BeginSample(0, 12);
    p.EndSample(0, 12);
    // A second Begin keeps the first start: 2 + 3 ms.
    p.BeginSample(1, 4);
    PlatAdvanceFakeClock(2);
    p.BeginSample(1, 4);
    PlatAdvanceFakeClock(3);
    p.EndSample(1, 4);
    // The two Stage samples add up, 3 + 1 ms, and the unsampled millisecond between them is not
    // counted.
    EXPECT_FLOAT_EQ(EntryOf(p, 0, FrameProfiler::kStage).frameMs, 4.0f);
    p.UpdateBars();  // 15 ms in all

    // Stage 4/15, Tengine 5/15, the rest 0.0001 each, end to end from 0.
    struct Case {
        uint32_t bar;
        uint32_t entry;
        float from;
        float to;
    };
    const float stage = 4.0f / 15.0f;
    const float tengine = 5.0f / 15.0f;
    const Case cases[] = {
        {0, 0, 0.0f, stage},
        {0, 1, stage, stage + tengine},
        {0, 2, stage + tengine, stage + tengine + 0.0001f},
        {0, 11, stage + tengine + 0.0009f, stage + tengine + 0.001f},  // after entries 2 to 10
        // On bar 1 only entry 4 was sampled, which marked it allocated.
        {1, 0, 0.0f, 0.0001f},
        {1, 4, 0.0004f, 0.0004f + 5.0f / 15.0f},
    };
    for (const Case& c : cases) {
        const FrameProfiler::Entry& e = EntryOf(p, c.bar, c.entry);
        // The second pair of coordinates runs along the bar. Entry 4 of bar 1 starts at 0.0004
        // because the four unsampled entries before it take 0.0001 each.
        EXPECT_NEAR(e.segment.second0, c.from, 1e-6f) << c.bar << "/" << c.entry;
        EXPECT_NEAR(e.segment.second1, c.to, 1e-6f) << c.bar << "/" << c.entry;
        // The layout uses up the frame's times: Stage had 4 ms just before it, and the next frame
        // starts from 0.
        EXPECT_EQ(e.frameMs, 0.0f);
        EXPECT_FALSE(e.inSample);
    }
    EXPECT_TRUE(EntryOf(p, 1, 4).allocated);
}

TEST_F(FrameProfilerTest, TwoCategoriesCoveringTheFrameFillTheBarAndHistoriesShift)
{
    FrameProfiler p;
    p.Init(1);
    const uint32_t stageMs[] = {2, 6, 4};
    for (uint32_t ms : stageMs) {
        p.BeginFrame();
        Sample(p, 0, 0, ms);
        // The two samples always make up 8 ms, so their shares add to 1: 2/8 and 6/8, then 6/8 and
        // 2/8, then 4/8 twice.
        Sample(p, 0, 1, 8 - ms);
        p.UpdateBars();
        EXPECT_NEAR(EntryOf(p, 0, 1).segment.second1, 1.0f, 1e-6f);
    }
    // Newest first; the k-th history rectangle spans 0.01 k to 0.01 k + its value.
    const FrameProfiler::Entry& stage = EntryOf(p, 0, 0);
    const float expected[] = {0.5f, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f};
    for (uint32_t k = 0; k < FrameProfiler::kHistoryLength; ++k) {
        EXPECT_FLOAT_EQ(stage.history[k], expected[k]) << k;
        EXPECT_FLOAT_EQ(stage.historyRects[k].second0, 0.01f * float(k));
        EXPECT_FLOAT_EQ(stage.historyRects[k].second1, 0.01f * float(k) + expected[k]);
        EXPECT_FLOAT_EQ(stage.historyRects[k].first0, 0.985f - 0.015f);
    }
    // Seven more frames push the first three out.
    for (int i = 0; i < 7; ++i) {
        // No time passes in these frames, yet each records the smallest share, 0.0001. After seven
        // of them the six places hold nothing older.
        p.BeginFrame();
        p.UpdateBars();
    }
    EXPECT_FLOAT_EQ(stage.history[5], 0.0001f);
}

TEST_F(FrameProfilerTest, ShowAndHideDrawExactlyTheBarsPolygonsAndLabels)
{
    RecordingDrawing drawing;
    SetFrameProfilerDrawing(&drawing);
    FrameProfiler p;
    p.Init(1);

    // While the bars are hidden an option change must not reach the drawing; it only decides what
    // the next ShowBars puts up.
    p.SetBarOptionA(false);  // hidden: stored only
    EXPECT_EQ(drawing.adds, 0);
    p.SetBarOptionA(true);

    // Twelve segments, six history rectangles each, twelve labels.
    p.ShowBars();
    EXPECT_EQ(drawing.adds, 12 * 7);
    ASSERT_EQ(drawing.labels.size(), 12u);
    int k = 0;
    // The map is walked in order of creation and the labels are made in category order, so k is
    // the category: the first stands at 0.05, the last at 0.05 + 0.33 = 0.38.
    for (const auto& [id, label] : drawing.labels) {
        EXPECT_EQ(label.text, EntryOf(p, 0, uint32_t(k)).name);
        EXPECT_FLOAT_EQ(label.first, 0.01f);
        EXPECT_FLOAT_EQ(label.second, 0.05f + 0.03f * float(k));
        EXPECT_EQ(label.colour, EntryOf(p, 0, uint32_t(k)).colour);
        ++k;
    }
    p.ShowBars();  // already shown: nothing more
    EXPECT_EQ(drawing.adds, 12 * 7);

    // A layout moves what is shown.
    p.BeginFrame();
    Sample(p, 0, 0, 10);
    p.UpdateBars();
    bool found = false;
    for (const auto& [id, polygon] : drawing.live) {
        // History rectangles have a colour of their own, so the entry's colour picks out its
        // segment. The flag catches a loop that matched nothing and so compared nothing.
        if (polygon.colour == EntryOf(p, 0, 0).colour) {
            EXPECT_EQ(polygon.rect, EntryOf(p, 0, 0).segment);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // Option B off while shown: everything comes down and goes up without labels.
    p.SetBarOptionB(false);
    // The count runs from the start of the test, so 84 also shows that the layout above moved its
    // polygons and removed none.
    EXPECT_EQ(drawing.removes, 12 * 7);
    EXPECT_TRUE(drawing.labels.empty());
    EXPECT_EQ(drawing.live.size(), 12u * 7u);
    // Option A off: segments only.
    p.SetBarOptionA(false);
    // The 72 history rectangles are gone and the 12 segments remain.
    EXPECT_EQ(drawing.live.size(), 12u);

    p.HideBars();
    EXPECT_TRUE(drawing.live.empty());
    EXPECT_TRUE(drawing.labels.empty());
    // Keeps the count so that the second HideBars can be seen to remove nothing.
    int removes = drawing.removes;
    p.HideBars();
    EXPECT_EQ(drawing.removes, removes);
}

TEST_F(FrameProfilerTest, WithoutDrawingNothingIsDrawnAndTheGlobalSkipsSamples)
{
    FrameProfiler p;
    p.Init(1);
    // No drawing is set in this test, so the bars only change their shown state.
    p.ShowBars();
    EXPECT_TRUE(p.AreBarsShown());
    p.HideBars();

    EXPECT_EQ(GetFrameProfiler(), nullptr);
    { FrameProfilerSample skipped(FrameProfiler::kSound); }
    SetFrameProfiler(&p);
    p.BeginFrame();
    {
        // The sample opens on bar 0 when the object is made and closes when it leaves the braces,
        // so the 7 ms are booked before they are read.
        FrameProfilerSample sample(FrameProfiler::kSound);
        PlatAdvanceFakeClock(7);
    }
    EXPECT_FLOAT_EQ(EntryOf(p, 0, FrameProfiler::kSound).frameMs, 7.0f);
    // The profiler is a local of this test, so the global pointer is cleared before it goes.
    SetFrameProfiler(nullptr);
}

}  // namespace
