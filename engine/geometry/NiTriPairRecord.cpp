/*
 * Tests two moving triangles against each other with separating axes. Build derives edges, normals
 * and B's motion relative to A; Overlaps or FindContact then runs TestAxes over face normals and
 * edge cross products. For a contact, each axis gives the time at which the projections first
 * touch, and the latest one is kept with its sorted projections. ContactPoint reads that state to
 * tell which vertex, edge or face of each triangle touches. The tests may change the stored offset
 * and velocity, so Build must run again before the pair is tested anew.
 */
#include "engine/geometry/NiTriPairRecord.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// Used on products of unnormalised edges and normals, so what counts as parallel depends on the
// size of the triangles.
constexpr float kParallel = 1e-5f;
constexpr float kThird = 0.33333334f;

float Lowest(const float v[3])
{
    return std::fmin(v[0], std::fmin(v[1], v[2]));
}

float Highest(const float v[3])
{
    return std::fmax(v[0], std::fmax(v[1], v[2]));
}

// Ascending, equal values keeping the lower vertex first.
void SortWithOrder(const float v[3], float sorted[3], uint8_t order[3])
{
    for (uint8_t i = 0; i < 3; ++i) {
        sorted[i] = v[i];
        order[i] = i;
    }
    for (int i = 1; i < 3; ++i) {
        // The strict comparison leaves ties in place: {2, 1, 1} becomes {1, 1, 2} with order {1,
        // 2, 0}.
        for (int j = i; j > 0 && sorted[j] < sorted[j - 1]; --j) {
            std::swap(sorted[j], sorted[j - 1]);
            std::swap(order[j], order[j - 1]);
        }
    }
}

// The vertices at one end of a sorted triple: from the low end or the high end;
// 1 a vertex, 2 an edge (in vertex order), 3 the face.
int Feature(const float sorted[3], const uint8_t order[3], bool low, uint8_t out[3])
{
    int count = 1;
    if (low) {
        out[0] = order[0];
        // Vertices join the feature only when their projections are exactly equal. For sorted {1,
        // 1, 2} the low end is an edge and the high end a single vertex.
        while (count < 3 && sorted[count] == sorted[0]) {
            out[count] = order[count];
            ++count;
        }
    } else {
        out[0] = order[2];
        while (count < 3 && sorted[2 - count] == sorted[2]) {
            out[count] = order[2 - count];
            ++count;
        }
    }
    if (count == 2 && out[0] > out[1]) {
        std::swap(out[0], out[1]);
    }
    return count;
}

// Takes d from the face's first corner. s1 and s2 are its coordinates along edge1 and edge2 times
// the squared normal, so no division is needed, and any height above the plane drops out. With
// edges (2,0,0) and (0,2,0), normal2 is 16; d = (1,0.5,0) gives 8 and 4, and 12 <= 16 is inside.
bool InsideFace(const NiVec3& d, const NiVec3& edge1, const NiVec3& edge2, const NiVec3& normal, float normal2)
{
    const float s1 = d.Cross(edge2).Dot(normal);
    const float s2 = edge1.Cross(d).Dot(normal);
    return s1 >= 0.0f && s2 >= 0.0f && s1 + s2 <= normal2;
}

// Where a line of B meets one of A's two edges from p0, in coordinates scaled by
// |nA|^2: along is the coordinate along that edge, across the one that is 0 on it.
bool CrossEdge(float along, float across, float dAlong, float dAcross, float normal2, float& coordinate)
{
    if (dAcross != 0.0f) {
        // The crossing lies at k / dAcross, and its range is checked before dividing, with the
        // comparisons turned round for a negative dAcross. For along 1, across 2, dAlong 3,
        // dAcross -4 and normal2 16, k is -10 and the limit -64, so the coordinate is 2.5.
        const float k = along * dAcross - across * dAlong;
        const float limit = dAcross * normal2;
        if ((dAcross > 0.0f && k >= 0.0f && k <= limit) || (dAcross < 0.0f && k >= limit && k <= 0.0f)) {
            coordinate = k / dAcross;
            return true;
        }
        return false;
    }
    // The line runs parallel to the edge, so it meets it only by lying on it. If it starts outside
    // the edge and heads towards it, its far end is taken instead of its start.
    if (std::fabs(across) <= kParallel) {
        coordinate = along;
        if ((dAlong > 0.0f && along < 0.0f) || (dAlong < 0.0f && along > normal2)) {
            coordinate = along + dAlong;
        }
        return true;
    }
    return false;
}

}  // namespace

// Stores the corner and velocity pointers without copying the values, so these must stay in place
// while the record is used.
void NiTriPairRecord::Build(const NiVec3* p0, const NiVec3* p1, const NiVec3* p2, const NiVec3* velocityA,
                            const NiVec3* q0, const NiVec3* q1, const NiVec3* q2, const NiVec3* velocityB)
{
    m_pkP[0] = p0;
    m_pkP[1] = p1;
    m_pkP[2] = p2;
    m_pkVelocityA = velocityA;
    m_pkQ[0] = q0;
    m_pkQ[1] = q1;
    m_pkQ[2] = q2;
    m_pkVelocityB = velocityB;
    // From here on A stands still with p0 as the origin, and B moves by m_kV.
    m_kD = q0->Subtract(*p0);
    m_kV = velocityB->Subtract(*velocityA);
    m_kE1 = p1->Subtract(*p0);
    m_kE2 = p2->Subtract(*p0);
    m_kF1 = q1->Subtract(*q0);
    m_kF2 = q2->Subtract(*q0);
    m_kNA = m_kE1.Cross(m_kE2);
    m_kNB = m_kF1.Cross(m_kF2);
    m_fNA2 = m_kNA.SquaredLength();
    m_fNB2 = m_kNB.SquaredLength();
    m_fBest = 0.0f;
    m_uiAxis = 0;
}

NiTriPairRecord::Projection NiTriPairRecord::Project(const NiVec3& axis) const
{
    const float d = m_kD.Dot(axis);
    // A's first corner always projects to 0, because everything is measured from p0.
    return {{0.0f, m_kE1.Dot(axis), m_kE2.Dot(axis)},
            {d, d + m_kF1.Dot(axis), d + m_kF2.Dot(axis)},
            m_kV.Dot(axis)};
}

bool NiTriPairRecord::Separates(const Projection& p) const
{
    const float aMin = Lowest(p.a);
    const float aMax = Highest(p.a);
    const float bMin = Lowest(p.b);
    const float bMax = Highest(p.b);
    const float travel = p.speed * m_fStep;
    // If B starts above A, only the gap after the full step counts. With A at 0..1, B at 3..4 and
    // speed -1, a step of 1 leaves B's low end at 2, still apart, while a step of 2.5 brings it to
    // 0.5. Touching is not apart, as the comparisons are strict.
    if (bMin <= aMax) {
        return bMax < aMin && bMax + travel < aMin;
    }
    return bMin + travel > aMax;
}

bool NiTriPairRecord::EnterAxis(const NiVec3& axis, uint32_t code)
{
    const Projection p = Project(axis);
    if (Separates(p)) {
        return false;
    }
    float sortedA[3];
    float sortedB[3];
    uint8_t orderA[3];
    uint8_t orderB[3];
    SortWithOrder(p.a, sortedA, orderA);
    SortWithOrder(p.b, sortedB, orderB);
    const bool below = sortedB[2] < sortedA[0];
    const bool above = sortedB[0] > sortedA[2];
    if (!below && !above) {
        return true;  // overlapping from the start: no entry time
    }
    // The speed cannot be zero here: intervals that start apart and are not separated must have
    // closed the gap by moving. With A's top at 1, B's bottom at 3 and speed -4, t is 0.5.
    const float t = below ? (sortedA[0] - sortedB[2]) / p.speed : (sortedA[2] - sortedB[0]) / p.speed;
    // The triangles touch only once they overlap on all axes, so the latest entry decides. On a
    // tie the earlier axis stays, and if no axis has an entry time the code remains 0.
    if (t > m_fBest) {
        m_fBest = t;
        m_uiAxis = code;
        m_bBBelow = below;
        for (int i = 0; i < 3; ++i) {
            m_afSortedA[i] = sortedA[i];
            m_afSortedB[i] = sortedB[i];
            m_aucOrderA[i] = orderA[i];
            m_aucOrderB[i] = orderB[i];
        }
    }
    return true;
}

bool NiTriPairRecord::TestAxis(const NiVec3& axis, uint32_t code, bool entry)
{
    return entry ? EnterAxis(axis, code) : !Separates(Project(axis));
}

bool NiTriPairRecord::TestAxes(bool entry)
{
    if (!TestAxis(m_kNA, 1, entry) || !TestAxis(m_kNB, 2, entry)) {
        return false;
    }
    // For nearly parallel planes the edge cross products all point along the common normal and
    // tell nothing new, so in-plane axes are used below instead.
    if (m_kNA.Cross(m_kNB).SquaredLength() > kParallel) {
        const NiVec3 edgesA[3] = {m_kE1, m_kE2, m_kE2.Subtract(m_kE1)};
        const NiVec3 edgesB[3] = {m_kF1, m_kF2, m_kF2.Subtract(m_kF1)};
        // Nine edge pairs take the codes 4 to 1024, one bit each. ContactPoint looks only at
        // whether the code is zero.
        uint32_t code = 4;
        for (const NiVec3& e : edgesA) {
            for (const NiVec3& f : edgesB) {
                if (!TestAxis(e.Cross(f), code, entry)) {
                    return false;
                }
                code <<= 1;
            }
        }
        return true;
    }
    // Parallel planes: the rest is tested in place at the moment B's plane meets A's.
    const float closing = m_kNA.Dot(m_kV);
    if (std::fabs(closing) > kParallel) {
        // Shifts B to the time when its offset along A's normal is zero. With the velocity then
        // cleared, the remaining axes can still reject the pair but cannot raise the contact time.
        // When B slides along the plane, closing is near zero and the velocity stays for those
        // axes.
        m_kD = m_kD.Subtract(m_kV.Scale(m_kNA.Dot(m_kD) / closing));
        m_kV = NiVec3::ZERO;
    }
    const NiVec3 axes[6] = {m_kNB.Cross(m_kF1), m_kNB.Cross(m_kF2), m_kNB.Cross(m_kF2.Subtract(m_kF1)),
                            m_kNA.Cross(m_kE1), m_kNA.Cross(m_kE2), m_kNA.Cross(m_kE2.Subtract(m_kE1))};
    const uint32_t codes[6] = {16384, 32768, 65536, 2048, 4096, 8192};
    for (int i = 0; i < 6; ++i) {
        if (!TestAxis(axes[i], codes[i], entry)) {
            return false;
        }
    }
    return true;
}

bool NiTriPairRecord::Overlaps(float step)
{
    m_fStep = step;
    return TestAxes(false);
}

bool NiTriPairRecord::FindContact(float step, float& time, NiVec3& point, bool computeNormals, NiVec3& normalA,
                                  NiVec3& normalB)
{
    m_fStep = step;
    m_fBest = 0.0f;
    m_uiAxis = 0;
    // The edge routines place B at the contact time by the relative velocity the
    // pair started with; the parallel-plane step may clear the record's own.
    m_kStartV = m_kV;
    // On false, time, point and normals are left as the caller passed them.
    if (!TestAxes(true)) {
        return false;
    }
    point = ContactPoint();
    time = m_fBest;
    if (computeNormals) {
        // These are the normals of the two faces, not the axis on which the contact was found.
        normalA = m_kNA;
        normalA.NormalizeReturningLength();
        normalB = m_kNB;
        normalB.NormalizeReturningLength();
    }
    return true;
}

NiVec3 NiTriPairRecord::CentroidPoint() const
{
    // The squared normal grows with the area, so the smaller triangle's centre is used, and A's
    // when they are equal.
    const bool useB = m_fNB2 < m_fNA2;
    const NiVec3* const* v = useB ? m_pkQ : m_pkP;
    const NiVec3& velocity = useB ? *m_pkVelocityB : *m_pkVelocityA;
    return v[0]->Add(*v[1]).Add(*v[2]).Scale(kThird).Add(velocity.Scale(m_fBest));
}

NiVec3 NiTriPairRecord::ContactPoint() const
{
    // No axis had an entry time, so the triangles overlap from the start and the best time is
    // still 0.
    if (m_uiAxis == 0) {
        return CentroidPoint();
    }
    const float t = m_fBest;
    uint8_t featureA[3];
    uint8_t featureB[3];
    // When B comes from below, A is touched at its low end and B at its high end; otherwise the
    // ends swap.
    const int countA = Feature(m_afSortedA, m_aucOrderA, m_bBBelow, featureA);
    const int countB = Feature(m_afSortedB, m_aucOrderB, !m_bBBelow, featureB);
    if (countA == 1) {
        return m_pkP[featureA[0]]->Add(m_pkVelocityA->Scale(t));
    }
    if (countB == 1) {
        return m_pkQ[featureB[0]]->Add(m_pkVelocityB->Scale(t));
    }
    if (countA == 2 && countB == 2) {
        return EdgeEdge(featureA, featureB);
    }
    if (countA == 3 && countB == 3) {
        return FaceFace();
    }
    NiVec3 point;
    // Only an edge against a face is left at this point.
    if (EdgeOnFace(countA == 2, countA == 2 ? featureA : featureB, point)) {
        return point;
    }
    return CentroidPoint();
}

NiVec3 NiTriPairRecord::EdgeEdge(const uint8_t edgeA[2], const uint8_t edgeB[2]) const
{
    const float t = m_fBest;
    const NiVec3& a0 = *m_pkP[edgeA[0]];
    const NiVec3 u = m_pkP[edgeA[1]]->Subtract(a0);
    const NiVec3& b0 = *m_pkQ[edgeB[0]];
    const float along = u.Dot(m_kNB);
    if (std::fabs(along) > kParallel) {
        // Cuts the line through A's edge with B's plane as it stands at time t relative to A, then
        // moves the point along with A.
        const NiVec3 w = b0.Add(m_kStartV.Scale(t)).Subtract(a0);
        return a0.Add(u.Scale(w.Dot(m_kNB) / along)).Add(m_pkVelocityA->Scale(t));
    }
    // A's edge parallel to B's plane: B's first endpoint, moved with B.
    return b0.Add(m_pkVelocityB->Scale(t));
}

bool NiTriPairRecord::EdgeOnFace(bool aHoldsEdge, const uint8_t edge[2], NiVec3& point) const
{
    const float t = m_fBest;
    // The edge's triangle, the face's triangle, and the face's origin at time t
    // in the frame the edge is read in.
    const NiVec3* const* edgeTri = aHoldsEdge ? m_pkP : m_pkQ;
    const NiVec3* const* faceTri = aHoldsEdge ? m_pkQ : m_pkP;
    const NiVec3& edgeVelocity = aHoldsEdge ? *m_pkVelocityA : *m_pkVelocityB;
    const NiVec3& faceVelocity = aHoldsEdge ? *m_pkVelocityB : *m_pkVelocityA;
    const NiVec3& faceEdge1 = aHoldsEdge ? m_kF1 : m_kE1;
    const NiVec3& faceEdge2 = aHoldsEdge ? m_kF2 : m_kE2;
    const NiVec3& faceNormal = aHoldsEdge ? m_kNB : m_kNA;
    const NiVec3& edgeNormal = aHoldsEdge ? m_kNA : m_kNB;
    const float faceNormal2 = aHoldsEdge ? m_fNB2 : m_fNA2;
    // Relative positions: A's edge against B moved by tV, B's edge moved by tV against A.
    const NiVec3 shift = m_kStartV.Scale(t);
    auto relative = [&](const NiVec3& e) {
        return aHoldsEdge ? e.Subtract(faceTri[0]->Add(shift)) : e.Add(shift).Subtract(*faceTri[0]);
    };
    for (int i = 0; i < 2; ++i) {
        const NiVec3& end = *edgeTri[edge[i]];
        // An endpoint of the edge that lies over the face settles the point; crossings are tried
        // only after both fail.
        if (InsideFace(relative(end), faceEdge1, faceEdge2, faceNormal, faceNormal2)) {
            point = end.Add(edgeVelocity.Scale(t));
            return true;
        }
    }
    const NiVec3 d0 = relative(*edgeTri[edge[0]]);
    const float k = edgeNormal.Dot(d0);
    bool found = false;
    for (const NiVec3* f : {&faceEdge1, &faceEdge2}) {
        const float fn = f->Dot(edgeNormal);
        // Finds where a face edge crosses the plane of the edge's triangle. The fraction k / fn
        // must lie in 0..1, checked for both signs of fn before dividing.
        if ((fn > kParallel && k >= 0.0f && k <= fn) || (fn < -kParallel && k >= fn && k <= 0.0f)) {
            point = faceTri[0]->Add(f->Scale(k / fn)).Add(faceVelocity.Scale(t));
            return true;
        }
        if (std::fabs(fn) <= kParallel && std::fabs(faceNormal.Dot(d0)) <= kParallel) {
            point = faceTri[0]->Add(faceVelocity.Scale(t));
            // The face's first corner is only a fallback, so the loop goes on in case the second
            // edge gives a real crossing.
            found = true;
        }
    }
    return found;
}

NiVec3 NiTriPairRecord::FaceFace() const
{
    const float t = m_fBest;
    const float n2 = m_fNA2;
    const NiVec3 across1 = m_kNA.Cross(m_kE2);
    const NiVec3 across2 = m_kNA.Cross(m_kE1);
    // Gives coordinates along A's two edges, each multiplied by n2: E1 maps to (n2, 0) and E2 to
    // (0, n2).
    auto coords = [&](const NiVec3& v, float& c1, float& c2) {
        c1 = -v.Dot(across1);
        c2 = v.Dot(across2);
    };
    float c[3][2];
    // Uses m_kV rather than the starting velocity. If TestAxes already shifted m_kD to the
    // contact, m_kV is zero and nothing is added twice.
    coords(m_kD.Add(m_kV.Scale(t)), c[0][0], c[0][1]);
    float d1[2];
    float d2[2];
    coords(m_kF1, d1[0], d1[1]);
    coords(m_kF2, d2[0], d2[1]);
    c[1][0] = c[0][0] + d1[0];
    c[1][1] = c[0][1] + d1[1];
    c[2][0] = c[0][0] + d2[0];
    c[2][1] = c[0][1] + d2[1];
    for (int k = 0; k < 3; ++k) {
        // The first corner of B that lies within A is the contact, carried along by B's velocity.
        if (c[k][0] >= 0.0f && c[k][1] >= 0.0f && c[k][0] + c[k][1] <= n2) {
            return m_pkQ[k]->Add(m_pkVelocityB->Scale(t));
        }
    }
    const NiVec3 moveA = m_pkVelocityA->Scale(t);
    const NiVec3& p0 = *m_pkP[0];
    struct Line {
        float c1, c2, dc1, dc2;
    };
    // B's three edges as start and direction; the third runs from q2 to q1.
    const Line lines[3] = {{c[0][0], c[0][1], d1[0], d1[1]},
                           {c[0][0], c[0][1], d2[0], d2[1]},
                           {c[2][0], c[2][1], d1[0] - d2[0], d1[1] - d2[1]}};
    for (const Line& l : lines) {
        float coordinate = 0.0f;
        if (CrossEdge(l.c1, l.c2, l.dc1, l.dc2, n2, coordinate)) {
            return p0.Add(m_kE1.Scale(coordinate / n2)).Add(moveA);
        }
        // The same check with the coordinates swapped, for A's second edge.
        if (CrossEdge(l.c2, l.c1, l.dc2, l.dc1, n2, coordinate)) {
            return p0.Add(m_kE2.Scale(coordinate / n2)).Add(moveA);
        }
    }
    // No corner or crossing was found, so A's first corner at the contact time stands in.
    return p0.Add(moveA);
}
