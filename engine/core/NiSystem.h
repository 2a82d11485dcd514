// The engine's two small system helpers.
#pragma once

// Seconds from the high-resolution counter (performance counter / frequency).
double ReadClockSeconds();

// A plain OK box without an owner window; returns when it is closed.
void ShowMessageBox(const char* text, const char* caption);
