// The byte stream through which the engine reads and writes all its files. Read
// and Write return the number of bytes moved; a count below the one asked for is
// a short read or write, never data.
#pragma once

#include <cstdint>

class NiByteStream {
public:
    virtual ~NiByteStream() = default;

    virtual bool IsOk() const = 0;
    virtual uint32_t Read(void* destination, uint32_t bytes) = 0;
    virtual uint32_t Write(const void* source, uint32_t bytes) = 0;
    // Sends out whatever the stream still buffers; true when every byte written so
    // far has reached its destination. A writer checks it before it reports success.
    virtual bool Flush() { return IsOk(); }

    // Reads one line of text: up to a line feed (consumed, not stored), the end of
    // the data, or until capacity - 1 bytes are stored; carriage returns are
    // consumed and dropped, and the text is NUL-terminated. Returns the bytes
    // consumed. A capacity below 2 stores an empty text (nothing at all for 0) and
    // consumes nothing.
    uint32_t GetLine(char* destination, uint32_t capacity);
    // Writes the text without its terminator, one byte at a time, stopping at the
    // first byte that cannot be written; returns the bytes written. No line feed is added.
    uint32_t PutString(const char* text);
};

// Reads count 32-bit words as they lie in the stream (no byte-order change) and
// returns the stream's result: the bytes read.
uint32_t ReadWordArray(NiByteStream& stream, uint32_t* destination, uint32_t count);
