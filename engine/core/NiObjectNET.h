// The base of every named engine object (scene objects, properties, textures):
// a name, a chain of extra data (application data; the game keeps text
// parameters there) and the head of the object's chain of time controllers.
// Abstract for the stream: it has no factory of its own.
#pragma once

#include <cstdint>

#include "engine/core/NiObject.h"

class NiExtraData;
class NiTimeController;

class NiObjectNET : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    // How Duplicate names a copy: 0 no name, 1 the source's name, 2 the source's name
    // followed by "$"; any other value no name. Process-wide, 0 at start; the game
    // sets 1 around its own Duplicate calls.
    static uint32_t NameCopyMode;

    NiObjectNET();
    // Clears the target of every controller in its chain that still points here, so
    // a controller held elsewhere keeps no pointer to a destroyed object.
    ~NiObjectNET() override;

    // A copy of the text (null clears the name).
    void AssignName(const char* name);
    // The name itself, not a copy; null when the object has none.
    const char* Name() const { return m_pName; }

    // Sets the head of the extra-data chain (each extra data holds the next).
    void ReplaceExtraData(NiExtraData* extraData);
    NiExtraData* ExtraDataHead() const { return m_spExtraData.Get(); }

    // Puts the controller at the front of the chain (its next becomes the old head).
    // Null, and a controller already in this chain, change nothing.
    void PushController(NiTimeController* controller);
    // Unlinks the controller from the chain, clears its next and releases the
    // chain's reference to it; a controller not in the chain changes nothing.
    void DropController(NiTimeController* controller);
    NiTimeController* ControllerHead() const { return m_spControllers.Get(); }

    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
    void FixUpCopy() override;

protected:
    // The copy-member routine of every subclass's MakeCopy: records the pair, names
    // the copy by NameCopyMode, copies the extra data (the copy's chain holds the
    // copies in the reverse order) and the controller chain.
    void CopyMembers(NiObjectNET* copy);

private:
    char* m_pName = nullptr;
    NiRefPtr<NiExtraData> m_spExtraData;
    NiRefPtr<NiTimeController> m_spControllers;
};
