// One player's link between input, the worlds and that player's gameplay
// engine. As a message listener it takes the player's user-input messages and
// turns them into one-shot moves, rotations, hold and drops, and into held-button
// repeats that the per-frame ApplyInput plays out; it owns the engine that the
// parse of the game's script builds, and offers the worlds the calls that start
// games and levels.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/BUtlRandom.h"
#include "foundation/BUtlString.h"
#include "shell/messages/BMsgListener.h"

class ScriptStatementRunner;
class Tengine;

class TEManagerListener : public BMsgListener {
public:
    // A repeat interval never goes below this.
    static constexpr uint32_t kMinRepeatInterval = 25;
    // The button bits of a player's mask that act on the piece.
    static constexpr uint32_t kButtonLeft = 0x4;
    static constexpr uint32_t kButtonRight = 0x8;
    static constexpr uint32_t kButtonHold = 0x40;
    static constexpr uint32_t kButtonRotateRight = 0x100;
    static constexpr uint32_t kButtonRotateLeft = 0x200;
    static constexpr uint32_t kButtonSoftDrop = 0x400;
    static constexpr uint32_t kButtonHardDrop = 0x800;
    // Ranks the worlds may give a player.
    static constexpr int32_t kFirstRank = 1;
    static constexpr int32_t kLastRank = 15;

    explicit TEManagerListener(uint8_t player);
    ~TEManagerListener() override;

    // Takes the user-input messages of its own player; every other message is
    // not handled.
    bool Process(const BMsgMessageRef& message) override;

    // Drops the old engine and parses the game type's script (one-player or
    // multiplayer) into a new one, which starts at the given level. False, and
    // no engine, when the script cannot be parsed.
    bool StartGame(uint32_t gameType, uint8_t multiplayer, float startLevel);
    // Listeners given the same seed draw the same pieces.
    void BeginGame(uint32_t seed);
    void BeginLevel();
    // While blocked, input messages are taken but ignored.
    void SetInputBlocked(uint8_t blocked);
    void BlockInput() { SetInputBlocked(1); }
    // One frame: the buffered input acts on the engine, then the engine runs.
    void ApplyInput(uint32_t frameMs);
    // Runs the engine's Manual custom event of that name.
    void RunEventScript(const BUtlString& name);
    // Rank 1 to 15 goes to the engine's Rank; other values are ignored.
    void SetRank(int32_t rank);

    Tengine* GetEngine() const { return m_engine.get(); }
    uint8_t GetPlayer() const { return m_player; }
    uint32_t GetGameType() const { return m_gameType; }
    uint32_t GetMoveInterval() const { return m_moveInterval; }
    uint32_t GetRotateInterval() const { return m_rotateInterval; }
    uint32_t GetStoredMask() const { return m_storedMask; }
    bool IsInputBlocked() const { return m_inputBlocked != 0; }

    // The parse of a game's script hands over the engine it builds (which
    // gets its script runtime here) and the repeat intervals of the script's
    // movement rates.
    void SetEngine(std::unique_ptr<Tengine> engine);
    void SetRepeatIntervals(uint32_t moveMs, uint32_t rotateMs);

    // The listener whose game's script is being parsed; null when none.
    static TEManagerListener* GetCurrent();
    static void SetCurrent(TEManagerListener* listener);

private:
    // One of a pair of opposite buttons (left and right, or the two turns).
    struct RepeatSide {
        uint8_t& oneShot;
        uint8_t* firstRepeat;  // null: the first repeat waits no longer than the rest
        uint32_t button;
        int32_t direction;
    };
    // Steps that need no time (the phases between a lock and the next piece)
    // run at once, however long the frame: at most this many a frame.
    static constexpr uint32_t kMaxStepsWithoutTime = 4096;

    void ClearInput();
    void ApplyRotation(uint32_t frameMs);
    void ApplyMove(uint32_t frameMs);
    // A pair of opposite buttons: each press acts in the frame it arrives,
    // even while the other button is held; the newer press takes the held
    // repeat, and when it is let go the other (still held) starts its repeat
    // afresh, so a release never acts. act(direction) moves or turns.
    template <class Act>
    void Repeat(RepeatSide (&sides)[2], uint32_t& time, uint8_t& newest, uint32_t interval, uint32_t frameMs,
                Act act);

    std::unique_ptr<Tengine> m_engine;
    std::unique_ptr<ScriptStatementRunner> m_runner;  // the engine's script runtime
    uint32_t m_moveInterval = 1000;
    uint32_t m_rotateInterval = 1000;
    uint32_t m_moveTime = 0;
    uint32_t m_rotateTime = 0;
    uint32_t m_storedMask = 0;
    uint8_t m_player;
    uint32_t m_gameType = 1;
    BUtlRandom m_random;
    uint8_t m_inputBlocked = 0;
    uint8_t m_moveLeft = 0;
    uint8_t m_moveRight = 0;
    uint8_t m_rotateLeft = 0;
    uint8_t m_rotateRight = 0;
    uint8_t m_hardDrop = 0;
    uint8_t m_firstRepeatLeft = 0;
    uint8_t m_firstRepeatRight = 0;
    // The side (0 or 1 of the pair) whose button was pressed last.
    uint8_t m_newestMove = 0;
    uint8_t m_newestRotation = 0;
};
