// The parser of the game-definition language. It reads the tokens of the
// script that the store has selected and, while it recognises the script,
// builds the engine of the player whose game starts (the current listener's):
// its definition records, scripts and expressions.
#pragma once

#include <cstdint>

class ScriptStore;

// The parser's stack holds at most this many states; a script nested deeper
// is a "yacc stack overflow".
constexpr uint32_t kScriptParserStackLimit = 500;

// The largest next-piece queue and bag count a script may give: the game's
// start fills the queue, and the bag counts add up to one 32-bit total. A
// larger value is an "Invalid property value" and is brought down to these.
constexpr uint32_t kScriptMaxQueueSize = 1000;
constexpr uint32_t kScriptMaxBagCount = 65535;

// 0 when the whole script was recognised (semantic errors, reported on the
// way, do not stop the parse); 1 on a syntax error or a stack overflow, after
// its report. Each error goes to the store's parse-error report with the text
// of the token read last.
int32_t ScriptParse(ScriptStore& store);
