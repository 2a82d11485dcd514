// The interior node of the scene graph: a spatial object with an indexed array of
// children and a list of the dynamic effects (lights, texture effects) that shine
// on its subtree. It carries the recursive half of every pass: the update
// (children after the node's own transform, bounds merged on the way back), the
// property and effect passes, display with culling, name search, collision and
// pick recursion, streaming and cloning of whole subtrees. Scene roots are nodes.
//
// Children keep their index until they are taken or replaced; slots may be empty
// and every pass skips them. A child belongs to at most one node: whatever stores a
// child first makes it leave its old parent. No node can become its own ancestor,
// and no attach nests a child deeper than kMaxDepth levels (a root is level 1), so
// the recursive passes stay within the stack.
#pragma once

#include <cstdint>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiLinkedPtrList.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/NiStream.h"

class NiDynamicEffect;

class NiNode : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    static constexpr uint32_t kMaxDepth = NiStream::kMaxNesting;

    // No children (capacity 1, grow step 1), no effects, the visual flag set.
    NiNode();
    // Unlinks every effect, takes every child (clearing its parent link) and
    // releases it.
    ~NiNode() override;

    // ---- Children -----------------------------------------------------------------

    // The child in a slot; null for an empty slot or an index at or past the end index.
    NiAVObject* ChildAt(uint32_t index) const { return m_kChildren.At(index); }
    // One past the highest slot in use, empty slots included.
    uint32_t ChildEndIndex() const { return m_kChildren.EndIndex(); }
    // Non-empty slots.
    uint32_t ChildCount() const { return m_kChildren.Count(); }
    // Whether the object is this node or one of its ancestors (attaching it here
    // would close a loop).
    bool IsSelfOrAncestor(const NiAVObject* object) const;
    // Whether the object may become a child here: it is not this node or an
    // ancestor, and this node lies less than kMaxDepth levels deep. The walk up
    // stops at the limit, so an attach costs at most kMaxDepth steps.
    bool CanTakeChild(const NiAVObject* object) const;

    // The child leaves its old parent and goes into the first empty slot (with
    // fillGap) or at the end index. Null, and a child CanTakeChild refuses, change nothing.
    virtual void AddChild(NiAVObject* child, bool fillGap = false);
    // Takes the child out of its slot (clearing its parent link) and hands over the
    // reference; null when it is not a child of this node.
    virtual NiRefPtr<NiAVObject> TakeChild(NiAVObject* child);
    // The same by index; null for an empty slot or an index at or past the end index.
    virtual NiRefPtr<NiAVObject> TakeChildAt(uint32_t index);
    // Stores the child at the index (it leaves its old parent first). Below the end
    // index the displaced child loses its parent link and is handed back; at or past
    // it the array grows and the slots in between stay empty. A null child empties
    // the slot (and, past the end index, still raises it). A child CanTakeChild
    // refuses changes nothing and gives null.
    virtual NiRefPtr<NiAVObject> PutChildAt(uint32_t index, NiAVObject* child);
    // This node's world bound, then its parent's, up to the root.
    virtual void PropagateBoundUp();

    // ---- Effects --------------------------------------------------------------------

    // Newest first. The node holds a reference on each, so an effect lives while
    // a node lists it; each effect keeps the nodes it affects in its own list.
    const NiRefList<NiDynamicEffect>& Effects() const { return m_kEffects; }
    // Puts the effect at the front of the list and registers the node with it; one
    // already listed changes nothing.
    void AttachEffect(NiDynamicEffect* effect);
    // Unlinks the effect when it is listed and unregisters the node from it.
    void DetachEffect(NiDynamicEffect* effect);

    // ---- Inherited state --------------------------------------------------------------

    // The property table in force at this node: the parent's (a fresh default table
    // at the root) with this node's own properties overlaid.
    NiRefPtr<NiPropertyTable> InheritedPropertyTable();
    // The effect lists in force at this node: the parent's (none at the root)
    // extended by this node's effects. Null when no node on the way has any.
    NiRefPtr<NiEffectListSet> InheritedEffectLists();

    // ---- Overrides ----------------------------------------------------------------------

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    void FixUpCopy() override;

    void ApplyTransform(const NiMat33& rotate, const NiVec3& translate, bool inParentFrame) override;
    void KeepWorldVertices() override;
    void RefreshWorldVertices() override;
    void DropWorldVertices() override;
    void KeepWorldNormals() override;
    void RefreshWorldNormals() override;
    void DropWorldNormals() override;
    // The node itself when its name matches, else the first match among the
    // children in index order, each searched depth-first.
    NiAVObject* FindByName(const char* name) override;
    void MakeCollisionTree(int32_t parameter) override;
    void DropCollisionTree() override;
    void TickSubtree(float time) override;
    // The visual flag: at least one child counted in the world bound.
    bool IsVisual() const override { return FlagBit(m_usFlags, 3); }
    void ApplyPropertyTable(NiPropertyTable* table) override;
    void ApplyEffectLists(NiEffectListSet* set) override;
    // Culls and displays every child, when the node is visual.
    void Display(NiCamera* camera) override;
    void RefreshWorldHitVolume() override;
    bool ProbeContact(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    int32_t ReportContacts(float step, NiCollisionSide& own, NiCollisionSide& other) override;
    bool PickWithRay(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query) override;
    // Merges the world bounds of the visual children in index order (without
    // ticking them); with none, the flag is cleared and the bound kept.
    void ComputeWorldBound() override;

protected:
    // The NiAVObject part, then a copy of each child in the same slot.
    void CopyInto(NiNode* copy);
    // How every node's pick starts: MISSED when the node is app-culled (and the
    // query skips those) or the ray misses its bound; TAKEN when a bounds-only pick
    // of objects made the node itself the result; else CHILDREN.
    enum class PickStart { MISSED, TAKEN, CHILDREN };
    PickStart StartPick(const NiVec3& origin, const NiVec3& direction, NiPickQuery& query);
    // A rotate and translate given in the parent's frame, as they act in this node's.
    void ToOwnFrame(const NiMat33& rotate, const NiVec3& translate, NiMat33& ownRotate, NiVec3& ownTranslate) const;

private:
    // Sets the visual flag and the world bound from the visual children; with
    // tick, each child is updated first.
    void MergeChildBounds(bool tick, float time);
    // Calls the operation on every non-empty child in index order.
    template <class Op>
    void ForEachChild(Op op);
    // Collision recursion over the child nodes of one side.
    bool ProbeOwnChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other);
    bool ProbeOtherChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other);
    int32_t ReportOwnChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other);
    int32_t ReportOtherChildNodes(float step, NiCollisionSide& own, NiCollisionSide& other);
    // A contact between the two current objects through the callbacks: 1 when handled.
    int32_t ReportContact(float step, NiCollisionSide& own, NiCollisionSide& other);

    NiRefPtrArray<NiAVObject> m_kChildren{1, 1};
    NiRefList<NiDynamicEffect> m_kEffects;
};
NI_REGISTER_STREAM_CLASS(NiNode)
