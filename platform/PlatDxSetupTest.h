// Tests only: the version the DirectX setup query answers, in place of what
// the machine has; null goes back to the machine's.
#pragma once

#include "platform/Win32.h"

void PlatSetDirectXVersionForTests(const DWORD* version);
