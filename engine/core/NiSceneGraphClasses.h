// The explicit registration of the scene-graph classes of this library (nodes,
// properties, cameras, screen polygons, lights and accumulators), beside NiRegisterCoreClasses: programs and tests that load scenes
// call both once before the first load (calling again changes nothing). It also
// makes the default properties, so that they exist from start-up on.
#pragma once

#include <span>

#include "engine/core/NiCoreClasses.h"

// The scene-graph classes of engine/core that scene files may name.
std::span<const NiStreamClass> NiSceneGraphStreamClasses();

void NiRegisterSceneGraphClasses();
