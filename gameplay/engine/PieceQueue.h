// The pieces a player's engine will take next: a queue filled from a weighted
// bag of tetramino types, with the script's named sequences inserted on
// request, and two seeded generators so that players given one seed draw the
// same pieces.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/BUtlRandom.h"
#include "foundation/BUtlString.h"
#include "gameplay/engine/PieceRecord.h"
#include "gameplay/script/SequenceTable.h"

class MinoList;
class TetraminoList;

class PieceQueue {
public:
    static constexpr uint32_t kPieceRange = 0xFFFFFFFFu;
    static constexpr uint32_t kMinoRange = 100;
    static constexpr uint32_t kDefaultQueueSize = 8;

    // The definitions are the engine's; the parser may add to them after this.
    PieceQueue(const TetraminoList& tetraminos, const MinoList& minos, const SequenceTable& sequences);

    // Refills the bag, reseeds both generators when seed is not 0, and makes a
    // new queue of queue-size pieces.
    void Reset(uint32_t seed);
    // Queued pieces, 0 = the front.
    uint32_t Count() const { return uint32_t(m_queue.size()); }
    // A copy of the piece at that index; false (nothing written) outside the queue.
    bool Front(uint32_t index, PieceRecord* piece) const;
    // The piece at that index, for the engine to give it a group id; null outside.
    PieceRecord* Get(uint32_t index);
    // Drops the front piece and tops the queue up to queue size.
    void PopFront();

    // n below 1 is raised to 1 with a report. The queue grows or shrinks to n.
    void SetQueueSize(int32_t n);
    uint32_t GetQueueSize() const { return m_queueSize; }
    void SetRemoveFromBag(bool on) { m_removeFromBag = on ? 1 : 0; }
    bool GetRemoveFromBag() const { return m_removeFromBag != 0; }

    // Puts the named sequence's pieces at the position, in sequence order; the
    // position is clamped into the queue. An unknown name does nothing.
    void InsertSequence(const BUtlString& name, int32_t position);
    // Position 0 regenerates the whole queue, any other drops the pieces from
    // that index on, then the queue is filled up again. The position is clamped
    // into the queue; at or beyond the queue size nothing happens.
    void Regenerate(int32_t position);
    // The type's count becomes its NumberInBag (never below 0); other indices do nothing.
    void ResetBagCount(uint32_t tetramino);
    void RefillBag();

    // The bag as it stands: one count per tetramino type, and their sum.
    uint32_t GetBagCount(uint32_t tetramino) const;
    uint64_t GetBagTotal() const { return m_bagTotal; }

    // The type a draw r (1 .. bag total) picks: the weighted walk over the counts.
    uint32_t PickType(uint64_t r) const;

private:
    // False when there is no tetramino type to draw.
    bool GenerateNext();
    // Position -1 appends; any other inserts there.
    void MakePiece(uint32_t tetramino, int32_t position);
    // Sizes the bag to the tetramino list, which may have grown since the last refill.
    void FitBag();
    void FillUp();

    BUtlRandom m_pieceRandom;
    BUtlRandom m_minoRandom;
    std::deque<PieceRecord> m_queue;
    std::vector<uint32_t> m_bag;
    uint64_t m_bagTotal = 0;
    const TetraminoList& m_tetraminos;
    const MinoList& m_minos;
    const SequenceTable& m_sequences;
    uint32_t m_queueSize = kDefaultQueueSize;
    uint8_t m_removeFromBag = 0;
};
