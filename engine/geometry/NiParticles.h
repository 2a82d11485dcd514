// The geometry that draws particle data: sprites (NiParticles), sprites whose
// normals face the camera (NiAutoNormalParticles), sprites with a rotation each
// (NiRotatingParticles) and a small scene-graph object per particle
// (NiParticleMeshes). The particle-system controller moves the particles; when
// they live in another object's frame it names that object, and the world bound
// follows it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry/NiParticlesData.h"
#include "engine/geometry/NiTriBasedGeom.h"

class NiParticles : public NiTriBasedGeom {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiParticles() = default;
    explicit NiParticles(NiParticlesData* data) : NiTriBasedGeom(data) {}

    // Not counted: the controller that sets it keeps it alive.
    NiAVObject* BoundFollow() const { return m_pkBoundFollow; }
    void SetBoundFollow(NiAVObject* object) { m_pkBoundFollow = object; }

    // The model bound moved by the world transform, then, with a follow object,
    // its centre moved by (the object's world translate - this one's).
    void ComputeWorldBound() override;
    // Lit, never texture-effected (the particle cache).
    void ApplyEffectLists(NiEffectListSet* set) override;
    void Display(NiCamera* camera) override;
    // Particles have no triangles to build a collision tree over.
    uint16_t CollisionTriangleList(std::vector<uint16_t>& list) override;

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The particle's point three times.
    bool TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
    // The sprite display; before drawing, the hook the auto-normal kind uses.
    void DisplaySprites(NiCamera* camera);
    virtual void BeforeSpriteDraw(NiCamera*, NiParticlesData&) {}

private:
    NiAVObject* m_pkBoundFollow = nullptr;
};
NI_REGISTER_STREAM_CLASS(NiParticles)

class NiAutoNormalParticles : public NiParticles {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiAutoNormalParticles() = default;
    explicit NiAutoNormalParticles(NiAutoNormalParticlesData* data) : NiParticles(data) {}
    // Builds its own data over the arrays (taken over).
    NiAutoNormalParticles(uint16_t count, NiVec3* positions, NiFloatRgba* colours);

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // Every live normal becomes minus the camera's viewing direction.
    void BeforeSpriteDraw(NiCamera* camera, NiParticlesData& data) override;
};
NI_REGISTER_STREAM_CLASS(NiAutoNormalParticles)

class NiRotatingParticles : public NiParticles {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiRotatingParticles() = default;
    explicit NiRotatingParticles(NiRotatingParticlesData* data) : NiParticles(data) {}

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiRotatingParticles)

// Each live particle places its mesh (child i of the data's container): at the
// particle's position, turned by its rotation, scaled by |size x radius|; the
// container takes this object's world transform, so the meshes are drawn and
// bounded through it.
class NiParticleMeshes : public NiRotatingParticles {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiParticleMeshes() = default;
    explicit NiParticleMeshes(NiParticleMeshesData* data) : NiRotatingParticles(data) {}

    // Remembers the time for the container's tick.
    void TickSubtree(float time) override;
    void ComputeWorldXform() override;
    // The container's world bound.
    void ComputeWorldBound() override;
    void ApplyPropertyTable(NiPropertyTable* table) override;
    void ApplyEffectLists(NiEffectListSet* set) override;
    void Display(NiCamera* camera) override;

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiNode* Container() const;

    float m_fLastTime = 0.0f;
};
NI_REGISTER_STREAM_CLASS(NiParticleMeshes)
