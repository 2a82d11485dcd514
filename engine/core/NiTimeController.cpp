/*
 * Turns application time into key time and keeps controllers tied to their targets through
 * copying, loading and saving. The mapping adds up scaled time steps, so each call depends on the
 * one before; BeginAnimation and EndAnimation restart it by setting the last time to -FLT_MAX.
 * Loading needs its steps in order: ReadFromStream takes the link ids, ResolveLinks turns them
 * into pointers, and AfterLinks drops a target whose chain lacks this controller.
 */
#include "engine/core/NiTimeController.h"

#include <cmath>

#include "engine/core/NiChain.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiStream.h"

NI_IMPLEMENT_TYPE_RECORD(NiTimeController, NiObject)

NiTimeController::NiTimeController() = default;

NiTimeController::~NiTimeController()
{
    NiReleaseChain(m_spNext, &NiTimeController::m_spNext);
}

void NiTimeController::BeginAnimation(float time)
{
    SetActive(true);
    m_fLastTime = -FLT_MAX;
    if (GetAnimType() == APP_INIT) {
        m_fStartTime = time;
    }
}

void NiTimeController::EndAnimation()
{
    SetActive(false);
    m_fLastTime = -FLT_MAX;
    if (GetAnimType() == APP_INIT) {
        m_fStartTime = -FLT_MAX;
    }
}

void NiTimeController::PrepareForDisplay()
{
}

void NiTimeController::BindTarget(NiObjectNET* target)
{
    if (target == m_pTarget) {
        return;
    }
    // Leaving the old chain may drop the last reference but this one.
    NiRefPtr<NiTimeController> self = this;
    if (m_pTarget != nullptr && m_pTarget->ControllerHead() != nullptr) {
        m_pTarget->DropController(this);
    }
    m_pTarget = target;
    // A controller already in the chain is not pushed again, since its one m_spNext cannot hold
    // two places.
    if (target != nullptr && !NiChainHolds<NiTimeController>(target->ControllerHead(), this)) {
        target->PushController(this);
    }
}

float NiTimeController::MapToKeyTime(float time)
{
    // The request is used up here, so an Advance has to test ForceUpdate before calling this.
    m_bForceUpdate = false;
    if (m_fStartTime == -FLT_MAX) {
        m_fStartTime = time;
    }
    float delta;
    // On the first call an APP_INIT controller starts from zero, while an APP_TIME one counts from
    // application time 0: at time 5 with frequency 2 its elapsed key time becomes 10.
    if (m_fLastTime == -FLT_MAX) {
        m_fElapsedKeyTime = 0.0f;
        delta = GetAnimType() == APP_INIT ? 0.0f : time;
    } else {
        delta = time - m_fLastTime;
    }
    // Only the new step is scaled, so changing the frequency mid-run alters the speed without a
    // jump in key time.
    delta *= m_fFrequency;
    m_fLastTime = time;
    m_fElapsedKeyTime += delta;
    float k = m_fElapsedKeyTime + m_fPhase;

    const float span = m_fHiKeyTime - m_fLoKeyTime;
    switch (GetCycleType()) {
    case LOOP:
        // fmod by zero gives NaN, which would pass both range tests below and be returned.
        if (span == 0.0f) {
            k = m_fLoKeyTime;
        } else {
            // The remainder takes the dividend's sign: a time below the low key
            // time wraps back into the range from its top.
            float r = std::fmod(k - m_fLoKeyTime, span);
            // With keys 2 to 6 and k = 1, r goes from -1 to 3 and the key time is 5.
            if (r < 0.0f) {
                r += span;
            }
            k = r + m_fLoKeyTime;
        }
        break;
    case REVERSE:
        if (span == 0.0f) {
            k = m_fLoKeyTime;
        } else {
            const float period = span + span;
            float r = std::fmod(k, period);
            if (r < 0.0f) {
                r += period;
            }
            // The second half of the period runs backwards: with keys 0 to 4 the period is 8, and
            // k = 5 gives 3.
            if (r > span) {
                r = period - r;
            }
            k = r + m_fLoKeyTime;
        }
        break;
    default:  // CLAMP, and 3
        break;
    }

    // For CLAMP these tests do all the work. In the default empty range the upper one is met
    // first, so ordinary times give -FLT_MAX.
    if (k > m_fHiKeyTime) {
        return m_fHiKeyTime;
    }
    if (k < m_fLoKeyTime) {
        return m_fLoKeyTime;
    }
    return k;
}

uint32_t NiTimeController::ChainLength(const NiTimeController* head)
{
    uint32_t length = 0;
    for (const NiTimeController* c = head; c != nullptr; c = c->Next()) {
        ++length;
    }
    return length;
}

void NiTimeController::CopyInto(NiTimeController* copy)
{
    // The pair is recorded before the rest of the chain is copied, so lookups made during that
    // copying can find it.
    RecordCopyPair(this, copy);
    copy->m_usFlags = m_usFlags;
    copy->m_fFrequency = m_fFrequency;
    copy->m_fPhase = m_fPhase;
    copy->m_fLoKeyTime = m_fLoKeyTime;
    copy->m_fHiKeyTime = m_fHiKeyTime;
    copy->m_fStartTime = m_fStartTime;
    copy->m_fLastTime = m_fLastTime;
    copy->m_fElapsedKeyTime = m_fElapsedKeyTime;
    copy->m_pTarget = m_pTarget != nullptr ? NiKindCast<NiObjectNET>(FindCopy(m_pTarget)) : nullptr;
    copy->m_spNext = m_spNext ? NiKindCast<NiTimeController>(m_spNext->MakeCopy()) : nullptr;
}

void NiTimeController::FixUpCopy()
{
    NiObject::FixUpCopy();
    if (m_spNext) {
        m_spNext->FixUpCopy();
    }
}

bool NiTimeController::ReadFromStream(NiStream& stream)
{
    // The first link id is the next controller, the second the target; ResolveLinks must take them
    // in that order. Start, last and elapsed times are not streamed.
    return NiObject::ReadFromStream(stream) && stream.ReadLinkId() && stream.ReadU16(m_usFlags) &&
           stream.ReadFloat(m_fFrequency) && stream.ReadFloat(m_fPhase) && stream.ReadFloat(m_fLoKeyTime) &&
           stream.ReadFloat(m_fHiKeyTime) && stream.ReadLinkId();
}

void NiTimeController::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    NiTimeController* next = stream.ResolveNextLink<NiTimeController>();
    // A next that leads back here would close the chain into a ring.
    m_spNext = NiChainHolds<NiTimeController>(next, this) ? nullptr : next;
    m_pTarget = stream.ResolveNextLink<NiObjectNET>();
}

void NiTimeController::AfterLinks()
{
    NiObject::AfterLinks();
    // This cannot be tested in ResolveLinks, where the target's own chain may still be unlinked.
    if (m_pTarget != nullptr && !NiChainHolds<NiTimeController>(m_pTarget->ControllerHead(), this)) {
        m_pTarget = nullptr;
    }
}

bool NiTimeController::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    if (m_spNext) {
        m_spNext->RegisterForSave(stream);
    }
    return true;
}

void NiTimeController::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteLinkId(m_spNext.Get());
    stream.WriteU16(m_usFlags);
    stream.WriteFloat(m_fFrequency);
    stream.WriteFloat(m_fPhase);
    stream.WriteFloat(m_fLoKeyTime);
    stream.WriteFloat(m_fHiKeyTime);
    stream.WriteLinkId(m_pTarget);
}

bool NiTimeController::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiTimeController* o = NiKindCast<NiTimeController>(other);
    // The active bit, the subclass bits and the running times are ignored; targets need only be
    // both set or both null.
    return o != nullptr && o->GetAnimType() == GetAnimType() && o->GetCycleType() == GetCycleType() &&
           o->m_fFrequency == m_fFrequency && o->m_fPhase == m_fPhase && o->m_fLoKeyTime == m_fLoKeyTime &&
           o->m_fHiKeyTime == m_fHiKeyTime && (o->m_pTarget == nullptr) == (m_pTarget == nullptr);
}

void NiTimeController::CollectDebugStrings(NiDebugStrings& lines) const
{
    lines.Append(MakeDebugHeader(NiTimeController::TypeRecord().ClassName()));
    lines.Append(MakeDebugFloat("m_fFrequency", m_fFrequency));
    lines.Append(MakeDebugFloat("m_fPhase", m_fPhase));
    lines.Append(MakeDebugFloat("m_fLoKeyTime", m_fLoKeyTime));
    lines.Append(MakeDebugFloat("m_fHiKeyTime", m_fHiKeyTime));
    lines.Append(MakeDebugFloat("m_fStartTime", m_fStartTime));
    lines.Append(MakeDebugFloat("m_fLastTime", m_fLastTime));
    lines.Append(MakeDebugPointer("m_pTarget", m_pTarget));
    lines.Append(MakeDebugText(GetAnimType() == APP_INIT ? "%s = APP_INIT" : "%s = APP_TIME", "anim type"));
    // GetCycleType masks to two bits, so four entries cover every value.
    static const char* const kCycles[] = {"%s = LOOP", "%s = REVERSE", "%s = CLAMP", "%s = CLAMP"};
    lines.Append(MakeDebugText(kCycles[GetCycleType()], "cycle type"));
}
