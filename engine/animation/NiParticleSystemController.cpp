/*
 * Runs a particle system on its target's particle data: each Advance that passes the gate ages and
 * moves the live particles, removes the expired, emits new ones and sets the bound. Live particles
 * fill the slots from 0 up to the active count without gaps, and the record arrays share those
 * slot numbers, so a removal or birth changes data and records together. One Box passes through
 * the steps and gathers the positions from which UpdateBound makes the sphere. The modifier chain
 * hears of each particle moved, added or removed. The rest copies, streams and compares the
 * settings.
 */
#include "engine/animation/NiParticleSystemController.h"

#include <cmath>
#include <cstdlib>

#include "engine/animation/NiControllerSupport.h"
#include "engine/core/NiChain.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiParticles.h"

NI_IMPLEMENT_TYPE_RECORD(NiParticleSystemController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(NiParticleSystemController)

NiParticleSystemController::~NiParticleSystemController()
{
    // The back pointers are not counted, so a modifier that someone else still holds would
    // otherwise point at a destroyed controller.
    for (NiParticleModifier* m = m_spModifiers.Get(); m != nullptr; m = m->Next()) {
        m->m_pkController = nullptr;
    }
    NiReleaseChain(m_spModifiers, &NiParticleModifier::m_spNext);
}

NiAVObject* NiParticleSystemController::Emitter() const
{
    return NiObjectInTargetScene(*this, m_pkEmitter);
}

NiParticles* NiParticleSystemController::TargetParticles() const
{
    return NiKindCast<NiParticles>(m_pTarget);
}

NiParticlesData* NiParticleSystemController::TargetData() const
{
    NiParticles* particles = TargetParticles();
    return particles != nullptr ? NiKindCast<NiParticlesData>(particles->ModelData()) : nullptr;
}

bool NiParticleSystemController::TargetIsAVObject() const
{
    return NiTargetsAVObject(*this);
}

// ---- Modifier chain -----------------------------------------------------------------

void NiParticleSystemController::AppendModifier(NiParticleModifier* modifier)
{
    NiRefPtr<NiParticleModifier>* end = &m_spModifiers;
    while (*end) {
        end = &(*end)->m_spNext;
    }
    *end = modifier;
    modifier->m_pkController = this;
}

void NiParticleSystemController::DropModifier(NiParticleModifier* modifier)
{
    for (NiRefPtr<NiParticleModifier>* at = &m_spModifiers; *at; at = &(*at)->m_spNext) {
        if (at->Get() == modifier) {
            NiRefPtr<NiParticleModifier> held = modifier;  // the caller may hold no other reference
            *at = modifier->m_spNext;
            modifier->m_spNext = nullptr;
            modifier->m_pkController = nullptr;
            return;
        }
    }
}

// ---- Update -------------------------------------------------------------------------

void NiParticleSystemController::Advance(float time)
{
    float keyTime = 0.0f;
    if (!NiPassAdvanceGate(*this, time, keyTime)) {
        return;
    }
    // A key time that steps back (a wrapped loop) ages nothing.
    float dt = m_bHasPreviousKeyTime ? keyTime - m_fPreviousKeyTime : 0.0f;
    // Written as a negation so that a NaN gives 0 as well. In a loop, a step from 1.9 to 0.1 gives
    // -1.8 and so 0.
    if (!(dt > 0.0f)) {
        dt = 0.0f;
    }
    // Stored before the data is checked, so time spent without usable data is not made up for in
    // one large step later.
    m_fPreviousKeyTime = keyTime;
    m_bHasPreviousKeyTime = true;

    NiParticles* particles = TargetParticles();
    NiParticlesData* data = TargetData();
    if (data == nullptr || data->Vertices() == nullptr) {
        return;
    }
    // AgeAndMove indexes the records by particle without checks, so they need a slot per vertex
    // first.
    if (RecordCount() != data->VertexCount()) {
        ResizeRecords(data->VertexCount());
    }
    Box box;
    if (AgeAndMove(*data, dt, box)) {
        RemoveExpired(*data);
        box = Box();
        box.TakeAll(data->Vertices(), data->ActiveParticleCount());
    }
    // Both ends of the window count. Births come after ageing, so AgeAndMove first reaches a new
    // particle in the next step.
    if (keyTime >= m_fEmitStart && keyTime <= m_fEmitStop) {
        Emit(*particles, *data, dt, box);
    }
    UpdateBound(*particles, *data, box);
    data->BumpRevision();
}

void NiParticleSystemController::Box::TakeAll(const NiVec3* points, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        Take(points[i]);
    }
}

namespace {

// Blocks of a fixed length, which the compiler turns into vector code.
constexpr uint32_t kBlockFloats = 96;  // 32 vectors of three floats
constexpr uint32_t kBlockAges = 64;

// p += v x dt over n floats; lo and hi take the block's floats lane by lane
// (twelve lanes: four vectors of x, y, z side by side).
template <bool Whole>
void MoveRun(float* __restrict p, const float* __restrict v, float dt, uint32_t n, float* __restrict lo,
             float* __restrict hi)
{
    const uint32_t count = Whole ? kBlockFloats : n;
    for (uint32_t i = 0; i < count; ++i) {
        p[i] += v[i] * dt;
    }
    if constexpr (Whole) {
        for (uint32_t i = 0; i < kBlockFloats; i += 12) {
            for (uint32_t k = 0; k < 12; ++k) {
                lo[k] = p[i + k] < lo[k] ? p[i + k] : lo[k];
                hi[k] = p[i + k] > hi[k] ? p[i + k] : hi[k];
            }
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t k = i % 3;
            lo[k] = p[i] < lo[k] ? p[i] : lo[k];
            hi[k] = p[i] > hi[k] ? p[i] : hi[k];
        }
    }
}

// a += dt over n ages; true when one reached its lifetime.
template <bool Whole>
bool AgeRun(float* __restrict a, const float* __restrict life, float dt, uint32_t n)
{
    const uint32_t count = Whole ? kBlockAges : n;
    int expired = 0;
    // No early exit on the first expired particle: the ages after it must still grow.
    for (uint32_t i = 0; i < count; ++i) {
        a[i] += dt;
        expired |= a[i] >= life[i] ? 1 : 0;
    }
    return expired != 0;
}

}  // namespace

bool NiParticleSystemController::AgeAndMove(NiParticlesData& data, float dt, Box& box)
{
    const uint16_t live = data.ActiveParticleCount();
    bool expired = false;
    uint32_t i = 0;
    // 150 live particles make two blocks of 64 ages and a rest of 22; their 450 floats make four
    // blocks of 96 and a rest of 66.
    for (; i + kBlockAges <= live; i += kBlockAges) {
        // |= still calls AgeRun once expired is true; a short-circuit || would leave later blocks
        // unaged.
        expired |= AgeRun<true>(&m_kAges[i], &m_kLifetimes[i], dt, kBlockAges);
    }
    // Pointer sums rather than &m_kAges[i], since i may equal the array size when the rest is
    // empty.
    expired |= AgeRun<false>(m_kAges.data() + i, m_kLifetimes.data() + i, dt, live - i);

    static_assert(sizeof(NiVec3) == 3 * sizeof(float), "a vector is three packed floats");
    float* p = reinterpret_cast<float*>(data.Vertices());
    const float* v = reinterpret_cast<const float*>(m_kVelocities.data());
    const uint32_t floats = uint32_t(live) * 3;
    float lo[12];
    float hi[12];
    // Extreme start values, so the first position replaces them; with fewer than 32 particles
    // lanes 3 to 11 keep them and change nothing in the box below.
    for (uint32_t k = 0; k < 12; ++k) {
        lo[k] = FLT_MAX;
        hi[k] = -FLT_MAX;
    }
    uint32_t f = 0;
    for (; f + kBlockFloats <= floats; f += kBlockFloats) {
        MoveRun<true>(p + f, v + f, dt, kBlockFloats, lo, hi);
    }
    // The rest starts on a vector (blocks hold whole vectors): its lanes 0-2.
    MoveRun<false>(p + f, v + f, dt, floats - f, lo, hi);
    // Folds the twelve lanes into three axes: lane 7, with 7 % 3 == 1, goes to y.
    for (uint32_t k = 0; k < 12; ++k) {
        float* l = k % 3 == 0 ? &box.lo.x : k % 3 == 1 ? &box.lo.y : &box.lo.z;
        float* h = k % 3 == 0 ? &box.hi.x : k % 3 == 1 ? &box.hi.y : &box.hi.z;
        *l = lo[k] < *l ? lo[k] : *l;
        *h = hi[k] > *h ? hi[k] : *h;
    }

    // Modifiers run after the plain move and may shift positions, so the box is taken again.
    // Particles that just expired are still passed to them, since removal comes later.
    if (m_spModifiers) {
        for (uint16_t n = 0; n < live; ++n) {
            m_spModifiers->ApplyToParticle(n, dt);
        }
        box = Box();
        box.TakeAll(data.Vertices(), live);
    }
    return expired;
}

void NiParticleSystemController::RemoveExpired(NiParticlesData& data)
{
    // A removal moves the last live particle into the slot, which is then looked
    // at again.
    uint16_t i = 0;
    // The count is read anew each round because removals lower it. With four live and slot 1
    // expired, slot 3 moves into 1 and i stays 1, so the moved particle is tested too.
    while (i < data.ActiveParticleCount()) {
        if (m_kAges[i] >= m_kLifetimes[i]) {
            RemoveParticle(i);
        } else {
            ++i;
        }
    }
}

void NiParticleSystemController::RemoveParticle(uint16_t particle)
{
    NiParticlesData* data = TargetData();
    if (data == nullptr || particle >= data->ActiveParticleCount() || particle >= RecordCount()) {
        return;
    }
    if (m_spModifiers) {
        // Told first, while the index still means this particle; after the removal the last one
        // sits there.
        m_spModifiers->ParticleRemoved(particle);
    }
    const uint16_t last = uint16_t(data->ActiveParticleCount() - 1);
    data->RemoveParticle(particle);
    if (particle != last) {
        NiParticleRecord moved = Record(last);
        // The copied record still names its old slot as its vertex.
        moved.vertex = particle;
        StoreRecord(particle, moved);
    }
    // The freed slot goes back to a default record; if the last particle itself was removed, this
    // is the only record change.
    StoreRecord(last, NiParticleRecord());
}

void NiParticleSystemController::ResizeRecords(uint16_t slots)
{
    m_kVelocities.resize(slots);
    m_kAges.resize(slots);
    m_kLifetimes.resize(slots);
    m_kUsers.resize(slots);
    m_kVertices.resize(slots);
}

void NiParticleSystemController::StoreRecord(uint16_t slot, const NiParticleRecord& record)
{
    m_kVelocities[slot] = record.velocity;
    m_kAges[slot] = record.age;
    m_kLifetimes[slot] = record.lifetime;
    m_kUsers[slot] = record.user;
    m_kVertices[slot] = record.vertex;
}

void NiParticleSystemController::Emit(NiParticles& particles, NiParticlesData& data, float dt, Box& box)
{
    // The carry holds the fraction of a birth left over: at rate 25 and dt 0.1, wanted is 2.5,
    // giving 2 births and 0.5 carried; the next such step gives 3.
    const double wanted = double(m_fBirthRate) * dt + m_fBirthCarry;
    // Zero, negative, NaN and infinite amounts end here and clear the carry, so one bad value does
    // not spoil later steps.
    if (!(wanted > 0.0) || !std::isfinite(wanted)) {
        m_fBirthCarry = 0.0f;
        return;
    }
    const double whole = std::floor(wanted);
    m_fBirthCarry = float(wanted - whole);
    // A full data takes no births; those that find no slot are lost.
    const uint32_t room = uint32_t(data.VertexCount() - data.ActiveParticleCount());
    // Compared as double, since a count too large for 32 bits must not be cast.
    const uint32_t births = whole < double(room) ? uint32_t(whole) : room;
    const NiVec3 origin = EmitterOrigin(particles);
    // Every birth of this step starts at the same origin, so one Take covers them; without births
    // the origin must not stretch the bound.
    if (births > 0) {
        box.Take(origin);
    }
    for (uint32_t b = 0; b < births; ++b) {
        const uint16_t i = data.ActiveParticleCount();
        data.Vertices()[i] = origin;
        if (data.Colors() != nullptr) {
            data.Colors()[i] = m_kColor;
        }
        if (data.Sizes() != nullptr) {
            data.Sizes()[i] = m_fSize;
        }
        NiParticleRecord record;
        record.velocity = BirthVelocity();
        record.lifetime = m_fLifetime;
        record.vertex = i;
        StoreRecord(i, record);
        // Raised once the slot is filled and before ParticleAdded, so modifiers see a complete
        // live particle.
        data.SetActiveParticleCount(uint16_t(i + 1));
        if (m_spModifiers) {
            m_spModifiers->ParticleAdded(i);
        }
    }
}

NiVec3 NiParticleSystemController::EmitterOrigin(const NiParticles& particles) const
{
    // Following particles live in the emitter's frame: they start at its origin.
    const NiAVObject* emitter = Emitter();
    if (emitter == nullptr || m_bFollow) {
        return NiVec3::ZERO;
    }
    // The emitter's world place in the particles' model frame.
    const NiVec3 local = particles.WorldRotate().Transposed().MulVec(
        emitter->WorldTranslate().Subtract(particles.WorldTranslate()));
    // Undoes the world transform: translation taken off, rotation reversed by its transpose, then
    // scale divided out. Unrotated, an emitter 6 units off at scale 2 lands at 3. A zero scale
    // skips the division.
    const float scale = particles.WorldScale();
    return scale != 0.0f ? local.Scale(1.0f / scale) : local;
}

NiVec3 NiParticleSystemController::BirthVelocity() const
{
    float declination = m_fDeclination;
    float planar = m_fPlanarAngle;
    if (m_fSpread != 0.0f) {
        // Each angle turned by up to the spread either way.
        declination += m_fSpread * (2.0f * float(std::rand()) / float(RAND_MAX) - 1.0f);
        // rand() of 0 turns by -m_fSpread, RAND_MAX by +m_fSpread; this second draw lets the two
        // angles vary separately.
        planar += m_fSpread * (2.0f * float(std::rand()) / float(RAND_MAX) - 1.0f);
    }
    // Angles are in radians, declination measured from +z: 0 points along z, and a right angle
    // with planar 0 points along x.
    const float s = std::sin(declination);
    return NiVec3(s * std::cos(planar), s * std::sin(planar), std::cos(declination)).Scale(m_fSpeed);
}

void NiParticleSystemController::UpdateBound(NiParticles& particles, NiParticlesData& data, const Box& box)
{
    NiAVObject* emitter = Emitter();
    if (m_bFollow && emitter != nullptr) {
        particles.SetBoundFollow(emitter);
        return;
    }
    // The sphere through the box's corners holds every live particle; none live
    // gives the empty bound at the origin.
    NiEnclosingSphere bound;
    if (data.ActiveParticleCount() > 0) {
        // Centre and half diagonal: corners (0, 0, 0) and (2, 4, 4) give centre (1, 2, 2) and
        // radius 3.
        bound = NiEnclosingSphere(box.lo.Add(box.hi).Scale(0.5f), box.hi.Subtract(box.lo).Length() * 0.5f);
    }
    data.SetBound(bound);
    particles.SetBoundFollow(nullptr);
}

void NiParticleSystemController::ResetParticleSystem()
{
    NiParticlesData* data = TargetData();
    if (data != nullptr) {
        // The chain lets go of what it tied to each particle before the count drops.
        if (m_spModifiers) {
            // Calls the chain directly instead of RemoveParticle, which would shift particles
            // between slots during the loop.
            for (uint16_t i = 0; i < data->ActiveParticleCount(); ++i) {
                m_spModifiers->ParticleRemoved(i);
            }
        }
        data->SetActiveParticleCount(0);
    }
    const uint16_t slots = RecordCount();
    for (uint16_t i = 0; i < slots; ++i) {
        StoreRecord(i, NiParticleRecord());
    }
    m_fBirthCarry = 0.0f;
    // The next Advance then measures no step, so a restart at another key time does not age
    // particles by the gap.
    m_bHasPreviousKeyTime = false;
}

// ---- Copies and files ---------------------------------------------------------------

NiObject* NiParticleSystemController::MakeCopy()
{
    auto* copy = new NiParticleSystemController;
    CopyInto(copy);
    copy->m_fEmitStart = m_fEmitStart;
    copy->m_fEmitStop = m_fEmitStop;
    copy->m_fBirthRate = m_fBirthRate;
    copy->m_fLifetime = m_fLifetime;
    copy->m_fSpeed = m_fSpeed;
    copy->m_fDeclination = m_fDeclination;
    copy->m_fPlanarAngle = m_fPlanarAngle;
    copy->m_fSpread = m_fSpread;
    copy->m_fSize = m_fSize;
    copy->m_kColor = m_kColor;
    // Still the original's emitter; FixUpCopy exchanges it when the emitter was copied too.
    copy->m_pkEmitter = m_pkEmitter;
    copy->m_bFollow = m_bFollow;
    return copy;
}

void NiParticleSystemController::FixUpCopy()
{
    NiTimeController::FixUpCopy();
    auto* copy = NiKindCast<NiParticleSystemController>(FindCopy(this));
    NiAVObject* emitterCopy = NiCopiedObject(Emitter());
    if (copy != nullptr && emitterCopy != nullptr) {
        copy->m_pkEmitter = emitterCopy;
    }
}

bool NiParticleSystemController::ReadFromStream(NiStream& stream)
{
    uint8_t follow = 0;
    // The order is the file layout and must match WriteToStream; && stops at the first failed
    // read, leaving later fields unread.
    const bool ok = NiTimeController::ReadFromStream(stream) && stream.ReadFloat(m_fEmitStart) &&
                    stream.ReadFloat(m_fEmitStop) && stream.ReadFloat(m_fBirthRate) &&
                    stream.ReadFloat(m_fLifetime) && stream.ReadFloat(m_fSpeed) &&
                    stream.ReadFloat(m_fDeclination) && stream.ReadFloat(m_fPlanarAngle) &&
                    stream.ReadFloat(m_fSpread) && stream.ReadFloat(m_fSize) && m_kColor.ReadFromStream(stream) &&
                    stream.ReadLinkId() && stream.ReadU8(follow);
    m_bFollow = follow != 0;
    return ok;
}

void NiParticleSystemController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    m_pkEmitter = stream.ResolveNextLink<NiAVObject>();
}

bool NiParticleSystemController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream)) {
        return false;
    }
    // Registered through the same lookup that WriteToStream writes the link id from, so both mean
    // the same object.
    if (NiAVObject* emitter = Emitter()) {
        emitter->RegisterForSave(stream);
    }
    return true;
}

void NiParticleSystemController::WriteToStream(NiStream& stream)
{
    NiTimeController::WriteToStream(stream);
    for (float f : {m_fEmitStart, m_fEmitStop, m_fBirthRate, m_fLifetime, m_fSpeed, m_fDeclination,
                    m_fPlanarAngle, m_fSpread, m_fSize}) {
        stream.WriteFloat(f);
    }
    m_kColor.WriteToStream(stream);
    stream.WriteLinkId(Emitter());
    stream.WriteU8(m_bFollow ? 1 : 0);
}

bool NiParticleSystemController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other)) {
        return false;
    }
    const auto* o = static_cast<const NiParticleSystemController*>(other);
    // Settings decide; live particles, the birth carry and the modifier chain are left out, and
    // floats must match exactly.
    const bool settings = o->m_fEmitStart == m_fEmitStart && o->m_fEmitStop == m_fEmitStop &&
                          o->m_fBirthRate == m_fBirthRate && o->m_fLifetime == m_fLifetime &&
                          o->m_fSpeed == m_fSpeed && o->m_fDeclination == m_fDeclination &&
                          o->m_fPlanarAngle == m_fPlanarAngle && o->m_fSpread == m_fSpread &&
                          o->m_fSize == m_fSize && o->m_kColor == m_kColor && o->m_bFollow == m_bFollow;
    if (!settings) {
        return false;
    }
    return NiSameNamedObjects(Emitter(), o->Emitter());
}

void NiParticleSystemController::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTimeController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiParticleSystemController"));
    lines.Append(MakeDebugFloat("m_fEmitStart", m_fEmitStart));
    lines.Append(MakeDebugFloat("m_fEmitStop", m_fEmitStop));
    lines.Append(MakeDebugFloat("m_fBirthRate", m_fBirthRate));
    lines.Append(MakeDebugFloat("m_fLifetime", m_fLifetime));
    lines.Append(MakeDebugFloat("m_fSpeed", m_fSpeed));
    lines.Append(MakeDebugFloat("m_fDeclination", m_fDeclination));
    lines.Append(MakeDebugFloat("m_fPlanarAngle", m_fPlanarAngle));
    lines.Append(MakeDebugFloat("m_fSpread", m_fSpread));
    lines.Append(MakeDebugFloat("m_fSize", m_fSize));
    lines.Append(MakeDebugPointer("m_pkEmitter", Emitter()));
    lines.Append(MakeDebugBool("m_bFollow", m_bFollow));
    // Slots held, which follow the vertex count, not the live particles.
    lines.Append(MakeDebugUInt("m_uiRecords", RecordCount()));
}
