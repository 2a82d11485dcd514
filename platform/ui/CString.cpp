/*
 * Fills a byte string from the registered string table or from a printf-style format, which is
 * measured first and then written.
 */
#include "platform/ui/CString.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/ui/UiResources.h"

bool CString::LoadString(unsigned id)
{
    const char* text = UiFindString(id);
    m_s = text != nullptr ? text : "";
    return text != nullptr;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_s.clear();
    } else {
        // One byte more for the terminating zero, which assign leaves out: "ab" gives n = 2 and 3
        // bytes.
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        m_s.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(args);
}
