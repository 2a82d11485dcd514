// The processor's classification, and the two routines through which geometry
// moves vertex positions and normals into world space. The routines are reached
// through process-wide pointers chosen once at start-up by the processor type.
#pragma once

#include <cstdint>

#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

enum NiProcessorType : int32_t {
    NI_PROCESSOR_UNSUPPORTED = 0,
    NI_PROCESSOR_PENTIUM = 1,
    NI_PROCESSOR_PENTIUM_MMX = 2,
    NI_PROCESSOR_PENTIUM_PRO = 3,
    NI_PROCESSOR_PENTIUM_II = 4,
    NI_PROCESSOR_PENTIUM_III = 5,
    NI_PROCESSOR_3DNOW = 6,
};

// "Unsupported processor", "Pentium", ... "3DNow-compatible"; the first for a value out of range.
const char* ProcessorTypeName(int32_t type);

// The classification from what CPUID reports: the maximum extended leaf (leaf
// 0x80000000's EAX), leaf 0x80000001's EDX (read only when that maximum has bit 31
// set) and leaf 1's EDX.
int32_t ClassifyProcessor(uint32_t maxExtendedLeaf, uint32_t extendedEdx, uint32_t featureEdx);

// Classifies this processor once (type 0 without CPUID) and keeps the result.
int32_t DetectProcessorType();
// The type found by the last detection (0 before any).
int32_t ProcessorType();

// destination i = scale x (rotate x source i) + translate, for points; rotate x
// source i, for normals. A count of 0 transforms nothing.
using NiTransformVectorsFunction = void (*)(uint16_t count, const NiVec3* source, NiVec3* destination,
                                            const NiXform& xform);
extern NiTransformVectorsFunction NiTransformPoints;
extern NiTransformVectorsFunction NiTransformNormals;

// Detects the processor unless that was done, sets the pointers to the general
// routines and, for types 1 to 6, to the processor-specific ones. Start-up runs
// it before any geometry is transformed; returns the processor type.
int32_t SetUpProcessorDispatch();

// The routines themselves, for tests and for callers that want one in particular.
void TransformPointsGeneral(uint16_t count, const NiVec3* source, NiVec3* destination, const NiXform& xform);
// Multiplies the rotation by the scale once, instead of each vertex by it.
void TransformPointsPrescaled(uint16_t count, const NiVec3* source, NiVec3* destination, const NiXform& xform);
void TransformNormalsGeneral(uint16_t count, const NiVec3* source, NiVec3* destination, const NiXform& xform);
