// Every keyword spelling of the game-definition language with its token and the
// letter cases it admits. A keyword of several words is written with exactly
// one blank between the words, and only that spelling matches.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

// Every letter-case form of every spelling in one tree of bytes: a walk along
// the text from the root finds the longest keyword there in one pass, the
// earlier entry of the list winning between spellings of the same text.
class ScriptKeywordTree {
public:
    struct Match {
        int32_t length = 0;  // 0: no keyword begins the text
        ScriptTok token = ScriptTok::EndOfInput;
        bool cut = false;    // the text ran out where a longer keyword could go on
    };

    static const ScriptKeywordTree& Get();

    // The longest keyword at the start of the available bytes of text.
    Match Longest(const uint8_t* text, size_t available) const
    {
        Match best;
        uint32_t node = m_start[text[0]];
        for (size_t length = 1; node != 0; ++length) {
            const Node& n = m_nodes[node];
            if (n.token != ScriptTok::EndOfInput) {
                best.length = int32_t(length);
                best.token = n.token;
            }
            if (n.edgeCount == 0) {
                break;
            }
            if (length == available) {
                best.cut = true;
                break;
            }
            node = Next(n, text[length]);
        }
        return best;
    }

private:
    ScriptKeywordTree();

    // Nodes of more than this many edges find their child in a row of a
    // table by byte class; the others by looking through their edges.
    static constexpr uint32_t kMostEdgesSearched = 2;
    static constexpr uint32_t kClasses = 64;  // byte classes: 0 for bytes of no keyword
    static constexpr uint16_t kNoRow = 0xFFFF;

    struct Node {
        uint32_t firstEdge = 0;
        uint16_t edgeCount = 0;
        uint16_t row = kNoRow;
        ScriptTok token = ScriptTok::EndOfInput;
    };

    // The child along one byte; 0 (the root, never a child) for none.
    uint32_t Next(const Node& n, uint8_t byte) const
    {
        if (n.row != kNoRow) {
            return m_rows[size_t(n.row) * kClasses + m_class[byte]];
        }
        const uint8_t* bytes = m_edgeBytes.data() + n.firstEdge;
        for (uint32_t i = 0; i < n.edgeCount; ++i) {
            if (bytes[i] == byte) {
                return m_edgeChildren[n.firstEdge + i];
            }
        }
        return 0;
    }

    std::array<uint32_t, 256> m_start{};
    std::array<uint8_t, 256> m_class{};
    std::vector<Node> m_nodes;
    std::vector<uint8_t> m_edgeBytes;
    std::vector<uint32_t> m_edgeChildren;
    std::vector<uint32_t> m_rows;
};
