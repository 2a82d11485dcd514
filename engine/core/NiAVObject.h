// The base of everything that has a place in the scene graph (nodes, cameras,
// geometry, the game's own node classes): a local and a world transform, a world
// bounding sphere, velocities, an optional hit volume, a list of properties and a
// link to the parent node. It defines the update pass (controllers, world
// transform, world bound, bounds up to the root), the passes that hand each leaf
// the property table and the effect lists in force at it, the culling test every
// object passes before it is displayed for a camera, name lookup, and the entry
// points of collision and picking that nodes and geometry fill in.
//
// Abstract for the stream: it has no factory of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiHitVolume.h"
#include "engine/core/NiLinkedPtrList.h"
#include "engine/core/NiMat33.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiProperty.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/NiSurfacePlane.h"
#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

class NiCamera;
class NiNode;
class NiPropertyTable;
class NiEffectListSet;
struct NiCollisionSide;
struct NiCollisionRecord;
class NiPickQuery;

// A camera's culling state as the display pass uses it: the planes in use (the
// frustum's six first, any further planes after them; the inside of a plane is its
// positive side) and the 128-bit mask of the planes that the object being
// displayed lies wholly inside, so that nothing below it tests them again. The
// camera owns the planes and refreshes them with its world transform.
class NiCullingPlanes {
public:
    static constexpr uint32_t kMaskBits = 128;

    NiCullingPlanes() = default;
    NiCullingPlanes(const NiCullingPlanes&) = delete;
    NiCullingPlanes& operator=(const NiCullingPlanes&) = delete;

    // Appends a plane (not owned) and counts it as in use.
    void AddPlane(const NiSurfacePlane* plane);
    uint32_t PlaneCount() const { return m_uiPlaneCount; }
    const NiSurfacePlane* Plane(uint32_t index) const { return index < m_uiPlaneCount ? m_kPlanes.At(index) : nullptr; }

    // A plane past the 128 bits has no bit: it is never masked and always tested.
    bool IsMasked(uint32_t index) const;
    void SetMasked(uint32_t index, bool on);
    void ClearMask();
    const uint32_t* MaskWords() const { return m_auiMask; }
    void SetMaskWords(const uint32_t words[4]);
    // Clears the bits set in the words (the planes one object masked).
    void UnmaskWords(const uint32_t words[4]);

private:
    NiPlainPtrArray<const NiSurfacePlane> m_kPlanes{6, 3};
    uint32_t m_uiPlaneCount = 0;
    uint32_t m_auiMask[4] = {};
};

class NiAVObject : public NiObjectNET {
    NI_DECLARE_TYPE_RECORD
public:
    // Collision propagation modes (flag bits 1-2).
    enum PropagationMode : uint16_t { PROPAGATE_NONE = 0, USE_TRIANGLES = 1, USE_OBBS = 2, CONTINUE = 3 };
    // Receives a contact; nonzero when the application handled it.
    using CollideCallback = int32_t (*)(NiCollisionRecord& record);

    // Flags 4 (propagation USE_OBBS), no parent, identity transforms, zero
    // velocities, no hit volumes, no callback, no properties.
    NiAVObject();
    // Releases the properties and deletes the hit volumes. The parent link is not
    // touched: a node that held the object would hold a reference, so an object is
    // destroyed only after it left its parent.
    ~NiAVObject() override;

    // ---- Members ------------------------------------------------------------------

    // Bit 0 app-culled, bits 1-2 propagation mode, bit 3 a node's visual flag; the
    // other bits are kept, copied and streamed unchanged (subclasses use some).
    uint16_t Flags() const { return m_usFlags; }
    void SetFlags(uint16_t flags) { m_usFlags = flags; }
    NiNode* Parent() const { return m_pkParent; }

    const NiMat33& LocalRotate() const { return m_kLocal.m_kRotate; }
    void SetLocalRotate(const NiMat33& rotate) { m_kLocal.m_kRotate = rotate; }
    const NiVec3& LocalTranslate() const { return m_kLocal.m_kTranslate; }
    void SetLocalTranslate(const NiVec3& translate) { m_kLocal.m_kTranslate = translate; }
    float LocalScale() const { return m_kLocal.m_fScale; }
    void SetLocalScale(float scale) { m_kLocal.m_fScale = scale; }
    const NiXform& LocalXform() const { return m_kLocal; }
    const NiVec3& LocalVelocity() const { return m_kLocalVelocity; }
    void SetLocalVelocity(const NiVec3& velocity) { m_kLocalVelocity = velocity; }

    // Meaningful after the first update of the object or an ancestor.
    const NiMat33& WorldRotate() const { return m_kWorld.m_kRotate; }
    const NiVec3& WorldTranslate() const { return m_kWorld.m_kTranslate; }
    float WorldScale() const { return m_kWorld.m_fScale; }
    const NiXform& WorldXform() const { return m_kWorld; }
    const NiVec3& WorldVelocity() const { return m_kWorldVelocity; }

    CollideCallback GetCollideCallback() const { return m_pfnCollideCallback; }
    void SetCollideCallback(CollideCallback callback) { m_pfnCollideCallback = callback; }

    NiHitVolume* ModelHitVolume() const { return m_pkModelABV.get(); }
    NiHitVolume* WorldHitVolume() const { return m_pkWorldABV.get(); }
    // Deletes the old volumes and takes the new model volume (may be null); the
    // world volume becomes a new volume of its kind that follows it under the
    // current world transform (null with it).
    void SetModelHitVolume(std::unique_ptr<NiHitVolume> volume);

    // The port (left, right, top, bottom) an accumulator draws the object under
    // when it defers it; neither copied nor streamed.
    const float* DisplayPort() const { return m_afPort; }
    void SetDisplayPort(float left, float right, float top, float bottom);

    // ---- Properties -----------------------------------------------------------------

    // Newest first.
    const NiRefList<NiProperty>& Properties() const { return m_kProperties; }
    // Puts the property at the front of the list (null is ignored).
    void AddProperty(NiProperty* property);
    // The first property of the kind in the list; null for none and for a kind
    // outside 0-11.
    NiProperty* FindProperty(int32_t kind) const;
    // The same property, taken out of the list; the caller gets its reference.
    NiRefPtr<NiProperty> TakeProperty(int32_t kind);
    // The table for this object from the table above it: the table itself when
    // the object has no properties; otherwise that table (or, with copy, a new
    // copy of it) with each own property in list order stored into its slot, so
    // that of two properties of a kind the earlier-added one is in force.
    NiRefPtr<NiPropertyTable> OverlayOwnProperties(NiPropertyTable* table, bool copy);

    // ---- Passes -----------------------------------------------------------------------

    // The whole update from this object: TickSubtree, then the bounds of the
    // ancestors up to the root.
    void Tick(float time);
    // Re-runs the property pass from this object down (after properties were
    // attached or removed at or above it).
    void RebuildPropertyTable();
    // Re-runs the effect pass from this object down.
    void RebuildEffectLists();
    // Takes the object out of its parent's children (which may destroy it when the
    // parent held its last reference), then links it to the new parent (may be null).
    void LeaveParent(NiNode* newParent);
    // The display entry of cameras and nodes: nothing when app-culled; otherwise the
    // world bound is tested against the camera's culling planes and the object is
    // displayed unless a plane has it wholly outside. The camera's plane mask is as
    // before afterwards.
    void CullThenDisplay(NiCamera* camera);

    // The camera whose culling the display pass shows: objects outside its planes
    // draw untextured. Null by default; set and cleared by the application.
    static void SetCullDebugCamera(NiCamera* camera) { ms_pkCullDebugCamera = camera; }
    static NiCamera* CullDebugCamera() { return ms_pkCullDebugCamera; }

    // ---- Collision support ------------------------------------------------------------

    // Whether this object and the other meet within the time step: the moving
    // bounding spheres when neither has a model hit volume, else the hit volumes
    // (a side without one uses the application's volume for its bounding sphere).
    bool TestHit(float step, NiAVObject* other);
    // The same choice, finding the contact: its time, point and, when asked, the
    // normals at this object and at the other.
    bool FindHit(float step, NiAVObject* other, float& time, NiVec3& point, bool computeNormals, NiVec3& normalA,
                 NiVec3& normalB);
    // Whether the ray from the origin along the direction meets the world bound.
    bool RayMeetsWorldBound(const NiVec3& origin, const NiVec3& direction) const;
    // Runs the callback of side A's reporting object, then that of side B's with
    // the two reporting objects and the two normals exchanged, so each callback
    // sees itself as A. The reporting objects are exchanged back afterwards; the
    // normals stay exchanged. True when a callback answered nonzero.
    static bool RunObjectCollideCallbacks(NiCollisionRecord& record);

    // ---- Virtual operations -------------------------------------------------------------

    // Pushes a transform down to the geometry (nodes pass it on, geometry applies
    // it); with inParentFrame the rotate and translate act in the parent's frame.
    virtual void ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame);
    virtual const NiEnclosingSphere& WorldBound() const { return m_kWorldBound; }
    // Kept world-space vertices and normals of geometry (nodes forward them).
    virtual void KeepWorldVertices();
    virtual void RefreshWorldVertices();
    virtual void DropWorldVertices();
    virtual void KeepWorldNormals();
    virtual void RefreshWorldNormals();
    virtual void DropWorldNormals();
    virtual void MarkCulledByApp(bool culled);
    virtual bool CulledByApp() const { return FlagBit(m_usFlags, 0); }
    // A mode 0-3 into flag bits 1-2.
    virtual void StoreCollideMode(uint16_t mode);
    PropagationMode CollideMode() const { return PropagationMode(FlagField(m_usFlags, 3, 1)); }
    // The object itself when its name equals the name byte for byte; nodes search
    // their subtree depth-first. Null for a null name and for an unnamed object.
    virtual NiAVObject* FindByName(const char* name);
    // Geometry builds (drops) its oriented-box tree; nodes forward.
    virtual void MakeCollisionTree(int32_t parameter);
    virtual void DropCollisionTree();
    // The update below Tick: the controllers of the properties and of the object,
    // the world transform, the world bound.
    virtual void TickSubtree(float time);
    // Whether the object counts in its parent's bound and display.
    virtual bool IsVisual() const { return true; }
    // Receive the property table and the effect lists in force at the object;
    // ignored here, passed on by nodes, kept by geometry for drawing.
    virtual void ApplyPropertyTable(NiPropertyTable* table);
    virtual void ApplyEffectLists(NiEffectListSet* set);
    // What the object keeps of them; null here.
    virtual NiPropertyTable* HeldPropertyTable() const { return nullptr; }
    virtual NiEffectListSet* HeldEffectLists() const { return nullptr; }
    // Draws for the camera (past culling); empty here.
    virtual void Display(NiCamera* camera);
    // The world hit volume takes the model volume's shape under the world transform.
    virtual void RefreshWorldHitVolume();
    // Whether this subtree and the other side's overlap within the time step.
    virtual bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other);
    // Finds contacts and runs the callbacks: 1 as soon as one handled a contact.
    virtual int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other);
    virtual bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query);
    // World transform (and world velocity) from the local one and the parent's.
    virtual void ComputeWorldXform();
    // Empty here: nodes merge their children's bounds, geometry moves its model bound.
    virtual void ComputeWorldBound();

    // ---- Engine object operations ---------------------------------------------------

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // Copies the members into a fresh copy (every subclass's MakeCopy): the
    // NiObjectNET part, the flags, the local transform and velocity, the properties
    // in order (the copy-map entry of a property already copied, else a copy of
    // it) and a copy of the model hit volume. World data come from the next update.
    void CopyInto(NiAVObject* copy);
    // Steps 1 and 2 of every TickSubtree: the property controllers, then the own ones.
    void TickControllers(float time);

    uint16_t m_usFlags = 4;
    NiNode* m_pkParent = nullptr;  // raw: the parent holds the reference
    NiEnclosingSphere m_kWorldBound;
    NiXform m_kLocal;
    NiXform m_kWorld;
    NiVec3 m_kLocalVelocity;
    std::unique_ptr<NiHitVolume> m_pkModelABV;
    NiVec3 m_kWorldVelocity;
    std::unique_ptr<NiHitVolume> m_pkWorldABV;
    CollideCallback m_pfnCollideCallback = nullptr;
    NiRefList<NiProperty> m_kProperties;
    float m_afPort[4] = {};

private:
    friend class NiNode;  // keeps the parent link of its children

    // The hit volume of this object for a pair test: its world volume, or one that
    // the application makes from its world bound (held in made).
    const NiHitVolume* VolumeForTest(std::unique_ptr<NiHitVolume>& made) const;
    // Display, with the cull-debug camera's view of the object.
    void DisplayForCullDebug(NiCamera* camera);

    static NiCamera* ms_pkCullDebugCamera;
};

// Writes the names of the object and of each ancestor up to the root into the
// buffer, the object first, each followed by ":" ("NULL" for an unnamed object,
// "NOOBJECT" for a null one); a path longer than the buffer is cut, and the
// buffer always ends in a terminator.
void GetNodePath(const NiAVObject* object, char* buffer, size_t size);
