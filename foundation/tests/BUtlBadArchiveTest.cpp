/*
 * Builds archives byte by byte and checks how BUtlBadArchive loads them and how BUtlBadEntryFile
 * reads one record out of them. HeaderBytes, EntryBytes and BuildArchive produce the bytes, and
 * the fixture's Load writes them to disk and loads them into m_archive. OpenEntry and ReadRecord
 * then go from a name pair through Find to an offset and size, and from there to an open entry
 * file. Damaged archives give soft errors and leave lookups answering NotInBad, while a wrong
 * signature or a file not open for reading is fatal.
 */
#include "foundation/BUtlBadArchive.h"

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlBadEntryFile.h"
#include "foundation/BUtlConfigFile.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One slot of the archive's table. The two names together are the lookup key, and the offset
// counts from the start of the archive, not from the end of the table.
struct Entry {
    std::string name;
    std::string second;
    uint32_t offset;
    uint32_t size;
};

// Header fields of a test archive; the notice is 69 characters and a NUL.
struct Header {
    std::string magic = "BAD";
    uint8_t version = 1;
    uint8_t headerByte = 7;
    uint32_t signature = 0xFADE7734;
    uint32_t count = 0;
    // Slots in the table, used or not; count says how many of them, from the front, hold records.
    uint32_t tableSize = 0;
};

// Yields 87 bytes: the magic at 0, the notice at 3, the version at 73, the header byte at 74, the
// signature at 75, the count at 79 and the table size at 83. Tests that damage a single byte rely
// on these positions.
std::string HeaderBytes(const Header& h)
{
    std::string out = h.magic;
    out += std::string(69, 'n') + '\0';
    out += char(h.version);
    out += char(h.headerByte);
    PutU32(out, h.signature);
    PutU32(out, h.count);
    PutU32(out, h.tableSize);
    return out;
}

// Yields 74 bytes: two name fields of 33 bytes each, then offset and size with 4 bytes each.
std::string EntryBytes(const Entry& e)
{
    std::string out;
    for (const std::string* name : {&e.name, &e.second}) {
        std::string field = *name;
        // Pads with NULs to the field width. A name of 32 characters still keeps one NUL behind
        // it.
        field.resize(33, '\0');
        out += field;
    }
    PutU32(out, e.offset);
    PutU32(out, e.size);
    return out;
}

struct Record {
    std::string name;
    std::string second;
    std::string data;
};

// An archive of the records, laid out header, table (tableSize entries, the
// unused ones zero), then the data in record order.
std::string BuildArchive(const std::vector<Record>& records, uint32_t tableSize)
{
    Header h;
    h.count = uint32_t(records.size());
    h.tableSize = tableSize;
    std::string table;
    std::string data;
    // Data starts behind the whole table, unused slots included: with 9 slots at 87 + 666 = 753.
    // Each record then moves the offset on by its own size.
    uint32_t offset = 87 + 74 * tableSize;
    for (const Record& r : records) {
        table += EntryBytes({r.name, r.second, offset, uint32_t(r.data.size())});
        offset += uint32_t(r.data.size());
        data += r.data;
    }
    // tableSize must not be below the number of records: the subtraction is unsigned and would
    // wrap to a huge length.
    table += std::string(74 * (tableSize - records.size()), '\0');
    return HeaderBytes(h) + table + data;
}

// Holds the archive under test and the steps from raw bytes to an open record. LogRunTest supplies
// the folder, the log text and the error reporter access used here.
class BadArchiveTest : public LogRunTest {
protected:
    // Writes the archive where the catalogue's ANISCR record finds it and loads it.
    void Load(const std::string& bytes, BUtlErrorCode& code)
    {
        WriteFileBytes(m_folder / "Assets" / "ANY_PLAT" / "ANY_LANG" / "ANISCR" / "ANISCR.BAD", bytes);
        // A failed ASSERT leaves only this helper, not the test, and code then keeps the value the
        // caller gave it. That is why the tests check code after the call.
        ASSERT_EQ(GetDeviceManager()->OpenFile(m_archive.GetFile(), g_assetANISCR_BAD), VxErr::NoError);
        ASSERT_EQ(m_archive.GetFile().Open(BUtlOpenMode::Read, 0, BUtlFile::kNoLimit), VxErr::NoError);
        m_archive.Load(code, m_archive.GetFile());
    }

    // An open entry file over the record of the name pair, or null when the
    // archive lacks it.
    BUtlBadEntryFile* OpenEntry(const char* name, const char* second)
    {
        BUtlErrorCode code;
        uint32_t offset = 0;
        uint32_t size = 0;
        m_archive.Find(code, name, second, offset, size);
        if (code != VxErr::NoError) {
            return nullptr;
        }
        BUtlBadEntryFile* entry = m_archive.CreateEntryFile();
        // Find gives a position in the archive. The range has to be set before Open, which checks
        // it against the file.
        entry->SetRange(offset, size);
        entry->Open(code);
        EXPECT_EQ(code, VxErr::NoError);
        return entry;
    }

    // The record's bytes read through an entry file, or "" when it is not there.
    std::string ReadRecord(const char* name, const char* second)
    {
        BUtlBadEntryFile* entry = OpenEntry(name, second);
        // An empty record also reads as "", so this result alone can't tell the two apart; the
        // test with an empty record asks Find instead.
        if (entry == nullptr) {
            return "";
        }
        const uint32_t size = entry->GetRecordSize();
        std::string bytes(size, '\0');
        BUtlErrorCode code;
        entry->Read(code, bytes.data(), size);
        EXPECT_EQ(code, VxErr::NoError);
        // Reading exactly the record's size must reach its end, even when other records follow in
        // the archive.
        EXPECT_TRUE(entry->AtEnd());
        entry->Close(code);
        return bytes;
    }

    // Makes n bytes that repeat every 23. As 23 does not divide a power of two, data shifted by
    // such a block differs: 4096 leaves a remainder of 2, so byte 4096 is seed + 2 and not seed.
    std::string Block(size_t n, char seed)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            s += char(seed + i % 23);
        }
        return s;
    }

    BUtlBadArchive m_archive;
};

// The archive has 6 records in 9 slots, among them a repeated name pair, padded names, an empty
// record and a name of full field width.
TEST_F(BadArchiveTest, ReadsBackEveryRecord)
{
    const std::string big = Block(10000, 'a');
    const std::vector<Record> records = {
        {"WALK", "MINO", "walk data"},
        {"RUN  ", "  MINO ", "run data"},
        {"BIG", "X", big},
        {"WALK", "MINO", "second walk"},
        {"E", "", ""},
        {"abcdefghijklmnopqrstuvwxyz012345", "Z", "full-width name"},
    };
    // Starting from a value that is no success shows that Load sets the code itself when all goes
    // well.
    BUtlErrorCode code(0xDEAD);
    Load(BuildArchive(records, 9), code);
    EXPECT_EQ(code, VxErr::NoError);
    EXPECT_EQ(m_archive.GetVersion(), 1);
    EXPECT_EQ(m_archive.GetHeaderByte(), 7);
    EXPECT_EQ(m_archive.GetRecordCount(), 6u);
    EXPECT_EQ(m_archive.GetTableSize(), 9u);
    // The load stops behind the whole table.
    EXPECT_EQ(m_archive.GetFile().GetPosition(), 87u + 74u * 9u);
    // Six records were read, but the second WALK and MINO pair adds no entry of its own.
    EXPECT_EQ(m_archive.GetEntryCount(), 5u);

    EXPECT_EQ(ReadRecord("WALK", "MINO"), "walk data");  // the first of a pair wins
    EXPECT_EQ(ReadRecord("RUN", "MINO"), "run data");    // names are trimmed
    EXPECT_EQ(ReadRecord("BIG", "X"), big);              // longer than the entry's buffer
    EXPECT_EQ(ReadRecord("abcdefghijklmnopqrstuvwxyz012345", "Z"), "full-width name");

    BUtlErrorCode found(0xDEAD);
    uint32_t offset = 0;
    // 99 is replaced by 0 if Find really fills in the size of the empty record.
    uint32_t size = 99;
    m_archive.Find(found, "E", "", offset, size);
    EXPECT_EQ(found, VxErr::NoError);
    EXPECT_EQ(size, 0u);
    // Lookups compare case, and the names passed to Find are not trimmed as the stored ones are,
    // so "RUN  " misses although the table held it that way.
    m_archive.Find(found, "walk", "MINO", offset, size);
    EXPECT_EQ(found, VxErr::NotInBad);
    m_archive.Find(found, "RUN  ", "MINO", offset, size);
    EXPECT_EQ(found, VxErr::NotInBad);
    // A miss is an ordinary answer: NotInBad comes back in the code and nothing is reported.
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BadArchiveTest, EntryReadsOnlyItsRecord)
{
    const std::string big = Block(9000, 'A');
    BUtlErrorCode code;
    // "after" lies directly behind the 9000 bytes of the first record, so an entry that ran over
    // its end would find real data there.
    Load(BuildArchive({{"ONE", "1", big}, {"TWO", "2", "after"}}, 2), code);
    ASSERT_EQ(code, VxErr::NoError);
    BUtlBadEntryFile* entry = OpenEntry("ONE", "1");
    ASSERT_TRUE(entry != nullptr && entry->IsOpen());
    EXPECT_EQ(entry->GetFileLength(), 9000u);

    // Seeks in record positions, inside the loaded block and beyond it.
    char c = 0;
    // Position 0 is the record's first byte. With two slots the data starts at 87 + 148 = 235, so
    // position 100 is byte 335 of the archive.
    EXPECT_EQ(entry->Seek(100), VxErr::NoError);
    entry->Read(code, &c, 1);
    EXPECT_EQ(c, big[100]);
    EXPECT_EQ(entry->Seek(8999), VxErr::NoError);
    entry->Read(code, &c, 1);
    // 8999 leaves 6 when divided by 23, so the last byte is 'G', while the first is 'A'.
    EXPECT_EQ(c, big[8999]);
    EXPECT_EQ(entry->GetPosition(), 9000u);
    EXPECT_TRUE(entry->AtEnd());

    // A read past the record ends as at the end of any file: the next record is not served.
    char past[4] = {'x', 'x', 'x', 'x'};
    entry->Read(code, past, 4);
    EXPECT_EQ(code, VxErr::ReadBufferBroken);
    // The whole buffer is zeroed, so neither the old 'x' characters nor the start of "after" may
    // remain.
    EXPECT_EQ(std::string(past, 4), std::string(4, '\0'));
    // The failed read does not stick: closing still reports success.
    entry->Close(code);
    EXPECT_EQ(code, VxErr::NoError);

    // Closing an entry that is not open is soft.
    entry->Close(code);
    EXPECT_EQ(code, VxErr::FileNotOpen);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
}

// The caller of Write sees WriteBufferBroken, while the error reporter holds the more exact
// BadReadOnly. Neither is fatal.
TEST_F(BadArchiveTest, EntryIsReadOnly)
{
    BUtlErrorCode code;
    const std::string bytes = BuildArchive({{"ONE", "1", "abc"}}, 1);
    Load(bytes, code);
    BUtlBadEntryFile* entry = OpenEntry("ONE", "1");
    ASSERT_TRUE(entry != nullptr && entry->IsOpen());
    const std::string lots(5000, 'w');
    entry->Write(code, lots.data(), uint32_t(lots.size()));
    EXPECT_EQ(code, VxErr::WriteBufferBroken);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::BadReadOnly);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    entry->Close(code);
    // Compared after the close, so bytes held back until then would be noticed as well.
    EXPECT_EQ(ReadFileBytes(m_folder / "Assets" / "ANY_PLAT" / "ANY_LANG" / "ANISCR" / "ANISCR.BAD"), bytes);
}

// An entry file can be handed to BUtlConfigFile::Read like a file on disk, and the parser then
// sees the record as the whole text.
TEST_F(BadArchiveTest, RecordsReadThroughTheConfigurationReader)
{
    BUtlErrorCode code;
    Load(BuildArchive({{"IDLE", "MINO", "[SEQ]\r\nSTART=0\r\nEND=1.5\r\n"}}, 1), code);
    BUtlBadEntryFile* entry = OpenEntry("IDLE", "MINO");
    ASSERT_TRUE(entry != nullptr && entry->IsOpen());
    BUtlConfigFile config;
    config.Read(code, *entry);
    EXPECT_EQ(code, VxErr::NoError);
    EXPECT_EQ(config.GetInt("START", "SEQ", -1), 0);
    EXPECT_FLOAT_EQ(config.GetFloat("END", "SEQ", -1.0f), 1.5f);
    entry->Close(code);
}

TEST_F(BadArchiveTest, EmptyArchiveAnswersNotInBad)
{
    BUtlErrorCode code(0xDEAD);
    // With no slots the archive is the 87-byte header alone, which is a valid file.
    Load(BuildArchive({}, 0), code);
    EXPECT_EQ(code, VxErr::NoError);
    EXPECT_EQ(m_archive.GetEntryCount(), 0u);
    uint32_t offset = 0;
    uint32_t size = 0;
    m_archive.Find(code, "ANY", "THING", offset, size);
    EXPECT_EQ(code, VxErr::NotInBad);
}

TEST_F(BadArchiveTest, BadArchivesAreRefusedSoftly)
{
    // One record in two slots gives 87 + 148 + 4 = 239 bytes. The cases below change or cut this
    // archive, or build a header of their own.
    const std::string good = BuildArchive({{"A", "B", "data"}}, 2);
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t code;
    };
    std::vector<Case> cases;
    {
        std::string b = good;
        b[2] = 'X';
        cases.push_back({"wrong magic", b, VxErr::InvalidFormat});
    }
    {
        std::string b = good;
        b[73] = 2;
        cases.push_back({"version 2", b, VxErr::UnsupportedVersion});
    }
    {
        Header h;
        h.count = 3;
        h.tableSize = 2;
        // The zero bytes cover both slots and 10 bytes more, so the table itself fits in the file
        // and only the count is wrong.
        cases.push_back({"count above table size", HeaderBytes(h) + std::string(2 * 74 + 10, '\0'),
                         VxErr::InvalidFormat});
    }
    {
        Header h;
        h.count = 300;
        h.tableSize = 300;
        std::string table;
        for (uint32_t i = 0; i < 300; ++i) {
            // Each name is unique and each entry points to the single byte "x" behind the table,
            // at 87 + 22200 = 22287, so the entries give no reason for a refusal.
            table += EntryBytes({"R" + std::to_string(i), "", 87 + 74 * 300, 1});
        }
        cases.push_back({"count above 255", HeaderBytes(h) + table + "x", VxErr::InvalidFormat});
    }
    {
        Header h;
        h.count = 1;
        // 0x10000000 slots of 74 bytes need about 19.9 billion bytes, more than 32 bits can
        // express, while the count of 1 stays within the table size.
        h.tableSize = 0x10000000;
        cases.push_back({"table beyond the file", HeaderBytes(h) + EntryBytes({"A", "B", 0, 1}), VxErr::InvalidFormat});
    }
    {
        Header h;
        h.count = 0xFFFFFFFF;
        h.tableSize = 0xFFFFFFFF;
        // The count equals the table size, so comparing the two finds nothing. In 32-bit
        // arithmetic the table would seem to end at 87 - 74 = 13, inside the file; the size must
        // be checked without that wrap.
        cases.push_back({"count of all ones", HeaderBytes(h), VxErr::InvalidFormat});
    }
    // The cuts fall inside the notice, inside the count field at 79 to 82, and 10 bytes into the
    // second, unused slot. The table has to be there in full even where it holds no records.
    cases.push_back({"cut in the notice", good.substr(0, 40), VxErr::InvalidFormat});
    cases.push_back({"cut in the header", good.substr(0, 80), VxErr::InvalidFormat});
    cases.push_back({"cut in the table", good.substr(0, 87 + 74 + 10), VxErr::InvalidFormat});
    cases.push_back({"two bytes", good.substr(0, 2), VxErr::InvalidFormat});
    cases.push_back({"empty file", "", VxErr::InvalidFormat});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the soft code of the case before, so the check below sees only this one. The
        // archive is new each time for the same reason.
        GetErrorReporter()->ResetForTests();
        BUtlBadArchive archive;
        WriteFileBytes(m_folder / "bad.bad", c.bytes);
        ASSERT_EQ(archive.GetFile().Open(BUtlString("bad.bad"), BUtlOpenMode::Read), VxErr::NoError);
        BUtlErrorCode code;
        archive.Load(code, archive.GetFile());
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(GetErrorReporter()->SoftCode(), c.code);
        EXPECT_FALSE(GetErrorReporter()->FatalPending());
        EXPECT_EQ(archive.GetEntryCount(), 0u);
        uint32_t offset = 0;
        uint32_t size = 0;
        archive.Find(code, "A", "B", offset, size);
        EXPECT_EQ(code, VxErr::NotInBad);
    }
    // The reset leaves the log alone, so this counts over all cases; the line comes from the
    // version case only.
    EXPECT_EQ(CountOf(LogText(), "### SOFT ERR: Unsupported version"), 1);
}

TEST_F(BadArchiveTest, EntryReachingPastTheFileIsSkippedWithASoftReport)
{
    Header h;
    h.count = 3;
    h.tableSize = 3;
    // The table ends at 87 + 222 = 309, and "ok" makes the file 311 bytes long.
    const uint32_t data = 87 + 3 * 74;
    // OK ends exactly at 311 and is accepted, while LONG ends at 312, one byte too far. FAR ends
    // at 0x100000010, which would wrap to 0x10 in 32 bits and seem to lie inside the file.
    std::string bytes = HeaderBytes(h) + EntryBytes({"OK", "1", data, 2}) + EntryBytes({"LONG", "2", data, 3}) +
                        EntryBytes({"FAR", "3", 0xFFFFFFF0, 0x20}) + "ok";
    BUtlErrorCode code;
    Load(bytes, code);
    // The damage is reported, once for each skipped entry; the good record still loads.
    EXPECT_EQ(code, VxErr::InvalidOffset);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::InvalidOffset);
    EXPECT_EQ(CountOf(LogText(), "### SOFT ERR: Invalid Offset"), 2);
    EXPECT_EQ(m_archive.GetEntryCount(), 1u);
    EXPECT_EQ(ReadRecord("OK", "1"), "ok");
    uint32_t offset = 0;
    uint32_t size = 0;
    m_archive.Find(code, "LONG", "2", offset, size);
    EXPECT_EQ(code, VxErr::NotInBad);

    // A range given by hand that reaches past the file is refused at open.
    BUtlBadEntryFile* entry = m_archive.CreateEntryFile();
    // The range was never in the table, so the checks made by Load don't cover it; Open has to
    // find that 309 + 3 is past 311.
    entry->SetRange(data, 3);
    entry->Open(code);
    EXPECT_EQ(code, VxErr::InvalidOffset);
    EXPECT_FALSE(entry->IsOpen());
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
}

// Unlike the other format errors, this one is fatal, though it returns the same InvalidFormat
// code.
TEST_F(BadArchiveTest, WrongSignatureIsFatal)
{
    std::string bytes = BuildArchive({{"A", "B", "x"}}, 1);
    // 75 is the first byte of the signature, behind magic, notice, version and header byte.
    bytes[75] = char(0xFB);
    BUtlErrorCode code;
    Load(bytes, code);
    EXPECT_EQ(code, VxErr::InvalidFormat);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::InvalidFormat);
    EXPECT_EQ(m_archive.GetEntryCount(), 0u);
}

// The access mode is checked before any content, and the log names the file so the caller can be
// found.
TEST_F(BadArchiveTest, LoadingAFileNotOpenForReadingIsFatal)
{
    BUtlFile file(4096);
    ASSERT_EQ(file.Open(BUtlString("out.bad"), BUtlOpenMode::Write), VxErr::NoError);
    BUtlErrorCode code;
    m_archive.Load(code, file);
    EXPECT_EQ(code, VxErr::CannotRead);
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotRead);
    EXPECT_EQ(CountOf(LogText(), "Unable to read from file out.bad"), 1);
    file.Close();
}

}  // namespace
