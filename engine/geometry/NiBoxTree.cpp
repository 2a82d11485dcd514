/*
 * Builds a binary tree of oriented boxes over a triangle mesh and answers overlap, contact and ray
 * queries with it. A builder fits and splits the boxes in model space, and leaves stand for single
 * triangles and point into the caller's world vertices. Queries walk work lists instead of
 * recursing, and refresh a node's world box when its stamp differs from the current change count.
 * Box pairs are rejected by separating axes over the time step; what remains becomes a box contact
 * or goes to the swept triangle test, and contacts are passed to the collide callbacks.
 */
#include "engine/geometry/NiBoxTree.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiMat33.h"
#include "engine/geometry/NiTriBasedGeom.h"

namespace {

constexpr float kThird = 0.33333334f;

// Steps 4-5 of box fitting: the points projected on the box's axes relative to an
// origin, the extremes starting at 0, then the half-extents and the centre.
class ExtentFit {
public:
    ExtentFit(const NiOrientedBox& box, const NiVec3& origin) : m_kBox(box), m_kOrigin(origin) {}
    // Both extremes start at 0, so the origin counts as if it were a point: values 2 and 6 on an
    // axis give the range 0 to 6. An origin within the points' hull adds nothing to the box.
    void Add(const NiVec3& p)
    {
        const NiVec3 d = p.Subtract(m_kOrigin);
        for (int k = 0; k < 3; ++k) {
            const float v = d.Dot(m_kBox.axis[k]);
            m_afLow[k] = std::fmin(m_afLow[k], v);
            m_afHigh[k] = std::fmax(m_afHigh[k], v);
        }
    }
    void Finish(NiOrientedBox& box) const
    {
        box = m_kBox;
        box.centre = m_kOrigin;
        for (int k = 0; k < 3; ++k) {
            box.extent[k] = (m_afHigh[k] - m_afLow[k]) * 0.5f;
            box.centre.AddInPlace(box.axis[k].Scale((m_afHigh[k] + m_afLow[k]) * 0.5f));
        }
    }

private:
    NiOrientedBox m_kBox;
    NiVec3 m_kOrigin;
    float m_afLow[3] = {};
    float m_afHigh[3] = {};
};

// One of the 15 separating axes of two boxes (face axes of A, of B, then the
// edge crosses), with the radius and the centre distance at the start and end.
struct BoxAxis {
    NiVec3 axis;
    float radius;
    float start;
    float end;
};

struct BoxPair {
    // The relative velocity is that of b seen from a. Both boxes are kept as references, so the
    // pair must not outlive them.
    BoxPair(const NiOrientedBox& a, const NiOrientedBox& b, const NiVec3& relativeVelocity, float step)
        : A(a), B(b), D(b.centre.Subtract(a.centre)), V(relativeVelocity), T(step)
    {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                c[i][j] = a.axis[i].Dot(b.axis[j]);
            }
        }
    }

    // The index k is 0-2 for A's face axes, 3-5 for B's and 6-14 for the crosses, where k = 6 + 3i
    // + j: 11 is A's axis 1 with B's axis 2.
    BoxAxis Axis(int k) const
    {
        BoxAxis out{};
        if (k < 3) {
            out.axis = A.axis[k];
            out.radius = A.extent[k] + B.extent[0] * std::fabs(c[k][0]) + B.extent[1] * std::fabs(c[k][1]) +
                         B.extent[2] * std::fabs(c[k][2]);
        } else if (k < 6) {
            const int j = k - 3;
            out.axis = B.axis[j];
            out.radius = A.extent[0] * std::fabs(c[0][j]) + A.extent[1] * std::fabs(c[1][j]) +
                         A.extent[2] * std::fabs(c[2][j]) + B.extent[j];
        } else {
            const int i = (k - 6) / 3;
            const int j = (k - 6) % 3;
            const int ka = (i + 1) % 3;
            const int la = (i + 2) % 3;
            const int mb = (j + 1) % 3;
            const int nb = (j + 2) % 3;
            // Not normalised: radius and distance carry the same factor, so comparing them still
            // works. For parallel edges both go to about zero.
            out.axis = A.axis[i].Cross(B.axis[j]);
            // As the box axes are orthonormal, the share of A's axis ka on the cross is, up to
            // sign, the dot of axis la with B's axis j, which is already in c. The same holds for
            // B.
            out.radius = A.extent[ka] * std::fabs(c[la][j]) + A.extent[la] * std::fabs(c[ka][j]) +
                         B.extent[mb] * std::fabs(c[i][nb]) + B.extent[nb] * std::fabs(c[i][mb]);
        }
        out.start = D.Dot(out.axis);
        out.end = out.start + T * V.Dot(out.axis);
        return out;
    }

    const NiOrientedBox& A;
    const NiOrientedBox& B;
    NiVec3 D;
    NiVec3 V;
    float T;
    float c[3][3];
};

float SignOf(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// The corner (edge middle, face middle for zero terms) of a box that faces along
// sign x axis, moved to the time; the axis index skip is left out.
NiVec3 SupportPoint(const NiOrientedBox& box, const NiVec3& velocity, float time, const NiVec3& axis, float sign,
                    int skip)
{
    // A skip of -1 leaves no axis out. An edge contact passes the edge's own axis and so gets a
    // point on the middle of that edge.
    NiVec3 p = box.centre.Add(velocity.Scale(time));
    for (int k = 0; k < 3; ++k) {
        if (k != skip) {
            p.AddInPlace(box.axis[k].Scale(sign * SignOf(box.axis[k].Dot(axis)) * box.extent[k]));
        }
    }
    return p;
}

// A pair of nodes still to visit in a tree-tree query, with their depths left.
struct NodePair {
    NiBoxTreeNode* a;
    NiBoxTreeNode* b;
    // A depth of 0 stops the descent. A negative one counts down without reaching 0, so it means
    // no limit.
    int32_t da;
    int32_t db;
};

NiCollisionRecord ContactRecord(NiAVObject* reporter, NiAVObject* otherReporter, NiTriBasedGeom* geometry,
                                NiTriBasedGeom* otherGeometry)
{
    NiCollisionRecord record;
    record.reporterA = reporter;
    record.reporterB = otherReporter;
    record.currentA = geometry;
    record.currentB = otherGeometry;
    return record;
}

}  // namespace

// ---- Building ------------------------------------------------------------------------

class NiBoxTreeBuilder {
public:
    // The index array must hold 3 * count entries. Order array 0 starts out listing the triangles
    // as they come, while array 1 is the space for the first split.
    NiBoxTreeBuilder(NiBoxTreeRoot* root, uint16_t count, const uint16_t* indices, const NiVec3* model, NiVec3* world,
                     int32_t leafParameter)
        : m_pkRoot(root), m_pusIndices(indices), m_pkModel(model), m_pkWorld(world), m_iLeaf(leafParameter),
          m_afArea(count), m_akCentroid(count)
    {
        for (int i = 0; i < 2; ++i) {
            m_akOrder[i].resize(count);
        }
        for (uint16_t t = 0; t < count; ++t) {
            const NiVec3& p = Corner(t, 0);
            const NiVec3& q = Corner(t, 1);
            const NiVec3& r = Corner(t, 2);
            m_afArea[t] = 0.5f * float(q.Subtract(p).Cross(r.Subtract(p)).Length());
            m_akCentroid[t] = p.Add(q).Add(r).Scale(kThird);
            m_akOrder[0][t] = t;
        }
    }

    // A node is fitted when it is taken from the work list, and its range is then partitioned for
    // its children. A range needs at least two triangles to be split; NiBoxTreeRoot makes a leaf
    // itself for fewer.
    void Build(NiBoxTreeNode* top)
    {
        struct Work {
            NiBoxTreeNode* node;
            int first;
            int last;
            int order;  // which of the two arrays holds the range
        };
        std::vector<Work> work{{top, 0, int(m_afArea.size()) - 1, 0}};
        while (!work.empty()) {
            const Work w = work.back();
            work.pop_back();
            const std::vector<uint16_t>& order = m_akOrder[w.order];
            // A split reads one array and writes the other, and the children read what was
            // written. Waiting nodes cover ranges that do not overlap, so reusing the two arrays
            // leaves their entries alone.
            std::vector<uint16_t>& scratch = m_akOrder[1 - w.order];
            Fit(*w.node, order, w.first, w.last);
            // The ends are inclusive, so last - first is the count less one: with a parameter of
            // 4, four triangles stay together without children and five are split. A parameter of
            // 0 goes down to single triangles.
            if (w.last - w.first < m_iLeaf) {
                continue;
            }
            int l = 0;
            int r = 0;
            Split(w.node->m_kModel, order, scratch, w.first, w.last, l, r);
            w.node->m_pkLeft = Child(scratch, w.first, l, 1 - w.order, work);
            w.node->m_pkRight = Child(scratch, r, w.last, 1 - w.order, work);
        }
    }

private:
    const NiVec3& Corner(uint16_t t, int k) const { return m_pkModel[m_pusIndices[3 * t + k]]; }

    // A template because Work is local to Build. A single triangle becomes a finished leaf at
    // once; a larger range gets an empty node that Build fits when it comes to it.
    template <class WorkList>
    NiBoxTreeNode* Child(const std::vector<uint16_t>& scratch, int first, int last, int order, WorkList& work)
    {
        if (first == last) {
            return new NiBoxTreeLeaf(m_pkRoot, m_pusIndices, m_pkModel, m_pkWorld, scratch[first]);
        }
        auto* node = new NiBoxTreeNode(m_pkRoot);
        work.push_back({node, first, last, order});
        return node;
    }

    // Aligns the box with the directions in which the surface spreads: the eigenvectors of an
    // area-weighted covariance become the axes, and the corners then give the extents. Weighting
    // by area keeps a patch of many tiny triangles from pulling the axes toward itself.
    void Fit(NiBoxTreeNode& node, const std::vector<uint16_t>& order, int first, int last) const
    {
        double total = 0.0;
        for (int i = first; i <= last; ++i) {
            total += m_afArea[order[i]];
        }
        // Triangles without area all count alike, so the box still covers them.
        const bool even = total <= 0.0;
        // The triangle count replaces the area as divisor, to match the weight of 1 that a
        // triangle gets below in this case.
        if (even) {
            total = double(last - first + 1);
        }
        double mean[3] = {};
        double moment[3][3] = {};
        for (int i = first; i <= last; ++i) {
            const uint16_t t = order[i];
            const double weight = even ? 1.0 : m_afArea[t];
            const NiVec3 points[4] = {Corner(t, 0), Corner(t, 1), Corner(t, 2), m_akCentroid[t]};
            // Reads x, y and z as an array, which relies on them lying next to each other in
            // NiVec3.
            const float* c = &m_akCentroid[t].x;
            for (int a = 0; a < 3; ++a) {
                mean[a] += weight * c[a];
            }
            for (const NiVec3& p : points) {
                const float* v = &p.x;
                for (int a = 0; a < 3; ++a) {
                    for (int b = 0; b < 3; ++b) {
                        moment[a][b] += weight * v[a] * v[b];
                    }
                }
            }
        }
        NiMat33 covariance;
        for (int a = 0; a < 3; ++a) {
            mean[a] /= total;
        }
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                // Four points per triangle went into the moment, hence the 0.25. Subtracting the
                // product of the means makes the result relative to the mean point.
                covariance.m[a][b] = float(0.25 / total * moment[a][b] - mean[a] * mean[b]);
            }
        }
        float values[3];
        NiOrientedBox box;
        covariance.SymmetricEigen(values, box.axis);
        ExtentFit fit(box, NiVec3(float(mean[0]), float(mean[1]), float(mean[2])));
        for (int i = first; i <= last; ++i) {
            for (int k = 0; k < 3; ++k) {
                fit.Add(Corner(order[i], k));
            }
        }
        fit.Finish(node.m_kModel);
        node.m_kWorld = node.m_kModel;
        node.m_pkRoot = m_pkRoot;
    }

    // Partitions by the side of the box centre on which a centroid lies, trying the three axes in
    // turn until both sides have triangles. On return the left part is first..l and the right part
    // r..last, with r = l + 1.
    void Split(const NiOrientedBox& box, const std::vector<uint16_t>& order, std::vector<uint16_t>& scratch, int first,
               int last, int& l, int& r) const
    {
        const int middle = (first + last) / 2;
        for (int k = 0; k < 3; ++k) {
            l = first - 1;
            r = last + 1;
            for (int i = first; i <= last; ++i) {
                const uint16_t t = order[i];
                const float d = m_akCentroid[t].Subtract(box.centre).Dot(box.axis[k]);
                // Centroids exactly on the dividing plane go by position, so a range whose
                // centroids all lie there is still halved.
                if (d > 0.0f || (d == 0.0f && i <= middle)) {
                    scratch[++l] = t;
                } else {
                    scratch[--r] = t;
                }
            }
            if (l >= first && r <= last) {
                return;
            }
        }
        // No axis separated the centroids, so the range is cut in half by position: 4..9 becomes
        // 4..6 and 7..9. This gives both children triangles and keeps the build finite.
        l = middle;
        r = middle + 1;
        for (int i = first; i <= last; ++i) {
            scratch[i] = order[i];
        }
    }

    NiBoxTreeRoot* m_pkRoot;
    const uint16_t* m_pusIndices;
    const NiVec3* m_pkModel;
    NiVec3* m_pkWorld;
    int32_t m_iLeaf;
    std::vector<float> m_afArea;
    std::vector<NiVec3> m_akCentroid;
    std::vector<uint16_t> m_akOrder[2];
};

NiBoxTreeNode::NiBoxTreeNode(NiBoxTreeRoot* root, uint16_t count, const uint16_t* indices, const NiVec3* model,
                             NiVec3* world, int32_t leafParameter)
    : m_pkRoot(root)
{
    NiBoxTreeBuilder(root, count, indices, model, world, leafParameter).Build(this);
}

NiBoxTreeNode::~NiBoxTreeNode()
{
    // Taken apart level by level: a deep tree must not recurse.
    std::vector<NiBoxTreeNode*> pending;
    // Detaches a node's children before that node is deleted, so the destructor that runs for it
    // finds none and goes no deeper.
    auto take = [&pending](NiBoxTreeNode* node) {
        for (NiBoxTreeNode** child : {&node->m_pkLeft, &node->m_pkRight}) {
            if (*child != nullptr) {
                pending.push_back(*child);
                *child = nullptr;
            }
        }
    };
    take(this);
    while (!pending.empty()) {
        NiBoxTreeNode* node = pending.back();
        pending.pop_back();
        take(node);
        delete node;
    }
}

// Lays the box along the first edge. For (0,0,0), (2,0,0), (1,3,0) the axes are x, y and z, with
// half-extents 1, 1.5 and 0. The third axis is the triangle's normal, and the zero extent on it is
// what lets BoxNormalAt return that normal.
NiBoxTreeLeaf::NiBoxTreeLeaf(NiBoxTreeRoot* root, const uint16_t* indices, const NiVec3* model, NiVec3* world,
                             uint16_t triangle)
    : NiBoxTreeNode(root)
{
    const uint16_t* corner = indices + 3 * size_t(triangle);
    const NiVec3& p0 = model[corner[0]];
    const NiVec3& p1 = model[corner[1]];
    const NiVec3& p2 = model[corner[2]];
    NiOrientedBox box;
    box.axis[0] = p1.Subtract(p0);
    box.axis[0].NormalizeReturningLength();
    const NiVec3 side = p2.Subtract(p0);
    box.axis[1] = side.Subtract(box.axis[0].Scale(side.Dot(box.axis[0])));
    box.axis[1].NormalizeReturningLength();
    box.axis[2] = box.axis[0].Cross(box.axis[1]);
    ExtentFit fit(box, p0.Add(p1).Add(p2).Scale(kThird));
    fit.Add(p0);
    fit.Add(p1);
    fit.Add(p2);
    fit.Finish(m_kModel);
    m_kWorld = m_kModel;
    for (int k = 0; k < 3; ++k) {
        // Points at the vertices instead of copying them, so the world array must outlive the
        // tree's queries and be current when they run. Without one, the triangle tests report
        // nothing.
        m_apkWorld[k] = world != nullptr ? world + corner[k] : nullptr;
    }
}

// ---- Box routines ----------------------------------------------------------------------

void NiBoxTreeNode::RefreshWorldBox(const NiXform& xform)
{
    // The centre takes the full transform, with rotation and scale before translation. The axes
    // are just rotated, so they stay unit length, and the extents carry the scale.
    m_kWorld.centre = xform.m_kRotate.MulVec(m_kModel.centre).Scale(xform.m_fScale).Add(xform.m_kTranslate);
    for (int k = 0; k < 3; ++k) {
        m_kWorld.axis[k] = xform.m_kRotate.MulVec(m_kModel.axis[k]);
        m_kWorld.extent[k] = xform.m_fScale * m_kModel.extent[k];
    }
}

// Compares for equality, so a new transform needs a new count. Overlap, contact and pick queries
// share the stamp: if they gave different transforms the same count, a node would keep the box of
// the first.
void NiBoxTreeNode::Restamp(const NiXform& xform, uint32_t changeCount)
{
    if (m_uiStamp != changeCount) {
        RefreshWorldBox(xform);
        m_uiStamp = changeCount;
    }
}

bool NiBoxTreeNode::BoxesMeet(const NiBoxTreeNode& other) const
{
    const BoxPair pair(m_kWorld, other.m_kWorld, other.m_pkRoot->Velocity().Subtract(m_pkRoot->Velocity()),
                       m_pkRoot->Step());
    for (int k = 0; k < 15; ++k) {
        const BoxAxis a = pair.Axis(k);
        // Separated if the distance starts and ends beyond the radius on the same side. With
        // radius 2, going from 5 to 3 separates; 5 to 1 does not, and neither does 5 to -5, where
        // the boxes pass each other within the step.
        if ((a.start > a.radius && a.end > a.radius) || (a.start < -a.radius && a.end < -a.radius)) {
            return false;
        }
    }
    return true;
}

bool NiBoxTreeNode::FirstContact(const NiBoxTreeNode& other, float& time, NiVec3& point) const
{
    const NiOrientedBox& A = m_kWorld;
    const NiOrientedBox& B = other.m_kWorld;
    const NiVec3& velocityA = m_pkRoot->Velocity();
    const NiVec3& velocityB = other.m_pkRoot->Velocity();
    const float step = m_pkRoot->Step();
    const BoxPair pair(A, B, velocityB.Subtract(velocityA), step);
    // The boxes can touch once they overlap on all the axes, so the latest entry time among the
    // axes is taken as the contact time.
    float first = 0.0f;
    int chosen = -1;
    float side = 0.0f;
    BoxAxis chosenAxis{};
    for (int k = 0; k < 15; ++k) {
        const BoxAxis a = pair.Axis(k);
        float t = 0.0f;
        float s = 0.0f;
        if (a.start < -a.radius) {
            if (a.end < -a.radius) {
                return false;
            }
            t = (-a.radius - a.start) * step / (a.end - a.start);
            s = -1.0f;
        } else if (a.start > a.radius) {
            if (a.end > a.radius) {
                return false;
            }
            // Radius 2, start 5, end 1 and step 1 give t = (2 - 5) / (1 - 5) = 0.75. The divisor
            // is not zero, because the start is beyond the radius and the end is not.
            t = (a.radius - a.start) * step / (a.end - a.start);
            s = 1.0f;
        } else {
            continue;
        }
        // Strictly later, so on a tie the axis tested first stays: a face axis before an edge
        // cross.
        if (t > first) {
            first = t;
            side = s;
            chosen = k;
            chosenAxis = a;
        }
    }
    time = first;
    if (chosen < 0) {
        time = 0.0f;
        point = A.centre.Add(B.centre).Scale(0.5f);
        return true;
    }
    if (chosen < 3) {
        // The sign in side tells where B lies along the axis, so the corner of B that faces A is
        // found with the opposite sign.
        point = SupportPoint(B, velocityB, first, chosenAxis.axis, -side, -1);
    } else if (chosen < 6) {
        point = SupportPoint(A, velocityA, first, chosenAxis.axis, side, -1);
    } else {
        const int i = (chosen - 6) / 3;
        const int j = (chosen - 6) % 3;
        const NiVec3 onA = SupportPoint(A, velocityA, first, chosenAxis.axis, side, i);
        const NiVec3 onB = SupportPoint(B, velocityB, first, chosenAxis.axis, -side, j);
        // Finds where A's edge comes closest to the line of B's edge: onA and onB are the edge
        // middles, and s is the distance to go along A's axis. For nearly parallel edges the
        // divisor vanishes, and the middle of A's edge is kept.
        const float c = pair.c[i][j];
        const float denominator = 1.0f - c * c;
        float s = 0.0f;
        if (std::fabs(denominator) >= 1e-6f) {
            const NiVec3 w = onA.Subtract(onB);
            s = (c * B.axis[j].Dot(w) - A.axis[i].Dot(w)) / denominator;
        }
        point = onA.Add(A.axis[i].Scale(s));
    }
    return true;
}

// Gives the box a smooth normal, the gradient direction of the ellipsoid with its half-extents,
// instead of one of six face normals.
void NiBoxTreeNode::BoxNormalAt(const NiVec3& point, NiVec3& normal) const
{
    const NiOrientedBox& box = m_kWorld;
    const float length = float(NiVec3(box.extent[0], box.extent[1], box.extent[2]).Length());
    if (length <= 1e-6f) {
        normal = box.axis[0];
        return;
    }
    for (int k = 0; k < 3; ++k) {
        // A flat box, such as one around a single triangle, gives the axis across it. Leaving here
        // also keeps the divisions below away from a zero extent.
        if (box.extent[k] / length <= 1e-4f) {
            normal = box.axis[k];
            return;
        }
    }
    const NiVec3 d = point.Subtract(box.centre);
    float g[3];
    for (int k = 0; k < 3; ++k) {
        g[k] = d.Dot(box.axis[k]) / (box.extent[k] * box.extent[k]);
    }
    const float size = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    // At the centre no direction stands out, so callers can get a zero vector.
    if (size <= 1e-6f) {
        normal = NiVec3::ZERO;
        return;
    }
    normal = box.axis[0].Scale(g[0]).Add(box.axis[1].Scale(g[1])).Add(box.axis[2].Scale(g[2])).Scale(1.0f / size);
}

bool NiBoxTreeNode::RayMeetsBox(const NiVec3& origin, const NiVec3& direction) const
{
    float nearT = -FLT_MAX;
    float farT = FLT_MAX;
    const NiVec3 w = m_kWorld.centre.Subtract(origin);
    for (int k = 0; k < 3; ++k) {
        const float f = m_kWorld.axis[k].Dot(direction);
        const float h = m_kWorld.axis[k].Dot(w);
        // A negative scale turns the world extents negative; the absolute value keeps the test
        // valid.
        const float e = std::fabs(m_kWorld.extent[k]);
        if (std::fabs(f) > 1e-7f) {
            // Centre distance 10, half-extent 1 and f = 1 give 11 and 9, swapped to enter at 9 and
            // leave at 11.
            float t1 = (h + e) / f;
            float t2 = (h - e) / f;
            if (t1 > t2) {
                std::swap(t1, t2);
            }
            nearT = std::fmax(nearT, t1);
            farT = std::fmin(farT, t2);
            // A box wholly behind the origin is a miss too, while an origin inside the box leaves
            // nearT negative and is a hit.
            if (nearT > farT || farT < 0.0f) {
                return false;
            }
        } else if (std::fabs(h) > e) {
            return false;
        }
    }
    return true;
}

// ---- Queries ------------------------------------------------------------------------------

bool NiBoxTreeNode::TestOverlap(NiBoxTreeNode* other, int32_t depth, int32_t otherDepth)
{
    // Pushed in reverse so that pairs are tried in the order the descent names them.
    std::vector<NodePair> pending{{this, other, depth, otherDepth}};
    while (!pending.empty()) {
        const NodePair p = pending.back();
        pending.pop_back();
        if (p.a == nullptr || p.b == nullptr) {
            continue;
        }
        p.a->Restamp(p.a->m_pkRoot->Xform(), p.a->m_pkRoot->ChangeCount());
        p.b->Restamp(p.b->m_pkRoot->Xform(), p.b->m_pkRoot->ChangeCount());
        if (!p.a->BoxesMeet(*p.b)) {
            continue;
        }
        if (p.da == 0 || p.db == 0) {
            return true;
        }
        // A side that cannot descend stands for all its triangles.
        const bool aDown = !p.a->IsLeaf() && p.a->HasBothChildren();
        const bool bDown = !p.b->IsLeaf() && p.b->HasBothChildren();
        if (p.a->IsLeaf()) {
            // Two leaves whose boxes meet count as an overlap; the triangles themselves are not
            // tested here.
            if (!bDown) {
                return true;
            }
            pending.push_back({p.a, p.b->m_pkRight, p.da, p.db - 1});
            pending.push_back({p.a, p.b->m_pkLeft, p.da, p.db - 1});
        } else if (!aDown) {
            return true;
        } else if (!bDown) {
            pending.push_back({p.a->m_pkRight, p.b, p.da - 1, p.db});
            pending.push_back({p.a->m_pkLeft, p.b, p.da - 1, p.db});
        } else {
            // Both sides go down together, so a pair uses up one level of both depths. The pair
            // pushed last, left with left, is tried first.
            pending.push_back({p.a->m_pkRight, p.b->m_pkRight, p.da - 1, p.db - 1});
            pending.push_back({p.a->m_pkRight, p.b->m_pkLeft, p.da - 1, p.db - 1});
            pending.push_back({p.a->m_pkLeft, p.b->m_pkRight, p.da - 1, p.db - 1});
            pending.push_back({p.a->m_pkLeft, p.b->m_pkLeft, p.da - 1, p.db - 1});
        }
    }
    return false;
}

// Reports contacts to the callbacks as they are found, in tree order and not by time. Returns 1 as
// soon as a callback result asks to stop, and 0 otherwise. The transforms come from the geometries
// while the stamps are compared with the counts given, so the two must change together.
int32_t NiBoxTreeNode::FindContacts(NiBoxTreeNode* other, NiAVObject* reporter, NiAVObject* otherReporter,
                                    NiTriBasedGeom* geometry, NiTriBasedGeom* otherGeometry, int32_t depth,
                                    int32_t otherDepth, uint32_t changeCount, uint32_t otherChangeCount)
{
    std::vector<NodePair> pending{{this, other, depth, otherDepth}};
    while (!pending.empty()) {
        const NodePair p = pending.back();
        pending.pop_back();
        if (p.a == nullptr || p.b == nullptr) {
            continue;
        }
        p.a->Restamp(geometry->WorldXform(), changeCount);
        p.b->Restamp(otherGeometry->WorldXform(), otherChangeCount);
        if (!p.a->BoxesMeet(*p.b)) {
            continue;
        }
        bool boxContact = p.da == 0 || p.db == 0;
        if (!boxContact && !p.a->IsLeaf()) {
            // This side goes down to its leaves before the other side starts, so one depth falls
            // at a time, unlike the joint descent in TestOverlap.
            if (p.a->HasBothChildren()) {
                pending.push_back({p.a->m_pkRight, p.b, p.da - 1, p.db});
                pending.push_back({p.a->m_pkLeft, p.b, p.da - 1, p.db});
                continue;
            }
            boxContact = true;
        } else if (!boxContact && !p.b->IsLeaf()) {
            if (p.db != 0 && p.b->HasBothChildren()) {
                pending.push_back({p.a, p.b->m_pkRight, p.da, p.db - 1});
                pending.push_back({p.a, p.b->m_pkLeft, p.da, p.db - 1});
                continue;
            }
            boxContact = true;
        } else if (!boxContact) {
            // Triangles are tested when neither depth is limited. With a limit that the descent
            // did not use up, such as 5 levels left, two leaves still report a box contact.
            if (p.da < 0 && p.db < 0) {
                auto* leaf = static_cast<NiBoxTreeLeaf*>(p.a);
                if (leaf->TriangleContact(*static_cast<NiBoxTreeLeaf*>(p.b), reporter, otherReporter, geometry,
                                          otherGeometry) == 1) {
                    return 1;
                }
                continue;
            }
            boxContact = true;
        }
        if (p.a->BoxContact(*p.b, reporter, otherReporter, geometry, otherGeometry) == 1) {
            return 1;
        }
    }
    return 0;
}

int32_t NiBoxTreeNode::BoxContact(NiBoxTreeNode& other, NiAVObject* reporter, NiAVObject* otherReporter,
                                  NiTriBasedGeom* geometry, NiTriBasedGeom* otherGeometry)
{
    NiCollisionRecord record = ContactRecord(reporter, otherReporter, geometry, otherGeometry);
    // With both trees at rest the boxes meet now, so no sweep is needed.
    if (m_pkRoot->Velocity() == NiVec3::ZERO && other.m_pkRoot->Velocity() == NiVec3::ZERO) {
        record.time = 0.0f;
        record.point = m_kWorld.centre.Add(other.m_kWorld.centre).Scale(0.5f);
    } else if (!FirstContact(other, record.time, record.point)) {
        return 0;
    }
    return Deliver(other, record);
}

// Fills in both normals before the callbacks see the record. A result of 1 ends the search in
// FindContacts.
int32_t NiBoxTreeNode::Deliver(NiBoxTreeNode& other, NiCollisionRecord& record) const
{
    BoxNormalAt(record.point, record.normalA);
    other.BoxNormalAt(record.point, record.normalB);
    return NiAVObject::RunObjectCollideCallbacks(record) ? 1 : 0;
}

// Moves three edges by velocity * step past a triangle held still and looks for the earliest
// contact. An edge sweeps a parallelogram; its cut with the triangle's plane is a segment with a
// time at both ends, which is then checked against the triangle. Without a hit, time and point are
// left as they were.
bool NiSweepEdgesAgainstTriangle(const NiVec3* const edges[3], const NiVec3& velocity, const NiVec3* const still[3],
                                 float step, float& time, NiVec3& point)
{
    const NiVec3& b0 = *still[0];
    const NiVec3& b1 = *still[1];
    const NiVec3& b2 = *still[2];
    const NiVec3 normal = b1.Subtract(b0).Cross(b2.Subtract(b0));
    // The weights come from X - b2 = w0 (b0 - b2) + w1 (b1 - b2).
    const NiVec3 u = b0.Subtract(b2);
    const NiVec3 v = b1.Subtract(b2);
    const float uu = u.Dot(u);
    const float uv = u.Dot(v);
    const float vv = v.Dot(v);
    const float determinant = uu * vv - uv * uv;
    if (normal == NiVec3::ZERO || determinant == 0.0f) {
        return false;  // a triangle without area has no inside to reach
    }
    // Barycentric weights: they add up to 1, and a point of the plane is inside the triangle when
    // none is negative.
    auto weights = [&](const NiVec3& x, float w[3]) {
        const NiVec3 r = x.Subtract(b2);
        const float ur = u.Dot(r);
        const float vr = v.Dot(r);
        w[0] = (vv * ur - uv * vr) / determinant;
        w[1] = (uu * vr - uv * ur) / determinant;
        w[2] = 1.0f - w[0] - w[1];
    };
    const float plane = normal.Dot(b0);
    const NiVec3 travel = velocity.Scale(step);
    const int ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool found = false;
    float best = FLT_MAX;
    for (const auto& edge : ends) {
        const NiVec3& e0 = *edges[edge[0]];
        const NiVec3& e1 = *edges[edge[1]];
        const NiVec3 corner[4] = {e0, e1, e0.Add(travel), e1.Add(travel)};
        const float cornerTime[4] = {0.0f, 0.0f, step, step};
        float distance[4];
        for (int k = 0; k < 4; ++k) {
            distance[k] = normal.Dot(corner[k]) - plane;
        }
        // The parallelogram's sides: the edge at 0, e0's path, e1's path, the edge at T.
        const int sides[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
        NiVec3 cut[2];
        float cutTime[2] = {};
        int cuts = 0;
        for (const auto& s : sides) {
            const float da = distance[s[0]];
            const float db = distance[s[1]];
            if (da * db > 0.0f) {
                continue;
            }
            // The whole side lies in the plane, so it is the cut and replaces one found before.
            if (da == 0.0f && db == 0.0f) {
                cut[0] = corner[s[0]];
                cut[1] = corner[s[1]];
                cutTime[0] = cornerTime[s[0]];
                cutTime[1] = cornerTime[s[1]];
                cuts = 2;
                break;
            }
            // Distances 3 and -1 give k = 0.75. The divisor is not zero: two distances on the same
            // side were skipped above, and two zeros were handled.
            const float k = da / (da - db);
            cut[cuts] = corner[s[0]].Add(corner[s[1]].Subtract(corner[s[0]]).Scale(k));
            cutTime[cuts] = cornerTime[s[0]] + (cornerTime[s[1]] - cornerTime[s[0]]) * k;
            if (++cuts == 2) {
                break;
            }
        }
        if (cuts == 0) {
            continue;
        }
        if (cuts == 1) {
            cut[1] = cut[0];
            cutTime[1] = cutTime[0];
        } else if (cutTime[1] < cutTime[0]) {
            std::swap(cut[0], cut[1]);
            std::swap(cutTime[0], cutTime[1]);
        }
        float w1[3];
        float w2[3];
        weights(cut[0], w1);
        weights(cut[1], w2);
        NiVec3 contact = cut[0];
        float contactTime = cutTime[0];
        int negative = -1;
        // If no weight is negative, the earlier cut is already inside and is the contact.
        // Otherwise the segment is followed to where the weight found here reaches zero.
        for (int k = 0; k < 3 && negative < 0; ++k) {
            if (w1[k] < 0.0f) {
                negative = k;
            }
        }
        if (negative >= 0) {
            if (w2[negative] < 0.0f) {
                continue;
            }
            // Weights -0.5 and 1.5 give lambda = 0.25, and 0.75 * -0.5 + 0.25 * 1.5 is zero.
            const float lambda = w1[negative] / (w1[negative] - w2[negative]);
            const float mu = 1.0f - lambda;
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                if (k != negative && mu * w1[k] + lambda * w2[k] < 0.0f) {
                    inside = false;
                }
            }
            if (!inside) {
                continue;
            }
            contact = cut[0].Scale(mu).Add(cut[1].Scale(lambda));
            contactTime = mu * cutTime[0] + lambda * cutTime[1];
        }
        found = true;
        if (contactTime < best) {
            best = contactTime;
            point = contact;
        }
    }
    if (found) {
        time = best;
    }
    return found;
}

int32_t NiBoxTreeLeaf::TriangleContact(NiBoxTreeLeaf& other, NiAVObject* reporter, NiAVObject* otherReporter,
                                       NiTriBasedGeom* geometry, NiTriBasedGeom* otherGeometry)
{
    // A leaf built without world vertices cannot be tested, which counts as no contact.
    for (int k = 0; k < 3; ++k) {
        if (m_apkWorld[k] == nullptr || other.m_apkWorld[k] == nullptr) {
            return 0;
        }
    }
    const float step = m_pkRoot->Step();
    const NiVec3& velocityA = m_pkRoot->Velocity();
    const NiVec3& velocityB = other.m_pkRoot->Velocity();
    // Treats the other triangle as standing still, so this one carries the whole relative motion;
    // the second sweep swaps the roles and reverses the velocity. Both are needed, as the edges of
    // either triangle may be the ones that run through the other's face.
    const NiVec3 relative = velocityA.Subtract(velocityB);
    float timeA = FLT_MAX;
    float timeB = FLT_MAX;
    NiVec3 pointA;
    NiVec3 pointB;
    const bool foundA = NiSweepEdgesAgainstTriangle(m_apkWorld, relative, other.m_apkWorld, step, timeA, pointA);
    const bool foundB =
        NiSweepEdgesAgainstTriangle(other.m_apkWorld, relative.Negated(), m_apkWorld, step, timeB, pointB);
    if (!foundA && !foundB) {
        return 0;
    }
    NiCollisionRecord record = ContactRecord(reporter, otherReporter, geometry, otherGeometry);
    // The sweeps work with B (or A) held still: the point moves on with it.
    if (foundA && (!foundB || timeA <= timeB)) {
        record.time = timeA;
        // With velocityB = (0,0,2) and timeA = 0.5 the point moves by (0,0,1).
        record.point = pointA.Add(velocityB.Scale(timeA));
    } else {
        record.time = timeB;
        record.point = pointB.Add(velocityA.Scale(timeB));
    }
    return Deliver(other, record);
}

// Follows the ray through the tree and collects the hits in the query, not just the nearest. The
// return value is false throughout; found tells whether something was hit.
bool NiBoxTreeNode::Pick(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query, bool& found,
                         NiTriBasedGeom* geometry, uint32_t changeCount)
{
    std::vector<NiBoxTreeNode*> pending{this};
    while (!pending.empty()) {
        NiBoxTreeNode* node = pending.back();
        pending.pop_back();
        node->Restamp(geometry->WorldXform(), changeCount);
        if (node->IsLeaf()) {
            static_cast<NiBoxTreeLeaf*>(node)->PickTriangle(origin, direction, query, found, geometry);
            continue;
        }
        if (!node->RayMeetsBox(origin, direction)) {
            continue;
        }
        // Right is pushed first so that left is visited first; the results follow tree order and
        // not distance.
        if (node->m_pkRight != nullptr) {
            pending.push_back(node->m_pkRight);
        }
        if (node->m_pkLeft != nullptr) {
            pending.push_back(node->m_pkLeft);
        }
    }
    return false;
}

void NiBoxTreeLeaf::PickTriangle(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query, bool& found,
                                 NiTriBasedGeom* geometry) const
{
    if (m_apkWorld[0] == nullptr || m_apkWorld[1] == nullptr || m_apkWorld[2] == nullptr) {
        return;
    }
    NiVec3 point;
    float distance = 0.0f;
    float w1 = 0.0f;
    float w2 = 0.0f;
    if (!NiTriBasedGeom::RayTriangleHit(origin, direction, *m_apkWorld[0], *m_apkWorld[1], *m_apkWorld[2],
                                        query.backFaceCull != 0, point, distance, w1, w2)) {
        return;
    }
    // Set on a hit and not cleared on a miss, so the caller must start it at false.
    found = true;
    auto* entry = new NiPickResult(geometry);
    entry->point = point;
    entry->distance = distance;
    if (query.returnNormal != 0) {
        // The order of the corners decides which way the normal points.
        entry->normal = m_apkWorld[1]->Subtract(*m_apkWorld[0]).Cross(m_apkWorld[2]->Subtract(*m_apkWorld[0]));
        entry->normal.NormalizeReturningLength();
    }
    query.latest = entry;
    query.results.StoreAtGrowing(query.results.EndIndex(), entry);
}

// ---- Root ---------------------------------------------------------------------------------------

NiBoxTreeRoot::NiBoxTreeRoot(uint16_t count, const uint16_t* indices, const NiVec3* model, NiVec3* world,
                             int32_t leafParameter)
{
    // A split takes two triangles. The leaf made here reads triangle 0, so the mesh has to bring
    // at least one.
    if (count < 2) {
        m_pkTree = new NiBoxTreeLeaf(this, indices, model, world, 0);
    } else {
        m_pkTree = new NiBoxTreeNode(this, count, indices, model, world, leafParameter);
    }
}

NiBoxTreeRoot::~NiBoxTreeRoot()
{
    delete m_pkTree;
}

void NiBoxTreeRoot::SetTransform(const NiXform& xform)
{
    // An equal transform changes nothing, so the stamps stay good. A new count puts the nodes out
    // of date at once, without visiting them.
    if (xform.Differs(m_kXform)) {
        m_kXform = xform;
        m_bStale = true;
        ++m_uiChangeCount;
    }
}

void NiBoxTreeRoot::RefreshTop()
{
    if (m_bStale) {
        m_bStale = false;
        m_pkTree->RefreshWorldBox(m_kXform);
    }
}

bool NiBoxTreeRoot::TestOverlap(NiBoxTreeRoot* other, int32_t depth, int32_t otherDepth)
{
    // A tree is not tested against itself, and a null partner is no overlap.
    if (other == this || other == nullptr) {
        return false;
    }
    other->RefreshTop();
    RefreshTop();
    return m_pkTree->TestOverlap(other->m_pkTree, depth, otherDepth);
}

int32_t NiBoxTreeRoot::FindContacts(NiBoxTreeRoot* other, NiAVObject* reporter, NiAVObject* otherReporter,
                                    NiTriBasedGeom* geometry, NiTriBasedGeom* otherGeometry, int32_t depth,
                                    int32_t otherDepth)
{
    if (other == this || other == nullptr) {
        return 0;
    }
    // These counts go up in SetTransform, but the nodes take their transforms from the geometries.
    // SetTransform must therefore have been given a moved geometry's transform first, or stamped
    // nodes keep their old boxes.
    return m_pkTree->FindContacts(other->m_pkTree, reporter, otherReporter, geometry, otherGeometry, depth, otherDepth,
                                  m_uiChangeCount, other->m_uiChangeCount);
}

bool NiBoxTreeRoot::Pick(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query, bool& found,
                         NiTriBasedGeom* geometry, uint32_t changeCount)
{
    // The count comes from the caller and is compared with the same stamps as the root's own
    // count.
    return m_pkTree->Pick(origin, direction, query, found, geometry, changeCount);
}
