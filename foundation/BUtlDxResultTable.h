// Texts of the DirectX and COM result codes, for error codes that are not the game's own.
#pragma once

#include <cstdint>

// The text of a DirectX or COM result, or null when the value is none of them.
const char* BUtlDxResultText(uint32_t hresult);
