// Turns an error code or a free text into a log entry with its source location.
// Soft reports ("### SOFT ERR: ") let the program go on. The first fatal report
// logs, shows the error box and asks the application to close; every caller of a
// fatal report returns at once, and later reports of either kind do nothing
// (a program that carries on after the box, BUtlFatalSeams::carryOn, takes
// reports again once the box is closed).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>

#include "foundation/BUtlErrorCode.h"

class BUtlMutex;

class BUtlErrorReporter {
public:
    static constexpr int kTextBytes = 512;

    BUtlErrorReporter();
    ~BUtlErrorReporter();

    void ReportFatalError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void ReportFatalErrorCode(BUtlErrorCode* outCode, const char* file, int line, uint32_t code, ...);
    void ReportSoftError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void ReportSoftErrorCode(BUtlErrorCode* outCode, const char* file, int line, uint32_t code, ...);
    // The mutex's own failures: does not take the reporter's mutex.
    void ReportFatalErrorNoLock(const char* file, int line, uint32_t code, ...);

    bool FatalPending() const;
    uint32_t FatalCode() const;
    bool SoftErrorSeen() const;
    uint32_t SoftCode() const;
    // The last report's text.
    const char* MessageText() const;

    // Tests only: forget every report, as a fresh reporter.
    void ResetForTests();

private:
    void Fatal(bool takeLock, const char* file, int line, uint32_t code, const char* format, va_list args);
    void Soft(const char* file, int line, uint32_t code, const char* format, va_list args);
    void ShowErrorBox();

    std::unique_ptr<BUtlMutex> m_mutex;
    std::atomic<bool> m_fatalPending{false};
    std::atomic<uint32_t> m_fatalCode{0};
    std::atomic<bool> m_softSeen{false};
    std::atomic<uint32_t> m_softCode{0};
    char m_message[kTextBytes];
};

BUtlErrorReporter* GetErrorReporter();
void DestroyErrorReporter();

// What the fatal report needs of the application, installed by it at start-up.
// Until then (and in tests) the report logs, writes to stderr and stops there.
struct BUtlFatalSeams {
    void* (*ownerWindow)() = nullptr;      // the error box's owner window
    bool (*flipToDesktop)() = nullptr;     // full screen: flip back to the desktop and redraw the
                                           // window frame; true when the flip succeeded
    void (*closeApplication)() = nullptr;  // ask the main window to close (WM_DESTROY)
    const char* caption = nullptr;         // the box's caption; null: "Vorlix Worlds"
    // The program goes on after the box (a dialog program): the report is over
    // once its box is closed, so a later failure is shown and returned again
    // rather than passing silently. Off, the first fatal report is the last.
    bool carryOn = false;
};
void SetFatalSeams(const BUtlFatalSeams& seams);
