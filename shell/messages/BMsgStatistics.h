// The message system's load report, written to the log: the handler's
// delivery counts, the factory's totals, every class's used and created
// counts and the listener tree.
#pragma once

#include <cstddef>

// The game's message classes in the order the report lists them.
extern const char* const kMsgStatisticsOrder[];
extern const size_t kMsgStatisticsOrderCount;

// Classes of that list which this program does not register show 0 used and
// 0 created; registered classes that are not on it follow, by name.
void DumpMessageStatistics();
