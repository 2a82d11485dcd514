/*
 * Fits, merges and transforms bounding spheres, and tests them against planes and against each
 * other in motion. The motion tests work with the relative centre and velocity, which reduces two
 * moving spheres to one point moving towards a sphere of the summed radii. Squared lengths are
 * compared where possible, so that roots are taken only when a real distance is needed.
 */
#include "engine/core/NiEnclosingSphere.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NiXform.h"

// Centres the sphere on the points' bounding box, then reaches out to the farthest point. It holds
// every point up to rounding but need not be the smallest such sphere. Points (0,0,0), (4,0,0) and
// (0,2,0) give centre (2,1,0) and radius sqrt(5).
void NiEnclosingSphere::FitPoints(int32_t count, const NiVec3* points)
{
    if (count < 1 || points == nullptr) {
        m_kCenter = NiVec3::ZERO;
        m_fRadius = 0.0f;
        return;
    }
    NiVec3 lo = points[0];
    NiVec3 hi = points[0];
    for (int32_t i = 1; i < count; ++i) {
        const NiVec3& p = points[i];
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    m_kCenter = lo.Add(hi).Scale(0.5f);
    float largest = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        largest = std::max(largest, points[i].Subtract(m_kCenter).SquaredLength());
    }
    m_fRadius = std::sqrt(largest);
}

// Grows this sphere to enclose both. With this one at x = 10, radius 1, and the other at 0, radius
// 3, distance is 10 and gap 2: the centre lands at 10 * 8/20 = 4 and the radius is 7, covering -3
// to 11.
void NiEnclosingSphere::Merge(const NiEnclosingSphere& other)
{
    const NiVec3 offset = m_kCenter.Subtract(other.m_kCenter);
    const float distanceSquared = offset.SquaredLength();
    const float gap = other.m_fRadius - m_fRadius;
    // The centres are no farther apart than the radii differ, so one sphere lies inside the other
    // and the larger is the result.
    if (distanceSquared <= gap * gap) {
        if (gap >= 0.0f) {
            *this = other;
        }
        return;
    }
    const float distance = std::sqrt(distanceSquared);
    // Nearly coincident centres would make the division unstable; the centre then stays and only
    // the radius grows.
    if (distance > 1e-6f) {
        m_kCenter = other.m_kCenter.Add(offset.Scale((distance - gap) / (2.0f * distance)));
    }
    m_fRadius = (m_fRadius + other.m_fRadius + distance) * 0.5f;
}

// The old value is replaced, not merged in, but stays untouched when there are no spheres.
void NiEnclosingSphere::MergeAll(int32_t count, const NiEnclosingSphere* spheres)
{
    if (count < 1 || spheres == nullptr) {
        return;
    }
    *this = spheres[0];
    for (int32_t i = 1; i < count; ++i) {
        Merge(spheres[i]);
    }
}

void NiEnclosingSphere::ApplyXform(const NiEnclosingSphere& source, const NiXform& xform)
{
    m_kCenter = xform.m_kRotate.MulVec(source.m_kCenter).Scale(xform.m_fScale).Add(xform.m_kTranslate);
    m_fRadius = source.m_fRadius * xform.m_fScale;
}

// Returns 1 on the side the normal points to, 2 on the opposite side and 0 when the plane cuts the
// sphere. Touching counts as being on a side.
int32_t NiEnclosingSphere::WhichSide(const NiSurfacePlane& plane) const
{
    const float s = plane.m_kNormal.Dot(m_kCenter) - plane.m_fConstant;
    if (s <= -m_fRadius) {
        return 2;
    }
    if (s >= m_fRadius) {
        return 1;
    }
    return 0;
}

bool NiEnclosingSphere::TestMotion(float time, const NiEnclosingSphere& a, const NiVec3& velocityA,
                                   const NiEnclosingSphere& b, const NiVec3& velocityB)
{
    const NiVec3 d = b.m_kCenter.Subtract(a.m_kCenter);
    const NiVec3 v = velocityB.Subtract(velocityA);
    const float r = a.m_fRadius + b.m_fRadius;
    const float rr = r * r;
    const float vv = v.SquaredLength();
    const float dd = d.SquaredLength();
    // Without relative motion the distance never changes, and the division below would be by zero.
    if (vv == 0.0f) {
        return dd <= rr;
    }
    const float dv = d.Dot(v);
    const float closest = -dv / vv;
    // The closest approach lies in the past, so the spheres are nearest at time 0.
    if (closest < 0.0f) {
        return dd <= rr;
    }
    if (closest > time) {
        return d.Add(v.Scale(time)).SquaredLength() <= rr;
    }
    // The least squared distance |D|^2 - (D.V)^2 / |V|^2, compared without dividing.
    return rr * vv >= dd * vv - dv * dv;
}

// Finds the first contact in [0, time]; the outputs are left alone when it returns false. With A
// at 0, radius 1, and B at x = 10, radius 2, moving at -1, the discriminant is 100 - 91 = 9 and
// tau is 7: B is then at 3 and the contact point at 1.
bool NiEnclosingSphere::FindMotionContact(float time, const NiEnclosingSphere& a, const NiVec3& velocityA,
                                          const NiEnclosingSphere& b, const NiVec3& velocityB, float& contactTime,
                                          NiVec3& contactPoint, bool computeNormals, NiVec3& normalA,
                                          NiVec3& normalB)
{
    const NiVec3 d = b.m_kCenter.Subtract(a.m_kCenter);
    const NiVec3 v = velocityB.Subtract(velocityA);
    const float r = a.m_fRadius + b.m_fRadius;
    const float dd = d.SquaredLength();
    float tau = 0.0f;
    if (dd > r * r) {
        // Apart at time 0: the earlier root of |D + V tau| = r, when there is one in [0, time].
        const float vv = v.SquaredLength();
        if (vv == 0.0f) {
            return false;
        }
        const float dv = d.Dot(v);
        const float discriminant = dv * dv - vv * (dd - r * r);
        if (discriminant < 0.0f) {
            return false;
        }
        tau = -(dv + std::sqrt(discriminant)) / vv;
        if (tau < 0.0f || tau > time) {
            return false;
        }
    }
    const NiVec3 centerA = a.m_kCenter.Add(velocityA.Scale(tau));
    const NiVec3 centerB = b.m_kCenter.Add(velocityB.Scale(tau));
    const NiVec3 between = centerB.Subtract(centerA);
    // Spheres that already overlap have no single touching point, so the midpoint of the centres
    // stands in.
    if (tau == 0.0f && dd <= r * r) {
        contactPoint = a.m_kCenter.Add(b.m_kCenter).Scale(0.5f);
    } else {
        // Divides the line between the centres by the radii; two zero radii would give 0/0, hence
        // the half.
        const float fraction = r > 0.0f ? a.m_fRadius / r : 0.5f;
        contactPoint = centerA.Add(between.Scale(fraction));
    }
    contactTime = tau;
    if (computeNormals) {
        NiVec3 unit = between;
        unit.NormalizeReturningLength();
        // The normals point outwards from each sphere, A's towards B.
        normalA = unit;
        normalB = unit.Negated();
    }
    return true;
}
