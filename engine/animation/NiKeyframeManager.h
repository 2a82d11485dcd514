// A controller that holds named keyframe sequences for the scene below its target
// and plays them. Assigning a sequence binds one NiKeyframeController per entry to
// the object of the entry's name under the target (the target included), with the
// sequence's data, cycle type and key range and the given frequency and phase;
// those controllers sit in their objects' chains and advance with the scene.
// Unassigning drops them again. An unknown sequence name, or an entry whose object
// is missing, binds nothing.
//
// A ".KF" file is a scene whose root's children are the sequences: each child,
// named as its sequence, holds below it one object per target, named as the
// target and carrying a keyframe controller with the target's data.
//
// The manager itself is built in code and has no record of its own in a file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeSequence.h"
#include "engine/core/NiNode.h"

class NiKeyframeManager : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
public:
    NiKeyframeManager() = default;
    // Unassigns every sequence.
    ~NiKeyframeManager() override;

    // A sequence of a name already held replaces that one (its assignment stays
    // until unassigned). Null changes nothing. The manager's key range takes in
    // the sequence's.
    void AddSequence(NiKeyframeSequence* sequence);
    NiKeyframeSequence* FindSequence(const char* name) const;
    uint32_t SequenceCount() const { return static_cast<uint32_t>(m_kSequences.size()); }
    NiKeyframeSequence* SequenceAt(uint32_t index) const { return m_kSequences[index].Get(); }
    // Adds a sequence for each named child of a ".KF" root: an entry for every
    // named object below the child whose chain holds a keyframe controller with
    // data (the first such controller), the cycle type of the first one found.
    // Returns the number of sequences added.
    uint32_t AddSequencesFromRoot(const NiNode* root);

    // Binds the named sequence (after unassigning it, when it was assigned).
    // False, binding nothing, for an unknown name or a target that is no scene
    // object; true otherwise, however many entries found their objects.
    bool AssignSequence(const char* name, float frequency, float phase);
    // Drops the controllers of the named sequence's assignment from their chains.
    void UnassignSequence(const char* name);
    void UnassignAll();
    // The controllers bound for the named sequence (0 when it is not assigned).
    uint32_t BoundControllerCount(const char* name) const;

    // The gate only: the bound controllers advance in their own chains.
    void Advance(float time) override;
    bool TargetIsAVObject() const override { return NiTargetsAVObject(*this); }
    // A copy shares the sequences and has none assigned.
    NiObject* MakeCopy() override;
    // The controller test, then the same sequence names in the same order.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    struct Bound {
        uint32_t entry;  // of the assignment's sequence
        NiRefPtr<NiKeyframeController> controller;
    };
    struct Assignment {
        NiRefPtr<NiKeyframeSequence> sequence;
        std::vector<Bound> controllers;
    };

    const Assignment* FindAssignment(const char* name) const;

    std::vector<NiRefPtr<NiKeyframeSequence>> m_kSequences;
    std::vector<Assignment> m_kAssignments;
};
