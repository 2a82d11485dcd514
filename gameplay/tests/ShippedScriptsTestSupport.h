// Tests of the shipped game-definition scripts (assets/SCRIPTS): where they
// are and their texts; the variables of the 26 statistics; and one game of a
// script played headless through the play harness, given its field and pieces
// before it runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"

inline std::filesystem::path ShippedScriptsFolder()
{
    return std::filesystem::path(VX_SOURCE_DIR) / "assets" / "SCRIPTS";
}

// The bytes of a file; empty when there is none.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of the shipped script of that name (without ".VXS").
inline std::string ShippedScriptText(const std::string& name)
{
    return ReadWholeFile(ShippedScriptsFolder() / (name + ".VXS"));
}

// The names of every shipped script, exactly as stored, without ".VXS".
inline std::vector<std::string> ShippedScriptNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ShippedScriptsFolder(), error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".VXS") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The variables the worlds read the statistics from: 51 + the index of the
// name in their table.
namespace ShippedStat {
constexpr uint32_t kSingle = 51;  // then Double, Triple, Vorlix
constexpr uint32_t kPiecesUsed = 55;
constexpr uint32_t kButtonPresses = 56;
constexpr uint32_t kFinalScore = 57;
constexpr uint32_t kLevelTime = 58;
constexpr uint32_t kTotalGameTime = 59;
constexpr uint32_t kBackToBackVorlix = 60;
constexpr uint32_t kTSpin = 61;
constexpr uint32_t kComboSquares = 62;
constexpr uint32_t kPureSquares = 63;
constexpr uint32_t kLinesCleared = 64;
constexpr uint32_t kCascadesCleared = 65;
constexpr uint32_t kBestCascade = 66;
constexpr uint32_t kBestLineClear = 67;
constexpr uint32_t kCriticalMasses = 68;
constexpr uint32_t kHotline1 = 69;  // to Hotline 6 at 74
constexpr uint32_t kFusions = 75;
constexpr uint32_t kAtomBlocksUnfused = 76;
}  // namespace ShippedStat

// A field as text, its top row first and its bottom row last; '.' is empty.
using FieldPicture = std::vector<std::string>;
// What each character stands for: a mino type by name. Each character is one
// placement of its own (one instance number), as a piece would be.
using FieldLegend = std::map<char, std::string>;

// One game of a shipped script: started by the harness on the timeline (its
// text form: "type", "players", "level", "end" and the button lines), then
// given its field and pieces, then played.
class ShippedScriptPlay {
public:
    ShippedScriptPlay(const std::string& script, const std::string& timeline, uint32_t players = 1)
    {
        std::string error;
        EXPECT_TRUE(m_timeline.Parse(timeline, &error)) << error;
        m_timeline.players = std::max(players, m_timeline.players);
        const std::string text = ShippedScriptText(script);
        EXPECT_FALSE(text.empty()) << script;
        m_started = !text.empty() && m_harness.Start(m_timeline, text);
    }

    bool Started() const { return m_started; }
    Tengine& Engine(uint32_t player = 0) { return *m_harness.GetListener(player)->GetEngine(); }
    float Var(uint32_t n, uint32_t player = 0) { return Engine(player).GetVariable(n); }
    const PlayHarness::PlayerResult& Result(uint32_t player = 0) const { return m_harness.GetResult(player); }
    void Run() { m_harness.Run(); }
    std::string Trace() const { return m_trace.str(); }
    bool Traced(const std::string& text) const { return m_trace.str().find(text) != std::string::npos; }

    // The times of the trace lines that hold the text.
    std::vector<uint32_t> TimesOf(const std::string& text) const
    {
        std::vector<uint32_t> times;
        std::istringstream lines(m_trace.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.find(text) != std::string::npos) {
                times.push_back(uint32_t(std::stoul(line)));
            }
        }
        return times;
    }

    // The names of the sounds that player's game played, in order.
    std::vector<std::string> SoundsPlayed(uint32_t player = 0) const
    {
        const std::string head = " p" + std::to_string(player) + " Sound Play \"";
        std::vector<std::string> names;
        std::istringstream lines(m_trace.str());
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(head);
            if (at != std::string::npos) {
                const size_t first = at + head.size();
                names.push_back(line.substr(first, line.find('"', first) - first));
            }
        }
        return names;
    }

    int32_t Type(const std::string& mino, uint32_t player = 0)
    {
        uint32_t type = 0;
        EXPECT_TRUE(Engine(player).Minos().FindType(BUtlString(mino.c_str()), &type)) << mino;
        return int32_t(type);
    }

    // The queue's piece at that index becomes the named tetramino.
    void ForcePiece(const char* name, uint32_t index = 0, uint32_t player = 0)
    {
        uint32_t tetramino = 0;
        ASSERT_TRUE(Engine(player).Tetraminos().FindIndex(BUtlString(name), &tetramino)) << name;
        PieceRecord* piece = Engine(player).Queue().Get(index);
        ASSERT_NE(piece, nullptr);
        piece->tetramino = tetramino;
        Engine(player).Tetraminos().CopyMinos(tetramino, 0, &piece->minos);
    }

    // The whole field becomes the picture, which stands on the bottom row.
    void Paint(const FieldPicture& picture, const FieldLegend& legend, uint32_t player = 0)
    {
        Grid& grid = Engine(player).GetGrid();
        for (uint32_t row = 0; row < grid.Rows(); ++row) {
            for (uint32_t column = 0; column < grid.Columns(); ++column) {
                grid.GetCell(column, row)->Reset();
            }
        }
        for (size_t line = 0; line < picture.size(); ++line) {
            const uint32_t row = uint32_t(picture.size() - 1 - line);
            for (uint32_t column = 0; column < picture[line].size(); ++column) {
                const char c = picture[line][column];
                if (c == '.') {
                    continue;
                }
                const auto mino = legend.find(c);
                ASSERT_NE(mino, legend.end()) << "'" << c << "'";
                GridCell* cell = grid.GetCell(column, row);
                ASSERT_NE(cell, nullptr);
                cell->type = Type(mino->second, player);
                cell->instance = 100000 + c;
            }
        }
        Engine(player).Regroup();
    }

    // The lowest rows of the field, one character for each mino type the
    // looks name; '?' for any other.
    FieldPicture Draw(uint32_t rows, const std::map<std::string, char>& looks, uint32_t player = 0)
    {
        std::map<int32_t, char> byType;
        for (const auto& [mino, c] : looks) {
            byType[Type(mino, player)] = c;
        }
        FieldPicture picture;
        const Grid& grid = Engine(player).GetGrid();
        for (uint32_t row = rows; row-- > 0;) {
            std::string line;
            for (uint32_t column = 0; column < grid.Columns(); ++column) {
                const int32_t type = grid.GetCell(column, row)->type;
                const auto look = byType.find(type);
                line += type == -1 ? '.' : look != byType.end() ? look->second : '?';
            }
            picture.push_back(line);
        }
        return picture;
    }

private:
    std::ostringstream m_trace;
    PlayHarness m_harness{m_trace};
    PlayTimeline m_timeline;
    bool m_started = false;
};
