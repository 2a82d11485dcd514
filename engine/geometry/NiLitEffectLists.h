// The effect lists of particles and lines: they are lit but take no texture
// effects. Sets are shared through a one-entry cache of their own, apart from the
// one of the other geometry; the cache holds a counted reference, since the
// geometry that put a set there may go before the next comparison.
#pragma once

#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiRefPtr.h"

// Makes held the set to use for the given one: null releases it; a set equal to
// the cached one shares the cached one; a set without texture effects is held and
// cached; otherwise a new set of its lights alone is held and cached.
void ApplyLitEffectLists(NiRefPtr<NiEffectListSet>& held, NiEffectListSet* set);

// The cached set (null before the first).
NiEffectListSet* CachedLitEffectLists();
