/*
 * Builds line, text and word helpers on the virtual Read and Write.
 */
#include "engine/core/NiByteStream.h"

uint32_t NiByteStream::GetLine(char* destination, uint32_t capacity)
{
    if (capacity < 2) {
        if (capacity == 1) {
            destination[0] = '\0';
        }
        return 0;
    }
    uint32_t consumed = 0;
    uint32_t stored = 0;
    // Dropped carriage returns count as consumed but not as stored: "ab" followed by CR and LF
    // stores two characters and returns 4. A blank line returns at least 1, so 0 from here means
    // nothing could be read.
    while (stored < capacity - 1) {
        char c = 0;
        if (Read(&c, 1) != 1) {
            break;
        }
        ++consumed;
        if (c == '\n') {
            break;
        }
        if (c != '\r') {
            destination[stored++] = c;
        }
    }
    destination[stored] = '\0';
    return consumed;
}

uint32_t NiByteStream::PutString(const char* text)
{
    uint32_t written = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (Write(p, 1) != 1) {
            break;
        }
        ++written;
    }
    return written;
}

uint32_t ReadWordArray(NiByteStream& stream, uint32_t* destination, uint32_t count)
{
    // Widened first, since 0x40000000 words would wrap to 0 bytes in 32 bits.
    const uint64_t bytes = uint64_t(count) * 4;
    if (bytes > 0xFFFFFFFFu) {
        return 0;
    }
    return stream.Read(destination, static_cast<uint32_t>(bytes));
}
