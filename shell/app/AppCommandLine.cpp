/*
 * Splits a copy of the command line into arguments in place and marks each option once it is
 * found. The constructor does all the splitting, so the argument pointers lead into the one copied
 * buffer and live as long as the object. One parser is kept for the process, and SetAppCommandLine
 * takes ownership of it.
 */
#include "shell/app/AppCommandLine.h"

#include <cstring>

namespace {

AppCommandLine* g_commandLine = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

AppCommandLine::AppCommandLine(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    std::vector<char*> args;
    if (length > 0) {
        m_pcText = new char[length + 1];
        std::memcpy(m_pcText, text, length + 1);
        char* p = m_pcText;
        char* end = m_pcText + length;
        // Quotes are dropped and blanks inside them kept: -w "a b" gives -w in slot 1 and a b in
        // slot 2, with a count of 3. An unclosed quote runs to the end of the text.
        while (p < end) {
            char* start;
            if (*p == '"') {
                start = ++p;
                while (p < end && *p != '"') {
                    ++p;
                }
            } else {
                start = p;
                while (p < end && !IsBlank(*p)) {
                    ++p;
                }
            }
            args.push_back(start);
            // The ending quote or blank becomes the argument's end.
            if (p < end) {
                *p++ = '\0';
            }
            while (p < end && IsBlank(*p)) {
                ++p;
            }
        }
    }
    m_iArgCount = int32_t(args.size()) + 1;
    m_ppcArgs = new char*[size_t(m_iArgCount)];
    m_ppcArgs[0] = m_pcText;
    for (size_t i = 0; i < args.size(); ++i) {
        m_ppcArgs[i + 1] = args[i];
    }
    m_pucUsed = new uint8_t[size_t(m_iArgCount)]();
}

AppCommandLine::~AppCommandLine()
{
    delete[] m_pucUsed;
    delete[] m_ppcArgs;
    delete[] m_pcText;
}

const char* AppCommandLine::Arg(int32_t index) const
{
    return index >= 0 && index < m_iArgCount ? m_ppcArgs[index] : nullptr;
}

int32_t AppCommandLine::FindOption(const char* name)
{
    if (name != nullptr) {
        // Slot 0 is the text itself, so the search starts at 1 and 0 is free to mean not found.
        for (int32_t i = 1; i < m_iArgCount; ++i) {
            const char* arg = m_ppcArgs[i];
            if (m_pucUsed[i] == 0 && arg[0] == '-' && std::strcmp(arg + 1, name) == 0) {
                m_pucUsed[i] = 1;
                return i;
            }
        }
    }
    m_pcErrorText = kOptionNotFound;
    return 0;
}

AppCommandLine* GetAppCommandLine() { return g_commandLine; }

void SetAppCommandLine(AppCommandLine* commandLine)
{
    // Setting the current parser again must not delete it.
    if (g_commandLine != commandLine) {
        delete g_commandLine;
    }
    g_commandLine = commandLine;
}
