// The explicit registration of the curved-surface classes that scene files may
// name: programs and tests that load scenes call it once before the first load
// (calling again changes nothing).
#pragma once

#include <span>

#include "engine/core/NiCoreClasses.h"

std::span<const NiStreamClass> NiSurfaceStreamClasses();

void NiRegisterSurfaceClasses();
