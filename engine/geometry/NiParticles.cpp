/*
 * Display side of the particle classes. Sprite kinds share DisplaySprites, which checks the data
 * type, starts the display, runs a hook on the data and then draws. Mesh particles draw no
 * sprites: ComputeWorldXform copies each live particle's state to the matching child of the data's
 * container and ticks it, after which bound, properties, effects and display are passed on to that
 * container. The particle data and its container are therefore the state that the steps share, and
 * the transform step has to run before bound and display are current.
 */
#include "engine/geometry/NiParticles.h"

#include <cmath>

#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"
#include "engine/geometry/NiLitEffectLists.h"

NI_IMPLEMENT_TYPE_RECORD(NiParticles, NiTriBasedGeom)
NI_IMPLEMENT_STREAM_FACTORY(NiParticles)
NI_IMPLEMENT_TYPE_RECORD(NiAutoNormalParticles, NiParticles)
NI_IMPLEMENT_STREAM_FACTORY(NiAutoNormalParticles)
NI_IMPLEMENT_TYPE_RECORD(NiRotatingParticles, NiParticles)
NI_IMPLEMENT_STREAM_FACTORY(NiRotatingParticles)
NI_IMPLEMENT_TYPE_RECORD(NiParticleMeshes, NiRotatingParticles)
NI_IMPLEMENT_STREAM_FACTORY(NiParticleMeshes)

// ---- Sprites -----------------------------------------------------------------------

void NiParticles::ComputeWorldBound()
{
    NiTriBasedGeom::ComputeWorldBound();
    if (m_pkBoundFollow != nullptr) {
        // Only the centre shifts; the radius stays. With a centre at x = 10, this object at x = 4
        // and the followed object at x = 9, the centre moves to 10 + (9 - 4) = 15.
        m_kWorldBound.m_kCenter =
            m_kWorldBound.m_kCenter.Add(m_pkBoundFollow->WorldTranslate().Subtract(m_kWorld.m_kTranslate));
    }
}

void NiParticles::ApplyEffectLists(NiEffectListSet* set)
{
    ApplyLitEffectLists(m_spEffectLists, set);
}

bool NiParticles::TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    // Each particle counts as one triangle, so the limit is the vertex count, not the active
    // count. On false the three outputs are left untouched.
    if (!m_spModelData || triangle >= m_spModelData->VertexCount()) {
        return false;
    }
    m_spModelData->TriangleIndices(triangle, a, b, c);
    return true;
}

uint16_t NiParticles::CollisionTriangleList(std::vector<uint16_t>& list)
{
    // Clearing matters when the caller reuses a list: indices from another geometry must not
    // remain beside the returned count of 0.
    list.clear();
    return 0;
}

void NiParticles::DisplaySprites(NiCamera* camera)
{
    NiParticlesData* data = NiKindCast<NiParticlesData>(m_spModelData.Get());
    if (data == nullptr || !BeginDisplay(camera)) {
        return;
    }
    // The hook runs after BeginDisplay has agreed to the display and before the draw, so what it
    // writes to the arrays is there when the renderer gets the data.
    BeforeSpriteDraw(camera, *data);
    camera->Renderer()->DrawParticles(data, m_kWorld, m_kWorldBound);
    FinishDisplay(nullptr, data->ActiveParticleCount(), data->ActiveParticleCount(), false);
}

void NiParticles::Display(NiCamera* camera)
{
    DisplaySprites(camera);
}

NiObject* NiParticles::MakeCopy()
{
    auto* copy = new NiParticles;
    CopyInto(copy);
    return copy;
}

void NiParticles::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeom::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiParticles"));
}

// ---- Camera-facing sprites ---------------------------------------------------------

NiAutoNormalParticles::NiAutoNormalParticles(uint16_t count, NiVec3* positions, NiFloatRgba* colours)
    : NiParticles(new NiAutoNormalParticlesData(count, positions, colours))
{
}

void NiAutoNormalParticles::BeforeSpriteDraw(NiCamera* camera, NiParticlesData& data)
{
    NiVec3* normals = data.Normals();
    if (normals == nullptr) {
        return;
    }
    const NiVec3 facing = camera->WorldDirection().Negated();
    // Normals past the active count keep their old values, since those particles are not live.
    for (uint16_t i = 0; i < data.ActiveParticleCount(); ++i) {
        normals[i] = facing;
    }
}

NiObject* NiAutoNormalParticles::MakeCopy()
{
    auto* copy = new NiAutoNormalParticles;
    CopyInto(copy);
    return copy;
}

void NiAutoNormalParticles::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiParticles::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiAutoNormalParticles"));
}

// ---- Rotating sprites --------------------------------------------------------------

NiObject* NiRotatingParticles::MakeCopy()
{
    auto* copy = new NiRotatingParticles;
    CopyInto(copy);
    return copy;
}

void NiRotatingParticles::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiParticles::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiRotatingParticles"));
}

// ---- Meshes ------------------------------------------------------------------------

NiNode* NiParticleMeshes::Container() const
{
    const NiParticleMeshesData* data = NiKindCast<NiParticleMeshesData>(m_spModelData.Get());
    return data != nullptr ? data->Container() : nullptr;
}

void NiParticleMeshes::TickSubtree(float time)
{
    // Stored before the base tick, so that a ComputeWorldXform reached from it passes on the
    // current time and not the previous one.
    m_fLastTime = time;
    NiRotatingParticles::TickSubtree(time);
}

void NiParticleMeshes::ComputeWorldXform()
{
    // The base must come first: the container copies m_kWorld further down.
    NiRotatingParticles::ComputeWorldXform();
    NiParticleMeshesData* data = NiKindCast<NiParticleMeshesData>(m_spModelData.Get());
    NiNode* container = data != nullptr ? data->Container() : nullptr;
    if (container == nullptr) {
        return;
    }
    const NiVec3* positions = data->Vertices();
    const NiQuat* rotations = data->Rotations();
    const float* sizes = data->Sizes();
    for (uint16_t i = 0; i < data->ActiveParticleCount(); ++i) {
        // Child index and particle index are the same number, which the data class maintains when
        // particles are removed. A particle without a mesh leaves an empty slot and is skipped.
        NiAVObject* mesh = container->ChildAt(i);
        if (mesh == nullptr) {
            continue;
        }
        if (positions != nullptr) {
            mesh->SetLocalTranslate(positions[i]);
        }
        if (rotations != nullptr) {
            NiMat33 rotate;
            rotations[i].ToMat33(rotate);
            mesh->SetLocalRotate(rotate);
        }
        // The absolute value keeps the scale from going negative: size -0.5 with radius 4 gives 2.
        // Without a size array the radius alone counts.
        mesh->SetLocalScale(std::fabs((sizes != nullptr ? sizes[i] : 1.0f) * data->Radius()));
    }
    container->SetLocalRotate(m_kWorld.m_kRotate);
    container->SetLocalTranslate(m_kWorld.m_kTranslate);
    container->SetLocalScale(std::fabs(m_kWorld.m_fScale));
    // Ticked after the children and the container have their new local transforms, so that the
    // world values derived from them belong to this frame.
    container->TickSubtree(m_fLastTime);
    // A newly placed mesh has not yet received the container's properties and effects. Clearing
    // the flag afterwards limits the rebuild to once per change.
    if (data->MeshesChanged()) {
        container->RebuildPropertyTable();
        container->RebuildEffectLists();
        data->ClearMeshesChanged();
    }
}

void NiParticleMeshes::ComputeWorldBound()
{
    // Without a container the previous world bound stays as it was.
    if (NiNode* container = Container()) {
        m_kWorldBound = container->WorldBound();
    }
}

void NiParticleMeshes::ApplyPropertyTable(NiPropertyTable* table)
{
    NiRotatingParticles::ApplyPropertyTable(table);
    if (NiNode* container = Container()) {
        container->ApplyPropertyTable(table);
    }
}

void NiParticleMeshes::ApplyEffectLists(NiEffectListSet* set)
{
    NiRotatingParticles::ApplyEffectLists(set);
    if (NiNode* container = Container()) {
        // The container gets the full set, not the lights-only one this object may hold, so the
        // meshes can still take texture effects.
        container->ApplyEffectLists(set);
    }
}

void NiParticleMeshes::Display(NiCamera* camera)
{
    if (NiNode* container = Container()) {
        container->Display(camera);
    }
}

NiObject* NiParticleMeshes::MakeCopy()
{
    auto* copy = new NiParticleMeshes;
    CopyInto(copy);
    return copy;
}

void NiParticleMeshes::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiRotatingParticles::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiParticleMeshes"));
}
