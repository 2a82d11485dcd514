// Video memory as a cache of texture surfaces, one pool per texture stage
// memory. Resident surfaces sit in 256 buckets by key (least recently used
// first), counted per size class; a preload that holds a surface moves it to
// the held list, out of reach of takeovers and evictions. The pool keeps the
// bookkeeping; the texture manager decides when to create, take over or evict.
#pragma once

#include <cstdint>

#include "platform/DxDraw.h"

class NiDX7SurfacePool;

// One texture's surface in one pool; it lives inside the texture's data.
class NiDX7SurfaceRecord {
public:
    NiDX7SurfaceRecord() = default;
    // Evicts the surface from its pool.
    ~NiDX7SurfaceRecord();
    NiDX7SurfaceRecord(const NiDX7SurfaceRecord&) = delete;
    NiDX7SurfaceRecord& operator=(const NiDX7SurfaceRecord&) = delete;

    IDirectDrawSurface7* Surface() const { return m_pkSurface; }
    // The palette last set on the surface (the surface holds it).
    IDirectDrawPalette* Palette() const { return m_pkPalette; }
    void SetPalette(IDirectDrawPalette* palette) { m_pkPalette = palette; }
    uint32_t Key() const { return m_uiKey; }
    uint32_t UploadCount() const { return m_uiUploadCount; }
    void SetUploadCount(uint32_t count) { m_uiUploadCount = count; }
    uint32_t LastUse() const { return m_uiLastUse; }
    uint32_t Size() const { return m_uiSize; }
    bool Held() const { return m_bHeld; }
    NiDX7SurfacePool* Pool() const { return m_pkPool; }
    NiDX7SurfaceRecord* Next() const { return m_pkNext; }

private:
    friend class NiDX7SurfacePool;

    IDirectDrawSurface7* m_pkSurface = nullptr;
    IDirectDrawPalette* m_pkPalette = nullptr;
    uint32_t m_uiKey = 0;
    uint32_t m_uiUploadCount = 0;
    uint32_t m_uiLastUse = 0;
    uint32_t m_uiSize = 0;
    bool m_bHeld = false;
    NiDX7SurfacePool* m_pkPool = nullptr;
    NiDX7SurfaceRecord* m_pkNext = nullptr;
    NiDX7SurfaceRecord* m_pkPrevious = nullptr;
};

class NiDX7SurfacePool {
public:
    static constexpr uint32_t kBuckets = 256;
    static constexpr uint32_t kClasses = 16;
    static constexpr uint32_t kBucketsPerClass = kBuckets / kClasses;

    explicit NiDX7SurfacePool(uint32_t stage) : m_uiStage(stage) {}
    // Evicts every record, held ones too.
    ~NiDX7SurfacePool();
    NiDX7SurfacePool(const NiDX7SurfacePool&) = delete;
    NiDX7SurfacePool& operator=(const NiDX7SurfacePool&) = delete;

    // Key bits 11-18 name the bucket, bits 15-18 the size class.
    static uint32_t BucketOf(uint32_t key) { return (key >> 11) & 0xFF; }
    static uint32_t ClassOf(uint32_t key) { return (key >> 15) & 0xF; }

    // The stamp moves on and the per-frame counts start again.
    void StartFrame();

    // The record takes a new surface (its reference) and joins the tail of its
    // bucket; palette and last use start at 0.
    void Admit(NiDX7SurfaceRecord& record, IDirectDrawSurface7* surface, uint32_t key, uint32_t size,
               uint32_t uploadCount);
    // `to` receives `from`'s surface and palette and takes its place at the
    // tail of the bucket; `from` leaves the pool without a surface.
    void TakeOver(NiDX7SurfaceRecord& from, NiDX7SurfaceRecord& to, uint32_t size, uint32_t uploadCount);
    // Releases the surface and takes the record out of its bucket or the held list.
    void Evict(NiDX7SurfaceRecord& record);
    // A fetch: an unheld record goes to its bucket's tail; the first use in a
    // frame takes the frame stamp and counts as touched.
    void Use(NiDX7SurfaceRecord& record);
    // Moves the record from its bucket to the front of the held list.
    void Hold(NiDX7SurfaceRecord& record);
    // Every record of every bucket; with the flag the held ones too.
    void Empty(bool flushHeld);
    // Restores every surface; each record counts as never loaded.
    void RestoreAll();

    // The least recently used record of the key (its bucket's first with that
    // key), or null.
    NiDX7SurfaceRecord* FirstOfKey(uint32_t key) const;
    // Among the bucket heads of the classes hi down to lo, the one used least
    // recently (under the first-pass rule only those not used this frame);
    // with none there, lower classes one by one. hi and lo are left where the
    // search ended. Null when no class has a candidate.
    NiDX7SurfaceRecord* ChooseVictim(uint32_t& hi, uint32_t& lo, bool everyHead) const;

    uint32_t FrameStamp() const { return m_uiFrameStamp; }
    uint32_t ResidentCount() const { return m_uiResident; }
    uint32_t TouchedCount() const { return m_uiTouched; }
    uint32_t CreatedCount() const { return m_uiCreated; }
    uint32_t ReleasedCount() const { return m_uiReleased; }
    uint32_t BytesInUse() const { return m_uiBytes; }
    uint32_t Stage() const { return m_uiStage; }
    uint32_t ClassCount(uint32_t sizeClass) const { return sizeClass < kClasses ? m_auiClassCounts[sizeClass] : 0; }
    NiDX7SurfaceRecord* BucketHead(uint32_t bucket) const { return bucket < kBuckets ? m_apkHeads[bucket] : nullptr; }
    NiDX7SurfaceRecord* HeldHead() const { return m_pkHeld; }

private:
    // The record takes the surface and joins its bucket's tail; counted as created.
    void Place(NiDX7SurfaceRecord& record, IDirectDrawSurface7* surface, IDirectDrawPalette* palette, uint32_t key,
               uint32_t size, uint32_t uploadCount);
    void Link(NiDX7SurfaceRecord& record);
    void Unlink(NiDX7SurfaceRecord& record);

    uint32_t m_uiFrameStamp = 0;
    uint32_t m_uiResident = 0;
    uint32_t m_uiTouched = 0;
    uint32_t m_uiCreated = 0;
    uint32_t m_uiReleased = 0;
    uint32_t m_uiBytes = 0;
    uint32_t m_uiStage;
    NiDX7SurfaceRecord* m_apkHeads[kBuckets] = {};
    NiDX7SurfaceRecord* m_pkHeld = nullptr;
    NiDX7SurfaceRecord* m_apkTails[kBuckets] = {};
    uint32_t m_auiClassCounts[kClasses] = {};
};
