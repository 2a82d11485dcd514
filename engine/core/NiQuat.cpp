/*
 * Converts rotations between quaternion, angle-axis and matrix form and interpolates between them.
 * The smooth path uses Log and Exp to build inner control points, which SphericalQuadInterp then
 * blends through three calls of SphericalLerp. Nothing here normalises, so callers must supply
 * unit quaternions and unit axes.
 */
#include "engine/core/NiQuat.h"

#include <cmath>

#include "engine/core/NiMath.h"

namespace {

// acos with its argument clamped to [-1, 1].
float ClampedAcos(float c)
{
    // Rounding can push the dot product of two unit quaternions just past 1, where acos would give
    // NaN.
    if (c >= 1.0f) {
        return 0.0f;
    }
    if (c <= -1.0f) {
        return NI_PI;
    }
    return std::acos(c);
}

}  // namespace

NiQuat ScaleQuat(const NiQuat& q, float s)
{
    return {q.w * s, q.x * s, q.y * s, q.z * s};
}

float QuatDot(const NiQuat& p, const NiQuat& q)
{
    return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
}

NiQuat& NiQuat::Assign(const NiQuat& other)
{
    *this = other;
    return *this;
}

// The order matters: the product rotates by the other quaternion first, then by this one.
NiQuat NiQuat::Multiply(const NiQuat& o) const
{
    return {w * o.w - x * o.x - y * o.y - z * o.z,
            w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w};
}

void NiQuat::FromAngleAxis(float angle, const NiVec3& axis)
{
    // A quarter turn about z gives w = z = 0.7071, and ToMat33 then takes the x axis to the y
    // axis.
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    w = std::cos(half);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

void NiQuat::ToAngleAxis(float& angle, NiVec3& axis) const
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // Avoids dividing by a length near zero, where the axis is undefined.
    if (length < 0.001f) {
        angle = 0.0f;
        axis = NiVec3::ZERO;
        return;
    }
    angle = w >= 1.0f ? 0.0f : (w <= -1.0f ? NI_DOUBLE_PI : 2.0f * std::acos(w));
    axis = NiVec3(x / length, y / length, z / length);
}

void NiQuat::ToMat33(NiMat33& r) const
{
    r = NiMat33(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
                2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

void NiQuat::FromMat33(const NiMat33& r)
{
    const float trace = r.m[0][0] + r.m[1][1] + r.m[2][2];
    // For a rotation the trace is 4w² - 1, so s is 2w and w can serve as the divisor.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float k = 0.5f / s;
        w = s * 0.5f;
        x = (r.m[2][1] - r.m[1][2]) * k;
        y = (r.m[0][2] - r.m[2][0]) * k;
        z = (r.m[1][0] - r.m[0][1]) * k;
        return;
    }
    // Here |w| is at most 0.5 and may be 0, so the largest of x, y and z becomes the divisor
    // instead. A half turn about z has diagonal (-1, -1, 1): i = 2, s = 2, z = 1 and w = 0.
    int i = 0;
    if (r.m[1][1] > r.m[0][0]) {
        i = 1;
    }
    if (r.m[2][2] > r.m[i][i]) {
        i = 2;
    }
    // Cyclic order keeps the signs of the differences right for each i.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(r.m[i][i] - r.m[j][j] - r.m[k][k] + 1.0f);
    const float h = 0.5f / s;
    float xyz[3];
    xyz[i] = s * 0.5f;
    w = (r.m[k][j] - r.m[j][k]) * h;
    xyz[j] = (r.m[j][i] + r.m[i][j]) * h;
    xyz[k] = (r.m[k][i] + r.m[i][k]) * h;
    x = xyz[0];
    y = xyz[1];
    z = xyz[2];
}

NiQuat NiQuat::Log() const
{
    const float angle = ClampedAcos(w);
    const float s = std::sin(angle);
    // Near w = 1 the angle and its sine are almost equal, so the factor is taken as 1.
    if (std::fabs(s) >= 0.001f) {
        const float k = angle / s;
        return {0.0f, x * k, y * k, z * k};
    }
    return {0.0f, x, y, z};
}

NiQuat NiQuat::Exp() const
{
    const float angle = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle);
    // Also covers a zero vector, which would divide 0 by 0; the result is then the identity.
    if (std::fabs(s) >= 0.001f) {
        const float k = s / angle;
        return {std::cos(angle), x * k, y * k, z * k};
    }
    return {std::cos(angle), x, y, z};
}

NiQuat NiQuat::SphericalLerp(float t, const NiQuat& p, const NiQuat& q)
{
    const float angle = ClampedAcos(QuatDot(p, q));
    const float s = std::sin(angle);
    // Opposite quaternions land here too, and p is returned whatever t is, even 1.
    if (std::fabs(s) < 0.001f) {
        return p;
    }
    const float inverse = 1.0f / s;
    return ScaleQuat(p, std::sin((1.0f - t) * angle) * inverse).Add(ScaleQuat(q, std::sin(t * angle) * inverse));
}

NiQuat NiQuat::InnerControlPoint(const NiQuat& previous, const NiQuat& q, const NiQuat& next)
{
    // The conjugate is the inverse only for a unit quaternion.
    const NiQuat inverse = q.Conjugate();
    const NiQuat toNext = inverse.Multiply(next).Log();
    const NiQuat toPrevious = inverse.Multiply(previous).Log();
    // Neighbours at equal and opposite offsets cancel out, leaving q itself.
    return q.Multiply(ScaleQuat(toNext.Add(toPrevious), -0.25f).Exp());
}

NiQuat NiQuat::SphericalQuadInterp(float t, const NiQuat& p, const NiQuat& a, const NiQuat& b, const NiQuat& q)
{
    // The outer weight is 0 at both ends and 0.5 at t = 0.5, so the curve passes through p and q
    // and is only pulled towards a and b.
    return SphericalLerp(2.0f * t * (1.0f - t), SphericalLerp(t, p, q), SphericalLerp(t, a, b));
}
