// The model data of particles: one vertex per particle (its centre) with an
// optional colour and normal, a size each and a base radius; the rotating kind
// adds a rotation each and the mesh kind a container node whose child i is the
// mesh of particle i. The live particles are packed at the front of the arrays:
// a removal moves the last live one into the gap.
//
// Particles have no triangles: the triangle count is the capacity and triangle i
// is the point of particle i repeated, so picks read defined positions.
#pragma once

#include <cstdint>

#include "engine/core/NiNode.h"
#include "engine/core/NiQuat.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometryData.h"

class NiParticlesData : public NiTriBasedGeomData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // No particles, no sizes, radius 1.
    NiParticlesData() = default;
    // Takes over the arrays (any may be null); every particle live, every size 1.
    NiParticlesData(uint16_t count, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours);
    ~NiParticlesData() override;

    float Radius() const { return m_fRadius; }
    void SetRadius(float radius) { m_fRadius = radius; }
    uint16_t ActiveParticleCount() const { return m_usActive; }
    float* Sizes() const { return m_pfSizes; }
    // Frees the old size block and takes over the new one (one per particle, or null).
    void ReplaceSizes(float* sizes);

    // The live particles: n, or the capacity when n is greater.
    virtual void SetActiveParticleCount(uint16_t n);
    // Moves the last live particle into slot i and drops one from the live count;
    // an index at or past the live count changes nothing.
    virtual void RemoveParticle(uint16_t i);

    // The live particles are the vertices in use (world arrays, transforms).
    uint16_t ActiveVertexCount() const override { return m_usActive; }
    // (i, i, i) for a particle; (0, 0, 0) past the vertices.
    void TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    float m_fRadius = 1.0f;
    uint16_t m_usActive = 0;
    float* m_pfSizes = nullptr;  // owned new[] block
};
NI_REGISTER_STREAM_CLASS(NiParticlesData)

// Sprites turned to the camera: the normal array always exists and the display
// overwrites the live particles' normals every frame.
class NiAutoNormalParticlesData : public NiParticlesData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiAutoNormalParticlesData() = default;
    NiAutoNormalParticlesData(uint16_t count, NiVec3* positions, NiFloatRgba* colours);

    // A file without normals gets a zeroed array.
    bool ReadFromStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiAutoNormalParticlesData)

class NiRotatingParticlesData : public NiParticlesData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiRotatingParticlesData() = default;
    // The particle data with one identity rotation per particle.
    NiRotatingParticlesData(uint16_t count, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours);
    ~NiRotatingParticlesData() override;

    NiQuat* Rotations() const { return m_pkRotations; }
    // Frees the old rotation block and takes over the new one.
    void ReplaceRotations(NiQuat* rotations);

    void RemoveParticle(uint16_t i) override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    NiQuat* m_pkRotations = nullptr;  // owned new[] block
};
NI_REGISTER_STREAM_CLASS(NiRotatingParticlesData)

class NiParticleMeshesData : public NiRotatingParticlesData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // No container (the loader links it).
    NiParticleMeshesData() = default;
    // The rotating data with a new empty container.
    NiParticleMeshesData(uint16_t count, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours);

    NiNode* Container() const { return m_spContainer.Get(); }
    // Makes the mesh child i of the container (releasing the one it displaces) and
    // marks the meshes changed.
    void SetParticleMesh(uint16_t i, NiAVObject* mesh);
    bool MeshesChanged() const { return m_bMeshesChanged; }
    void ClearMeshesChanged() { m_bMeshesChanged = false; }

    // The meshes of the particles that stop being live are released first.
    void SetActiveParticleCount(uint16_t n) override;
    // The mesh of the last live particle moves with it.
    void RemoveParticle(uint16_t i) override;

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiRefPtr<NiNode> m_spContainer;
    bool m_bMeshesChanged = false;
};
NI_REGISTER_STREAM_CLASS(NiParticleMeshesData)
