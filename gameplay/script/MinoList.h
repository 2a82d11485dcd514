// The mino types of a game definition: one definition per Mino block, the
// sticky masks between tags, and the alternative and mutation references that
// wait for a mino defined further down the script.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/BUtlString.h"

// The type index that stands for "no mino" in the alternative and mutation fields.
constexpr uint32_t kNoMinoType = 867530921;  // 0x33B578A9

class MinoDefinition {
public:
    static constexpr uint32_t kValues = 10;

    BUtlString name;
    uint32_t tagMask = 0;
    float values[kValues] = {};
    uint32_t altType = kNoMinoType;
    uint32_t altChance = 0;
    uint32_t mutationType = kNoMinoType;
    uint8_t antigravity = 0;
};

class MinoList {
public:
    static constexpr uint32_t kTags = 32;

    // Returns the new type; resolves the references waiting for this name.
    uint32_t Create(const BUtlString& name, bool antigravity);
    // Setters store nothing for a type outside the list.
    void AddTag(uint32_t type, uint32_t tag);
    // False (nothing stored) for a type outside the list or n above 9.
    bool SetValue(uint32_t type, uint32_t n, float value);
    void SetAlternative(uint32_t type, const BUtlString& minoName, uint32_t chance);
    void SetMutation(uint32_t type, const BUtlString& minoName);
    // False (nothing stored) when a tag lies outside 0 to 31.
    bool MakeSticky(uint32_t tag, uint32_t otherTag);

    // The first type whose name equals the given one regardless of letter case.
    bool FindType(const BUtlString& name, uint32_t* type) const;
    uint32_t Count() const { return uint32_t(m_minos.size()); }
    const MinoDefinition* Get(uint32_t type) const;

    // Reads: false, 0 or 0.0 for a type outside the list (also -1, the empty cell).
    bool HasTag(uint32_t type, uint32_t tag) const;
    bool Sticks(uint32_t type, uint32_t otherType) const;
    float GetValue(uint32_t type, uint32_t n) const;
    uint8_t GetAntigravity(uint32_t type) const;
    // Hand out the stored type (and chance); true when the type is not kNoMinoType.
    bool GetAlternative(uint32_t type, uint32_t* altType, uint32_t* chance) const;
    bool GetMutation(uint32_t type, uint32_t* mutationType) const;
    uint32_t GetStickyMask(uint32_t tag) const { return tag < kTags ? m_sticky[tag] : 0; }

private:
    MinoDefinition* Edit(uint32_t type);

    std::vector<MinoDefinition> m_minos;
    uint32_t m_sticky[kTags] = {};
    // Mino name (exact bytes) to the types that named it before it was defined.
    std::map<BUtlString, std::vector<uint32_t>> m_pendingAlternatives;
    std::map<BUtlString, std::vector<uint32_t>> m_pendingMutations;
};
