/*
 * Sorts the processor into a NiProcessorType from its CPUID bits and picks the point routine to
 * match. The set-up detects the type on first use, keeps it in file-level state and writes the two
 * pointers that geometry goes through. The initialiser at the end runs the set-up during static
 * initialisation.
 */
#include "engine/core/NiProcessor.h"

#include "platform/PlatCpu.h"

namespace {

int32_t g_iProcessorType = NI_PROCESSOR_UNSUPPORTED;
// Type 0 is also a valid result, so this flag, not the type, tells whether detection has run.
bool g_bDetected = false;

constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kCmov = 1u << 15;
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t k3DNow = 1u << 31;

}  // namespace

// The general routines until start-up has chosen, so that no caller ever finds a null pointer.
NiTransformVectorsFunction NiTransformPoints = TransformPointsGeneral;
NiTransformVectorsFunction NiTransformNormals = TransformNormalsGeneral;

const char* ProcessorTypeName(int32_t type)
{
    // Indexed by the type's number, so a new type needs its name at the same position and a higher
    // upper bound in the test below.
    static const char* const kNames[] = {"Unsupported processor", "Pentium", "Pentium with MMX", "Pentium Pro",
                                         "Pentium II", "Pentium III", "3DNow-compatible"};
    return type >= 0 && type <= NI_PROCESSOR_3DNOW ? kNames[type] : kNames[0];
}

int32_t ClassifyProcessor(uint32_t maxExtendedLeaf, uint32_t extendedEdx, uint32_t featureEdx)
{
    // Tested first, so 3DNow outranks the other bits: a processor with both 3DNow and SSE is type
    // 6.
    if ((maxExtendedLeaf & 0x80000000u) != 0 && (extendedEdx & k3DNow) != 0) {
        return NI_PROCESSOR_3DNOW;
    }
    const bool mmx = (featureEdx & kMmx) != 0;
    const bool cmov = (featureEdx & kCmov) != 0;
    if (!mmx) {
        return cmov ? NI_PROCESSOR_PENTIUM_PRO : NI_PROCESSOR_PENTIUM;
    }
    if (!cmov) {
        return NI_PROCESSOR_PENTIUM_MMX;
    }
    // SSE counts only once MMX and CMOV are both present: 0x02808000 (bits 25, 23 and 15) gives
    // Pentium III, 0x00808000 gives Pentium II.
    return (featureEdx & kSse) != 0 ? NI_PROCESSOR_PENTIUM_III : NI_PROCESSOR_PENTIUM_II;
}

int32_t DetectProcessorType()
{
    // Set before the CPUID calls, so that after a failed one type 0 stands and the set-up does not
    // try again.
    g_bDetected = true;
    g_iProcessorType = NI_PROCESSOR_UNSUPPORTED;
    PlatCpuidResult extended;
    if (!PlatCpuid(0x80000000u, &extended)) {
        return g_iProcessorType;
    }
    PlatCpuidResult extendedFeatures;
    if ((extended.eax & 0x80000000u) != 0 && !PlatCpuid(0x80000001u, &extendedFeatures)) {
        return g_iProcessorType;
    }
    PlatCpuidResult features;
    if (!PlatCpuid(1, &features)) {
        return g_iProcessorType;
    }
    g_iProcessorType = ClassifyProcessor(extended.eax, extendedFeatures.edx, features.edx);
    return g_iProcessorType;
}

int32_t ProcessorType()
{
    return g_iProcessorType;
}

void TransformPointsGeneral(uint16_t count, const NiVec3* source, NiVec3* destination, const NiXform& xform)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = xform.m_kRotate.MulVec(source[i]).Scale(xform.m_fScale).Add(xform.m_kTranslate);
    }
}

void TransformPointsPrescaled(uint16_t count, const NiVec3* source, NiVec3* destination, const NiXform& xform)
{
    // Scaling the matrix or the rotated vector gives the same point up to rounding; this product
    // is formed even for a count of 0.
    const NiMat33 scaled = xform.m_kRotate.MulScalar(xform.m_fScale);
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = scaled.MulVec(source[i]).Add(xform.m_kTranslate);
    }
}

void TransformNormalsGeneral(uint16_t count, const NiVec3* source, NiVec3* destination, const NiXform& xform)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = xform.m_kRotate.MulVec(source[i]);
    }
}

int32_t SetUpProcessorDispatch()
{
    if (!g_bDetected) {
        DetectProcessorType();
    }
    // Reset first, so an unsupported type ends with the general routines whatever the pointers
    // held before.
    NiTransformPoints = TransformPointsGeneral;
    NiTransformNormals = TransformNormalsGeneral;
    if (g_iProcessorType >= NI_PROCESSOR_PENTIUM && g_iProcessorType <= NI_PROCESSOR_3DNOW) {
        // Normals need no scale, so the general normal routine is already the fast one.
        NiTransformPoints = TransformPointsPrescaled;
    }
    return g_iProcessorType;
}

namespace {

// The choice is made before main, as the engine's start-up expects.
[[maybe_unused]] const int32_t g_iDispatchAtStartUp = SetUpProcessorDispatch();

}  // namespace
