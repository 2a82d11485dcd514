/*
 * Formats error reports into one shared message buffer, writes them to the log and, for fatal
 * ones, shows a box and asks the application to close. The public report methods only gather their
 * arguments; Fatal and Soft do the work. The reporter's mutex guards the buffer, while the atomic
 * pending flag decides whether a report is taken at all. What the application contributes comes
 * through a separately guarded set of callbacks, which may be replaced at run time.
 */
#include "foundation/BUtlErrorReporter.h"

#include "foundation/BUtlLog.h"
#include "foundation/BUtlMutex.h"
#include "platform/Win32.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

const char* const kBoxCaption = "Vorlix Worlds";
const char* const kSoftPrefix = "### SOFT ERR: ";

std::mutex g_instanceGuard;
BUtlErrorReporter* g_reporter = nullptr;

std::mutex g_seamsGuard;
BUtlFatalSeams g_seams;

// Returns a copy, so the guard is already released when a callback runs and a callback may itself
// install new seams.
BUtlFatalSeams Seams()
{
    std::lock_guard<std::mutex> g(g_seamsGuard);
    return g_seams;
}

// Bounded formatting that always leaves a terminated text.
void FormatInto(char* out, size_t room, const char* format, va_list args)
{
    if (room == 0) {
        return;
    }
    // vsnprintf cuts a text that is too long and still terminates it; only a negative result, a
    // formatting failure, leaves the buffer in doubt and is turned into an empty text.
    if (format == nullptr || std::vsnprintf(out, room, format, args) < 0) {
        out[0] = '\0';
    }
}

const char* OrEmpty(const char* file) { return file != nullptr ? file : ""; }

}  // namespace

BUtlErrorReporter::BUtlErrorReporter() : m_mutex(std::make_unique<BUtlMutex>("BUtlMutex")) { m_message[0] = '\0'; }

BUtlErrorReporter::~BUtlErrorReporter() = default;

void BUtlErrorReporter::ReportFatalError(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Fatal(true, file, line, VxErr::UserDefined, format, args);
    va_end(args);
}

void BUtlErrorReporter::ReportFatalErrorCode(BUtlErrorCode* outCode, const char* file, int line, uint32_t code, ...)
{
    // Stored before reporting, so the caller gets its code even when the report is dropped because
    // a fatal one is pending.
    if (outCode != nullptr) {
        *outCode = code;
    }
    va_list args;
    va_start(args, code);
    Fatal(true, file, line, code, BUtlErrorCode::GetText(code), args);
    va_end(args);
}

void BUtlErrorReporter::ReportFatalErrorNoLock(const char* file, int line, uint32_t code, ...)
{
    va_list args;
    va_start(args, code);
    // False keeps Fatal off the reporter's mutex, whose own failure may be what is being reported.
    Fatal(false, file, line, code, BUtlErrorCode::GetText(code), args);
    va_end(args);
}

void BUtlErrorReporter::ReportSoftError(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Soft(file, line, VxErr::UserDefined, format, args);
    va_end(args);
}

void BUtlErrorReporter::ReportSoftErrorCode(BUtlErrorCode* outCode, const char* file, int line, uint32_t code, ...)
{
    if (outCode != nullptr) {
        *outCode = code;
    }
    va_list args;
    va_start(args, code);
    Soft(file, line, code, BUtlErrorCode::GetText(code), args);
    va_end(args);
}

void BUtlErrorReporter::Fatal(bool takeLock, const char* file, int line, uint32_t code, const char* format,
                              va_list args)
{
    // Only the first fatal error is shown; this also stops a failing mutex from
    // reporting itself again from inside the report.
    if (m_fatalPending.load()) {
        return;
    }
    if (takeLock) {
        m_mutex->Lock();
    }
    // Two threads can both pass the check above and queue on the mutex; the exchange lets just one
    // through. Raising the flag before logging also makes a report from inside the log or the box
    // return at once instead of waiting on the mutex held here.
    if (m_fatalPending.exchange(true)) {
        if (takeLock) {
            m_mutex->Unlock();
        }
        return;
    }
    m_fatalCode = code;
    FormatInto(m_message, sizeof m_message, format, args);

    BUtlLog* log = GetLog();
    log->Printf("\n%s\n", m_message);
    if (line != 0) {
        log->Printf("Error Location : %s, line: %d\n", OrEmpty(file), line);
    }
    log->Printf("\n");
    ShowErrorBox();

    const BUtlFatalSeams seams = Seams();
    // Cleared while the mutex is still held, so a thread waiting for it finds the flag down and
    // shows its own report. Without carryOn that thread finds it up and leaves.
    if (seams.carryOn) {
        m_fatalPending = false;
    }
    if (takeLock) {
        m_mutex->Unlock();
    }
    // Called after the unlock, so closing down does not run with the reporter's mutex held.
    if (seams.closeApplication != nullptr) {
        seams.closeApplication();
    }
}

void BUtlErrorReporter::Soft(const char* file, int line, uint32_t code, const char* format, va_list args)
{
    if (m_fatalPending.load()) {
        return;
    }
    m_mutex->Lock();
    // A fatal report may have begun while this one waited; its message must not be overwritten.
    if (m_fatalPending.load()) {
        m_mutex->Unlock();
        return;
    }
    m_softSeen = true;
    m_softCode = code;
    const size_t prefix = std::strlen(kSoftPrefix);
    std::memcpy(m_message, kSoftPrefix, prefix + 1);
    // The 14-character prefix leaves 498 of the 512 bytes, terminator included. If formatting
    // fails, the prefix alone remains.
    FormatInto(m_message + prefix, sizeof m_message - prefix, format, args);

    BUtlLog* log = GetLog();
    log->Printf("%s", m_message);
    if (line != 0) {
        log->Printf("\n### Error Location : %s, line: %d", OrEmpty(file), line);
    }
    log->Printf("\n");
    m_mutex->Unlock();
}

void BUtlErrorReporter::ShowErrorBox()
{
    const BUtlFatalSeams seams = Seams();
    // Full screen, the box would sit behind the renderer's surface.
    if (seams.flipToDesktop != nullptr && seams.flipToDesktop()) {
        GetLog()->Printf("FLIPTOGDISURFACE OK!\n");
    }
    HWND owner = seams.ownerWindow != nullptr ? seams.ownerWindow() : nullptr;
    const char* caption = seams.caption != nullptr ? seams.caption : kBoxCaption;
    MessageBoxA(owner, m_message, caption, MB_OK | MB_ICONHAND);
}

bool BUtlErrorReporter::FatalPending() const { return m_fatalPending.load(); }
uint32_t BUtlErrorReporter::FatalCode() const { return m_fatalCode.load(); }
bool BUtlErrorReporter::SoftErrorSeen() const { return m_softSeen.load(); }
uint32_t BUtlErrorReporter::SoftCode() const { return m_softCode.load(); }
// Points into the live buffer, so the next accepted report changes the text under the caller.
const char* BUtlErrorReporter::MessageText() const { return m_message; }

void BUtlErrorReporter::ResetForTests()
{
    m_fatalPending = false;
    m_fatalCode = 0;
    m_softSeen = false;
    m_softCode = 0;
    m_message[0] = '\0';
}

BUtlErrorReporter* GetErrorReporter()
{
    std::lock_guard<std::mutex> g(g_instanceGuard);
    if (g_reporter == nullptr) {
        g_reporter = new BUtlErrorReporter;
    }
    return g_reporter;
}

// Pointers handed out earlier become invalid; a later GetErrorReporter builds a fresh reporter
// with no errors recorded.
void DestroyErrorReporter()
{
    std::lock_guard<std::mutex> g(g_instanceGuard);
    delete g_reporter;
    g_reporter = nullptr;
}

void SetFatalSeams(const BUtlFatalSeams& seams)
{
    std::lock_guard<std::mutex> g(g_seamsGuard);
    g_seams = seams;
}
