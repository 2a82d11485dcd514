/*
 * Checks how a time controller turns application time into key time, and how it is bound, copied,
 * saved and compared. The mapping cases are a table of settings with times and the key times
 * expected for them, run through one parameterised test. The other tests use TestController, whose
 * lastKeyTime and advances show what Advance did, and TestNamed as the object whose chain holds
 * controllers. Times within a case depend on each other, because the first call fixes the start
 * time.
 */
#include "engine/core/NiTimeController.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

// One controller serves a whole entry and keeps its state from one time to the next, so the order
// of the times matters. With APP_INIT, the times 5, 5.5 and 7.25 over keys 0 to 2 count from 5 and
// give 0, 0.5 and 0.25.
struct Mapping {
    const char* what;
    NiTimeController::AnimType anim;
    uint16_t cycle;
    float frequency;
    float phase;
    float lo;
    float hi;
    std::vector<float> times;
    std::vector<float> keys;
};

class NiTimeControllerMappingTest : public ::testing::TestWithParam<Mapping> {};

}  // namespace

TEST_P(NiTimeControllerMappingTest, MapsApplicationTimeToKeyTime)
{
    const Mapping& m = GetParam();
    NiRefPtr<TestController> c = new TestController;
    c->SetAnimType(m.anim);
    c->SetCycleType(m.cycle);
    c->SetFrequency(m.frequency);
    c->SetPhase(m.phase);
    c->SetKeyRange(m.lo, m.hi);
    ASSERT_EQ(m.times.size(), m.keys.size());
    for (size_t i = 0; i < m.times.size(); ++i) {
        SCOPED_TRACE(m.times[i]);
        // Set before each call to show that mapping itself clears the flag.
        c->SetForceUpdate(true);
        EXPECT_FLOAT_EQ(c->MapToKeyTime(m.times[i]), m.keys[i]);
        EXPECT_FALSE(c->ForceUpdate());
        EXPECT_EQ(c->LastTime(), m.times[i]);
    }
    // Holds for APP_TIME as well, where the start time is noted but not subtracted: time 5 over
    // keys 0 to 2 loops to 1.
    EXPECT_EQ(c->StartTime(), m.times.front());
}

using A = NiTimeController;
// Reverse runs back after the high key: 3.5 into a range of 0 to 2 gives 0.5. Frequency scales the
// elapsed time, so 2.5 at frequency 2 gives 5, and an empty range gives its one key time. The
// default range has its ends swapped, and clamping then yields the high end, -FLT_MAX.
INSTANTIATE_TEST_SUITE_P(
    CycleTypes, NiTimeControllerMappingTest,
    ::testing::Values(
        Mapping{"loop", A::APP_TIME, A::LOOP, 1, 0, 0, 2, {5, 5.5f}, {1, 1.5f}},
        Mapping{"loop from the first call", A::APP_INIT, A::LOOP, 1, 0, 0, 2, {5, 5.5f, 7.25f}, {0, 0.5f, 0.25f}},
        Mapping{"loop below the low key time", A::APP_TIME, A::LOOP, 1, 0, 1, 3, {0.5f}, {2.5f}},
        Mapping{"loop over a range below zero", A::APP_TIME, A::LOOP, 1, 0, -1, 1, {-0.5f, 1.5f}, {-0.5f, -0.5f}},
        Mapping{"loop of an empty range", A::APP_TIME, A::LOOP, 1, 0, 1, 1, {5}, {1}},
        Mapping{"reverse", A::APP_INIT, A::REVERSE, 1, 0, 0, 2, {10, 10.5f, 12.5f, 13.5f}, {0, 0.5f, 1.5f, 0.5f}},
        Mapping{"reverse before zero", A::APP_TIME, A::REVERSE, 1, 0, 0, 2, {-0.5f}, {0.5f}},
        Mapping{"reverse of an empty range", A::APP_TIME, A::REVERSE, 1, 0, 1, 1, {5}, {1}},
        Mapping{"clamp", A::APP_INIT, A::CLAMP, 1, 0, 0, 2, {0, 3}, {0, 2}},
        Mapping{"clamp before the range", A::APP_TIME, A::CLAMP, 1, 0, 0, 2, {-1}, {0}},
        Mapping{"value 3 clamps", A::APP_INIT, 3, 1, 0, 0, 2, {0, 1.5f, 4}, {0, 1.5f, 2}},
        Mapping{"frequency 2", A::APP_INIT, A::LOOP, 2, 0, 0, 10, {1, 2, 3.5f}, {0, 2, 5}},
        Mapping{"phase 0.5", A::APP_INIT, A::LOOP, 1, 0.5f, 0, 2, {0, 1, 1.75f}, {0.5f, 1.5f, 0.25f}},
        Mapping{"the default key range", A::APP_TIME, A::CLAMP, 1, 0, FLT_MAX, -FLT_MAX, {1, 2}, {-FLT_MAX, -FLT_MAX}}),
    [](const ::testing::TestParamInfo<Mapping>& info) {
        // Test names may hold letters, digits and underscores and must be unique, so two texts
        // that differ in punctuation alone would clash.
        std::string name = info.param.what;
        for (char& ch : name) {
            // The cast is needed because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(NiTimeControllerTest, DefaultsAndTheAnimationSwitches)
{
    NiRefPtr<TestController> c = new TestController;
    // 12 is CLAMP (2 << 1) plus the active bit 8, with APP_TIME as 0.
    EXPECT_EQ(c->Flags(), 12u);
    EXPECT_EQ(c->GetAnimType(), NiTimeController::APP_TIME);
    EXPECT_EQ(c->GetCycleType(), NiTimeController::CLAMP);
    EXPECT_TRUE(c->IsActive());
    EXPECT_EQ(c->Frequency(), 1.0f);
    EXPECT_EQ(c->LoKeyTime(), FLT_MAX);
    EXPECT_EQ(c->HiKeyTime(), -FLT_MAX);
    EXPECT_EQ(c->StartTime(), -FLT_MAX);
    EXPECT_EQ(c->Target(), nullptr);

    c->SetAnimType(NiTimeController::APP_INIT);
    c->SetKeyRange(0.0f, 100.0f);
    // The first call sets the zero point at 2, so the next one at 5 gives key time 3.
    c->Advance(2.0f);
    c->Advance(5.0f);
    EXPECT_EQ(c->lastKeyTime, 3.0f);
    c->Advance(5.0f);  // the same time: nothing to do
    EXPECT_EQ(c->advances, 2);
    c->SetForceUpdate(true);
    c->Advance(5.0f);
    EXPECT_EQ(c->advances, 3);

    c->EndAnimation();
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(c->StartTime(), -FLT_MAX);
    EXPECT_EQ(c->LastTime(), -FLT_MAX);
    c->Advance(9.0f);
    EXPECT_EQ(c->advances, 3);

    // Beginning again restarts the count from the begin time's first call.
    c->BeginAnimation(20.0f);
    EXPECT_TRUE(c->IsActive());
    EXPECT_EQ(c->StartTime(), 20.0f);
    // The zero point is this first call at 21, not the begin time 20 that StartTime reports, so
    // 21.5 maps to 0.5.
    c->Advance(21.0f);
    EXPECT_EQ(c->lastKeyTime, 0.0f);
    c->Advance(21.5f);
    EXPECT_EQ(c->lastKeyTime, 0.5f);
    EXPECT_EQ(c->StartTime(), 20.0f);
}

TEST(NiTimeControllerTest, BindingMovesTheControllerBetweenChainsOnce)
{
    NiRefPtr<TestNamed> a = new TestNamed("a");
    NiRefPtr<TestNamed> b = new TestNamed("b");
    // A plain pointer: once bound, the chain holds the one reference to the controller.
    auto* c = new TestController;
    c->BindTarget(a.Get());
    EXPECT_EQ(a->ControllerHead(), c);
    EXPECT_EQ(c->Target(), a.Get());
    EXPECT_EQ(c->RefCount(), 1u);

    c->BindTarget(a.Get());  // the current target: nothing changes
    EXPECT_EQ(NiTimeController::ChainLength(a->ControllerHead()), 1u);
    EXPECT_EQ(c->RefCount(), 1u);

    // A target that already lists the controller does not list it twice.
    b->PushController(c);
    // Listing it in b first keeps it alive when a drops it; the other order would release the last
    // reference.
    EXPECT_EQ(c->RefCount(), 2u);
    a->DropController(c);
    c->BindTarget(b.Get());
    EXPECT_EQ(NiTimeController::ChainLength(b->ControllerHead()), 1u);
    EXPECT_EQ(c->RefCount(), 1u);
    EXPECT_EQ(a->ControllerHead(), nullptr);

    auto* d = new TestController;
    d->BindTarget(a.Get());
    d->BindTarget(b.Get());
    EXPECT_EQ(a->ControllerHead(), nullptr);
    EXPECT_EQ(b->ControllerHead(), d);
    EXPECT_EQ(d->Next(), c);

    // Leaving the last chain without a new target releases the controller.
    const uint32_t before = NiRefObject::LiveObjectCount();
    // The pointer d must not be used after this call, since the chain held its last reference.
    d->BindTarget(nullptr);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before - 1);
    EXPECT_EQ(b->ControllerHead(), c);
}

TEST(NiTimeControllerTest, DuplicatesRetargetToTheCopiedObjects)
{
    NiRefPtr<TestNamed> owner = new TestNamed;  // copies get no name by default
    auto* first = new TestController;
    first->SetKeyRange(1.0f, 2.0f);
    first->BindTarget(owner.Get());
    auto* second = new TestController;
    second->SetCycleType(NiTimeController::REVERSE);
    second->SetFrequency(3.0f);
    second->BindTarget(owner.Get());
    // Leaves a last time of 4 for the copy to carry over; the key time itself is not used.
    second->MapToKeyTime(4.0f);

    NiRefPtr<NiObject> copy = owner->Duplicate();
    auto* named = NiKindCast<TestNamed>(copy.Get());
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(NiTimeController::ChainLength(named->ControllerHead()), 2u);
    for (NiTimeController* c = named->ControllerHead(); c != nullptr; c = c->Next()) {
        EXPECT_EQ(c->Target(), named);
        EXPECT_NE(c, first);
        EXPECT_NE(c, second);
    }
    // The second controller was bound last, so it heads the chain, and the copies keep that order.
    const NiTimeController* secondCopy = named->ControllerHead();
    EXPECT_EQ(secondCopy->GetCycleType(), NiTimeController::REVERSE);
    EXPECT_EQ(secondCopy->Frequency(), 3.0f);
    EXPECT_EQ(secondCopy->LastTime(), 4.0f);
    EXPECT_EQ(secondCopy->Next()->LoKeyTime(), 1.0f);
    EXPECT_TRUE(named->IsSameAs(owner.Get()));

    // A controller copied without its target gets none; it joins a chain by binding.
    NiRefPtr<NiObject> lone = first->Duplicate();
    auto* loneController = NiKindCast<TestController>(lone.Get());
    ASSERT_NE(loneController, nullptr);
    EXPECT_EQ(loneController->Target(), nullptr);
    EXPECT_EQ(NiTimeController::ChainLength(owner->ControllerHead()), 2u);
}

TEST(NiTimeControllerTest, TheRecordHoldsNoTimingState)
{
    NiRegisterCoreClasses();
    auto make = [](bool advanced) {
        NiRefPtr<TestNamed> owner = new TestNamed("o");
        auto* c = new TestController;
        c->SetFlags(uint16_t(0x20 | 2 << 1 | 1));  // a subclass bit, CLAMP, APP_INIT, inactive
        c->SetFrequency(1.5f);
        c->SetPhase(-0.25f);
        c->SetKeyRange(0.0f, 8.0f);
        c->BindTarget(owner.Get());
        // Runs a short animation to leave timing state behind, then sets the flags again, so that
        // timing is the one thing that could differ between the two records.
        if (advanced) {
            c->BeginAnimation(1.0f);
            c->MapToKeyTime(3.0f);
            c->EndAnimation();
            c->SetFlags(uint16_t(0x20 | 2 << 1 | 1));
        }
        return owner;
    };
    // The temporary owner lives until the end of the full expression, so the plain pointer stays
    // valid during the save.
    const std::vector<uint8_t> quiet = SaveToBytes({make(false).Get()});
    const std::vector<uint8_t> advanced = SaveToBytes({make(true).Get()});
    EXPECT_EQ(quiet, advanced);

    NifBytes expected;
    // The named object's controller link is 1 and the controller's target link is 0, so the two
    // records refer to each other by object number.
    expected.Header(2)
        .Str("TestNamed").Str("o").U32(0xFFFFFFFFu).U32(1).U32(0).U32(0)
        .Str("TestController").U32(0xFFFFFFFFu).U16(0x25).F32(1.5f).F32(-0.25f).F32(0.0f).F32(8.0f).U32(0)
        .U32(1).U32(0);
    EXPECT_EQ(quiet, expected.bytes);

    // The owner below is a plain pointer, so the stream that loaded it stays in scope for the rest
    // of the test.
    NiStream stream;
    ASSERT_TRUE(stream.ReadFromMemory(quiet.data(), uint32_t(quiet.size())));
    auto* owner = NiKindCast<TestNamed>(stream.TopLevelAt(0));
    ASSERT_NE(owner, nullptr);
    const NiTimeController* c = owner->ControllerHead();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Flags(), 0x25u);
    EXPECT_EQ(c->StartTime(), -FLT_MAX);
    EXPECT_EQ(c->LastTime(), -FLT_MAX);
    EXPECT_EQ(SaveToBytes({owner}), quiet);
}

TEST(NiTimeControllerTest, SamenessIgnoresTheActiveBitAndTheTimes)
{
    NiRefPtr<TestController> a = new TestController;
    NiRefPtr<TestController> b = new TestController;
    b->SetActive(false);
    b->MapToKeyTime(3.0f);
    EXPECT_TRUE(a->IsSameAs(b.Get()));
    b->SetCycleType(NiTimeController::LOOP);
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    // Put back so that the phase is the next single difference.
    b->SetCycleType(NiTimeController::CLAMP);
    b->SetPhase(1.0f);
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    b->SetPhase(0.0f);
    NiRefPtr<TestNamed> owner = new TestNamed;
    b->BindTarget(owner.Get());
    EXPECT_FALSE(a->IsSameAs(b.Get()));  // one has a target, the other none
}
