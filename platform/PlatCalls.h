// The call recorder and the fault injector of the DirectX stand-ins. Every
// stand-in method reports itself here by one name ("IDirectDraw7::CreateSurface"):
// while recording, each call leaves one line with its arguments and result;
// an armed fault makes chosen calls of one name fail with a chosen result.
// Tests and tools only; one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32.h"

// Starts a new recording (earlier lines are dropped).
void PlatRecorderStart();
void PlatRecorderStop();
bool PlatRecorderOn();
// "Name(arguments) = 0x%08X" per call, in call order.
const std::vector<std::string>& PlatRecorderLines();
// How many recorded lines begin with the text.
size_t PlatRecorderCount(const std::string& prefix);
void PlatRecorderAdd(std::string line);

// From the nth call of the name on (counted from now, 1 = the next), `times`
// calls answer `result` without doing anything.
void PlatFailCall(const std::string& name, uint32_t nth, HRESULT result, uint32_t times = 1);
void PlatClearFaults();
// Counts the call and, when a fault is due for it, gives the result to answer.
bool PlatFaultDue(const char* name, HRESULT* result);

// printf into a string, for arguments of recorded lines.
std::string PlatFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
