// Keyboard keys of SDL2 as the Windows virtual-key codes the game's key table
// expects (the configuration's key codes are derived from them).
#pragma once

// The virtual-key code of an SDL scancode, 0 for keys the game has no code for.
int PlatVirtualKeyOfScancode(int sdlScancode);
