// The string class of the dialog layer: a byte string with the string table's
// LoadString and printf-style Format. Pass it to a format as a const char*.
#pragma once

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_s(text != nullptr ? text : "") {}
    CString(const std::string& text) : m_s(text) {}

    // False, leaving the string empty, when the table has no such id.
    bool LoadString(unsigned id);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }
    const std::string& Str() const { return m_s; }

    CString& operator+=(const CString& other)
    {
        m_s += other.m_s;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }

private:
    std::string m_s;
};
