// Thirteen expression slots evaluated against one engine: the engine's table of
// phase-parameter expressions. Slots set by the scripts are 3 to 12; 0 to 2 stay empty.
#pragma once

#include <cstdint>
#include <memory>

#include "gameplay/script/ScriptExpression.h"

namespace ScriptSlot {
constexpr uint32_t kGenerationTime = 3;
constexpr uint32_t kFallSpeed = 4;
constexpr uint32_t kSoftDropSpeed = 5;
constexpr uint32_t kHardDropSpeed = 6;
constexpr uint32_t kMoveTolerance = 7;
constexpr uint32_t kLockDuration = 8;
constexpr uint32_t kEliminateFallSpeed = 9;
constexpr uint32_t kGravityFallSpeed = 10;
constexpr uint32_t kPrimaryIterator = 11;
constexpr uint32_t kSecondaryIterator = 12;
}  // namespace ScriptSlot

class ScriptArgumentList {
public:
    static constexpr uint32_t kSlots = 13;

    explicit ScriptArgumentList(const ScriptValueSource* engine = nullptr) : m_engine(engine) {}

    void SetEngine(const ScriptValueSource* engine) { m_engine = engine; }
    // Deletes the tree the slot held; slot numbers of 13 and more change nothing.
    void SetSlot(uint32_t slot, std::unique_ptr<ScriptExpression> expression);
    const ScriptExpression* GetSlot(uint32_t slot) const;
    // The slot's value against the list's engine; 0.0 for an empty slot.
    float Evaluate(uint32_t slot) const;

private:
    std::unique_ptr<ScriptExpression> m_slots[kSlots];
    const ScriptValueSource* m_engine;
};
