// A plane: the points p with normal . p = constant.
#pragma once

#include "engine/core/NiVec3.h"

class NiSurfacePlane {
public:
    NiVec3 m_kNormal;
    float m_fConstant = 0.0f;

    constexpr NiSurfacePlane() = default;
    constexpr NiSurfacePlane(const NiVec3& normal, float constant) : m_kNormal(normal), m_fConstant(constant) {}
    NiSurfacePlane(const NiVec3& normal, const NiVec3& point) : m_kNormal(normal), m_fConstant(normal.Dot(point)) {}

    NiSurfacePlane& Assign(const NiSurfacePlane& other)
    {
        *this = other;
        return *this;
    }

    // The plane of a triangle: normal = unit((B - A) x (C - B)), constant = normal . A.
    // A degenerate triangle (cross product of length 1e-6 or less) gives the zero
    // normal and constant 0.
    static NiSurfacePlane FromTriangle(const NiVec3& a, const NiVec3& b, const NiVec3& c);
};
