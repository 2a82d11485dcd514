/*
 * Storage for particles: the base arrays plus sizes, and in derived classes rotations or a
 * container of mesh objects, all indexed by particle number. Live particles occupy the front of
 * the arrays, up to m_usActive; removal fills the gap with the last live one. Every class that
 * adds per-particle state has to move its own part before calling the base RemoveParticle, because
 * the base lowers the count. Loading likewise goes base first, since the base supplies the vertex
 * count that sizes the other blocks, and absent optional blocks are filled with defaults.
 */
#include "engine/geometry/NiParticlesData.h"

#include "engine/geometry/NiGeometryArrays.h"

NI_IMPLEMENT_TYPE_RECORD(NiParticlesData, NiTriBasedGeomData)
NI_IMPLEMENT_STREAM_FACTORY(NiParticlesData)
NI_IMPLEMENT_TYPE_RECORD(NiAutoNormalParticlesData, NiParticlesData)
NI_IMPLEMENT_STREAM_FACTORY(NiAutoNormalParticlesData)
NI_IMPLEMENT_TYPE_RECORD(NiRotatingParticlesData, NiParticlesData)
NI_IMPLEMENT_STREAM_FACTORY(NiRotatingParticlesData)
NI_IMPLEMENT_TYPE_RECORD(NiParticleMeshesData, NiRotatingParticlesData)
NI_IMPLEMENT_STREAM_FACTORY(NiParticleMeshesData)

namespace {

// count values of one value each, for the arrays a file may leave out.
template <class T>
T* FilledBlock(uint16_t count, const T& value)
{
    // No particles means a null block, so holders of the result must accept null. Otherwise the
    // caller owns the new[] block.
    if (count == 0) {
        return nullptr;
    }
    T* block = new T[count];
    for (uint16_t i = 0; i < count; ++i) {
        block[i] = value;
    }
    return block;
}

}  // namespace

// ---- Particles ---------------------------------------------------------------------

NiParticlesData::NiParticlesData(uint16_t count, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours)
    : NiTriBasedGeomData(count, positions, normals, colours, nullptr, count),
      m_usActive(count),
      m_pfSizes(FilledBlock(count, 1.0f))
{
}

NiParticlesData::~NiParticlesData()
{
    delete[] m_pfSizes;
}

void NiParticlesData::ReplaceSizes(float* sizes)
{
    // Handing back the array already held must not free it. The new block is taken over and needs
    // an entry for each vertex, as saving and comparing go by the vertex count.
    if (sizes != m_pfSizes) {
        delete[] m_pfSizes;
    }
    m_pfSizes = sizes;
}

void NiParticlesData::SetActiveParticleCount(uint16_t n)
{
    // The count cannot pass the arrays: with 100 vertices, asking for 120 gives 100.
    m_usActive = ActiveVerticesWithin(n);
}

void NiParticlesData::RemoveParticle(uint16_t i)
{
    // This also covers an active count of 0, where the subtraction below would wrap to 65535.
    if (i >= m_usActive) {
        return;
    }
    const uint16_t last = uint16_t(m_usActive - 1);
    // With 5 live particles, removing 1 copies particle 4 into slot 1 and leaves 4 live. Order is
    // not kept, and slot i now holds a different particle, so a loop that removes while counting
    // upwards must visit i again.
    if (i != last) {
        if (m_pkVertex != nullptr) {
            m_pkVertex[i] = m_pkVertex[last];
        }
        if (m_pkColor != nullptr) {
            m_pkColor[i] = m_pkColor[last];
        }
        if (m_pkNormal != nullptr) {
            m_pkNormal[i] = m_pkNormal[last];
        }
        if (m_pfSizes != nullptr) {
            m_pfSizes[i] = m_pfSizes[last];
        }
    }
    --m_usActive;
}

void NiParticlesData::TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const
{
    // All three corners are the same vertex, giving a triangle without area.
    a = b = c = triangle < m_usVertices ? triangle : 0;
}

bool NiParticlesData::ReadFromStream(NiStream& stream)
{
    // Freed before the base read changes the vertex count, so that no early return leaves sizes of
    // the old length.
    delete[] m_pfSizes;
    m_pfSizes = nullptr;
    // The order of reads mirrors WriteToStream: base record, radius, active count, sizes.
    if (!NiTriBasedGeomData::ReadFromStream(stream) || !stream.ReadFloat(m_fRadius) || !stream.ReadU16(m_usActive) ||
        !ReadOptionalBlock(stream, m_usVertices, m_pfSizes, "particle sizes")) {
        return false;
    }
    // A stored count above the vertex count is cut here, because loops over live particles index
    // the arrays with it.
    m_usActive = ActiveVerticesWithin(m_usActive);
    // A size of 1 leaves the radius unscaled, so a file without sizes loads as evenly sized
    // particles.
    if (m_pfSizes == nullptr) {
        m_pfSizes = FilledBlock(m_usVertices, 1.0f);
    }
    return CheckFileForm(stream);
}

void NiParticlesData::WriteToStream(NiStream& stream)
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.WriteFloat(m_fRadius);
    stream.WriteU16(m_usActive);
    WriteOptionalBlock(stream, m_usVertices, m_pfSizes);
}

bool NiParticlesData::IsSameAs(const NiObject* other) const
{
    if (!NiTriBasedGeomData::IsSameAs(other)) {
        return false;
    }
    const NiParticlesData* o = NiKindCast<NiParticlesData>(other);
    return o != nullptr && o->m_fRadius == m_fRadius && o->m_usActive == m_usActive &&
           SameBlocks(m_usVertices, m_pfSizes, o->m_pfSizes);
}

void NiParticlesData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTriBasedGeomData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiParticlesData"));
    lines.Append(MakeDebugFloat("m_fRadius", m_fRadius));
    lines.Append(MakeDebugUShort("m_usActive", m_usActive));
    lines.Append(MakeDebugPointer("m_pfSizes", m_pfSizes));
}

// ---- Auto-normal particles ---------------------------------------------------------

NiAutoNormalParticlesData::NiAutoNormalParticlesData(uint16_t count, NiVec3* positions, NiFloatRgba* colours)
    : NiParticlesData(count, positions, nullptr, colours)
{
    PrepareNormals(false);
}

bool NiAutoNormalParticlesData::ReadFromStream(NiStream& stream)
{
    if (!NiParticlesData::ReadFromStream(stream)) {
        return false;
    }
    // The display writes a normal per live particle, so the array must exist.
    if (m_pkNormal == nullptr) {
        // Done after the base read, when the vertex count is known; zeroing gives the entries a
        // defined value until a display overwrites the live ones.
        PrepareNormals(true);
    }
    return true;
}

void NiAutoNormalParticlesData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiParticlesData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiAutoNormalParticlesData"));
}

// ---- Rotating particles ------------------------------------------------------------

NiRotatingParticlesData::NiRotatingParticlesData(uint16_t count, NiVec3* positions, NiVec3* normals,
                                                 NiFloatRgba* colours)
    : NiParticlesData(count, positions, normals, colours), m_pkRotations(FilledBlock(count, NiQuat::IDENTITY))
{
}

NiRotatingParticlesData::~NiRotatingParticlesData()
{
    delete[] m_pkRotations;
}

void NiRotatingParticlesData::ReplaceRotations(NiQuat* rotations)
{
    // Same ownership rule as for the sizes: the old block is freed unless it is the one being
    // passed in.
    if (rotations != m_pkRotations) {
        delete[] m_pkRotations;
    }
    m_pkRotations = rotations;
}

void NiRotatingParticlesData::RemoveParticle(uint16_t i)
{
    // Must precede the base call, which lowers m_usActive; afterwards the index would name the
    // wrong particle. When i is the last live one, this merely copies it onto itself.
    if (i < m_usActive && m_pkRotations != nullptr) {
        m_pkRotations[i] = m_pkRotations[m_usActive - 1];
    }
    NiParticlesData::RemoveParticle(i);
}

bool NiRotatingParticlesData::ReadFromStream(NiStream& stream)
{
    delete[] m_pkRotations;
    m_pkRotations = nullptr;
    if (!NiParticlesData::ReadFromStream(stream) ||
        !ReadOptionalBlock(stream, m_usVertices, m_pkRotations, "particle rotations")) {
        return false;
    }
    // Identity rotations stand in for a block the file leaves out, so the particles load unturned.
    if (m_pkRotations == nullptr) {
        m_pkRotations = FilledBlock(m_usVertices, NiQuat::IDENTITY);
    }
    return true;
}

void NiRotatingParticlesData::WriteToStream(NiStream& stream)
{
    NiParticlesData::WriteToStream(stream);
    WriteOptionalBlock(stream, m_usVertices, m_pkRotations);
}

bool NiRotatingParticlesData::IsSameAs(const NiObject* other) const
{
    if (!NiParticlesData::IsSameAs(other)) {
        return false;
    }
    const NiRotatingParticlesData* o = NiKindCast<NiRotatingParticlesData>(other);
    return o != nullptr && SameBlocks(m_usVertices, m_pkRotations, o->m_pkRotations);
}

void NiRotatingParticlesData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiParticlesData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiRotatingParticlesData"));
}

// ---- Particle meshes ---------------------------------------------------------------

NiParticleMeshesData::NiParticleMeshesData(uint16_t count, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours)
    : NiRotatingParticlesData(count, positions, normals, colours), m_spContainer(new NiNode)
{
}

void NiParticleMeshesData::SetParticleMesh(uint16_t i, NiAVObject* mesh)
{
    if (!m_spContainer) {
        return;
    }
    m_spContainer->PutChildAt(i, mesh);  // the displaced child goes with the returned holder
    // NiParticleMeshes tests this flag in its transform step and then rebuilds the container's
    // properties and effects.
    m_bMeshesChanged = true;
}

void NiParticleMeshesData::SetActiveParticleCount(uint16_t n)
{
    // Detaches the meshes of particles that are going out of use: from 8 live down to 5, children
    // 5, 6 and 7 are taken out. The loop needs the old count, so the base call comes last. Raising
    // the count skips the loop, and the new slots stay without meshes until SetParticleMesh fills
    // them.
    for (uint32_t k = n; m_spContainer && k < m_usActive; ++k) {
        m_spContainer->TakeChildAt(k);
    }
    NiRotatingParticlesData::SetActiveParticleCount(n);
}

void NiParticleMeshesData::RemoveParticle(uint16_t i)
{
    if (i < m_usActive && m_spContainer) {
        const uint16_t last = uint16_t(m_usActive - 1);
        if (i == last) {
            m_spContainer->TakeChildAt(i);
        } else {
            // The counted holder keeps the mesh alive between leaving its old slot and entering
            // the new one. Taking it out also empties the last slot, which is about to fall
            // outside the live range.
            NiRefPtr<NiAVObject> moved = m_spContainer->TakeChildAt(last);
            m_spContainer->PutChildAt(i, moved.Get());
        }
    }
    // Called after the container has changed, as both steps depend on the count before removal.
    NiRotatingParticlesData::RemoveParticle(i);
}

bool NiParticleMeshesData::ReadFromStream(NiStream& stream)
{
    // Only the link's id is read here; the container pointer is set later, in ResolveLinks.
    return NiRotatingParticlesData::ReadFromStream(stream) && stream.ReadLinkId();
}

void NiParticleMeshesData::ResolveLinks(NiStream& stream)
{
    // Links are handed out in sequence, so the base must take its own before this class asks for
    // the next, matching the order in which the ids were read.
    NiRotatingParticlesData::ResolveLinks(stream);
    m_spContainer = stream.ResolveNextLink<NiNode>();
}

bool NiParticleMeshesData::RegisterForSave(NiStream& stream)
{
    // When the base declines, the container is not visited.
    if (!NiRotatingParticlesData::RegisterForSave(stream)) {
        return false;
    }
    if (m_spContainer) {
        // The container is registered too, so that the link id written for it refers to an object
        // in the file. Its own result does not affect the one returned.
        m_spContainer->RegisterForSave(stream);
    }
    return true;
}

void NiParticleMeshesData::WriteToStream(NiStream& stream)
{
    NiRotatingParticlesData::WriteToStream(stream);
    stream.WriteLinkId(m_spContainer.Get());
}

bool NiParticleMeshesData::IsSameAs(const NiObject* other) const
{
    if (!NiRotatingParticlesData::IsSameAs(other)) {
        return false;
    }
    const NiParticleMeshesData* o = NiKindCast<NiParticleMeshesData>(other);
    if (o == nullptr || (m_spContainer == nullptr) != (o->m_spContainer == nullptr)) {
        return false;
    }
    // Containers are compared by content, so two data objects with separate but equal meshes count
    // as the same.
    return !m_spContainer || m_spContainer->IsSameAs(o->m_spContainer.Get());
}

void NiParticleMeshesData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiRotatingParticlesData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiParticleMeshesData"));
}
