#include "foundation/BUtlRefHandle.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A cell on the free list is poisoned, so a handle that touches its cell after
// giving it back is still caught.
#define VX_POISON_CELL(cell) ASAN_POISON_MEMORY_REGION((cell), sizeof(Cell))
#define VX_UNPOISON_CELL(cell) ASAN_UNPOISON_MEMORY_REGION((cell), sizeof(Cell))
#else
#define VX_POISON_CELL(cell) ((void)(cell))
#define VX_UNPOISON_CELL(cell) ((void)(cell))
#endif

namespace {

// A cell holds a count while in use and the next free cell while on the list.
union Cell {
    uint32_t count;
    Cell* next;
};

constexpr size_t kCellsPerBlock = 1024;

struct Block {
    Block* previous;
    Cell cells[kCellsPerBlock];
};

// Every block ever carved, chained, so the cells stay reachable (and are never
// freed: a handle released by a static's destructor at exit still finds its
// cell).
std::atomic<Block*> g_blocks{nullptr};

// Each thread keeps its own free list; a cell released on another thread than
// the one that took it simply joins that thread's list. The cells free on a
// thread when it ends are not used again (the game has one thread of handles;
// a tool's or test's short-lived threads leave a few behind).
thread_local Cell* t_freeCells = nullptr;

Cell* NewBlock()
{
    auto* block = new Block;
    block->previous = g_blocks.load(std::memory_order_relaxed);
    while (!g_blocks.compare_exchange_weak(block->previous, block, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
    // Cell 0 is handed out; the rest go on the free list.
    for (size_t i = kCellsPerBlock - 1; i > 0; --i) {
        block->cells[i].next = t_freeCells;
        t_freeCells = &block->cells[i];
        VX_POISON_CELL(&block->cells[i]);
    }
    return &block->cells[0];
}

}  // namespace

uint32_t* BUtlRefCountNew()
{
    Cell* cell = t_freeCells;
    if (cell != nullptr) {
        VX_UNPOISON_CELL(cell);
        t_freeCells = cell->next;
    } else {
        cell = NewBlock();
    }
    cell->count = 1;
    return &cell->count;
}

void BUtlRefCountFree(uint32_t* count)
{
    // The count is the union's first member, at the cell's own address.
    Cell* cell = reinterpret_cast<Cell*>(count);
    cell->next = t_freeCells;
    t_freeCells = cell;
    VX_POISON_CELL(cell);
}
