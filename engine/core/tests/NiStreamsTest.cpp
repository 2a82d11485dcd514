/*
 * Checks byte streams over disk files and memory by comparing what they return with byte sequences
 * built here. The disk tests write a file into a fresh temporary folder, open a stream on it,
 * often with a buffer as small as 16 bytes, and pick request sizes that end before, on and after a
 * buffer edge. Returned counts matter as much as the bytes, since a short count is how the end of
 * the data shows, while IsOk reports failures. Compressed input is made with zlib and compared
 * with its plain source or with zlib's own output. The memory tests cover growth, handing over the
 * buffer, line reading and word reading.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/NiDiskStream.h"
#include "engine/core/NiRamStream.h"

namespace fs = std::filesystem;

namespace {

// Gives repeatable bytes whose value depends on their position, so a skipped, repeated or shifted
// block shows up in a comparison. The sequence starts 3, 10, 17.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // i * 7 alone would repeat after 256 bytes. The i / 251 term breaks that: byte 0 is 3, but
        // byte 256 is (1792 + 1 + 3) & 0xFF = 4, so data displaced by 256 bytes doesn't match.
        bytes[i] = uint8_t((i * 7 + i / 251 + 3) & 0xFF);
    }
    return bytes;
}

// Compressible but not trivial: words from a small vocabulary.
std::vector<uint8_t> Text(size_t size)
{
    static const char* const kWords[] = {"NiNode ", "minos ", "Gridon ", "falling ", "block ", "\r\n", "0123 "};
    std::vector<uint8_t> bytes;
    // The fixed seed makes each run produce the same text, and the unsigned multiplication wraps
    // by definition. The word is picked from bits 16 and up because the low bits of such a
    // generator repeat after short cycles.
    for (uint32_t seed = 12345; bytes.size() < size;) {
        seed = seed * 1103515245u + 12345u;
        // The size is checked for each character too, so the last word is cut where needed and the
        // result has exactly the requested length.
        for (const char* w = kWords[(seed >> 16) % 7]; *w != '\0' && bytes.size() < size; ++w) {
            bytes.push_back(uint8_t(*w));
        }
    }
    return bytes;
}

// Gives each disk test its own empty folder, so tests can reuse file names without meeting each
// other's files. A stream local to a test body is destroyed, and so written out, before TearDown
// deletes the folder.
class NiStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vxnistreamXXXXXX";
        root = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(root); }

    // Creates missing parent folders, so a name may contain subfolders. The output stream closes
    // on return, which means the bytes are in the file before the caller opens it.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
    // A file that can't be opened yields an empty vector, which then fails the caller's
    // comparison.
    std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string WriteCompressed(const std::string& name, const std::vector<uint8_t>& plain)
    {
        // size works both ways: it goes into compress2 as the room available, here zlib's upper
        // bound for this input, and comes back as the bytes really produced. The resize below
        // drops the unused tail.
        uLongf size = compressBound(uLong(plain.size()));
        std::vector<uint8_t> packed(size);
        EXPECT_EQ(compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9), Z_OK);
        packed.resize(size);
        return WriteFile(name, packed);
    }

    fs::path root;
};

}  // namespace

TEST_F(NiStreamsTest, ReadsAFileOneByteLongerThanTheBufferInFourBytePieces)
{
    // 10241 is 2560 * 4 + 1, so 2560 full reads are followed by one that returns a single byte.
    const std::vector<uint8_t> plain = Pattern(10241);
    const std::string path = WriteFile("long.bin", plain);
    NiDiskStream stream(path.c_str(), NiDiskStream::kRead, NiDiskStream::kDefaultBufferSize);
    ASSERT_TRUE(stream.IsOk());
    std::vector<uint8_t> got;
    uint32_t fullReads = 0;
    for (;;) {
        uint8_t piece[4] = {};
        const uint32_t n = stream.Read(piece, 4);
        got.insert(got.end(), piece, piece + n);
        if (n != 4) {
            EXPECT_EQ(n, 1u);
            break;
        }
        ++fullReads;
    }
    EXPECT_EQ(fullReads, 2560u);
    EXPECT_EQ(got, plain);
    uint8_t more[4];
    // Reading at the end can be repeated: it keeps returning 0 and isn't treated as an error.
    EXPECT_EQ(stream.Read(more, 4), 0u);
    EXPECT_EQ(stream.Read(more, 4), 0u);
    EXPECT_TRUE(stream.IsOk());
}

TEST_F(NiStreamsTest, ReadsOfEverySizeAcrossBufferBoundaries)
{
    const std::vector<uint8_t> plain = Pattern(300);
    const std::string path = WriteFile("mixed.bin", plain);
    // Sizes around the 16-byte buffer: inside it, filling it, just past it, far past it.
    const std::vector<uint32_t> pieces = {1, 15, 16, 17, 33, 2, 100, 5, 16, 64, 200};
    NiDiskStream stream(path.c_str(), NiDiskStream::kRead, 16);
    std::vector<uint8_t> got;
    size_t offset = 0;
    for (uint32_t piece : pieces) {
        SCOPED_TRACE(piece);
        std::vector<uint8_t> buffer(piece);
        const uint32_t n = stream.Read(buffer.data(), piece);
        const size_t expected = std::min<size_t>(piece, plain.size() - offset);
        // Stops the test on a wrong count, because the offset and the later comparisons would be
        // meaningless after it.
        ASSERT_EQ(n, expected);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + n, plain.begin() + std::ptrdiff_t(offset)));
        offset += n;
    }
    EXPECT_EQ(offset, plain.size());
}

TEST_F(NiStreamsTest, ARequestLargerThanTheBufferReturnsWhatTheFileHolds)
{
    const std::vector<uint8_t> plain = Pattern(70);
    const std::string path = WriteFile("short.bin", plain);
    NiDiskStream stream(path.c_str(), NiDiskStream::kRead, 16);
    std::vector<uint8_t> buffer(100);
    EXPECT_EQ(stream.Read(buffer.data(), 5), 5u);
    EXPECT_EQ(stream.Read(buffer.data() + 5, 95), 65u);  // 11 buffered + 54 straight from the file
    // 5 + 65 is 70, so the 30 bytes that got no data are dropped before the comparison.
    buffer.resize(70);
    EXPECT_EQ(buffer, plain);
}

TEST_F(NiStreamsTest, WritesOfEverySizeAcrossBufferBoundaries)
{
    // The sizes add up to 119. 5 + 11 fills the buffer exactly, 20 and 40 exceed it, and the 0
    // checks that an empty write returns 0 and leaves the data alone.
    const std::vector<uint32_t> pieces = {5, 11, 1, 20, 3, 16, 40, 0, 7, 15, 1};
    size_t total = 0;
    for (uint32_t p : pieces) {
        total += p;
    }
    const std::vector<uint8_t> plain = Pattern(total);
    const std::string path = (root / "written.bin").string();
    {
        NiDiskStream stream(path.c_str(), NiDiskStream::kWrite, 16);
        ASSERT_TRUE(stream.IsOk());
        size_t offset = 0;
        for (uint32_t p : pieces) {
            EXPECT_EQ(stream.Write(plain.data() + offset, p), p);
            offset += p;
        }
        EXPECT_TRUE(stream.Flush());
    }
    EXPECT_EQ(ReadFile(path), plain);
    // The destructor writes what is still buffered.
    {
        NiDiskStream stream(path.c_str(), NiDiskStream::kAppend, 16);
        EXPECT_EQ(stream.Write("tail", 4), 4u);
    }
    std::vector<uint8_t> appended = plain;
    appended.insert(appended.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(ReadFile(path), appended);
}

TEST_F(NiStreamsTest, SeeksInsideTheBufferAndInTheFile)
{
    const std::vector<uint8_t> plain = Pattern(100);
    const std::string path = WriteFile("seek.bin", plain);
    NiDiskStream stream(path.c_str(), NiDiskStream::kRead, 16);
    uint8_t b = 0;
    uint8_t four[4];
    ASSERT_EQ(stream.Read(four, 4), 4u);
    // nextByte is the file position expected after the seek. The one-byte read that follows moves
    // on by one, and the next relative step counts from there.
    struct Step {
        int32_t offset;
        int origin;
        size_t nextByte;
    };
    // SEEK_CUR counts from the next byte the caller would get, not from how far the buffer has
    // read ahead. After the first read the position is 4, so +4 gives 8; reading makes it 9, and
    // -6 gives 3; reading makes it 4, and +50 gives 54.
    const Step steps[] = {
        {4, SEEK_CUR, 8},    // inside the buffered bytes
        {-6, SEEK_CUR, 3},   // backwards, still inside
        {50, SEEK_CUR, 54},  // past the buffer: the file is sought
        {10, SEEK_SET, 10},
        {-5, SEEK_END, 95},
        {0, SEEK_CUR, 96},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nextByte);
        EXPECT_EQ(stream.Seek(s.offset, s.origin), 0);
        ASSERT_EQ(stream.Read(&b, 1), 1u);
        EXPECT_EQ(b, plain[s.nextByte]);
    }
    // The position is 97 here, so -200 would land at -103. The failed seek puts the stream in a
    // failed state, and reads then return 0.
    EXPECT_NE(stream.Seek(-200, SEEK_CUR), 0);  // before the start
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Read(&b, 1), 0u);
}

TEST_F(NiStreamsTest, FailuresAreReportedNotHidden)
{
    const std::string missing = (root / "missing.bin").string();
    NiDiskStream none(missing.c_str(), NiDiskStream::kRead, 16);
    uint8_t b = 0;
    EXPECT_FALSE(none.IsOk());
    EXPECT_EQ(none.Read(&b, 1), 0u);
    EXPECT_EQ(none.Seek(0, SEEK_SET), -1);

    // A reading stream takes no writes, a writing one gives no bytes.
    const std::string path = WriteFile("ro.bin", Pattern(10));
    NiDiskStream reader(path.c_str(), NiDiskStream::kRead, 16);
    // A refused write returns 0 but doesn't spoil the stream: the read below still delivers the
    // first byte. The same holds for the writer, whose Flush succeeds after a refused read.
    EXPECT_EQ(reader.Write("x", 1), 0u);
    EXPECT_EQ(reader.Read(&b, 1), 1u);
    EXPECT_EQ(b, Pattern(10)[0]);
    NiDiskStream writer((root / "wo.bin").string().c_str(), NiDiskStream::kWrite, 16);
    EXPECT_EQ(writer.Write("abc", 3), 3u);
    EXPECT_EQ(writer.Read(&b, 1), 0u);
    EXPECT_TRUE(writer.Flush());
}

// On Linux /dev/full opens normally but refuses written data as if the disk were full, so it can
// produce write errors on demand. Systems without it skip the test.
TEST_F(NiStreamsTest, AFullDeviceFailsTheWrite)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    {
        // Buffered bytes: the failure shows when they are written out.
        NiDiskStream stream("/dev/full", NiDiskStream::kWrite, 16);
        ASSERT_TRUE(stream.IsOk());
        // Ten bytes fit in the 16-byte buffer, so Write reports success although nothing has
        // reached the device. A caller learns of the loss from Flush. After that even a byte that
        // would fit is refused.
        EXPECT_EQ(stream.Write("0123456789", 10), 10u);
        EXPECT_FALSE(stream.Flush());
        EXPECT_FALSE(stream.IsOk());
        EXPECT_EQ(stream.Write("x", 1), 0u);
    }
    {
        // Past the buffer: the write itself fails.
        NiDiskStream stream("/dev/full", NiDiskStream::kWrite, 16);
        const std::vector<uint8_t> bytes = Pattern(40);
        EXPECT_EQ(stream.Write(bytes.data(), 40), 0u);
        EXPECT_FALSE(stream.IsOk());
        // Nothing revives it: the lost bytes stay lost.
        stream.Seek(0, SEEK_SET);
        EXPECT_FALSE(stream.Flush());
    }
}

TEST_F(NiStreamsTest, GamePathsOpenWhateverTheCaseOfTheFiles)
{
    const std::vector<uint8_t> plain = Pattern(12);
    WriteFile("assets/pc/minoall.nif", plain);
    // The file is created in lower case with forward slashes. The root keeps its real spelling,
    // and the part after it is in upper case with backslashes, so opening needs both separator
    // conversion and a case-insensitive lookup.
    const std::string game = root.string() + "\\ASSETS\\PC\\MINOALL.NIF";
    NiDiskStream stream(game.c_str(), NiDiskStream::kRead, NiDiskStream::kDefaultBufferSize);
    ASSERT_TRUE(stream.IsOk());
    std::vector<uint8_t> got(12);
    EXPECT_EQ(stream.Read(got.data(), 12), 12u);
    EXPECT_EQ(got, plain);
}

TEST_F(NiStreamsTest, ACompressedFileInflatesToTheBytesOfItsPlainTwin)
{
    const std::vector<uint8_t> plain = Text(30000);
    const std::string plainPath = WriteFile("scene.nif", plain);
    const std::string packedPath = WriteCompressed("scene.znf", plain);
    // Makes sure the packed file is less than half the plain size, so reading it without inflating
    // couldn't match the twin.
    ASSERT_LT(fs::file_size(packedPath), plain.size() / 2);
    // A small buffer makes both the compressed input and the inflated output cross
    // many buffer boundaries; the 5000-byte piece inflates straight into the destination.
    const std::vector<uint32_t> pieces = {1, 63, 64, 65, 200, 5000, 3, 64, 100000};
    for (uint32_t bufferSize : {64u, NiDiskStream::kDefaultBufferSize}) {
        SCOPED_TRACE(bufferSize);
        NiDiskStream packed(packedPath.c_str(), NiDiskStream::kRead | NiDiskStream::kInflate, bufferSize);
        // The plain stream gets the same requests and serves as the reference for both counts and
        // bytes, so inflating must not be visible to a caller.
        NiDiskStream twin(plainPath.c_str(), NiDiskStream::kRead, bufferSize);
        ASSERT_TRUE(packed.IsOk());
        for (uint32_t piece : pieces) {
            std::vector<uint8_t> a(piece);
            std::vector<uint8_t> b(piece);
            const uint32_t na = packed.Read(a.data(), piece);
            const uint32_t nb = twin.Read(b.data(), piece);
            ASSERT_EQ(na, nb);
            a.resize(na);
            b.resize(nb);
            EXPECT_EQ(a, b);
        }
        uint8_t byte = 0;
        EXPECT_EQ(packed.Read(&byte, 1), 0u);
        EXPECT_TRUE(packed.IsOk());
    }
}

TEST_F(NiStreamsTest, ATruncatedOrCorruptCompressedFileGivesShortReadsNeverData)
{
    const std::vector<uint8_t> plain = Text(30000);
    const std::string packedPath = WriteCompressed("whole.znf", plain);
    std::vector<uint8_t> packed = ReadFile(packedPath);
    packed.resize(packed.size() / 2);
    const std::string cutPath = WriteFile("cut.znf", packed);
    NiDiskStream cut(cutPath.c_str(), NiDiskStream::kRead | NiDiskStream::kInflate, 256);
    std::vector<uint8_t> got;
    for (;;) {
        uint8_t piece[100];
        const uint32_t n = cut.Read(piece, 100);
        got.insert(got.end(), piece, piece + n);
        // Any count below 100, including 0, means no more data can be had from the cut file.
        if (n < 100) {
            break;
        }
    }
    EXPECT_GT(got.size(), 1000u);
    EXPECT_LT(got.size(), plain.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));  // what came is the file's
    // Truncation doesn't set the failed state. A caller has to notice it from the short count, as
    // IsOk stays true.
    EXPECT_TRUE(cut.IsOk());
    std::vector<uint8_t> all(plain.size());
    EXPECT_EQ(cut.Read(all.data(), uint32_t(all.size())), 0u);

    // These bytes start with 3, whose low four bits should be 8 in a zlib header, so inflating
    // fails at once and no byte comes out.
    const std::string junkPath = WriteFile("junk.znf", Pattern(500));
    NiDiskStream junk(junkPath.c_str(), NiDiskStream::kRead | NiDiskStream::kInflate, 256);
    EXPECT_EQ(junk.Read(all.data(), 10), 0u);
    EXPECT_EQ(junk.Read(all.data(), 1000), 0u);
}

TEST(NiRamStreamTest, GrowsByDoublingOrToExactlyWhatIsNeeded)
{
    NiRamStream stream;
    EXPECT_EQ(stream.Capacity(), 1024u);
    const std::vector<uint8_t> bytes = Pattern(4100);
    struct Step {
        uint32_t bytes;
        uint32_t capacity;
    };
    // Capacity doubles when that is enough, otherwise it becomes the exact need. 1000 + 100
    // exceeds 1024, giving 2048; 1100 + 3000 is 4100, more than 4096, giving exactly 4100; writing
    // 0 changes nothing; one more byte needs 4101, and doubling gives 8200.
    const Step steps[] = {{1000, 1024}, {100, 2048}, {3000, 4100}, {0, 4100}, {1, 8200}};
    uint32_t offset = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes);
        // The modulo keeps the source range inside the 4100-byte pattern: the largest write starts
        // at 1100 % 1000 = 100 and ends at 3100.
        EXPECT_EQ(stream.Write(bytes.data() + (offset % 1000), s.bytes), s.bytes);
        offset += s.bytes;
        EXPECT_EQ(stream.Capacity(), s.capacity);
        EXPECT_EQ(stream.Size(), offset);
    }
    std::vector<uint8_t> back(200);
    // Reading has its own position, still at the start after the writes. The first 200 bytes must
    // also have survived each growth.
    EXPECT_EQ(stream.Read(back.data(), 200), 200u);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin()));
}

TEST(NiRamStreamTest, ReadingFormAndHandOver)
{
    const std::vector<uint8_t> bytes = Pattern(10);
    // This form reads bytes supplied by the caller. It reports no capacity of its own and refuses
    // Write and PutString.
    NiRamStream reader(bytes.data(), 10);
    EXPECT_EQ(reader.Capacity(), 0u);
    EXPECT_EQ(reader.Write("x", 1), 0u);
    uint8_t got[16] = {};
    EXPECT_EQ(reader.Read(got, 6), 6u);
    EXPECT_EQ(reader.Read(got + 6, 16), 4u);
    EXPECT_EQ(reader.Read(got, 1), 0u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got));

    NiRamStream writer;
    EXPECT_EQ(writer.PutString("scene"), 5u);
    // Ownership moves to the caller, and the stream then refuses reads and writes. Size still
    // reports 5, so the length can be asked for after the handover.
    std::unique_ptr<uint8_t[]> buffer = writer.HandOverBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(writer.Size(), 5u);
    // PutString returned 5, which leaves out a terminator, so the length is passed explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), 5), "scene");
    EXPECT_EQ(writer.Write("more", 4), 0u);  // the bytes are the caller's now
    EXPECT_EQ(writer.Read(got, 1), 0u);
    EXPECT_EQ(reader.PutString("no"), 0u);
}

TEST(NiByteStreamTest, GetLine)
{
    struct Case {
        const char* input;
        uint32_t capacity;
        std::vector<std::string> lines;
        std::vector<uint32_t> consumed;
    };
    // The capacity includes the terminator, so 3 leaves room for two characters. "abcdef\n" comes
    // out as three pieces, and its newline, not yet consumed, then gives an empty line with a
    // count of 1. A blank line thus counts 1 and the end of the stream 0. Capacity 1 has room for
    // the terminator alone and consumes nothing.
    const Case cases[] = {
        {"abc\r\ndef", 16, {"abc", "def", ""}, {5, 3, 0}},
        {"\n\nx", 16, {"", "", "x"}, {1, 1, 1}},
        {"abcdef\n", 3, {"ab", "cd", "ef", ""}, {2, 2, 2, 1}},
        {"a\r\r\rb\n", 3, {"ab", ""}, {5, 1}},  // dropped returns still count as consumed
        {"abc", 1, {"", ""}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        NiRamStream stream(c.input, uint32_t(std::strlen(c.input)));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            char line[16];
            // Filled with non-zero bytes so that the terminator found by the string comparison has
            // to come from GetLine.
            std::memset(line, 'Z', sizeof(line));
            EXPECT_EQ(stream.GetLine(line, c.capacity), c.consumed[i]);
            EXPECT_EQ(std::string(line), c.lines[i]);
        }
    }
    NiRamStream stream("abc", 3);
    char untouched = 'Z';
    // With capacity 0 there is no room even for a terminator, so the destination must not be
    // touched.
    EXPECT_EQ(stream.GetLine(&untouched, 0), 0u);
    EXPECT_EQ(untouched, 'Z');
}

TEST(NiByteStreamTest, ReadWordArrayReadsWordsAsTheyLieAndReportsShortReads)
{
    const uint8_t bytes[] = {0x44, 0x44, 0x53, 0x20, 0x01, 0x00, 0x00, 0x00};
    NiRamStream stream(bytes, sizeof(bytes));
    uint32_t words[3] = {};
    // The last argument counts words while the result counts bytes: one word gives 4. Asking for
    // three with one left also gives 4, so a caller compares the result with 4 times the count.
    EXPECT_EQ(ReadWordArray(stream, words, 1), 4u);
    EXPECT_EQ(words[0], 0x20534444u);  // "DDS " on a little-endian machine
    EXPECT_EQ(ReadWordArray(stream, words, 3), 4u);  // only one more word in the stream
    EXPECT_EQ(words[0], 1u);
}

TEST_F(NiStreamsTest, ACutCompressedFileHandsOutEveryByteItStillHolds)
{
    const std::vector<uint8_t> plain = Text(5000);
    std::vector<uint8_t> packed = ReadFile(WriteCompressed("whole.znf", plain));
    packed.resize(packed.size() / 2);
    // What zlib itself makes of the cut data.
    std::vector<uint8_t> expected(plain.size());
    // Zeroing the structure selects zlib's default allocation functions and gives inflateInit an
    // empty input to start from.
    z_stream z{};
    ASSERT_EQ(inflateInit(&z), Z_OK);
    z.next_in = packed.data();
    z.avail_in = uInt(packed.size());
    z.next_out = expected.data();
    z.avail_out = uInt(expected.size());
    // The result is not checked because cut input can't reach the end of the stream. What counts
    // is the output produced, which is the full room minus avail_out.
    inflate(&z, Z_NO_FLUSH);
    expected.resize(expected.size() - z.avail_out);
    inflateEnd(&z);
    ASSERT_GT(expected.size(), 0u);

    // One request larger than all of it: the partial fill comes back, not nothing.
    NiDiskStream cut(WriteFile("cut.znf", packed).c_str(), NiDiskStream::kRead | NiDiskStream::kInflate, 64);
    std::vector<uint8_t> got(plain.size());
    // Read runs first, with the vector still at 5000 bytes; its result then trims the vector to
    // what was delivered.
    got.resize(cut.Read(got.data(), uint32_t(got.size())));
    EXPECT_EQ(got, expected);
}
