/*
 * Parses a record archive's header and table into a map from name pairs to data positions, then
 * answers lookups from that map. Load fills the map and remembers the file it read. Find only
 * searches the map and never reads the file, and CreateEntryFile hands out readers that reach the
 * archive by its file name. Load therefore comes first, and the file given to it must stay alive
 * as long as CreateEntryFile may be called.
 */
#include "foundation/BUtlBadArchive.h"

#include <algorithm>

#include "foundation/BUtlBadEntryFile.h"
#include "foundation/BUtlBytesLeft.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"

namespace {

// A table name field: up to 32 characters ending at the first NUL, trimmed.
BUtlString FieldName(const char (&field)[BUtlBadArchive::kNameBytes])
{
    // The search stops after kNameChars, so the 33rd byte is never looked at and a field without a
    // NUL still yields its 32 characters.
    const char* end = std::find(field, field + BUtlBadArchive::kNameChars, '\0');
    BUtlString name(std::string(field, end));
    name.Trim();
    return name;
}

}  // namespace

BUtlBadArchive::BUtlBadArchive() : m_file(4096) {}

BUtlBadArchive::~BUtlBadArchive()
{
    // Destroys the entry files, so pointers obtained from CreateEntryFile must not be used after
    // this.
    m_entries.clear();
    m_records.clear();
    if (m_file.IsOpen()) {
        m_file.Close();
    }
}

// Emptying the map makes Find answer NotInBad for everything after a refusal. Header fields that
// were already read keep their values.
void BUtlBadArchive::Refuse(BUtlErrorCode& outCode, uint32_t code)
{
    m_records.clear();
    GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, code);
}

void BUtlBadArchive::Load(BUtlErrorCode& outCode, BUtlFile& file)
{
    outCode = VxErr::NoError;
    const uint32_t mode = file.GetMode();
    // Checked before any member changes, so a file that cannot be read leaves the result of an
    // earlier Load in place.
    if (!file.IsOpen() || (mode != BUtlOpenMode::Read && mode != BUtlOpenMode::ReadWrite)) {
        GetErrorReporter()->ReportFatalErrorCode(&outCode, __FILE__, __LINE__, VxErr::CannotRead,
                                                 file.GetName().CStr());
        return;
    }
    // Borrowed, not owned, and set even if the load is refused further down.
    m_source = &file;
    m_records.clear();
    const bool wasText = file.IsTextMode();
    // The header holds raw big-endian numbers, which text mode would parse as tokens. Every return
    // below goes through done, which puts the caller's mode back.
    file.SetTextMode(false);
    // Every read below is checked against the bytes left first, so a short or
    // damaged archive is refused without reading past its end.
    const auto has = [&file](uint64_t bytes) { return BUtlBytesLeft(file) >= int64_t(bytes); };
    const auto done = [&file, wasText]() { file.SetTextMode(wasText); };

    char magic[3] = {};
    if (!has(sizeof magic)) {
        Refuse(outCode, VxErr::InvalidFormat);
        return done();
    }
    BUtlErrorCode code;
    file.Read(code, magic, sizeof magic);
    if (magic[0] != 'B' || magic[1] != 'A' || magic[2] != 'D') {
        Refuse(outCode, VxErr::InvalidFormat);
        return done();
    }
    if (!has(kNoticeBytes + 1)) {
        Refuse(outCode, VxErr::InvalidFormat);
        return done();
    }
    char notice[kNoticeBytes];
    file.Read(code, notice, sizeof notice);
    file.ReadByte(m_version);
    if (m_version > 1) {
        Refuse(outCode, VxErr::UnsupportedVersion);
        return done();
    }
    if (!has(1 + 4 + 4 + 4)) {
        Refuse(outCode, VxErr::InvalidFormat);
        return done();
    }
    file.ReadByte(m_headerByte).ReadDword(m_signature);
    // This is reported as fatal, so it bypasses Refuse; the map is already empty from the clear
    // above.
    if (m_signature != kSignature) {
        GetErrorReporter()->ReportFatalErrorCode(&outCode, __FILE__, __LINE__, VxErr::InvalidFormat);
        return done();
    }
    file.ReadDword(m_recordCount).ReadDword(m_tableSize);
    // Computed in 64 bits because the table size comes from the file: 58040099 entries of 74 bytes
    // would wrap to 30 in 32 bits and pass the check. For 10 entries tableEnd is 87 + 740 = 827,
    // and 740 bytes must still be left. It counts from the start of the file, so Load expects a
    // file positioned there.
    const uint64_t tableEnd = uint64_t(kHeaderBytes) + uint64_t(kEntryBytes) * m_tableSize;
    if (m_recordCount > m_tableSize || m_recordCount > kMaxRecords || !has(tableEnd - kHeaderBytes)) {
        GetLog()->Printf("BAD file %s: %u records in a table of %u do not fit\n", file.GetName().CStr(),
                         m_recordCount, m_tableSize);
        Refuse(outCode, VxErr::InvalidFormat);
        return done();
    }
    const uint32_t fileSize = file.GetFileLength();

    for (uint32_t i = 0; i < m_recordCount; ++i) {
        char first[kNameBytes];
        char second[kNameBytes];
        uint32_t offset = 0;
        uint32_t size = 0;
        // Reads report into code, not outCode, so the InvalidOffset of a record skipped earlier
        // survives to the end of the load.
        file.Read(code, first, kNameBytes);
        file.Read(code, second, kNameBytes);
        file.ReadDword(offset).ReadDword(size);
        // An all-zero place marks an unused slot. It still counts in m_recordCount, so
        // GetEntryCount can be lower than GetRecordCount.
        if (offset == 0 && size == 0) {
            continue;
        }
        NamePair names(FieldName(first), FieldName(second));
        // The 64-bit sum keeps a large offset from wrapping: 0xFFFFFFF0 + 0x20 would become 0x10
        // in 32 bits. A record ending exactly at fileSize is accepted.
        if (uint64_t(offset) + size > fileSize) {
            GetLog()->Printf("BAD file %s: record %s %s reaches past the end, skipped\n", file.GetName().CStr(),
                             names.first.CStr(), names.second.CStr());
            // A damaged archive must not load as a success; the other records stay.
            GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::InvalidOffset);
            continue;
        }
        // The first entry of a pair wins.
        m_records.emplace(std::move(names), Place(offset, size));
    }
    // Steps over the table entries beyond m_recordCount, which the loop did not read.
    file.Seek(uint32_t(tableEnd));
    m_archiveSize = fileSize;
    done();
}

// Load trimmed the stored names but the arguments are compared as given, so callers pass them
// trimmed. On a miss outOffset and outSize are left untouched.
void BUtlBadArchive::Find(BUtlErrorCode& outCode, const BUtlString& name, const BUtlString& secondName,
                          uint32_t& outOffset, uint32_t& outSize) const
{
    const auto found = m_records.find(NamePair(name, secondName));
    if (found == m_records.end()) {
        outCode = VxErr::NotInBad;
        return;
    }
    outOffset = found->second.first;
    outSize = found->second.second;
    outCode = VxErr::NoError;
}

BUtlBadEntryFile* BUtlBadArchive::CreateEntryFile()
{
    const BUtlString name = m_source != nullptr ? m_source->GetName() : m_file.GetName();
    // Held by unique_ptr, so growth of the vector moves only the pointers and those returned
    // earlier stay valid. Load does not clear this list.
    m_entries.push_back(std::make_unique<BUtlBadEntryFile>(name));
    return m_entries.back().get();
}
