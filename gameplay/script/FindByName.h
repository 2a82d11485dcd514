// The name lookup of the definition lists (minos, tetraminos, patterns): the
// first record in definition order whose name equals the given one regardless
// of letter case.
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"

template <typename Records, typename NameOf>
bool FindFirstByName(const Records& records, const BUtlString& name, NameOf nameOf, uint32_t* index)
{
    for (uint32_t i = 0; i < records.size(); ++i) {
        if (nameOf(records[i]).EqualsNoCase(name)) {
            *index = i;
            return true;
        }
    }
    return false;
}
