/*
 * Rebuilds the node's world rotation from the camera at each display, then ticks the children so
 * that their world transforms follow. TickSubtree records the time that Display later passes on to
 * them. Both update paths widen the bound around the node's origin, the one point that turning
 * leaves in place. The facing goes into the world rotation only, never into the local transform.
 */
#include "engine/core/NiBillboardNode.h"

#include <cmath>

#include "engine/core/NiCamera.h"

NI_IMPLEMENT_TYPE_RECORD(NiBillboardNode, NiNode)
NI_IMPLEMENT_STREAM_FACTORY(NiBillboardNode)

namespace {

// The rotation that keeps the model x axis level (no component along the axis
// the level is taken on) while its z axis looks back along the view; the
// identity when the camera's up and right have no part along that axis.
NiMat33 LevelFacing(const NiVec3& d, const NiVec3& u, const NiVec3& r, float uLevel, float rLevel)
{
    NiMat33 f = NiMat33::IDENTITY;
    const float length = std::sqrt(uLevel * uLevel + rLevel * rLevel);
    if (!(length > 1e-6f)) {
        return f;
    }
    // These factors cancel the x column's level component, rLevel * p + uLevel * q: for uLevel 3
    // and rLevel 4, p = 0.6 and q = -0.8 give 2.4 - 2.4 = 0.
    const float p = uLevel / length;
    const float q = -rLevel / length;
    f.SetColumns(r.Scale(p).Add(u.Scale(q)), u.Scale(p).Subtract(r.Scale(q)), d.Negated());
    return f;
}

}  // namespace

NiBillboardNode::NiBillboardNode()
{
    SetMode(ROTATE_ABOUT_UP);
}

void NiBillboardNode::TickSubtree(float time)
{
    m_fLastUpdateTime = time;
    NiNode::TickSubtree(time);
    // Centring again does no harm: once the centre is the origin, the offset is 0.
    CenterBoundOnOrigin();
}

void NiBillboardNode::ComputeWorldBound()
{
    NiNode::ComputeWorldBound();
    CenterBoundOnOrigin();
}

void NiBillboardNode::CenterBoundOnOrigin()
{
    if (ChildEndIndex() == 0) {
        return;
    }
    const NiVec3& origin = m_kWorld.m_kTranslate;
    // A centre 3 away with radius 2 becomes radius 5 about the origin, which holds the old sphere
    // however it is turned.
    const float offset = float(m_kWorldBound.m_kCenter.Subtract(origin).Length());
    m_kWorldBound.m_kCenter = origin;
    m_kWorldBound.m_fRadius += offset;
}

void NiBillboardNode::FaceCamera(const NiCamera& camera)
{
    // Starting again from the local transform drops the facing of the last display; otherwise the
    // turns would pile up.
    NiAVObject::ComputeWorldXform();
    const NiMat33 toNode = m_kWorld.m_kRotate.Transposed();
    const NiVec3 d = toNode.MulVec(camera.WorldDirection());
    const NiVec3 u = toNode.MulVec(camera.WorldUp());
    const NiVec3 r = toNode.MulVec(camera.WorldRight());
    NiMat33 f = NiMat33::IDENTITY;
    switch (Mode()) {
    case ALWAYS_FACE_CAMERA:
        f = LevelFacing(d, u, r, u.y, r.y);
        break;
    case ROTATE_ABOUT_UP: {
        const NiVec3 w = toNode.MulVec(camera.WorldTranslate().Subtract(m_kWorld.m_kTranslate)).Divide(m_kWorld.m_fScale);
        // Only x and z matter for a turn about y. A camera at x 3, z 4 gives c = 0.6 and s = 0.8,
        // so the z axis becomes (0.6, 0, 0.8); a camera on the y axis leaves the identity.
        const float length = std::sqrt(w.x * w.x + w.z * w.z);
        if (length >= 1e-12f) {
            const float c = w.x / length;
            const float s = w.z / length;
            f.SetColumns(NiVec3(s, 0.0f, -c), NiVec3(0.0f, 1.0f, 0.0f), NiVec3(c, 0.0f, s));
        }
        break;
    }
    case RIGID_FACE_CAMERA:
        f.SetColumns(r, u, d.Negated());
        break;
    case ALWAYS_FACE_CAMERA_Z:
        f = LevelFacing(d, u, r, u.z, r.z);
        break;
    }
    m_kWorld.m_kRotate = m_kWorld.m_kRotate.MulMat(f);
}

void NiBillboardNode::Display(NiCamera* camera)
{
    if (camera == nullptr) {
        return;
    }
    FaceCamera(*camera);
    for (uint32_t i = 0; i < ChildEndIndex(); ++i) {
        NiRefPtr<NiAVObject> child = ChildAt(i);
        if (child) {
            child->TickSubtree(m_fLastUpdateTime);
        }
    }
    NiNode::Display(camera);
}

bool NiBillboardNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other)) {
        return false;
    }
    const NiBillboardNode* o = NiKindCast<NiBillboardNode>(other);
    return o != nullptr && o->Mode() == Mode();
}

void NiBillboardNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBillboardNode"));
    static const char* const kNames[] = {"ALWAYS_FACE_CAMERA", "ROTATE_ABOUT_UP", "RIGID_FACE_CAMERA"};
    // The table has three names, so mode 3 is printed as a number.
    if (Mode() < 3) {
        lines.Append(MakeDebugText("%s = %s", "m_eMode", kNames[Mode()]));
    } else {
        lines.Append(MakeDebugUShort("m_eMode", Mode()));
    }
}

NiObject* NiBillboardNode::MakeCopy()
{
    auto* copy = new NiBillboardNode;
    CopyInto(copy);
    return copy;
}
