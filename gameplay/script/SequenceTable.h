// The piece sequences of a game definition by name: lists of tetramino indices
// in the order of their TetraminoList. A second Sequence block of the same name
// appends to the same list.
#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/script/NamedTable.h"

using SequenceTable = NamedTable<std::vector<uint32_t>>;
