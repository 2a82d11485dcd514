/*
 * Gives the engine's root class its default behaviour: type tests along a chain of records,
 * comparison by class name, and graph copying. Duplicate publishes a map on its own stack through
 * one file-wide pointer, and the static pair methods read and change that map while MakeCopy and
 * FixUpCopy run. The hooks with empty bodies are there for subclasses to override.
 */
#include "engine/core/NiObject.h"

#include <cstring>

#include "engine/core/NiHashMap.h"

namespace {

// Source object -> its copy; exists only while Duplicate runs.
using NiCopyMap = NiHashMap<const NiObject*, NiObject*>;
NiCopyMap* g_pkCopyMap = nullptr;

}  // namespace

NiObject::~NiObject() = default;

// Built on the first call, so a record that needs this one as its base can be created at any point
// of static initialisation. The null base ends the is-kind-of chain.
const NiTypeRecord& NiObject::TypeRecord()
{
    static const NiTypeRecord s_kRecord("NiObject", nullptr);
    return s_kRecord;
}

const NiTypeRecord* NiObject::GetTypeRecord() const
{
    return &NiObject::TypeRecord();
}

NiObject* NiObject::MakeCopy()
{
    return this;
}

void NiObject::ResolveLinks(NiStream&)
{
}

bool NiObject::IsSameAs(const NiObject* other) const
{
    if (other == nullptr) {
        return false;
    }
    const NiTypeRecord* mine = GetTypeRecord();
    const NiTypeRecord* theirs = other->GetTypeRecord();
    if (mine == nullptr || theirs == nullptr) {
        return mine == theirs;
    }
    // Names are compared as text, so two separate records with the same class name count as the
    // same class.
    return std::strcmp(mine->ClassName(), theirs->ClassName()) == 0;
}

void NiObject::CollectDebugStrings(NiDebugStrings& lines) const
{
    // The header names NiObject's record even for a subclass: each class adds its own.
    lines.Append(MakeDebugHeader(NiObject::TypeRecord().ClassName()));
    lines.Append(MakeDebugPointer("this", this));
    lines.Append(MakeDebugUInt("m_uiRefCount", RefCount()));
}

void NiObject::FixUpCopy()
{
}

void NiObject::AfterLinks()
{
}

bool NiObject::InheritsFrom(const NiTypeRecord& record) const
{
    const NiTypeRecord* own = GetTypeRecord();
    return own != nullptr && own->IsKindOf(&record);
}

NiRefPtr<NiObject> NiObject::Duplicate()
{
    NiCopyMap map;
    g_pkCopyMap = &map;
    // Held from here on, so that no fix-up that briefly holds the copy can delete it.
    NiRefPtr<NiObject> copy = MakeCopy();
    FixUpCopy();
    // Cleared before map goes out of scope; otherwise a later RecordCopyPair would write through a
    // dangling pointer.
    g_pkCopyMap = nullptr;
    return copy;
}

void NiObject::RecordCopyPair(const NiObject* source, NiObject* copy)
{
    if (g_pkCopyMap != nullptr) {
        g_pkCopyMap->SetAt(source, copy);
    }
}

void NiObject::ForgetCopyPair(const NiObject* source)
{
    if (g_pkCopyMap != nullptr) {
        g_pkCopyMap->RemoveAt(source);
    }
}

NiObject* NiObject::FindCopy(const NiObject* source)
{
    NiObject* copy = nullptr;
    if (g_pkCopyMap != nullptr) {
        g_pkCopyMap->Lookup(source, copy);
    }
    return copy;
}
