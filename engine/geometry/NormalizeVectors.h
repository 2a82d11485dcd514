// Unit-length scaling of vertex normals, shared by every normal computation of the
// triangle data and by software skinning. The square root comes from the engine's
// table (NiVec3::Normalize), so a zero vector stays zero.
#pragma once

#include <cstdint>

#include "engine/core/NiVec3.h"

// Scales count 3-float vectors, byteStride bytes apart, to unit length.
void NormalizeVectors(NiVec3* vectors, uint32_t count, uint32_t byteStride);

// The unit normal (b - a) x (c - b) of a triangle in drawing order; zero for a
// triangle of no area.
NiVec3 UnitFaceNormal(const NiVec3& a, const NiVec3& b, const NiVec3& c);
