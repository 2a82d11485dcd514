/*
 * Copies and compares C strings that may be null; a copy includes the terminator and is the
 * caller's to delete[].
 */
#include "engine/core/NiText.h"

#include <cstring>

char* NiCopyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool NiSameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}
