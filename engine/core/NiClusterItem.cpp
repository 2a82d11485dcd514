/*
 * Keeps freed records on a chain through m_pkNextFree, shared by the whole process. Take pops the
 * head and Give pushes onto it, so the record given back last is handed out first.
 */
#include "engine/core/NiClusterItem.h"

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBlockRecords = 4;

struct ItemPool {
    std::vector<std::unique_ptr<NiClusterItem[]>> blocks;
    NiClusterItem* free = nullptr;
};

ItemPool& Pool()
{
    static ItemPool s_kPool;
    return s_kPool;
}

}  // namespace

NiClusterItem* NiClusterItem::Take()
{
    ItemPool& pool = Pool();
    if (pool.free == nullptr) {
        pool.blocks.push_back(std::make_unique<NiClusterItem[]>(kBlockRecords));
        NiClusterItem* block = pool.blocks.back().get();
        for (uint32_t i = 0; i < kBlockRecords; ++i) {
            // A new block is chained 0, 1, 2, 3, then null.
            block[i].m_pkNextFree = i + 1 < kBlockRecords ? &block[i + 1] : nullptr;
        }
        pool.free = block;
    }
    NiClusterItem* item = pool.free;
    // The head must move on before the record is cleared, because clearing wipes its link.
    pool.free = item->m_pkNextFree;
    *item = NiClusterItem();
    return item;
}

void NiClusterItem::Give(NiClusterItem* item)
{
    if (item == nullptr) {
        return;
    }
    ItemPool& pool = Pool();
    item->m_pkNextFree = pool.free;
    pool.free = item;
}

uint32_t NiClusterItem::PoolBlockCount()
{
    return uint32_t(Pool().blocks.size());
}
