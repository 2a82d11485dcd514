/*
 * Exercises the buffered file class against real files in a temporary folder. The tests write or
 * read through a small buffer, cross its edges on purpose, and then compare the bytes on disk, the
 * returned codes and the log. Between them they cover binary and text values, seeking, mixed
 * reading and writing, a window into a larger file, and the rules for opening and closing. Much of
 * the checking rests on when the buffer is flushed, so several tests look at the disk while the
 * file is still open.
 */
#include "foundation/BUtlFile.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Tests place their offsets relative to this size to hit the buffer's edges, so a change here
// moves those offsets along with it.
constexpr uint32_t kBuffer = 4096;

// Bytes that differ at every position, so a byte in the wrong place shows.
std::string Pattern(size_t count, uint32_t seed = 0)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        // The term i * 7 repeats every 256 bytes, which divides kBuffer, so alone it would make
        // all blocks look the same. Adding i / 251 shifts a byte by 16 or 17 from one 4096-byte
        // block to the next, so a swapped block is noticed.
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    }
    return bytes;
}

size_t Count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

// The helpers reach the disk with standard streams and so bypass the buffer of the file under
// test. The fixture's folder is also the working folder, which is why a bare name means the same
// file to both sides.
class BUtlFileRun : public LogRunTest {
protected:
    std::string Disk(const char* name) const
    {
        // A missing file gives an empty string just as an empty one does, so an empty result alone
        // does not prove that the file exists.
        std::ifstream in(m_folder / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    void Put(const char* name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a test opens the file. Existing content is replaced.
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }

    // Changes bytes of the file behind the open file's back.
    void Poke(const char* name, size_t at, const std::string& bytes) const
    {
        // Opening for both input and output keeps the existing content; output alone would
        // truncate the file.
        std::fstream out(m_folder / name, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(at));
        out << bytes;
    }
};

TEST_F(BUtlFileRun, LargeWriteFlushesInOrder)
{
    // The size is 12411 bytes: three full buffers of 4096 and a rest of 123 that stays in memory
    // until Close.
    const std::string bytes = Pattern(3 * kBuffer + 123);
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("OUT.DAT", BUtlOpenMode::Write).Value(), VxErr::NoError);
    BUtlErrorCode code;
    file.Write(code, bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(code.Value(), VxErr::NoError);
    EXPECT_EQ(file.GetPosition(), uint32_t(bytes.size()));
    EXPECT_EQ(Disk("OUT.DAT").size(), 3 * kBuffer);  // three full buffers are out already
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    EXPECT_EQ(Disk("OUT.DAT"), bytes);
    // Three flushes come from full buffers during Write and the fourth from Close, which writes
    // the rest.
    EXPECT_EQ(Count(LogText(), "Flushing OUT.DAT\n"), 4u);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlFileRun, TypedValuesAcrossTheBufferInBothForms)
{
    // From INT32_MIN up to near INT32_MAX, so text tokens of every width occur.
    const auto value = [](int32_t i) { return int32_t(int64_t(INT32_MIN) + int64_t(i) * 1431655); };
    for (const bool textMode : {false, true}) {
        {
            BUtlFile out(kBuffer);
            out.SetTextMode(textMode);
            ASSERT_EQ(out.Open("VALUES.DAT", BUtlOpenMode::Write).Value(), VxErr::NoError);
            for (int32_t i = 0; i < 3000; ++i) {
                // The word wraps above 65535, for example 2999 * 31 = 92969 becomes 27433. The
                // reading loop applies the same cast, so both sides agree.
                out.WriteInt(value(i)).WriteWord(uint16_t(i * 31)).WriteString("line");
            }
            EXPECT_EQ(out.Close().Value(), VxErr::NoError);
        }
        BUtlFile in(kBuffer);
        in.SetTextMode(textMode);
        ASSERT_EQ(in.Open("VALUES.DAT", BUtlOpenMode::Read).Value(), VxErr::NoError);
        int mismatches = 0;
        for (int32_t i = 0; i < 3000; ++i) {
            int32_t v = 0;
            uint16_t w = 0;
            BUtlString s;
            in.ReadInt(v).ReadWord(w).ReadString(s);
            // Differences are counted rather than asserted one by one, so a single slip does not
            // print thousands of failures. In text mode the string comes back with its carriage
            // return, because the reader drops only the line feed.
            mismatches += v != value(i) || w != uint16_t(i * 31) ||
                          s.Std() != (textMode ? "line\r" : "line");
        }
        EXPECT_EQ(mismatches, 0) << (textMode ? "text" : "binary");
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(in.Close().Value(), VxErr::NoError);
    }
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlFileRun, LargeReadRefillsAcrossTheBuffer)
{
    const std::string bytes = Pattern(2 * kBuffer + 700);
    Put("IN.DAT", bytes);
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("IN.DAT", BUtlOpenMode::Read).Value(), VxErr::NoError);
    EXPECT_EQ(file.GetFileLength(), uint32_t(bytes.size()));
    std::string head(100, '\0');
    std::string rest(bytes.size() - 100, '\0');
    BUtlErrorCode code;
    // The short first read leaves the position inside the buffer, so the second read begins with
    // what is left there and then refills at 4096 and 8192.
    file.Read(code, head.data(), uint32_t(head.size()));
    file.Read(code, rest.data(), uint32_t(rest.size()));
    EXPECT_EQ(code.Value(), VxErr::NoError);
    EXPECT_EQ(head + rest, bytes);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    // Refilling a file opened for reading must not go through a flush.
    EXPECT_EQ(Count(LogText(), "Flushing"), 0u);
}

TEST_F(BUtlFileRun, ReadingPastTheEndReportsAndZeros)
{
    Put("SHORT.DAT", "abc");
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("SHORT.DAT", BUtlOpenMode::Read).Value(), VxErr::NoError);
    // The filler 'x' shows what Read does with the part it cannot supply: the three bytes present
    // are delivered and the other two become zero.
    char bytes[5] = {'x', 'x', 'x', 'x', 'x'};
    BUtlErrorCode code;
    file.Read(code, bytes, 5);
    // The caller gets the buffer's own code, while the log also carries the report that names the
    // file.
    EXPECT_EQ(code.Value(), VxErr::ReadBufferBroken);
    EXPECT_EQ(std::string(bytes, 5), std::string("abc\0\0", 5));
    EXPECT_NE(LogText().find("### SOFT ERR: Unable to read from file SHORT.DAT"), std::string::npos);
    EXPECT_NE(LogText().find("Error Reading from boid\n"), std::string::npos);
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
}

TEST_F(BUtlFileRun, SeekInsideTheBufferStaysOffTheDisk)
{
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("SEEK.DAT", BUtlOpenMode::Write).Value(), VxErr::NoError);
    BUtlErrorCode code;
    file.Write(code, "0123456789", 10);
    EXPECT_EQ(file.Seek(4).Value(), VxErr::NoError);
    file.Write(code, "ab", 2);
    // Ten bytes, a seek back to 4 and an overwrite all fit in the buffer, so nothing has reached
    // the disk yet.
    EXPECT_EQ(Disk("SEEK.DAT"), "");
    EXPECT_EQ(Count(LogText(), "Flushing"), 0u);

    // Leaving the buffer writes what is pending first.
    EXPECT_EQ(file.Seek(3 * kBuffer + 5).Value(), VxErr::NoError);
    EXPECT_EQ(Disk("SEEK.DAT"), "0123ab6789");
    // The position may lie beyond the end of the file: here it is 12293 while the disk holds 10
    // bytes.
    EXPECT_EQ(file.GetPosition(), 3 * kBuffer + 5);
    file.Write(code, "Z", 1);
    // Back into a block that is on disk already: a file open for writing cannot
    // read it back, so only the byte written now may go out over it.
    EXPECT_EQ(file.Seek(2).Value(), VxErr::NoError);
    file.Write(code, "Q", 1);
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    // The file ends up 12294 bytes long: the ten early bytes with Q at offset 2, zeros over the
    // skipped stretch, and Z at offset 12293. If the whole block were written back for the Q, its
    // neighbours would be lost.
    std::string expected = "01Q3ab6789" + std::string(3 * kBuffer + 5 - 10, '\0') + "Z";
    EXPECT_EQ(Disk("SEEK.DAT"), expected);
}

TEST_F(BUtlFileRun, ReadOnlyUseWritesNothingBack)
{
    const std::string bytes = Pattern(3 * kBuffer);
    Put("RW.DAT", bytes);
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("RW.DAT", BUtlOpenMode::ReadWrite).Value(), VxErr::NoError);
    // Reading 8202 bytes runs ten bytes into the third block, and the seek to 20 then makes the
    // buffer return to the first.
    std::string got(2 * kBuffer + 10, '\0');
    BUtlErrorCode code;
    file.Read(code, got.data(), uint32_t(got.size()));
    EXPECT_EQ(file.Seek(20).Value(), VxErr::NoError);
    file.Read(code, got.data(), 10);
    // What the buffer read must not be written back over a later change.
    Poke("RW.DAT", 0, "CHANGED");
    // Both changed stretches lie in ranges that were read earlier. Writing an unmodified buffer
    // back, at Close for instance, would restore the old bytes and fail the comparison.
    Poke("RW.DAT", 2 * kBuffer, "CHANGED");
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    std::string expected = bytes;
    expected.replace(0, 7, "CHANGED");
    expected.replace(2 * kBuffer, 7, "CHANGED");
    EXPECT_EQ(Disk("RW.DAT"), expected);
}

TEST_F(BUtlFileRun, ReadWriteKeepsEveryWriteAtItsPlace)
{
    const std::string bytes = Pattern(5 * kBuffer + 17);
    Put("RW.DAT", bytes);
    std::string expected = bytes;
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("RW.DAT", BUtlOpenMode::ReadWrite).Value(), VxErr::NoError);
    BUtlErrorCode code;

    // Inside a block that was read: only the written bytes change.
    EXPECT_EQ(file.Seek(2 * kBuffer + 100).Value(), VxErr::NoError);
    char four[4];
    file.Read(code, four, 4);
    EXPECT_EQ(std::string(four, 4), bytes.substr(2 * kBuffer + 100, 4));
    file.Write(code, "WXYZ", 4);
    // The read moved the position from 100 to 104 within the block, and the write continues from
    // there: reads and writes share one position.
    expected.replace(2 * kBuffer + 104, 4, "WXYZ");

    // A write that runs over the end of the buffer, then a read of the next block.
    EXPECT_EQ(file.Seek(3 * kBuffer - 2).Value(), VxErr::NoError);
    // "12" fills the last two bytes of one block and "34" the first two of the next, so the
    // following read has to start at offset 2 of that block.
    file.Write(code, "1234", 4);
    expected.replace(3 * kBuffer - 2, 4, "1234");
    file.Read(code, four, 4);
    EXPECT_EQ(std::string(four, 4), bytes.substr(3 * kBuffer + 2, 4));

    // A read that refills past a written stretch.
    EXPECT_EQ(file.Seek(4 * kBuffer - 3).Value(), VxErr::NoError);
    file.Write(code, "ab", 2);
    expected.replace(4 * kBuffer - 3, 2, "ab");
    // The read starts on the last byte before the edge and takes three more beyond it. The pending
    // "ab" has to go out before the refill replaces the buffer.
    file.Read(code, four, 4);
    EXPECT_EQ(std::string(four, 4), bytes.substr(4 * kBuffer - 1, 4));

    // Written at the start of a block, seek within it, written again; then close.
    EXPECT_EQ(file.Seek(5 * kBuffer).Value(), VxErr::NoError);
    file.Write(code, "Q", 1);
    EXPECT_EQ(file.Seek(5 * kBuffer + 10).Value(), VxErr::NoError);
    // The nine bytes between Q and R were never written by the test and must keep their old
    // values. This last block holds only 17 bytes, so Close must not lengthen the file either.
    file.Write(code, "R", 1);
    expected.replace(5 * kBuffer, 1, "Q");
    expected.replace(5 * kBuffer + 10, 1, "R");

    EXPECT_EQ(code.Value(), VxErr::NoError);
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    EXPECT_EQ(Disk("RW.DAT"), expected);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlFileRun, LinesAcrossTheBuffer)
{
    std::string text;
    for (int i = 0; i < 600; ++i) {
        // The 600 lines come to 8290 bytes, a little over two buffers, so some lines are split
        // between two fills.
        text += "KEY" + std::to_string(i) + "=VALUE\r\n";
    }
    Put("LINES.INI", text);
    BUtlFile file(kBuffer);
    file.SetTextMode(true);
    // The name differs from the one on disk only in case and must still be found.
    ASSERT_EQ(file.Open("lines.ini", BUtlOpenMode::Read).Value(), VxErr::NoError);
    int lines = 0;
    int wrong = 0;
    BUtlString line;
    // The check for an invalid file keeps a failed read from turning this into an endless loop.
    while (!file.AtEnd() && !file.IsInvalid()) {
        file.ReadString(line);
        wrong += line.Std() != "KEY" + std::to_string(lines) + "=VALUE\r";
        ++lines;
    }
    EXPECT_EQ(lines, 600);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlFileRun, WindowLimitEndsTheFile)
{
    Put("WIN.DAT", Pattern(100));
    // A 16-byte buffer makes even this 30-byte read refill.
    BUtlFile file(16);
    ASSERT_EQ(file.Open(BUtlOpenMode::Read, 0, 40).Value(), VxErr::FileNotFound);  // no name yet
    file.SetName("WIN.DAT");
    // The second limit is an exclusive end offset, not a length: from 10 to 40 gives 30 bytes. The
    // file then counts as ended although 60 more bytes follow on disk.
    ASSERT_EQ(file.Open(BUtlOpenMode::Read, 10, 40).Value(), VxErr::NoError);
    EXPECT_EQ(file.GetFileLength(), 30u);
    std::string got(30, '\0');
    BUtlErrorCode code;
    file.Read(code, got.data(), 30);
    EXPECT_EQ(code.Value(), VxErr::NoError);
    EXPECT_EQ(got, Pattern(100).substr(10, 30));
    EXPECT_TRUE(file.AtEnd());
}

TEST_F(BUtlFileRun, OpenAndCloseRules)
{
    BUtlFile file(kBuffer);
    EXPECT_EQ(file.Open("MISSING.DAT", BUtlOpenMode::Read).Value(), VxErr::FileNotFound);
    EXPECT_NE(LogText().find("Opening File MISSING.DAT for read\n*File not Found MISSING.DAT\n"), std::string::npos);
    // A mode value outside the known ones is refused with a code, and the object can still be
    // opened afterwards.
    EXPECT_EQ(file.Open("X.DAT", 7).Value(), VxErr::Unknown);
    EXPECT_EQ(file.GetWriteRoom(), 0u);

    ASSERT_EQ(file.Open("NEW.DAT", BUtlOpenMode::Write).Value(), VxErr::NoError);
    EXPECT_EQ(file.GetWriteRoom(), BUtlFile::kNoLimit);
    // The refused second Open leaves the first one intact: the mode stays Write, and the later
    // WriteDword still reaches the file.
    EXPECT_EQ(file.Open("NEW.DAT", BUtlOpenMode::Read).Value(), VxErr::FileAlreadyOpen);
    file.SetMode(BUtlOpenMode::Read);
    EXPECT_EQ(file.GetMode(), BUtlOpenMode::Write);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::FileAlreadyOpen);
    file.WriteDword(0x01020304);
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    // The value is stored with its highest byte first, whatever the byte order of the machine.
    EXPECT_EQ(Disk("NEW.DAT"), "\x01\x02\x03\x04");

    // A closed file refuses its buffer.
    int32_t value = 5;
    // The refusal leaves the caller's variable alone but is reported as fatal, unlike the soft
    // report for a changed mode.
    file.ReadInt(value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::InvalidBoid);
}

TEST_F(BUtlFileRun, ReopenReadsWhatWasWritten)
{
    BUtlFile file(kBuffer);
    file.SetName("AGAIN.DAT");
    // SetMode is accepted while the file is closed. Reopen then uses the stored name and mode, so
    // both have to be set before it.
    file.SetMode(BUtlOpenMode::Write);
    ASSERT_EQ(file.Reopen().Value(), VxErr::NoError);
    file.WriteString("again");
    ASSERT_EQ(file.Close().Value(), VxErr::NoError);
    file.SetMode(BUtlOpenMode::Read);
    ASSERT_EQ(file.Reopen().Value(), VxErr::NoError);
    BUtlString text;
    file.ReadString(text);
    EXPECT_STREQ(text.CStr(), "again");
    EXPECT_TRUE(file.AtEnd());
}

TEST_F(BUtlFileRun, ClosingAFileNeverOpenedIsFatal)
{
    BUtlFile file(kBuffer);
    file.SetName("NEVER.DAT");
    EXPECT_EQ(file.Close().Value(), VxErr::FileNotOpen);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    // Searching backwards from position 0 tests only for a prefix, so the source file and line
    // that follow are left open.
    EXPECT_EQ(LogText().rfind("Closing file NEVER.DAT\n\nFile not open\nError Location : ", 0), 0u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "File not open");
}

TEST_F(BUtlFileRun, EmptyFileIsAtItsEnd)
{
    Put("EMPTY.DAT", "");
    BUtlFile file(kBuffer);
    ASSERT_EQ(file.Open("EMPTY.DAT", BUtlOpenMode::Read).Value(), VxErr::NoError);
    EXPECT_TRUE(file.AtEnd());
    BUtlString text = "x";
    // Reading a string at the end clears the old "x" and reports nothing, whereas a raw Read past
    // the end is an error.
    file.ReadString(text);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BUtlFileRun, WriteToAReadFileFailsWithoutTouchingTheDisk)
{
    Put("RO.DAT", "abcd");
    BUtlFile file(4);
    ASSERT_EQ(file.Open("RO.DAT", BUtlOpenMode::Read).Value(), VxErr::NoError);
    BUtlErrorCode code;
    // Six bytes do not fit the four-byte buffer, so the write cannot simply stay in memory and the
    // failure shows at once. It is soft, and the file can still be closed normally.
    file.Write(code, "123456", 6);
    EXPECT_EQ(code.Value(), VxErr::WriteBufferBroken);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::CannotWrite);
    EXPECT_NE(LogText().find("### SOFT ERR: Unable to write to file RO.DAT"), std::string::npos);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(file.Close().Value(), VxErr::NoError);
    EXPECT_EQ(Disk("RO.DAT"), "abcd");
}
