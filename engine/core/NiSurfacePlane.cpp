/*
 * Builds a plane from three points; swapping two of them turns the normal round.
 */
#include "engine/core/NiSurfacePlane.h"

NiSurfacePlane NiSurfacePlane::FromTriangle(const NiVec3& a, const NiVec3& b, const NiVec3& c)
{
    NiVec3 normal = b.Subtract(a).Cross(c.Subtract(b));
    normal.NormalizeReturningLength();
    return NiSurfacePlane(normal, normal.Dot(a));
}
