// One record of a record archive read as a file of its own: a read-only window
// onto the archive file, from the record's offset for its size. Reads never go
// beyond the record; a read past its end fails as at the end of any file.
#pragma once

#include <cstdint>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlFile.h"
#include "foundation/BUtlString.h"

class BUtlBadEntryFile : public BUtlFile {
public:
    // Reads the record out of the named archive file.
    explicit BUtlBadEntryFile(const BUtlString& archiveName, uint32_t bufferSize = 4096);
    ~BUtlBadEntryFile() override;

    // The record's place in the archive file (offset from its start, size in bytes).
    void SetRange(uint32_t offset, uint32_t size);
    uint32_t GetRecordOffset() const { return m_offset; }
    uint32_t GetRecordSize() const { return m_size; }

    // Opens the record for reading. A range that reaches past the archive file
    // is refused (soft InvalidOffset).
    void Open(BUtlErrorCode& outCode);
    // Closing an entry that is not open is the soft FileNotOpen.
    void Close(BUtlErrorCode& outCode);

protected:
    // An entry is read-only: a write that does not fit in the buffer fails with
    // the soft BadReadOnly.
    void OnWriteOverflow(BUtlErrorCode& outCode, const uint8_t* remaining, uint32_t count) override;

private:
    uint32_t m_offset = 0;
    uint32_t m_size = 0;
    uint32_t m_archiveSize = 0;
};
