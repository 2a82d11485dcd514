// The particle-system controller and its modifiers: where particles stand, how
// many are born and when they die, records kept in step with the data, a seed
// that repeats a run, the bound, the order the modifier chain hears of things,
// moving a modifier and the reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/animation/NiParticleSystemController.h"
#include "engine/animation/tests/NiAnimationTestSupport.h"
#include "engine/core/NiNode.h"
#include "engine/geometry/NiParticles.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;

// A scene root holding particles of the given capacity (none live) driven by a
// controller whose key range lets every time of the tests through, and an
// emitter node at (1, 2, 3).
struct ParticleScene {
    explicit ParticleScene(uint16_t capacity)
    {
        data = new NiParticlesData(capacity, new NiVec3[capacity], nullptr, new NiFloatRgba[capacity]);
        data->SetActiveParticleCount(0);
        particles = new NiParticles(data.Get());
        emitter = new NiNode;
        emitter->AssignName("Emitter");
        emitter->SetLocalTranslate(NiVec3(1, 2, 3));
        root->AddChild(emitter.Get());
        root->AddChild(particles.Get());
        system = new NiParticleSystemController;
        system->SetKeyRange(0.0f, 100.0f);
        system->SetEmitTimes(0.0f, 50.0f);
        system->SetLifetime(100.0f);
        system->BindTarget(particles.Get());
    }
    // Ticks the scene at t0, t0 + step, ... for count steps; the births of each.
    std::vector<int> Run(float t0, float step, int count)
    {
        std::vector<int> births;
        for (int i = 0; i < count; ++i) {
            const int before = data->ActiveParticleCount();
            root->Tick(t0 + step * float(i));
            births.push_back(data->ActiveParticleCount() - before);
        }
        return births;
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> emitter;
    NiRefPtr<NiParticlesData> data;
    NiRefPtr<NiParticles> particles;
    NiRefPtr<NiParticleSystemController> system;
};

// Writes what it hears into a shared log, with the live count at the time, then
// passes the call on.
class RecordingModifier : public NiParticleModifier {
public:
    RecordingModifier(std::string name, std::vector<std::string>& log) : m_kName(std::move(name)), m_kLog(log) {}

    void ApplyToParticle(uint16_t particle, float dt) override
    {
        Note("apply", particle);
        NiParticleModifier::ApplyToParticle(particle, dt);
    }
    void ParticleAdded(uint16_t particle) override
    {
        Note("added", particle);
        NiParticleModifier::ParticleAdded(particle);
    }
    void ParticleRemoved(uint16_t particle) override
    {
        Note("removed", particle);
        NiParticleModifier::ParticleRemoved(particle);
    }

private:
    void Note(const char* what, uint16_t particle)
    {
        const NiParticlesData* data = Controller() != nullptr ? Controller()->TargetData() : nullptr;
        m_kLog.push_back(m_kName + " " + what + " " + std::to_string(particle) + " of " +
                         std::to_string(data != nullptr ? data->ActiveParticleCount() : -1));
    }

    std::string m_kName;
    std::vector<std::string>& m_kLog;
};

// Every live particle stands at origin + its velocity x its age, and its record
// names its slot.
void ExpectInStep(ParticleScene& s, const NiVec3& origin)
{
    for (uint16_t i = 0; i < s.data->ActiveParticleCount(); ++i) {
        const NiParticleRecord r = s.system->Record(i);
        EXPECT_EQ(r.vertex, i);
        EXPECT_LT(r.age, r.lifetime);
        ExpectNear(s.data->Vertices()[i], origin.Add(r.velocity.Scale(r.age)), 1e-4f);
    }
}

class NiParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllClasses(); }
};

}  // namespace

TEST_F(NiParticleSystemTest, WithoutSpreadParticlesStandAtTheEmitterPlusVelocityTimesAge)
{
    ParticleScene s(100);
    s.system->SetEmitter(s.emitter.Get());
    s.system->SetBirthRate(4.0f);
    s.system->SetSpeed(2.0f);
    s.system->SetDirection(kHalfPi, kHalfPi);  // along +y
    s.system->SetInitialSize(0.5f);
    s.system->SetInitialColor(NiFloatRgba(1, 0, 0, 1));
    s.Run(0.0f, 0.25f, 5);  // births at 0.25, 0.5, 0.75, 1.0
    ASSERT_EQ(s.data->ActiveParticleCount(), 4u);
    // The first, born at 0.25, is 0.75 s old: (1, 2, 3) + (0, 2, 0) x 0.75.
    ExpectNear(s.data->Vertices()[0], NiVec3(1, 3.5f, 3), 1e-4f);
    ExpectNear(s.system->Record(0).velocity, NiVec3(0, 2, 0), 1e-4f);
    EXPECT_EQ(s.system->Record(0).age, 0.75f);
    EXPECT_EQ(s.data->Sizes()[3], 0.5f);
    EXPECT_EQ(s.data->Colors()[3], NiFloatRgba(1, 0, 0, 1));
    ExpectInStep(s, NiVec3(1, 2, 3));
}

TEST_F(NiParticleSystemTest, BirthsFollowRateTimesTimeOnlyBetweenStartAndStop)
{
    const struct {
        float start, stop;
        uint16_t capacity;
        std::vector<int> births;  // per tick at 0, 0.25, 0.5, ...
    } cases[] = {
        // 10 a second over 0.25 s is 2.5: 2 with 0.5 carried, then 3, 2, 3.
        {0.0f, 50.0f, 100, {0, 2, 3, 2, 3, 2, 3}},
        // Nothing before 0.75 or after 1.25 (the carry runs on within).
        {0.75f, 1.25f, 100, {0, 0, 0, 2, 3, 2, 0, 0}},
        // A full data takes no births.
        {0.0f, 50.0f, 6, {0, 2, 3, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        ParticleScene s(c.capacity);
        s.system->SetEmitTimes(c.start, c.stop);
        s.system->SetBirthRate(10.0f);
        EXPECT_EQ(s.system->EmitStartTime(), c.start);
        EXPECT_EQ(s.system->EmitStopTime(), c.stop);
        EXPECT_EQ(s.Run(0.0f, 0.25f, int(c.births.size())), c.births) << c.start << " " << c.capacity;
    }
}

TEST_F(NiParticleSystemTest, EachParticleDiesAtItsLifetimeAndRecordsStayInStep)
{
    ParticleScene s(100);
    s.system->SetBirthRate(4.0f);  // one a tick
    s.system->SetLifetime(1.0f);
    s.system->SetSpeed(1.0f);      // along +z, from the particles' own origin
    const std::vector<int> live = {0, 1, 2, 3, 4, 4, 4, 4};
    for (size_t i = 0; i < live.size(); ++i) {
        s.root->Tick(0.25f * float(i));
        // From 1.25 on, the one born a second earlier reaches 1.0 and goes.
        EXPECT_EQ(s.data->ActiveParticleCount(), live[i]) << i;
        ExpectInStep(s, NiVec3::ZERO);
    }
    // The oldest left is 0.75 s old, the newest 0: a removal moved the last into
    // the gap, so the ages are not in slot order but the set is.
    std::vector<float> ages;
    for (uint16_t i = 0; i < 4; ++i) {
        ages.push_back(s.system->Record(i).age);
    }
    std::sort(ages.begin(), ages.end());
    EXPECT_EQ(ages, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));

    // A key time that steps back (a loop wrapping) ages nothing.
    s.system->SetCycleType(NiTimeController::LOOP);
    s.system->SetKeyRange(0.0f, 2.0f);
    const float before = s.system->Record(0).age;
    s.root->Tick(2.5f);  // key time 0.5, back from 1.75
    EXPECT_EQ(s.system->Record(0).age, before);
}

TEST_F(NiParticleSystemTest, ARemovalMovesTheLastRecordWithItsParticle)
{
    ParticleScene s(10);
    s.system->SetBirthRate(12.0f);  // three at 0.25
    s.system->SetSpeed(1.0f);
    s.Run(0.0f, 0.25f, 2);
    ASSERT_EQ(s.data->ActiveParticleCount(), 3u);
    int tags[3];
    for (uint16_t i = 0; i < 3; ++i) {
        s.system->SetUserPointer(i, &tags[i]);
        s.data->Vertices()[i] = NiVec3(float(i), 0, 0);
        s.system->SetVelocity(i, NiVec3(0, float(i), 0));
    }
    s.system->RemoveParticle(0);
    ASSERT_EQ(s.data->ActiveParticleCount(), 2u);
    EXPECT_EQ(s.system->UserPointer(0), &tags[2]);
    EXPECT_EQ(s.system->Record(0).vertex, 0u);
    ExpectNear(s.system->Record(0).velocity, NiVec3(0, 2, 0));
    ExpectNear(s.data->Vertices()[0], NiVec3(2, 0, 0));
    EXPECT_EQ(s.system->UserPointer(1), &tags[1]);
    EXPECT_EQ(s.system->UserPointer(2), nullptr);  // the freed slot is cleared
    // The last live one only lowers the count; past it nothing changes.
    s.system->RemoveParticle(1);
    s.system->RemoveParticle(5);
    EXPECT_EQ(s.data->ActiveParticleCount(), 1u);
    EXPECT_EQ(s.system->UserPointer(0), &tags[2]);
}

TEST_F(NiParticleSystemTest, OneSeedRepeatsARun)
{
    auto run = [](unsigned seed) {
        ParticleScene s(50);
        s.system->SetBirthRate(8.0f);
        s.system->SetSpeed(3.0f);
        s.system->SetSpread(0.7f);
        std::srand(seed);
        s.Run(0.0f, 0.25f, 6);
        return std::vector<NiVec3>(s.data->Vertices(), s.data->Vertices() + s.data->ActiveParticleCount());
    };
    const std::vector<NiVec3> first = run(7);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(NiParticleSystemTest, TheBoundFollowsTheEmitterOrIsRefitted)
{
    ParticleScene s(10);
    s.system->SetEmitter(s.emitter.Get());
    s.system->SetFollowsEmitter(true);
    s.system->SetBirthRate(4.0f);
    s.Run(0.0f, 0.25f, 2);
    EXPECT_EQ(s.particles->BoundFollow(), s.emitter.Get());
    // Following particles start at the emitter's origin, in its frame.
    ExpectNear(s.data->Vertices()[0], NiVec3::ZERO);

    // Without the flag the bound is refitted over the live ones: at (0,0,0.5) and
    // (0,0,0) (speed 2 along +z, ages 0.25 and 0) from the particles' origin.
    ParticleScene r(10);
    r.system->SetBirthRate(4.0f);
    r.system->SetSpeed(2.0f);
    r.particles->SetBoundFollow(r.emitter.Get());
    r.Run(0.0f, 0.25f, 3);
    EXPECT_EQ(r.particles->BoundFollow(), nullptr);
    EXPECT_TRUE(r.data->Bound().Equals(NiEnclosingSphere(NiVec3(0, 0, 0.25f), 0.25f)));
    // The emitter named but not followed: births at its place.
    r.system->SetEmitter(r.emitter.Get());
    r.root->Tick(0.75f);
    ExpectNear(r.data->Vertices()[2], NiVec3(1, 2, 3));
    EXPECT_EQ(r.particles->BoundFollow(), nullptr);
}

TEST_F(NiParticleSystemTest, AChainOfTwoHearsAddedApplyRemovedInOrder)
{
    std::vector<std::string> log;
    ParticleScene s(10);
    s.system->SetBirthRate(4.0f);
    s.system->SetLifetime(0.5f);
    NiRefPtr<RecordingModifier> a = new RecordingModifier("A", log);
    NiRefPtr<RecordingModifier> b = new RecordingModifier("B", log);
    a->AttachToController(s.system.Get());
    b->AttachToController(s.system.Get());
    ASSERT_EQ(s.system->ModifierHead(), a.Get());
    ASSERT_EQ(a->Next(), b.Get());

    // 0.25: one born; 0.5: it moves, one born; 0.75: both move, the first (0.5 s
    // old) goes while two are live, one born.
    s.Run(0.0f, 0.25f, 4);
    const std::vector<std::string> expected = {
        "A added 0 of 1",  "B added 0 of 1",                                      // 0.25
        "A apply 0 of 1",  "B apply 0 of 1",  "A added 1 of 2", "B added 1 of 2",  // 0.5
        "A apply 0 of 2",  "B apply 0 of 2",  "A apply 1 of 2", "B apply 1 of 2",  // 0.75
        "A removed 0 of 2", "B removed 0 of 2", "A added 1 of 2", "B added 1 of 2",
    };
    EXPECT_EQ(log, expected);

    // Moved, B hears only its new controller.
    ParticleScene other(10);
    other.system->SetBirthRate(4.0f);
    b->MoveToController(other.system.Get());
    EXPECT_EQ(b->Controller(), other.system.Get());
    EXPECT_EQ(a->Next(), nullptr);
    EXPECT_EQ(other.system->ModifierHead(), b.Get());
    log.clear();
    s.root->Tick(1.0f);
    for (const std::string& line : log) {
        EXPECT_EQ(line[0], 'A') << line;
    }
    log.clear();
    other.Run(0.0f, 0.25f, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"B added 0 of 1"}));
}

TEST_F(NiParticleSystemTest, AForcedResetRemovesEveryLiveParticleBeforeTheCountIsZero)
{
    std::vector<std::string> log;
    ParticleScene s(10);
    s.system->SetBirthRate(12.0f);  // three a tick
    NiRefPtr<RecordingModifier> a = new RecordingModifier("A", log);
    a->AttachToController(s.system.Get());
    s.Run(0.0f, 0.25f, 2);
    ASSERT_EQ(s.data->ActiveParticleCount(), 3u);
    log.clear();
    s.system->ResetParticleSystem();
    EXPECT_EQ(log, (std::vector<std::string>{"A removed 0 of 3", "A removed 1 of 3", "A removed 2 of 3"}));
    EXPECT_EQ(s.data->ActiveParticleCount(), 0u);
    // Emission starts afresh: the next tick is a first update.
    s.root->Tick(5.0f);
    EXPECT_EQ(s.data->ActiveParticleCount(), 0u);
}

TEST_F(NiParticleSystemTest, TheControllerLeavesItsModifiersAttachedToNone)
{
    std::vector<std::string> log;
    NiRefPtr<RecordingModifier> a = new RecordingModifier("A", log);
    {
        ParticleScene s(4);
        a->AttachToController(s.system.Get());
        a->AttachToController(s.system.Get());  // once only
        EXPECT_EQ(a->Next(), nullptr);
    }
    EXPECT_EQ(a->Controller(), nullptr);
    EXPECT_EQ(a->RefCount(), 1u);
}

TEST_F(NiParticleSystemTest, ACopyEmitsFromTheCopiedEmitterAndStartsEmpty)
{
    ParticleScene s(10);
    s.system->SetEmitter(s.emitter.Get());
    s.system->SetBirthRate(4.0f);
    s.system->SetSpread(0.25f);
    s.Run(0.0f, 0.25f, 2);
    NiRefPtr<NiObject> copy = s.root->Duplicate();
    auto* root = NiKindCast<NiNode>(copy.Get());
    ASSERT_NE(root, nullptr);
    auto* particles = NiKindCast<NiParticles>(root->ChildAt(1));
    ASSERT_NE(particles, nullptr);
    auto* system = NiKindCast<NiParticleSystemController>(particles->ControllerHead());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Emitter(), root->ChildAt(0));
    EXPECT_EQ(system->Spread(), 0.25f);
    EXPECT_EQ(system->RecordCount(), 0u);
    // Emitters compare by name: copies are unnamed until named alike.
    EXPECT_FALSE(system->IsSameAs(s.system.Get()));
    root->ChildAt(0)->AssignName("Emitter");
    EXPECT_TRUE(system->IsSameAs(s.system.Get()));
}
