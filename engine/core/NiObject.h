// The root of every engine class: reference counting (NiRefObject), the run-time
// type record and is-kind-of test, cloning through the copy map, the hooks by
// which a class streams itself through NiStream, equality and viewer strings.
//
// Overrides of ReadFromStream, RegisterForSave, WriteToStream, IsSameAs and
// CollectDebugStrings call their base class's version first.
#pragma once

#include <cstdint>

#include "engine/core/NiDebugStrings.h"
#include "engine/core/NiRefObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiTypeRecord.h"

class NiStream;

class NiObject : public NiRefObject {
public:
    NiObject() = default;
    ~NiObject() override;

    // The class's static record; every engine class overrides it (NI_DECLARE_TYPE_RECORD).
    static const NiTypeRecord& TypeRecord();
    virtual const NiTypeRecord* GetTypeRecord() const;

    // A copy of this one object, for Duplicate. An override creates an object of
    // its own class, calls RecordCopyPair(this, copy) and copies the members,
    // copying owned sub-objects through their MakeCopy. NiObject's returns the
    // object itself: a class that does not override it is shared, not copied.
    virtual NiObject* MakeCopy();

    // Reads the object's members; the stream's factory calls it on a new object.
    // NiObject's enters the object into the stream's object table (reading the old
    // object id of files before 3.3.0.7), so that every object is entered before it
    // reads its own members. False when the record could not be read.
    virtual bool ReadFromStream(NiStream& stream);
    // Turns the link ids that ReadFromStream kept into references. NiObject's does nothing.
    virtual void ResolveLinks(NiStream& stream);
    // Enters the object into the stream's save table; true when it was newly
    // entered, and only then does an override register the objects it references.
    virtual bool RegisterForSave(NiStream& stream);
    // Writes the object's record: NiObject's writes the class name of the object's
    // own record (the head of every record); overrides then write their members in
    // the order in which ReadFromStream reads them.
    virtual void WriteToStream(NiStream& stream);
    // False for a null object; NiObject's compares the class names of the two records.
    virtual bool IsSameAs(const NiObject* other) const;
    virtual void CollectDebugStrings(NiDebugStrings& lines) const;
    // Called on the source object after MakeCopy, so that overrides point the
    // copies at the copies of what they reference (FindCopy). NiObject's is empty.
    virtual void FixUpCopy();
    // Called on every loaded object once every link of the file is resolved.
    virtual void AfterLinks();

    // Is-kind-of: the object's record, or one on its base chain, is the given record.
    bool InheritsFrom(const NiTypeRecord& record) const;
    // Exact class: the object's own record is the given one.
    bool IsExactly(const NiTypeRecord& record) const { return GetTypeRecord() == &record; }

    // A copy of the graph below this object: MakeCopy of this object, then
    // FixUpCopy on it, with the copy map alive in between. Not re-entrant: no
    // MakeCopy or FixUpCopy may call Duplicate.
    NiRefPtr<NiObject> Duplicate();
    // Enters a source and its copy into the current copy map (a second pair for the
    // same source replaces the first). Outside Duplicate there is no map and nothing happens.
    static void RecordCopyPair(const NiObject* source, NiObject* copy);
    // The copy recorded for a source object during Duplicate; null when there is none.
    static NiObject* FindCopy(const NiObject* source);
    // Removes a source's pair from the current copy map (a fix-up that must run once).
    static void ForgetCopyPair(const NiObject* source);

    // A deep copy made by saving the object into memory and loading it back; empty
    // when the load fails (for example when the class has no stream factory).
    NiRefPtr<NiObject> CopyByStreaming();
};

// The object as a T when it is of that class or one derived from it; null otherwise.
template <class T>
T* NiKindCast(NiObject* object)
{
    return object != nullptr && object->InheritsFrom(T::TypeRecord()) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* NiKindCast(const NiObject* object)
{
    return object != nullptr && object->InheritsFrom(T::TypeRecord()) ? static_cast<const T*>(object) : nullptr;
}
