// A record archive (.BAD): many small files packed into one behind a table of
// contents, so that each can be opened by its two names without touching the
// file system. A name pair the archive lacks is answered with NotInBad, and the
// caller reads the file from the file system instead.
//
// Layout (big-endian): "BAD", a 70-byte notice, version (0 or 1), a second
// header byte, the signature 0xFADE7734, the record count and the table size,
// then the table of 74-byte entries (two 33-byte NUL-padded names, offset and
// size of the record's data from the start of the file), then the data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlFile.h"
#include "foundation/BUtlString.h"

class BUtlBadEntryFile;

class BUtlBadArchive {
public:
    static constexpr uint32_t kSignature = 0xFADE7734;
    static constexpr uint32_t kNoticeBytes = 70;
    static constexpr uint32_t kHeaderBytes = 3 + kNoticeBytes + 1 + 1 + 4 + 4 + 4;  // 87
    static constexpr uint32_t kNameBytes = 33;
    static constexpr uint32_t kNameChars = 32;
    static constexpr uint32_t kEntryBytes = 2 * kNameBytes + 4 + 4;  // 74
    // The record count is counted in eight bits.
    static constexpr uint32_t kMaxRecords = 255;

    BUtlBadArchive();
    virtual ~BUtlBadArchive();
    BUtlBadArchive(const BUtlBadArchive&) = delete;
    BUtlBadArchive& operator=(const BUtlBadArchive&) = delete;

    // The archive's own file (4096-byte buffer), for the caller to prepare and open.
    BUtlFile& GetFile() { return m_file; }

    // Reads the header and the table from a file open for reading (else the
    // fatal CannotRead). Refused softly, with no records: a wrong magic or a
    // table that does not fit (InvalidFormat), a version above 1
    // (UnsupportedVersion). A wrong signature is the fatal InvalidFormat.
    // Entries whose data would reach past the end of the file are skipped, each
    // with the soft InvalidOffset (outCode), and the other entries load.
    void Load(BUtlErrorCode& outCode, BUtlFile& file);
    // The record of the name pair (exact, case-sensitive), or NotInBad.
    void Find(BUtlErrorCode& outCode, const BUtlString& name, const BUtlString& secondName, uint32_t& outOffset,
              uint32_t& outSize) const;
    // A new entry file over the loaded archive file, owned by the archive; give
    // it a range (SetRange) and open it.
    BUtlBadEntryFile* CreateEntryFile();

    uint8_t GetVersion() const { return m_version; }
    uint8_t GetHeaderByte() const { return m_headerByte; }
    uint32_t GetRecordCount() const { return m_recordCount; }
    uint32_t GetTableSize() const { return m_tableSize; }
    uint32_t GetArchiveSize() const { return m_archiveSize; }
    // Name pairs found in the table.
    uint32_t GetEntryCount() const { return uint32_t(m_records.size()); }

private:
    using NamePair = std::pair<BUtlString, BUtlString>;
    using Place = std::pair<uint32_t, uint32_t>;  // offset, size

    void Refuse(BUtlErrorCode& outCode, uint32_t code);

    BUtlFile m_file;
    BUtlFile* m_source = nullptr;
    uint8_t m_version = 0;
    uint8_t m_headerByte = 0;
    uint32_t m_signature = 0;
    uint32_t m_recordCount = 0;
    uint32_t m_tableSize = 0;
    uint32_t m_archiveSize = 0;
    std::map<NamePair, Place> m_records;
    std::vector<std::unique_ptr<BUtlBadEntryFile>> m_entries;
};
