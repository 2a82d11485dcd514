// What a headless play runs: which script and game, how many players, and a
// timeline of button masks and frame lengths.
//
// The text form, one item a line, "#" or "//" starting a comment:
//   script PATH        the script every player plays (relative to the timeline's
//                      folder); without it, the run folder's game scripts
//   type N             game type 0 to 6 (0)
//   players N          1 to 4 (1); two or more play a versus game on the
//                      multiplayer script
//   seed N             the seed of the game (1); versus players share it
//   level N            the level the game starts at (1)
//   rank N             the rank the worlds give the players (none)
//   end MS             the play stops at this time (60000)
//   frame MS           the frame length from the start (20)
//   T frame MS         the frame length from time T on
//   T P BUTTONS        from time T on, player P holds BUTTONS: button names
//                      joined by "+" (LEFT+SOFTDROP), a number (0x40), or "-"
//                      for none
//   row P Y CELLS      player P's game starts with row Y (0 at the bottom)
//                      holding CELLS, one a column from the left: "." empty,
//                      a digit the mino type of that number
//   pieces NAME ...    every game draws these tetraminos (the script's
//                      names) first, in this order, then from its bag
//   hold 0|1           the hold switch of every player (the profile's when
//                      not given)
//   ghost 0|1          the same for the ghost piece
// Timed lines come in time order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlayTimeline {
    static constexpr uint32_t kMaxPlayers = 4;

    struct InputChange {
        uint32_t time = 0;
        uint8_t player = 0;
        uint32_t buttons = 0;
    };
    struct FrameChange {
        uint32_t time = 0;
        uint32_t frameMs = 20;
    };
    struct FieldRow {
        uint8_t player = 0;
        uint8_t row = 0;
        std::string cells;  // '.' or '0'-'9', one a column
    };
    // A switch the timeline does not give stays as the profile sets it.
    static constexpr int8_t kProfileSwitch = -1;

    std::string scriptPath;
    uint32_t gameType = 0;
    uint32_t players = 1;
    uint32_t seed = 1;
    float level = 1.0f;
    int32_t rank = 0;  // 0: none given
    uint32_t endTime = 60000;
    std::vector<InputChange> inputs;
    std::vector<FrameChange> frames{FrameChange{}};
    std::vector<FieldRow> field;
    std::vector<std::string> pieces;
    int8_t hold = kProfileSwitch;
    int8_t ghost = kProfileSwitch;

    // Reads the text form; false with a message naming the line on an error.
    bool Parse(const std::string& text, std::string* error);
    // False, with a message, when an input or a field row is for a player
    // the game does not have (the harness skips such inputs).
    bool Check(std::string* error) const;
    // The frame length in force at a time.
    uint32_t FrameAt(uint64_t time) const;
};

// A button mask from its text form; false when a name is unknown.
bool ParseButtons(const std::string& text, uint32_t* buttons);
