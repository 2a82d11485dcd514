/*
 * Recursive descent over the token stream: Run walks the sections in one fixed order, and the
 * section methods write what they read straight into the engine as they go. GeneralInfo has to
 * come first, because CreateEngine sets the m_engine that the later sections use without a test.
 * Names are looked up among the records made so far, so minos stand before tetraminos, garbage and
 * trash, and tetraminos before sequences. A bad value is passed to Report and the parse goes on
 * with a substitute or without the entry; a syntax error or too deep a nesting throws Stop and
 * ends the parse, leaving in the engine what was stored until then.
 */
#include "gameplay/script/ScriptParser.h"

#include <algorithm>

#include "foundation/BUtlLog.h"
#include "gameplay/engine/EngineEvents.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptParserImpl.h"
#include "gameplay/script/ScriptStore.h"

namespace {

using T = ScriptTok;

// The largest playfield side a byte holds.
constexpr uint32_t kMaxFieldSize = 255;
constexpr uint32_t kMillisecondsPerSecond = 1000;

struct EventLine {
    ScriptTok token;
    uint32_t number;
};

// The lines an EventScripts block may hold, with their script numbers.
constexpr EventLine kEventLines[] = {
    {T::GameStartScript, EngineEvent::kGameStart},
    {T::MinosPushedOffTopScript, 1},
    {T::LevelStartScript, EngineEvent::kLevelStart},
    {T::LevelEndScript, EngineEvent::kLevelEnd},
    {T::PieceGenerationScript, EngineEvent::kPieceGeneration},
    {T::MoveSuccessfulScript, EngineEvent::kMoveSuccessful},
    {T::MoveFailedScript, EngineEvent::kMoveFailed},
    {T::RotateSuccessfulScript, EngineEvent::kRotateSuccessful},
    {T::RotateFailedScript, EngineEvent::kRotateFailed},
    {T::HardDropStartScript, EngineEvent::kHardDropStart},
    {T::HardDropStepScript, EngineEvent::kHardDropStep},
    {T::SoftDropStartScript, EngineEvent::kSoftDropStart},
    {T::SoftDropStepScript, EngineEvent::kSoftDropStep},
    {T::FallStepScript, EngineEvent::kFallStep},
    {T::TouchdownScript, EngineEvent::kTouchdown},
    {T::LockdownScript, EngineEvent::kLockdown},
    {T::GameSecondScript, EngineEvent::kGameSecond},
    {T::LevelSecondScript, EngineEvent::kLevelSecond},
};

struct SearchTypeWord {
    ScriptTok token;
    PatternSearchType type;
};

// PatternSearchType::Shape has no word here: ParsePattern sets it in the branch of the Shape
// method, which reads no SearchType.
constexpr SearchTypeWord kSearchTypes[] = {
    {T::Horizontal, PatternSearchType::Horizontal}, {T::Vertical, PatternSearchType::Vertical},
    {T::DiagNESW, PatternSearchType::DiagNESW},     {T::DiagNWSE, PatternSearchType::DiagNWSE},
    {T::FloodFill4D, PatternSearchType::FloodFill4D}, {T::FloodFill8D, PatternSearchType::FloodFill8D},
    {T::Ribbon, PatternSearchType::Ribbon},
};

// Both indexes are built at compile time. Find gives a pointer into the table, or null for a token
// that is not in it, and the callers use that null to leave a loop or raise a syntax error.
constexpr TokenIndex kEventLineIndex(kEventLines);
constexpr TokenIndex kSearchTypeIndex(kSearchTypes);

}  // namespace

// The current listener is looked up once and may be null. The parser then holds the engine itself,
// and lets go of it when it is destroyed at the return.
int32_t ScriptParse(ScriptStore& store)
{
    ScriptParser parser(store, TEManagerListener::GetCurrent());
    return parser.Run();
}

ScriptParser::ScriptParser(ScriptStore& store, TEManagerListener* listener)
    : m_store(store), m_scanner(store.GetScanner()), m_listener(listener)
{}

ScriptParser::~ScriptParser() = default;

// Reported values do not change the result, so 0 can follow several reports. Stop is the one
// exception caught here; another, such as a failed allocation, passes on to the caller.
int32_t ScriptParser::Run()
{
    try {
        ParseScriptFile();
    } catch (const Stop&) {
        return 1;
    }
    return 0;
}

// --- tokens ---------------------------------------------------------------------

ScriptParser::Nest::Nest(ScriptParser& parser, uint32_t states) : m_parser(parser), m_states(states)
{
    // The states are added before the test, and a total equal to the limit still passes. With 499
    // in use, a prefix operator of 1 state makes 500 and goes on, while a Block of 2 makes 501 and
    // stops the parse.
    m_parser.m_states += states;
    if (m_parser.m_states > kScriptParserStackLimit) {
        m_parser.Report(ScriptParseError::kStackOverflow);
        throw Stop{};
    }
}

ScriptParser::Nest::~Nest() { m_parser.m_states -= m_states; }

// The two states stand for the keyword and its brace, and are counted before either token is read.
// If a token is missing, the throw leaves this constructor but the finished Nest base is still
// destroyed, which gives the states back.
ScriptParser::Block::Block(ScriptParser& parser, ScriptTok keyword) : Nest(parser, 2), m_owner(parser)
{
    m_owner.Expect(keyword);
    m_owner.Expect(T::LBrace);
}

// The closing brace has its own method because a mismatch throws, which a destructor must not do
// while Stop is unwinding. The destructor only returns the states, so a section that forgets Close
// would leave its brace unread.
void ScriptParser::Block::Close() { m_owner.Expect(T::RBrace); }

// Does not return. Number and ParsePattern depend on this: after the call they would go on with no
// value read, or with a null table entry.
void ScriptParser::SyntaxError()
{
    Report(ScriptParseError::kSyntax);
    throw Stop{};
}

void ScriptParser::Report(const char* message) { m_store.ReportParseError(message, m_scanner.GetTokenText()); }

// --- values ---------------------------------------------------------------------------

uint32_t ScriptParser::Integer()
{
    Expect(T::Integer);
    // No minus is accepted here, in contrast to Number, so places that read an Integer take
    // unsigned literals only.
    return uint32_t(Value().integer);
}

// Takes one optional minus and then a literal of either kind. An integer literal is converted to
// float, which is exact up to 16777216; 16777217 already comes back as 16777216.
float ScriptParser::Number()
{
    const bool negative = Accept(T::Minus);
    float value = 0.0f;
    if (Accept(T::Integer)) {
        value = float(Value().integer);
    } else if (Accept(T::Number)) {
        value = Value().number;
    } else {
        SyntaxError();
    }
    return negative ? -value : value;
}

BUtlString ScriptParser::String()
{
    Expect(T::String);
    return BUtlString(Value().text);
}

uint32_t ScriptParser::IntegerAfter(ScriptTok keyword)
{
    Expect(keyword);
    return Integer();
}

BUtlString ScriptParser::StringAfter(ScriptTok keyword)
{
    Expect(keyword);
    return String();
}

// The first value has to be an unsigned integer, while the later ones go through Number and may
// have a sign or a fraction. So "5, -2" is a list, and "-2, 5" is a syntax error.
std::vector<int32_t> ScriptParser::IntegerList()
{
    std::vector<int32_t> values{int32_t(Integer())};
    while (Accept(T::Comma)) {
        values.push_back(ScriptTruncate(Number()));
    }
    return values;
}

// Stricter than IntegerList: the values after the commas must be unsigned integers too.
std::vector<uint32_t> ScriptParser::TagList()
{
    std::vector<uint32_t> tags{Integer()};
    while (Accept(T::Comma)) {
        tags.push_back(Integer());
    }
    return tags;
}

// Reads at least one pair; an empty list is a syntax error at the missing parenthesis.
std::vector<ScriptParser::Pair> ScriptParser::PairList()
{
    std::vector<Pair> pairs;
    do {
        pairs.push_back(NumberPair());
    } while (Accept(T::Comma));
    return pairs;
}

// Used for offsets and cells, which may be negative. The result wraps at the signed byte: 127
// stays, 128 becomes -128.
ScriptParser::Pair ScriptParser::NumberPair()
{
    Expect(T::LParen);
    const float x = Number();
    Expect(T::Comma);
    const float y = Number();
    Expect(T::RParen);
    // Each kept in a signed byte.
    return {int8_t(ScriptTruncate(x)), int8_t(ScriptTruncate(y))};
}

// For coordinates without a sign. They travel in the signed bytes of Pair, so a caller has to cast
// them back to uint8_t: 200 is held as -56 and read again as 200. Just the low byte is kept, so
// 256 becomes 0.
ScriptParser::Pair ScriptParser::BytePair()
{
    const uint32_t x = IntegerAfter(T::LParen);
    const uint32_t y = IntegerAfter(T::Comma);
    Expect(T::RParen);
    return {int8_t(uint8_t(x)), int8_t(uint8_t(y))};
}

// Tags share 32 bits by their remainder: 3 and 35 both set bit 3. A negative tag wraps to unsigned
// first, so -1 sets bit 31. Repeated tags change nothing.
uint32_t ScriptParser::TagMask(const std::vector<int32_t>& tags) const
{
    uint32_t mask = 0;
    for (const int32_t tag : tags) {
        mask |= 1u << (uint32_t(tag) % 32);
    }
    return mask;
}

// The answer to a miss is left to the callers: ParseTetramino keeps the entry with type 0, while
// ParseGarbageInfo and ParseTrash drop it.
bool ScriptParser::FindMino(const BUtlString& name, uint32_t* type) const { return m_engine->Minos().FindType(name, type); }

// --- the sections -------------------------------------------------------------------------

void ScriptParser::ParseScriptFile()
{
    // One state lies under the whole parse, so the sections have 499 of the 500 to nest in.
    Nest file(*this, 1);
    ParseGeneralInfo();
    ParseMinoSticky();
    // The do loops ask for at least one Mino, Tetramino and Pattern, while the sections in while
    // loops may be left out. Since the order is fixed, a Mino block after the first Tetramino is a
    // syntax error.
    do {
        ParseMino();
    } while (Peek() == T::Mino);
    do {
        ParseTetramino();
    } while (Peek() == T::Tetramino);
    if (Peek() == T::GarbageInfo) {
        ParseGarbageInfo();
    }
    while (Peek() == T::Sequence) {
        ParseSequence();
    }
    while (Peek() == T::Shape) {
        ParseShape();
    }
    do {
        ParsePattern();
    } while (Peek() == T::Pattern);
    while (Peek() == T::Trash) {
        ParseTrash();
    }
    while (Peek() == T::Level) {
        ParseLevel();
    }
    ParsePhases();
    ParseEventScripts();
    while (Peek() == T::CustomEvent) {
        ParseCustomEvent();
    }
    // Anything left after the last CustomEvent fails here, although the engine has been filled
    // completely by then.
    Expect(T::EndOfInput);
    GetLog()->Printf("Vorlix Game Definition file parses ok!\n");
}

void ScriptParser::ParseGeneralInfo()
{
    Block block(*this, T::GeneralInfo);
    const uint32_t columns = IntegerAfter(T::PlayfieldColumns);
    const uint32_t rows = IntegerAfter(T::PlayfieldRows);
    const uint32_t moves = IntegerAfter(T::MaxMovementsPerSecond);
    const uint32_t rotations = IntegerAfter(T::MaxRotationsPerSecond);
    // The four numbers are read ahead because the engine's constructor and the repeat intervals
    // need them. The settings below can be stored only after this call.
    CreateEngine(columns, rows, moves, rotations);

    Expect(T::GameType);
    if (Accept(T::Levels)) {
        m_engine->SetLevelsGame(true);
    } else {
        Expect(T::Marathon);
        m_engine->SetLevelsGame(false);
    }
    // A flag word carries no value: its presence means true and its absence false. The flags in
    // the phase blocks are read in the same way.
    m_engine->Queue().SetRemoveFromBag(Accept(T::RemoveFromBagAfterUse));
    // A size below 1 is the queue's own to report.
    m_engine->Queue().SetQueueSize(int32_t(CheckedCount(IntegerAfter(T::NextPieceQueueSize), kScriptMaxQueueSize)));
    block.Close();
}

// The parse goes on with the nearest size allowed: 0 becomes 1 and 300 becomes 255, with one
// report for each.
uint8_t ScriptParser::CheckedSize(uint32_t value)
{
    // A byte keeps the size: outside 1 to 255 it is brought back in.
    if (value >= 1 && value <= kMaxFieldSize) {
        return uint8_t(value);
    }
    Report(ScriptParseError::kPropertyValue);
    return value < 1 ? 1 : uint8_t(kMaxFieldSize);
}

// Bounds the value from above only, and the limit itself passes. Both limits in use, 1000 and
// 65535, fit an int32_t, so the casts of the callers cannot turn negative.
uint32_t ScriptParser::CheckedCount(uint32_t value, uint32_t limit)
{
    if (value <= limit) {
        return value;
    }
    Report(ScriptParseError::kPropertyValue);
    return limit;
}

// Turns a rate into whole milliseconds: 30 per second gives 1000 / 30 = 33. A rate above 1000
// divides to 0, and such small quotients are held to kMinRepeatInterval.
uint32_t ScriptParser::RepeatInterval(uint32_t perSecond)
{
    // A rate divides the second: 0 is taken as 1.
    if (perSecond == 0) {
        Report(ScriptParseError::kPropertyValue);
        perSecond = 1;
    }
    return std::max(kMillisecondsPerSecond / perSecond, TEManagerListener::kMinRepeatInterval);
}

void ScriptParser::CreateEngine(uint32_t columns, uint32_t rows, uint32_t moves, uint32_t rotations)
{
    const uint8_t fieldColumns = CheckedSize(columns);
    const uint8_t fieldRows = CheckedSize(rows);
    const uint32_t moveInterval = RepeatInterval(moves);
    const uint32_t rotateInterval = RepeatInterval(rotations);
    const uint8_t player = m_listener != nullptr ? m_listener->GetPlayer() : 0;
    auto engine = std::make_unique<Tengine>(fieldColumns, fieldRows, player);
    // The plain pointer must be taken before the move below, after which the local unique_ptr is
    // empty. It does not own the engine.
    m_engine = engine.get();
    // With a listener the engine is handed over and stays after the parse. Without one,
    // m_ownEngine keeps it alive for the remaining sections, and the repeat intervals are checked
    // but not used.
    if (m_listener != nullptr) {
        m_listener->SetEngine(std::move(engine));
        m_listener->SetRepeatIntervals(moveInterval, rotateInterval);
    } else {
        m_ownEngine = std::move(engine);
    }
    // Runs after both branches, when the engine has its owner and the listener, if there is one,
    // has its intervals.
    m_engine->PostSetup();
}

void ScriptParser::ParseMinoSticky()
{
    Block block(*this, T::MinoSticky);
    // The word is a negative one, so its presence switches the setting off.
    m_engine->SetStickyBetweenPieces(!Accept(T::NotStickyBetweenPieces));
    // A line such as "3 : 4, 5" makes the calls (3, 4) and (3, 5). A list ends where no comma
    // follows, and a further integer then begins the next line. At least one line is needed.
    do {
        const uint32_t tag = Integer();
        Expect(T::Colon);
        for (const int32_t other : IntegerList()) {
            // Only tags 0 to 31 have sticky masks.
            if (!m_engine->Minos().MakeSticky(tag, uint32_t(other))) {
                Report(ScriptParseError::kPropertyValue);
            }
        }
    } while (Peek() == T::Integer);
    block.Close();
}

void ScriptParser::ParseMino()
{
    Block block(*this, T::Mino);
    const BUtlString name = StringAfter(T::Name);
    MinoList& minos = m_engine->Minos();
    // The type exists from here on, and the rest of the block adds to it by this index. The
    // Antigravity word is consumed inside the argument list, so it must stand directly after the
    // name.
    const uint32_t type = minos.Create(name, Accept(T::Antigravity));
    Expect(T::Tags);
    for (const uint32_t tag : TagList()) {
        minos.AddTag(type, tag);
    }
    // The alternative and the mutation are passed on as names without a FindMino, so the parser
    // itself does not ask that the other mino be defined earlier.
    if (Accept(T::AltMino)) {
        const BUtlString alternative = String();
        Expect(T::AltChance);
        minos.SetAlternative(type, alternative, Integer());
    }
    if (Accept(T::MutateMino)) {
        minos.SetMutation(type, String());
    }
    while (Accept(T::D)) {
        const uint32_t n = Integer();
        // The value is read before the index is judged. A line with a bad index is thus consumed
        // whole, and the loop finds the next D where it expects it.
        const float value = Number();
        // A mino has the values D0 to D9 only.
        if (!minos.SetValue(type, n, value)) {
            Report(ScriptParseError::kPropertyValue);
        }
    }
    block.Close();
}

void ScriptParser::ParseTetramino()
{
    Block block(*this, T::Tetramino);
    const BUtlString name = StringAfter(T::Name);
    const uint32_t bagCount = CheckedCount(IntegerAfter(T::NumberInBag), kScriptMaxBagCount);
    const uint32_t identifier = IntegerAfter(T::ID);
    TetraminoList& tetraminos = m_engine->Tetraminos();
    const uint32_t index = tetraminos.Create(name, int32_t(bagCount), int32_t(identifier));

    // This inner brace pair is matched by hand and not by a Block, so it adds nothing to the
    // nesting count. The list may be empty.
    Expect(T::MinoList);
    Expect(T::LBrace);
    while (Peek() == T::String) {
        const BUtlString minoName = String();
        const Pair at = NumberPair();
        uint32_t type = 0;
        if (!FindMino(minoName, &type)) {
            // The entry stays, of the first mino type.
            Report(ScriptParseError::kMinoName);
            type = 0;
        }
        tetraminos.AddMino(index, at.x, at.y, type);
    }
    Expect(T::RBrace);

    // The position in the array is the rotation number, so this order has to agree with the
    // rotation argument of AddOffset. The script must give the lists in the same order, with at
    // least one offset in each.
    const ScriptTok offsetLists[TetraminoDefinition::kRotations] = {T::Rot0CWOffsetList, T::Rot90CWOffsetList,
                                                                    T::Rot180CWOffsetList, T::Rot270CWOffsetList};
    for (uint32_t rotation = 0; rotation < TetraminoDefinition::kRotations; ++rotation) {
        Expect(offsetLists[rotation]);
        for (const Pair& offset : PairList()) {
            tetraminos.AddOffset(index, rotation, offset.x, offset.y);
        }
    }
    block.Close();
}

void ScriptParser::ParseGarbageInfo()
{
    Block block(*this, T::GarbageInfo);
    Grid& grid = m_engine->GetGrid();
    // One row for each kind of garbage: its two keywords, the report for an unknown mino and the
    // Grid setter. The loop follows the rows, so either kind may be missing, but the special one
    // cannot stand before the normal one.
    const struct {
        ScriptTok mino;
        ScriptTok count;
        const char* unknown;
        void (Grid::*set)(int32_t, ScriptExpressionRef);
    } kinds[] = {{T::NormalMino, T::NormalCount, ScriptParseError::kNormalGarbage, &Grid::SetNormalGarbage},
                 {T::SpecialMino, T::SpecialCount, ScriptParseError::kSpecialGarbage, &Grid::SetSpecialGarbage}};
    for (const auto& kind : kinds) {
        if (!Accept(kind.mino)) {
            continue;
        }
        const BUtlString name = String();
        Expect(kind.count);
        // The count is parsed before the name is looked up. With an unknown mino the expression is
        // dropped, but its tokens are gone and the next keyword is read correctly.
        Expr count = ParseExpression();
        uint32_t type = 0;
        if (FindMino(name, &type)) {
            (grid.*kind.set)(int32_t(type), Share(std::move(count)));
        } else {
            Report(kind.unknown);
        }
    }
    block.Close();
}

void ScriptParser::ParseSequence()
{
    Block block(*this, T::Sequence);
    const BUtlString name = StringAfter(T::Name);
    // The names below are appended to the engine's own list through this reference.
    std::vector<uint32_t>& sequence = m_engine->Sequences().Define(name);
    Expect(T::TetraminoList);
    do {
        const BUtlString tetramino = String();
        uint32_t index = 0;
        // An unknown name goes to the log and not to the parse-error report, and it is left out:
        // of three names with one unknown, the sequence keeps two.
        if (m_engine->Tetraminos().FindIndex(tetramino, &index)) {
            sequence.push_back(index);
        } else {
            GetLog()->Printf("Invalid tetramino name %s in sequence %s!\n", tetramino.CStr(), name.CStr());
        }
    } while (Accept(T::Comma));
    block.Close();
}

void ScriptParser::ParseShape()
{
    Block block(*this, T::Shape);
    const BUtlString name = StringAfter(T::Name);
    Expect(T::Hotspot);
    const Pair hotspot = BytePair();
    Expect(T::ShapeCoords);
    const std::vector<Pair> cells = PairList();
    // Defined only after the hotspot and cells are read, so a syntax error in either leaves
    // nothing of this block behind.
    ShapeDefinition& shape = m_engine->Shapes().Define(name);
    // The hotspot came from BytePair and is cast back to unsigned, while the cells below stay
    // signed.
    shape.hotspotX = uint8_t(hotspot.x);
    shape.hotspotY = uint8_t(hotspot.y);
    for (const Pair& cell : cells) {
        shape.cells.push_back({cell.x, cell.y});
    }
    block.Close();
}

void ScriptParser::ParsePattern()
{
    Block block(*this, T::Pattern);
    // The pattern is added at once and filled in through the reference, so a syntax error further
    // down leaves it in the engine half filled.
    Pattern& pattern = m_engine->Patterns().Add(StringAfter(T::Name));
    pattern.engine = m_engine;
    pattern.automatic = Accept(T::Triggered) ? 0 : 1;
    if (Accept(T::Tags)) {
        pattern.tagMask = TagMask(IntegerList());
    }
    Expect(T::Method);
    if (Accept(T::Search)) {
        Expect(T::SearchType);
        // The word is only peeked at until the table knows it. A miss ends the parse inside the
        // branch below, so found is not null after it.
        const SearchTypeWord* found = kSearchTypeIndex.Find(Peek());
        if (found == nullptr) {
            SyntaxError();
        }
        Take();
        pattern.searchType = found->type;
        Expect(T::SearchCount);
        pattern.searchCount = Share(ParseExpression());
    } else {
        // The keyword that opens a Shape section serves here as the name of the other method. The
        // shape is kept by name and not looked up.
        Expect(T::Shape);
        pattern.searchType = PatternSearchType::Shape;
        pattern.shapeName = StringAfter(T::ShapeName);
    }
    if (Peek() == T::PatternPieceCount) {
        pattern.pieceCount = IntegerAfter(T::PatternPieceCount);
    }
    // The three scripts are optional but have a fixed order. An end script written before the mino
    // script leaves the latter unread, and Close then fails on it.
    if (Accept(T::PatternBeginScript)) {
        pattern.beginScript = ParseScript();
    }
    if (Accept(T::PatternMinoScript)) {
        pattern.minoScript = ParseScript();
    }
    if (Accept(T::PatternEndScript)) {
        pattern.endScript = ParseScript();
    }
    block.Close();
}

void ScriptParser::ParseTrash()
{
    Block block(*this, T::Trash);
    TrashDefinition& trash = m_engine->GetGrid().DefineTrash(StringAfter(T::Name));
    trash.height = uint8_t(IntegerAfter(T::Height));
    Expect(T::MinoList);
    Expect(T::LBrace);
    while (Peek() == T::String) {
        const BUtlString name = String();
        // Read before the lookup, so that an entry with an unknown mino is still consumed whole.
        // The casts below undo the signed bytes of BytePair.
        const Pair at = BytePair();
        uint32_t type = 0;
        if (FindMino(name, &type)) {
            trash.minos.push_back({uint8_t(at.x), uint8_t(at.y), int32_t(type)});
        } else {
            // An entry of no mino type would place nothing.
            Report(ScriptParseError::kTrashMino);
        }
    }
    Expect(T::RBrace);
    block.Close();
}

void ScriptParser::ParseLevel()
{
    Block block(*this, T::Level);
    m_levelName = StringAfter(T::Name);
    LevelList& levels = m_engine->Levels();
    // The level is added before its settings, because the calls below address it by name.
    levels.AddLevel(m_levelName);
    if (Accept(T::LevelTrash)) {
        levels.SetTrashName(m_levelName, String());
    }
    // A level takes a script only when it holds statements.
    if (Accept(T::LevelStartScript)) {
        // An empty script is parsed like any other, so its tokens are consumed, and the level is
        // then given null in its place.
        ScriptRef script = ParseScript();
        levels.SetStartScript(m_levelName, HasStatements(script) ? script : nullptr);
    }
    if (Accept(T::LevelEndScript)) {
        ScriptRef script = ParseScript();
        levels.SetEndScript(m_levelName, HasStatements(script) ? script : nullptr);
    }
    block.Close();
}

// The keyword is required, so a caller for which the expression is optional has to Peek first, as
// ParseIterator does.
void ScriptParser::SlotExpression(ScriptTok keyword, uint32_t slot)
{
    Expect(keyword);
    Nest property(*this, 1);
    // The node is moved out of the temporary Expr, so the slot receives the expression itself and
    // nothing here keeps it.
    m_engine->Arguments().SetSlot(slot, ParseExpression().node);
}

// Without the keyword no token is consumed and nothing is registered. A run of these calls
// therefore accepts its lines in the order of the calls, with gaps.
void ScriptParser::OptionalEvent(ScriptTok keyword, uint32_t number)
{
    if (Accept(keyword)) {
        Nest property(*this, 1);
        m_engine->Events().Register(number, ParseScript());
    }
}

// The nine phase blocks are required and come in this order, even when a block holds nothing but
// its braces. The inner scopes end one Block before the next begins, so their states do not add
// up.
void ScriptParser::ParsePhases()
{
    using EngineEvent::PhaseBegin;
    using EngineEvent::PhaseEnd;
    {
        Block block(*this, T::GenerationPhase);
        SlotExpression(T::GenerationTime, ScriptSlot::kGenerationTime);
        Expect(T::PieceStartingLocation);
        // With 20 rows, a start of (4, 0) reaches the engine as column 4 and row 20 - 1 - 0 = 19.
        const Pair start = BytePair();
        // Scripts count rows from the top.
        m_engine->SetPieceStartingLocation(uint8_t(start.x), uint8_t(m_engine->GetRowCount() - 1 - uint8_t(start.y)));
        OptionalEvent(T::GenerationBeginScript, PhaseBegin(Tengine::kGeneration));
        OptionalEvent(T::GenerationEndScript, PhaseEnd(Tengine::kGeneration));
        block.Close();
    }
    {
        Block block(*this, T::FallingPhase);
        m_engine->SetPiecesFallSmoothly(Accept(T::PiecesFallSmoothly));
        SlotExpression(T::FallSpeed, ScriptSlot::kFallSpeed);
        SlotExpression(T::SoftDropSpeed, ScriptSlot::kSoftDropSpeed);
        SlotExpression(T::HardDropSpeed, ScriptSlot::kHardDropSpeed);
        SlotExpression(T::MoveTolerance, ScriptSlot::kMoveTolerance);
        OptionalEvent(T::FallingBeginScript, PhaseBegin(Tengine::kFalling));
        OptionalEvent(T::FallingEndScript, PhaseEnd(Tengine::kFalling));
        block.Close();
    }
    {
        Block block(*this, T::LockPhase);
        m_engine->SetMovementRestartsClock(Accept(T::MovementRestartsClock));
        SlotExpression(T::Duration, ScriptSlot::kLockDuration);
        OptionalEvent(T::LockBeginScript, PhaseBegin(Tengine::kLock));
        OptionalEvent(T::LockEndScript, PhaseEnd(Tengine::kLock));
        block.Close();
    }
    {
        Block block(*this, T::PatternPhase);
        // The same two keywords also occur inside a Pattern section, where they belong to that one
        // pattern. Here they register the events of the phase.
        OptionalEvent(T::PatternBeginScript, PhaseBegin(Tengine::kPattern));
        OptionalEvent(T::PatternEndScript, PhaseEnd(Tengine::kPattern));
        block.Close();
    }
    {
        Block block(*this, T::IteratePhase);
        OptionalEvent(T::IterateBeginScript, PhaseBegin(Tengine::kIterate));
        // Peeked at and not accepted, since the Block in ParseIterator expects the keyword itself.
        if (Peek() == T::PrimaryIterator) {
            ParseIterator(ScriptSlot::kPrimaryIterator, EngineEvent::kPrimaryIterator, true);
        }
        if (Peek() == T::SecondaryIterator) {
            ParseIterator(ScriptSlot::kSecondaryIterator, EngineEvent::kSecondaryIterator, false);
        }
        OptionalEvent(T::IterateEndScript, PhaseEnd(Tengine::kIterate));
        block.Close();
    }
    {
        Block block(*this, T::EliminatePhase);
        // FallSpeed is read in three phases, and the slot tells them apart: falling, eliminate and
        // gravity keep separate expressions. GroupLandedScript is shared in the same way, with its
        // own event number in eliminate and in gravity.
        SlotExpression(T::FallSpeed, ScriptSlot::kEliminateFallSpeed);
        m_engine->SetCollapseEmptyLines(!Accept(T::DontCollapseEmptyLines));
        OptionalEvent(T::EliminateBeginScript, PhaseBegin(Tengine::kEliminate));
        OptionalEvent(T::LineCollapsedScript, EngineEvent::kLineCollapsed);
        OptionalEvent(T::StartFallingScript, EngineEvent::kStartFalling);
        OptionalEvent(T::GroupLandedScript, EngineEvent::kEliminateGroupLanded);
        OptionalEvent(T::EliminateEndScript, PhaseEnd(Tengine::kEliminate));
        block.Close();
    }
    {
        Block block(*this, T::SolidifyPhase);
        // Without the word no mask is set, and the engine keeps the one it has.
        if (Accept(T::IteratorTags)) {
            m_engine->SetSolidifyIteratorTags(TagMask(IntegerList()));
        }
        OptionalEvent(T::SolidifyBeginScript, PhaseBegin(Tengine::kSolidify));
        OptionalEvent(T::MinoIteratorScript, EngineEvent::kSolidifyIterator);
        OptionalEvent(T::SolidifyEndScript, PhaseEnd(Tengine::kSolidify));
        block.Close();
    }
    {
        Block block(*this, T::GravityPhase);
        m_engine->SetGravityEnabled(Accept(T::GravityEnabled));
        SlotExpression(T::FallSpeed, ScriptSlot::kGravityFallSpeed);
        OptionalEvent(T::GravityBeginScript, PhaseBegin(Tengine::kGravity));
        OptionalEvent(T::GroupLandedScript, EngineEvent::kGravityGroupLanded);
        OptionalEvent(T::GravityEndScript, PhaseEnd(Tengine::kGravity));
        block.Close();
    }
    {
        Block block(*this, T::CompletionPhase);
        OptionalEvent(T::CompletionBeginScript, PhaseBegin(Tengine::kCompletion));
        OptionalEvent(T::CompletionEndScript, PhaseEnd(Tengine::kCompletion));
        block.Close();
    }
}

// The flag picks the opening keyword and the setter of the tag mask, while slot and script must be
// given for the same iterator.
void ScriptParser::ParseIterator(uint32_t slot, uint32_t script, bool primary)
{
    Block block(*this, primary ? T::PrimaryIterator : T::SecondaryIterator);
    if (Peek() == T::IteratorExpression) {
        SlotExpression(T::IteratorExpression, slot);
    }
    if (Accept(T::IteratorTags)) {
        const uint32_t mask = TagMask(IntegerList());
        if (primary) {
            m_engine->SetPrimaryIteratorTags(mask);
        } else {
            m_engine->SetSecondaryIteratorTags(mask);
        }
    }
    // In contrast to the scripts read through OptionalEvent, this one is required once the
    // iterator block is there.
    Expect(T::MinoIteratorScript);
    m_engine->Events().Register(script, ParseScript());
    block.Close();
}

void ScriptParser::ParseEventScripts()
{
    Block block(*this, T::EventScripts);
    // The lines may come in a free order and may be missing. Find leaves the token in place and
    // OptionalEvent then accepts it, so each round moves on. The first token outside the table
    // ends the loop and must be the closing brace.
    while (const EventLine* line = kEventLineIndex.Find(Peek())) {
        OptionalEvent(line->token, line->number);
    }
    block.Close();
}

void ScriptParser::ParseCustomEvent()
{
    Block block(*this, T::CustomEvent);
    const BUtlString name = StringAfter(T::Name);
    // Filled as a local and registered after the script is read, so a syntax error in the time or
    // the script registers no event.
    CustomEvent event;
    Expect(T::TriggerType);
    if (Accept(T::Manual)) {
        event.trigger = CustomEventTrigger::Manual;
    } else if (Accept(T::GameTime)) {
        event.trigger = CustomEventTrigger::GameTime;
        event.time = Share(ParseExpression());
    } else {
        // Neither of the other two words was there, so anything but LevelTime is a syntax error.
        // The Manual case reads no time expression.
        Expect(T::LevelTime);
        event.trigger = CustomEventTrigger::LevelTime;
        event.time = Share(ParseExpression());
    }
    if (Accept(T::Script)) {
        event.script = ParseScript();
    }
    m_engine->Events().RegisterCustomEvent(name, event);
    block.Close();
}
