/*
 * Converts between UTF-8 and UTF-16 by way of single code points. Towards wide text, DecodeOne
 * reads a code point and AppendUtf16 writes it as one or two units; in the other direction
 * PlatWideToUtf8 joins surrogate pairs itself and hands each code point to AppendUtf8. Malformed
 * input in either direction becomes U+FFFD and the conversion goes on. The only state touched
 * outside the arguments is the thread's last error.
 */
#include "platform/Win32Text.h"

#include <cstdint>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point from UTF-8 at text[i]; i moves past what was used. A byte that
// starts no valid sequence is used alone and gives U+FFFD.
char32_t DecodeOne(const unsigned char* text, size_t size, size_t& i)
{
    unsigned char lead = text[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t extra = 0;
    char32_t cp = 0;
    // The smallest value that needs a sequence of this length. It rejects overlong forms: C0 80
    // decodes to 0, which is below 0x80.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // i + extra is the index of the sequence's last byte. With E2 82 at the end of the text, 0 + 2
    // >= 2 means it is cut short; only E2 is used up, and 82 then gives a second U+FFFD.
    if (i + extra >= size) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (text[i + k] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

void AppendUtf16(std::vector<WCHAR>& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // Surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten
        // bits 0x200 give DE00.
        cp -= 0x10000;
        out.push_back(WCHAR(0xD800 + (cp >> 10)));
        out.push_back(WCHAR(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(WCHAR(cp));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int bytes, WCHAR* wide, int wideSize)
{
    if ((codePage != CP_ACP && codePage != CP_UTF8) || flags != 0 || text == nullptr || bytes == 0 || bytes < -1 ||
        wideSize < 0 || (wideSize > 0 && wide == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t size = 0;
    if (bytes == -1) {
        while (text[size] != '\0') {
            ++size;
        }
        ++size;  // the terminator is converted too
    } else {
        size = size_t(bytes);
    }
    const auto* bytesIn = reinterpret_cast<const unsigned char*>(text);
    std::vector<WCHAR> out;
    // Enough for every input, since no sequence yields more units than it has bytes.
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        AppendUtf16(out, DecodeOne(bytesIn, size, i));
    }
    if (wideSize == 0) {
        return int(out.size());
    }
    // Checked before any copying, so a buffer that is too small is left untouched.
    if (out.size() > size_t(wideSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t k = 0; k < out.size(); ++k) {
        wide[k] = out[k];
    }
    return int(out.size());
}

std::string PlatWideToUtf8(const WCHAR* wide)
{
    std::string out;
    if (wide == nullptr) {
        return out;
    }
    for (size_t i = 0; wide[i] != 0; ++i) {
        char32_t unit = wide[i];
        // Reading wide[i + 1] stays inside the text because wide[i] is not the terminator; a
        // terminator there fails the range test and the high half counts as unpaired.
        if (unit >= 0xD800 && unit <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = kReplacement;
        }
        AppendUtf8(out, unit);
    }
    return out;
}
