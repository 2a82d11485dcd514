/*
 * Keeps a player's queue of coming pieces filled from a weighted bag. Resetting, popping, resizing
 * and regenerating lead to GenerateNext, which draws a type through PickType and has MakePiece
 * build and append the piece; a named sequence goes straight to MakePiece and leaves the bag
 * untouched. The code relies on the bag total being the sum of the counts, so each change to a
 * count changes the total with it.
 */
#include "gameplay/engine/PieceQueue.h"

#include <algorithm>

#include "foundation/BUtlErrorReporter.h"
#include "gameplay/script/MinoList.h"
#include "gameplay/script/TetraminoList.h"

namespace {

// A script position as an index of a queue of the given length.
size_t ClampPosition(int32_t position, size_t length)
{
    if (position < 0) {
        return 0;
    }
    return std::min(size_t(position), length);
}

}  // namespace

PieceQueue::PieceQueue(const TetraminoList& tetraminos, const MinoList& minos, const SequenceTable& sequences)
    : m_tetraminos(tetraminos), m_minos(minos), m_sequences(sequences)
{
    m_pieceRandom.SetSeed(0, kPieceRange);
    m_minoRandom.SetSeed(0, kMinoRange);
}

// Seed 0 leaves both generators where they stand, so the new queue goes on with their draws
// instead of repeating a game.
void PieceQueue::Reset(uint32_t seed)
{
    RefillBag();
    if (seed != 0) {
        m_pieceRandom.SetSeed(seed, kPieceRange);
        m_minoRandom.SetSeed(seed, kMinoRange);
    }
    m_queue.clear();
    FillUp();
}

bool PieceQueue::Front(uint32_t index, PieceRecord* piece) const
{
    if (index >= m_queue.size()) {
        return false;
    }
    *piece = m_queue[index];
    return true;
}

// The pointer leads into the queue itself, so don't keep it across a call that inserts or removes
// pieces.
PieceRecord* PieceQueue::Get(uint32_t index) { return index < m_queue.size() ? &m_queue[index] : nullptr; }

void PieceQueue::PopFront()
{
    if (m_queue.empty()) {
        return;
    }
    m_queue.pop_front();
    // An inserted sequence can leave the queue longer than its set size; no piece is drawn until
    // pops bring it below that size.
    if (m_queue.size() < m_queueSize) {
        GenerateNext();
    }
}

void PieceQueue::SetQueueSize(int32_t n)
{
    if (n < 1) {
        GetErrorReporter()->ReportSoftError(__FILE__, __LINE__, "Piece queue size %d is below 1, using 1\n", int(n));
        n = 1;
    }
    m_queueSize = uint32_t(n);
    if (m_tetraminos.Count() == 0) {
        return;
    }
    FillUp();
    while (m_queue.size() > m_queueSize) {
        m_queue.pop_back();
    }
}

void PieceQueue::InsertSequence(const BUtlString& name, int32_t position)
{
    const std::vector<uint32_t>* sequence = m_sequences.Find(name);
    if (sequence == nullptr) {
        return;
    }
    // Clamped once, before anything is inserted. It is never negative, which MakePiece would take
    // as a request to append.
    const int32_t at = int32_t(ClampPosition(position, m_queue.size()));
    // Each goes in at the same place, so the last goes first.
    for (size_t i = sequence->size(); i-- > 0;) {
        MakePiece((*sequence)[i], at);
    }
}

void PieceQueue::Regenerate(int32_t position)
{
    const size_t at = ClampPosition(position, m_queue.size());
    if (at >= m_queueSize) {
        return;
    }
    // The dropped pieces do not go back into the bag. With size 8 and position 3, pieces 0 to 2
    // stay and five new ones are drawn.
    m_queue.erase(m_queue.begin() + std::ptrdiff_t(at), m_queue.end());
    FillUp();
}

void PieceQueue::ResetBagCount(uint32_t tetramino)
{
    if (tetramino >= m_tetraminos.Count()) {
        return;
    }
    FitBag();
    const uint32_t count = uint32_t(std::max(m_tetraminos.GetBagCount(tetramino), 0));
    m_bagTotal = m_bagTotal - m_bag[tetramino] + count;
    m_bag[tetramino] = count;
}

void PieceQueue::RefillBag()
{
    m_bag.assign(m_tetraminos.Count(), 0);
    m_bagTotal = 0;
    for (uint32_t t = 0; t < m_bag.size(); ++t) {
        // A negative NumberInBag (Set Bag can give one) would make the total lie.
        m_bag[t] = uint32_t(std::max(m_tetraminos.GetBagCount(t), 0));
        m_bagTotal += m_bag[t];
    }
}

uint32_t PieceQueue::GetBagCount(uint32_t tetramino) const
{
    return tetramino < m_bag.size() ? m_bag[tetramino] : 0;
}

// With counts 2, 0, 3 the total is 5: draws 1 and 2 give type 0, draws 3 to 5 give type 2. A type
// with count 0 is passed over because r stays at least 1.
uint32_t PieceQueue::PickType(uint64_t r) const
{
    if (m_bagTotal == 0 || m_bag.empty()) {
        return 0;
    }
    // The walk wraps round to type 0; a whole round takes exactly the total.
    r = (r - 1) % m_bagTotal + 1;
    uint32_t type = 0;
    while (m_bag[type] < r) {
        r -= m_bag[type];
        type = (type + 1) % uint32_t(m_bag.size());
    }
    return type;
}

bool PieceQueue::GenerateNext()
{
    const uint32_t types = m_tetraminos.Count();
    if (types == 0) {
        return false;
    }
    FitBag();
    if (m_bagTotal == 0) {
        RefillBag();
    }
    const uint32_t value = m_pieceRandom.Next(-1);
    uint32_t type = 0;
    if (m_bagTotal == 0) {
        // Every NumberInBag is 0: nothing weights the draw, so every type is as likely.
        type = value % types;
    } else {
        type = PickType(uint64_t(value % m_bagTotal) + 1);
        if (m_removeFromBag != 0) {
            // Cannot wrap below 0: the walk stops only at a type whose count is at least r, and r
            // is at least 1.
            --m_bag[type];
            --m_bagTotal;
        }
    }
    MakePiece(type, -1);
    return true;
}

void PieceQueue::MakePiece(uint32_t tetramino, int32_t position)
{
    PieceRecord piece;
    piece.tetramino = tetramino;
    piece.direction = 0;
    m_tetraminos.CopyMinos(tetramino, 0, &piece.minos);
    for (TetraminoMino& mino : piece.minos) {
        uint32_t altType = 0;
        uint32_t chance = 0;
        // The second generator is used only for minos that have an alternative. Keeping it apart
        // means these draws don't shift the order of the piece types.
        if (m_minos.GetAlternative(mino.type, &altType, &chance) && m_minoRandom.Next(-1) <= chance) {
            mino.type = altType;
        }
    }
    if (position < 0) {
        m_queue.push_back(std::move(piece));
    } else {
        m_queue.insert(m_queue.begin() + std::ptrdiff_t(ClampPosition(position, m_queue.size())), std::move(piece));
    }
}

void PieceQueue::FitBag()
{
    if (m_bag.size() < m_tetraminos.Count()) {
        m_bag.resize(m_tetraminos.Count(), 0);
    }
}

void PieceQueue::FillUp()
{
    // The condition does the work; GenerateNext returns false without tetramino types, which ends
    // the loop.
    while (m_queue.size() < m_queueSize && GenerateNext()) {
    }
}
