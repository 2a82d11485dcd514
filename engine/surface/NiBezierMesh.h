// A node whose indexed Bezier patches share its control points: the mesh owns the
// points (with optional texture coordinates and colours), keeps its derived points
// in step with the others, lets a skin deform the points from a bind copy, and
// retessellates its patches whenever the points change, before it is drawn.
//
// Derived points: the last 3r control points. Record k (indices e0..e3) defines
// points n - 3r + 3k + i for i = 0, 1, 2 as 0.25 (i + 1) P[e_i] + 0.25 (3 - i)
// P[e_(i+1)].
//
// Flag bits of the mesh in the spatial flags word: 6 adaptive (passed on to the
// patches), 5 kept and compared only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiColor.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/surface/NiPatchArrays.h"

class NiBezierPatch;

class NiBezierMesh : public NiNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr uint16_t kFlagBit5 = 1u << 5;
    static constexpr uint16_t kAdaptiveFlag = 1u << 6;

    // No control points, no records, levels 0, no skin; bits 5 and 6 cleared.
    NiBezierMesh();
    ~NiBezierMesh() override;

    // ---- Members ------------------------------------------------------------------

    uint16_t ControlPointCount() const { return m_usControlPoints; }
    uint16_t TextureSetCount() const { return m_usTextureSets; }
    const NiVec3* ControlPoints() const { return m_pkControlPoints.get(); }
    // The points a morph or a deformation writes (null without points).
    NiVec3* MutableControlPoints() { return m_pkControlPoints.get(); }
    const NiVec2* ControlTextures() const { return m_pkTextures.get(); }
    const NiFloatRgba* ControlColors() const { return m_pkColors.get(); }
    // The points the skin deforms from (only with a skin).
    const NiVec3* BindCopy() const { return m_pkBindCopy.get(); }
    // The points as built or bound: the bind copy of a skinned mesh, else the
    // control points.
    const NiVec3* ModelPoints() const { return m_pkBindCopy ? m_pkBindCopy.get() : m_pkControlPoints.get(); }
    NiVec3* MutableBindCopy() { return m_pkBindCopy.get(); }
    uint16_t DerivedRecordCount() const { return m_usDerivedRecords; }
    // Record k's four indices.
    const uint16_t* DerivedRecord(uint16_t k) const { return m_pkDerived->Block() + 4u * k; }
    uint8_t TessellationLevel() const { return m_ucLevel; }
    uint8_t MaxTessellationLevel() const { return m_ucMaxLevel; }
    NiSkinInstance* Skin() const { return m_spSkin.Get(); }
    bool IsAdaptive() const { return (m_usFlags & kAdaptiveFlag) != 0; }

    // ---- Building in code ------------------------------------------------------------

    // Copies n points and, when given, n texture coordinates and n colours; the old
    // records and bind copy go.
    void SetControlData(uint16_t n, const NiVec3* points, const NiVec2* textures, const NiFloatRgba* colours);
    // Appends a record; false (nothing added) when an index is not below n or the
    // derived points would no longer fit in n.
    bool AddDerivedRecord(uint16_t e0, uint16_t e1, uint16_t e2, uint16_t e3);
    void SetMaxTessellationLevel(uint8_t level) { m_ucMaxLevel = level; }
    // The skin (none with null); a skin's bind copy is made from the current points.
    void SetSkin(NiSkinInstance* skin);
    // Sets bit 6 and passes it on to every patch child.
    void SetAdaptive(bool on);
    // Every indexed patch child gets the mesh's arrays, every patch child the
    // texture-set count 1 when the mesh has coordinates, and each is retessellated
    // at the mesh's level. Done after links and copies; code that builds a mesh
    // calls it once its patches are attached. False when an indexed child names a
    // point not below n (that child then draws nothing).
    bool ShareControlArrays();

    // ---- Operations -----------------------------------------------------------------

    void UpdateDerivedPoints();
    // Every patch child at its own level.
    void RetessellatePatches();
    // The patch children's world bounds from their new model bounds, then the mesh's.
    void RefreshWorldBound();

    // A level that differs from the current one and is not above the maximum goes
    // to every patch child, then is stored.
    virtual void SetTessellationLevel(uint8_t level);

    // ---- Overrides ------------------------------------------------------------------

    // The controllers' pending work, the skin deformation (points, derived points,
    // patches, bound), then the node's display.
    void Display(NiCamera* camera) override;
    // Every patch child is asked (all of them), unless the query skips app-culled
    // objects and the mesh is one.
    bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query) override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    void AfterLinks() override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    void FixUpCopy() override;

private:
    template <class Op>
    void ForEachPatch(Op op);
    // r records fit: 3r <= n, and every one of the indices is below n.
    bool RecordsFit(uint32_t records, const uint16_t* indices, uint32_t indexCount) const;
    void MakeBindCopy();

    uint16_t m_usControlPoints = 0;
    uint16_t m_usTextureSets = 0;
    std::unique_ptr<NiVec3[]> m_pkControlPoints;
    std::unique_ptr<NiVec2[]> m_pkTextures;
    std::unique_ptr<NiFloatRgba[]> m_pkColors;
    std::unique_ptr<NiVec3[]> m_pkBindCopy;
    std::unique_ptr<NiPatchArray<uint16_t>> m_pkDerived;
    uint16_t m_usDerivedRecords = 0;
    uint8_t m_ucLevel = 0;
    uint8_t m_ucMaxLevel = 0;
    NiRefPtr<NiSkinInstance> m_spSkin;
};
NI_REGISTER_STREAM_CLASS(NiBezierMesh)
