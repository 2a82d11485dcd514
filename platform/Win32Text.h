// Text conversion between the game's 8-bit strings and the 16-bit wide strings
// that the DirectMusic loader takes. The ANSI code page of this platform is
// UTF-8, the system locale's encoding.
#pragma once

#include <string>

#include "platform/Win32.h"

typedef char16_t WCHAR;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;

// As on Windows: a length of -1 converts up to and including the terminating
// NUL; a wide size of 0 asks only for the length needed. Returns the number of
// wide characters written (or needed), or 0 with GetLastError set when the
// buffer is too small or an argument is wrong. Bytes that are not UTF-8 become
// U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int bytes, WCHAR* wide, int wideSize);

// The NUL-terminated wide text as UTF-8, for this layer's own file access.
std::string PlatWideToUtf8(const WCHAR* wide);
