/*
 * Chooses the effect set that lit-only geometry holds, sharing one function-local cache among all
 * callers, so that consecutive objects under equal effects hold the same set.
 */
#include "engine/geometry/NiLitEffectLists.h"

namespace {

NiRefPtr<NiEffectListSet>& LitCache()
{
    static NiRefPtr<NiEffectListSet> s_spCache;
    return s_spCache;
}

bool HasTextureEffects(const NiEffectListSet& set)
{
    return !set.ProjectedLights().IsEmpty() || !set.ProjectedShadows().IsEmpty() || set.EnvironmentMap() != nullptr ||
           set.FogMap() != nullptr;
}

}  // namespace

NiEffectListSet* CachedLitEffectLists()
{
    return LitCache().Get();
}

void ApplyLitEffectLists(NiRefPtr<NiEffectListSet>& held, NiEffectListSet* set)
{
    if (set == nullptr) {
        held = nullptr;
        return;
    }
    NiRefPtr<NiEffectListSet>& cache = LitCache();
    // The cache is tried first, so a match allocates nothing.
    if (set->Equals(cache.Get())) {
        held = cache;
        return;
    }
    if (HasTextureEffects(*set)) {
        NiRefPtr<NiEffectListSet> lights = new NiEffectListSet;
        for (const NiEffectListSet::Chain::Link* l = set->Lights().First(); l != nullptr; l = l->next) {
            lights->AddEffect(l->effect);
        }
        held = lights;
    } else {
        held = set;
    }
    // Held and cache end up on the same object, whichever branch supplied it.
    cache = held;
}
