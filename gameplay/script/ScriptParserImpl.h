// The parser's own workings, shared by its two source files: the sections and
// definition blocks (ScriptParser.cpp) and the scripts, statements and
// expressions (ScriptParserStatements.cpp). A hand-written recursive descent
// that reads one token ahead only when it must, so that an error report names
// the token that the scanner matched last, as a table-driven parser's would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BUtlString.h"
#include "gameplay/script/ScriptExpression.h"
#include "gameplay/script/ScriptRunner.h"
#include "gameplay/script/ScriptScanner.h"
#include "gameplay/script/ScriptTokens.h"

class ScriptStore;
class ScriptStatementList;
class TEManagerListener;
class Tengine;

// The parse-error texts.
namespace ScriptParseError {
constexpr const char* kSyntax = "syntax error";
constexpr const char* kStackOverflow = "yacc stack overflow";
constexpr const char* kPropertyValue = "Invalid property value";
constexpr const char* kTetraminoType = "Invalid tetramino type";
constexpr const char* kMinoName = "Invalid mino name";
constexpr const char* kTrashMino = "Invalid mino type in trash!";
constexpr const char* kNormalGarbage = "Invalid mino type in normal garbage!";
constexpr const char* kSpecialGarbage = "Invalid mino type in special garbage!";
}  // namespace ScriptParseError

// The entries of a table of entries with a token field, by token: the first
// entry of each token, or null when the table has none. Built at compile time
// for the tables looked at with every token.
template <class Entry, size_t N>
class TokenIndex {
public:
    constexpr explicit TokenIndex(const Entry (&table)[N])
    {
        for (const Entry& entry : table) {
            if (m_entries[size_t(entry.token)] == nullptr) {
                m_entries[size_t(entry.token)] = &entry;
            }
        }
    }

    const Entry* Find(ScriptTok token) const
    {
        const auto index = size_t(token);
        return index < m_entries.size() ? m_entries[index] : nullptr;
    }

private:
    std::array<const Entry*, size_t(ScriptTok::Count)> m_entries{};
};

class ScriptParser {
public:
    // The engine goes to the listener; without one it lives only as long as the parse.
    ScriptParser(ScriptStore& store, TEManagerListener* listener);
    ~ScriptParser();
    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    int32_t Run();

private:
    // Thrown after a syntax error or a stack overflow has been reported; Run
    // catches it and the parse ends with 1.
    struct Stop {};

    // An expression being built.
    struct Expr {
        std::unique_ptr<ScriptExpression> node;
    };

    // States held while a construct is being read; the stack limit counts them.
    class Nest {
    public:
        Nest(ScriptParser& parser, uint32_t states);
        ~Nest();
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        ScriptParser& m_parser;
        uint32_t m_states;
    };

    // A block: its keyword and "{" read on construction, "}" by Close.
    class Block : public Nest {
    public:
        Block(ScriptParser& parser, ScriptTok keyword);
        void Close();

    private:
        ScriptParser& m_owner;
    };

    // --- tokens
    ScriptTok Peek();
    void Take();
    bool Accept(ScriptTok token);
    void Expect(ScriptTok token);
    // The value of the token taken last.
    const ScriptTokenValue& Value() const { return m_values[m_taken]; }
    [[noreturn]] void SyntaxError();
    // A semantic error: reported, and the parse goes on.
    void Report(const char* message);

    // --- values
    uint32_t Integer();       // an unsigned integer token
    float Number();           // ["-"] integer or number with a point
    BUtlString String();
    // A property: its keyword, then its value.
    uint32_t IntegerAfter(ScriptTok keyword);
    BUtlString StringAfter(ScriptTok keyword);
    std::vector<int32_t> IntegerList();
    std::vector<uint32_t> TagList();
    struct Pair {
        int8_t x;
        int8_t y;
    };
    std::vector<Pair> PairList();
    Pair NumberPair();  // "(" number "," number ")"
    Pair BytePair();  // "(" integer "," integer ")"

    // --- sections (ScriptParser.cpp)
    void ParseScriptFile();
    void ParseGeneralInfo();
    void CreateEngine(uint32_t columns, uint32_t rows, uint32_t moves, uint32_t rotations);
    uint8_t CheckedSize(uint32_t value);
    // A count that sizes storage or a loop, brought down to its limit with a report.
    uint32_t CheckedCount(uint32_t value, uint32_t limit);
    uint32_t RepeatInterval(uint32_t perSecond);
    void ParseMinoSticky();
    void ParseMino();
    void ParseTetramino();
    void ParseGarbageInfo();
    void ParseSequence();
    void ParseShape();
    void ParsePattern();
    void ParseTrash();
    void ParseLevel();
    void ParsePhases();
    void ParseIterator(uint32_t slot, uint32_t script, bool primary);
    void ParseEventScripts();
    void ParseCustomEvent();
    // "keyword expression" into an expression slot of the engine.
    void SlotExpression(ScriptTok keyword, uint32_t slot);
    // An optional "keyword script" registered in the event-script table.
    void OptionalEvent(ScriptTok keyword, uint32_t number);
    uint32_t TagMask(const std::vector<int32_t>& tags) const;
    bool FindMino(const BUtlString& name, uint32_t* type) const;

    // --- scripts, statements, expressions (ScriptParserStatements.cpp)
    // "{" statements "}", "{" "}", or nothing at all (both empty).
    ScriptRef ParseScript();
    void ParseStatement(ScriptStatementList& list);
    void ParseSet(ScriptStatementList& list);
    void ParseLineColor(ScriptStatementList& list);
    // ", g , b )" after the red value: the packed colour.
    int32_t ColourRest(float red);
    void Emit(ScriptStatementList& list, int32_t kind, Expr e0, Expr e1, int32_t argument, const BUtlString& text);
    static bool HasStatements(const ScriptRef& script);

public:
    // Binding levels of the binary operators: "|" is the loosest, the
    // multiplying ones the tightest.
    static constexpr uint32_t kOrLevel = 2;
    static constexpr uint32_t kMultiplyLevel = 7;

    // A value word that takes "." D and a digit, and the code of digit 0.
    struct DigitWord {
        ScriptTok token;
        int32_t base;
    };

private:
    static const DigitWord* FindDigitWord(ScriptTok token);
    // D n, or "." D n after a value word, as the code base + n; a digit above
    // 9 is reported and gives -1.
    int32_t DigitVariable(int32_t base, bool withDot);
    static bool StartsExpression(ScriptTok token);

    Expr ParseExpression();
    Expr ParseConditionalFrom(Expr lhs);
    Expr ParseBinary(uint32_t minLevel);
    Expr ParseBinaryFrom(Expr lhs, uint32_t minLevel);
    Expr ParseUnary();
    Expr ParsePrimary();
    Expr Leaf(int32_t code, float constant = 0.0f);
    Expr Node(int32_t code, Expr a);
    Expr Node(int32_t code, Expr a, Expr b);
    Expr Node(int32_t code, Expr a, Expr b, Expr c);
    static ScriptExpressionRef Share(Expr e) { return ScriptExpressionRef(std::move(e.node)); }

    ScriptStore& m_store;
    ScriptScanner& m_scanner;
    TEManagerListener* m_listener;
    std::unique_ptr<Tengine> m_ownEngine;  // the engine of a parse without a listener
    Tengine* m_engine = nullptr;

    bool m_havePeek = false;
    ScriptTok m_peek = ScriptTok::EndOfInput;
    // The values of the token taken last (m_taken) and of the next one: they
    // change places at each token instead of being copied.
    ScriptTokenValue m_values[2]{};
    uint32_t m_taken = 0;
    uint32_t m_states = 0;

    BUtlString m_levelName;  // of the Level block being read
};

// The token helpers, read at every token.

inline ScriptTok ScriptParser::Peek()
{
    if (!m_havePeek) {
        m_peek = m_scanner.Lex(m_values[m_taken ^ 1]);
        m_havePeek = true;
    }
    return m_peek;
}

inline void ScriptParser::Take()
{
    Peek();
    m_taken ^= 1;
    m_havePeek = false;
}

inline bool ScriptParser::Accept(ScriptTok token)
{
    if (Peek() != token) {
        return false;
    }
    Take();
    return true;
}

inline void ScriptParser::Expect(ScriptTok token)
{
    if (!Accept(token)) {
        SyntaxError();
    }
}
