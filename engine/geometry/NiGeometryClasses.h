// The explicit registration of the geometry classes that scene files may name (the
// data classes, the triangle shapes, skinning, particles and lines), beside the core's: programs and tests that
// load scenes call it once before the first load (calling again changes nothing).
#pragma once

#include <span>

#include "engine/core/NiCoreClasses.h"

std::span<const NiStreamClass> NiGeometryStreamClasses();

void NiRegisterGeometryClasses();
