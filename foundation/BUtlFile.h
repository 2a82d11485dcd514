// The buffered file: a boid whose buffer is a window onto a file. Reads past the
// buffered data refill it from the file; writes that do not fit flush it.
//
// The file keeps track of which buffered bytes were written, and only those go
// to disk, each at its own file position: on overflow, on a refill, on a Seek
// that leaves the buffer and on Close (modes Write and ReadWrite). A file that
// was only read writes nothing.
//
// While no file is open the boid is invalid, so any read, write or cursor move
// is refused with the fatal code VxErr::InvalidBoid.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlOpenMode.h"
#include "foundation/BUtlStdioFile.h"
#include "foundation/BUtlString.h"

class BUtlFile : public BUtlBoid {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFF;

    explicit BUtlFile(uint32_t bufferSize);
    // Closes the file when it is open.
    ~BUtlFile() override;

    // Only while closed (an open file: soft FileAlreadyOpen, nothing changes).
    void SetName(const BUtlString& name);
    void SetMode(uint32_t mode);
    const BUtlString& GetName() const { return m_name; }
    uint32_t GetMode() const { return m_mode; }
    bool IsOpen() const { return m_open; }

    // Opens the named file in mode (BUtlOpenMode). Positions count from
    // windowStart; no byte at or beyond the file position windowLimit is read.
    // 0, or FileAlreadyOpen, FileNotFound, CannotWrite, Unknown (bad mode).
    BUtlErrorCode Open(uint32_t mode, uint32_t windowStart, uint32_t windowLimit);
    // Sets the name, then opens the whole file.
    BUtlErrorCode Open(const BUtlString& name, uint32_t mode);
    // Opens again with the stored name and mode.
    BUtlErrorCode Reopen();
    // Writes the pending bytes (modes Write and ReadWrite), then closes.
    // Closing a file that is not open is fatal (FileNotOpen).
    BUtlErrorCode Close();
    // Writes every written byte not yet on disk at its own file position.
    BUtlErrorCode Flush();

    // The position in the file (the buffer's file position + cursor).
    uint32_t GetPosition() const override;
    // True when every byte up to the end of the file (or the window) was read.
    bool AtEnd() const override;
    // The file's length on disk.
    virtual uint32_t GetFileLength() const;
    // kNoLimit while open for writing or reading and writing, else 0.
    virtual uint32_t GetWriteRoom() const;
    // Moves to a file position; inside the buffer only the cursor moves.
    virtual BUtlErrorCode Seek(uint32_t position);
    // The buffer's own cursor move (see BUtlBoid::Seek).
    using BUtlBoid::Seek;

protected:
    // The buffer is full: flush and move it on, storing the rest.
    void OnWriteOverflow(BUtlErrorCode& outCode, const uint8_t* remaining, uint32_t count) override;
    // The buffered data ran out: refill from the file and go on reading.
    void OnReadUnderflow(BUtlErrorCode& outCode, uint8_t* remaining, uint32_t count) override;
    void OnBytesStored(uint32_t first, uint32_t count) override;

    // For files that serve part of another file (the record archive's entries).
    BUtlStdioFile& GetStdioFile() { return m_stdio; }
    const BUtlStdioFile& GetStdioFile() const { return m_stdio; }
    uint32_t GetBufferOffset() const { return m_bufferOffset; }
    uint32_t GetWindowStart() const { return m_windowStart; }
    uint32_t GetWindowLimit() const { return m_windowLimit; }
    bool IsWritableMode() const;

private:
    // Buffer = the file's bytes from position offset (window-relative), as many
    // as the buffer, the file and the window allow. Returns the count read.
    uint32_t LoadBlock(uint32_t offset);
    void ForgetWrites();
    bool HasWrites() const;

    BUtlStdioFile m_stdio;
    uint32_t m_mode = BUtlOpenMode::Read;
    BUtlString m_name;
    bool m_open = false;
    // One flag per buffered byte: written and not yet on disk.
    std::vector<uint8_t> m_written;
    uint32_t m_firstWritten = 0;
    uint32_t m_endWritten = 0;
    // The window-relative file position of buffer byte 0.
    uint32_t m_bufferOffset = 0;
    uint32_t m_windowStart = 0;
    uint32_t m_windowLimit = kNoLimit;
};
