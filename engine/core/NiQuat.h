// Rotation quaternions (w, x, y, z) with the spherical interpolations of the
// keyframe animation. FromAngleAxis then ToMat33 rotates column vectors by +angle
// (see the sign note in NiMat33.h).
#pragma once

#include "engine/core/NiMat33.h"
#include "engine/core/NiVec3.h"

class NiStream;

class NiQuat {
public:
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr NiQuat() = default;
    constexpr NiQuat(float fw, float fx, float fy, float fz) : w(fw), x(fx), y(fy), z(fz) {}

    NiQuat& Assign(const NiQuat& other);
    NiQuat Add(const NiQuat& o) const { return {w + o.w, x + o.x, y + o.y, z + o.z}; }
    NiQuat Subtract(const NiQuat& o) const { return {w - o.w, x - o.x, y - o.y, z - o.z}; }
    NiQuat Negated() const { return {-w, -x, -y, -z}; }
    bool operator==(const NiQuat& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    // The Hamilton product this x other.
    NiQuat Multiply(const NiQuat& other) const;
    NiQuat Conjugate() const { return {w, -x, -y, -z}; }

    // w = cos(angle / 2), (x, y, z) = sin(angle / 2) x axis.
    void FromAngleAxis(float angle, const NiVec3& axis);
    // Angle 0 and a zero axis when |(x, y, z)| is below 0.001.
    void ToAngleAxis(float& angle, NiVec3& axis) const;
    void ToMat33(NiMat33& result) const;
    void FromMat33(const NiMat33& rotation);

    // Of a unit quaternion: (0, axis x angle) with w = cos(angle).
    NiQuat Log() const;
    // Of a pure quaternion: the inverse of Log.
    NiQuat Exp() const;

    // p sin((1 - t) a) / sin a + q sin(t a) / sin a, with cos a = p . q; p itself
    // when |sin a| < 0.001. No sign flip towards the shorter arc.
    static NiQuat SphericalLerp(float t, const NiQuat& p, const NiQuat& q);
    // The inner control point of q between its neighbours, for SphericalQuadInterp.
    static NiQuat InnerControlPoint(const NiQuat& previous, const NiQuat& q, const NiQuat& next);
    static NiQuat SphericalQuadInterp(float t, const NiQuat& p, const NiQuat& a, const NiQuat& b, const NiQuat& q);

    // Stream form: w, x, y, z as 4-byte floats.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    static const NiQuat IDENTITY;
};

inline constexpr NiQuat NiQuat::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

NiQuat ScaleQuat(const NiQuat& q, float s);
float QuatDot(const NiQuat& p, const NiQuat& q);
