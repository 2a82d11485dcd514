// Collision and picking of triangle geometry: the choice of path by the two
// objects' propagation modes, the triangle loops, and the box-tree calls.
#include <cmath>
#include <memory>

#include "engine/core/NiCollision.h"
#include "engine/core/NiHitVolume.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiSurfacePlane.h"
#include "engine/geometry/NiBoxTree.h"
#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriPairRecord.h"

namespace {

// Compared with the dot product of plane normal and ray direction. The direction is not normalised
// here, so the limit tightens or loosens with its length.
constexpr float kAlong = 1e-5f;

// Weighted sum of three corner values. The caller passes w0 as 1 - (w1 + w2), so the weights add
// up to one and equal corner values come back unchanged.
template <class T>
T Blend(const T* values, uint16_t i0, uint16_t i1, uint16_t i2, float w0, float w1, float w2)
{
    return values[i0].Scale(w0).Add(values[i1].Scale(w1)).Add(values[i2].Scale(w2));
}

// The same sum for each channel, alpha included, with no clamping.
NiFloatRgba BlendColor(const NiFloatRgba* c, uint16_t i0, uint16_t i1, uint16_t i2, float w0, float w1, float w2)
{
    return {w0 * c[i0].r + w1 * c[i1].r + w2 * c[i2].r, w0 * c[i0].g + w1 * c[i1].g + w2 * c[i2].g,
            w0 * c[i0].b + w1 * c[i1].b + w2 * c[i2].b, w0 * c[i0].a + w1 * c[i1].a + w2 * c[i2].a};
}

// Every pair of world triangles, A's index outer, as a pair record handed to the
// visitor; true as soon as the visitor answers true.
template <class Visitor>
bool VisitPairs(const NiTriBasedGeom& a, uint16_t trianglesA, const NiTriBasedGeom& b, uint16_t trianglesB,
                Visitor visit)
{
    // One record serves all pairs. Build sets the offset, relative velocity and best time anew
    // each time, which matters because testing a pair may change them.
    NiTriPairRecord pair;
    for (uint16_t i = 0; i < trianglesA; ++i) {
        NiVec3* p[3] = {};
        a.WorldTriangle(i, p[0], p[1], p[2]);
        // WorldTriangle sets all three pointers or none, so p[0] speaks for the triangle. A null
        // one skips the whole inner loop and the outer loop goes on with A's next triangle.
        for (uint16_t j = 0; p[0] != nullptr && j < trianglesB; ++j) {
            NiVec3* q[3] = {};
            b.WorldTriangle(j, q[0], q[1], q[2]);
            if (q[0] == nullptr) {
                continue;
            }
            // The record keeps pointers into both world-vertex arrays and to both velocities, so
            // neither array may be replaced while the visitor runs.
            pair.Build(p[0], p[1], p[2], &a.WorldVelocity(), q[0], q[1], q[2], &b.WorldVelocity());
            if (visit(pair)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Cuts the ray with the triangle's plane, then solves hit = p0 + w1*e1 + w2*e2 for the weights.
// The four outputs are written only on a hit, so a caller must not read them after false.
bool NiTriBasedGeom::RayTriangleHit(const NiVec3& origin, const NiVec3& direction, const NiVec3& p0, const NiVec3& p1,
                                    const NiVec3& p2, bool cull, NiVec3& point, float& distance, float& w1, float& w2)
{
    const NiSurfacePlane plane = NiSurfacePlane::FromTriangle(p0, p1, p2);
    const float s = plane.m_kNormal.Dot(direction);
    // A positive s means the ray runs the same way as the normal, so it would strike the back.
    // With cull, s = 0.5 is refused and s = -0.5 goes on; without cull both go on.
    if ((cull && s > kAlong) || std::fabs(s) <= kAlong) {
        return false;
    }
    // The plane holds the points where normal dot x equals the constant. The result is a multiple
    // of direction, not a length: t = 3 with a direction of length 2 lies 6 units away.
    const float t = -(plane.m_kNormal.Dot(origin) - plane.m_fConstant) / s;
    if (t < 0.0f) {
        return false;
    }
    const NiVec3 hit = origin.Add(direction.Scale(t));
    const NiVec3 e1 = p1.Subtract(p0);
    const NiVec3 e2 = p2.Subtract(p0);
    // Corners (0,0,0), (2,0,0), (0,2,0) and hit (0.5,1,0) give k = 0, q1 = q2 = 0.25 and det = 1.
    // Then u1 = -0.25 and u2 = -0.5, so a = 0.25 and b = 0.5, and indeed 0.25*e1 + 0.5*e2 is
    // (0.5,1,0).
    const float k = e1.Dot(e2);
    const float q1 = 1.0f / e1.SquaredLength();
    const float q2 = 1.0f / e2.SquaredLength();
    // This is the squared sine of the angle between the two edges, so it nears zero for a sliver
    // whatever its size. The fabs covers rounding just below zero.
    const float det = std::fabs(1.0f - (k * q2) * (k * q1));
    if (!(det >= 1e-5f)) {
        return false;  // also a NaN from an edge of no length
    }
    const NiVec3 r = p0.Subtract(hit);
    const float u1 = r.Dot(e1) * q1;
    const float u2 = r.Dot(e2) * q2;
    // Here a and b are the weights still multiplied by det. Comparing a + b with det checks w1 +
    // w2 <= 1 before any division; a hit exactly on an edge or corner counts.
    const float a = (k * q1) * u2 - u1;
    const float b = u1 * (k * q2) - u2;
    if (a < 0.0f || b < 0.0f || a + b > det) {
        return false;
    }
    point = hit;
    distance = t;
    w1 = a / det;
    w2 = b / det;
    return true;
}

void NiTriBasedGeom::DropCollisionTree()
{
    // The pointer must be cleared as well, since BuildCollisionTree takes any non-null root as a
    // finished tree and returns at once.
    delete m_pkOBBRoot;
    m_pkOBBRoot = nullptr;
}

void NiTriBasedGeom::BuildCollisionTree(int32_t parameter)
{
    // An existing tree is kept whatever parameter is passed, so a different parameter takes effect
    // only after DropCollisionTree. Without model positions there is nothing to build from.
    if (m_pkOBBRoot != nullptr || !m_spModelData || ModelVertices() == nullptr) {
        return;
    }
    // The leaves point into the world positions, so they must exist first.
    KeepWorldVertices();
    std::vector<uint16_t> list;
    const uint32_t count = CollisionTriangleList(list);
    // A triangle naming a vertex the data lacks is left out of the tree.
    const uint16_t vertices = m_spModelData->VertexCount();
    std::vector<uint16_t> kept;
    kept.reserve(list.size());
    // Both the reported count and the real length of the list bound the loop. With a count of 3
    // but only 7 indices, t = 0 and t = 1 pass and t = 2 fails because 8 < 7 is false.
    for (uint32_t t = 0; t < count && 3 * size_t(t) + 2 < list.size(); ++t) {
        const uint16_t* c = &list[3 * size_t(t)];
        if (c[0] < vertices && c[1] < vertices && c[2] < vertices) {
            kept.insert(kept.end(), c, c + 3);
        }
    }
    // The root stays null, which PrepareTrees and PickWithRay both read as nothing to hit.
    if (kept.empty()) {
        return;
    }
    // The cast cannot lose triangles: the count came from a 16-bit return value and filtering only
    // lowers it. The new root belongs to this object until DropCollisionTree.
    m_pkOBBRoot = new NiBoxTreeRoot(uint16_t(kept.size() / 3), kept.data(), ModelVertices(), m_pkWorldVertex.get(),
                                    parameter);
}

// Must run before any loop over WorldTriangle, which gives null pointers while no array is kept
// and would make those loops find nothing. The refresh runs on every call, since an array kept
// from earlier may be out of step with the transform.
void NiTriBasedGeom::PrepareWorldVertices()
{
    if (!m_pkWorldVertex) {
        KeepWorldVertices();
    }
    RefreshWorldVertices();
}

uint16_t NiTriBasedGeom::CollisionTriangleCount() const
{
    // Data that is not triangle data counts as zero triangles, so the collision loops simply do
    // not run. Note that PickTriangles goes by ActiveTriangleCount instead.
    const auto* data = NiKindCast<NiTriBasedGeomData>(m_spModelData.Get());
    return data != nullptr ? data->TriangleCount() : 0;
}

bool NiTriBasedGeom::MakeVolume()
{
    // An existing volume is never replaced. CreateFromPoints may give nothing, hence the second
    // look at the volume in the return statement.
    if (ModelHitVolume() == nullptr && m_spModelData && ModelVertices() != nullptr) {
        if (std::unique_ptr<NiHitVolume> made =
                NiHitVolume::CreateFromPoints(m_spModelData->VertexCount(), ModelVertices())) {
            SetModelHitVolume(std::move(made));
        }
    }
    return ModelHitVolume() != nullptr;
}

// The caller must have prepared this object's world vertices; only the volume side is refreshed
// here. A side without a volume gives false, which lets callers ignore the result of MakeVolume.
bool NiTriBasedGeom::VolumeHitsTriangles(float step, NiAVObject* volumeSide)
{
    volumeSide->RefreshWorldHitVolume();
    if (volumeSide->ModelHitVolume() == nullptr) {
        return false;
    }
    const uint16_t triangles = CollisionTriangleCount();
    for (uint16_t i = 0; i < triangles; ++i) {
        NiVec3* p0 = nullptr;
        NiVec3* p1 = nullptr;
        NiVec3* p2 = nullptr;
        WorldTriangle(i, p0, p1, p2);
        if (p0 != nullptr && NiHitVolume::TestTriangle(step, volumeSide->WorldHitVolume(),
                                                       volumeSide->WorldVelocity(), *p0, *p1, *p2, m_kWorldVelocity)) {
            return true;
        }
    }
    return false;
}

// Stops at the first contact, in triangle order, that the callbacks accept. If they answer false,
// the search goes on and the next contact overwrites time, point and normals in the same record,
// so the accepted contact need not be the earliest. Returns 1 or 0. World vertices must be
// prepared as for VolumeHitsTriangles.
int32_t NiTriBasedGeom::VolumeContactsTriangles(float step, NiAVObject* volumeSide, NiCollisionRecord& record,
                                                bool volumeIsA)
{
    volumeSide->RefreshWorldHitVolume();
    if (volumeSide->ModelHitVolume() == nullptr) {
        return 0;
    }
    // Each side's normal goes to its own field, whichever side holds the volume.
    NiVec3& atVolume = volumeIsA ? record.normalA : record.normalB;
    NiVec3& atTriangle = volumeIsA ? record.normalB : record.normalA;
    const uint16_t triangles = CollisionTriangleCount();
    for (uint16_t i = 0; i < triangles; ++i) {
        NiVec3* p0 = nullptr;
        NiVec3* p1 = nullptr;
        NiVec3* p2 = nullptr;
        WorldTriangle(i, p0, p1, p2);
        if (p0 != nullptr &&
            NiHitVolume::FindTriangleContact(step, volumeSide->WorldHitVolume(), volumeSide->WorldVelocity(), *p0,
                                             *p1, *p2, m_kWorldVelocity, record.time, record.point, true, atVolume,
                                             atTriangle) &&
            RunObjectCollideCallbacks(record)) {
            return 1;
        }
    }
    return 0;
}

// Both objects need prepared world vertices. The work grows with the product of the counts: 200
// triangles against 300 can mean 60000 pair tests before the answer is false.
bool NiTriBasedGeom::ProbePairs(float step, NiTriBasedGeom& other)
{
    return VisitPairs(*this, CollisionTriangleCount(), other, other.CollisionTriangleCount(),
                      [step](NiTriPairRecord& pair) { return pair.Overlaps(step); });
}

int32_t NiTriBasedGeom::ReportPairs(float step, NiTriBasedGeom& other, NiCollisionRecord& record)
{
    return VisitPairs(*this, CollisionTriangleCount(), other, other.CollisionTriangleCount(),
                      [step, &record](NiTriPairRecord& pair) {
                          // The callbacks run only once FindContact has filled the record. A false
                          // from them makes the visitor answer false too, so VisitPairs moves on
                          // to the next pair.
                          return pair.FindContact(step, record.time, record.point, true, record.normalA,
                                                  record.normalB) &&
                                 RunObjectCollideCallbacks(record);
                      })
               ? 1
               : 0;
}

bool NiTriBasedGeom::PrepareTrees(float step, NiTriBasedGeom& other, const NiCollisionSide& own,
                                  const NiCollisionSide& otherSide)
{
    // Each object gets the leaf parameter of its own side.
    MakeCollisionTree(own.leafParameter);
    other.MakeCollisionTree(otherSide.leafParameter);
    if (m_pkOBBRoot == nullptr || other.m_pkOBBRoot == nullptr) {
        return false;  // no triangle on a side: nothing to meet
    }
    // Step, velocity and transform are set on every call because the trees outlive it, while the
    // objects may have moved since. The world vertices are brought up to date too, as the leaves
    // read them.
    for (NiTriBasedGeom* g : {this, &other}) {
        g->m_pkOBBRoot->SetStep(step);
        g->m_pkOBBRoot->SetVelocity(g->m_kWorldVelocity);
        g->m_pkOBBRoot->SetTransform(g->m_kWorld);
        g->PrepareWorldVertices();
    }
    return true;
}

// True means that the pair was not ruled out. Where no finer test applies, such as no current
// object or a CONTINUE mode, the answer stays true, while ReportContacts gives 0 in the same
// cases.
bool NiTriBasedGeom::ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    NiAVObject* b = other.current;
    if (b == nullptr) {
        return true;
    }
    if (!TestHit(step, b)) {
        return false;
    }
    const uint16_t modeA = CollideMode();
    const uint16_t modeB = b->CollideMode();
    if (NiKindCast<NiNode>(b) != nullptr) {
        if (modeB == USE_TRIANGLES || modeB == USE_OBBS) {
            // The node takes over as the first object, so the two sides are passed in swapped
            // order.
            return b->ProbeContact(step, other, own);
        }
        switch (modeA) {
        case PROPAGATE_NONE:
            return true;
        case USE_TRIANGLES:
            PrepareWorldVertices();
            return VolumeHitsTriangles(step, b);
        case USE_OBBS:
            // If a volume already existed, the TestHit above ran with it in place and its answer
            // stands. If none can be made, that answer stands too. Only a volume made just now
            // calls for a second test.
            return ModelHitVolume() != nullptr || !MakeVolume() || TestHit(step, b);
        default:
            break;
        }
    }
    NiTriBasedGeom* g = NiKindCast<NiTriBasedGeom>(b);
    if (g == nullptr || modeA == CONTINUE) {
        return true;
    }
    // Packs the two modes into one switch value. This stays unique as long as each mode value is
    // below 4: modes 1 and 2 give 6, modes 2 and 1 give 9.
    switch (modeA * 4 + modeB) {
    case PROPAGATE_NONE * 4 + PROPAGATE_NONE:
        return TestHit(step, b);
    case PROPAGATE_NONE * 4 + USE_TRIANGLES:
        g->PrepareWorldVertices();
        return g->VolumeHitsTriangles(step, this);
    case PROPAGATE_NONE * 4 + USE_OBBS:
        // Same reasoning as for the node case above, but the volume that may be missing is the
        // other object's.
        return g->ModelHitVolume() != nullptr || !g->MakeVolume() || TestHit(step, b);
    case USE_TRIANGLES * 4 + PROPAGATE_NONE:
        PrepareWorldVertices();
        return VolumeHitsTriangles(step, b);
    case USE_TRIANGLES * 4 + USE_TRIANGLES:
        PrepareWorldVertices();
        g->PrepareWorldVertices();
        return ProbePairs(step, *g);
    case USE_TRIANGLES * 4 + USE_OBBS:
        PrepareWorldVertices();
        // The result can be ignored, because VolumeHitsTriangles answers false when the volume is
        // still missing.
        g->MakeVolume();
        return VolumeHitsTriangles(step, b);
    case USE_OBBS * 4 + PROPAGATE_NONE:
        return ModelHitVolume() != nullptr || !MakeVolume() || TestHit(step, b);
    case USE_OBBS * 4 + USE_TRIANGLES:
        g->PrepareWorldVertices();
        MakeVolume();
        return g->VolumeHitsTriangles(step, this);
    case USE_OBBS * 4 + USE_OBBS:
        // The roots may be null until PrepareTrees has returned true, so the order of the two
        // operands matters.
        return PrepareTrees(step, *g, own, other) && m_pkOBBRoot->TestOverlap(g->m_pkOBBRoot, own.depthLimit,
                                                                              other.depthLimit);
    case PROPAGATE_NONE * 4 + CONTINUE:
    case USE_TRIANGLES * 4 + CONTINUE:
        // Only refreshes this object's world vertices; the pair itself gets no further test.
        RefreshWorldVertices();
        return true;
    default:
        return true;
    }
}

// Takes the same branches as ProbeContact but fills a record and runs the callbacks. A contact
// counts only if the callbacks accept it, and the paths handled in this class report at most one
// for each call.
int32_t NiTriBasedGeom::ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other)
{
    NiAVObject* b = other.current;
    if (b == nullptr || !TestHit(step, b)) {
        return 0;
    }
    NiCollisionRecord record;
    record.reporterA = own.reporter;
    record.reporterB = other.reporter;
    // This object is A for the whole call, even when the loop runs on the other geometry. That is
    // why VolumeContactsTriangles is told which side holds the volume.
    record.currentA = this;
    record.currentB = b;
    auto fromVolumes = [&]() -> int32_t {
        if (!FindHit(step, b, record.time, record.point, true, record.normalA, record.normalB)) {
            return 0;
        }
        return RunObjectCollideCallbacks(record) ? 1 : 0;
    };
    const uint16_t modeA = CollideMode();
    const uint16_t modeB = b->CollideMode();
    if (NiKindCast<NiNode>(b) != nullptr) {
        if (modeB == USE_TRIANGLES || modeB == USE_OBBS) {
            return b->ReportContacts(step, other, own);
        }
        switch (modeA) {
        case PROPAGATE_NONE:
            return fromVolumes();
        case USE_TRIANGLES:
            PrepareWorldVertices();
            return VolumeContactsTriangles(step, b, record, false);
        case USE_OBBS:
            // No second TestHit is needed here as in ProbeContact, since FindHit runs after the
            // volume is made.
            MakeVolume();
            return fromVolumes();
        default:
            break;
        }
    }
    NiTriBasedGeom* g = NiKindCast<NiTriBasedGeom>(b);
    if (g == nullptr || modeA == CONTINUE) {
        return 0;
    }
    switch (modeA * 4 + modeB) {
    case PROPAGATE_NONE * 4 + PROPAGATE_NONE:
        return fromVolumes();
    case PROPAGATE_NONE * 4 + USE_TRIANGLES:
        g->PrepareWorldVertices();
        return g->VolumeContactsTriangles(step, this, record, true);
    case PROPAGATE_NONE * 4 + USE_OBBS:
        g->MakeVolume();
        return fromVolumes();
    case USE_TRIANGLES * 4 + PROPAGATE_NONE:
        PrepareWorldVertices();
        return VolumeContactsTriangles(step, b, record, false);
    case USE_TRIANGLES * 4 + USE_TRIANGLES:
        PrepareWorldVertices();
        g->PrepareWorldVertices();
        return ReportPairs(step, *g, record);
    case USE_TRIANGLES * 4 + USE_OBBS:
        PrepareWorldVertices();
        g->MakeVolume();
        return VolumeContactsTriangles(step, b, record, false);
    case USE_OBBS * 4 + PROPAGATE_NONE:
        MakeVolume();
        return fromVolumes();
    case USE_OBBS * 4 + USE_TRIANGLES:
        g->PrepareWorldVertices();
        MakeVolume();
        return g->VolumeContactsTriangles(step, this, record, true);
    case USE_OBBS * 4 + USE_OBBS:
        if (!PrepareTrees(step, *g, own, other)) {
            return 0;
        }
        // This path leaves the local record unused and hands the reporters and objects to the tree
        // instead. Any result other than 1 is turned into 0.
        return m_pkOBBRoot->FindContacts(g->m_pkOBBRoot, own.reporter, other.reporter, this, g, own.depthLimit,
                                         other.depthLimit) == 1
                   ? 1
                   : 0;
    case PROPAGATE_NONE * 4 + CONTINUE:
    case USE_TRIANGLES * 4 + CONTINUE:
        RefreshWorldVertices();
        return 0;
    default:
        return 0;
    }
}

// Goes from cheap to costly: the culling flag, the world bound, then the tree or the triangles.
// With intersectionKind 0 the bound alone decides, and the result carries just the object.
bool NiTriBasedGeom::PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    if (query.skipAppCulled != 0 && CulledByApp()) {
        return false;
    }
    if (!RayMeetsWorldBound(origin, direction)) {
        return false;
    }
    if (query.intersectionKind == 0) {
        query.AddResult(new NiPickResult(this));
        return true;
    }
    if (query.useBoxTree != 0 && CollideMode() == USE_OBBS) {
        MakeCollisionTree(1);
        // No tree means no usable triangle, so the pick ends here and does not fall back to
        // PickTriangles.
        if (m_pkOBBRoot == nullptr) {
            return false;
        }
        // The leaves read the world positions: bring them up to the transform.
        PrepareWorldVertices();
        m_pkOBBRoot->SetTransform(m_kWorld);
        bool found = false;
        m_pkOBBRoot->Pick(origin, direction, query, found, this, m_pkOBBRoot->ChangeCount());
        return found;
    }
    return PickTriangles(origin, direction, query);
}

bool NiTriBasedGeom::PickTriangles(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query)
{
    const NiVec3* positions = ModelVertices();
    // A zero scale has no inverse, so the ray could not be taken to model space.
    if (positions == nullptr || m_kWorld.m_fScale == 0.0f) {
        return false;
    }
    // Moving one ray into model space saves moving every triangle into the world. The transpose
    // serves as the inverse of the rotation.
    const NiMat33 toModel = m_kWorld.m_kRotate.Transposed();
    const float inverseScale = 1.0f / m_kWorld.m_fScale;
    const NiVec3 modelOrigin = toModel.MulVec(origin.Subtract(m_kWorld.m_kTranslate)).Scale(inverseScale);
    // The direction is divided by the scale as well, which keeps the ray parameter equal in both
    // spaces. At scale 2, a plane 10 units away along a unit direction is 5 away in model space,
    // the direction has length 0.5, and t is still 10.
    const NiVec3 modelDirection = toModel.MulVec(direction).Scale(inverseScale);
    const bool world = query.coordinateKind == 1;
    const NiVec2* textures = ModelTextures();
    const NiVec3* normals = ModelNormals();
    const NiFloatRgba* colors = ModelColors();
    const uint16_t active = m_spModelData->ActiveTriangleCount();
    bool hit = false;
    for (uint16_t i = 0; i < active; ++i) {
        uint16_t i0 = 0;
        uint16_t i1 = 0;
        uint16_t i2 = 0;
        NiVec3 point;
        float distance = 0.0f;
        float w1 = 0.0f;
        float w2 = 0.0f;
        // The corner check must come first, since it keeps the indices into positions within the
        // vertex count.
        if (!CornersWithin(i, i0, i1, i2) ||
            !RayTriangleHit(modelOrigin, modelDirection, positions[i0], positions[i1], positions[i2],
                            query.backFaceCull != 0, point, distance, w1, w2)) {
            continue;
        }
        const float w0 = 1.0f - (w1 + w2);
        auto* entry = new NiPickResult(this);
        entry->point =
            world ? m_kWorld.m_kRotate.MulVec(point).Scale(m_kWorld.m_fScale).Add(m_kWorld.m_kTranslate) : point;
        entry->distance = distance;
        entry->triangle = i;
        entry->vertex0 = i0;
        entry->vertex1 = i1;
        entry->vertex2 = i2;
        entry->textureCoordinate =
            query.returnTexture != 0 && textures != nullptr ? Blend(textures, i0, i1, i2, w0, w1, w2) : NiVec2();
        if (query.returnNormal != 0) {
            // Without smoothing or vertex normals, the face normal comes from the cross product of
            // the two edges, so corner order decides its side.
            NiVec3 normal = query.smoothNormal != 0 && normals != nullptr
                                ? Blend(normals, i0, i1, i2, w0, w1, w2)
                                : positions[i1].Subtract(positions[i0]).Cross(positions[i2].Subtract(positions[i0]));
            // Blending shortens unit normals: half of (1,0,0) plus half of (0,1,0) has length of
            // about 0.71. After this, rotation alone takes the normal to the world.
            normal.NormalizeReturningLength();
            entry->normal = world ? m_kWorld.m_kRotate.MulVec(normal) : normal;
        }
        entry->color = query.returnColor != 0 && colors != nullptr ? BlendColor(colors, i0, i1, i2, w0, w1, w2)
                                                                   : NiFloatRgba(1.0f, 1.0f, 1.0f, 1.0f);
        query.AddResult(entry);
        hit = true;
        // Ends at the first hit in triangle order, which need not be the one nearest to the ray's
        // origin.
        if (query.pickKind == 1 && query.firstHitOnly == 1) {
            return true;
        }
    }
    return hit;
}
