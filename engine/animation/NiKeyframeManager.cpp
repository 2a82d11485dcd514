/*
 * Turns named sequences into running keyframe controllers and takes them down again. Sequences
 * enter m_kSequences through AddSequence, which AddSequencesFromRoot also uses; AssignSequence
 * then finds one by name, binds new controllers to objects below the target and records them in
 * m_kAssignments, where UnassignSequence finds them again. An assignment holds its own reference
 * to its sequence, so replacing the held sequence of that name does not disturb one that is
 * playing. A sequence must be added, and the target set, before it can be assigned.
 */
#include "engine/animation/NiKeyframeManager.h"

#include <algorithm>
#include <cstring>

#include "engine/core/NiChain.h"

NI_IMPLEMENT_TYPE_RECORD(NiKeyframeManager, NiTimeController)

namespace {

// A null name matches nothing, not even another null; the comparison is case-sensitive.
bool SameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

NiKeyframeController* FirstKeyframeController(const NiObjectNET& object)
{
    for (NiTimeController* c = object.ControllerHead(); c != nullptr; c = c->Next()) {
        auto* keyframe = NiKindCast<NiKeyframeController>(c);
        // A keyframe controller without data is passed over, so one further down the chain can
        // still supply the entry.
        if (keyframe != nullptr && keyframe->GetData() != nullptr) {
            return keyframe;
        }
    }
    return nullptr;
}

// The entries of the objects below the object, in pre-order.
void CollectEntries(const NiAVObject& object, NiKeyframeSequence& sequence, bool& cycleTaken)
{
    const auto* node = NiKindCast<NiNode>(&object);
    if (node == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
        const NiAVObject* child = node->ChildAt(i);
        if (child == nullptr) {
            continue;
        }
        // An unnamed child gets no entry, since nothing could find its object later, but the
        // recursion below still visits its children.
        NiKeyframeController* keyframe = child->Name() != nullptr ? FirstKeyframeController(*child) : nullptr;
        if (keyframe != nullptr) {
            sequence.AddEntry(child->Name(), keyframe->GetData());
            // The flag is passed by reference through the whole recursion, so the first controller
            // in pre-order decides: with a LOOP controller on the parent and a CLAMP one on its
            // child, the sequence loops.
            if (!cycleTaken) {
                sequence.SetCycleType(keyframe->GetCycleType());
                cycleTaken = true;
            }
        }
        CollectEntries(*child, sequence, cycleTaken);
    }
}

}  // namespace

NiKeyframeManager::~NiKeyframeManager()
{
    // The bound controllers sit in the objects' chains, not in the manager, so they have to be
    // taken out before the record of them goes.
    UnassignAll();
}

void NiKeyframeManager::AddSequence(NiKeyframeSequence* sequence)
{
    if (sequence == nullptr) {
        return;
    }
    bool replaced = false;
    for (NiRefPtr<NiKeyframeSequence>& s : m_kSequences) {
        if (SameName(s->Name(), sequence->Name())) {
            // The new sequence takes the old one's place in the list, so the indices of the others
            // stay as they were.
            s = sequence;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        m_kSequences.push_back(sequence);
    }
    // The range only grows: 0 to 2 joined with 1 to 3 gives 0 to 3, and replacing a sequence does
    // not shrink it again.
    float lo = LoKeyTime();
    float hi = HiKeyTime();
    if (sequence->EntryCount() > 0) {
        lo = std::min(lo, sequence->LoKeyTime());
        hi = std::max(hi, sequence->HiKeyTime());
    }
    SetKeyRange(lo, hi);
}

NiKeyframeSequence* NiKeyframeManager::FindSequence(const char* name) const
{
    for (const NiRefPtr<NiKeyframeSequence>& s : m_kSequences) {
        if (SameName(s->Name(), name)) {
            return s.Get();
        }
    }
    return nullptr;
}

uint32_t NiKeyframeManager::AddSequencesFromRoot(const NiNode* root)
{
    if (root == nullptr) {
        return 0;
    }
    uint32_t added = 0;
    for (uint32_t i = 0; i < root->ChildEndIndex(); ++i) {
        const NiAVObject* child = root->ChildAt(i);
        if (child == nullptr || child->Name() == nullptr) {
            continue;
        }
        NiRefPtr<NiKeyframeSequence> sequence = new NiKeyframeSequence(child->Name());
        bool cycleTaken = false;
        CollectEntries(*child, *sequence, cycleTaken);
        AddSequence(sequence.Get());
        // Counts each named child, including one without entries or one that replaced a sequence
        // of the same name: two children named alike count as 2 but leave one sequence held.
        ++added;
    }
    return added;
}

bool NiKeyframeManager::AssignSequence(const char* name, float frequency, float phase)
{
    NiKeyframeSequence* sequence = FindSequence(name);
    NiAVObject* root = NiKindCast<NiAVObject>(m_pTarget);
    // Both checks come before the unassigning, so a failed call leaves an existing assignment
    // playing.
    if (sequence == nullptr || root == nullptr) {
        return false;
    }
    NiRefPtr<NiKeyframeSequence> held = sequence;
    // Unassigning first keeps at most one assignment per name, which the lookups by name rely on.
    UnassignSequence(name);
    Assignment assignment{held, {}};
    for (uint32_t i = 0; i < sequence->EntryCount(); ++i) {
        const NiKeyframeSequence::Entry& entry = sequence->EntryAt(i);
        NiAVObject* object = root->FindByName(entry.target.c_str());
        if (object == nullptr) {
            continue;
        }
        NiRefPtr<NiKeyframeController> controller = new NiKeyframeController;
        controller->SetData(entry.data.Get());
        // One range for all entries keeps a looping sequence's objects in step.
        controller->SetKeyRange(sequence->LoKeyTime(), sequence->HiKeyTime());
        controller->SetCycleType(sequence->GetCycleType());
        controller->SetFrequency(frequency);
        controller->SetPhase(phase);
        controller->BindTarget(object);
        // The entry's index is stored because skipped entries make the two lists differ: if the
        // second of three objects is missing, the bound entries are 0 and 2.
        assignment.controllers.push_back({i, controller});
    }
    // Recorded even when no object was found, so the sequence counts as assigned with 0
    // controllers.
    m_kAssignments.push_back(std::move(assignment));
    return true;
}

void NiKeyframeManager::UnassignSequence(const char* name)
{
    for (size_t i = 0; i < m_kAssignments.size(); ++i) {
        if (SameName(m_kAssignments[i].sequence->Name(), name)) {
            // Moved into a local so that the sequence and controllers outlive the erase; the entry
            // names are still needed in the loop below.
            const Assignment assignment = std::move(m_kAssignments[i]);
            m_kAssignments.erase(m_kAssignments.begin() + long(i));
            // The objects are looked up again rather than reached through the
            // controllers' targets: a controller dropped from its chain by other
            // code keeps a target that may since have gone.
            NiAVObject* root = NiKindCast<NiAVObject>(m_pTarget);
            for (const Bound& bound : assignment.controllers) {
                NiAVObject* object =
                    root != nullptr ? root->FindByName(assignment.sequence->EntryAt(bound.entry).target.c_str()) : nullptr;
                NiKeyframeController* c = bound.controller.Get();
                // The name may by now lead to a different object, or the controller may have left
                // the chain, so it is dropped only from a chain that really holds it.
                if (object == nullptr || !NiChainHolds<NiTimeController>(object->ControllerHead(), c)) {
                    continue;
                }
                // The controller is unbound through its target only when that is the object found;
                // otherwise the object whose chain holds it does the dropping.
                if (c->Target() == object) {
                    c->BindTarget(nullptr);
                } else {
                    object->DropController(c);
                }
            }
            return;
        }
    }
}

void NiKeyframeManager::UnassignAll()
{
    while (!m_kAssignments.empty()) {
        // Each pass removes one assignment, as a sequence's name is never null and so matches at
        // least itself; that is what ends the loop.
        UnassignSequence(m_kAssignments.back().sequence->Name());
    }
}

const NiKeyframeManager::Assignment* NiKeyframeManager::FindAssignment(const char* name) const
{
    for (const Assignment& a : m_kAssignments) {
        if (SameName(a.sequence->Name(), name)) {
            return &a;
        }
    }
    return nullptr;
}

uint32_t NiKeyframeManager::BoundControllerCount(const char* name) const
{
    const Assignment* a = FindAssignment(name);
    // A result of 0 can also mean an assigned sequence none of whose objects were found.
    return a != nullptr ? static_cast<uint32_t>(a->controllers.size()) : 0;
}

void NiKeyframeManager::Advance(float time)
{
    float keyTime = 0.0f;
    // The result and the key time go unused, because the manager itself has nothing to pose.
    NiPassAdvanceGate(*this, time, keyTime);
}

NiObject* NiKeyframeManager::MakeCopy()
{
    auto* copy = new NiKeyframeManager;
    CopyInto(copy);
    copy->m_kSequences = m_kSequences;
    return copy;
}

bool NiKeyframeManager::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other)) {
        return false;
    }
    const auto* o = static_cast<const NiKeyframeManager*>(other);
    if (o->m_kSequences.size() != m_kSequences.size()) {
        return false;
    }
    for (size_t i = 0; i < m_kSequences.size(); ++i) {
        // Only names are compared here, not entries or keys, and order counts: "Walk", "Run"
        // differs from "Run", "Walk".
        if (!SameName(m_kSequences[i]->Name(), o->m_kSequences[i]->Name())) {
            return false;
        }
    }
    return true;
}

void NiKeyframeManager::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTimeController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiKeyframeManager"));
    lines.Append(MakeDebugUInt("m_uiNumSequences", SequenceCount()));
    for (const NiRefPtr<NiKeyframeSequence>& s : m_kSequences) {
        lines.Append(MakeDebugString("sequence", s->Name()));
    }
    lines.Append(MakeDebugUInt("m_uiNumAssigned", static_cast<uint32_t>(m_kAssignments.size())));
}
