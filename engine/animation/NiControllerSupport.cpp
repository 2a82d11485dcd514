/*
 * Looks up, maps to copies and compares the scene objects that controllers point to without
 * owning.
 */
#include "engine/animation/NiControllerSupport.h"

#include "engine/core/NiNode.h"
#include "engine/core/NiText.h"

namespace {

// Depth-first search by address. The object sought may already be gone, so it is never
// dereferenced here.
bool SubtreeHolds(const NiAVObject* from, const NiAVObject* object)
{
    if (from == object) {
        return true;
    }
    const auto* node = NiKindCast<NiNode>(from);
    if (node == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
        const NiAVObject* child = node->ChildAt(i);
        // Child slots can be empty, so null is skipped before descending.
        if (child != nullptr && SubtreeHolds(child, object)) {
            return true;
        }
    }
    return false;
}

}  // namespace

NiAVObject* NiObjectInTargetScene(const NiTimeController& controller, NiAVObject* object)
{
    const NiAVObject* root = NiKindCast<NiAVObject>(controller.Target());
    if (root == nullptr || object == nullptr) {
        return nullptr;
    }
    // The search starts at the topmost ancestor, so an object in a sibling branch of the target is
    // found too.
    while (root->Parent() != nullptr) {
        root = root->Parent();
    }
    // Only the pointer is compared until the object is found among live ones.
    return SubtreeHolds(root, object) ? object : nullptr;
}

NiAVObject* NiCopiedObject(NiAVObject* object)
{
    return object != nullptr ? NiKindCast<NiAVObject>(NiObject::FindCopy(object)) : nullptr;
}

bool NiSameNamedObjects(const NiAVObject* a, const NiAVObject* b)
{
    // One missing object never equals a present one, and neither name is read through null.
    if (a == nullptr || b == nullptr) {
        return a == nullptr && b == nullptr;
    }
    return NiSameText(a->Name(), b->Name());
}
