// The foundation's text type: a NUL-terminated 8-bit string (no encoding) with
// a few in-place edits, case-insensitive comparison and printf-style formatting.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

class BUtlString {
public:
    BUtlString();
    BUtlString(const char* text);  // NOLINT: texts convert implicitly, as callers expect
    BUtlString(const std::string& text);
    BUtlString(const BUtlString& other);
    BUtlString(BUtlString&& other) noexcept;
    BUtlString& operator=(const BUtlString& other);
    BUtlString& operator=(BUtlString&& other) noexcept;
    BUtlString& operator=(const char* text);
    virtual ~BUtlString();

    const char* CStr() const { return m_text.c_str(); }
    const std::string& Std() const { return m_text; }
    size_t Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }

    BUtlString& ToUpper();
    BUtlString& ToLower();
    BUtlString& TrimLeft();
    BUtlString& TrimRight();
    BUtlString& Trim();

    // ASCII case folding, as _stricmp.
    bool EqualsNoCase(const BUtlString& other) const;
    bool EqualsNoCase(const char* text) const;

    // Replaces the contents by the formatted text. The text holds at most
    // strlen(format) + 1999 characters; longer output is cut there.
    BUtlString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    BUtlString& FormatV(const char* format, va_list args);

    // Byte-wise, case-sensitive ordering and equality (ordered containers use these).
    bool operator<(const BUtlString& other) const { return m_text < other.m_text; }
    bool operator==(const BUtlString& other) const { return m_text == other.m_text; }
    bool operator!=(const BUtlString& other) const { return m_text != other.m_text; }

private:
    std::string m_text;
};

BUtlString ConcatStrings(const BUtlString& a, const BUtlString& b);
BUtlString ConcatStringCStr(const BUtlString& a, const char* b);
BUtlString ConcatStringChar(const BUtlString& a, char c);
BUtlString ConcatCStrString(const char* a, const BUtlString& b);

// "TRUE" and "FALSE", written by the boid buffer and compared by the configuration reader.
extern const BUtlString g_strTrue;
extern const BUtlString g_strFalse;
