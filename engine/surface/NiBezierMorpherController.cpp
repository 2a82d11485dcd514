/*
 * Runs a morph whose output is a Bezier mesh's control points. OutputVertices gives the base the
 * array to blend into, and PrepareForDisplay, which the mesh calls at the start of its Display,
 * rebuilds what depends on those points. Accepts guards both ways a target can arrive, by
 * BindTarget and by loading.
 */
#include "engine/surface/NiBezierMorpherController.h"

#include "engine/surface/NiBezierMesh.h"

NI_IMPLEMENT_TYPE_RECORD(NiBezierMorpherController, NiMorpherController)
NI_IMPLEMENT_STREAM_FACTORY(NiBezierMorpherController)

bool NiBezierMorpherController::Accepts(NiObjectNET* target) const
{
    const NiBezierMesh* mesh = NiKindCast<NiBezierMesh>(target);
    // Targets of another vertex count would be written past the mesh's points.
    return mesh != nullptr && (!m_spData || m_spData->VertexCount() == mesh->ControlPointCount());
}

void NiBezierMorpherController::BindTarget(NiObjectNET* target)
{
    NiMorpherController::BindTarget(Accepts(target) ? target : nullptr);
}

bool NiBezierMorpherController::TargetIsAVObject() const
{
    return NiKindCast<NiBezierMesh>(m_pTarget) != nullptr;
}

void NiBezierMorpherController::AfterLinks()
{
    NiMorpherController::AfterLinks();
    if (m_pTarget != nullptr && !Accepts(m_pTarget)) {
        NiMorpherController::BindTarget(nullptr);
    }
}

NiVec3* NiBezierMorpherController::OutputVertices(uint32_t& count)
{
    count = 0;
    NiBezierMesh* mesh = NiKindCast<NiBezierMesh>(m_pTarget);
    if (mesh == nullptr) {
        return nullptr;
    }
    count = mesh->ControlPointCount();
    // A skinned mesh takes the blend in its bind copy, because its display overwrites the control
    // points from there and a blend written to them would be lost.
    return mesh->BindCopy() != nullptr ? mesh->MutableBindCopy() : mesh->MutableControlPoints();
}

void NiBezierMorpherController::PrepareForDisplay()
{
    if (!BlendPendingTargets()) {
        return;
    }
    // A blend happened, so the target is a mesh.
    NiBezierMesh* mesh = NiKindCast<NiBezierMesh>(m_pTarget);
    // The order matters: the patches read the derived points, and the bounds read the new
    // tessellation.
    mesh->UpdateDerivedPoints();
    mesh->RetessellatePatches();
    mesh->RefreshWorldBound();
}

NiObject* NiBezierMorpherController::MakeCopy()
{
    auto* copy = new NiBezierMorpherController;
    CopyInto(copy);
    return copy;
}

void NiBezierMorpherController::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiMorpherController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiBezierMorpherController"));
}
