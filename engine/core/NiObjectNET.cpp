/*
 * Keeps a named object's text, extra-data chain and controller chain consistent through editing,
 * saving, loading, comparing and copying. The object owns its name buffer and holds only the head
 * of each chain, so the order in which links are changed matters. Loading takes two steps:
 * ReadFromStream reads two link ids, and ResolveLinks later turns them into references. Copying
 * enters through CopyMembers, and FixUpCopy follows once the copies exist.
 */
#include "engine/core/NiObjectNET.h"

#include <string>

#include "engine/core/NiChain.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiText.h"
#include "engine/core/NiTimeController.h"

NI_IMPLEMENT_TYPE_RECORD(NiObjectNET, NiObject)

uint32_t NiObjectNET::NameCopyMode = 0;

namespace {

// Two chains are alike when they have the same length and each pair, in chain
// order, is the same.
template <class T>
bool SameChains(const T* a, const T* b)
{
    for (; a != nullptr && b != nullptr; a = a->Next(), b = b->Next()) {
        if (!a->IsSameAs(b)) {
            return false;
        }
    }
    return a == nullptr && b == nullptr;
}

// An extra data compares the rest of its chain itself, link by link.
bool SameExtraData(const NiExtraData* a, const NiExtraData* b)
{
    return a == nullptr ? b == nullptr : a->IsSameAs(b);
}

}  // namespace

NiObjectNET::NiObjectNET() = default;

// The targets are cleared while m_spControllers still holds the chain; the smart-pointer members
// release their references only after this body has run.
NiObjectNET::~NiObjectNET()
{
    for (NiTimeController* c = m_spControllers.Get(); c != nullptr; c = c->Next()) {
        if (c->m_pTarget == this) {
            c->m_pTarget = nullptr;
        }
    }
    delete[] m_pName;
}

void NiObjectNET::AssignName(const char* name)
{
    // Copied before the old buffer is freed, so the object's own Name() may be passed in.
    char* copy = NiCopyText(name);
    delete[] m_pName;
    m_pName = copy;
}

void NiObjectNET::ReplaceExtraData(NiExtraData* extraData)
{
    m_spExtraData = extraData;
}

void NiObjectNET::PushController(NiTimeController* controller)
{
    if (controller == nullptr) {
        return;
    }
    // Pushing a listed controller again would make the chain run into itself.
    if (NiChainHolds<NiTimeController>(m_spControllers.Get(), controller)) {
        return;
    }
    // Linked to the old head before the head changes; the other way round, the controller would
    // become its own next. Pushing C onto A, B gives C, A, B.
    controller->SetNext(m_spControllers.Get());
    m_spControllers = controller;
}

void NiObjectNET::DropController(NiTimeController* controller)
{
    if (controller == nullptr || !m_spControllers) {
        return;
    }
    // Stays null when the controller is the head; otherwise the search leaves it on the link in
    // front of the controller.
    NiTimeController* before = nullptr;
    if (m_spControllers.Get() != controller) {
        before = m_spControllers.Get();
        while (before != nullptr && before->Next() != controller) {
            before = before->Next();
        }
        if (before == nullptr) {
            return;  // not in this chain
        }
    }
    // Held while it is unlinked; the drop at the end may destroy it.
    NiRefPtr<NiTimeController> dropped = controller;
    if (before == nullptr) {
        m_spControllers = controller->Next();
    } else {
        before->SetNext(controller->Next());
    }
    // Cleared only after the head or the predecessor has taken over the rest of the chain.
    // Dropping B from A, B, C first links A to C, then empties B's next.
    controller->SetNext(nullptr);
}

bool NiObjectNET::ReadFromStream(NiStream& stream)
{
    if (!NiObject::ReadFromStream(stream)) {
        return false;
    }
    char* name = nullptr;
    if (!stream.ReadSizedString(name, "name")) {
        return false;
    }
    // The old name goes only once the new one has been read, so a failed read leaves it in place.
    delete[] m_pName;
    m_pName = name;
    // Extra data first, controllers second: WriteToStream writes the ids in this order and
    // ResolveLinks takes them in it.
    return stream.ReadLinkId() && stream.ReadLinkId();
}

void NiObjectNET::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spExtraData = stream.ResolveNextLink<NiExtraData>();
    m_spControllers = stream.ResolveNextLink<NiTimeController>();
}

bool NiObjectNET::RegisterForSave(NiStream& stream)
{
    // False means the object is already in the save table; stopping here keeps objects that refer
    // to one another from recursing without end.
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    if (m_spExtraData) {
        m_spExtraData->RegisterForSave(stream);
    }
    if (m_spControllers) {
        m_spControllers->RegisterForSave(stream);
    }
    return true;
}

void NiObjectNET::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteSizedString(m_pName);
    stream.WriteLinkId(m_spExtraData.Get());
    stream.WriteLinkId(m_spControllers.Get());
}

bool NiObjectNET::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiObjectNET* o = NiKindCast<NiObjectNET>(other);
    return o != nullptr && NiSameText(m_pName, o->m_pName) &&
           SameExtraData(m_spExtraData.Get(), o->m_spExtraData.Get()) &&
           SameChains<NiTimeController>(m_spControllers.Get(), o->m_spControllers.Get());
}

void NiObjectNET::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiObject::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiObjectNET"));
    lines.Append(MakeDebugString("m_pName", m_pName));
    for (const NiExtraData* e = m_spExtraData.Get(); e != nullptr; e = e->Next()) {
        e->CollectDebugStrings(lines);
    }
    for (const NiTimeController* c = m_spControllers.Get(); c != nullptr; c = c->Next()) {
        c->CollectDebugStrings(lines);
    }
}

void NiObjectNET::FixUpCopy()
{
    NiObject::FixUpCopy();
    if (m_spControllers) {
        m_spControllers->FixUpCopy();
    }
}

void NiObjectNET::CopyMembers(NiObjectNET* copy)
{
    // Recorded before the chains are copied, so that a link's MakeCopy can already find this
    // object's copy.
    RecordCopyPair(this, copy);
    switch (NameCopyMode) {
    case 1:
        copy->AssignName(m_pName);
        break;
    case 2:
        // A std::string must not be built from a null pointer, so an unnamed source has its own
        // branch. "Door" becomes "Door$".
        if (m_pName != nullptr) {
            copy->AssignName((std::string(m_pName) + "$").c_str());
        } else {
            copy->AssignName(nullptr);
        }
        break;
    default:
        copy->AssignName(nullptr);
        break;
    }

    copy->m_spExtraData = nullptr;
    const NiExtraData::SingleLinkCopies oneLinkEach;
    for (NiExtraData* e = m_spExtraData.Get(); e != nullptr; e = e->Next()) {
        NiRefPtr<NiExtraData> made = NiKindCast<NiExtraData>(e->MakeCopy());
        // A class that shares instead of copying cannot sit in a second chain.
        if (!made || made.Get() == e) {
            continue;
        }
        // Each copy goes in front of the earlier ones, so A, B, C is copied as C, B, A. Its next
        // is set before the head moves, which keeps the copies made so far held.
        made->SetNext(copy->m_spExtraData.Get());
        copy->m_spExtraData = made;
    }

    copy->m_spControllers = nullptr;
    if (m_spControllers) {
        copy->m_spControllers = NiKindCast<NiTimeController>(m_spControllers->MakeCopy());
    }
}
