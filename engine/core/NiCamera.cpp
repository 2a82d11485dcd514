/*
 * Turns a camera's transform, frustum and port into drawing and projection. ComputeWorldXform is
 * the centre: it derives the view axes, the six frustum planes and the world-to-clip rows that the
 * other methods read, so it must run again after the transform or frustum changes. RenderScene
 * hands the view to the renderer, displays the scene with the renderer's accumulator and then
 * draws the screen polygons. Loading goes in steps: ReadFromStream takes values and link ids,
 * ResolveLinks turns the ids into objects, and AfterLinks checks the scene against the camera and
 * its ancestors.
 */
#include "engine/core/NiCamera.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/NiAccumulator.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/NiScreenPolygon.h"

NI_IMPLEMENT_TYPE_RECORD(NiCamera, NiAVObject)
NI_IMPLEMENT_STREAM_FACTORY(NiCamera)

namespace {

// Files of this version and older carry an unused word after the scene link.
constexpr uint32_t kLastVersionWithSpareWord = NiMakeVersion(3, 3, 0, 7);
// Smallest distance along the view direction at which a point may be divided by its w; nearer
// points and those behind are not projected.
constexpr float kInFront = 1e-5f;

NiVec3 Unit(NiVec3 v)
{
    v.NormalizeReturningLength();
    return v;
}

}  // namespace

NiCamera::NiCamera()
{
    RegisterFrustumPlanes();
    ComputeWorldXform();
    m_kWorldBound.m_kCenter = m_kWorld.m_kTranslate;
}

NiCamera::NiCamera(const NiFrustum& frustum, const NiPort& port) : m_kFrustum(frustum), m_kPort(port)
{
    RegisterFrustumPlanes();
    ComputeWorldXform();
    m_kWorldBound.m_kCenter = m_kWorld.m_kTranslate;
}

NiCamera::~NiCamera()
{
    m_kScreenPolygons.RemoveAll();
    m_spRenderer = nullptr;
    m_spScene = nullptr;
}

void NiCamera::RegisterFrustumPlanes()
{
    // The culling set is given addresses, so later recomputations of m_akPlanes reach it without
    // registering again. Registered first and in array order, these planes take the low indices
    // that PassActivePlanes tests against kFrustumPlanes.
    for (const NiSurfacePlane& plane : m_akPlanes) {
        m_kCulling.AddPlane(&plane);
    }
}

void NiCamera::SetRenderer(NiRenderer* renderer)
{
    m_spRenderer = renderer;
}

void NiCamera::AddScreenPolygon(NiScreenPolygon* polygon)
{
    m_kScreenPolygons.Append(polygon);
}

void NiCamera::RemoveScreenPolygon(NiScreenPolygon* polygon)
{
    if (polygon == nullptr) {
        return;
    }
    const uint32_t index = m_kScreenPolygons.Find(polygon);
    if (index != NiRefPtrArray<NiScreenPolygon>::kNoIndex) {
        // The slot is emptied, not closed up, so the other polygons keep their places; loops over
        // the array therefore test for null.
        m_kScreenPolygons.StoreAt(index, nullptr);
    }
}

// ---- World data ---------------------------------------------------------------------

void NiCamera::ComputeWorldXform()
{
    NiAVObject::ComputeWorldXform();
    const NiMat33& rotate = m_kWorld.m_kRotate;
    const NiVec3& p = m_kWorld.m_kTranslate;
    const NiVec3 d = rotate.Column(0);
    const NiVec3 u = rotate.Column(1);
    const NiVec3 r = rotate.Column(2);
    m_kWorldDir = d;
    m_kWorldUp = u;
    m_kWorldRight = r;

    const NiFrustum& f = m_kFrustum;
    // Each normal points into the view volume. The side planes pass through the camera position,
    // and the frustum sides are slopes at distance 1: left = -0.5 gives the normal r + 0.5d before
    // scaling, so a point 4 ahead and 2 to the left yields -2 + 2 = 0, on the plane.
    m_akPlanes[NEAR_PLANE] = NiSurfacePlane(d, p.Add(d.Scale(f.m_fNear)));
    m_akPlanes[FAR_PLANE] = NiSurfacePlane(d.Negated(), p.Add(d.Scale(f.m_fFar)));
    m_akPlanes[LEFT_PLANE] = NiSurfacePlane(Unit(d.Add(r.Scale(f.m_fLeft)).Cross(u)), p);
    m_akPlanes[RIGHT_PLANE] = NiSurfacePlane(Unit(d.Add(r.Scale(f.m_fRight)).Cross(u.Negated())), p);
    m_akPlanes[TOP_PLANE] = NiSurfacePlane(Unit(d.Add(u.Scale(f.m_fTop)).Cross(r)), p);
    m_akPlanes[BOTTOM_PLANE] = NiSurfacePlane(Unit(d.Add(u.Scale(f.m_fBottom)).Cross(r.Negated())), p);

    const float width = f.m_fRight - f.m_fLeft;
    const float height = f.m_fTop - f.m_fBottom;
    // After division by distance, a and b take the frustum sides to -1 and 1: left -0.5 and right
    // 1.5 give a = 1 and b = -0.5. Right must differ from left, top from bottom and far from near,
    // since each difference is a divisor.
    const float a = 2.0f / width;
    const float b = -(f.m_fLeft + f.m_fRight) / width;
    const float c = 2.0f / height;
    const float e = -(f.m_fTop + f.m_fBottom) / height;
    // Depth runs from 0 at near to 1 at far after the divide: near 1 and far 5 give 1.25, and at
    // distance 5 the row yields (6.25 - 1.25) / 5 = 1.
    const float depth = f.m_fFar / (f.m_fFar - f.m_fNear);
    m_fXFactor = a;
    m_fYFactor = c;
    // Each row is k . (X - P) + extra: coefficients k and the constant -k . P + extra.
    const NiVec3 rows[4] = {r.Scale(a).Add(d.Scale(b)), u.Scale(c).Add(d.Scale(e)), d.Scale(depth), d};
    const float extra[4] = {0.0f, 0.0f, -depth * f.m_fNear, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        m_afWorldToClip[i][0] = rows[i].x;
        m_afWorldToClip[i][1] = rows[i].y;
        m_afWorldToClip[i][2] = rows[i].z;
        // Folding the camera position into the constant lets ClipRow take world points directly.
        m_afWorldToClip[i][3] = extra[i] - rows[i].Dot(p);
    }
}

void NiCamera::ComputeWorldBound()
{
    m_kWorldBound.m_kCenter = m_kWorld.m_kTranslate;
}

float NiCamera::ClipRow(uint32_t row, const NiVec3& point) const
{
    // The result is not yet divided; callers divide rows 0 and 1 by row 3, the distance along the
    // view.
    const float* m = m_afWorldToClip[row];
    return m[0] * point.x + m[1] * point.y + m[2] * point.z + m[3];
}

// ---- Drawing -------------------------------------------------------------------------

void NiCamera::RenderScene()
{
    // The local reference keeps the renderer alive up to EndFrame even if the camera's own is
    // changed while drawing.
    NiRefPtr<NiRenderer> renderer = m_spRenderer;
    if (!renderer) {
        return;
    }
    renderer->LoadCameraView(m_kWorld.m_kTranslate, m_kWorldDir, m_kWorldUp, m_kWorldRight, m_kFrustum, m_kPort);
    renderer->StartFrame(this);
    if (m_spScene && m_spScene->IsVisual()) {
        DisplayScene(renderer.Get());
    }
    // Drawn after the scene, and also when there is no visible scene.
    for (uint32_t i = 0; i < m_kScreenPolygons.EndIndex(); ++i) {
        NiRefPtr<NiScreenPolygon> polygon = m_kScreenPolygons.At(i);
        if (polygon) {
            polygon->Draw(renderer.Get());
        }
    }
    renderer->EndFrame();
}

void NiCamera::DisplayScene(NiRenderer* renderer)
{
    NiRefPtr<NiAccumulator> accumulator = renderer->Accumulator();
    // An accumulator that cannot start is taken off the renderer for this pass only; the local
    // reference keeps it alive until it is put back at the end.
    if (accumulator && !accumulator->StartAccumulating(this)) {
        renderer->SetAccumulator(nullptr);  // this pass draws at once
    }
    NiRefPtr<NiAVObject> scene = m_spScene;
    scene->CullThenDisplay(this);
    // Asked for again, since it may have been removed above or changed during display.
    if (NiRefPtr<NiAccumulator> active = renderer->Accumulator()) {
        active->FinishAccumulating();
    }
    renderer->SetAccumulator(accumulator.Get());
}

void NiCamera::ClearViewport(uint32_t flags)
{
    if (m_spRenderer) {
        m_spRenderer->ClearPort(&m_kPort, flags);
    }
}

void NiCamera::PresentFrame()
{
    if (m_spRenderer) {
        m_spRenderer->ShowFrame();
    }
}

void NiCamera::PassActivePlanes()
{
    NiCullingPlanes* culling = CullingPlanes();
    const uint32_t planes = culling->PlaneCount();
    if (m_kActivePlanes.size() < planes) {
        m_kActivePlanes.assign(planes + kFrustumPlanes, nullptr);
    }
    uint32_t copied = 0;
    uint32_t frustumPlanes = 0;
    uint32_t frustumMask = 0;
    for (uint32_t i = 0; i < planes; ++i) {
        if (culling->IsMasked(i)) {
            continue;
        }
        // Active planes are packed together while the mask keeps their original indices: of six
        // frustum planes and one extra, with 1 and 4 masked, copied is 5, frustumPlanes 4 and
        // frustumMask 0x2D.
        m_kActivePlanes[copied++] = culling->Plane(i);
        if (i < kFrustumPlanes) {
            ++frustumPlanes;
            frustumMask |= 1u << i;
        }
    }
    if (m_spRenderer) {
        m_spRenderer->SetVertexPackingFlag(m_kActivePlanes.data(), copied, frustumPlanes, frustumMask);
    }
}

// ---- Geometry of the view ----------------------------------------------------------

bool NiCamera::ProjectToPort(const NiVec3& point, float& x, float& y) const
{
    const float w = ClipRow(3, point);
    // The negated comparison rejects a NaN too. Both outputs stay untouched whenever false is
    // returned.
    if (!(w > kInFront)) {
        return false;
    }
    const float cx = ClipRow(0, point) / w;
    const float cy = ClipRow(1, point) / w;
    if (cx < -1.0f || cx > 1.0f || cy < -1.0f || cy > 1.0f) {
        return false;
    }
    const NiPort& p = m_kPort;
    x = (p.m_fRight - p.m_fLeft) * cx * 0.5f + (p.m_fLeft + p.m_fRight) * 0.5f;
    y = (p.m_fTop - p.m_fBottom) * cy * 0.5f + (p.m_fBottom + p.m_fTop) * 0.5f;
    return true;
}

bool NiCamera::PortToFrustum(float px, float py, float& fx, float& fy) const
{
    const NiPort& p = m_kPort;
    const NiFrustum& f = m_kFrustum;
    // Written even for a point outside the port; only the return value tells. Port 0 to 1 and
    // frustum -0.5 to 0.5 take 0.75 to 0.25. The port must have width and height.
    fx = (f.m_fRight - f.m_fLeft) * (px - p.m_fLeft) / (p.m_fRight - p.m_fLeft) + f.m_fLeft;
    fy = (f.m_fTop - f.m_fBottom) * (py - p.m_fBottom) / (p.m_fTop - p.m_fBottom) + f.m_fBottom;
    return px >= p.m_fLeft && px <= p.m_fRight && py >= p.m_fBottom && py <= p.m_fTop;
}

bool NiCamera::RayThroughFrustumPoint(float fx, float fy, NiVec3& origin, NiVec3& direction) const
{
    origin = m_kWorld.m_kTranslate;
    // fx and fy are offsets at distance 1, the units PortToFrustum gives, so its results can be
    // passed straight in.
    direction = Unit(m_kWorldDir.Add(m_kWorldRight.Scale(fx)).Add(m_kWorldUp.Scale(fy)));
    return true;
}

bool NiCamera::AimAt(const NiVec3& target, const NiVec3& up)
{
    NiVec3 k = m_kWorld.m_kTranslate.Subtract(target);
    // Each refusal comes before the local rotation is written, so a false return leaves the camera
    // as it was.
    if (k.SquaredLength() < 1e-10f) {
        return false;
    }
    k = Unit(k);
    const NiVec3 a = Unit(k.Cross(up));
    // A unit vector has squared length 1 and a vanished cross product about 0, so 0.5 tells them
    // apart.
    if (a.SquaredLength() < 0.5f) {
        return false;  // the up lies along the view
    }
    const NiVec3 b = Unit(a.Cross(k));
    if (b.SquaredLength() < 0.5f) {
        return false;
    }
    // k points from the target back to the camera, a = -right and b is the up made
    // perpendicular: the world rotate's columns are direction, up, right.
    const NiVec3 direction = k.Negated();
    NiMat33 world;
    world.SetColumns(direction, b, direction.Cross(b));
    // World is parent times local, so the parent's transposed rotation takes the wanted world
    // rotation back to a local one.
    m_kLocal.m_kRotate = m_pkParent != nullptr ? m_pkParent->WorldRotate().TransposeMulMat(world) : world;
    ComputeWorldXform();
    ComputeWorldBound();
    return true;
}

void NiCamera::SphereClipBox(const NiEnclosingSphere& sphere, NiVec3& minimum, NiVec3& maximum) const
{
    const NiVec3& c = sphere.m_kCenter;
    const float radius = sphere.m_fRadius;
    const NiVec3 q = c.Subtract(m_kWorld.m_kTranslate);
    const float range = m_kFrustum.m_fFar - m_kFrustum.m_fNear;
    // z is a linear fraction of the near-to-far range, unlike clip row 2: near 1, far 11 and a
    // sphere 6 ahead with radius 2 give 0.3 to 0.7.
    const float d = m_kWorldDir.Dot(q) - m_kFrustum.m_fNear;
    minimum.z = (d - radius) / range;
    maximum.z = (d + radius) / range;

    // The sphere's extent across the view, seen from the camera: the two points of
    // its silhouette along the screen axis, projected. Which of the two lands lower
    // depends on the camera's handedness, so the box takes the smaller and larger.
    bool whole = false;
    auto extent = [&](const NiVec3& axis, uint32_t row, float& low, float& high) {
        const NiVec3 s = Unit(q.Cross(axis)).Scale(radius);
        const NiVec3 p0 = c.Subtract(s);
        const NiVec3 p1 = c.Add(s);
        const float w0 = ClipRow(3, p0);
        const float w1 = ClipRow(3, p1);
        // A silhouette point level with or behind the camera cannot be projected; one such point
        // makes the box span the whole screen in x and y.
        if (!(w0 > kInFront) || !(w1 > kInFront)) {
            whole = true;
            return;
        }
        const float v0 = ClipRow(row, p0) / w0;
        const float v1 = ClipRow(row, p1) / w1;
        low = std::min(v0, v1);
        high = std::max(v0, v1);
    };
    extent(m_kWorldUp, 0, minimum.x, maximum.x);
    extent(m_kWorldRight, 1, minimum.y, maximum.y);
    if (whole) {
        minimum.x = minimum.y = -1.0f;
        maximum.x = maximum.y = 1.0f;
    }
    // A sphere wholly beyond one side collapses onto that edge, with minimum and maximum equal
    // there.
    for (NiVec3* corner : {&minimum, &maximum}) {
        corner->x = std::clamp(corner->x, -1.0f, 1.0f);
        corner->y = std::clamp(corner->y, -1.0f, 1.0f);
        corner->z = std::clamp(corner->z, 0.0f, 1.0f);
    }
}

// ---- Stream -------------------------------------------------------------------------

bool NiCamera::ReadFromStream(NiStream& stream)
{
    NiFrustum& f = m_kFrustum;
    NiPort& p = m_kPort;
    // The order must match WriteToStream. Link ids are only noted here and become objects in
    // ResolveLinks.
    if (!NiAVObject::ReadFromStream(stream) || !stream.ReadFloat(f.m_fLeft) || !stream.ReadFloat(f.m_fRight) ||
        !stream.ReadFloat(f.m_fTop) || !stream.ReadFloat(f.m_fBottom) || !stream.ReadFloat(f.m_fNear) ||
        !stream.ReadFloat(f.m_fFar) || !stream.ReadFloat(p.m_fLeft) || !stream.ReadFloat(p.m_fRight) ||
        !stream.ReadFloat(p.m_fTop) || !stream.ReadFloat(p.m_fBottom) || !stream.ReadFloat(m_fLODAdjust) ||
        !stream.ReadLinkId()) {
        return false;
    }
    if (stream.FileVersion() <= kLastVersionWithSpareWord) {
        uint32_t unused = 0;
        if (!stream.ReadU32(unused)) {
            return false;
        }
    }
    uint32_t polygons = 0;
    return stream.ReadU32(polygons) && stream.ReadLinkIdList(polygons, "screen polygons");
}

void NiCamera::ResolveLinks(NiStream& stream)
{
    NiAVObject::ResolveLinks(stream);
    m_spScene = stream.ResolveNextLink<NiAVObject>();
    const std::vector<uint32_t> polygons = stream.NextLinkIdList();
    m_kScreenPolygons.RemoveAll();
    for (uint32_t i = 0; i < polygons.size(); ++i) {
        m_kScreenPolygons.StoreAtGrowing(i, stream.LinkedObject<NiScreenPolygon>(polygons[i]));
    }
}

void NiCamera::AfterLinks()
{
    NiAVObject::AfterLinks();
    // A scene that is this camera or holds it would hold the camera's own
    // reference (never freed) and draw itself without end: a file gets no such scene.
    for (const NiAVObject* p = this; p != nullptr && m_spScene; p = p->Parent()) {
        if (p == m_spScene.Get()) {
            m_spScene = nullptr;
        }
    }
}

bool NiCamera::RegisterForSave(NiStream& stream)
{
    if (!NiAVObject::RegisterForSave(stream)) {
        return false;
    }
    if (m_spScene) {
        m_spScene->RegisterForSave(stream);
    }
    for (uint32_t i = 0; i < m_kScreenPolygons.EndIndex(); ++i) {
        if (NiScreenPolygon* polygon = m_kScreenPolygons.At(i)) {
            polygon->RegisterForSave(stream);
        }
    }
    return true;
}

void NiCamera::WriteToStream(NiStream& stream)
{
    NiAVObject::WriteToStream(stream);
    const NiFrustum& f = m_kFrustum;
    const NiPort& p = m_kPort;
    for (float v : {f.m_fLeft, f.m_fRight, f.m_fTop, f.m_fBottom, f.m_fNear, f.m_fFar, p.m_fLeft, p.m_fRight, p.m_fTop,
                    p.m_fBottom, m_fLODAdjust}) {
        stream.WriteFloat(v);
    }
    stream.WriteLinkId(m_spScene.Get());
    // Empty slots are written too, so the count matches the ids that follow.
    stream.WriteU32(m_kScreenPolygons.EndIndex());
    for (uint32_t i = 0; i < m_kScreenPolygons.EndIndex(); ++i) {
        stream.WriteLinkId(m_kScreenPolygons.At(i));
    }
}

bool NiCamera::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other)) {
        return false;
    }
    const NiCamera* o = NiKindCast<NiCamera>(other);
    // Scene and renderer are left out of the comparison. Polygons are compared slot by slot by
    // content, and an empty slot matches only an empty one.
    if (o == nullptr || !(o->m_kFrustum == m_kFrustum) || !(o->m_kPort == m_kPort) ||
        o->m_fLODAdjust != m_fLODAdjust || o->m_kScreenPolygons.EndIndex() != m_kScreenPolygons.EndIndex()) {
        return false;
    }
    for (uint32_t i = 0; i < m_kScreenPolygons.EndIndex(); ++i) {
        const NiScreenPolygon* a = m_kScreenPolygons.At(i);
        const NiScreenPolygon* b = o->m_kScreenPolygons.At(i);
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->IsSameAs(b))) {
            return false;
        }
    }
    return true;
}

void NiCamera::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiAVObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiCamera"));
    const NiFrustum& f = m_kFrustum;
    const NiPort& p = m_kPort;
    lines.Append(MakeDebugText("%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g)", "m_kFrustum", double(f.m_fNear),
                               double(f.m_fFar), double(f.m_fLeft), double(f.m_fRight), double(f.m_fTop),
                               double(f.m_fBottom)));
    lines.Append(MakeDebugText("%s = (L=%g,R=%g,T=%g,B=%g)", "m_kPort", double(p.m_fLeft), double(p.m_fRight),
                               double(p.m_fTop), double(p.m_fBottom)));
    lines.Append(MakeDebugVec3("m_kWorldDir", m_kWorldDir));
    lines.Append(MakeDebugVec3("m_kWorldUp", m_kWorldUp));
}

// ---- Copying -------------------------------------------------------------------------

NiObject* NiCamera::MakeCopy()
{
    // The constructor registers the copy's own planes, so its culling set does not refer to this
    // camera's.
    auto* copy = new NiCamera(m_kFrustum, m_kPort);
    NiAVObject::CopyInto(copy);
    copy->m_fLODAdjust = m_fLODAdjust;
    // Scene, renderer and polygons are shared with the original, not cloned.
    copy->m_spScene = m_spScene;
    copy->m_spRenderer = m_spRenderer;
    for (uint32_t i = 0; i < m_kScreenPolygons.EndIndex(); ++i) {
        copy->m_kScreenPolygons.StoreAtGrowing(i, m_kScreenPolygons.At(i));
    }
    // The constructor computed the view data before CopyInto ran, so it is derived again from the
    // copied state.
    copy->ComputeWorldXform();
    return copy;
}
