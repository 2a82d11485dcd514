// Every keyword spelling of the game-definition language with its token and the
// letter cases it admits. A keyword of several words is written with exactly
// one blank between the words, and only that spelling matches.
#pragma once

#include <cstdint>
#include <span>

#include "gameplay/script/ScriptTokens.h"

enum class ScriptKeywordCase : uint8_t {
    Exact,      // only as written
    Initials,   // the first letter of each word, and the first after a point,
                // may also be lower case
    AnyLetter,  // every letter in either case
    Listed,     // the letters at the positions set in anyCaseAt, in either case
};

struct ScriptKeyword {
    const char* spelling;
    ScriptTok token;
    ScriptKeywordCase rule;
    uint32_t anyCaseAt;  // Listed only: bit n for position n

    // True when the letter at this position may be written in either case.
    bool EitherCaseAt(uint32_t position) const;
};

// All spellings; synonyms are separate entries of the same token.
std::span<const ScriptKeyword> GetScriptKeywords();

// The written form of a kind for messages: a keyword's first spelling, an
// operator's characters, or a word for the value and end kinds.
const char* GetScriptTokenName(ScriptTok token);
