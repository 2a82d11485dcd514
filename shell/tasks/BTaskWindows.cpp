/*
 * Holds one process-wide window record, which each set replaces whole.
 */
#include "shell/tasks/BTaskWindows.h"

namespace {
BTaskWindows g_kTaskWindows;
}

const BTaskWindows& GetTaskWindows() { return g_kTaskWindows; }

void SetTaskWindows(const BTaskWindows& windows) { g_kTaskWindows = windows; }
