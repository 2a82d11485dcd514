// The numbers of the event scripts the engine runs, under which the parser
// registers them in the engine's event-script table.
#pragma once

#include <cstdint>

namespace EngineEvent {
constexpr uint32_t kGameStart = 0;
constexpr uint32_t kLevelStart = 2;
constexpr uint32_t kLevelEnd = 3;
constexpr uint32_t kPieceGeneration = 4;
constexpr uint32_t kMoveSuccessful = 5;
constexpr uint32_t kMoveFailed = 6;
constexpr uint32_t kRotateSuccessful = 7;
constexpr uint32_t kRotateFailed = 8;
constexpr uint32_t kHardDropStart = 9;
constexpr uint32_t kHardDropStep = 10;
constexpr uint32_t kSoftDropStart = 11;
constexpr uint32_t kSoftDropStep = 12;
constexpr uint32_t kFallStep = 13;
constexpr uint32_t kTouchdown = 14;
constexpr uint32_t kLockdown = 15;
constexpr uint32_t kLineCollapsed = 16;       // the Eliminate phase's
constexpr uint32_t kStartFalling = 17;        // the Eliminate phase's
constexpr uint32_t kPrimaryIterator = 18;     // MinoIteratorScript
constexpr uint32_t kSecondaryIterator = 19;   // MinoIteratorScript
constexpr uint32_t kSolidifyIterator = 20;    // the Solidify phase's MinoIteratorScript
constexpr uint32_t kGameSecond = 21;
constexpr uint32_t kLevelSecond = 22;
constexpr uint32_t kEliminateGroupLanded = 23;
constexpr uint32_t kGravityGroupLanded = 24;

// The begin and end scripts of phase p (0 to 8).
constexpr uint32_t PhaseBegin(uint32_t phase) { return 25 + 2 * phase; }
constexpr uint32_t PhaseEnd(uint32_t phase) { return 26 + 2 * phase; }
}  // namespace EngineEvent
