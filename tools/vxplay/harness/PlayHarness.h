// A headless stand-in for the worlds, as far as the gameplay engines see them:
// it starts one to four players' games on a script, feeds them the timeline's
// button masks as user-input messages, advances them frame by frame in the
// worlds' slices, and writes the trace of every message they send (playfield
// and world messages, sounds, scoreboard texts, custom events) with the
// players' score, lines and level as they change, their level ends, and who
// wins and who loses.
//
// Game flow as the worlds run it: BeginGame, the start level, BeginLevel; in a
// one-player game BeginLevel again after each level end; in a versus game the
// first level end wins the match, a player left alone after the others lost
// wins it too, and each custom event a player sends runs as the Manual
// custom event of that name on the other versus players in play.
//
// The harness's clock is 64-bit milliseconds, so no timeline runs long
// enough to wrap it; the messages carry its low 32 bits, as a tick count.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/messages/BMsgListener.h"
#include "tools/vxplay/harness/PlayTimeline.h"

class TEManagerListener;

class PlayHarness {
public:
    struct PlayerResult {
        bool started = false;
        bool over = false;
        bool won = false;
        uint32_t levelsEnded = 0;
        float score = 0.0f;
        float lines = 0.0f;
        float level = 0.0f;
    };

    // Sets up the message handler and the script store; the destructor takes
    // both down again (and the configuration, when the harness read it).
    explicit PlayHarness(std::ostream& trace);
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Reads the game's configuration as the game does: the run folder's
    // VXConfig.INI when the path is empty (none there: the defaults), else
    // the named file, which must be readable. False, with a message, when
    // it is not.
    bool ReadConfiguration(const std::string& path, std::string* error);
    // Starts every player's game: on the given script text for the timeline's
    // game type, or, when the text is empty, on the run folder's game scripts;
    // then gives each the timeline's switches, starting field and pieces.
    // False when no player's game could start.
    bool Start(const PlayTimeline& timeline, std::string_view scriptText);
    // Plays the timeline to its end time or until every game is over.
    void Run();
    uint64_t GetTime() const { return m_time; }

    const PlayerResult& GetResult(uint32_t player) const { return m_players[player].result; }
    TEManagerListener* GetListener(uint32_t player) const { return m_players[player].listener; }

private:
    class TraceListener;
    struct Player {
        BMsgListenerRef handle;
        TEManagerListener* listener = nullptr;
        uint32_t buttons = 0;
        bool inPlay = false;
        PlayerResult result;
        float shown[3] = {0.0f, 0.0f, 0.0f};  // score, lines, level as last written
    };

    bool Versus() const { return m_timeline.players > 1; }
    // The timeline's starting field and pieces on a started game; false,
    // with a message in the trace, when the game cannot take them.
    bool SetUpGame(uint8_t index);
    void PostInput(uint8_t player, uint32_t buttons);
    void StepPlayer(Player& player, uint32_t frameMs);
    void WriteVariables(uint8_t index);
    // What the worlds do on the engines' world and custom-event messages.
    void OnMessage(const BMsgMessageRef& message);
    void EndGame(uint8_t player, bool won, const char* why);
    void WinMatchIfAlone();
    std::ostream& Line(int player);

    std::ostream& m_trace;
    PlayTimeline m_timeline;
    std::vector<Player> m_players;
    BMsgListenerRef m_traceListener;
    uint64_t m_time = 0;
    uint32_t m_frame = 0;
    bool m_ownsConfig = false;
    size_t m_nextInput = 0;
    bool m_matchOver = false;
};
