// The input manager's multimedia-timer callback. It runs on the timer's own
// thread and only sets the byte whose address is its user value to 1; the game
// thread reads and clears that byte with ReadTickFlag/ClearTickFlag, so the two
// threads never race on it.
#pragma once

#include "platform/Win32.h"

#include <cstdint>

void InputTickCallback(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

bool ReadTickFlag(const uint8_t* flag);
void ClearTickFlag(uint8_t* flag);
