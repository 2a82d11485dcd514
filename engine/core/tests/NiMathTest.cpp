// Worked values below come from the formulas computed by hand or in a separate
// double-precision calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/NiColor.h"
#include "engine/core/NiDebugStrings.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiMat33.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiQuat.h"
#include "engine/core/NiSurfacePlane.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

namespace {

// The tolerance is absolute. From 16 upward neighbouring floats lie more than 1e-6 apart, so there
// the default asks for an exact match and larger results need a wider tolerance passed in.
void ExpectVec(const NiVec3& v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Takes the nine elements row by row. The reference to an array of nine lets a call pass a braced
// list; a longer list does not compile, a shorter one would be filled up with zeros.
void ExpectMat(const NiMat33& m, const float (&rows)[9], float tolerance = 1e-6f)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(m.m[i / 3][i % 3], rows[i], tolerance) << "element " << i / 3 << "," << i % 3;
    }
}

void ExpectMat(const NiMat33& m, const NiMat33& expected, float tolerance = 1e-6f)
{
    // The braced list selects the array overload, because filling an array needs no user-defined
    // conversion while building a NiMat33 does. That keeps this function from calling itself.
    ExpectMat(m, {expected.m[0][0], expected.m[0][1], expected.m[0][2], expected.m[1][0], expected.m[1][1],
                  expected.m[1][2], expected.m[2][0], expected.m[2][1], expected.m[2][2]},
              tolerance);
}

// Compares component by component, so q and -q count as different although they stand for the same
// rotation. Tests that use this also pin the overall sign.
void ExpectQuat(const NiQuat& q, float w, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(q.w, w, tolerance);
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
}

// The quaternion holds the half angle: a turn of a about z is (cos(a/2), 0, 0, sin(a/2)). Expected
// values further down are therefore sines and cosines of half the turn.
NiQuat AboutZ(float angle)
{
    NiQuat q;
    q.FromAngleAxis(angle, NiVec3::UNIT_Z);
    return q;
}

// Takes over text, which must be a non-null string from new[]. The copy is made before the buffer
// is released, so the caller keeps nothing to free.
std::string Take(char* text)
{
    std::string s = text;
    delete[] text;
    return s;
}

// Unit length, since (1 + 4 + 4) / 9 = 1, and off the coordinate axes, so each off-diagonal
// element of a rotation about it mixes a sine and a cosine term.
const NiVec3 kAxis(1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);

}  // namespace

TEST(NiMathTest, CircleConstants)
{
    // The product is formed in double and rounded to float once. Halving and doubling a float are
    // exact here, so the next two lines can ask for equality as well.
    EXPECT_EQ(NI_PI, float(4.0 * std::atan2(1.0, 1.0)));
    EXPECT_EQ(NI_HALF_PI, NI_PI * 0.5f);
    EXPECT_EQ(NI_DOUBLE_PI, NI_PI + NI_PI);
}

TEST(NiMathTest, FastArcTan2)
{
    EXPECT_NEAR(FastArcTan2(1.0f, 1.0f), NI_PI / 4.0f, 1e-4f);
    // Two zeros give no direction; the answer is 0, not a NaN from 0 / 0.
    EXPECT_EQ(FastArcTan2(0.0f, 0.0f), 0.0f);
    // Every quadrant and both halves of each, away from the axes.
    for (int i = -20; i <= 20; ++i) {
        for (int j = -20; j <= 20; ++j) {
            // Zero on either side lies on an axis, which the exact checks after the loop cover.
            if (i == 0 || j == 0) {
                continue;
            }
            // The different steps keep i == j off the diagonal: the pair (1, 1) has the slope 0.37
            // / 0.29. The values reach 7.4 in y and 5.8 in x.
            const float y = float(i) * 0.37f;
            const float x = float(j) * 0.29f;
            EXPECT_NEAR(FastArcTan2(y, x), std::atan2(y, x), 1e-4f) << y << "," << x;
        }
    }
    // The half-axes answer the true angles.
    EXPECT_EQ(FastArcTan2(2.0f, 0.0f), NI_HALF_PI);
    EXPECT_EQ(FastArcTan2(-2.0f, 0.0f), -NI_HALF_PI);
    // A zero y with negative x answers +PI, the upper end of the range, not -PI.
    EXPECT_EQ(FastArcTan2(0.0f, -3.0f), NI_PI);
    EXPECT_EQ(FastArcTan2(0.0f, 3.0f), 0.0f);
}

TEST(NiMathTest, VectorLengthsAndNormalization)
{
    NiVec3 v(3.0f, 4.0f, 0.0f);
    // 9 + 16 = 25 has an exact root, so equality is a fair demand here.
    EXPECT_EQ(v.Length(), 5.0);
    EXPECT_FLOAT_EQ(v.NormalizeReturningLength(), 5.0f);
    ExpectVec(v, 0.6f, 0.8f, 0.0f);
    NiVec3 tiny(5e-7f, 0.0f, 0.0f);
    // A length of 5e-7 is treated as none: the call returns 0 and clears the vector instead of
    // stretching it to (1, 0, 0). Callers can test the returned length for 0 to detect this.
    EXPECT_EQ(tiny.NormalizeReturningLength(), 0.0f);
    EXPECT_TRUE(tiny == NiVec3::ZERO);
    ExpectVec(NiVec3(1, 0, 0).Cross(NiVec3(0, 1, 0)), 0, 0, 1);
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(NiVec3(1, 2, 3).Dot(NiVec3(4, -5, 6)), 12.0f);
    ExpectVec(NiVec3(2, 4, 8).Divide(4.0f), 0.5f, 1.0f, 2.0f);
    NiVec2 uv(1.0f, -2.0f);
    NiVec2 scaled;
    // The product goes into the first argument; uv itself is the source.
    uv.ScaledBy(scaled, 0.5f);
    EXPECT_TRUE(scaled == NiVec2(0.5f, -1.0f));
}

TEST(NiMathTest, FastNormalizeUsesTheRootTable)
{
    // An entry holds the 23 fraction bits of a root between 1 and 2. Entries below 128 stand for 1
    // + i/128, the ones from 128 on for 2 + (i - 128)/64: entry 72 is the root of 1.5625, entry
    // 144 the root of 2.25.
    const uint32_t* table = NiVec3::SqrtTable();
    EXPECT_EQ(table[0], 0u);               // sqrt(1)
    EXPECT_EQ(table[64], 0x1CC471u);       // sqrt(1.5)
    EXPECT_EQ(table[128], 0x3504F3u);      // sqrt(2)
    EXPECT_EQ(table[192], 0x5DB3D7u);      // sqrt(3)
    struct Case {
        NiVec3 in;
        NiVec3 out;
    };
    // The squared length is reduced by powers of 4 to reach the table: 25 = 16 x 1.5625 gives 4 x
    // 1.25 = 5, and 9 = 4 x 2.25 gives 2 x 1.5 = 3. The last case shows that a zero vector stays
    // zero.
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0.0f}},                  // 25: entry 72, sqrt(1.5625) exact
        {{1, 2, 2}, {1 / 3.0f, 2 / 3.0f, 2 / 3.0f}},      // 9: entry 144, sqrt(2.25) exact
        {{1, 1, 1}, {0.57735026f, 0.57735026f, 0.57735026f}},  // 3: entry 192
        // 1.9801: entry 125 takes the root of 1.9765625, 1.4059027 instead of 1.4071602.
        {{1, 0.99f, 0}, {0.71128678f, 0.70417392f, 0.0f}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        NiVec3 v = c.in;
        v.Normalize();
        // At 2e-7 the table's own rounding is part of the expected result. For (1, 0.99, 0) an
        // accurate root would give x = 0.71065, which differs from 0.71128678 by about 6e-4 and
        // fails.
        ExpectVec(v, c.out.x, c.out.y, c.out.z, 2e-7f);
    }
}

TEST(NiMathTest, RotationBuildersAndTheirSign)
{
    NiMat33 z;
    z.SetRotationZ(NI_PI / 6.0f);
    const float c = std::cos(NI_PI / 6.0f);
    const float s = 0.5f;
    // The sine stands above the diagonal with a plus sign, which is the transpose of the usual
    // matrix for column vectors.
    ExpectMat(z, {c, s, 0, -s, c, 0, 0, 0, 1});
    // Column vectors turn by -angle under the builders.
    z.SetRotationZ(NI_HALF_PI);
    ExpectVec(z.MulVec(NiVec3::UNIT_X), 0, -1, 0);
    // Multiplied from the left as a row vector, the same matrix turns x to +y, so the sense of the
    // turn depends on the side the vector stands on.
    ExpectVec(VecMulMat33(NiVec3::UNIT_X, z), 0, 1, 0);

    NiMat33 axis;
    axis.SetAxisAngleVec(0.7f, kAxis);
    // Element (0,0) is cos 0.7 + (1 - cos 0.7) / 9 = 0.7648422 + 0.0261286. Element (0,1) is 2/9
    // of 0.2351578 plus 2/3 of sin 0.7, 0.0522573 + 0.4294785; the plus sign there marks the
    // builders' sense of rotation.
    const float built[9] = {0.7909708f, 0.4817357f, -0.3772212f, -0.3772212f, 0.8693568f,
                            0.3192538f, 0.4817357f, -0.1102246f, 0.8693568f};
    ExpectMat(axis, built);
    NiMat33 same;
    same.SetAxisAngle(0.7f, 0, 0, 1);
    NiMat33 rz;
    rz.SetRotationZ(0.7f);
    // About the z axis the general builder must agree with the special one, sign included.
    ExpectMat(same, rz);

    // The quaternion of the same angle and axis gives the transpose: +angle.
    NiQuat q;
    q.FromAngleAxis(0.7f, kAxis);
    // w is cos 0.35, and the vector part is sin 0.35 = 0.3428978 times the axis, so x is a third
    // of that.
    ExpectQuat(q, 0.9393727f, 0.1142993f, 0.2285985f, 0.2285985f);
    NiMat33 fromQuat;
    q.ToMat33(fromQuat);
    ExpectMat(fromQuat, {0.7909708f, -0.3772212f, 0.4817357f, 0.4817357f, 0.8693568f, -0.1102246f,
                         -0.3772212f, 0.3192538f, 0.8693568f});
    // The literal rows above fix the sign by themselves; this ties the quaternion path to the
    // matrix builder, so a sign changed in only one of them shows up.
    ExpectMat(fromQuat, axis.Transposed());
}

TEST(NiMathTest, MatrixProductsAndInverse)
{
    const NiMat33 m(1, 2, 3, 0, 1, 4, 5, 6, 0);  // determinant 1, not symmetric
    // 1 x (0 - 24) - 2 x (0 - 20) + 3 x (0 - 5) = -24 + 40 - 15 = 1, so the inverse consists of
    // the plain integer cofactors.
    EXPECT_FLOAT_EQ(m.Determinant(), 1.0f);
    NiMat33 inverse;
    ASSERT_TRUE(m.Invert(inverse));
    ExpectMat(inverse, {-24, 18, 5, 20, -15, -4, -5, 4, 1}, 1e-5f);
    ExpectMat(m.MulMat(inverse), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-5f);
    ExpectMat(inverse.MulMat(m), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-5f);
    ExpectVec(m.MulVec(NiVec3(1, 1, 1)), 6, 5, 11);
    // With the identity as the right factor the result is the transpose of m alone, which shows
    // that the left factor is the one transposed.
    ExpectMat(m.TransposeMulMat(NiMat33::IDENTITY), {1, 0, 5, 2, 1, 6, 3, 4, 0});
    ExpectMat(m.Add(m).Subtract(m), {1, 2, 3, 0, 1, 4, 5, 6, 0});

    // Scaled by 1e-7 in its first row: the determinant is 1e-7, and the result is
    // the adjugate, not divided by it.
    const NiMat33 flat(1e-7f, 2e-7f, 3e-7f, 0, 1, 4, 5, 6, 0);
    NiMat33 adjugate;
    // False means the determinant was too small to divide by, but the output has been written all
    // the same. A caller must look at the return value before using the matrix as an inverse.
    EXPECT_FALSE(flat.Invert(adjugate));
    // The first column takes nothing from the scaled row and stays -24, 20, -5. The other two
    // carry the factor 1e-7, so 18 becomes 1.8e-6. Division by the determinant would have made the
    // first element -2.4e8.
    ExpectMat(adjugate, {-24.0f, 1.8e-6f, 5e-7f, 20.0f, -1.5e-6f, -4e-7f, -5.0f, 4e-7f, 1e-7f}, 1e-5f);
}

TEST(NiMathTest, Orthonormalize)
{
    NiMat33 m;
    // Column by column: (2,0,0) becomes x; (1,3,0) loses its x part and becomes y; (1,1,5) loses
    // both and becomes z. The result is the identity.
    m.SetColumns(NiVec3(2, 0, 0), NiVec3(1, 3, 0), NiVec3(1, 1, 5));
    ASSERT_TRUE(m.Orthonormalize());
    ExpectMat(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    // A column that falls to zero fails and leaves the matrix alone.
    NiMat33 bad;
    // The second column is twice the first, so nothing is left of it once its part along the first
    // is removed.
    bad.SetColumns(NiVec3(1, 0, 0), NiVec3(2, 0, 0), NiVec3(0, 0, 1));
    const NiMat33 before = bad;
    EXPECT_FALSE(bad.Orthonormalize());
    EXPECT_TRUE(bad.Equals(before));
}

TEST(NiMathTest, AnglesRoundTrip)
{
    NiMat33 m;
    m.SetFromAngles(0.3f, -0.5f, 1.1f);
    // Element (0,2) is -sin(ay) = 0.4794255, (0,0) is cos(ay) cos(az) = 0.8775826 x 0.4535961, and
    // (1,2) is sin(ax) cos(ay). The extraction depends on this layout.
    ExpectMat(m, {0.398068046f, 0.782108038f, 0.479425539f, -0.915668379f, 0.307070726f, 0.259343380f,
                  0.055616994f, -0.542231118f, 0.838386644f});
    struct Case {
        float ax, ay, az;
        bool unique;
    };
    // The unique cases keep ay strictly inside +-HALF_PI and the other two angles inside +-PI,
    // since other angles would come back as an equivalent set. For (0.7, HALF_PI, 0.2) only 0.7 -
    // 0.2 = 0.5 can be recovered, so ax comes back as 0.5.
    const Case cases[] = {
        {0.3f, -0.5f, 1.1f, true},
        {-2.0f, 1.2f, 3.0f, true},
        {1.0f, 0.0f, -1.0f, true},
        {0.1f, 1.5f, -2.9f, true},
        // At ay = +-HALF_PI only ax -+ az is known: az comes back 0, and the angles
        // given still rebuild the matrix.
        {0.7f, NI_HALF_PI, 0.2f, false},
        {0.4f, -NI_HALF_PI, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ay);
        NiMat33 r;
        r.SetFromAngles(c.ax, c.ay, c.az);
        float ax = 0;
        float ay = 0;
        // Starts at 1 so that the 0 expected in the ambiguous cases must have been written by the
        // call.
        float az = 1;
        EXPECT_EQ(r.ExtractAngles(ax, ay, az), c.unique);
        if (c.unique) {
            EXPECT_NEAR(ax, c.ax, 1e-4f);
            EXPECT_NEAR(ay, c.ay, 1e-4f);
            EXPECT_NEAR(az, c.az, 1e-4f);
        } else {
            EXPECT_EQ(az, 0.0f);
        }
        NiMat33 rebuilt;
        rebuilt.SetFromAngles(ax, ay, az);
        ExpectMat(rebuilt, r, 1e-4f);
    }
}

TEST(NiMathTest, SymmetricEigen)
{
    struct Case {
        NiMat33 m;
        float values[3];  // sorted; 0 where not worked by hand
        bool known;
    };
    // The first two have a 2 x 2 block with eigenvalues 2 - 1 and 2 + 1 beside a lone 3. With 3
    // occurring twice its eigenvectors are not unique, so the loop checks the properties of the
    // vectors and not their components.
    const Case cases[] = {
        {NiMat33(2, 1, 0, 1, 2, 0, 0, 0, 3), {1, 3, 3}, true},   // no (0, 2) element
        {NiMat33(2, 0, 1, 0, 3, 0, 1, 0, 2), {1, 3, 3}, true},   // reduced first
        {NiMat33(5, 0, 0, 0, -2, 0, 0, 0, 7), {-2, 5, 7}, true},
        {NiMat33(6, 2, 1, 2, 3, 1, 1, 1, 1), {}, false},
        {NiMat33(1, 1e-3f, 4, 1e-3f, -2, 0.5f, 4, 0.5f, 3), {}, false},
    };
    for (const Case& c : cases) {
        float values[3];
        NiVec3 vectors[3];
        c.m.SymmetricEigen(values, vectors);
        for (int k = 0; k < 3; ++k) {
            // M v = lambda v, unit length, mutually orthogonal.
            const NiVec3 mv = c.m.MulVec(vectors[k]);
            ExpectVec(mv, vectors[k].x * values[k], vectors[k].y * values[k], vectors[k].z * values[k], 1e-4f);
            EXPECT_NEAR(vectors[k].Length(), 1.0, 1e-5);
            // The step (k + 1) % 3 covers the pairs 0-1, 1-2 and 2-0.
            EXPECT_NEAR(vectors[k].Dot(vectors[(k + 1) % 3]), 0.0f, 1e-5f);
        }
        EXPECT_NEAR(vectors[0].Cross(vectors[1]).Dot(vectors[2]), 1.0f, 1e-5f);  // right-handed
        // The sum of the eigenvalues is the trace and their product the determinant. This checks
        // the set of values even for the cases without worked ones.
        EXPECT_NEAR(values[0] + values[1] + values[2], c.m.m[0][0] + c.m.m[1][1] + c.m.m[2][2], 1e-4f);
        EXPECT_NEAR(values[0] * values[1] * values[2], c.m.Determinant(), 1e-3f);
        if (c.known) {
            float sorted[3] = {values[0], values[1], values[2]};
            // The routine's order of eigenvalues is not part of what is tested, so a sorted copy
            // is compared.
            std::sort(sorted, sorted + 3);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(sorted[k], c.values[k], 1e-5f);
            }
        }
    }
}

TEST(NiMathTest, QuaternionProductsAndConversions)
{
    // w is 5 - 12 - 21 - 32 = -60 and x is 6 + 10 + 24 - 28 = 12. With the factors exchanged x
    // would be 20, so the order of multiplication is checked too.
    ExpectQuat(NiQuat(1, 2, 3, 4).Multiply(NiQuat(5, 6, 7, 8)), -60, 12, 30, 24);
    ExpectQuat(NiQuat(1, 2, 3, 4).Conjugate(), 1, -2, -3, -4);
    EXPECT_FLOAT_EQ(QuatDot(NiQuat(1, 2, 3, 4), NiQuat(5, 6, 7, 8)), 70.0f);
    ExpectQuat(ScaleQuat(NiQuat(1, 2, 3, 4), 0.5f), 0.5f, 1, 1.5f, 2);

    float angle = 0;
    NiVec3 axis;
    NiQuat q;
    q.FromAngleAxis(2.0f, kAxis);
    q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 2.0f, 1e-5f);
    ExpectVec(axis, kAxis.x, kAxis.y, kAxis.z, 1e-6f);
    NiQuat(1.0f, 0.0001f, 0, 0).ToAngleAxis(angle, axis);
    // A turn of about 0.0002 counts as none and gives angle 0 with a zero axis. Code using the
    // axis cannot count on unit length in that case.
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(axis == NiVec3::ZERO);

    // FromMat33 inverts ToMat33 through each of its branches.
    struct Case {
        const char* what;
        NiQuat q;
    };
    // The trace of the matrix is 4w^2 - 1: about 2.53 for the first case, negative for the others,
    // whose w is at most 0.1. Those are resolved from the largest diagonal element.
    const Case cases[] = {
        {"positive trace", NiQuat(0.9393727f, 0.1142993f, 0.2285985f, 0.2285985f)},
        {"half turn about x", NiQuat(0, 1, 0, 0)},
        {"largest diagonal z", NiQuat(0.0707372f, 0.3590982f, 0.4787976f, 0.7979960f)},
        {"largest diagonal y", NiQuat(0.1f, 0.3f, 0.9f, std::sqrt(1.0f - 0.01f - 0.09f - 0.81f))},
        // m00 = m11: the earlier index wins, so x keeps its sign (the later would flip the whole quaternion).
        {"tie between x and y keeps x", NiQuat(0, std::sqrt(0.5f), -std::sqrt(0.5f), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiMat33 m;
        c.q.ToMat33(m);
        NiQuat back;
        back.FromMat33(m);
        ExpectQuat(back, c.q.w, c.q.x, c.q.y, c.q.z, 2e-6f);
    }
}

// Angles here are in quaternion space, half the turn. In the last check 0.375 is 2t(1 - t) for t =
// 0.25; the first and last quaternions are the ends, the middle two the control points.
TEST(NiMathTest, QuaternionInterpolation)
{
    const NiQuat quarter = AboutZ(NI_HALF_PI);
    ExpectQuat(NiQuat::SphericalLerp(0.5f, NiQuat::IDENTITY, quarter), 0.9238795f, 0, 0, 0.3826834f);
    ExpectQuat(NiQuat::SphericalLerp(0.0f, NiQuat::IDENTITY, quarter), 1, 0, 0, 0);
    ExpectQuat(NiQuat::SphericalLerp(1.0f, NiQuat::IDENTITY, quarter), quarter.w, 0, 0, quarter.z);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        EXPECT_TRUE(NiQuat::SphericalLerp(t, quarter, quarter) == quarter);
        // The negated quaternion has a dot product of -1, where the sine in the weights is 0. The
        // start is returned for each t, even for t = 1.
        EXPECT_TRUE(NiQuat::SphericalLerp(t, quarter, quarter.Negated()) == quarter);
    }
    // A negative dot product is not flipped: the long way round.
    const float hundred = 100.0f * NI_PI / 180.0f;
    const NiQuat far(std::cos(hundred), 0, 0, std::sin(hundred));
    ASSERT_LT(QuatDot(NiQuat::IDENTITY, far), 0.0f);
    // Halfway to 100 degrees is 50: cos 50 and sin 50. Flipping the end first would have led to
    // -40 degrees instead.
    ExpectQuat(NiQuat::SphericalLerp(0.5f, NiQuat::IDENTITY, far), 0.6427876f, 0, 0, 0.7660444f);

    const NiQuat log = AboutZ(1.2f).Log();
    // The logarithm has w = 0 and the axis times the half angle, 1.2 / 2 = 0.6. The two zero cases
    // after it have no axis to divide out and must still give exact results.
    ExpectQuat(log, 0, 0, 0, 0.6f);
    ExpectQuat(log.Exp(), std::cos(0.6f), 0, 0, std::sin(0.6f));
    ExpectQuat(NiQuat::IDENTITY.Log(), 0, 0, 0, 0);
    ExpectQuat(NiQuat(0, 0, 0, 0).Exp(), 1, 0, 0, 0);

    // Turns of 0.2, 0.5 and 1.0 about z: the logs are 0.25 and -0.15, so the
    // control point is the turn of 0.5 - 0.05.
    ExpectQuat(NiQuat::InnerControlPoint(AboutZ(0.2f), AboutZ(0.5f), AboutZ(1.0f)), 0.9747941f, 0, 0, 0.2231064f);
    // With even steps the logs are 0.15 and -0.15 and cancel, so the control point is the middle
    // turn itself, half angle 0.25.
    ExpectQuat(NiQuat::InnerControlPoint(AboutZ(0.2f), AboutZ(0.5f), AboutZ(0.8f)), std::cos(0.25f), 0, 0,
               std::sin(0.25f));
    // At t = 0.25: turns 0.25 and 0.35, blended at 0.375 into 0.2875.
    ExpectQuat(NiQuat::SphericalQuadInterp(0.25f, NiQuat::IDENTITY, AboutZ(0.2f), AboutZ(0.8f), AboutZ(1.0f)),
               0.9896857f, 0, 0, 0.1432554f);
}

TEST(NiMathTest, TransformInverse)
{
    NiXform xf;
    xf.m_kRotate.SetRotationZ(NI_HALF_PI);
    xf.m_kTranslate = NiVec3(1, 2, 3);
    xf.m_fScale = 2.0f;
    NiXform inverse;
    xf.Invert(inverse);
    ExpectMat(inverse.m_kRotate, {0, -1, 0, 1, 0, 0, 0, 0, 1});
    // The inverse translation is -(R^T T) / s: R^T (1,2,3) = (-2,1,3), negated and halved. Leaving
    // out the division by the scale would give (2, -1, -3).
    ExpectVec(inverse.m_kTranslate, 1.0f, -0.5f, -1.5f);
    EXPECT_EQ(inverse.m_fScale, 0.5f);
    // (1, 0, 0) goes to (1, 0, 3) and back.
    const NiVec3 p = xf.m_kRotate.MulVec(NiVec3::UNIT_X).Scale(xf.m_fScale).Add(xf.m_kTranslate);
    ExpectVec(p, 1, 0, 3);
    ExpectVec(inverse.m_kRotate.MulVec(p).Scale(inverse.m_fScale).Add(inverse.m_kTranslate), 1, 0, 0);

    NiXform a;
    NiXform b;
    EXPECT_FALSE(a.Differs(b));
    b.m_fScale = 1.5f;
    EXPECT_TRUE(a.Differs(b));
    // Resets b, so that the next difference comes from the one rotation element alone.
    b = a;
    b.m_kRotate.m[2][1] = 0.25f;
    EXPECT_TRUE(a.Differs(b));
}

TEST(NiMathTest, Planes)
{
    const NiSurfacePlane flat = NiSurfacePlane::FromTriangle(NiVec3(0, 0, 2), NiVec3(2, 0, 2), NiVec3(2, 3, 2));
    // The points run counterclockwise seen from +z, and the normal points to that viewer. The
    // constant is the normal dotted with a point of the plane, here z = 2.
    ExpectVec(flat.m_kNormal, 0, 0, 1);
    EXPECT_FLOAT_EQ(flat.m_fConstant, 2.0f);
    const NiSurfacePlane degenerate = NiSurfacePlane::FromTriangle(NiVec3(1, 1, 1), NiVec3(1, 1, 1), NiVec3(4, 0, 0));
    // Two equal points span no plane. The normal is zero and so is the constant, which a caller
    // can recognise.
    EXPECT_TRUE(degenerate.m_kNormal == NiVec3::ZERO);
    EXPECT_EQ(degenerate.m_fConstant, 0.0f);
    EXPECT_EQ(NiSurfacePlane(NiVec3::UNIT_Y, NiVec3(5, 7, 9)).m_fConstant, 7.0f);
}

TEST(NiMathTest, SphereFitMergeAndTransform)
{
    const NiVec3 points[] = {{1, 2, 3}, {-1, 0, 5}, {3, 1, 1}};
    NiEnclosingSphere fit;
    fit.FitPoints(3, points);
    // The centre is the middle of the bounding box, x from -1 to 3, y from 0 to 2, z from 1 to 5.
    // The radius reaches the farthest point, (-1,0,5), at sqrt(4 + 1 + 4) = 3.
    ExpectVec(fit.m_kCenter, 1, 1, 3);
    EXPECT_FLOAT_EQ(fit.m_fRadius, 3.0f);
    // No points resets the sphere to its default; the earlier fit does not survive.
    fit.FitPoints(0, points);
    EXPECT_TRUE(fit.Equals(NiEnclosingSphere()));

    struct Case {
        const char* what;
        NiEnclosingSphere a;
        NiEnclosingSphere b;
        NiEnclosingSphere merged;
    };
    // Separate spheres merge to the radius (r1 + r2 + d) / 2. In the plane case d = 5 gives 4, and
    // the centre moves 4 - 1 = 3 of the 5 units from a to b: (1 + 1.8, 1 + 2.4). Equal centres, as
    // in the last case, have no direction to move along.
    const Case cases[] = {
        {"apart on x", {{0, 0, 0}, 2}, {{6, 0, 0}, 1}, {{2.5f, 0, 0}, 4.5f}},
        {"apart in the plane", {{1, 1, 1}, 1}, {{4, 5, 1}, 2}, {{2.8f, 3.4f, 1}, 4}},
        {"inside the other", {{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},
        {"holding the other", {{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {{0, 0, 0}, 5}},
        {"the same sphere", {{1, 2, 3}, 2}, {{1, 2, 3}, 2}, {{1, 2, 3}, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiEnclosingSphere s = c.a;
        s.Merge(c.b);
        ExpectVec(s.m_kCenter, c.merged.m_kCenter.x, c.merged.m_kCenter.y, c.merged.m_kCenter.z, 1e-5f);
        EXPECT_NEAR(s.m_fRadius, c.merged.m_fRadius, 1e-5f);
    }
    // A containing sphere comes out exactly.
    NiEnclosingSphere small({0.1f, 0.2f, 0.3f}, 0.7f);
    const NiEnclosingSphere big({0.3f, -0.1f, 0.2f}, 9.3f);
    small.Merge(big);
    EXPECT_TRUE(small.Equals(big));

    // The third sphere lies inside the merge of the first two, so it must leave the result
    // unchanged.
    const NiEnclosingSphere list[] = {{{0, 0, 0}, 2}, {{6, 0, 0}, 1}, {{2.5f, 0, 0}, 0.5f}};
    NiEnclosingSphere all;
    all.MergeAll(3, list);
    ExpectVec(all.m_kCenter, 2.5f, 0, 0, 1e-5f);
    EXPECT_NEAR(all.m_fRadius, 4.5f, 1e-5f);

    NiXform xf;
    xf.m_kRotate.SetRotationZ(NI_HALF_PI);
    xf.m_kTranslate = NiVec3(1, 2, 3);
    xf.m_fScale = 3.0f;
    NiEnclosingSphere moved;
    moved.ApplyXform(NiEnclosingSphere({1, 0, 0}, 2), xf);
    // The builder turns x to -y: (0,-1,0) x 3 + (1,2,3) = (1,-1,3). The radius takes only the
    // scale.
    ExpectVec(moved.m_kCenter, 1, -1, 3, 1e-5f);
    EXPECT_FLOAT_EQ(moved.m_fRadius, 6.0f);

    // The answers: 1 wholly on the side the normal points to, 2 wholly on the other, 0 crossing.
    // At z = 2.5 the centre is 0.5 from the plane, less than the radius 1.
    const NiSurfacePlane plane(NiVec3::UNIT_Z, 2.0f);
    EXPECT_EQ(NiEnclosingSphere({0, 0, 5}, 1).WhichSide(plane), 1);
    EXPECT_EQ(NiEnclosingSphere({0, 0, -1}, 1).WhichSide(plane), 2);
    EXPECT_EQ(NiEnclosingSphere({0, 0, 2.5f}, 1).WhichSide(plane), 0);
    EXPECT_EQ(NiEnclosingSphere({0, 0, 3}, 1).WhichSide(plane), 1);  // touching counts as outside
}

TEST(NiMathTest, MovingSpheres)
{
    const NiEnclosingSphere a({0, 0, 0}, 1);
    const NiVec3 still(0, 0, 0);
    const NiVec3 left(-1, 0, 0);
    struct Case {
        const char* what;
        NiEnclosingSphere b;
        NiVec3 velocityB;
        float time;
        bool touches;
    };
    // Centres start 10 apart and spheres of radius 1 touch at 2, so at closing speed 1 contact
    // comes at time 8. With an offset of 3 in y the distance never falls below 3.
    const Case cases[] = {
        {"closest approach after the interval", {{10, 0, 0}, 1}, left, 5, false},
        {"reaches touching at the interval's end", {{10, 0, 0}, 1}, left, 8, true},
        {"passes through inside the interval", {{10, 0, 0}, 1}, left, 20, true},
        {"passes by too far", {{10, 3, 0}, 1}, left, 20, false},
        {"moving apart", {{10, 0, 0}, 1}, {1, 0, 0}, 20, false},
        {"still and touching", {{1.5f, 0, 0}, 1}, still, 1, true},
        {"still and apart", {{2.5f, 0, 0}, 1}, still, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NiEnclosingSphere::TestMotion(c.time, a, still, c.b, c.velocityB), c.touches);
    }

    // The value -1 is no possible contact time, so it shows whether a call has written the result.
    float when = -1;
    NiVec3 point;
    NiVec3 na;
    NiVec3 nb;
    ASSERT_TRUE(NiEnclosingSphere::FindMotionContact(10, a, still, {{10, 0, 0}, 1}, left, when, point, true, na, nb));
    EXPECT_FLOAT_EQ(when, 8.0f);
    ExpectVec(point, 1, 0, 0);
    ExpectVec(na, 1, 0, 0);
    ExpectVec(nb, -1, 0, 0);
    // Unequal radii, both moving: |D + V tau| = 4 at tau = 3, on A's surface.
    ASSERT_TRUE(NiEnclosingSphere::FindMotionContact(5, a, {1, 0, 0}, {{10, 0, 0}, 3}, left, when, point, false, na,
                                                     nb));
    EXPECT_FLOAT_EQ(when, 3.0f);
    // Contact is when 10 - 2 tau = 1 + 3. By then A has moved to x = 3, and its surface lies one
    // unit further.
    ExpectVec(point, 4, 0, 0);
    ASSERT_TRUE(NiEnclosingSphere::FindMotionContact(1, a, still, {{1.5f, 0, 0}, 1}, still, when, point, false, na,
                                                     nb));
    EXPECT_EQ(when, 0.0f);
    // Spheres that overlap at the start report time 0 and a point between them, here halfway
    // between the centres.
    ExpectVec(point, 0.75f, 0, 0);
    // No contact inside the interval, a miss, and spheres that never move: false.
    when = -1;
    EXPECT_FALSE(NiEnclosingSphere::FindMotionContact(5, a, still, {{10, 0, 0}, 1}, left, when, point, false, na, nb));
    EXPECT_FALSE(NiEnclosingSphere::FindMotionContact(20, a, still, {{10, 3, 0}, 1}, left, when, point, false, na, nb));
    EXPECT_FALSE(NiEnclosingSphere::FindMotionContact(20, a, still, {{4, 0, 0}, 1}, still, when, point, false, na, nb));
    // None of the three failing calls has touched the time.
    EXPECT_EQ(when, -1.0f);
}

TEST(NiMathTest, ColoursAndDebugTexts)
{
    NiFloatRgba c;
    EXPECT_TRUE(c.Set(0.2f, 0.4f, 0.6f, 0.8f) == NiFloatRgba(0.2f, 0.4f, 0.6f, 0.8f));
    NiFloatRgba half;
    c.ScaledBy(half, 0.5f);
    EXPECT_TRUE(half == NiFloatRgba(0.1f, 0.2f, 0.3f, 0.4f));
    NiFloatRgba copy;
    // Comparing addresses shows that the target itself is returned, not a copy.
    EXPECT_EQ(&AssignFloat4(copy, c), &copy);
    EXPECT_TRUE(copy == c);
    EXPECT_TRUE(NiFloatRgba::BLACK == NiFloatRgba(0, 0, 0, 1));

    // Each maker returns a buffer that Take frees. Vectors and matrices print the shortest form,
    // colours three decimals, and the plane text starts at the normal without the name passed in.
    EXPECT_EQ(Take(MakeDebugVec3("v", NiVec3(1, 2.5f, -3))), "v = (1,2.5,-3)");
    EXPECT_EQ(Take(MakeDebugMat33("m", NiMat33::IDENTITY)), "m = ((1,0,0),(0,1,0),(0,0,1))");
    EXPECT_EQ(Take(MakeDebugFloatRgb("c", NiFloatRgb(1, 0.5f, 0.25f))), "c = (1.000,0.500,0.250)");
    EXPECT_EQ(Take(MakeDebugSphere("s", NiEnclosingSphere({1, 2, 3}, 4))), "s = (1, 2, 3) , 4");
    EXPECT_EQ(Take(MakeDebugPlane("p", NiSurfacePlane(NiVec3::UNIT_Z, 2))), "(0,0,1), 2");
}
