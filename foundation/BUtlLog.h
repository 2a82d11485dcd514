// The process-wide log: printf-style, a 512-character buffer, eight output
// channels of which channel 4 writes the file "_LOG\PClog.txt".
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>

class BUtlMutex;

class BUtlLog {
public:
    static constexpr int kChannels = 8;
    static constexpr int kFileChannel = 4;
    static constexpr uint32_t kOff = 5;
    static constexpr int kBufferChars = 512;

    BUtlLog();
    ~BUtlLog();

    // Formats and writes one text; the caller supplies every newline.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintfV(const char* format, va_list args);

    void SetChannel(int channel, uint32_t state);
    void CloseChannel(int channel);
    bool IsChannelOn(int channel) const;

    // Tests only: the next write counts as the first of the run again.
    static void ResetFileForTests();

private:
    std::unique_ptr<BUtlMutex> m_mutex;
    uint32_t m_channels[kChannels];
    char m_buffer[kBufferChars + 1];
};

// The process-wide log, created on first use (start-up creates it first of all);
// DestroyLog deletes it at shutdown.
BUtlLog* GetLog();
void DestroyLog();
