// The script variables of one player's engine: 80 of its own, numbered 1 to 80,
// and the 10 globals, numbered 81 to 90, which every engine of the process shares.
#pragma once

#include <cstdint>

// Variable numbers as the parser assigns them to the script's names.
namespace ScriptVar {
constexpr uint32_t kLevel = 1;
constexpr uint32_t kLines = 2;
constexpr uint32_t kScore = 3;
constexpr uint32_t kGameTime = 4;
constexpr uint32_t kLevelTime = 5;
constexpr uint32_t kCascades = 6;
constexpr uint32_t kGoal = 7;
constexpr uint32_t kGain = 8;
constexpr uint32_t kSpin = 9;
constexpr uint32_t kRank = 10;
constexpr uint32_t kPlayfieldD0 = 11;   // PF.D0 .. PF.D9
constexpr uint32_t kPlayerD0 = 21;      // PL.D0 .. PL.D9
constexpr uint32_t kPhaseD0 = 31;       // PH.D0 .. PH.D9
constexpr uint32_t kLocalD0 = 41;       // D0 .. D9
constexpr uint32_t kResult = 50;        // another name of D9
constexpr uint32_t kStatistics0D0 = 51; // ST0.D0 .. ST0.D9
constexpr uint32_t kStatistics1D0 = 61;
constexpr uint32_t kStatistics2D0 = 71;
constexpr uint32_t kGlobalD0 = 81;      // Global.D0 .. Global.D9
constexpr uint32_t kPlayerCount = 80;
constexpr uint32_t kGlobalCount = 10;
constexpr uint32_t kLast = 90;
}  // namespace ScriptVar

class ScriptVariables {
public:
    ScriptVariables();

    // Numbers outside 1 to 90 read 0.0 and are never written.
    float Get(uint32_t n) const;
    void Set(float value, uint32_t n);
    void Add(float value, uint32_t n);
    // Set(value, n) for n = first .. first + count - 1.
    void SetRun(float value, uint32_t first, uint32_t count);
    // All own variables and the shared globals to 0.0.
    void Clear();

private:
    float* Slot(uint32_t n);

    float m_own[ScriptVar::kPlayerCount];
};
