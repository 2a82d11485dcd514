// Every drawable leaf of the scene graph: a spatial object that points at shared
// model data (and, when skinned, at a skin instance) and keeps what the renderer
// needs at draw time: the property table and effect lists that the scene graph
// handed down, the world bound and, on request, world-space copies of the
// positions and normals (collision and picking ask for them).
//
// Abstract for the stream: the concrete classes have the factories.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiProcessor.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiSkinInstance.h"

class NiCamera;
class NiRenderer;

class NiGeometry : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
public:
    // No data, no skin, no world arrays.
    NiGeometry();
    explicit NiGeometry(NiGeometryData* data);
    ~NiGeometry() override;

    NiSkinInstance* SkinInstance() const { return m_spSkinInstance.Get(); }
    void SetSkinInstance(NiSkinInstance* skin) { m_spSkinInstance = skin; }
    // The kept world arrays (null unless asked for).
    NiVec3* WorldVertices() const { return m_pkWorldVertex.get(); }
    NiVec3* WorldNormals() const { return m_pkWorldNormal.get(); }

    // Makes the kept property table and effect lists the renderer's current ones (a
    // null table leaves the renderer's as it is). Every display calls it first.
    void BindStates(NiRenderer* renderer);

    // The effect-list cache shared by every geometry (a counted reference).
    static NiEffectListSet* CachedEffectLists();
    // The same binding for any drawable leaf that keeps its own table and lists.
    static void BindStates(NiRenderer* renderer, NiPropertyTable* table, NiEffectListSet* lists);
    // What a drawable leaf keeps for the lists the effect pass hands it: the cached
    // set when it equals them, else the lists themselves, which are cached; null for null.
    static NiEffectListSet* ShareEffectLists(NiEffectListSet* set);

    // ---- Virtual operations ---------------------------------------------------------

    virtual NiVec3* ModelVertices() const;
    virtual NiVec3* ModelNormals() const;
    virtual NiFloatRgba* ModelColors() const;
    virtual NiVec2* ModelTextures() const;
    // Null is ignored. Kept world arrays are re-made for a data object of another
    // vertex count, and refreshed.
    virtual void SetModelData(NiGeometryData* data);
    virtual NiGeometryData* ModelData() const { return m_spModelData.Get(); }
    virtual void CalculateNormals();

    // Bakes a rigid motion into the shared model data: every geometry drawing the
    // data moves. With inParentFrame the motion is given in the parent's frame and
    // is carried into model space through the local transform.
    void ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame) override;
    void KeepWorldVertices() override;
    void RefreshWorldVertices() override;
    // Also drops the collision tree, whose leaves point into the array.
    void DropWorldVertices() override;
    void KeepWorldNormals() override;
    void RefreshWorldNormals() override;
    void DropWorldNormals() override;
    bool IsVisual() const override { return true; }
    // The parent's table overlaid with the object's own properties.
    void ApplyPropertyTable(NiPropertyTable* table) override;
    // Equal sets are shared through the cache; null releases the kept lists.
    void ApplyEffectLists(NiEffectListSet* set) override;
    NiPropertyTable* HeldPropertyTable() const override { return m_spPropertyTable.Get(); }
    NiEffectListSet* HeldEffectLists() const override { return m_spEffectLists.Get(); }
    void ComputeWorldXform() override;
    // The model bound moved by the world transform; a skinned mesh's model bound is
    // first refitted to its bones (or its bones let go when its scene was cut above
    // the skin's anchor).
    void ComputeWorldBound() override;

    // ---- Engine object operations ---------------------------------------------------

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The spatial part, the skin instances (both or neither, equal) and the model data.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    void FixUpCopy() override;
    // A skin whose root or bones lie outside this object's scene binds nothing (its
    // pointers are not counted and could outlive their objects).
    void AfterLinks() override;

protected:
    // Steps 1-4 of every display: the states bound, the accumulator offered the
    // object, the controllers' before-display hooks, the camera's planes handed
    // over. False when nothing is to be drawn now (no renderer or data; deferred).
    bool BeginDisplay(NiCamera* camera);

    // The members of a subclass's MakeCopy: the same model data, the spatial members
    // and the skin instance's copy (the one this clone already made, or a new one).
    void CopyInto(NiGeometry* copy);

    NiRefPtr<NiPropertyTable> m_spPropertyTable;
    NiRefPtr<NiEffectListSet> m_spEffectLists;
    NiRefPtr<NiGeometryData> m_spModelData;
    NiRefPtr<NiSkinInstance> m_spSkinInstance;
    std::unique_ptr<NiVec3[]> m_pkWorldVertex;
    std::unique_ptr<NiVec3[]> m_pkWorldNormal;
    bool m_bWorldVerticesStale = false;
    bool m_bWorldNormalsStale = false;

private:
    // Positions the data holds at most, for the world arrays.
    uint16_t ActiveWorldCount() const;
    void KeepWorldArray(std::unique_ptr<NiVec3[]>& array, bool& stale);
    // The model array moved into the world array by the routine, when it is stale.
    void RefreshWorldArray(std::unique_ptr<NiVec3[]>& array, bool& stale, const NiVec3* model,
                           NiTransformVectorsFunction transform);
};
