/*
 * Orders objects by splitting them into ever smaller groups and comparing only within a group.
 * Sort builds one item per object and treats them all as one group; each Sweep subdivides the
 * groups the previous one left, and OrderClusters settles what remains. The group sizes are the
 * state these steps share. A caller then runs StartIteration and calls Next until it gives null,
 * before ReleaseItems.
 */
#include "engine/core/NiClusterSorter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/NiAVObject.h"

namespace {

float& Axis(NiVec3& v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Axis(const NiVec3& v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// A box edge that is no number covers its whole range, so the sweeps' order stays total.
void MendBox(NiClusterItem& item)
{
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const float low = axis == 2 ? 0.0f : -1.0f;
        float& lo = Axis(item.m_kMin, axis);
        float& hi = Axis(item.m_kMax, axis);
        if (std::isnan(lo)) {
            lo = low;
        }
        if (std::isnan(hi)) {
            hi = 1.0f;
        }
    }
}

}  // namespace

NiClusterSorter::NiClusterSorter(bool pointBounds) : m_bPointBounds(pointBounds) {}

NiClusterSorter::~NiClusterSorter()
{
    ReleaseItems();
}

void NiClusterSorter::Sort(const PooledList<NiAVObject>& objects)
{
    ReleaseItems();
    m_bBrokeCycle = false;
    const uint32_t n = objects.Count();
    if (n == 0) {
        return;
    }
    // The old arrays can be dropped without copying, since ReleaseItems has already emptied them.
    if (n > m_uiCapacity) {
        m_ppkItems = std::make_unique<NiClusterItem*[]>(n);
        m_puiGroupSizes = std::make_unique<uint32_t[]>(n);
        m_uiCapacity = n;
    }
    for (NiAVObject* object : objects) {
        NiClusterItem* item = NiClusterItem::Take();
        item->m_pkObject = object;
        NiEnclosingSphere sphere = object->WorldBound();
        if (m_bPointBounds) {
            sphere.m_fRadius = 0.0f;
        }
        if (m_spCamera) {
            m_spCamera->SphereClipBox(sphere, item->m_kMin, item->m_kMax);
        }
        MendBox(*item);
        m_puiGroupSizes[m_uiItemCount] = 0;
        m_ppkItems[m_uiItemCount++] = item;
    }
    // All n items start as one group, which the depth sweep is the first to split.
    m_puiGroupSizes[0] = n;
    Sweep(2);
    Sweep(1);
    Sweep(0);
    OrderClusters(m_spCamera ? m_spCamera->WorldTranslate() : NiVec3());
}

void NiClusterSorter::Sweep(uint32_t axis)
{
    NiClusterItem** items = m_ppkItems.get();
    for (uint32_t start = 0; start < m_uiItemCount;) {
        // Read before the splitting below overwrites this entry; the step to the next group needs
        // the old size.
        const uint32_t size = m_puiGroupSizes[start];
        for (uint32_t i = start; i < start + size; ++i) {
            items[i]->m_uiOrder = i;
        }
        std::sort(items + start, items + start + size, [axis](const NiClusterItem* a, const NiClusterItem* b) {
            const float ka = Axis(a->m_kMin, axis);
            const float kb = Axis(b->m_kMin, axis);
            // std::sort is not stable, so the earlier position decides between equal minimums.
            return ka < kb || (ka == kb && a->m_uiOrder < b->m_uiOrder);
        });
        uint32_t cluster = start;
        float reach = Axis(items[start]->m_kMax, axis);
        for (uint32_t i = start + 1; i < start + size; ++i) {
            // The reach is the largest maximum in the cluster so far, not just the previous
            // item's. Boxes 0.1-0.5, 0.2-0.3, 0.4-0.6 and 0.7-0.8 give reaches 0.5, 0.5 and 0.6;
            // 0.7 lies beyond that, so the groups have sizes 3 and 1. Boxes that only touch stay
            // together.
            if (Axis(items[i]->m_kMin, axis) <= reach) {
                reach = std::max(reach, Axis(items[i]->m_kMax, axis));
                continue;
            }
            m_puiGroupSizes[cluster] = i - cluster;
            cluster = i;
            reach = Axis(items[i]->m_kMax, axis);
        }
        m_puiGroupSizes[cluster] = start + size - cluster;
        start += size;
    }
}

void NiClusterSorter::OrderClusters(const NiVec3& eye)
{
    NiClusterItem** items = m_ppkItems.get();
    for (uint32_t start = 0; start < m_uiItemCount; start += m_puiGroupSizes[start]) {
        const uint32_t size = m_puiGroupSizes[start];
        if (size == 2) {
            // An answer of 1 means the second item is nearer and must come first; 0 and -1 leave
            // the pair as it is.
            if (CountedCompare(this, *items[start], *items[start + 1], eye) == 1) {
                std::swap(items[start], items[start + 1]);
            }
        } else if (size > 2) {
            // Accumulated over the clusters, so a cycle in one is not forgotten when a later one
            // sorts cleanly.
            m_bBrokeCycle |= m_kPrecedence.Order(items + start, size, &CountedCompare, this, eye);
        }
    }
}

int32_t NiClusterSorter::CountedCompare(void* context, const NiClusterItem& a, const NiClusterItem& b,
                                        const NiVec3& eye)
{
    ++static_cast<NiClusterSorter*>(context)->m_uiCompares;
    return Compare(a, b, eye);
}

int32_t NiClusterSorter::Compare(const NiClusterItem& a, const NiClusterItem& b, const NiVec3& eye)
{
    // The tests are strict: boxes that share an edge still count as overlapping and go on to the
    // depth tests.
    if (a.m_kMax.x < b.m_kMin.x || b.m_kMax.x < a.m_kMin.x || a.m_kMax.y < b.m_kMin.y || b.m_kMax.y < a.m_kMin.y) {
        return 0;
    }
    if (a.m_kMax.z < b.m_kMin.z) {
        return -1;
    }
    if (a.m_kMin.z > b.m_kMax.z) {
        return 1;
    }
    // The depths overlap: the point between the two centres where the spheres
    // would meet, and the side of it the eye is on.
    const NiEnclosingSphere& sa = a.m_pkObject->WorldBound();
    const NiEnclosingSphere& sb = b.m_pkObject->WorldBound();
    const float ra = sa.m_fRadius;
    const float rb = sb.m_fRadius;
    const float sum = ra + rb;
    // The share of the way from b's centre to a's. With ra 1, rb 3 and centres 4 apart, f is 0.75
    // and the split lies 3 from b and 1 from a, on both surfaces. Two zero radii would divide 0 by
    // 0, so the split is then a's centre.
    const float f = sum == 0.0f ? 1.0f : rb / sum;
    const NiVec3 apart = sa.m_kCenter.Subtract(sb.m_kCenter);
    const NiVec3 split = sb.m_kCenter.Add(apart.Scale(f));
    // The vector apart points from b to a, so a positive product puts the eye on a's side. An eye
    // exactly on the dividing plane answers 1.
    return eye.Subtract(split).Dot(apart) > 0.0f ? -1 : 1;
}

void NiClusterSorter::StartIteration()
{
    m_uiPosition = m_uiItemCount;
}

NiAVObject* NiClusterSorter::Next()
{
    if (m_uiPosition == 0) {
        return nullptr;
    }
    return m_ppkItems[--m_uiPosition]->m_pkObject;
}

void NiClusterSorter::ReleaseItems()
{
    for (uint32_t i = 0; i < m_uiItemCount; ++i) {
        NiClusterItem::Give(m_ppkItems[i]);
    }
    // With the count at zero a second call gives nothing back twice, which matters because Sort
    // and the destructor both call this.
    m_uiItemCount = 0;
    m_uiPosition = 0;
}
