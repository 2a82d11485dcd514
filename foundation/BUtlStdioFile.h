// A thin wrapper over one stdio stream, opened through the platform layer so that
// the game's paths ('\' separators, any case) find their files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/BUtlString.h"

class BUtlStdioFile {
public:
    enum Origin : int32_t { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    BUtlStdioFile() = default;
    ~BUtlStdioFile();
    BUtlStdioFile(const BUtlStdioFile&) = delete;
    BUtlStdioFile& operator=(const BUtlStdioFile&) = delete;

    // Mode as BUtlOpenMode: "rb", "wb" or "r+b". Keeps the name; false when the
    // stream cannot be opened (or is open already).
    bool Open(const BUtlString& name, uint32_t mode);
    // False when not open or when the stream's last bytes could not be written.
    bool Close();
    bool IsOpen() const { return m_stream != nullptr; }
    const BUtlString& GetName() const { return m_name; }

    // Bytes moved; 0 when closed or the buffer is null.
    uint32_t Read(void* buffer, uint32_t count) const;
    uint32_t Write(const void* buffer, uint32_t count) const;
    // Hands the stream's own buffer to the file; false when closed or it fails.
    bool Flush() const;
    // Flushes and makes the system write the file's bytes to the disk.
    bool Sync() const;
    // True on success; false when closed.
    bool Seek(int64_t offset, Origin origin) const;
    // 0 when closed.
    uint32_t Tell() const;

private:
    BUtlString m_name;
    FILE* m_stream = nullptr;
};
