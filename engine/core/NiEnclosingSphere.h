// A bounding sphere: the world bounds of the scene graph, the fits of geometry,
// and the swept tests of moving objects.
#pragma once

#include <cstdint>

#include "engine/core/NiSurfacePlane.h"
#include "engine/core/NiVec3.h"

class NiXform;

class NiStream;

class NiEnclosingSphere {
public:
    NiVec3 m_kCenter;
    float m_fRadius = 0.0f;

    constexpr NiEnclosingSphere() = default;
    constexpr NiEnclosingSphere(const NiVec3& center, float radius) : m_kCenter(center), m_fRadius(radius) {}

    NiEnclosingSphere& Assign(const NiEnclosingSphere& other)
    {
        *this = other;
        return *this;
    }
    bool Equals(const NiEnclosingSphere& other) const  // exact
    {
        return m_fRadius == other.m_fRadius && m_kCenter == other.m_kCenter;
    }

    // Centre: the middle of the points' axis-aligned box; radius: the largest
    // distance from it to a point. No points: centre zero, radius 0.
    void FitPoints(int32_t count, const NiVec3* points);
    // Grows this sphere to enclose the other as well (it becomes the other when the
    // other encloses it, and is unchanged when it encloses the other).
    void Merge(const NiEnclosingSphere& other);
    // The first sphere, with the others merged in order; count below 1 leaves this unchanged.
    void MergeAll(int32_t count, const NiEnclosingSphere* spheres);
    // This sphere becomes the source moved by the transform: centre = scale (rotate
    // centre) + translate, radius x scale.
    void ApplyXform(const NiEnclosingSphere& source, const NiXform& xform);
    // 2 when the sphere lies wholly on the plane's negative side, 1 wholly on its
    // positive side, 0 when it cuts the plane.
    int32_t WhichSide(const NiSurfacePlane& plane) const;

    // Stream form: centre, then radius.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    // Whether two spheres moving at constant velocities touch at some time in [0, time].
    static bool TestMotion(float time, const NiEnclosingSphere& a, const NiVec3& velocityA,
                           const NiEnclosingSphere& b, const NiVec3& velocityB);
    // The first contact in [0, time]: its time, its point (on the line of the
    // centres, at the fraction radius A / (radius A + radius B) from A) and, when
    // asked, the unit normals at A (towards B) and at B. Spheres that already touch
    // meet at time 0 in the middle of their centres. False, leaving the outputs
    // alone, when they do not meet in the interval.
    static bool FindMotionContact(float time, const NiEnclosingSphere& a, const NiVec3& velocityA,
                                  const NiEnclosingSphere& b, const NiVec3& velocityB, float& contactTime,
                                  NiVec3& contactPoint, bool computeNormals, NiVec3& normalA, NiVec3& normalB);
};
