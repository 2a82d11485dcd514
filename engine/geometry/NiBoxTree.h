// The oriented-box tree over a triangle geometry's triangles, and its root. Inner
// nodes hold a box fitted to a group of triangles, leaves one triangle and its flat
// box. Boxes are built in model space and carried into world space on demand,
// when a node's stamp lags behind the root's change count. The queries walk the
// tree with a stack of their own, so a long thin tree cannot exhaust the call stack.
#pragma once

#include <cstdint>

#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

class NiAVObject;
class NiBoxTreeRoot;
class NiPickQuery;
class NiTriBasedGeom;
struct NiCollisionRecord;

// An oriented box: centre, three axes (unit, or zero for a flat leaf's missing
// edges) and a half-extent along each.
struct NiOrientedBox {
    NiVec3 centre;
    NiVec3 axis[3];
    float extent[3] = {};
};

class NiBoxTreeNode {
public:
    // The whole tree over triangles 0 to count - 1 (count of 2 or more).
    NiBoxTreeNode(NiBoxTreeRoot* root, uint16_t count, const uint16_t* indices, const NiVec3* model,
                  NiVec3* world, int32_t leafParameter);
    // Deletes the subtree.
    virtual ~NiBoxTreeNode();
    NiBoxTreeNode(const NiBoxTreeNode&) = delete;
    NiBoxTreeNode& operator=(const NiBoxTreeNode&) = delete;

    virtual bool IsLeaf() const { return false; }
    // Whether the two trees overlap within the step, down to the depths given.
    bool TestOverlap(NiBoxTreeNode* other, int32_t depth, int32_t otherDepth);
    // Runs the collision callbacks on each contact found; 1 as soon as one handled it.
    int32_t FindContacts(NiBoxTreeNode* other, NiAVObject* reporter, NiAVObject* otherReporter, NiTriBasedGeom* geometry,
                         NiTriBasedGeom* otherGeometry, int32_t depth, int32_t otherDepth, uint32_t changeCount,
                         uint32_t otherChangeCount);
    // Adds an entry for every leaf triangle the ray hits; found is set by each hit.
    // The answer is false: every leaf whose boxes the ray meets is visited.
    bool Pick(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query, bool& found,
              NiTriBasedGeom* geometry, uint32_t changeCount);

    // ---- Box routines -----------------------------------------------------------------

    void RefreshWorldBox(const NiXform& xform);
    // The swept separating-axis test of the two world boxes over A's root's step.
    bool BoxesMeet(const NiBoxTreeNode& other) const;
    // The first contact of the two moving world boxes.
    bool FirstContact(const NiBoxTreeNode& other, float& time, NiVec3& point) const;
    // A world-space unit normal of the box at the point.
    void BoxNormalAt(const NiVec3& point, NiVec3& normal) const;
    bool RayMeetsBox(const NiVec3& origin, const NiVec3& direction) const;

    const NiOrientedBox& ModelBox() const { return m_kModel; }
    const NiOrientedBox& WorldBox() const { return m_kWorld; }
    NiBoxTreeNode* Left() const { return m_pkLeft; }
    NiBoxTreeNode* Right() const { return m_pkRight; }
    NiBoxTreeRoot* Root() const { return m_pkRoot; }
    // For the tests: a world box set by hand.
    void SetWorldBox(const NiOrientedBox& box) { m_kWorld = box; }

protected:
    explicit NiBoxTreeNode(NiBoxTreeRoot* root) : m_pkRoot(root) {}
    bool HasBothChildren() const { return m_pkLeft != nullptr && m_pkRight != nullptr; }
    // Brings the world box up to the change count.
    void Restamp(const NiXform& xform, uint32_t changeCount);

    NiOrientedBox m_kModel;
    NiOrientedBox m_kWorld;
    NiBoxTreeRoot* m_pkRoot = nullptr;
    NiBoxTreeNode* m_pkLeft = nullptr;
    NiBoxTreeNode* m_pkRight = nullptr;
    uint32_t m_uiStamp = 0;

    // Both boxes' normals at the record's point, then the collision callbacks.
    int32_t Deliver(NiBoxTreeNode& other, NiCollisionRecord& record) const;

private:
    friend class NiBoxTreeBuilder;
    // The contact of two nodes whose boxes stand for their triangles.
    int32_t BoxContact(NiBoxTreeNode& other, NiAVObject* reporter, NiAVObject* otherReporter, NiTriBasedGeom* geometry,
                       NiTriBasedGeom* otherGeometry);
};

class NiBoxTreeLeaf : public NiBoxTreeNode {
public:
    // The flat box of triangle t; the leaf points at its three world positions.
    NiBoxTreeLeaf(NiBoxTreeRoot* root, const uint16_t* indices, const NiVec3* model, NiVec3* world, uint16_t triangle);

    bool IsLeaf() const override { return true; }
    // The swept contact of the two leaves' triangles: 1 when the callbacks handled it.
    int32_t TriangleContact(NiBoxTreeLeaf& other, NiAVObject* reporter, NiAVObject* otherReporter,
                            NiTriBasedGeom* geometry, NiTriBasedGeom* otherGeometry);
    // The leaf's part of a pick: an entry when the ray hits the triangle.
    void PickTriangle(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query, bool& found,
                      NiTriBasedGeom* geometry) const;

    const NiVec3* WorldCorner(int i) const { return m_apkWorld[i]; }

private:
    NiVec3* m_apkWorld[3] = {};
};

// The earliest contact of one triangle's edges, each moving with the velocity,
// against the still triangle b over the step: false when none reaches it.
bool NiSweepEdgesAgainstTriangle(const NiVec3* const edges[3], const NiVec3& velocity, const NiVec3* const still[3],
                                 float step, float& time, NiVec3& point);

class NiBoxTreeRoot {
public:
    // Fewer than 2 triangles: a single leaf for triangle 0 (the caller gives at least one).
    NiBoxTreeRoot(uint16_t count, const uint16_t* indices, const NiVec3* model, NiVec3* world, int32_t leafParameter);
    virtual ~NiBoxTreeRoot();
    NiBoxTreeRoot(const NiBoxTreeRoot&) = delete;
    NiBoxTreeRoot& operator=(const NiBoxTreeRoot&) = delete;

    virtual bool TestOverlap(NiBoxTreeRoot* other, int32_t depth, int32_t otherDepth);
    virtual int32_t FindContacts(NiBoxTreeRoot* other, NiAVObject* reporter, NiAVObject* otherReporter,
                                 NiTriBasedGeom* geometry, NiTriBasedGeom* otherGeometry, int32_t depth,
                                 int32_t otherDepth);
    virtual bool Pick(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query, bool& found,
                      NiTriBasedGeom* geometry, uint32_t changeCount);

    // A transform unlike the stored one is kept, marks the world boxes stale and
    // raises the change count.
    void SetTransform(const NiXform& xform);

    float Step() const { return m_fStep; }
    void SetStep(float step) { m_fStep = step; }
    const NiVec3& Velocity() const { return m_kVelocity; }
    void SetVelocity(const NiVec3& velocity) { m_kVelocity = velocity; }
    const NiXform& Xform() const { return m_kXform; }
    uint32_t ChangeCount() const { return m_uiChangeCount; }
    bool WorldBoxesStale() const { return m_bStale; }
    NiBoxTreeNode* Tree() const { return m_pkTree; }

private:
    // Clears the stale flag and brings the top box to the stored transform.
    void RefreshTop();

    float m_fStep = 0.0f;
    NiBoxTreeNode* m_pkTree = nullptr;
    bool m_bStale = false;
    NiVec3 m_kVelocity;
    NiXform m_kXform;
    uint32_t m_uiChangeCount = 0;
};
