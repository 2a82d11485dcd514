/*
 * Keeps the books on surfaces resident in video memory. A record in the pool sits in one doubly
 * linked list, its key's bucket or the held list, and the resident, class and byte counts follow
 * its moves. Admit and TakeOver both enter through Place, and Use relinks at the tail, which
 * leaves the bucket heads for ChooseVictim to weigh by frame stamp. Without StartFrame advancing
 * that stamp, surfaces used earlier would go on counting as used in the current frame.
 */
#include "engine/render/NiDX7SurfacePool.h"

NiDX7SurfaceRecord::~NiDX7SurfaceRecord()
{
    if (m_pkPool != nullptr) {
        m_pkPool->Evict(*this);
    }
}

// Evict clears each record's pool pointer, so records that outlive the pool do nothing in their
// own destructors.
NiDX7SurfacePool::~NiDX7SurfacePool() { Empty(true); }

void NiDX7SurfacePool::StartFrame()
{
    ++m_uiFrameStamp;
    m_uiTouched = 0;
    m_uiCreated = 0;
    m_uiReleased = 0;
}

void NiDX7SurfacePool::Link(NiDX7SurfaceRecord& record)
{
    const uint32_t bucket = BucketOf(record.m_uiKey);
    record.m_pkNext = nullptr;
    record.m_pkPrevious = m_apkTails[bucket];
    (m_apkTails[bucket] != nullptr ? m_apkTails[bucket]->m_pkNext : m_apkHeads[bucket]) = &record;
    m_apkTails[bucket] = &record;
}

// The held flag and the key decide which list is repaired, so both must still be as they were when
// the record was linked. An unheld record with both links null is taken for its bucket's sole
// entry, so calling this for one that is not linked would empty the bucket.
void NiDX7SurfacePool::Unlink(NiDX7SurfaceRecord& record)
{
    if (record.m_bHeld) {
        (record.m_pkPrevious != nullptr ? record.m_pkPrevious->m_pkNext : m_pkHeld) = record.m_pkNext;
        if (record.m_pkNext != nullptr) {
            record.m_pkNext->m_pkPrevious = record.m_pkPrevious;
        }
    } else {
        const uint32_t bucket = BucketOf(record.m_uiKey);
        (record.m_pkPrevious != nullptr ? record.m_pkPrevious->m_pkNext : m_apkHeads[bucket]) = record.m_pkNext;
        (record.m_pkNext != nullptr ? record.m_pkNext->m_pkPrevious : m_apkTails[bucket]) = record.m_pkPrevious;
    }
    record.m_pkNext = nullptr;
    record.m_pkPrevious = nullptr;
}

void NiDX7SurfacePool::Place(NiDX7SurfaceRecord& record, IDirectDrawSurface7* surface, IDirectDrawPalette* palette,
                             uint32_t key, uint32_t size, uint32_t uploadCount)
{
    record.m_pkSurface = surface;
    record.m_pkPalette = palette;
    record.m_uiKey = key;
    record.m_uiSize = size;
    record.m_uiUploadCount = uploadCount;
    // Below the stamp once a frame has started, so a first Use in the same frame still counts as
    // touched.
    record.m_uiLastUse = 0;
    record.m_bHeld = false;
    record.m_pkPool = this;
    Link(record);
    ++m_uiCreated;
    m_uiBytes += size;
}

void NiDX7SurfacePool::Admit(NiDX7SurfaceRecord& record, IDirectDrawSurface7* surface, uint32_t key, uint32_t size,
                             uint32_t uploadCount)
{
    Place(record, surface, nullptr, key, size, uploadCount);
    ++m_uiResident;
    ++m_auiClassCounts[ClassOf(key)];
}

void NiDX7SurfacePool::TakeOver(NiDX7SurfaceRecord& from, NiDX7SurfaceRecord& to, uint32_t size,
                                uint32_t uploadCount)
{
    // The bucket, its class count and the resident count stay as they were.
    Unlink(from);
    Place(to, from.m_pkSurface, from.m_pkPalette, from.m_uiKey, size, uploadCount);
    // Place has already added the new size; taking off the old one leaves just the difference. The
    // surface pointer moves without AddRef or Release, so its reference changes hands.
    m_uiBytes -= from.m_uiSize;
    from.m_pkSurface = nullptr;
    from.m_pkPalette = nullptr;
    from.m_pkPool = nullptr;
    from.m_uiSize = 0;
    ++m_uiReleased;
}

void NiDX7SurfacePool::Evict(NiDX7SurfaceRecord& record)
{
    if (record.m_pkPool != this) {
        return;
    }
    if (record.m_pkSurface != nullptr) {
        record.m_pkSurface->Release();
    }
    // Hold has already taken a held record out of these counts. The flag has to stay set until
    // Unlink has picked its list.
    if (!record.m_bHeld) {
        --m_uiResident;
        --m_auiClassCounts[ClassOf(record.m_uiKey)];
    }
    Unlink(record);
    record.m_pkSurface = nullptr;
    record.m_pkPalette = nullptr;
    record.m_bHeld = false;
    record.m_pkPool = nullptr;
    m_uiBytes -= record.m_uiSize;
    record.m_uiSize = 0;
    ++m_uiReleased;
}

void NiDX7SurfacePool::Use(NiDX7SurfaceRecord& record)
{
    if (!record.m_bHeld) {
        Unlink(record);
        Link(record);
    }
    if (record.m_uiLastUse < m_uiFrameStamp) {
        record.m_uiLastUse = m_uiFrameStamp;
        ++m_uiTouched;
    }
}

void NiDX7SurfacePool::Hold(NiDX7SurfaceRecord& record)
{
    if (record.m_bHeld || record.m_pkPool != this) {
        return;
    }
    Unlink(record);
    --m_uiResident;
    --m_auiClassCounts[ClassOf(record.m_uiKey)];
    // Set only after Unlink, which would otherwise repair the held list for a record still in its
    // bucket.
    record.m_bHeld = true;
    record.m_pkPrevious = nullptr;
    record.m_pkNext = m_pkHeld;
    if (m_pkHeld != nullptr) {
        m_pkHeld->m_pkPrevious = &record;
    }
    m_pkHeld = &record;
}

void NiDX7SurfacePool::Empty(bool flushHeld)
{
    for (uint32_t bucket = 0; bucket < kBuckets; ++bucket) {
        while (m_apkHeads[bucket] != nullptr) {
            Evict(*m_apkHeads[bucket]);
        }
    }
    while (flushHeld && m_pkHeld != nullptr) {
        Evict(*m_pkHeld);
    }
}

void NiDX7SurfacePool::RestoreAll()
{
    auto restore = [](NiDX7SurfaceRecord* record) {
        for (; record != nullptr; record = record->m_pkNext) {
            if (record->m_pkSurface != nullptr) {
                record->m_pkSurface->Restore();
            }
            // Restore brings back the memory but not the image. A count of 0 differs from a
            // source's count, which starts at 1, so the next fetch loads the pixels again.
            record->m_uiUploadCount = 0;
        }
    };
    for (NiDX7SurfaceRecord* head : m_apkHeads) {
        restore(head);
    }
    restore(m_pkHeld);
}

NiDX7SurfaceRecord* NiDX7SurfacePool::FirstOfKey(uint32_t key) const
{
    for (NiDX7SurfaceRecord* record = m_apkHeads[BucketOf(key)]; record != nullptr; record = record->m_pkNext) {
        // Keys that differ in bits 0 to 10 alone share a bucket.
        if (record->m_uiKey == key) {
            return record;
        }
    }
    return nullptr;
}

NiDX7SurfaceRecord* NiDX7SurfacePool::ChooseVictim(uint32_t& hi, uint32_t& lo, bool everyHead) const
{
    while (m_auiClassCounts[hi] == 0 && hi > lo) {
        --hi;
    }
    for (;;) {
        NiDX7SurfaceRecord* victim = nullptr;
        // Runs from hi down to lo inclusive, even for lo 0: with hi 15 and lo 5 the body sees 15
        // to 5. Class 5 owns buckets 80 to 95.
        for (uint32_t c = hi + 1; c-- > lo;) {
            if (m_auiClassCounts[c] == 0) {
                continue;
            }
            for (uint32_t b = c * kBucketsPerClass; b < (c + 1) * kBucketsPerClass; ++b) {
                NiDX7SurfaceRecord* head = m_apkHeads[b];
                if (head == nullptr || (!everyHead && head->m_uiLastUse >= m_uiFrameStamp)) {
                    continue;
                }
                // Strictly smaller, so the first found wins a tie.
                if (victim == nullptr || head->m_uiLastUse < victim->m_uiLastUse) {
                    victim = head;
                }
            }
        }
        if (victim != nullptr) {
            return victim;
        }
        // Nothing from lo up: the next class below that holds records, alone.
        uint32_t below = lo;
        // With lo 5, class 4 empty and class 3 filled, below stops at 4 and the search goes on in
        // class 3 alone. hi and lo belong to the caller, so its next call resumes there.
        while (below > 0 && m_auiClassCounts[below - 1] == 0) {
            --below;
        }
        if (below == 0) {
            return nullptr;
        }
        lo = hi = below - 1;
    }
}
