// The base of every animation controller. A controller sits in its target's
// controller chain; each frame the owner of the chain calls Advance with the
// application time, and the controller turns it into a key time with MapToKeyTime
// (frequency, phase and cycle type) before it samples its keys.
//
// A concrete controller supplies Advance and TargetIsAVObject, sets its key range
// (m_fLoKeyTime, m_fHiKeyTime) from its key data, and copies the base members in
// its MakeCopy with CopyInto.
#pragma once

#include <cfloat>
#include <cstdint>

#include "engine/core/NiObject.h"

class NiObjectNET;

class NiTimeController : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    enum AnimType : uint16_t { APP_TIME = 0, APP_INIT = 1 };
    enum CycleType : uint16_t { LOOP = 0, REVERSE = 1, CLAMP = 2 };

    // Flags 12 (APP_TIME, CLAMP, active), frequency 1, phase 0, an empty key range.
    NiTimeController();
    // Releases the rest of the chain; it does not leave the target's chain (whoever
    // destroys a controller has dropped it from there first).
    ~NiTimeController() override;

    // Sets the active bit and restarts the timing; APP_INIT controllers start at time.
    virtual void BeginAnimation(float time);
    virtual void EndAnimation();
    // Brings the target to the application time. Concrete controllers do nothing
    // while inactive, nor at an unchanged time unless the force-update flag is set.
    virtual void Advance(float time) = 0;
    // Makes the object the target: leaves the old target's chain and joins the new
    // one's (once).
    virtual void BindTarget(NiObjectNET* target);
    // Application time to key time: see the cycle types.
    virtual float MapToKeyTime(float time);
    // Run by every geometry display on its controllers before drawing.
    virtual void PrepareForDisplay();
    virtual bool TargetIsAVObject() const = 0;

    // Flags word: bit 0 anim type, bits 1-2 cycle type, bit 3 active; the other
    // bits are free for the subclasses.
    uint16_t Flags() const { return m_usFlags; }
    void SetFlags(uint16_t flags) { m_usFlags = flags; }
    AnimType GetAnimType() const { return AnimType(m_usFlags & 1u); }
    void SetAnimType(AnimType type) { m_usFlags = uint16_t((m_usFlags & ~1u) | (type & 1u)); }
    // 0 LOOP, 1 REVERSE, 2 CLAMP; 3 behaves as CLAMP.
    uint16_t GetCycleType() const { return uint16_t((m_usFlags >> 1) & 3u); }
    void SetCycleType(uint16_t type) { m_usFlags = uint16_t((m_usFlags & ~6u) | ((type & 3u) << 1)); }
    bool IsActive() const { return (m_usFlags & 8u) != 0; }
    void SetActive(bool active) { m_usFlags = uint16_t(active ? (m_usFlags | 8u) : (m_usFlags & ~8u)); }

    float Frequency() const { return m_fFrequency; }
    void SetFrequency(float frequency) { m_fFrequency = frequency; }
    float Phase() const { return m_fPhase; }
    void SetPhase(float phase) { m_fPhase = phase; }
    float LoKeyTime() const { return m_fLoKeyTime; }
    float HiKeyTime() const { return m_fHiKeyTime; }
    void SetKeyRange(float lo, float hi)
    {
        m_fLoKeyTime = lo;
        m_fHiKeyTime = hi;
    }
    float StartTime() const { return m_fStartTime; }
    float LastTime() const { return m_fLastTime; }
    bool ForceUpdate() const { return m_bForceUpdate; }
    // Makes the next Advance recompute at an unchanged time.
    void SetForceUpdate(bool force) { m_bForceUpdate = force; }

    NiObjectNET* Target() const { return m_pTarget; }
    NiTimeController* Next() const { return m_spNext.Get(); }
    void SetNext(NiTimeController* next) { m_spNext = next; }
    // Controllers in the chain from head on (0 for null).
    static uint32_t ChainLength(const NiTimeController* head);

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    // A target that does not list this controller in its chain (only a bad file
    // makes one) is no target: nothing would keep it alive.
    void AfterLinks() override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    void FixUpCopy() override;

protected:
    // The base members of a concrete MakeCopy: the copy-map pair, flags, frequency,
    // phase, key range, start, last and elapsed times; the copy's target is the copy
    // of the target (none when the target was not copied along: such a copy joins a
    // chain through BindTarget); the copy's next is a copy of the next.
    void CopyInto(NiTimeController* copy);

    uint16_t m_usFlags = 12;
    float m_fFrequency = 1.0f;
    float m_fPhase = 0.0f;
    float m_fLoKeyTime = FLT_MAX;
    float m_fHiKeyTime = -FLT_MAX;
    float m_fStartTime = -FLT_MAX;
    float m_fLastTime = -FLT_MAX;
    float m_fElapsedKeyTime = 0.0f;
    NiObjectNET* m_pTarget = nullptr;  // the target owns the controller, not the reverse
    NiRefPtr<NiTimeController> m_spNext;
    bool m_bForceUpdate = false;

private:
    friend class NiObjectNET;  // clears m_pTarget when the target goes
};
