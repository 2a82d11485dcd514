// The binding of a skinned mesh to the bones of one scene: the shared bind pose
// (NiSkinData), the root whose world transform defines the skin's space and the
// bone objects, one per bone record. Root and bones are not counted: they are
// objects of the same scene graph as the mesh.
//
// An instance whose bones could not all be bound (a file whose bone list does not
// match its data, or links that do not resolve) holds none: its mesh keeps its
// model bound and deforms to its model arrays, so it draws rigid.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"
#include "engine/geometry/NiSkinData.h"

class NiAVObject;

class NiSkinInstance : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiSkinInstance() = default;
    // Binds the data to the root and to one bone object per bone record (taken
    // from bones in order); with data, root or any bone missing no bones are held.
    NiSkinInstance(NiSkinData* data, NiAVObject* root, NiAVObject* const* bones);

    NiSkinData* SkinData() const { return m_spSkinData.Get(); }
    NiAVObject* RootParent() const { return m_pkRootParent; }
    // Null when no bones are bound; else one per bone record of the data.
    NiAVObject* const* Bones() const { return m_ppkBones.get(); }
    bool HasBones() const { return m_ppkBones != nullptr; }
    // Lets go of the bones: the mesh draws rigid from now on.
    void UnbindBones() { m_ppkBones.reset(); }
    // Root and bones are not counted, so a binding is only trusted while they stay
    // in the geometry's scene. After a load (every object still alive) the root and
    // every bone must share the geometry's topmost ancestor, which becomes the
    // anchor; else the bones are let go. Later the anchor (the root for instances
    // made in code or cloned) must still be the geometry or above it, compared by
    // address: a scene cut above it lets the bones go.
    void BindWithinScene(const NiAVObject* geometry);
    bool AnchoredAbove(const NiAVObject* geometry) const;

    // The bone spheres carried into model space and merged into bound; bound is
    // left as it is when no bones are bound.
    void ComputeModelBound(NiEnclosingSphere& bound) const;
    // Per bone: model space -> the bone's bind space -> its world -> the skin's model space.
    NiXform BoneDeformXform(uint32_t bone) const;

    // Shares the data; root and bones come from FixUpCopy.
    NiObject* MakeCopy() override;
    // The copy's root and bones become their clones where the clone has them.
    void FixUpCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;

private:
    // The skin transform after the inverse of the root's world transform.
    NiXform RootToModel() const;
    void BindBones(NiAVObject* const* bones);

    NiRefPtr<NiSkinData> m_spSkinData;
    NiAVObject* m_pkRootParent = nullptr;
    const NiAVObject* m_pkAnchor = nullptr;  // address only; null: the root
    std::unique_ptr<NiAVObject*[]> m_ppkBones;
    [[maybe_unused]] uint32_t m_uiUnused = 0xFFFFFFFFu;  // kept as made, not streamed
};
NI_REGISTER_STREAM_CLASS(NiSkinInstance)

// Y after X (X applied first): rotate Ry Rx, translate Ry tx sy + ty, scale sy sx.
NiXform ComposeXforms(const NiXform& y, const NiXform& x);

// Deforms count model positions (and normals, when both normal arrays are given)
// by the instance's bones into outputs byteStride bytes apart (12 for tight
// arrays). Walks each bone's weights, so each bone's transform is made once;
// weights are used as stored and a vertex no bone weights ends at the origin. A
// weight naming a vertex not below count is skipped. Without bound bones (or
// without an instance) the model arrays are copied out unchanged.
void SkinDeformVertices(const NiSkinInstance* skin, const NiVec3* positions, const NiVec3* normals, uint32_t count,
                        NiVec3* outPositions, NiVec3* outNormals, uint32_t byteStride);
