/*
 * Sorts effects into per-kind chains and single slots, and compares whole sets. Chains own their
 * links but not the effects they point to. Since Insert keeps each chain in ascending id without
 * duplicates, two chains with the same effects have the same order, and Equals can walk them in
 * step.
 */
#include "engine/core/NiEffectListSet.h"

#include "engine/core/NiDynamicEffect.h"

// ---- Chains -------------------------------------------------------------------------

uint32_t NiEffectListSet::Chain::Count() const
{
    uint32_t n = 0;
    for (const Link* l = m_pkFirst; l != nullptr; l = l->next) {
        ++n;
    }
    return n;
}

// Walks with a pointer to the link slot, so the head needs no special case. With ids 2 and 5
// listed, inserting 3 stops at the slot that holds 5 and puts the new link there, with 5 behind
// it.
void NiEffectListSet::Chain::Insert(NiDynamicEffect* effect)
{
    const uint32_t id = effect->EffectId();
    Link** at = &m_pkFirst;
    while (*at != nullptr && (*at)->effect->EffectId() < id) {
        at = &(*at)->next;
    }
    if (*at != nullptr && (*at)->effect->EffectId() == id) {
        return;
    }
    *at = new Link{*at, effect};
}

void NiEffectListSet::Chain::CopyFrom(const Chain& other)
{
    Clear();
    // The source is already sorted, so appending at the tail keeps the order without a search for
    // each effect.
    Link** tail = &m_pkFirst;
    for (const Link* l = other.m_pkFirst; l != nullptr; l = l->next) {
        *tail = new Link{nullptr, l->effect};
        tail = &(*tail)->next;
    }
}

void NiEffectListSet::Chain::Clear()
{
    while (Link* l = m_pkFirst) {
        // The head moves on before its link is deleted, as next cannot be read afterwards.
        m_pkFirst = l->next;
        delete l;
    }
}

bool NiEffectListSet::Chain::SameAs(const Chain& other) const
{
    const Link* a = m_pkFirst;
    const Link* b = other.m_pkFirst;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        if (a->effect != b->effect) {
            return false;
        }
    }
    // Both must have ended; otherwise one chain is only the beginning of the other.
    return a == nullptr && b == nullptr;
}

// ---- The set -------------------------------------------------------------------------

NiEffectListSet::NiEffectListSet(const NiEffectListSet& other)
    : NiRefObject(other), m_pkEnvironmentMap(other.m_pkEnvironmentMap), m_pkFogMap(other.m_pkFogMap)
{
    // Chains cannot be copied by construction, so each gets new links here; the effects themselves
    // are shared.
    m_kLights.CopyFrom(other.m_kLights);
    m_kProjectedLights.CopyFrom(other.m_kProjectedLights);
    m_kProjectedShadows.CopyFrom(other.m_kProjectedShadows);
}

void NiEffectListSet::AddEffect(NiDynamicEffect* effect)
{
    if (effect == nullptr) {
        return;
    }
    // Lights are taken out first, since their texture mode is not one of the cases below.
    if (effect->IsLight()) {
        m_kLights.Insert(effect);
        return;
    }
    switch (effect->TextureMode()) {
    case 0:
        m_kProjectedLights.Insert(effect);
        break;
    case 1:
        m_kProjectedShadows.Insert(effect);
        break;
    case 2:
        // The last effect added wins, whatever its id, unlike in the chains.
        m_pkEnvironmentMap = effect;
        break;
    case 3:
        m_pkFogMap = effect;
        break;
    default:
        break;
    }
}

bool NiEffectListSet::Equals(const NiEffectListSet* other) const
{
    return other != nullptr && other->m_pkEnvironmentMap == m_pkEnvironmentMap && other->m_pkFogMap == m_pkFogMap &&
           m_kLights.SameAs(other->m_kLights) && m_kProjectedLights.SameAs(other->m_kProjectedLights) &&
           m_kProjectedShadows.SameAs(other->m_kProjectedShadows);
}

NiRefPtr<NiEffectListSet>& NiEffectListSet::Scratch()
{
    static NiRefPtr<NiEffectListSet> s_spScratch;
    return s_spScratch;
}
