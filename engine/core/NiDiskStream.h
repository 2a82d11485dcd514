// A buffered file stream. Reads and writes below the buffer size are served from
// the buffer, larger ones go straight to the file. Reading mode 0 + kInflate
// inflates a zlib-compressed file (the scene files whose extension begins ".z")
// straight into the caller's destination. Paths are the game's paths, opened
// through the platform's path layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/core/NiByteStream.h"

struct z_stream_s;

class NiDiskStream : public NiByteStream {
public:
    static constexpr uint32_t kRead = 0;
    static constexpr uint32_t kWrite = 1;
    static constexpr uint32_t kAppend = 2;  // and any higher value of the low byte
    static constexpr uint32_t kInflate = 0x100;  // added to kRead
    static constexpr uint32_t kDefaultBufferSize = 10240;

    NiDiskStream(const char* path, uint32_t mode, uint32_t bufferSize);
    // Writes what is still buffered when the stream is ok and writing.
    ~NiDiskStream() override;
    NiDiskStream(const NiDiskStream&) = delete;
    NiDiskStream& operator=(const NiDiskStream&) = delete;

    // True when the file opened and no write or seek has failed since.
    bool IsOk() const override { return m_bOk; }
    uint32_t Read(void* destination, uint32_t bytes) override;
    uint32_t Write(const void* source, uint32_t bytes) override;
    // stdio origins: SEEK_SET, SEEK_CUR, SEEK_END. A relative seek inside the
    // buffered bytes moves only the buffer position (and returns 0); any other seek
    // reaches the file, the ok flag becomes whether it succeeded, and fseek's result
    // is returned. Nothing happens (and -1 comes back) when the stream is not ok, and
    // for an inflating stream outside its buffer: compressed data has no position to
    // seek to by uncompressed offsets.
    int Seek(int32_t offset, int origin);

    // Writes what is buffered; true when every byte written to the stream so far has
    // reached the file. Writers check it before they report a file as saved, since
    // the destructor's last write has no way to report a failure.
    bool Flush() override;

private:
    struct ZDeleter {
        void operator()(z_stream_s* z) const;
    };

    uint32_t RawRead(void* destination, uint32_t bytes);
    bool WriteBuffered();

    std::unique_ptr<uint8_t[]> m_pucBuffer;
    uint32_t m_uiBufferSize;
    uint32_t m_uiValid = 0;     // bytes filled by the last refill (reading)
    uint32_t m_uiPosition = 0;  // next byte to hand out (reading) or to fill (writing)
    FILE* m_pkFile = nullptr;
    uint32_t m_uiMode;
    bool m_bOk = false;
    bool m_bWriteFailed = false;
    std::unique_ptr<z_stream_s, ZDeleter> m_pkZ;
    bool m_bInflating = false;
    std::unique_ptr<uint8_t[]> m_pucInput;
    uint32_t m_uiInputSize = 0;
};
