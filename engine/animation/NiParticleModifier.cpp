/*
 * Links modifiers into a controller's chain and passes each particle call along it by recursion.
 * The controller edits the links through AppendModifier and DropModifier; attaching here drops
 * from the old controller before appending to the new one.
 */
#include "engine/animation/NiParticleModifier.h"

#include "engine/animation/NiParticleSystemController.h"
#include "engine/core/NiChain.h"

NI_IMPLEMENT_TYPE_RECORD(NiParticleModifier, NiObject)

NiParticleModifier::~NiParticleModifier()
{
    NiReleaseChain(m_spNext, &NiParticleModifier::m_spNext);
}

void NiParticleModifier::AttachToController(NiParticleSystemController* controller)
{
    // Attaching to the present controller keeps the place in the chain; MoveToController drops
    // first and so rejoins at the end.
    if (controller == m_pkController) {
        return;
    }
    // Leaving the old chain may drop the last reference but this one.
    NiRefPtr<NiParticleModifier> self = this;
    if (m_pkController != nullptr) {
        m_pkController->DropModifier(this);
    }
    if (controller != nullptr) {
        controller->AppendModifier(this);
    }
}

void NiParticleModifier::MoveToController(NiParticleSystemController* controller)
{
    NiRefPtr<NiParticleModifier> self = this;
    if (m_pkController != nullptr) {
        m_pkController->DropModifier(this);
    }
    AttachToController(controller);
}

void NiParticleModifier::ApplyToParticle(uint16_t particle, float dt)
{
    // The last modifier has no next, which ends the recursion.
    if (m_spNext) {
        m_spNext->ApplyToParticle(particle, dt);
    }
}

void NiParticleModifier::ParticleAdded(uint16_t particle)
{
    if (m_spNext) {
        m_spNext->ParticleAdded(particle);
    }
}

void NiParticleModifier::ParticleRemoved(uint16_t particle)
{
    if (m_spNext) {
        m_spNext->ParticleRemoved(particle);
    }
}
