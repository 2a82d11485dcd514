// The effects in force at one object: its lights, its projected lights and
// shadows (each chain in ascending effect id, without duplicates), and at most one
// environment map and one fog map. The effects are plain pointers: the nodes that
// list them keep them alive.
#pragma once

#include <cstdint>

#include "engine/core/NiRefObject.h"
#include "engine/core/NiRefPtr.h"

class NiDynamicEffect;

class NiEffectListSet : public NiRefObject {
public:
    // A chain of effects in ascending id.
    class Chain {
    public:
        struct Link {
            Link* next;
            NiDynamicEffect* effect;
        };

        Chain() = default;
        ~Chain() { Clear(); }
        Chain(const Chain&) = delete;
        Chain& operator=(const Chain&) = delete;

        const Link* First() const { return m_pkFirst; }
        uint32_t Count() const;
        bool IsEmpty() const { return m_pkFirst == nullptr; }
        // Sorted insertion; an effect of an id already listed is not added.
        void Insert(NiDynamicEffect* effect);
        void CopyFrom(const Chain& other);
        void Clear();
        bool SameAs(const Chain& other) const;

    private:
        Link* m_pkFirst = nullptr;
    };

    NiEffectListSet() = default;
    // The same effects in the same order.
    NiEffectListSet(const NiEffectListSet& other);
    NiEffectListSet& operator=(const NiEffectListSet&) = delete;
    ~NiEffectListSet() override = default;

    // Lights go into the light chain, texture effects by their mode: 0 and 1 into
    // their chains, 2 and 3 replace the single environment and fog maps; other modes
    // and null are ignored.
    void AddEffect(NiDynamicEffect* effect);
    // Same singles, and the same effects in the same order in every chain; false for null.
    bool Equals(const NiEffectListSet* other) const;

    const Chain& Lights() const { return m_kLights; }
    const Chain& ProjectedLights() const { return m_kProjectedLights; }
    const Chain& ProjectedShadows() const { return m_kProjectedShadows; }
    NiDynamicEffect* EnvironmentMap() const { return m_pkEnvironmentMap; }
    NiDynamicEffect* FogMap() const { return m_pkFogMap; }

    // The effect pass's scratch reference: null at start-up, released at exit.
    static NiRefPtr<NiEffectListSet>& Scratch();

private:
    Chain m_kLights;
    Chain m_kProjectedLights;
    Chain m_kProjectedShadows;
    NiDynamicEffect* m_pkEnvironmentMap = nullptr;
    NiDynamicEffect* m_pkFogMap = nullptr;
};
