#include "foundation/BUtlRefHandle.h"

uint32_t* BUtlRefCountNew()
{
    return new uint32_t(1);
}

void BUtlRefCountAdd(uint32_t* cell)
{
    ++*cell;
}

bool BUtlRefCountDrop(uint32_t* cell)
{
    if (--*cell != 0) {
        return false;
    }
    delete cell;
    return true;
}

uint32_t BUtlRefCountGet(const uint32_t* cell)
{
    return *cell;
}
