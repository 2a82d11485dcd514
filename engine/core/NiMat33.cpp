/*
 * Builds rotations, takes them apart again, and does the matrix arithmetic, inversion,
 * orthonormalising and eigenvector work. The arithmetic methods return a fresh matrix, so an
 * operand may also be the target of the assignment. SetFromAngles and ExtractAngles form a pair:
 * the extraction relies on the exact signs and product order of the builder, so a change to one
 * needs the same change in the other.
 */
#include "engine/core/NiMat33.h"

#include <cmath>

#include "engine/core/NiMath.h"

NiMat33& NiMat33::Assign(const NiMat33& other)
{
    *this = other;
    return *this;
}

void NiMat33::SetColumns(const NiVec3& c0, const NiVec3& c1, const NiVec3& c2)
{
    const NiVec3* columns[3] = {&c0, &c1, &c2};
    for (int c = 0; c < 3; ++c) {
        m[0][c] = columns[c]->x;
        m[1][c] = columns[c]->y;
        m[2][c] = columns[c]->z;
    }
}

void NiMat33::SetIdentity()
{
    *this = IDENTITY;
}

void NiMat33::SetRotationZ(float angle)
{
    // At 90 degrees the rows are (0, 1, 0), (-1, 0, 0), (0, 0, 1), which takes (1, 0, 0) to (0,
    // -1, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = NiMat33(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The axis must have unit length, as it is not normalised here: (0, 0, 2) at 90 degrees would put
// 4 instead of 1 in the last element.
void NiMat33::SetAxisAngle(float angle, float x, float y, float z)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    *this = NiMat33(t * x * x + c, t * x * y + s * z, t * x * z - s * y,
                    t * x * y - s * z, t * y * y + c, t * y * z + s * x,
                    t * x * z + s * y, t * y * z - s * x, t * z * z + c);
}

void NiMat33::SetAxisAngleVec(float angle, const NiVec3& axis)
{
    SetAxisAngle(angle, axis.x, axis.y, axis.z);
}

void NiMat33::SetFromAngles(float ax, float ay, float az)
{
    const float cx = std::cos(ax);
    const float sx = std::sin(ax);
    const float cy = std::cos(ay);
    const float sy = std::sin(ay);
    const NiMat33 rx(1.0f, 0.0f, 0.0f, 0.0f, cx, sx, 0.0f, -sx, cx);
    const NiMat33 ry(cy, 0.0f, -sy, 0.0f, 1.0f, 0.0f, sy, 0.0f, cy);
    NiMat33 rz;
    // On a column vector the Z rotation acts first and the X rotation last.
    rz.SetRotationZ(az);
    *this = rx.MulMat(ry).MulMat(rz);
}

bool NiMat33::ExtractAngles(float& ax, float& ay, float& az) const
{
    // In the product built by SetFromAngles this element is -sin(ay). Rounding can push it
    // slightly past +-1, where asin would give NaN, so the ends are handled apart.
    const float s = m[0][2];
    if (s <= -1.0f) {
        ay = NI_HALF_PI;
    } else if (s >= 1.0f) {
        ay = -NI_HALF_PI;
    } else {
        ay = -std::asin(s);
    }
    // At ay = +-HALF_PI row 1 is (sin(ax -+ az), cos(ax -+ az), 0): only the sum or
    // difference is known, and it is all given to ax.
    if (ay >= NI_HALF_PI) {
        // This yields ax - az: angles built from ax = 30 and az = 10 degrees come back as 20 and
        // 0. In the branch for -HALF_PI the sum comes back, 40 and 0.
        ax = FastArcTan2(m[1][0], m[1][1]);
        az = 0.0f;
        return false;
    }
    if (ay <= -NI_HALF_PI) {
        ax = -FastArcTan2(m[1][0], m[1][1]);
        az = 0.0f;
        return false;
    }
    // Both arguments carry the factor cos(ay), positive between the two poles, so it cancels out
    // of the angle. The same holds for az.
    ax = -FastArcTan2(-m[1][2], m[2][2]);
    az = -FastArcTan2(-m[0][1], m[0][0]);
    return true;
}

bool NiMat33::Equals(const NiMat33& other) const
{
    // A NaN element makes a matrix unequal even to itself, while 0 and -0 count as equal.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (m[r][c] != other.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

NiMat33 NiMat33::Add(const NiMat33& other) const
{
    NiMat33 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = m[r][c] + other.m[r][c];
        }
    }
    return out;
}

NiMat33 NiMat33::Subtract(const NiMat33& other) const
{
    return Add(other.MulScalar(-1.0f));
}

NiMat33 NiMat33::MulMat(const NiMat33& other) const
{
    NiMat33 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
        }
    }
    return out;
}

NiMat33 NiMat33::MulScalar(float s) const
{
    NiMat33 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = m[r][c] * s;
        }
    }
    return out;
}

NiVec3 NiMat33::MulVec(const NiVec3& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

NiVec3 VecMulMat33(const NiVec3& v, const NiMat33& m)
{
    return m.Transposed().MulVec(v);
}

NiMat33 NiMat33::Transposed() const
{
    return NiMat33(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

NiMat33 NiMat33::TransposeMulMat(const NiMat33& other) const
{
    return Transposed().MulMat(other);
}

float NiMat33::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool NiMat33::Invert(NiMat33& result) const
{
    NiMat33 adj(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                m[0][1] * m[1][2] - m[0][2] * m[1][1],
                m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                m[0][2] * m[1][0] - m[0][0] * m[1][2],
                m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    // Expands along row 0, whose cofactors are already column 0 of the adjugate. For diag(2, 4, 5)
    // the adjugate is diag(20, 10, 8), the determinant 2 * 20 = 40 and the inverse diag(0.5, 0.25,
    // 0.2).
    const float det = m[0][0] * adj.m[0][0] + m[0][1] * adj.m[1][0] + m[0][2] * adj.m[2][0];
    // From here on only adj and det are read, so result may be this same matrix.
    result = adj;
    // The limit is absolute, so a small uniform scale is refused as well: 0.005 has determinant
    // 1.25e-7.
    if (std::fabs(det) <= 1e-6f) {
        return false;
    }
    result = adj.MulScalar(1.0f / det);
    return true;
}

bool NiMat33::Orthonormalize()
{
    // Works on copies and stores them only at the end, which is what keeps the matrix unchanged on
    // failure. Column 0 keeps its direction; the later columns absorb the correction.
    NiVec3 c0 = Column(0);
    NiVec3 c1 = Column(1);
    NiVec3 c2 = Column(2);
    const float l0 = std::sqrt(c0.SquaredLength());
    if (l0 < 1e-5f) {
        return false;
    }
    c0 = c0.Scale(1.0f / l0);
    // Takes away the part along c0: with c0 (1, 0, 0), a c1 of (1, 1, 0) becomes (0, 1, 0). The
    // length test follows this step, so nearly parallel columns fail too.
    c1 = c1.Subtract(c0.Scale(c0.Dot(c1)));
    const float l1 = std::sqrt(c1.SquaredLength());
    if (l1 < 1e-5f) {
        return false;
    }
    c1 = c1.Scale(1.0f / l1);
    // Projection rather than a cross product keeps the side c2 was on, so a mirrored matrix stays
    // mirrored.
    c2 = c2.Subtract(c0.Scale(c0.Dot(c2))).Subtract(c1.Scale(c1.Dot(c2)));
    const float l2 = std::sqrt(c2.SquaredLength());
    if (l2 < 1e-5f) {
        return false;
    }
    c2 = c2.Scale(1.0f / l2);
    SetColumns(c0, c1, c2);
    return true;
}

// Reads only the diagonal and the elements above it, and works in double. The values come out in
// the order the iteration leaves them, not sorted.
void NiMat33::SymmetricEigen(float values[3], NiVec3 vectors[3]) const
{
    const double a = m[0][0];
    const double b = m[0][1];
    const double c = m[0][2];
    const double d = m[1][1];
    const double e = m[1][2];
    const double f = m[2][2];
    double diag[3];
    double sub[3];
    double q[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    // Householder step: one rotation in the (1, 2) plane clears element (0, 2).
    if (std::fabs(c) >= 1e-8) {
        // With b = 3 and c = 4, l is 5 and (bn, cn) is (0.6, 0.8). For d = 1, e = 0, f = 2, t is
        // 0.8, the diagonal becomes 1.64 and 1.36 (still summing to 3) and sub[1] is -0.48.
        const double l = std::sqrt(b * b + c * c);
        const double bn = b / l;
        const double cn = c / l;
        const double t = 2.0 * bn * e + cn * (f - d);
        diag[0] = a;
        diag[1] = d + cn * t;
        diag[2] = f - cn * t;
        sub[0] = l;
        sub[1] = e - bn * t;
        q[1][1] = bn;
        q[1][2] = cn;
        q[2][1] = cn;
        q[2][2] = -bn;
    } else {
        diag[0] = a;
        diag[1] = d;
        diag[2] = f;
        sub[0] = b;
        sub[1] = e;
    }
    sub[2] = 0.0;

    // An index that has not converged after 32 rounds ends the iteration; what has
    // been computed so far is the output.
    bool converged = true;
    for (int i = 0; i < 3 && converged; ++i) {
        converged = false;
        for (int round = 0; round < 32; ++round) {
            // Finds the end of the coupled block that starts at i. An off-diagonal element counts
            // as zero when adding it to its diagonal neighbours changes nothing in double
            // precision. If mm stays at i, diag[i] is finished; for i = 2 that is so at once.
            int mm = i;
            for (; mm < 2; ++mm) {
                const double dd = std::fabs(diag[mm]) + std::fabs(diag[mm + 1]);
                if (std::fabs(sub[mm]) + dd == dd) {
                    break;
                }
            }
            if (mm == i) {
                converged = true;
                break;
            }
            // sub[i] is not negligible here, or mm would equal i. Giving r the sign of g avoids
            // cancellation and keeps the divisor below at least 1 in size.
            double g = (diag[i + 1] - diag[i]) / (2.0 * sub[i]);
            double r = std::sqrt(g * g + 1.0);
            g = diag[mm] - diag[i] + sub[i] / (g < 0.0 ? g - r : g + r);
            double sn = 1.0;
            double cs = 1.0;
            double p = 0.0;
            for (int k = mm - 1; k >= i; --k) {
                double ff = sn * sub[k];
                const double bb = cs * sub[k];
                // Dividing by the larger of the two keeps the ratio within +-1 before it is
                // squared.
                if (std::fabs(ff) >= std::fabs(g)) {
                    cs = g / ff;
                    r = std::sqrt(cs * cs + 1.0);
                    sub[k + 1] = ff * r;
                    sn = 1.0 / r;
                    cs *= sn;
                } else {
                    sn = ff / g;
                    r = std::sqrt(sn * sn + 1.0);
                    sub[k + 1] = g * r;
                    cs = 1.0 / r;
                    sn *= cs;
                }
                g = diag[k + 1] - p;
                r = (diag[k] - g) * sn + 2.0 * cs * bb;
                p = sn * r;
                diag[k + 1] = g + p;
                g = cs * r - bb;
                // Applies the same rotation to columns k and k + 1 of q, so that they end as the
                // eigenvectors of diag[k] and diag[k + 1].
                for (int row = 0; row < 3; ++row) {
                    ff = q[row][k + 1];
                    q[row][k + 1] = sn * q[row][k] + cs * ff;
                    q[row][k] = cs * q[row][k] - sn * ff;
                }
            }
            diag[i] -= p;
            sub[i] = g;
            sub[mm] = 0.0;
        }
    }

    for (int k = 0; k < 3; ++k) {
        values[k] = float(diag[k]);
        vectors[k] = NiVec3(float(q[0][k]), float(q[1][k]), float(q[2][k]));
    }
    // The Householder step is a reflection and can leave the frame left-handed. A negated
    // eigenvector still belongs to its value, so flipping one restores the hand.
    if (vectors[0].Cross(vectors[1]).Dot(vectors[2]) < 0.0f) {
        vectors[2] = vectors[2].Negated();
    }
}
