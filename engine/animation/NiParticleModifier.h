// A link in a particle-system controller's modifier chain: the controller tells
// the head of its chain of every particle it adds, moves and removes, and each
// modifier passes the call on to the next. Subclasses act on the call, then call
// the base so the rest of the chain sees it too. Modifiers are not streamed.
#pragma once

#include <cstdint>

#include "engine/core/NiObject.h"
#include "engine/core/NiRefPtr.h"

class NiParticleSystemController;

class NiParticleModifier : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    NiParticleModifier() = default;
    // Releases the rest of the chain.
    ~NiParticleModifier() override;

    NiParticleModifier* Next() const { return m_spNext.Get(); }
    // Not counted: the controller holds its chain, not the reverse.
    NiParticleSystemController* Controller() const { return m_pkController; }

    // Leaves the controller it is attached to and joins the end of the given
    // one's chain (null: attached to none).
    virtual void AttachToController(NiParticleSystemController* controller);
    // Particle index i of the controller's particle data, moved over dt seconds.
    virtual void ApplyToParticle(uint16_t particle, float dt);
    virtual void ParticleAdded(uint16_t particle);
    // Called before the particle leaves the data.
    virtual void ParticleRemoved(uint16_t particle);

    // Detaches from the present controller and attaches to the given one.
    void MoveToController(NiParticleSystemController* controller);

private:
    friend class NiParticleSystemController;  // keeps the chain and the back pointer

    NiRefPtr<NiParticleModifier> m_spNext;
    NiParticleSystemController* m_pkController = nullptr;
};
