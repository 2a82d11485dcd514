// The pattern search as the engine's Pattern phase and its pattern tests call
// it: over the whole field, or at one cell. An engine without one finds no match.
#pragma once

#include <cstdint>

class Pattern;

class PatternSearch {
public:
    virtual ~PatternSearch() = default;
    // Each returns whether the pattern matched; a match has run its scripts.
    virtual bool SearchAll(Pattern& pattern) = 0;
    virtual bool SearchAt(Pattern& pattern, uint8_t column, uint8_t row) = 0;
};
