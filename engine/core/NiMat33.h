// A 3x3 single-precision matrix (rotations, and the box fits' covariance). The
// nine floats lie row by row; matrices multiply column vectors (v' = M v).
//
// Sign convention: SetRotationZ and SetAxisAngle build the transpose of the
// counter-clockwise rotation, that is the rotation by -angle applied to a column
// vector, while NiQuat::FromAngleAxis followed by NiQuat::ToMat33 rotates by
// +angle. Scenes built in code must not mix the two families.
#pragma once

#include "engine/core/NiVec3.h"

class NiStream;

class NiMat33 {
public:
    float m[3][3] = {};

    constexpr NiMat33() = default;
    constexpr NiMat33(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                      float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    NiMat33& Assign(const NiMat33& other);
    // The three vectors become columns 0, 1 and 2.
    void SetColumns(const NiVec3& c0, const NiVec3& c1, const NiVec3& c2);
    NiVec3 Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
    void SetIdentity();
    // Rows (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1).
    void SetRotationZ(float angle);
    // With c = cos, s = sin, t = 1 - c: rows (t x x + c, t x y + s z, t x z - s y),
    // (t x y - s z, t y y + c, t y z + s x), (t x z + s y, t y z - s x, t z z + c).
    void SetAxisAngle(float angle, float x, float y, float z);
    void SetAxisAngleVec(float angle, const NiVec3& axis);
    // Rx(ax) Ry(ay) Rz(az), with Rx rows (1,0,0), (0,c,s), (0,-s,c) and Ry rows
    // (c,0,-s), (0,1,0), (s,0,c).
    void SetFromAngles(float ax, float ay, float az);
    // The angles of SetFromAngles; false (with az = 0) where they are not unique,
    // at ay = +-HALF_PI (the angles given still rebuild the matrix).
    bool ExtractAngles(float& ax, float& ay, float& az) const;

    bool Equals(const NiMat33& other) const;  // exact
    NiMat33 Add(const NiMat33& other) const;
    NiMat33 Subtract(const NiMat33& other) const;
    NiMat33 MulMat(const NiMat33& other) const;  // this x other
    NiMat33 MulScalar(float s) const;
    NiVec3 MulVec(const NiVec3& v) const;  // this x column vector
    NiMat33 Transposed() const;
    NiMat33 TransposeMulMat(const NiMat33& other) const;  // transpose of this x other
    float Determinant() const;

    // The inverse into result: the adjugate (transposed cofactors) divided by the
    // determinant. False when |determinant| <= 1e-6; result then holds the undivided adjugate.
    bool Invert(NiMat33& result) const;
    // Gram-Schmidt on the columns; false (the matrix unchanged) when a column's
    // length falls below 1e-5.
    bool Orthonormalize();

    // Eigenvalues and eigenvectors of a symmetric matrix (tridiagonal reduction,
    // then implicit QL with at most 32 rounds per value). The vectors form a
    // right-handed orthonormal frame: value k belongs to vector k.
    void SymmetricEigen(float values[3], NiVec3 vectors[3]) const;

    // Stream form: the nine floats row by row.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    static const NiMat33 ZERO;
    static const NiMat33 IDENTITY;
};

inline constexpr NiMat33 NiMat33::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr NiMat33 NiMat33::IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Row vector x matrix: the transpose applied to v.
NiVec3 VecMulMat33(const NiVec3& v, const NiMat33& m);
