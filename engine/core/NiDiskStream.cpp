#include "engine/core/NiDiskStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/PlatPath.h"

namespace {

void CopyBytes(void* to, const void* from, uint32_t bytes)
{
    if (bytes > 0) {
        std::memcpy(to, from, bytes);
    }
}

}  // namespace

void NiDiskStream::ZDeleter::operator()(z_stream_s* z) const
{
    // The text of a failing inflateEnd is shown nowhere; the state is released either way.
    inflateEnd(z);
    delete z;
}

NiDiskStream::NiDiskStream(const char* path, uint32_t mode, uint32_t bufferSize) : m_uiBufferSize(bufferSize)
{
    const uint32_t low = mode & 0xFF;
    m_uiMode = low > kAppend ? kAppend : low;
    m_bInflating = (mode & kInflate) != 0 && m_uiMode == kRead;
    if (m_bInflating) {
        m_uiInputSize = bufferSize;
        m_pucInput = std::make_unique<uint8_t[]>(bufferSize);
        m_pkZ.reset(new z_stream_s{});
        // A failed initialisation leaves a stream whose every inflate fails, which
        // the reader sees as short reads.
        inflateInit(m_pkZ.get());
    }
    static const char* const kModes[] = {"rb", "wb", "ab"};
    m_pkFile = PlatFopen(path != nullptr ? path : "", kModes[m_uiMode]);
    m_bOk = m_pkFile != nullptr;
    if (m_pkFile != nullptr) {
        // This stream is the buffer; a second one in stdio would hide a failed
        // write until the file is closed.
        std::setvbuf(m_pkFile, nullptr, _IONBF, 0);
        if (bufferSize > 0) {
            m_pucBuffer = std::make_unique<uint8_t[]>(bufferSize);
        }
    }
}

NiDiskStream::~NiDiskStream()
{
    m_pkZ.reset();
    if (m_bOk && m_uiMode != kRead) {
        WriteBuffered();
    }
    if (m_pkFile != nullptr) {
        std::fclose(m_pkFile);
    }
}

bool NiDiskStream::WriteBuffered()
{
    if (m_uiPosition > 0) {
        const size_t written = std::fwrite(m_pucBuffer.get(), 1, m_uiPosition, m_pkFile);
        if (written != m_uiPosition) {
            m_bOk = false;
            m_bWriteFailed = true;
            return false;
        }
    }
    m_uiPosition = 0;
    return true;
}

uint32_t NiDiskStream::RawRead(void* destination, uint32_t bytes)
{
    if (!m_bInflating) {
        return static_cast<uint32_t>(std::fread(destination, 1, bytes, m_pkFile));
    }
    z_stream_s* z = m_pkZ.get();
    z->next_out = static_cast<Bytef*>(destination);
    z->avail_out = bytes;
    for (;;) {
        if (z->avail_in == 0) {
            const size_t got = std::fread(m_pucInput.get(), 1, m_uiInputSize, m_pkFile);
            if (got == 0) {
                // Out of compressed data before the request was filled: what was
                // inflated so far is still the file's.
                return bytes - z->avail_out;
            }
            z->next_in = m_pucInput.get();
            z->avail_in = static_cast<uInt>(got);
        }
        const int result = inflate(z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            return bytes - z->avail_out;
        }
        if (result != Z_OK) {
            return bytes - z->avail_out;  // damaged data: only what came before it
        }
        if (z->avail_out == 0) {
            return bytes;
        }
    }
}

uint32_t NiDiskStream::Read(void* destination, uint32_t bytes)
{
    if (!m_bOk) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint32_t available = m_uiValid > m_uiPosition ? m_uiValid - m_uiPosition : 0;
    if (bytes <= available) {
        CopyBytes(out, m_pucBuffer.get() + m_uiPosition, bytes);
        m_uiPosition += bytes;
        return bytes;
    }
    CopyBytes(out, m_pucBuffer.get() + m_uiPosition, available);
    const uint32_t rest = bytes - available;
    if (m_uiMode != kRead) {
        // A file opened for writing has nothing to read; what was buffered goes out.
        WriteBuffered();
        return available;
    }
    m_uiValid = 0;
    m_uiPosition = 0;
    if (rest > m_uiBufferSize) {
        return available + RawRead(out + available, rest);
    }
    m_uiValid = RawRead(m_pucBuffer.get(), m_uiBufferSize);
    const uint32_t take = std::min(rest, m_uiValid);
    CopyBytes(out + available, m_pucBuffer.get(), take);
    m_uiPosition = take;
    return available + take;
}

uint32_t NiDiskStream::Write(const void* source, uint32_t bytes)
{
    // Bytes written into a reading stream's buffer would never reach the file.
    if (!m_bOk || m_uiMode == kRead) {
        return 0;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint32_t space = m_uiBufferSize - m_uiPosition;
    if (bytes <= space) {
        CopyBytes(m_pucBuffer.get() + m_uiPosition, in, bytes);
        m_uiPosition += bytes;
        return bytes;
    }
    CopyBytes(m_pucBuffer.get() + m_uiPosition, in, space);
    m_uiPosition = m_uiBufferSize;
    if (!WriteBuffered()) {
        return 0;
    }
    const uint32_t rest = bytes - space;
    if (rest >= m_uiBufferSize) {
        const size_t written = std::fwrite(in + space, 1, rest, m_pkFile);
        if (written != rest) {
            m_bOk = false;
            m_bWriteFailed = true;
        }
        return space + static_cast<uint32_t>(written);
    }
    CopyBytes(m_pucBuffer.get(), in + space, rest);
    m_uiPosition = rest;
    return bytes;
}

int NiDiskStream::Seek(int32_t offset, int origin)
{
    if (!m_bOk) {
        return -1;
    }
    int64_t fileOffset = offset;
    if (origin == SEEK_CUR && m_uiMode == kRead) {
        const int64_t target = int64_t(m_uiPosition) + offset;
        if (target >= 0 && target < int64_t(m_uiValid)) {
            m_uiPosition = static_cast<uint32_t>(target);
            return 0;
        }
        // The file stands at the end of the buffered bytes, not at the position.
        fileOffset += int64_t(m_uiPosition) - int64_t(m_uiValid);
    }
    if (m_bInflating || fileOffset < LONG_MIN || fileOffset > LONG_MAX) {
        return -1;
    }
    if (m_uiMode != kRead) {
        // A failed write keeps the position (and is remembered for Flush); the seek is still made.
        WriteBuffered();
    } else {
        m_uiValid = 0;
        m_uiPosition = 0;
    }
    const int result = std::fseek(m_pkFile, static_cast<long>(fileOffset), origin);
    m_bOk = result == 0;
    return result;
}

bool NiDiskStream::Flush()
{
    if (m_bOk && m_uiMode != kRead) {
        WriteBuffered();
        if (std::fflush(m_pkFile) != 0) {
            m_bOk = false;
            m_bWriteFailed = true;
        }
    }
    return m_bOk && !m_bWriteFailed;
}
