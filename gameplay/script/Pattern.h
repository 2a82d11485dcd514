// The patterns of a game definition, in definition order: what the pattern
// search looks for and the scripts it runs on a match.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BUtlString.h"
#include "gameplay/script/ScriptExpression.h"
#include "gameplay/script/ScriptRunner.h"

class GridCell;
class Tengine;

enum class PatternSearchType : uint32_t {
    Horizontal = 0,
    Vertical = 1,
    DiagNESW = 2,
    DiagNWSE = 3,
    FloodFill4D = 4,
    FloodFill8D = 5,
    Shape = 6,
    Ribbon = 7,
};

class Pattern {
public:
    // As made at the block's Name line; the block's later lines set the rest.
    explicit Pattern(const BUtlString& patternName) : name(patternName) {}

    // Tag values are taken modulo 32.
    void AddTag(uint32_t tag) { tagMask |= 1u << (tag % 32); }

    BUtlString name;
    BUtlString shapeName;  // for the shape search
    PatternSearchType searchType = PatternSearchType::Horizontal;
    uint32_t tagMask = 0;
    ScriptExpressionRef searchCount;  // for every search but the shape search
    uint32_t pieceCount = 0;          // PatternPieceCount
    ScriptRef beginScript;
    ScriptRef minoScript;
    ScriptRef endScript;
    std::vector<GridCell*> foundCells;  // the cells the last search collected
    uint8_t automatic = 0;              // 0 when Triggered is given; the parser sets 1 otherwise
    Tengine* engine = nullptr;          // the engine of the listener whose script made it
};

class PatternList {
public:
    Pattern& Add(const BUtlString& name);
    uint32_t Count() const { return uint32_t(m_patterns.size()); }
    // Null outside the list.
    Pattern* Get(uint32_t index) const;
    // The first pattern whose name equals the given one regardless of letter case.
    Pattern* Find(const BUtlString& name) const;

private:
    // Held by pointer: the parser keeps the pattern it is filling while others are added.
    std::vector<std::unique_ptr<Pattern>> m_patterns;
};
