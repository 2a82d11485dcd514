/*
 * Edits, compares, formats and joins 8-bit text kept in one std::string. The edits change the text
 * in place and return the object, so calls can be chained, while the joins build a new string and
 * leave their inputs alone. A null C string counts as empty text throughout.
 */
#include "foundation/BUtlString.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

const BUtlString g_strTrue("TRUE");
const BUtlString g_strFalse("FALSE");

BUtlString::BUtlString() = default;
BUtlString::BUtlString(const char* text) : m_text(text != nullptr ? text : "") {}
// Copies through c_str(), so the text ends at the first NUL. The joins at the end of the file
// return through this constructor too, so appending the character '\0' adds nothing.
BUtlString::BUtlString(const std::string& text) : m_text(text.c_str()) {}
BUtlString::BUtlString(const BUtlString& other) = default;
BUtlString::BUtlString(BUtlString&& other) noexcept = default;
BUtlString& BUtlString::operator=(const BUtlString& other) = default;
BUtlString& BUtlString::operator=(BUtlString&& other) noexcept = default;
BUtlString::~BUtlString() = default;

BUtlString& BUtlString::operator=(const char* text)
{
    m_text = text != nullptr ? text : "";
    return *this;
}

BUtlString& BUtlString::ToUpper()
{
    for (char& c : m_text) {
        // toupper is defined only for unsigned char values and EOF; a plain char above 0x7F may be
        // negative, hence the cast.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

BUtlString& BUtlString::ToLower()
{
    for (char& c : m_text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

BUtlString& BUtlString::TrimLeft()
{
    size_t n = 0;
    while (n < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[n]))) {
        ++n;
    }
    m_text.erase(0, n);
    return *this;
}

BUtlString& BUtlString::TrimRight()
{
    size_t n = m_text.size();
    while (n > 0 && std::isspace(static_cast<unsigned char>(m_text[n - 1]))) {
        --n;
    }
    m_text.resize(n);
    return *this;
}

BUtlString& BUtlString::Trim()
{
    TrimLeft();
    return TrimRight();
}

bool BUtlString::EqualsNoCase(const BUtlString& other) const { return EqualsNoCase(other.CStr()); }

bool BUtlString::EqualsNoCase(const char* text) const
{
    return ::strcasecmp(m_text.c_str(), text != nullptr ? text : "") == 0;
}

BUtlString& BUtlString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

BUtlString& BUtlString::FormatV(const char* format, va_list args)
{
    if (format == nullptr) {
        m_text.clear();
        return *this;
    }
    // The text is built in scratch first, so an argument may point at this string's own
    // characters. For "%d" the buffer is 2 + 2000 bytes: room for 2001 characters and the NUL.
    std::vector<char> scratch(std::strlen(format) + 2000);
    const int n = std::vsnprintf(scratch.data(), scratch.size(), format, args);
    if (n < 0) {
        scratch[0] = '\0';
    }
    m_text.assign(scratch.data());
    return *this;
}

BUtlString ConcatStrings(const BUtlString& a, const BUtlString& b) { return BUtlString(a.Std() + b.Std()); }
BUtlString ConcatStringCStr(const BUtlString& a, const char* b) { return BUtlString(a.Std() + (b != nullptr ? b : "")); }
BUtlString ConcatStringChar(const BUtlString& a, char c) { return BUtlString(a.Std() + c); }
BUtlString ConcatCStrString(const char* a, const BUtlString& b) { return BUtlString((a != nullptr ? a : "") + b.Std()); }
