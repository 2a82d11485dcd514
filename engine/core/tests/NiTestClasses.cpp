/*
 * Gives the test classes their stream and copy behaviour. A load takes two steps: reading collects
 * the link ids, and resolving turns them into references once the objects exist. A save first
 * registers the children and then writes links to them. Reading and writing must keep the same
 * field order.
 */
#include "engine/core/tests/NiTestClasses.h"

NI_IMPLEMENT_TYPE_RECORD(TestNamed, NiObjectNET)
NI_IMPLEMENT_STREAM_FACTORY(TestNamed)
NI_IMPLEMENT_TYPE_RECORD(TestController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(TestController)
NI_IMPLEMENT_TYPE_RECORD(TestMath, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(TestMath)
NI_IMPLEMENT_TYPE_RECORD(TestUnregistered, NiObject)

TestNamed::TestNamed(const char* name, int32_t v) : value(v)
{
    AssignName(name);
}

// Copies the children too, each by its own MakeCopy. Empty slots stay empty, so indices match; a
// child held twice becomes two copies.
NiObject* TestNamed::MakeCopy()
{
    auto* copy = new TestNamed;
    CopyMembers(copy);
    copy->value = value;
    for (const NiRefPtr<NiObject>& child : children) {
        copy->children.emplace_back(child ? child->MakeCopy() : nullptr);
    }
    return copy;
}

bool TestNamed::ReadFromStream(NiStream& stream)
{
    uint32_t count = 0;
    return NiObjectNET::ReadFromStream(stream) && stream.ReadS32(value) && stream.ReadU32(count) &&
           stream.ReadLinkIdList(count, "children");
}

void TestNamed::ResolveLinks(NiStream& stream)
{
    // The base goes first here as in reading, because the id lists are taken in turn.
    NiObjectNET::ResolveLinks(stream);
    children.clear();
    for (uint32_t id : stream.NextLinkIdList()) {
        children.emplace_back(stream.LinkedObject<NiObject>(id));
    }
}

bool TestNamed::RegisterForSave(NiStream& stream)
{
    if (!NiObjectNET::RegisterForSave(stream)) {
        return false;
    }
    for (const NiRefPtr<NiObject>& child : children) {
        if (child) {
            child->RegisterForSave(stream);
        }
    }
    return true;
}

void TestNamed::WriteToStream(NiStream& stream)
{
    NiObjectNET::WriteToStream(stream);
    stream.WriteS32(value);
    stream.WriteU32(uint32_t(children.size()));
    for (const NiRefPtr<NiObject>& child : children) {
        // Null children are written as well, since the count before them includes empty slots.
        stream.WriteLinkId(child.Get());
    }
}

bool TestNamed::IsSameAs(const NiObject* other) const
{
    if (!NiObjectNET::IsSameAs(other)) {
        return false;
    }
    // The cast relies on the base comparison having turned away objects of another class.
    const auto* o = static_cast<const TestNamed*>(other);
    if (o->value != value || o->children.size() != children.size()) {
        return false;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // An empty slot equals only an empty slot at the same index.
        if (!children[i] || !o->children[i]) {
            if (children[i] || o->children[i]) {
                return false;
            }
        } else if (!children[i]->IsSameAs(o->children[i].Get())) {
            return false;
        }
    }
    return true;
}

void TestController::Advance(float time)
{
    // A repeated time is skipped unless an update is forced, so advances counts the calls that did
    // work.
    if (!IsActive() || (!ForceUpdate() && time == LastTime())) {
        return;
    }
    lastKeyTime = MapToKeyTime(time);
    ++advances;
}

NiObject* TestController::MakeCopy()
{
    // The two recorded values are not copied; they start at 0 again.
    auto* copy = new TestController;
    CopyInto(copy);
    return copy;
}

bool TestMath::ReadFromStream(NiStream& stream)
{
    return NiObject::ReadFromStream(stream) && v2.ReadFromStream(stream) && v3.ReadFromStream(stream) &&
           rgb.ReadFromStream(stream) && rgba.ReadFromStream(stream) && quat.ReadFromStream(stream) &&
           mat.ReadFromStream(stream) && xform.ReadFromStream(stream) && sphere.ReadFromStream(stream);
}

void TestMath::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    v2.WriteToStream(stream);
    v3.WriteToStream(stream);
    rgb.WriteToStream(stream);
    rgba.WriteToStream(stream);
    quat.WriteToStream(stream);
    mat.WriteToStream(stream);
    xform.WriteToStream(stream);
    sphere.WriteToStream(stream);
}
