/*
 * Displays two children in an order chosen by a plane. The model plane is the stored one: it is
 * set, streamed, compared and moved by ApplyTransform, while ComputeWorldXform derives the world
 * plane from it. Display decides by the world plane alone, so a world update must come between a
 * change to the model plane and the next display.
 */
#include "engine/core/NiBSPNode.h"

#include "engine/core/NiCamera.h"

NI_IMPLEMENT_TYPE_RECORD(NiBSPNode, NiNode)
NI_IMPLEMENT_STREAM_FACTORY(NiBSPNode)

namespace {

// The plane carried by a rotate and translate.
NiSurfacePlane MovedPlane(const NiSurfacePlane& plane, const NiMat33& rotate, const NiVec3& translate)
{
    // A point x on the plane has normal . x = constant, so a move adds the turned normal's dot
    // with the translation. Normal (1,0,0), constant 2 and translation (3,0,0) without rotation
    // give constant 5.
    const NiVec3 normal = rotate.MulVec(plane.m_kNormal);
    return NiSurfacePlane(normal, plane.m_fConstant + normal.Dot(translate));
}

}  // namespace

NiBSPNode::NiBSPNode() = default;

void NiBSPNode::ComputeWorldXform()
{
    NiNode::ComputeWorldXform();
    // Rotation turns the normal and scale stretches only the constant, so the normal keeps its
    // length.
    const NiVec3 normal = m_kWorld.m_kRotate.MulVec(m_kModelPlane.m_kNormal);
    m_kWorldPlane = NiSurfacePlane(normal, m_kModelPlane.m_fConstant * m_kWorld.m_fScale +
                                               m_kWorld.m_kTranslate.Dot(normal));
}

void NiBSPNode::ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame)
{
    if (inParentFrame) {
        NiMat33 ownRotate;
        NiVec3 ownTranslate;
        // The model plane lives in the node's own frame, so a parent-frame transform is converted
        // first.
        ToOwnFrame(rotate, translate, ownRotate, ownTranslate);
        m_kModelPlane = MovedPlane(m_kModelPlane, ownRotate, ownTranslate);
    } else {
        m_kModelPlane = MovedPlane(m_kModelPlane, rotate, translate);
    }
    NiNode::ApplyTransform(rotate, translate, inParentFrame);
}

void NiBSPNode::Display(NiCamera* camera)
{
    if (camera == nullptr) {
        return;
    }
    const NiVec3& normal = m_kWorldPlane.m_kNormal;
    float side = camera->WorldTranslate().Dot(normal) - m_kWorldPlane.m_fConstant;
    if (side == 0.0f) {
        side = camera->WorldDirection().Dot(normal) - m_kWorldPlane.m_fConstant;
    }
    // A negative side displays slot 1 and then slot 0; otherwise 0 comes before 1.
    const uint32_t first = side < 0.0f ? 1 : 0;
    for (uint32_t slot : {first, 1 - first}) {
        NiRefPtr<NiAVObject> child = ChildAt(slot);
        if (child) {
            child->CullThenDisplay(camera);
        }
    }
}

bool NiBSPNode::ReadFromStream(NiStream& stream)
{
    return NiNode::ReadFromStream(stream) && m_kModelPlane.m_kNormal.ReadFromStream(stream) &&
           stream.ReadFloat(m_kModelPlane.m_fConstant);
}

void NiBSPNode::WriteToStream(NiStream& stream)
{
    NiNode::WriteToStream(stream);
    m_kModelPlane.m_kNormal.WriteToStream(stream);
    stream.WriteFloat(m_kModelPlane.m_fConstant);
}

bool NiBSPNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other)) {
        return false;
    }
    const NiBSPNode* o = NiKindCast<NiBSPNode>(other);
    return o != nullptr && o->m_kModelPlane.m_kNormal == m_kModelPlane.m_kNormal &&
           o->m_kModelPlane.m_fConstant == m_kModelPlane.m_fConstant;
}

void NiBSPNode::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiNode::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBSPNode"));
    lines.Append(MakeDebugPlane("m_kModelPlane", m_kModelPlane));
    lines.Append(MakeDebugPlane("m_kWorldPlane", m_kWorldPlane));
}

NiObject* NiBSPNode::MakeCopy()
{
    auto* copy = new NiBSPNode;
    CopyInto(copy);
    copy->m_kModelPlane = m_kModelPlane;
    return copy;
}
