// Emits, moves and kills the particles of its target NiParticles. Each update at
// key time k (dt = k - the previous k, 0 on the first update and when k steps
// back, as a wrapped loop does): every live particle ages by dt, moves by
// velocity x dt and goes through the modifier chain; one whose age reached its
// lifetime is removed; then, while k lies within the emitter's start and stop
// times, rate x dt births (the fraction carried to the next update) take the
// free slots: at the emitter, with the initial speed along the direction given by
// declination (from +z) and planar angle (about z from +x), each turned by up to
// the spread at random (the C library's rand, so a seed repeats a run). Last, the
// bound: with the follow flag and an emitter the particles' bound follows the
// emitter, else the data's bound is refitted over the live particles (the sphere
// through the corners of their box, so the fit rides on the motion pass).
//
// One record per particle slot (velocity, age, lifetime, user pointer, vertex
// index) moves with the data when a particle is removed. Records and modifiers
// are not streamed: a loaded system starts empty. In a file, after the controller
// part: emitter start, stop, birth rate, lifetime, speed, declination, planar
// angle, spread, size (f32), colour (4 f32), the emitter's link id, the follow
// flag (u8).
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "engine/animation/NiParticleModifier.h"
#include "engine/core/NiAVObject.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"
#include "engine/core/NiVec3.h"

class NiParticles;
class NiParticlesData;

// What the controller keeps of one particle slot.
struct NiParticleRecord {
    NiVec3 velocity;
    float age = 0.0f;
    float lifetime = 0.0f;
    void* user = nullptr;  // one pointer for a modifier's own use
    uint16_t vertex = 0;   // the particle's index in the data
};

class NiParticleSystemController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiParticleSystemController() = default;
    // Releases the modifier chain; its modifiers are then attached to none.
    ~NiParticleSystemController() override;

    float EmitStartTime() const { return m_fEmitStart; }
    float EmitStopTime() const { return m_fEmitStop; }
    void SetEmitTimes(float start, float stop)
    {
        m_fEmitStart = start;
        m_fEmitStop = stop;
    }
    float BirthRate() const { return m_fBirthRate; }
    void SetBirthRate(float perSecond) { m_fBirthRate = perSecond; }
    float Lifetime() const { return m_fLifetime; }
    void SetLifetime(float seconds) { m_fLifetime = seconds; }
    float Speed() const { return m_fSpeed; }
    void SetSpeed(float speed) { m_fSpeed = speed; }
    float Declination() const { return m_fDeclination; }
    float PlanarAngle() const { return m_fPlanarAngle; }
    void SetDirection(float declination, float planarAngle)
    {
        m_fDeclination = declination;
        m_fPlanarAngle = planarAngle;
    }
    float Spread() const { return m_fSpread; }
    void SetSpread(float angle) { m_fSpread = angle; }
    float InitialSize() const { return m_fSize; }
    void SetInitialSize(float size) { m_fSize = size; }
    const NiFloatRgba& InitialColor() const { return m_kColor; }
    void SetInitialColor(const NiFloatRgba& color) { m_kColor = color; }
    // The emitter while it stands in the target's scene (not held, as it may be an
    // ancestor of the particles); null: the particles' own origin.
    NiAVObject* Emitter() const;
    void SetEmitter(NiAVObject* emitter) { m_pkEmitter = emitter; }
    bool FollowsEmitter() const { return m_bFollow; }
    void SetFollowsEmitter(bool follow) { m_bFollow = follow; }

    // The target's particles and their data (null when the target is none).
    NiParticles* TargetParticles() const;
    NiParticlesData* TargetData() const;
    // One record per slot of the data (sized at the first update). The fields
    // are kept side by side, field by field, so motion runs over packed arrays.
    uint16_t RecordCount() const { return uint16_t(m_kAges.size()); }
    NiParticleRecord Record(uint16_t slot) const
    {
        return {m_kVelocities[slot], m_kAges[slot], m_kLifetimes[slot], m_kUsers[slot], m_kVertices[slot]};
    }
    void* UserPointer(uint16_t slot) const { return m_kUsers[slot]; }
    void SetUserPointer(uint16_t slot, void* user) { m_kUsers[slot] = user; }
    void SetVelocity(uint16_t slot, const NiVec3& velocity) { m_kVelocities[slot] = velocity; }
    NiParticleModifier* ModifierHead() const { return m_spModifiers.Get(); }

    void Advance(float time) override;
    bool TargetIsAVObject() const override;
    // Tells the chain, then moves the last live particle and its record into the
    // slot; an index at or past the live count changes nothing.
    void RemoveParticle(uint16_t particle);
    // The chain hears of every live particle's removal, then no particle is live
    // and emission starts afresh.
    void ResetParticleSystem();

    // A copy has the same settings, no modifiers and no records; it emits from
    // the emitter's copy when that was copied along.
    NiObject* MakeCopy() override;
    void FixUpCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The settings, and both without an emitter or both with one of one name.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    friend class NiParticleModifier;  // joins and leaves the chain
    void AppendModifier(NiParticleModifier* modifier);
    void DropModifier(NiParticleModifier* modifier);

    // The box of the live particles, grown point by point.
    struct Box {
        NiVec3 lo{FLT_MAX, FLT_MAX, FLT_MAX};
        NiVec3 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
        void Take(const NiVec3& p)
        {
            lo = NiVec3(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
            hi = NiVec3(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
        }
        void TakeAll(const NiVec3* points, uint16_t count);
    };
    // True when a particle reached its lifetime; box takes the moved particles.
    // The modifier chain sees each particle once all have moved (and may move
    // them: the box is then taken afresh).
    bool AgeAndMove(NiParticlesData& data, float dt, Box& box);
    void RemoveExpired(NiParticlesData& data);
    void Emit(NiParticles& particles, NiParticlesData& data, float dt, Box& box);
    NiVec3 EmitterOrigin(const NiParticles& particles) const;
    NiVec3 BirthVelocity() const;
    void UpdateBound(NiParticles& particles, NiParticlesData& data, const Box& box);

    float m_fEmitStart = 0.0f;
    float m_fEmitStop = 0.0f;
    float m_fBirthRate = 0.0f;
    float m_fLifetime = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fDeclination = 0.0f;
    float m_fPlanarAngle = 0.0f;
    float m_fSpread = 0.0f;
    float m_fSize = 1.0f;
    NiFloatRgba m_kColor{1.0f, 1.0f, 1.0f, 1.0f};
    NiAVObject* m_pkEmitter = nullptr;  // raw: read only once found in the target's scene
    bool m_bFollow = false;

    NiRefPtr<NiParticleModifier> m_spModifiers;
    void ResizeRecords(uint16_t slots);
    void StoreRecord(uint16_t slot, const NiParticleRecord& record);

    std::vector<NiVec3> m_kVelocities;
    std::vector<float> m_kAges;
    std::vector<float> m_kLifetimes;
    std::vector<void*> m_kUsers;
    std::vector<uint16_t> m_kVertices;
    float m_fBirthCarry = 0.0f;
    float m_fPreviousKeyTime = 0.0f;
    bool m_bHasPreviousKeyTime = false;
};
NI_REGISTER_STREAM_CLASS(NiParticleSystemController)
