/*
 * Scales vectors to unit length in place and computes unit face normals for the triangle data.
 */
#include "engine/geometry/NormalizeVectors.h"

void NormalizeVectors(NiVec3* vectors, uint32_t count, uint32_t byteStride)
{
    if (vectors == nullptr) {
        return;
    }
    // Stepping in bytes lets the vectors sit inside larger vertex records.
    auto* bytes = reinterpret_cast<unsigned char*>(vectors);
    for (uint32_t i = 0; i < count; ++i) {
        reinterpret_cast<NiVec3*>(bytes + size_t(i) * byteStride)->Normalize();
    }
}

NiVec3 UnitFaceNormal(const NiVec3& a, const NiVec3& b, const NiVec3& c)
{
    NiVec3 n = b.Subtract(a).Cross(c.Subtract(b));
    n.Normalize();
    return n;
}
