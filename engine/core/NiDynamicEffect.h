// A scene object that changes how other objects are drawn: a light or a texture
// effect. It moves with its parent like any spatial object and names the nodes
// whose subtrees it affects; those nodes list it in turn, and the two lists are
// kept mutual. The effect pass hands every leaf the set of effects in force at it.
#pragma once

#include <cstdint>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiLinkedPtrList.h"

class NiNode;

class NiDynamicEffect : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
public:
    // Effect type numbers; those below TEXTURE_EFFECT are lights.
    enum TypeNumber : int32_t { AMBIENT = 0, DIRECTIONAL = 1, POINT = 2, SPOT = 3, TEXTURE_EFFECT = 4 };

    // Switched on, the next effect id, revision 1, no affected nodes.
    NiDynamicEffect();
    // Detaches every affected node.
    ~NiDynamicEffect() override;

    static constexpr uint32_t kNoTextureMode = 0xFFFFFFFFu;

    virtual int32_t EffectType() const = 0;
    bool IsLight() const { return EffectType() < TEXTURE_EFFECT; }
    // A texture effect's mode (0 projected light, 1 projected shadow, 2 environment
    // map, 3 fog map), by which the effect lists file it; kNoTextureMode for lights.
    virtual uint32_t TextureMode() const { return kNoTextureMode; }

    bool IsOn() const { return m_bOn; }
    void SetOn(bool on) { m_bOn = on; }
    // Unique per effect instance, copies included; the sort key of the effect lists.
    uint32_t EffectId() const { return m_uiEffectId; }
    uint32_t SpareWord() const { return m_uiSpare; }
    void SetSpareWord(uint32_t value) { m_uiSpare = value; }
    // Raised whenever the world data are recomputed; the renderer's caches compare it.
    uint32_t Revision() const { return m_uiRevision; }

    // Newest first; plain pointers (each node holds the effect in its own list).
    const NiLinkedPtrList<NiNode>& AffectedNodes() const { return m_kAffectedNodes; }
    // Lists the node (once) and makes the node list the effect.
    void AttachAffectedNode(NiNode* node);
    // Unlists the node, and makes the node drop the effect.
    void DetachAffectedNode(NiNode* node);
    void DetachAllAffectedNodes();

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // Also the same number of affected nodes (the nodes themselves are not compared).
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The NiAVObject part, the spare word and the revision; the copy keeps its own
    // id, starts switched on and affects no node.
    void CopyInto(NiDynamicEffect* copy);
    void RaiseRevision() { ++m_uiRevision; }

private:
    bool m_bOn = true;
    uint32_t m_uiEffectId;
    uint32_t m_uiSpare = 0;
    uint32_t m_uiRevision = 1;
    NiLinkedPtrList<NiNode> m_kAffectedNodes;
};
