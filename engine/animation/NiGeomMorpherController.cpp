/*
 * Connects morph blending to a geometry's model data. OutputVertices hands out the positions to be
 * written, and PrepareForDisplay runs the pending blend, then brings the normals and the data's
 * revision into line with the new positions.
 */
#include "engine/animation/NiGeomMorpherController.h"

#include "engine/animation/NiControllerSupport.h"
#include "engine/geometry/NiGeometry.h"

NI_IMPLEMENT_TYPE_RECORD(NiGeomMorpherController, NiMorpherController)
NI_IMPLEMENT_STREAM_FACTORY(NiGeomMorpherController)

NiVec3* NiGeomMorpherController::OutputVertices(uint32_t& count)
{
    // Cleared first, so a null return always comes with a count of 0.
    count = 0;
    auto* geometry = NiKindCast<NiGeometry>(m_pTarget);
    NiGeometryData* data = geometry != nullptr ? geometry->ModelData() : nullptr;
    if (data == nullptr || data->Vertices() == nullptr) {
        return nullptr;
    }
    count = data->VertexCount();
    return data->Vertices();
}

void NiGeomMorpherController::PrepareForDisplay()
{
    if (!BlendPendingTargets()) {
        return;
    }
    // A blend happened, so the target is geometry with model data.
    auto* geometry = NiKindCast<NiGeometry>(m_pTarget);
    NiGeometryData* data = geometry->ModelData();
    if (data->Normals() != nullptr && WantsNormals()) {
        geometry->CalculateNormals();
    }
    // This comes after the normals, so that a buffer refilled for the new revision gets both the
    // new positions and the new normals.
    data->BumpRevision();
}

bool NiGeomMorpherController::TargetIsAVObject() const
{
    return NiTargetsAVObject(*this);
}

NiObject* NiGeomMorpherController::MakeCopy()
{
    auto* copy = new NiGeomMorpherController;
    CopyInto(copy);
    return copy;
}

void NiGeomMorpherController::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiMorpherController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiGeomMorpherController"));
}
