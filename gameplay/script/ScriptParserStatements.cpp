// Scripts and their statements: each statement line builds one statement and
// appends it to the script being read, in source order.
#include "foundation/GameConfig.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptExecutor.h"
#include "gameplay/script/ScriptParser.h"
#include "gameplay/script/ScriptParserImpl.h"
#include "gameplay/script/ScriptStatement.h"
#include "gameplay/script/ScriptVariables.h"
#include "shell/messages/BMsgSound.h"

namespace {

using T = ScriptTok;
namespace K = ScriptKind;

// Statements of a keyword alone, and their kinds.
struct PlainStatement {
    ScriptTok token;
    int32_t kind;
    // Tells apart the statements that share a kind: Shift Left and Rotate Left both carry 2, in
    // the order up 0, down 1, left 2, right 3. Kinds that need no argument carry 0.
    int32_t integer;
};

// A token belongs in one table only. The index keeps the first entry of a token, and
// ParseStatement asks this table before the others, so a second entry would never be reached.
constexpr PlainStatement kPlainStatements[] = {
    {T::Else, K::kElse, 0},
    {T::End, K::kEnd, 0},
    {T::NextLevel, K::kNextLevel, 0},
    {T::GameWin, K::kWin, 0},
    {T::GameLose, K::kLose, 0},
    {T::ScoreReset, K::kScoreReset, 0},
    {T::Exit, K::kExit, 0},
    {T::MixGarbage, K::kMixGarbage, 0},
    // Garbage and Mixed Garbage ending their line take no expression.
    {T::GarbageLine, K::kGarbage, 0},
    {T::MixedGarbageLine, K::kMixedGarbage, 0},
    {T::StopAllSounds, K::kStopAllSounds, 0},
    {T::UnloadAllSounds, K::kUnloadAllSounds, 0},
    {T::ShiftUp, K::kShift, 0},
    {T::ShiftDown, K::kShift, 1},
    {T::ShiftLeft, K::kShift, 2},
    {T::ShiftRight, K::kShift, 3},
    {T::RotateUp, K::kRotate, 0},
    {T::RotateDown, K::kRotate, 1},
    {T::RotateLeft, K::kRotate, 2},
    {T::RotateRight, K::kRotate, 3},
    {T::SetPatternT01, K::kPatternOn, 0},
    {T::SetPatternT00, K::kPatternOff, 0},
    {T::SetGravityTo0, K::kGravityOff, 0},
    {T::SetGravityTo1, K::kGravityOn, 0},
    {T::Touch, K::kTouch, 0},
    {T::Solidify, K::kSolidify, 0},
    {T::LineColorClear, K::kLineColorClear, 0},
    {T::MutateMinoStatement, K::kMutateMino, 0},
    {T::DumpGrid, K::kDumpGrid, 0},
};

// A statement's keyword and its kind.
struct KeywordKind {
    ScriptTok token;
    int32_t kind;
};

// Statements of a keyword and a name.
constexpr KeywordKind kNamedStatements[] = {
    {T::Trash, K::kTrash},         {T::Sound, K::kSound},           {T::LoopingSound, K::kLoopingSound},
    {T::StopSound, K::kStopSound}, {T::PreloadSound, K::kPreloadSound}, {T::UnloadSound, K::kUnloadSound},
    {T::Send, K::kSend},           {T::Event, K::kEvent},
};

// Statements of a keyword, a name, At and a position.
constexpr KeywordKind kPositionStatements[] = {
    {T::Pattern, K::kPattern}, {T::IPattern, K::kIPattern}, {T::Shape, K::kShape}};

// Statements of a keyword and an expression.
constexpr KeywordKind kValueStatements[] = {
    {T::If, K::kIf}, {T::Score, K::kScore}, {T::Shuffle, K::kShuffle}, {T::MinoMood, K::kMinoMood},
};

// The indexes hold pointers into the tables, which works at compile time because the tables have
// static storage. Each lookup is then one array access instead of a search.
constexpr TokenIndex kPlainStatementsIndex(kPlainStatements);
constexpr TokenIndex kNamedStatementsIndex(kNamedStatements);
constexpr TokenIndex kPositionStatementsIndex(kPositionStatements);
constexpr TokenIndex kValueStatementsIndex(kValueStatements);

// Without a configuration nothing is preloaded, and with sound switched off the preload setting
// has no effect.
bool PreloadSounds()
{
    const GameConfig* config = GetGameConfig();
    return config != nullptr && config->preloadVxsSounds && config->sound;
}

}  // namespace

// A missing "{" is no error: nothing is consumed and the caller gets an empty list, never null. If
// the input ends before "}", ParseStatement meets the end token, which begins no statement, and
// its syntax error ends the loop.
ScriptRef ScriptParser::ParseScript()
{
    auto script = std::make_shared<ScriptStatementList>();
    if (!Accept(T::LBrace)) {
        return script;
    }
    // Holds one state for the open brace until the function is left, also when Stop is thrown.
    Nest braces(*this, 1);
    while (!Accept(T::RBrace)) {
        ParseStatement(*script);
    }
    return script;
}

// An absent script and "{ }" both come back from ParseScript as an empty list, so the count has to
// be checked as well as the handle.
bool ScriptParser::HasStatements(const ScriptRef& script) { return script && script->Count() > 0; }

// Takes over the expression nodes; an empty Expr leaves its slot null. C++ does not fix the order
// in which arguments are evaluated, so a call may contain at most one argument that reads tokens.
// Anything read before it must already be in a local.
void ScriptParser::Emit(ScriptStatementList& list, int32_t kind, Expr e0, Expr e1, int32_t integer, const BUtlString& text)
{
    auto statement = std::make_unique<ScriptStatement>();
    statement->SetKind(kind);
    statement->SetExpression(0, std::move(e0.node));
    statement->SetExpression(1, std::move(e1.node));
    statement->SetArgument(integer);
    statement->SetText(text);
    list.Add(std::move(statement));
}

// Takes the keyword first, then tries the four tables of regular forms; the switch handles
// statements with a grammar of their own. Errors passed to Report let the parse go on, so those
// paths read their whole statement before returning.
void ScriptParser::ParseStatement(ScriptStatementList& list)
{
    Nest statement(*this, 1);
    const ScriptTok token = Peek();
    Take();
    if (const PlainStatement* plain = kPlainStatementsIndex.Find(token)) {
        Emit(list, plain->kind, {}, {}, plain->integer, {});
        return;
    }
    if (const KeywordKind* named = kNamedStatementsIndex.Find(token)) {
        const BUtlString name = String();
        // Only Sound is preloaded here, and the statement is still added below. The engine must
        // exist by now, since its player receives the message.
        if (named->kind == K::kSound && PreloadSounds()) {
            // Loaded while the script is read, so that its first play does not wait.
            PostScriptSound(m_engine->GetPlayer(), BMsgSound::kPreload, name);
        }
        Emit(list, named->kind, {}, {}, 0, name);
        return;
    }
    if (const KeywordKind* positioned = kPositionStatementsIndex.Find(token)) {
        const BUtlString name = String();
        Expect(T::At);
        Expr x = ParseExpression();
        Expect(T::Comma);
        Expr y = ParseExpression();
        Emit(list, positioned->kind, std::move(x), std::move(y), 0, name);
        return;
    }
    if (const KeywordKind* valued = kValueStatementsIndex.Find(token)) {
        // If keeps just its condition. Else and End are plain statements in the same flat list, so
        // no nested script is built here.
        Emit(list, valued->kind, ParseExpression(), {}, 0, {});
        return;
    }
    switch (token) {
    case T::Garbage:
    case T::MixedGarbage: {
        const int32_t kind = token == T::Garbage ? K::kGarbage : K::kMixedGarbage;
        // Without an expression behind it, the garbage of one row.
        Emit(list, kind, StartsExpression(Peek()) ? ParseExpression() : Expr{}, {}, 0, {});
        return;
    }
    case T::Set:
        ParseSet(list);
        return;
    case T::SetBag:
    case T::ResetBag: {
        const BUtlString name = String();
        Expr value;
        if (token == T::SetBag) {
            Expect(T::To);
            value = ParseExpression();
        }
        // The name is looked up while the script is read, so the tetramino must already be
        // defined. The statement stores its index, not its name.
        uint32_t index = 0;
        if (!m_engine->Tetraminos().FindIndex(name, &index)) {
            Report(ScriptParseError::kTetraminoType);
            return;
        }
        Emit(list, token == T::SetBag ? K::kSetBag : K::kResetBag, std::move(value), {}, int32_t(index), {});
        return;
    }
    case T::Sequence: {
        const BUtlString name = String();
        Expect(T::At);
        Emit(list, K::kSequence, ParseExpression(), {}, 0, name);
        return;
    }
    case T::Message:
    case T::Trace: {
        const bool message = token == T::Message;
        if (Peek() == T::String) {
            Emit(list, message ? K::kMessage : K::kTrace, {}, {}, 0, String());
            return;
        }
        // Read into a local first, because the text that follows is read inside the Emit call.
        Expr value = ParseExpression();
        Emit(list, message ? K::kMessageValue : K::kTraceValue, std::move(value), {}, 0, String());
        return;
    }
    case T::LineColor:
        ParseLineColor(list);
        return;
    case T::Kill:
        Expect(T::Mino);
        if (Accept(T::UsingSticky)) {
            Emit(list, K::kKillMinoUsingSticky, {}, {}, 0, {});
        } else if (Accept(T::Using)) {
            String();  // accepted; builds nothing
        } else {
            Emit(list, K::kKillMino, {}, {}, 0, {});
        }
        return;
    case T::MinoIntensity: {
        // The intensity the message carries: 0 Low, 1 Medium, 2 High.
        int32_t level = 0;
        if (Accept(T::Medium)) {
            level = 1;
        } else if (!Accept(T::Low)) {
            // The last choice is expected, not accepted, so any other word is a syntax error.
            Expect(T::High);
            level = 2;
        }
        Emit(list, K::kMinoIntensity, {}, {}, level, {});
        return;
    }
    default:
        SyntaxError();
    }
}

void ScriptParser::ParseSet(ScriptStatementList& list)
{
    if (Accept(T::Ghost)) {
        Expect(T::To);
        Emit(list, K::kSetGhost, ParseExpression(), {}, 0, {});
        return;
    }
    if (Accept(T::Mino)) {
        int32_t kind = K::kSetMino;
        if (Accept(T::UsingSticky)) {
            kind = K::kSetMinoUsingSticky;
        } else if (Accept(T::Using)) {
            // Set Mino Using name To name: accepted; builds nothing.
            String();
            Expect(T::To);
            String();
            return;
        }
        Expect(T::To);
        const BUtlString name = String();
        uint32_t type = 0;
        // Resolved to a type number now, so the statement needs no name later.
        if (!FindMino(name, &type)) {
            Report(ScriptParseError::kTetraminoType);
            return;
        }
        Emit(list, kind, {}, {}, int32_t(type), {});
        return;
    }
    // Stays negative when DigitVariable rejects the digit.
    int32_t variable = -1;
    if (Accept(T::Goal)) {
        variable = int32_t(ScriptVar::kGoal);
    } else if (Peek() == T::D) {
        // D is only peeked at, since DigitVariable reads it itself: D 3 gives kLocalD0 + 3. A
        // value word below is taken first, and DigitVariable goes on from its point.
        variable = DigitVariable(int32_t(ScriptVar::kLocalD0), false);
    } else {
        const DigitWord* word = FindDigitWord(Peek());
        // Mino's values are the definition's, not variables.
        if (word == nullptr || Peek() == T::Mino) {
            SyntaxError();
        }
        Take();
        variable = DigitVariable(word->base, true);
    }
    // Read even when the digit was rejected, so that the next statement starts at the right token.
    Expect(T::To);
    Expr value = ParseExpression();
    // A digit beyond 9 has been reported; such a Set builds nothing.
    if (variable >= 0) {
        Emit(list, K::kSet, std::move(value), {}, variable, {});
    }
}

// Red comes from the caller, because ParseLineColor must read a number before it can tell a colour
// from a row. The closing parenthesis is consumed here.
int32_t ScriptParser::ColourRest(float red)
{
    Expect(T::Comma);
    const float green = Number();
    Expect(T::Comma);
    const float blue = Number();
    Expect(T::RParen);
    return ScriptStatement::PackColour(ScriptTruncate(red), ScriptTruncate(green), ScriptTruncate(blue));
}

void ScriptParser::ParseLineColor(ScriptStatementList& list)
{
    // Line Color (r, g, b), or Line Color e (r, g, b). The row's expression may
    // itself begin with a parenthesis: there a number followed by a comma
    // makes the colour, anything else the row.
    Expr row;
    if (!Accept(T::LParen)) {
        row = ParseExpression();
    } else {
        Nest group(*this, 1);
        Expr inner;
        const bool negative = Accept(T::Minus);
        const ScriptTok first = Peek();
        if (first == T::Integer || first == T::Number) {
            Take();
            // Copied because ColourRest takes further tokens, which replace the current value.
            const float value = first == T::Integer ? float(Value().integer) : Value().number;
            if (Peek() == T::Comma) {
                Emit(list, K::kDefaultLineColor, {}, {}, ColourRest(negative ? -value : value), {});
                return;
            }
            // No comma, so the number starts the row's expression. The minus covers the whole
            // product: in (-2 * 3 + 1) the 2 first grows to 2 * 3, is negated to -6, and the step
            // after this branch adds 1, giving -5.
            inner = Leaf(ScriptCode::kNumber, value);
            if (negative) {
                inner = Node(ScriptCode::kNegate, ParseBinaryFrom(std::move(inner), kMultiplyLevel));
            }
        } else {
            // Same binding as for a number: a leading minus takes in the multiplying operators,
            // and looser ones are left for the next step.
            inner = negative ? Node(ScriptCode::kNegate, ParseBinary(kMultiplyLevel)) : ParseUnary();
        }
        // Continues from the operand already read, since its tokens cannot be given back to the
        // scanner.
        inner = ParseConditionalFrom(ParseBinaryFrom(std::move(inner), kOrLevel));
        Expect(T::RParen);
        // The parenthesis was the row's first operand.
        row = ParseConditionalFrom(ParseBinaryFrom(std::move(inner), kOrLevel));
    }
    // The row is complete, so this parenthesis can only open the colour: in Line Color (2) + 1
    // (255, 0, 0) the row is 3 and red is 255.
    Expect(T::LParen);
    const float red = Number();
    Emit(list, K::kLineColor, std::move(row), {}, ColourRest(red), {});
}
