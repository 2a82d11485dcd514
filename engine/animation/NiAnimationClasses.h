// The explicit registration of the animation classes that scene files may name,
// beside NiRegisterCoreClasses and NiRegisterSceneGraphClasses: programs and tests
// that load scenes call it once before the first load (calling it again changes
// nothing).
#pragma once

#include <span>

#include "engine/core/NiCoreClasses.h"

// The animation classes with a stream factory.
std::span<const NiStreamClass> NiAnimationStreamClasses();

void NiRegisterAnimationClasses();
