#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shell/tasks/BMotion.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A motion that counts its own destruction, to see when a wrapper lets go.
struct CountedMotion : BMotion {
    explicit CountedMotion(int& destroyed) : m_riDestroyed(destroyed) {}
    ~CountedMotion() override { ++m_riDestroyed; }
    float Value(float, float) const override { return 7.0f; }
    int& m_riDestroyed;
};

TEST(BMotion, BaseAdvanceAndDurations)
{
    struct Case {
        float duration;
        float step;
        int steps;
        bool running;
    };
    // Durations of -1 and 0 never end; a positive one ends when elapsed reaches it.
    const Case cases[] = {{-1.0f, 10.0f, 5, true}, {0.0f, 10.0f, 5, true}, {1.0f, 0.25f, 3, true},
                          {1.0f, 0.25f, 4, false}, {1.0f, 2.0f, 1, false}};
    for (const Case& c : cases) {
        BMotion m;
        m.SetDuration(c.duration);
        bool running = true;
        for (int i = 0; i < c.steps; ++i) {
            running = m.Advance(c.step);
        }
        EXPECT_EQ(running, c.running) << c.duration << " after " << c.steps << " x " << c.step;
        EXPECT_FLOAT_EQ(m.GetElapsed(), c.step * static_cast<float>(c.steps));
    }
    BMotion m;
    EXPECT_EQ(m.Value(1, 2), 0.0f);
    EXPECT_EQ(m.Displacement(1, 2).y, 0.0f);
}

TEST(BMotionCosine, HumpOfTwoPointingDown)
{
    BMotionCosine m(5.0f, 2.0f);
    struct Case {
        float y;
        float value;  // cos(pi * |y - 5| / 2) + 1 within the half-width, else 0
    };
    const Case cases[] = {{5.0f, 2.0f}, {6.0f, 1.0f}, {4.0f, 1.0f}, {7.0f, 0.0f}, {8.0f, 0.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(m.Value(0.0f, c.y), c.value, 1e-6f) << c.y;
        NiVec3 d = m.Displacement(3.0f, c.y);
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_NEAR(d.y, -c.value, 1e-6f) << c.y;
        EXPECT_EQ(d.z, 0.0f);
    }
    BMotionCosine flat(5.0f, 0.0f);  // no width: nowhere inside
    EXPECT_EQ(flat.Value(0.0f, 5.0f), 0.0f);
    EXPECT_EQ(flat.Value(0.0f, 6.0f), 0.0f);
}

TEST(BMotionLinearAndConstant, WorkedValues)
{
    BMotionLinear linear(3.0f);
    linear.Advance(0.5f);
    EXPECT_FLOAT_EQ(linear.Displacement(0, 0).y, -1.5f);
    EXPECT_EQ(linear.Value(0, 0), 0.0f);

    // e = |c - x| - s * elapsed + c, with c = 2, s = 1.
    struct Case {
        float elapsed;
        float x;
        float value;
    };
    const Case cases[] = {
        {0.0f, 3.0f, 1.0f / 3.0f},     // e = 3
        {3.5f, 3.0f, 50.0f},           // e = -0.5: -100 e
        {3.0f, 3.0f, 0.0f},            // e = 0: below the switch
    };
    // Near the switch, with c = 0 and s = 1: e = |x| - elapsed.
    const Case nearSwitch[] = {
        {1.0f, 1.00002f, 50000.0f},  // e = 0.00002: still 1 / e
        {1.0f, 1.000005f, -0.0005f}, // e = 0.000005: -100 e
    };
    for (const Case& c : nearSwitch) {
        BMotionConstant m(0.0f, 1.0f);
        m.Advance(c.elapsed);
        EXPECT_NEAR(m.Value(c.x, 0.0f), c.value, std::fabs(c.value) * 2e-2f) << c.x;
    }
    for (const Case& c : cases) {
        BMotionConstant m(2.0f, 1.0f);
        m.Advance(c.elapsed);
        EXPECT_NEAR(m.Value(c.x, 0.0f), c.value, std::fabs(c.value) * 2e-2f + 1e-6f) << c.elapsed << " " << c.x;
        EXPECT_EQ(m.Displacement(c.x, 0.0f).y, 0.0f);
    }
}

TEST(BMotionWrappers, RemapAndScaled)
{
    BMotionRef hump(new BMotionCosine(5.0f, 2.0f));
    // Sliding down the rows at 2 rows a second: after 0.5 s row 4 reads row 5.
    BMotionRemap remap(hump, 0.0f, 1.0f, 2.0f);
    remap.Advance(0.5f);
    EXPECT_FLOAT_EQ(remap.Value(0.0f, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(remap.Displacement(0.0f, 4.0f).y, -2.0f);

    // k = a (sin(f elapsed) + 1): 0.5 at 0, 1 at pi/2 with a = 0.5.
    BMotionScaled scaled(0.5f, hump);
    EXPECT_FLOAT_EQ(scaled.Value(0.0f, 5.0f), 1.0f);
    scaled.Advance(kPi / 2.0f);
    EXPECT_FLOAT_EQ(scaled.Value(0.0f, 5.0f), 2.0f);
    EXPECT_FLOAT_EQ(scaled.Displacement(0.0f, 5.0f).y, -2.0f);
    scaled.SetFrequency(2.0f);  // sin(pi) = 0
    EXPECT_NEAR(scaled.Value(0.0f, 5.0f), 1.0f, 1e-5f);

    BMotionRemap empty(BMotionRef(), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(empty.Value(0, 0), 0.0f);
    EXPECT_TRUE(empty.Advance(1.0f));
}

TEST(BMotionWrappers, EndedWrapperNoLongerAdvancesItsChild)
{
    BMotionRef child(new BMotionLinear(1.0f));
    BMotionRemap remap(child, 0.0f, 0.0f, 0.0f);
    remap.SetDuration(1.0f);
    EXPECT_TRUE(remap.Advance(0.5f));
    EXPECT_FLOAT_EQ(child.Get()->GetElapsed(), 0.5f);
    EXPECT_FALSE(remap.Advance(0.5f));
    EXPECT_FLOAT_EQ(child.Get()->GetElapsed(), 0.5f);

    // While the wrapper runs, the child's end is its end.
    BMotionRef shortChild(new BMotionLinear(1.0f));
    shortChild.Get()->SetDuration(0.25f);
    BMotionScaled scaled(1.0f, shortChild);
    EXPECT_FALSE(scaled.Advance(0.5f));
}

TEST(BMotionList, SumsChildrenAndDropsFinishedOnes)
{
    BMotionList list;
    EXPECT_FALSE(list.Advance(0.1f));  // empty: ends at once
    BMotionRef a(new BMotionCosine(5.0f, 2.0f));
    BMotionRef b(new BMotionLinear(2.0f));
    b.Get()->SetDuration(1.0f);
    list.Add(a);
    list.Add(b);
    EXPECT_TRUE(list.Advance(0.5f));
    EXPECT_FLOAT_EQ(list.Value(0.0f, 6.0f), 1.0f);
    EXPECT_FLOAT_EQ(list.Displacement(0.0f, 6.0f).y, -1.0f - 1.0f);  // hump 1, linear 2 x 0.5
    EXPECT_TRUE(list.Advance(0.5f));                                  // b ends and is dropped
    EXPECT_EQ(list.GetCount(), 1u);
    // Endless children: the list ends only when emptied.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(list.Advance(10.0f));
    }
    list.Clear();
    EXPECT_FALSE(list.Advance(0.1f));

    BMotionList timed;
    timed.SetDuration(1.0f);
    timed.Add(a);
    EXPECT_FALSE(timed.Advance(1.0f));  // its own end, children or not
}

TEST(BMotionChild, CoversAndReleaseAtItsEnd)
{
    int destroyed = 0;
    {
        BMotionChildA a(BMotionRef(new CountedMotion(destroyed)));
        a.SetDuration(1.0f);
        EXPECT_EQ(a.Value(3.0f, 100.0f), 7.0f);
        EXPECT_TRUE(a.Advance(0.5f));
        EXPECT_FALSE(a.Advance(0.5f));
        EXPECT_EQ(destroyed, 1);  // it held the only handle
        EXPECT_EQ(a.Value(3.0f, 100.0f), 0.0f);
    }
    EXPECT_EQ(destroyed, 1);

    BMotionRef shared(new CountedMotion(destroyed));
    {
        BMotionChildB b(5.0f, 1.0f, shared);
        b.SetDuration(1.0f);
        // Strictly inside 4 < y < 6.
        EXPECT_EQ(b.Value(0.0f, 4.0f), 0.0f);
        EXPECT_EQ(b.Value(0.0f, 4.5f), 7.0f);
        EXPECT_EQ(b.Value(0.0f, 6.0f), 0.0f);
        b.Advance(2.0f);
    }
    EXPECT_EQ(destroyed, 1);  // still held here
    EXPECT_EQ(shared.Get()->Value(0, 0), 7.0f);
}

TEST(BMotionPair, TimersAndTilt)
{
    BMotionPair pair(9, 19);
    pair.SetTimer(3, 1.0f);
    pair.Add(BMotionRef(new BMotionCosine(5.0f, 2.0f)));
    EXPECT_TRUE(pair.Advance(0.25f));
    EXPECT_FLOAT_EQ(pair.GetTimer(3), 0.75f);
    EXPECT_FLOAT_EQ(pair.GetTimer(29), -0.25f);

    struct Case {
        int x;
        int y;
        float aboutX;  // atan(height at row y - 1 minus height here)
        float aboutZ;  // atan(height at column x + 1 minus height here): 0, the hump runs along rows
    };
    const Case cases[] = {
        {3, 6, kPi / 4.0f, 0.0f},   // h(6) = 1, h(5) = 2
        {9, 6, kPi / 4.0f, 0.0f},   // last column: no next column
        {3, 5, -kPi / 4.0f, 0.0f},  // h(5) = 2, h(4) = 1
        {3, 19, 0.0f, 0.0f},        // last row: its own height
        {3, 8, std::atan(0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        NiVec3 t = pair.Tilt(c.x, c.y);
        EXPECT_NEAR(t.x, c.aboutX, 1e-6f) << c.x << "," << c.y;
        EXPECT_EQ(t.y, 0.0f);
        EXPECT_NEAR(t.z, c.aboutZ, 1e-6f) << c.x << "," << c.y;
    }
}

}  // namespace
