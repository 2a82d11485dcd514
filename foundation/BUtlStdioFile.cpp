/*
 * Guards one stdio stream, with a null m_stream meaning closed. Open sets the stream and Close
 * clears it, while the calls between report failure through their return values. In "r+b" mode,
 * stdio needs a Seek or Flush between a write and a following read.
 */
#include "foundation/BUtlStdioFile.h"

#include <climits>

static_assert(sizeof(long) >= sizeof(int64_t), "file positions pass through fseek as long");

#include "foundation/BUtlOpenMode.h"
#include "platform/PlatPath.h"

BUtlStdioFile::~BUtlStdioFile()
{
    Close();
}

bool BUtlStdioFile::Open(const BUtlString& name, uint32_t mode)
{
    static const char* const kModes[] = {"rb", "wb", "r+b"};
    // The mode is checked before it indexes kModes.
    if (m_stream != nullptr || mode > BUtlOpenMode::ReadWrite) {
        return false;
    }
    m_stream = PlatFopen(name.Std(), kModes[mode]);
    if (m_stream == nullptr) {
        return false;
    }
    m_name = name;
    return true;
}

bool BUtlStdioFile::Close()
{
    if (m_stream == nullptr) {
        return false;
    }
    // fclose ends the stream even when it fails, so the pointer is cleared either way and only the
    // result tells of lost bytes.
    const bool ok = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    m_name = "";
    return ok;
}

uint32_t BUtlStdioFile::Read(void* buffer, uint32_t count) const
{
    if (m_stream == nullptr || buffer == nullptr) {
        return 0;
    }
    // With an item size of 1 the result counts bytes; fewer than asked means end of file or an
    // error.
    return uint32_t(std::fread(buffer, 1, count, m_stream));
}

uint32_t BUtlStdioFile::Write(const void* buffer, uint32_t count) const
{
    if (m_stream == nullptr || buffer == nullptr) {
        return 0;
    }
    return uint32_t(std::fwrite(buffer, 1, count, m_stream));
}

bool BUtlStdioFile::Flush() const
{
    return m_stream != nullptr && std::fflush(m_stream) == 0;
}

bool BUtlStdioFile::Sync() const
{
    return PlatSyncFile(m_stream);
}

bool BUtlStdioFile::Seek(int64_t offset, Origin origin) const
{
    static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (m_stream == nullptr || origin < FromStart || origin > FromEnd) {
        return false;
    }
    return std::fseek(m_stream, static_cast<long>(offset), kOrigins[origin]) == 0;
}

uint32_t BUtlStdioFile::Tell() const
{
    if (m_stream == nullptr) {
        return 0;
    }
    const long pos = std::ftell(m_stream);
    if (pos < 0) {
        return 0;
    }
    // Positions beyond 32 bits are reported as UINT32_MAX instead of wrapping to a small number.
    return pos > long(UINT32_MAX) ? UINT32_MAX : uint32_t(pos);
}
