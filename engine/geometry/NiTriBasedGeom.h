// The base of every geometry made of triangles: the shapes and strips, and the
// particle classes. It keeps the root of the object's oriented-box tree, the
// three process-wide display statistics, the display sequence the triangle
// classes share, and the triangle access through which collision and picking read
// the model and world positions.
//
// Abstract: no stream factory.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry/NiGeometry.h"

class NiBoxTreeRoot;
class NiCamera;
struct NiCollisionRecord;

class NiTriBasedGeom : public NiGeometry {
    NI_DECLARE_TYPE_RECORD
public:
    NiTriBasedGeom() = default;
    explicit NiTriBasedGeom(NiGeometryData* data) : NiGeometry(data) {}
    // The collision tree goes first, then the geometry part.
    ~NiTriBasedGeom() override;

    NiBoxTreeRoot* CollisionRoot() const { return m_pkOBBRoot; }

    // The display statistics: objects, triangles and vertices drawn since the last reset.
    static void ResetDrawCounts();
    static void ReadDrawCounts(uint32_t& objects, uint32_t& triangles, uint32_t& vertices);

    // ---- Virtual operations ---------------------------------------------------------

    // Pointers to the three model positions of triangle i (all null for an index
    // past the triangles or data without positions).
    virtual void ModelTriangle(uint16_t triangle, NiVec3*& p0, NiVec3*& p1, NiVec3*& p2) const;
    // The same into the world-vertex array; all null while none is kept.
    virtual void WorldTriangle(uint16_t triangle, NiVec3*& p0, NiVec3*& p1, NiVec3*& p2) const;
    // The u16 list of three indices per triangle that the collision tree is built
    // over, and the number of triangles the tree is given.
    virtual uint16_t CollisionTriangleList(std::vector<uint16_t>& list) = 0;

    // A new data object takes the collision tree with the old one.
    void SetModelData(NiGeometryData* data) override;

    // ---- Collision and picking ------------------------------------------------------

    void DropCollisionTree() override;
    // Chooses bounding spheres, hit volumes, triangle pairs or box trees by the
    // propagation modes of the two objects.
    bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    // Bounds only, the box tree, or every active triangle in model space.
    bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query) override;

    // Where the ray meets the triangle: the point, the ray parameter and the
    // weights of p1 and p2. Misses parallel rays, hits behind the origin, degenerate
    // triangles and, when culling, triangles facing away.
    static bool RayTriangleHit(const NiVec3& origin, const NiVec3& direction, const NiVec3& p0, const NiVec3& p1,
                               const NiVec3& p2, bool cull, NiVec3& point, float& distance, float& w1, float& w2);

    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The vertices of triangle i as this class reads them; false for none.
    virtual bool TriangleCorners(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const = 0;

    // The geometry part, then, when this object has a tree, the copy's own tree.
    void CopyInto(NiTriBasedGeom* copy);

    // The steps after the draw: with a class name, a raised mesh-error flag becomes
    // one soft report naming the object's path and is cleared; the statistics; with
    // poll, the input manager's pending poll is run.
    void FinishDisplay(const char* meshErrorClass, uint32_t triangles, uint32_t vertices, bool poll);

    // The shapes' collision tree: when there is none yet, the world positions are
    // kept and a root is built over the class's triangle list (no tree for no triangle).
    void BuildCollisionTree(int32_t parameter);

    NiBoxTreeRoot* m_pkOBBRoot = nullptr;  // owned; made by the collision code

private:
    // Collision reads world positions: kept on demand, then refreshed.
    void PrepareWorldVertices();
    // The triangles that the collision loops visit.
    uint16_t CollisionTriangleCount() const;
    // The model hit volume, made from the model positions when there is none; false
    // when there is still none.
    bool MakeVolume();
    // The other object's world hit volume against every world triangle of this one.
    bool VolumeHitsTriangles(float step, NiAVObject* volumeSide);
    int32_t VolumeContactsTriangles(float step, NiAVObject* volumeSide, NiCollisionRecord& record, bool ownVolume);
    bool ProbePairs(float step, NiTriBasedGeom& other);
    int32_t ReportPairs(float step, NiTriBasedGeom& other, NiCollisionRecord& record);
    // Both trees made and given the step, velocity and transform; false when either has none.
    bool PrepareTrees(float step, NiTriBasedGeom& other, const NiCollisionSide& own, const NiCollisionSide& otherSide);
    bool PickTriangles(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query);

    // TriangleCorners, refused for a corner past the data's vertices.
    bool CornersWithin(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const;

    static uint32_t ms_uiObjectsDrawn;
    static uint32_t ms_uiTrianglesDrawn;
    static uint32_t ms_uiVerticesDrawn;
};
