/*
 * Defines the words of the script language and derives two lookups from them: a printable name for
 * a token, and a byte tree that leads from the accepted spellings of a word to its token. One
 * table row holds a spelling, a token and the rule for which letters may change case. The tree's
 * constructor applies that rule letter by letter, inserts the resulting spellings, and then packs
 * the nodes into flat arrays. Names and tree are both built once, on first use, and are constant
 * afterwards, so a change to the table reaches both without further edits here.
 */
#include "gameplay/script/ScriptKeywords.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace {

using T = ScriptTok;
using C = ScriptKeywordCase;

// The last field is the position mask, which only the Listed rule reads, so the other shorthands
// leave it 0. An Exact word adds a single spelling to the tree.
constexpr ScriptKeyword Ex(const char* s, T t) { return {s, t, C::Exact, 0}; }
// Frees the first letter and those right after a space or a dot. "Stop All Sounds" has three of
// them, hence 2 x 2 x 2 = 8 spellings. The digit in "Set Gravity To 1" also follows a space, but
// is no letter and adds none.
constexpr ScriptKeyword In(const char* s, T t) { return {s, t, C::Initials, 0}; }
// Each letter doubles the number of spellings stored: the five of "TRACE" already give 32, so the
// rule suits short words only.
constexpr ScriptKeyword Any(const char* s, T t) { return {s, t, C::AnyLetter, 0}; }
constexpr ScriptKeyword At(const char* s, T t, uint32_t positions) { return {s, t, C::Listed, positions}; }

// Rows may share a token, as "Game Win" and "Win" do, and then their order counts: the first one
// supplies the printed name, so a full word goes before its abbreviation. If two rows ever gave
// the same text, the earlier would keep it. No row may carry EndOfInput, which the tree uses to
// mark a node where no word ends.
const ScriptKeyword kKeywords[] = {
    // Section and block heads.
    Ex("GeneralInfo", T::GeneralInfo),
    Ex("MinoSticky", T::MinoSticky),
    In("Mino", T::Mino),
    Ex("Tetramino", T::Tetramino),
    Ex("GarbageInfo", T::GarbageInfo),
    In("Sequence", T::Sequence),
    In("Shape", T::Shape),
    In("Pattern", T::Pattern),
    In("Trash", T::Trash),
    In("Level", T::Level),
    Ex("GenerationPhase", T::GenerationPhase),
    Ex("FallingPhase", T::FallingPhase),
    Ex("LockPhase", T::LockPhase),
    Ex("PatternPhase", T::PatternPhase),
    Ex("IteratePhase", T::IteratePhase),
    Ex("EliminatePhase", T::EliminatePhase),
    Ex("SolidifyPhase", T::SolidifyPhase),
    Ex("GravityPhase", T::GravityPhase),
    Ex("CompletionPhase", T::CompletionPhase),
    Ex("EventScripts", T::EventScripts),
    Ex("CustomEvent", T::CustomEvent),
    Ex("MinoList", T::MinoList),
    Ex("PrimaryIterator", T::PrimaryIterator),
    Ex("SecondaryIterator", T::SecondaryIterator),

    // Property words.
    Ex("PlayfieldColumns", T::PlayfieldColumns),
    Ex("PlayfieldRows", T::PlayfieldRows),
    Ex("MaxMovementsPerSecond", T::MaxMovementsPerSecond),
    Ex("MaxRotationsPerSecond", T::MaxRotationsPerSecond),
    Ex("GameType", T::GameType),
    Ex("Levels", T::Levels),
    Ex("Marathon", T::Marathon),
    Ex("RemoveFromBagAfterUse", T::RemoveFromBagAfterUse),
    Ex("NextPieceQueueSize", T::NextPieceQueueSize),
    Ex("NotStickyBetweenPieces", T::NotStickyBetweenPieces),
    Ex("Name", T::Name),
    Ex("Antigravity", T::Antigravity),
    Ex("Tags", T::Tags),
    Ex("AltMino", T::AltMino),
    Ex("AltChance", T::AltChance),
    Ex("MutateMino", T::MutateMino),
    In("D", T::D),
    Ex("NumberInBag", T::NumberInBag),
    Ex("ID", T::ID),
    Ex("Rot0CWOffsetList", T::Rot0CWOffsetList),
    Ex("Rot90CWOffsetList", T::Rot90CWOffsetList),
    Ex("Rot180CWOffsetList", T::Rot180CWOffsetList),
    Ex("Rot270CWOffsetList", T::Rot270CWOffsetList),
    Ex("NormalMino", T::NormalMino),
    Ex("NormalCount", T::NormalCount),
    Ex("SpecialMino", T::SpecialMino),
    Ex("SpecialCount", T::SpecialCount),
    Ex("TetraminoList", T::TetraminoList),
    Ex("Hotspot", T::Hotspot),
    Ex("ShapeCoords", T::ShapeCoords),
    Ex("Triggered", T::Triggered),
    Ex("Method", T::Method),
    Ex("Search", T::Search),
    Ex("SearchType", T::SearchType),
    Ex("SearchCount", T::SearchCount),
    Ex("ShapeName", T::ShapeName),
    Ex("Horizontal", T::Horizontal),
    Ex("Vertical", T::Vertical),
    Ex("DiagNESW", T::DiagNESW),
    Ex("DiagNWSE", T::DiagNWSE),
    Ex("FloodFill4D", T::FloodFill4D),
    Ex("FloodFill8D", T::FloodFill8D),
    In("Ribbon", T::Ribbon),
    Ex("PatternPieceCount", T::PatternPieceCount),
    In("Height", T::Height),
    Ex("LevelTrash", T::LevelTrash),
    Ex("GenerationTime", T::GenerationTime),
    Ex("PieceStartingLocation", T::PieceStartingLocation),
    Ex("PiecesFallSmoothly", T::PiecesFallSmoothly),
    Ex("FallSpeed", T::FallSpeed),
    Ex("SoftDropSpeed", T::SoftDropSpeed),
    Ex("HardDropSpeed", T::HardDropSpeed),
    Ex("MoveTolerance", T::MoveTolerance),
    Ex("MovementRestartsClock", T::MovementRestartsClock),
    Ex("Duration", T::Duration),
    Ex("IteratorExpression", T::IteratorExpression),
    Ex("IteratorTags", T::IteratorTags),
    Ex("DontCollapseEmptyLines", T::DontCollapseEmptyLines),
    Ex("GravityEnabled", T::GravityEnabled),
    Ex("TriggerType", T::TriggerType),
    Ex("Manual", T::Manual),
    Ex("GameTime", T::GameTime),
    Ex("LevelTime", T::LevelTime),
    Ex("Script", T::Script),

    // Script-slot words.
    Ex("PatternBeginScript", T::PatternBeginScript),
    Ex("PatternMinoScript", T::PatternMinoScript),
    Ex("PatternEndScript", T::PatternEndScript),
    Ex("LevelStartScript", T::LevelStartScript),
    Ex("LevelEndScript", T::LevelEndScript),
    Ex("GenerationBeginScript", T::GenerationBeginScript),
    Ex("GenerationEndScript", T::GenerationEndScript),
    Ex("FallingBeginScript", T::FallingBeginScript),
    Ex("FallingEndScript", T::FallingEndScript),
    Ex("LockBeginScript", T::LockBeginScript),
    Ex("LockEndScript", T::LockEndScript),
    Ex("IterateBeginScript", T::IterateBeginScript),
    Ex("IterateEndScript", T::IterateEndScript),
    Ex("MinoIteratorScript", T::MinoIteratorScript),
    Ex("EliminateBeginScript", T::EliminateBeginScript),
    Ex("LineCollapsedScript", T::LineCollapsedScript),
    Ex("StartFallingScript", T::StartFallingScript),
    Ex("GroupLandedScript", T::GroupLandedScript),
    Ex("EliminateEndScript", T::EliminateEndScript),
    Ex("SolidifyBeginScript", T::SolidifyBeginScript),
    Ex("SolidifyEndScript", T::SolidifyEndScript),
    Ex("GravityBeginScript", T::GravityBeginScript),
    Ex("GravityEndScript", T::GravityEndScript),
    Ex("CompletionBeginScript", T::CompletionBeginScript),
    Ex("CompletionEndScript", T::CompletionEndScript),
    Ex("GameStartScript", T::GameStartScript),
    Ex("MinosPushedOffTopScript", T::MinosPushedOffTopScript),
    Ex("PieceGenerationScript", T::PieceGenerationScript),
    Ex("MoveSuccessfulScript", T::MoveSuccessfulScript),
    Ex("MoveFailedScript", T::MoveFailedScript),
    Ex("RotateSuccessfulScript", T::RotateSuccessfulScript),
    Ex("RotateFailedScript", T::RotateFailedScript),
    Ex("HardDropStartScript", T::HardDropStartScript),
    Ex("HardDropStepScript", T::HardDropStepScript),
    Ex("SoftDropStartScript", T::SoftDropStartScript),
    Ex("SoftDropStepScript", T::SoftDropStepScript),
    Ex("FallStepScript", T::FallStepScript),
    Ex("TouchdownScript", T::TouchdownScript),
    Ex("LockdownScript", T::LockdownScript),
    Ex("GameSecondScript", T::GameSecondScript),
    Ex("LevelSecondScript", T::LevelSecondScript),

    // Statement words.
    In("If", T::If),
    In("Else", T::Else),
    In("End", T::End),
    In("Exit", T::Exit),
    In("Set", T::Set),
    In("To", T::To),
    In("At", T::At),
    In("Using", T::Using),
    In("Using Sticky", T::UsingSticky),
    In("Next Level", T::NextLevel),
    In("Game Win", T::GameWin),
    In("Win", T::GameWin),
    In("Game Lose", T::GameLose),
    In("Lose", T::GameLose),
    In("Score Reset", T::ScoreReset),
    In("Set Bag", T::SetBag),
    In("Reset Bag", T::ResetBag),
    In("Mix Garbage", T::MixGarbage),
    In("Garbage", T::Garbage),
    In("Mixed Garbage", T::MixedGarbage),
    At("IPattern", T::IPattern, 0x3),
    In("Kill", T::Kill),
    In("Sound", T::Sound),
    In("Looping Sound", T::LoopingSound),
    In("Stop Sound", T::StopSound),
    In("Stop All Sounds", T::StopAllSounds),
    In("Preload Sound", T::PreloadSound),
    In("Unload Sound", T::UnloadSound),
    In("Unload All Sounds", T::UnloadAllSounds),
    In("Shuffle", T::Shuffle),
    In("Rotate Up", T::RotateUp),
    In("Rotate Down", T::RotateDown),
    In("Rotate Left", T::RotateLeft),
    In("Rotate Right", T::RotateRight),
    In("Shift Up", T::ShiftUp),
    In("Shift Down", T::ShiftDown),
    In("Shift Left", T::ShiftLeft),
    In("Shift Right", T::ShiftRight),
    In("Set Pattern T0 1", T::SetPatternT01),
    In("Set Pattern T0 0", T::SetPatternT00),
    In("Set Gravity To 1", T::SetGravityTo1),
    In("Set Gravity To 0", T::SetGravityTo0),
    In("Mino Mood", T::MinoMood),
    In("Mino Intensity", T::MinoIntensity),
    In("Low", T::Low),
    In("Medium", T::Medium),
    In("High", T::High),
    In("Send", T::Send),
    In("Event", T::Event),
    Any("TRACE", T::Trace),
    In("Dump Grid", T::DumpGrid),
    In("Touch", T::Touch),
    In("Solidify", T::Solidify),
    In("Mutate Mino", T::MutateMinoStatement),
    In("Ghost", T::Ghost),
    In("Message", T::Message),
    In("Line Color", T::LineColor),
    In("Line Color Clear", T::LineColorClear),

    // Value words.
    In("Global", T::Global),
    In("Phase", T::Phase),
    At("PH", T::Phase, 0x3),
    In("Player", T::Player),
    At("PL", T::Player, 0x3),
    In("Playfield", T::Playfield),
    At("PF", T::Playfield, 0x3),
    In("Statistics0", T::Statistics0),
    At("ST0", T::Statistics0, 0x3),
    In("Statistics1", T::Statistics1),
    At("ST1", T::Statistics1, 0x3),
    In("Statistics2", T::Statistics2),
    At("ST2", T::Statistics2, 0x3),
    In("Result", T::Result),
    In("X", T::X),
    In("Lines", T::Lines),
    In("Score", T::Score),
    In("Cascades", T::Cascades),
    In("Goal", T::Goal),
    In("Gain", T::Gain),
    In("Spin", T::Spin),
    In("Rank", T::Rank),
    In("Game Time", T::GameTimeValue),
    In("Level Time", T::LevelTimeValue),
    In("Mino.X", T::MinoX),
    In("Mino.Y", T::MinoY),
    At("Mino.ID", T::MinoID, 0x1 | 0x20 | 0x40),
    In("Piece.X", T::PieceX),
    In("Piece.Y", T::PieceY),
    In("Piece.Dir", T::PieceDir),
    At("Piece.ID", T::PieceID, 0x1 | 0x40 | 0x80),
};

struct OtherName {
    ScriptTok token;
    const char* name;
};

// None of these tokens has a row in kKeywords. One that stood in both tables would print the name
// given here.
const OtherName kOtherNames[] = {
    {T::EndOfInput, "end of input"},
    {T::Integer, "integer"},
    {T::Number, "number"},
    {T::String, "string"},
    {T::GarbageLine, "Garbage (end of line)"},
    {T::MixedGarbageLine, "Mixed Garbage (end of line)"},
    {T::LBrace, "{"},
    {T::RBrace, "}"},
    {T::Colon, ":"},
    {T::Comma, ","},
    {T::LParen, "("},
    {T::RParen, ")"},
    {T::Question, "?"},
    {T::Dot, "."},
    {T::Minus, "-"},
    {T::Bang, "!"},
    {T::Hash, "#"},
    {T::AtSign, "@"},
    {T::Star, "*"},
    {T::Slash, "/"},
    {T::Backslash, "\\"},
    {T::Percent, "%"},
    {T::Caret, "^"},
    {T::Plus, "+"},
    {T::Less, "<"},
    {T::Greater, ">"},
    {T::LessEqual, "<="},
    {T::GreaterEqual, ">="},
    {T::Equal, "="},
    {T::NotEqual, "!="},
    {T::Amp, "&"},
    {T::Bar, "|"},
};

}  // namespace

// Answers by position alone and may say true for a space or a digit, so the caller has to check
// for a letter itself. The position must lie within the spelling, because the Initials rule reads
// the character before it.
bool ScriptKeyword::EitherCaseAt(uint32_t position) const
{
    switch (rule) {
    case ScriptKeywordCase::Exact:
        return false;
    case ScriptKeywordCase::AnyLetter:
        return true;
    case ScriptKeywordCase::Initials:
        // Position 0 is tested first, which keeps position - 1 from wrapping around. In "Mino.X"
        // this accepts index 0 and, after the dot, index 5.
        return position == 0 || spelling[position - 1] == ' ' || spelling[position - 1] == '.';
    case ScriptKeywordCase::Listed:
        // The mask has 32 bits and a shift by 32 or more is undefined, so later positions count as
        // fixed.
        return position < 32 && (anyCaseAt & (1u << position)) != 0;
    }
    return false;
}

// A view of the static table in its written order; it stays valid for the life of the program.
std::span<const ScriptKeyword> GetScriptKeywords()
{
    return kKeywords;
}

// The result is a string constant or a pointer into the static tables, so it needs no freeing and
// does not expire.
const char* GetScriptTokenName(ScriptTok token)
{
    static const std::array<const char*, size_t(ScriptTok::Count)> names = [] {
        std::array<const char*, size_t(ScriptTok::Count)> table{};
        // These names go in first, because the keyword pass below fills only the slots that are
        // still null.
        for (const OtherName& other : kOtherNames) {
            table[size_t(other.token)] = other.name;
        }
        for (const ScriptKeyword& keyword : kKeywords) {
            // Keeps the first spelling of a shared token: GameWin is named "Game Win", and the
            // later "Win" does not replace it.
            if (table[size_t(keyword.token)] == nullptr) {
                table[size_t(keyword.token)] = keyword.spelling;
            }
        }
        return table;
    }();
    const size_t index = size_t(token);
    // The bounds test comes before the array access, so Count itself or a value beyond it gets the
    // fallback, as does a token that neither table names.
    return index < names.size() && names[index] != nullptr ? names[index] : "unknown token";
}

ScriptKeywordTree::ScriptKeywordTree()
{
    // Built with a list of children per node, then laid out with each node's
    // edges side by side.
    std::vector<std::vector<std::pair<uint8_t, uint32_t>>> children(1);
    // Runs parallel to children, with node 0 as the root. EndOfInput means that no keyword ends at
    // the node.
    std::vector<ScriptTok> tokens(1, ScriptTok::EndOfInput);
    // Returns the node reached from node by byte, adding it if there is none yet. Words with a
    // common beginning therefore share nodes: "Set Bag" continues from the node where "Set" ends.
    auto child = [&](uint32_t node, uint8_t byte) {
        for (const auto& [b, next] : children[node]) {
            if (b == byte) {
                return next;
            }
        }
        const auto next = uint32_t(children.size());
        // The edge is stored before children grows, since growing may move the inner lists; for
        // the same reason no reference to one is held across the next line.
        children[node].emplace_back(byte, next);
        children.emplace_back();
        tokens.push_back(ScriptTok::EndOfInput);
        return next;
    };
    for (const ScriptKeyword& keyword : kKeywords) {
        const size_t length = std::strlen(keyword.spelling);
        std::vector<size_t> eitherCase;
        for (size_t i = 0; i < length; ++i) {
            const char c = keyword.spelling[i];
            // Only ASCII letters qualify, because the case flip below would turn a digit or a
            // space into a different character.
            if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && keyword.EitherCaseAt(uint32_t(i))) {
                eitherCase.push_back(i);
            }
        }
        // Counts through all case combinations, one bit per free letter; form 0 is the table's own
        // spelling. "Game Win" has free letters at 0 and 5, so form 1 is "game Win", form 2 "Game
        // win" and form 3 "game win". With no free letter the loop runs once. A word must stay
        // below 32 free letters for the shift to be defined.
        for (uint32_t form = 0; form < (1u << eitherCase.size()); ++form) {
            std::string text(keyword.spelling, length);
            for (size_t bit = 0; bit < eitherCase.size(); ++bit) {
                if ((form & (1u << bit)) != 0) {
                    // Upper and lower case differ in this one bit in ASCII: 'G' is 0x47 and 'g' is
                    // 0x67.
                    text[eitherCase[bit]] = char(text[eitherCase[bit]] ^ 0x20);
                }
            }
            uint32_t node = 0;
            for (const char c : text) {
                node = child(node, uint8_t(c));
            }
            // The first keyword to reach a node keeps it. The node may also have children, as the
            // end of "Using" does on the way to "Using Sticky".
            if (tokens[node] == ScriptTok::EndOfInput) {
                tokens[node] = keyword.token;
            }
        }
    }
    // Classes for the bytes that keywords use, in order of first use.
    uint32_t classes = 1;
    for (const auto& edges : children) {
        for (const auto& [byte, next] : edges) {
            // Numbering starts at 1, which leaves class 0 for bytes that no keyword contains. Once
            // classes reaches kClasses, further bytes stay at 0 too, and the count no longer tells
            // whether any were left out; the row test below then gives up rows altogether.
            if (m_class[byte] == 0 && classes < kClasses) {
                m_class[byte] = uint8_t(classes++);
            }
        }
    }
    // Nodes keep their numbers from the building stage, so the child indexes stored in the edges
    // stay valid.
    m_nodes.resize(children.size());
    for (uint32_t node = 0; node < children.size(); ++node) {
        Node& n = m_nodes[node];
        // Taken before this node's edges are appended, so they occupy edgeCount entries from here
        // on, at the same indexes in m_edgeBytes and m_edgeChildren.
        n.firstEdge = uint32_t(m_edgeBytes.size());
        n.edgeCount = uint16_t(children[node].size());
        n.token = tokens[node];
        for (const auto& [byte, next] : children[node]) {
            m_edgeBytes.push_back(byte);
            m_edgeChildren.push_back(next);
        }
        // The root has its own table. With more bytes than classes some would
        // have no place in a row: then every node searches its edges.
        const bool everyByteClassed = classes < kClasses;
        // A row costs kClasses entries, so only nodes with more than kMostEdgesSearched edges get
        // one. The last condition keeps row numbers below kNoRow, so that no real row can be
        // mistaken for that marker.
        if (node != 0 && children[node].size() > kMostEdgesSearched && everyByteClassed &&
            m_rows.size() / kClasses < kNoRow) {
            // The number of rows so far is the new row's index: with two present it becomes row 2
            // and starts at entry 2 * kClasses.
            n.row = uint16_t(m_rows.size() / kClasses);
            // Zero can stand for "no child" because the root, node 0, is never anyone's child.
            // Column 0 stays zero, as the bytes of all edges have a class of at least 1 here.
            m_rows.resize(m_rows.size() + kClasses, 0);
            for (const auto& [byte, next] : children[node]) {
                m_rows[size_t(n.row) * kClasses + m_class[byte]] = next;
            }
        }
    }
    // Indexed by the byte itself rather than its class, so the first step from the root works even
    // when the classes have run out.
    for (const auto& [byte, next] : children[0]) {
        m_start[byte] = next;
    }
}

// The first call builds the tree and later ones share it; the language makes that first
// construction safe when several threads arrive at once.
const ScriptKeywordTree& ScriptKeywordTree::Get()
{
    static const ScriptKeywordTree tree;
    return tree;
}
