// The tokens of the game-definition language, as the scanner hands them to the
// parser: one kind per keyword (synonyms share a kind), the argument-less
// Garbage statements, numbers, strings and operators. Kinds are numbered from 1
// in the order below; 0 is the end of the input.
#pragma once

#include <cstdint>

enum class ScriptTok : int32_t {
    EndOfInput = 0,

    // Values. Integer carries ScriptTokenValue::integer, Number ::number,
    // String ::text.
    Integer,
    Number,
    String,

    // "Garbage" or "Mixed Garbage" alone on the rest of its line.
    GarbageLine,
    MixedGarbageLine,

    // Operators.
    LBrace,        // {
    RBrace,        // }
    Colon,         // :
    Comma,         // ,
    LParen,        // (
    RParen,        // )
    Question,      // ?
    Dot,           // .
    Minus,         // -
    Bang,          // !
    Hash,          // #
    AtSign,        // @
    Star,          // *
    Slash,         // /
    Backslash,     // '\'
    Percent,       // %
    Caret,         // ^
    Plus,          // +
    Less,          // <
    Greater,       // >
    LessEqual,     // <=
    GreaterEqual,  // >=
    Equal,         // =
    NotEqual,      // !=
    Amp,           // &
    Bar,           // |

    // Section and block heads.
    GeneralInfo,
    MinoSticky,
    Mino,
    Tetramino,
    GarbageInfo,
    Sequence,
    Shape,
    Pattern,
    Trash,
    Level,
    GenerationPhase,
    FallingPhase,
    LockPhase,
    PatternPhase,
    IteratePhase,
    EliminatePhase,
    SolidifyPhase,
    GravityPhase,
    CompletionPhase,
    EventScripts,
    CustomEvent,
    MinoList,
    PrimaryIterator,
    SecondaryIterator,

    // Property words.
    PlayfieldColumns,
    PlayfieldRows,
    MaxMovementsPerSecond,
    MaxRotationsPerSecond,
    GameType,
    Levels,
    Marathon,
    RemoveFromBagAfterUse,
    NextPieceQueueSize,
    NotStickyBetweenPieces,
    Name,
    Antigravity,
    Tags,
    AltMino,
    AltChance,
    MutateMino,
    D,
    NumberInBag,
    ID,
    Rot0CWOffsetList,
    Rot90CWOffsetList,
    Rot180CWOffsetList,
    Rot270CWOffsetList,
    NormalMino,
    NormalCount,
    SpecialMino,
    SpecialCount,
    TetraminoList,
    Hotspot,
    ShapeCoords,
    Triggered,
    Method,
    Search,
    SearchType,
    SearchCount,
    ShapeName,
    Horizontal,
    Vertical,
    DiagNESW,
    DiagNWSE,
    FloodFill4D,
    FloodFill8D,
    Ribbon,
    PatternPieceCount,
    Height,
    LevelTrash,
    GenerationTime,
    PieceStartingLocation,
    PiecesFallSmoothly,
    FallSpeed,
    SoftDropSpeed,
    HardDropSpeed,
    MoveTolerance,
    MovementRestartsClock,
    Duration,
    IteratorExpression,
    IteratorTags,
    DontCollapseEmptyLines,
    GravityEnabled,
    TriggerType,
    Manual,
    GameTime,   // the property word "GameTime"
    LevelTime,  // the property word "LevelTime"
    Script,

    // Script-slot words.
    PatternBeginScript,
    PatternMinoScript,
    PatternEndScript,
    LevelStartScript,
    LevelEndScript,
    GenerationBeginScript,
    GenerationEndScript,
    FallingBeginScript,
    FallingEndScript,
    LockBeginScript,
    LockEndScript,
    IterateBeginScript,
    IterateEndScript,
    MinoIteratorScript,
    EliminateBeginScript,
    LineCollapsedScript,
    StartFallingScript,
    GroupLandedScript,
    EliminateEndScript,
    SolidifyBeginScript,
    SolidifyEndScript,
    GravityBeginScript,
    GravityEndScript,
    CompletionBeginScript,
    CompletionEndScript,
    GameStartScript,
    MinosPushedOffTopScript,
    PieceGenerationScript,
    MoveSuccessfulScript,
    MoveFailedScript,
    RotateSuccessfulScript,
    RotateFailedScript,
    HardDropStartScript,
    HardDropStepScript,
    SoftDropStartScript,
    SoftDropStepScript,
    FallStepScript,
    TouchdownScript,
    LockdownScript,
    GameSecondScript,
    LevelSecondScript,

    // Statement words.
    If,
    Else,
    End,
    Exit,
    Set,
    To,
    At,
    Using,
    UsingSticky,
    NextLevel,
    GameWin,   // also "Win"
    GameLose,  // also "Lose"
    ScoreReset,
    SetBag,
    ResetBag,
    MixGarbage,
    Garbage,
    MixedGarbage,
    IPattern,
    Kill,
    Sound,
    LoopingSound,
    StopSound,
    StopAllSounds,
    PreloadSound,
    UnloadSound,
    UnloadAllSounds,
    Shuffle,
    RotateUp,
    RotateDown,
    RotateLeft,
    RotateRight,
    ShiftUp,
    ShiftDown,
    ShiftLeft,
    ShiftRight,
    SetPatternT01,
    SetPatternT00,
    SetGravityTo1,
    SetGravityTo0,
    MinoMood,
    MinoIntensity,
    Low,
    Medium,
    High,
    Send,
    Event,
    Trace,
    DumpGrid,
    Touch,
    Solidify,
    MutateMinoStatement,  // "Mutate Mino", two words
    Ghost,
    Message,
    LineColor,
    LineColorClear,

    // Value words.
    Global,
    Phase,        // also "PH"
    Player,       // also "PL"
    Playfield,    // also "PF"
    Statistics0,  // also "ST0"
    Statistics1,  // also "ST1"
    Statistics2,  // also "ST2"
    Result,
    X,
    Lines,
    Score,
    Cascades,
    Goal,
    Gain,
    Spin,
    Rank,
    GameTimeValue,   // the value word "Game Time", two words
    LevelTimeValue,  // the value word "Level Time", two words
    MinoX,
    MinoY,
    MinoID,
    PieceX,
    PieceY,
    PieceDir,
    PieceID,

    Count  // not a token: the number of kinds
};

// The value of one token, and of one entry of the parser's value stack.
union ScriptTokenValue {
    int32_t integer;
    float number;
    char text[128];
};

// The longest string value kept, without its terminating NUL.
constexpr int32_t kScriptStringChars = 127;
