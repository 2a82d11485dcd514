/*
 * Keeps the pieces in one vector and refers to them by index: Create hands the index out, and the
 * calls that fill or read a piece take it. The four rotations are worked out when a mino is added,
 * so reading one is a plain copy. A piece has to be created before minos or offsets are added, as
 * adding to an unknown index does nothing.
 */
#include "gameplay/script/TetraminoList.h"

#include "gameplay/script/FindByName.h"

namespace {
// Negation in 8 bits, as the signed-byte coordinates hold it (-(-128) stays -128).
int8_t Negate(int8_t v) { return int8_t(-int32_t(v)); }
}  // namespace

// Names are not checked for duplicates: a second piece of the same name gets its own index, but
// FindIndex keeps answering with the first.
uint32_t TetraminoList::Create(const BUtlString& name, int32_t bagCount, int32_t identifier)
{
    TetraminoDefinition tetramino;
    tetramino.name = name;
    tetramino.bagCount = bagCount;
    tetramino.identifier = identifier;
    m_tetraminos.push_back(tetramino);
    return Count() - 1;
}

// The pointer goes into the vector, so a later Create may leave it dangling; the index stays
// valid.
const TetraminoDefinition* TetraminoList::Get(uint32_t index) const
{
    return index < m_tetraminos.size() ? &m_tetraminos[index] : nullptr;
}

void TetraminoList::AddMino(uint32_t index, int8_t x, int8_t y, uint32_t type)
{
    if (index >= m_tetraminos.size()) {
        return;
    }
    // For example (2, 1) is stored as (2, 1), (1, -2), (-2, -1) and (-1, 2). All four lists grow
    // together, so entry k is the same mino in every rotation.
    TetraminoDefinition& tetramino = m_tetraminos[index];
    tetramino.minos[0].push_back({x, y, type});
    tetramino.minos[1].push_back({y, Negate(x), type});
    tetramino.minos[2].push_back({Negate(x), Negate(y), type});
    tetramino.minos[3].push_back({Negate(y), x, type});
}

void TetraminoList::AddOffset(uint32_t index, uint32_t rotation, int8_t x, int8_t y)
{
    // Unlike minos, offsets are not derived: each rotation holds just what was added to it.
    if (index < m_tetraminos.size() && rotation < TetraminoDefinition::kRotations) {
        m_tetraminos[index].offsets[rotation].push_back({x, y});
    }
}

bool TetraminoList::FindIndex(const BUtlString& name, uint32_t* index) const
{
    return FindFirstByName(
        m_tetraminos, name, [](const TetraminoDefinition& tetramino) -> const BUtlString& { return tetramino.name; },
        index);
}

int32_t TetraminoList::GetIdentifier(uint32_t index) const
{
    const TetraminoDefinition* tetramino = Get(index);
    return tetramino != nullptr ? tetramino->identifier : 0;
}

int32_t TetraminoList::GetBagCount(uint32_t index) const
{
    const TetraminoDefinition* tetramino = Get(index);
    return tetramino != nullptr ? tetramino->bagCount : 0;
}

void TetraminoList::SetBagCount(uint32_t index, int32_t count)
{
    if (index < m_tetraminos.size()) {
        m_tetraminos[index].bagCount = count;
    }
}

uint32_t TetraminoList::CountOffsets(uint32_t index, uint32_t rotation) const
{
    const TetraminoDefinition* tetramino = Get(index);
    if (tetramino == nullptr || rotation >= TetraminoDefinition::kRotations) {
        return 0;
    }
    return uint32_t(tetramino->offsets[rotation].size());
}

bool TetraminoList::GetOffset(uint32_t index, uint32_t rotation, uint32_t k, TetraminoOffset* offset) const
{
    *offset = TetraminoOffset{};
    // CountOffsets gives 0 for an unknown index or rotation, so this one test also guards the
    // unchecked indexing below.
    if (k >= CountOffsets(index, rotation)) {
        return false;
    }
    *offset = m_tetraminos[index].offsets[rotation][k];
    return true;
}

void TetraminoList::CopyMinos(uint32_t index, uint32_t rotation, std::vector<TetraminoMino>* minos) const
{
    const TetraminoDefinition* tetramino = Get(index);
    if (tetramino == nullptr || rotation >= TetraminoDefinition::kRotations) {
        // Emptied so that the caller does not go on with the minos of an earlier piece.
        minos->clear();
        return;
    }
    *minos = tetramino->minos[rotation];
}
