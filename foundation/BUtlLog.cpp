/*
 * Formats each text into one shared buffer and appends it to a file while the file channel is on.
 * PrintfV holds the mutex from formatting to writing, because the buffer and the file state are
 * shared. The file state outlives a log object, so a log created after DestroyLog continues the
 * same file.
 */
#include "foundation/BUtlLog.h"

#include "foundation/BUtlMutex.h"
#include "platform/PlatPath.h"

#include <cstdio>
#include <mutex>

namespace {

const char* const kLogFile = "_LOG\\PClog.txt";

// One file per run, whichever log object writes it: the first write empties it,
// and when that fails the file stays silent for the rest of the run.
enum class FileState { NotTried, Available, Silent };
FileState g_fileState = FileState::NotTried;

void WriteToFile(const char* text)
{
    FILE* file = nullptr;
    if (g_fileState == FileState::NotTried) {
        file = PlatFopen(kLogFile, "w");
        g_fileState = file != nullptr ? FileState::Available : FileState::Silent;
    } else if (g_fileState == FileState::Available) {
        file = PlatFopen(kLogFile, "a+");
    }
    if (file == nullptr) {
        return;
    }
    // The text goes through "%s" so that percent signs already in it are not read as formats
    // again.
    std::fprintf(file, "%s", text);
    std::fclose(file);
}

std::mutex g_instanceGuard;
BUtlLog* g_log = nullptr;

}  // namespace

BUtlLog::BUtlLog() : m_mutex(std::make_unique<BUtlMutex>("BUtlMutex"))
{
    for (uint32_t& state : m_channels) {
        state = kOff;
    }
    // Any state but kOff counts as on, so 0 switches channel 0 on; the file channel stays off
    // until SetChannel changes it.
    m_channels[0] = 0;
    m_buffer[0] = '\0';
}

BUtlLog::~BUtlLog() = default;

void BUtlLog::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintfV(format, args);
    va_end(args);
}

void BUtlLog::PrintfV(const char* format, va_list args)
{
    if (format == nullptr) {
        return;
    }
    m_mutex->Lock();
    // Longer texts are cut to 512 characters plus the terminator; a formatting failure leaves an
    // empty text.
    if (std::vsnprintf(m_buffer, sizeof m_buffer, format, args) < 0) {
        m_buffer[0] = '\0';
    }
    if (IsChannelOn(kFileChannel)) {
        WriteToFile(m_buffer);
    }
    m_mutex->Unlock();
}

void BUtlLog::SetChannel(int channel, uint32_t state)
{
    if (channel >= 0 && channel < kChannels) {
        m_channels[channel] = state;
    }
}

void BUtlLog::CloseChannel(int channel) { SetChannel(channel, kOff); }

bool BUtlLog::IsChannelOn(int channel) const
{
    return channel >= 0 && channel < kChannels && m_channels[channel] != kOff;
}

void BUtlLog::ResetFileForTests() { g_fileState = FileState::NotTried; }

BUtlLog* GetLog()
{
    // Held across test and creation, so two first callers get the same log.
    std::lock_guard<std::mutex> g(g_instanceGuard);
    if (g_log == nullptr) {
        g_log = new BUtlLog;
    }
    return g_log;
}

void DestroyLog()
{
    std::lock_guard<std::mutex> g(g_instanceGuard);
    delete g_log;
    g_log = nullptr;
}
