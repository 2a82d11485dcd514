/*
 * Turns a play's text form into settings, timed inputs, frame changes, field rows and pieces, then
 * answers which frame length holds at a given time. Parse goes line by line, sorting each by its
 * first word: a number makes it a timed line, anything else a keyword. The player numbers it
 * stores are bounded only by kMaxPlayers, so Check must follow once the whole text is read and the
 * real player count is known. FrameAt relies on the time order that Parse enforces.
 */
#include "tools/vxplay/harness/PlayTimeline.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

// Bit n is action n of a player's control map.
const char* const kButtonNames[] = {"UP",     "DOWN",  "LEFT",        "RIGHT",      "CANCEL",   "SELECT",
                                    "HOLD",   "START", "ROTATERIGHT", "ROTATELEFT", "SOFTDROP", "HARDDROP"};

// Base 0 lets the prefix choose the base: "0x40" gives 64, and "010" is octal, giving 8. The
// output is written only on success.
bool ParseNumber(const std::string& text, uint32_t* value)
{
    // strtoull would accept a minus sign and wrap the value round to a positive one.
    if (text.empty() || text[0] == '-') {
        return false;
    }
    // strtoull sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // The end check refuses trailing text such as "20ms", as well as words without digits.
    if (errno != 0 || *end != '\0' || parsed > UINT32_MAX) {
        return false;
    }
    *value = uint32_t(parsed);
    return true;
}

std::string StripComment(const std::string& line)
{
    size_t end = line.find('#');
    const size_t slashes = line.find("//");
    // A missing marker is npos, the largest size_t, so the comparison picks the earlier marker,
    // and with neither the whole line is kept.
    if (slashes < end) {
        end = slashes;
    }
    return line.substr(0, end);
}

}  // namespace

bool ParseButtons(const std::string& text, uint32_t* buttons)
{
    if (text == "-") {
        *buttons = 0;
        return true;
    }
    if (ParseNumber(text, buttons)) {
        return true;
    }
    // getline yields no empty name after a last "+", so "LEFT+" would otherwise pass as LEFT.
    if (text.empty() || text.back() == '+') {
        return false;
    }
    uint32_t mask = 0;
    std::stringstream names(text);
    std::string name;
    while (std::getline(names, name, '+')) {
        bool known = false;
        for (uint32_t bit = 0; bit < std::size(kButtonNames); ++bit) {
            if (name == kButtonNames[bit]) {
                // LEFT is bit 2 and SOFTDROP bit 10, so LEFT+SOFTDROP gives 0x404; a repeated name
                // changes nothing.
                mask |= 1u << bit;
                known = true;
            }
        }
        if (!known) {
            return false;
        }
    }
    *buttons = mask;
    return true;
}

uint32_t PlayTimeline::FrameAt(uint64_t time) const
{
    uint32_t frame = frames.front().frameMs;
    for (const FrameChange& change : frames) {
        // The last change reached wins: with 20 ms from 0 and 5 ms from 1000, time 999 gives 20
        // and time 1000 gives 5.
        if (change.time <= time) {
            frame = change.frameMs;
        }
    }
    return frame;
}

// Values are stored as lines are read, so a failure leaves those of the earlier lines in place.
bool PlayTimeline::Parse(const std::string& text, std::string* error)
{
    std::stringstream lines(text);
    std::string line;
    uint32_t lineNumber = 0;
    uint32_t lastTime = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Splitting on whitespace also drops the carriage return of a CRLF line.
        std::stringstream words(StripComment(line));
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        uint32_t time = 0;
        if (ParseNumber(w[0], &time)) {
            // Equal times pass, so several players can change buttons at the same moment; inputs
            // and frame changes share this one order.
            if (time < lastTime) {
                return fail("times must not go back");
            }
            lastTime = time;
            if (w.size() == 3 && w[1] == "frame") {
                uint32_t frame = 0;
                if (!ParseNumber(w[2], &frame) || frame == 0) {
                    return fail("a frame lasts at least 1 ms");
                }
                frames.push_back({time, frame});
                continue;
            }
            uint32_t player = 0;
            uint32_t buttons = 0;
            if (w.size() != 3 || !ParseNumber(w[1], &player) || player >= kMaxPlayers) {
                return fail("expected: time player buttons");
            }
            if (!ParseButtons(w[2], &buttons)) {
                return fail("unknown buttons \"" + w[2] + "\"");
            }
            inputs.push_back({time, uint8_t(player), buttons});
            continue;
        }
        const std::string& key = w[0];
        if (key == "row") {
            uint32_t player = 0;
            uint32_t row = 0;
            if (w.size() != 4 || !ParseNumber(w[1], &player) || player >= kMaxPlayers || !ParseNumber(w[2], &row) ||
                row > UINT8_MAX) {
                return fail("expected: row player y cells");
            }
            if (w[3].size() > UINT8_MAX || w[3].find_first_not_of(".0123456789") != std::string::npos) {
                return fail("a row's cells are \".\" or digits, at most 255 of them");
            }
            field.push_back({uint8_t(player), uint8_t(row), w[3]});
            continue;
        }
        if (key == "pieces") {
            if (w.size() < 2) {
                return fail("expected: pieces name ...");
            }
            // Further "pieces" lines extend the sequence.
            pieces.insert(pieces.end(), w.begin() + 1, w.end());
            continue;
        }
        if (w.size() != 2) {
            return fail("expected: word value");
        }
        // Handled before the number check because its value is a path, which must be a single
        // word.
        if (key == "script") {
            scriptPath = w[1];
            continue;
        }
        uint32_t value = 0;
        if (!ParseNumber(w[1], &value)) {
            return fail("\"" + w[1] + "\" is no number");
        }
        // A known key with a value out of range fails its condition and falls through to the final
        // error.
        if (key == "type" && value <= 6) {
            gameType = value;
        } else if (key == "players" && value >= 1 && value <= kMaxPlayers) {
            players = value;
        } else if (key == "seed") {
            seed = value;
        } else if (key == "level") {
            level = float(value);
        } else if (key == "rank") {
            rank = int32_t(value);
        } else if (key == "end") {
            endTime = value;
        } else if (key == "frame" && value > 0) {
            // Changes the entry for time 0 that the list starts with, so this line may also stand
            // after timed ones.
            frames.front().frameMs = value;
        } else if (key == "hold" && value <= 1) {
            hold = int8_t(value);
        } else if (key == "ghost" && value <= 1) {
            ghost = int8_t(value);
        } else {
            return fail("unknown or out of range: " + key + " " + w[1]);
        }
    }
    return true;
}

bool PlayTimeline::Check(std::string* error) const
{
    for (const InputChange& input : inputs) {
        if (input.player >= players) {
            *error = "input for player " + std::to_string(input.player) + " of " + std::to_string(players);
            return false;
        }
    }
    for (const FieldRow& row : field) {
        if (row.player >= players) {
            *error = "field row for player " + std::to_string(row.player) + " of " + std::to_string(players);
            return false;
        }
    }
    return true;
}
