/*
 * Gives a disk file the interface of a memory buffer: the buffer holds one block of the file and
 * moves along as reads and writes run off its end. Stored bytes are flagged one by one, and Flush
 * sends just those to the stream, so it has to run before LoadBlock replaces the block. Offsets
 * and positions count from the start of a window, which may be the whole file. Opening makes the
 * buffer usable, and closing flushes it and makes it invalid again.
 */
#include "foundation/BUtlFile.h"

#include <algorithm>
#include <cstring>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"

BUtlFile::BUtlFile(uint32_t bufferSize) : BUtlBoid(bufferSize), m_written(bufferSize, 0)
{
    // Closed: the buffer refuses every use until a file is open.
    SetInvalid(true);
}

BUtlFile::~BUtlFile()
{
    // Close on a file that is not open is a fatal error, hence the test.
    if (m_open) {
        Close();
    }
}

void BUtlFile::SetName(const BUtlString& name)
{
    if (m_open) {
        BUtlErrorCode code;
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::FileAlreadyOpen);
        return;
    }
    m_name = name;
}

void BUtlFile::SetMode(uint32_t mode)
{
    // The mode of an open file decides whether its bytes are flushed, so it must not change until
    // the file is closed.
    if (m_open) {
        BUtlErrorCode code;
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::FileAlreadyOpen);
        return;
    }
    m_mode = mode;
}

bool BUtlFile::IsWritableMode() const
{
    return m_mode == BUtlOpenMode::Write || m_mode == BUtlOpenMode::ReadWrite;
}

// windowLimit is an absolute file position, not a length: a start of 100 and a limit of 150 give a
// window of 50 bytes.
BUtlErrorCode BUtlFile::Open(uint32_t mode, uint32_t windowStart, uint32_t windowLimit)
{
    switch (mode) {
    case BUtlOpenMode::Read:
        GetLog()->Printf("Opening File %s for read\n", m_name.CStr());
        break;
    case BUtlOpenMode::Write:
        GetLog()->Printf("Opening File %s for WRITE\n", m_name.CStr());
        break;
    case BUtlOpenMode::ReadWrite:
        GetLog()->Printf("Opening File %s for READ/WRITE\n", m_name.CStr());
        break;
    default:
        GetLog()->Printf("Opening File %s for *???*\n", m_name.CStr());
        break;
    }
    BUtlErrorCode code;
    if (m_open) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::FileAlreadyOpen);
        return code;
    }
    if (mode > BUtlOpenMode::ReadWrite) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::Unknown);
        return code;
    }
    if (GetBuffer() == nullptr) {
        // The buffer's allocation failed (reported then): nothing can be stored.
        GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::MemoryError);
        return code;
    }
    // From here a failed open still leaves the new mode and window in place, though the file stays
    // closed; Reopen would use that mode.
    m_mode = mode;
    m_windowStart = windowStart;
    m_windowLimit = windowLimit;
    m_bufferOffset = 0;
    ForgetWrites();
    if (!m_stdio.Open(m_name, mode)) {
        if (mode == BUtlOpenMode::Write) {
            GetLog()->Printf("*Unable to open file for write: %s\n", m_name.CStr());
            GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, m_name.CStr());
        } else {
            GetLog()->Printf("*File not Found %s\n", m_name.CStr());
            GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::FileNotFound, m_name.CStr());
        }
        return code;
    }
    m_open = true;
    SetInvalid(false);
    SetCursor(0);
    // The count loaded is ignored because an empty file is a valid one to open.
    LoadBlock(0);
    return VxErr::NoError;
}

BUtlErrorCode BUtlFile::Open(const BUtlString& name, uint32_t mode)
{
    // An open file keeps its name, so later messages still refer to the right file; the call below
    // then reports the error.
    if (!m_open) {
        m_name = name;
    }
    return Open(mode, 0, kNoLimit);
}

BUtlErrorCode BUtlFile::Reopen()
{
    // Uses the last name and mode but drops any window: the whole file is opened.
    return Open(m_mode, 0, kNoLimit);
}

BUtlErrorCode BUtlFile::Close()
{
    GetLog()->Printf("Closing file %s\n", m_name.CStr());
    BUtlErrorCode code;
    if (!m_open) {
        GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::FileNotOpen);
        return code;
    }
    // Flushing needs the stream, the block offset and the written flags, so it comes before all
    // are given up. Its error takes precedence over one from closing. The stream's Close stands
    // first in the condition below so that it runs in read mode too, and the state is reset even
    // after a failure.
    if (IsWritableMode()) {
        code = Flush();
    }
    // stdio's own buffer goes out here: a failure loses bytes, so it is reported.
    if (!m_stdio.Close() && IsWritableMode() && code == VxErr::NoError) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotWrite, m_name.CStr());
    }
    m_open = false;
    SetInvalid(true);
    SetCursor(0);
    SetDataLength(0);
    m_bufferOffset = 0;
    ForgetWrites();
    return code;
}

void BUtlFile::OnBytesStored(uint32_t first, uint32_t count)
{
    // A file open only for reading has nowhere to put them: they live in the
    // buffer until it moves on.
    if (!m_open || !IsWritableMode()) {
        return;
    }
    // The flags tell exactly which bytes were stored; the range only bounds the search. Storing 4
    // bytes at 10 and then 2 at 40 gives the range 10 to 42, with 14 to 39 unflagged.
    std::fill(m_written.begin() + first, m_written.begin() + first + count, uint8_t(1));
    if (!HasWrites()) {
        m_firstWritten = first;
        m_endWritten = first + count;
    } else {
        m_firstWritten = std::min(m_firstWritten, first);
        m_endWritten = std::max(m_endWritten, first + count);
    }
}

bool BUtlFile::HasWrites() const
{
    return m_endWritten > m_firstWritten;
}

void BUtlFile::ForgetWrites()
{
    if (HasWrites()) {
        std::fill(m_written.begin() + m_firstWritten, m_written.begin() + m_endWritten, uint8_t(0));
    }
    m_firstWritten = 0;
    m_endWritten = 0;
}

// Writes each unbroken run of flagged bytes on its own. With runs at 10 to 13 and 40 to 41 it
// seeks and writes twice, leaving the gap in the file untouched; in write mode the gap was never
// loaded and holds nothing fit to write. On a failed write the flags are kept.
BUtlErrorCode BUtlFile::Flush()
{
    GetLog()->Printf("Flushing %s\n", m_name.CStr());
    BUtlErrorCode code;
    // Remembered now because ForgetWrites empties the range before the stream is flushed.
    const bool pending = HasWrites();
    uint32_t i = m_firstWritten;
    while (i < m_endWritten) {
        if (m_written[i] == 0) {
            ++i;
            continue;
        }
        uint32_t end = i;
        while (end < m_endWritten && m_written[end] != 0) {
            ++end;
        }
        const int64_t position = int64_t(m_windowStart) + m_bufferOffset + i;
        const uint32_t count = end - i;
        if (!m_stdio.Seek(position, BUtlStdioFile::FromStart) || m_stdio.Write(GetBuffer() + i, count) != count) {
            GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::Unknown);
            return code;
        }
        i = end;
    }
    ForgetWrites();
    // Flushed bytes are in the file, not only in the stream's buffer.
    if (pending && !m_stdio.Flush()) {
        GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::Unknown);
        return code;
    }
    return VxErr::NoError;
}

// Moves the buffer to a window offset and returns the bytes read. Pending writes are forgotten,
// not saved, so the caller flushes first.
uint32_t BUtlFile::LoadBlock(uint32_t offset)
{
    m_bufferOffset = offset;
    ForgetWrites();
    const uint64_t position = uint64_t(m_windowStart) + offset;
    uint64_t want = GetSize();
    if (m_windowLimit != kNoLimit) {
        // With a window of 100 to 150 and a 64-byte buffer, offset 0 asks for 50 bytes and offset
        // 64, position 164, for none.
        want = position >= m_windowLimit ? 0 : std::min<uint64_t>(want, m_windowLimit - position);
    }
    uint32_t got = 0;
    // A file opened "wb" cannot be read: everything in it was written through this buffer.
    if (want > 0 && m_mode != BUtlOpenMode::Write && m_stdio.Seek(int64_t(position), BUtlStdioFile::FromStart)) {
        got = m_stdio.Read(GetBuffer(), uint32_t(want));
    }
    SetDataLength(got);
    return got;
}

void BUtlFile::OnWriteOverflow(BUtlErrorCode& outCode, const uint8_t* remaining, uint32_t count)
{
    // With a buffer of size 0 no pass of the loop could store a byte, and it would never end.
    if (!IsWritableMode() || GetSize() == 0) {
        GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::CannotWrite, m_name.CStr());
        return;  // stays invalid: the write failed
    }
    while (count > 0) {
        // The buffer is full (cursor at its size): its written bytes go out and
        // it moves on to the next block of the file.
        if (Flush() != VxErr::NoError) {
            return;
        }
        // The cursor is at the end of the full block, so the sum is the next unwritten position.
        // From offset 0 with 16-byte blocks, 40 remaining bytes go to offsets 16, 32 and 48 as 16,
        // 16 and 8.
        LoadBlock(m_bufferOffset + GetCursor());
        SetCursor(0);
        const uint32_t stored = StoreBytes(remaining, count);
        remaining += stored;
        count -= stored;
    }
    SetInvalid(false);
}

void BUtlFile::OnReadUnderflow(BUtlErrorCode& outCode, uint8_t* remaining, uint32_t count)
{
    while (count > 0) {
        // Every buffered byte was read (cursor at the data length). Written ones
        // go out before the buffer is refilled from the next file position.
        if (IsWritableMode() && Flush() != VxErr::NoError) {
            // The caller's remaining bytes are zeroed so that a failed read does not leave them
            // undefined.
            std::memset(remaining, 0, count);
            return;
        }
        // Follows the bytes really loaded, not the buffer size: after a short block of 20 bytes at
        // offset 0 the next load starts at 20.
        const uint32_t next = m_bufferOffset + GetCursor();
        if (LoadBlock(next) == 0) {
            SetCursor(0);
            GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::CannotRead, m_name.CStr());
            std::memset(remaining, 0, count);
            return;  // stays invalid: the boid reports its own read failure
        }
        SetCursor(0);
        const uint32_t got = LoadBytes(remaining, count);
        remaining += got;
        count -= got;
    }
    SetInvalid(false);
}

uint32_t BUtlFile::GetPosition() const
{
    return m_bufferOffset + GetCursor();
}

// Measures by seeking to the end of the stream and puts the stream back afterwards. Bytes stored
// in the buffer but not yet flushed are not counted.
uint32_t BUtlFile::GetFileLength() const
{
    if (!m_open) {
        return 0;
    }
    const uint32_t here = m_stdio.Tell();
    m_stdio.Seek(0, BUtlStdioFile::FromEnd);
    uint64_t end = m_stdio.Tell();
    m_stdio.Seek(here, BUtlStdioFile::FromStart);
    if (m_windowLimit != kNoLimit) {
        end = std::min<uint64_t>(end, m_windowLimit);
    }
    // A window starting beyond the end of the file has length 0; the plain subtraction would wrap.
    return end > m_windowStart ? uint32_t(end - m_windowStart) : 0;
}

bool BUtlFile::AtEnd() const
{
    if (IsInvalid()) {
        return false;
    }
    // Both halves are needed: in a 100-byte file with 64-byte blocks, a cursor at 64 has used up
    // the first block, but 64 is less than 100. The second block ends at 64 + 36, which is the
    // end.
    return GetCursor() >= GetDataLength() && uint64_t(m_bufferOffset) + GetDataLength() >= GetFileLength();
}

uint32_t BUtlFile::GetWriteRoom() const
{
    // Unlimited because a full buffer is flushed and moved on.
    return m_open && IsWritableMode() ? kNoLimit : 0;
}

BUtlErrorCode BUtlFile::Seek(uint32_t position)
{
    BUtlErrorCode code;
    if (IsInvalid()) {
        GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::InvalidBoid);
        return code;
    }
    const int64_t inBuffer = int64_t(position) - m_bufferOffset;
    // Staying inside the block keeps its written flags, so no flush is needed. The test uses the
    // buffer's size, not the loaded length, since a file in write mode loads nothing and must
    // still be able to move within its block.
    if (inBuffer >= 0 && inBuffer < int64_t(GetSize())) {
        SetCursor(uint32_t(inBuffer));
        return VxErr::NoError;
    }
    if (IsWritableMode()) {
        // LoadBlock would drop the pending bytes. If flushing fails, the buffer and cursor stay
        // where they were.
        code = Flush();
        if (code != VxErr::NoError) {
            return code;
        }
    }
    const uint32_t size = GetSize();
    // Blocks start at multiples of the buffer size: position 200 with size 64 loads block 192 and
    // puts the cursor at 8. Size 0 is kept out of the division.
    const uint32_t block = size > 0 ? position / size * size : position;
    LoadBlock(block);
    SetCursor(position - block);
    return VxErr::NoError;
}
