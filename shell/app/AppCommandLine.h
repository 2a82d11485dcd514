// The command line split into arguments, and lookups of "-name" options, each
// of which consumes the argument it finds.
#pragma once

#include <cstdint>
#include <vector>

class AppCommandLine {
public:
    static constexpr const char* kOptionNotFound = "option not found";

    // A null or empty text gives no arguments.
    explicit AppCommandLine(const char* text);
    ~AppCommandLine();
    AppCommandLine(const AppCommandLine&) = delete;
    AppCommandLine& operator=(const AppCommandLine&) = delete;

    // The index (1 or more) of the first argument not yet consumed that is a
    // minus sign and then exactly the name; that argument is consumed. 0, with
    // ErrorText "option not found", when none is.
    int32_t FindOption(const char* name);

    int32_t ArgCount() const { return m_iArgCount; }
    // Entry 0 is the start of the copied text; null beyond the count.
    const char* Arg(int32_t index) const;
    bool Used(int32_t index) const { return index >= 0 && index < m_iArgCount && m_pucUsed[index] != 0; }
    const char* ErrorText() const { return m_pcErrorText; }

private:
    int32_t m_iArgCount = 1;
    char** m_ppcArgs = nullptr;
    char* m_pcText = nullptr;
    uint8_t* m_pucUsed = nullptr;
    const char* m_pcErrorText = nullptr;
};

// The process's parser; null when the command line was empty.
AppCommandLine* GetAppCommandLine();
// Replaces (and deletes) the process's parser.
void SetAppCommandLine(AppCommandLine* commandLine);
