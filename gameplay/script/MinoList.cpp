/*
 * Builds the mino types and answers questions about their tags, values and references. A type is
 * its index in m_minos, and entries are only appended, so a type number stays valid for the life
 * of the list. An alternative or mutation may name a mino that does not exist yet; its referrer
 * then waits in a pending map until Create adds that name. Stickiness is kept per tag, not per
 * mino, and Sticks combines it with the tag masks of two types.
 */
#include "gameplay/script/MinoList.h"

#include "gameplay/script/FindByName.h"

namespace {
// The modulo keeps the shift below 32, beyond which it would be undefined; tag 33 lands on bit 1.
// MakeSticky rejects such tags instead of wrapping them.
uint32_t TagBit(uint32_t tag) { return 1u << (tag % MinoList::kTags); }

// Hands the new type to every waiting referrer and drops the entry.
template <typename Assign>
void ResolvePending(std::map<BUtlString, std::vector<uint32_t>>& pending, const BUtlString& name, Assign assign)
{
    auto found = pending.find(name);
    if (found == pending.end()) {
        return;
    }
    for (uint32_t referrer : found->second) {
        assign(referrer);
    }
    pending.erase(found);
}
}  // namespace

// The pointer holds only until the next Create, since growing the vector may move the definitions.
MinoDefinition* MinoList::Edit(uint32_t type) { return type < m_minos.size() ? &m_minos[type] : nullptr; }

const MinoDefinition* MinoList::Get(uint32_t type) const
{
    return type < m_minos.size() ? &m_minos[type] : nullptr;
}

uint32_t MinoList::Create(const BUtlString& name, bool antigravity)
{
    // Taken before the push, so the count is the index the new mino gets.
    const uint32_t type = Count();
    MinoDefinition mino;
    mino.name = name;
    mino.antigravity = antigravity ? 1 : 0;
    m_minos.push_back(mino);
    // The pending lists hold type numbers because pointers would not survive the push above. The
    // first mino of a name takes the waiting references and the entry is erased, so a later mino
    // of the same name does not redirect them.
    ResolvePending(m_pendingAlternatives, name, [&](uint32_t referrer) { m_minos[referrer].altType = type; });
    ResolvePending(m_pendingMutations, name, [&](uint32_t referrer) { m_minos[referrer].mutationType = type; });
    return type;
}

void MinoList::AddTag(uint32_t type, uint32_t tag)
{
    if (MinoDefinition* mino = Edit(type)) {
        mino->tagMask |= TagBit(tag);
    }
}

bool MinoList::SetValue(uint32_t type, uint32_t n, float value)
{
    MinoDefinition* mino = Edit(type);
    if (mino == nullptr || n >= MinoDefinition::kValues) {
        return false;
    }
    mino->values[n] = value;
    return true;
}

void MinoList::SetAlternative(uint32_t type, const BUtlString& minoName, uint32_t chance)
{
    MinoDefinition* mino = Edit(type);
    if (mino == nullptr) {
        return;
    }
    // A chance above 100 turns into 0, not 100: 150 stores 0. It is stored at once, even when the
    // target is still unknown and altType has to wait.
    mino->altChance = chance <= 100 ? chance : 0;
    uint32_t target = 0;
    if (FindType(minoName, &target)) {
        mino->altType = target;
    } else {
        m_pendingAlternatives[minoName].push_back(type);
    }
}

void MinoList::SetMutation(uint32_t type, const BUtlString& minoName)
{
    MinoDefinition* mino = Edit(type);
    if (mino == nullptr) {
        return;
    }
    uint32_t target = 0;
    if (FindType(minoName, &target)) {
        mino->mutationType = target;
    } else {
        m_pendingMutations[minoName].push_back(type);
    }
}

bool MinoList::MakeSticky(uint32_t tag, uint32_t otherTag)
{
    if (tag >= kTags || otherTag >= kTags) {
        return false;
    }
    // Written in both directions, so the order of the tags does not matter: tags 1 and 4 set bit 4
    // in m_sticky[1] and bit 1 in m_sticky[4].
    m_sticky[tag] |= 1u << otherTag;
    m_sticky[otherTag] |= 1u << tag;
    return true;
}

bool MinoList::FindType(const BUtlString& name, uint32_t* type) const
{
    return FindFirstByName(m_minos, name, [](const MinoDefinition& mino) -> const BUtlString& { return mino.name; },
                           type);
}

bool MinoList::HasTag(uint32_t type, uint32_t tag) const
{
    const MinoDefinition* mino = Get(type);
    return mino != nullptr && (mino->tagMask & TagBit(tag)) != 0;
}

bool MinoList::Sticks(uint32_t type, uint32_t otherType) const
{
    const MinoDefinition* first = Get(type);
    const MinoDefinition* second = Get(otherType);
    if (first == nullptr || second == nullptr) {
        return false;
    }
    // For each tag of the first mino, its sticky mask is tested against all tags of the second at
    // once; one common bit is enough. Two minos with the same tag stick only if that tag was made
    // sticky to itself.
    for (uint32_t t = 0; t < kTags; ++t) {
        if ((first->tagMask & (1u << t)) != 0 && (m_sticky[t] & second->tagMask) != 0) {
            return true;
        }
    }
    return false;
}

float MinoList::GetValue(uint32_t type, uint32_t n) const
{
    const MinoDefinition* mino = Get(type);
    return mino != nullptr && n < MinoDefinition::kValues ? mino->values[n] : 0.0f;
}

uint8_t MinoList::GetAntigravity(uint32_t type) const
{
    const MinoDefinition* mino = Get(type);
    return mino != nullptr ? mino->antigravity : 0;
}

// Both outputs are written even for a type outside the list, so the caller need not preset them. A
// chance of 0 does not make the result false.
bool MinoList::GetAlternative(uint32_t type, uint32_t* altType, uint32_t* chance) const
{
    const MinoDefinition* mino = Get(type);
    *altType = mino != nullptr ? mino->altType : kNoMinoType;
    *chance = mino != nullptr ? mino->altChance : 0;
    return *altType != kNoMinoType;
}

bool MinoList::GetMutation(uint32_t type, uint32_t* mutationType) const
{
    const MinoDefinition* mino = Get(type);
    *mutationType = mino != nullptr ? mino->mutationType : kNoMinoType;
    return *mutationType != kNoMinoType;
}
