// The engine's owned texts (names, extra-data texts): new[] copies that may be null.
#pragma once

// A new[] copy of the text; null for null.
char* NiCopyText(const char* text);
// Both null, or the same bytes.
bool NiSameText(const char* a, const char* b);
