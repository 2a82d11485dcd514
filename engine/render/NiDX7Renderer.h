// The DirectX 7 renderer. Its three printers trace every step of the
// renderer's and its companions' creation, shutdown and run-time recovery into
// the game's log; the error printer keeps the last error's text, which the
// application shows after a failed creation.
#pragma once

#include <cstddef>

class NiDX7Renderer {
public:
    // Each printer formats one line into a buffer of kLineChars characters and
    // logs it. A text too long for the buffer is cut so the line still ends in
    // its newline. A null text logs nothing.
    static void TraceMessage(const char* text);
    static void WarningMessage(const char* text);
    // Also copies the text, at most kLastErrorChars - 1 characters, into the
    // last-error buffer; a null text empties it.
    static void ErrorMessage(const char* text);
    static const char* LastErrorText();

    static constexpr size_t kLineChars = 254;
    static constexpr size_t kLastErrorChars = 256;
};
