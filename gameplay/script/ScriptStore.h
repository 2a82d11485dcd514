// The script store: holds the bytes of every game-definition script (.VXS),
// read once at start-up, and parses the one that a starting game needs. It is
// the scanner's input and keeps the line counter that the parse-error report
// prints.
//
// The parser is a function of the store (the game's own unless a test puts
// another in its place): it takes its tokens from GetScanner().Lex, reports
// through ReportParseError and returns 0 when the script was recognised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "gameplay/script/ScriptScanner.h"

class BUtlAsset;

// The game configuration's switches that choose the scripts.
struct ScriptSwitches {
    bool superEasy = false;  // every game plays TEST
    bool endurance = false;  // every game plays Endure (unless superEasy)
    bool ribbon = false;     // game type 1 plays RIBBON

    // The switches of the game configuration; all off while there is none.
    static ScriptSwitches FromGameConfig();
};

class ScriptStore : public ScriptScannerInput {
public:
    static constexpr uint32_t kSlots = 7;
    static constexpr uint32_t kGameTypes = 7;

    using Parser = std::function<int32_t(ScriptStore& store)>;

    // No scripts; line counter 1.
    ScriptStore();
    ~ScriptStore() override;
    ScriptStore(const ScriptStore&) = delete;
    ScriptStore& operator=(const ScriptStore&) = delete;

    // Reads the one-player and multiplayer script of every slot, then RIBBON.
    // A file that cannot be read whole is a fatal report (code 0x30010014 with
    // its path) and the result is false. The first form takes the switches
    // from the game configuration.
    bool LoadAll();
    bool LoadAll(const ScriptSwitches& switches);

    // Puts a script of the caller's in place of the one of that game type (0 to
    // 6) and player mode, as if read from its file: for tools and tests that
    // play scripts of their own. False for a game type above 6.
    bool SetScript(uint32_t gameType, uint8_t multiplayer, std::string_view bytes);

    // Selects the script of a game type (0 to 6) and player mode and runs the
    // parser on it from its first byte and line 1. False for a game type above
    // 6 or an empty or missing script (no report), and when the parse fails
    // ("Unable to parse VXS file!" as a soft report).
    bool Parse(uint32_t gameType, uint8_t multiplayer);
    bool Parse(uint32_t gameType, uint8_t multiplayer, const ScriptSwitches& switches);

    // The scanner's input: zero-fills maxCount bytes of destination, copies up
    // to maxCount next bytes of the current script and returns how many.
    int32_t ReadInput(uint8_t* destination, int32_t maxCount) override;
    void CountLine() override { ++m_line; }
    int32_t GetLineNumber() const override { return m_line; }

    // Logs the six-line parse-error block with the line counter.
    void ReportParseError(const char* message, const char* tokenText);

    void SetParser(Parser parser) { m_parser = std::move(parser); }
    ScriptScanner& GetScanner() { return m_scanner; }

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t size = 0;
    };

    static bool ReadScript(const BUtlAsset& asset, Buffer& out);
    void Clear();

    Buffer m_onePlayer[kSlots];
    Buffer m_multiplayer[kSlots];
    Buffer m_ribbon;
    const uint8_t* m_currentStart = nullptr;
    const uint8_t* m_readPosition = nullptr;
    const uint8_t* m_currentEnd = nullptr;
    int32_t m_line = 1;
    ScriptScanner m_scanner;
    Parser m_parser;
};

// The game's store, created by the start-up (CreateScriptStore makes it when
// absent) and deleted at shutdown; null before and after.
ScriptStore* GetScriptStore();
ScriptStore* CreateScriptStore();
void DestroyScriptStore();
