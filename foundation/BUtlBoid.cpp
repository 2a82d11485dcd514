/*
 * Implements a fixed-size memory buffer with a cursor, and on top of it typed values in two forms:
 * big-endian binary, or text tokens when m_textMode is set. The typed methods all end in Write or
 * Read, which move bytes through StoreBytes and LoadBytes and call a virtual handler when the
 * buffer runs out. The m_invalid flag is shared by all of them: once it stays set, Write, Read and
 * Seek refuse with InvalidBoid. The typed methods return the boid for chaining and keep error
 * codes to themselves, so a failure shows in the flag, for instance as a GetLength of -1.
 */
#include "foundation/BUtlBoid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"

namespace {

// The boid's reports carry no source location, so none is logged.
constexpr const char* kNoFile = "";

bool IsTokenEnd(char c)
{
    // NUL is included so that the zero left by a read at the end of the data closes the last
    // token.
    return c == ' ' || c == '\0' || c == '\n' || c == '\t';
}

// The token's number as sscanf "%d" or "%x" reads it (leading white space, a
// sign, "0x" for hex); false when the token starts with no number.
bool ParseNumber(const char* token, int base, uint32_t& bits)
{
    // Parses in 64 bits and keeps the low 32, so both "-1" and "4294967295" give 0xFFFFFFFF in
    // base 10. Characters after the number are ignored: "12ab" gives 12 in base 10.
    char* end = nullptr;
    if (base == 10) {
        const long long v = std::strtoll(token, &end, 10);
        bits = uint32_t(uint64_t(v));
    } else {
        const unsigned long long v = std::strtoull(token, &end, 16);
        bits = uint32_t(v);
    }
    return end != token;
}

}  // namespace

BUtlBoid::BUtlBoid(uint32_t size) : m_size(size)
{
    // Stays set if the allocation below fails, so later calls are refused and never touch the null
    // buffer.
    m_invalid = true;
    m_textMode = false;
    m_buffer = new (std::nothrow) uint8_t[size > 0 ? size : 1]();
    m_cursor = 0;
    m_dataLength = 0;
    if (m_buffer == nullptr) {
        BUtlErrorCode code;
        GetErrorReporter()->ReportFatalErrorCode(&code, kNoFile, 0, VxErr::MemoryError);
        return;
    }
    m_invalid = false;
}

BUtlBoid::~BUtlBoid()
{
    delete[] m_buffer;
}

uint32_t BUtlBoid::GetPosition() const
{
    return m_cursor;
}

bool BUtlBoid::AtEnd() const
{
    // Unsigned, so an invalid boid (length -1) is never at its end.
    return m_cursor >= uint32_t(GetLength());
}

int32_t BUtlBoid::GetLength() const
{
    return m_invalid ? -1 : int32_t(m_dataLength);
}

int32_t BUtlBoid::GetCapacity() const
{
    return m_invalid ? -1 : int32_t(m_size);
}

void BUtlBoid::SetCursor(uint32_t cursor)
{
    // Keeps m_cursor within m_size, which StoreBytes needs for its unsigned subtraction not to
    // wrap.
    m_cursor = std::min(cursor, m_size);
}

void BUtlBoid::SetDataLength(uint32_t length)
{
    // Keeps LoadBytes inside the buffer. The cursor does not follow, so shortening the data can
    // leave it past the end, where Read refuses.
    m_dataLength = std::min(length, m_size);
}

uint32_t BUtlBoid::StoreBytes(const uint8_t* source, uint32_t count)
{
    if (m_buffer == nullptr) {
        return 0;
    }
    // Stores what fits and returns that count: with size 10, cursor 8 and count 5, two bytes go in
    // and the caller deals with the other three.
    const uint32_t n = std::min(count, m_size - m_cursor);
    if (n == 0) {
        return 0;
    }
    // Bytes skipped by a seek past the data read as zeros, as the file's hole would.
    if (m_cursor > m_dataLength) {
        std::memset(m_buffer + m_dataLength, 0, m_cursor - m_dataLength);
    }
    std::memcpy(m_buffer + m_cursor, source, n);
    // The hook gets the start and length of the stored bytes while m_cursor and m_dataLength still
    // have their old values.
    OnBytesStored(m_cursor, n);
    m_cursor += n;
    m_dataLength = std::max(m_dataLength, m_cursor);
    return n;
}

uint32_t BUtlBoid::LoadBytes(uint8_t* destination, uint32_t count)
{
    if (m_buffer == nullptr || m_cursor >= m_dataLength) {
        return 0;
    }
    const uint32_t n = std::min(count, m_dataLength - m_cursor);
    std::memcpy(destination, m_buffer + m_cursor, n);
    m_cursor += n;
    return n;
}

void BUtlBoid::OnBytesStored(uint32_t, uint32_t) {}

void BUtlBoid::Write(BUtlErrorCode& outCode, const void* source, uint32_t count)
{
    if (m_invalid) {
        GetErrorReporter()->ReportFatalErrorCode(&outCode, kNoFile, 0, VxErr::InvalidBoid);
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    const uint32_t stored = StoreBytes(bytes, count);
    if (stored < count) {
        // Raised before the handler runs, as the handler's answer: an override that has dealt with
        // the remaining bytes clears the flag and the write counts as successful. If the flag is
        // still set afterwards, the write has failed and the boid stays unusable.
        m_invalid = true;
        OnWriteOverflow(outCode, bytes + stored, count - stored);
        if (m_invalid) {
            GetLog()->Printf("*Error trying to write to boid - ran out of space\n");
            outCode = VxErr::WriteBufferBroken;
            return;
        }
    }
    outCode = VxErr::NoError;
}

void BUtlBoid::Read(BUtlErrorCode& outCode, void* destination, uint32_t count)
{
    if (m_invalid) {
        GetErrorReporter()->ReportFatalErrorCode(&outCode, kNoFile, 0, VxErr::InvalidBoid);
        return;
    }
    // Only a cursor beyond the data is refused here. One exactly at the end goes on to the
    // underflow handler, where an override may supply more bytes, and a read of zero bytes there
    // succeeds.
    if (m_cursor > m_dataLength) {
        GetErrorReporter()->ReportFatalErrorCode(&outCode, kNoFile, 0, VxErr::InvalidOffset);
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    const uint32_t got = LoadBytes(bytes, count);
    if (got < count) {
        // Same protocol as in Write: the handler clears the flag if it delivered the missing
        // bytes.
        m_invalid = true;
        OnReadUnderflow(outCode, bytes + got, count - got);
        if (m_invalid) {
            GetLog()->Printf("Error Reading from boid\n");
            GetErrorReporter()->ReportSoftErrorCode(&outCode, kNoFile, 0, VxErr::ReadBufferBroken);
            // Set last, whatever the handler and the reporter left in it, because ReadToken and
            // ReadNumber tell a short read from a refused one by this value.
            outCode = VxErr::ReadBufferBroken;
            return;
        }
    }
    outCode = VxErr::NoError;
}

void BUtlBoid::Seek(BUtlErrorCode& outCode, uint32_t base, int32_t offset)
{
    if (m_invalid) {
        GetErrorReporter()->ReportFatalErrorCode(&outCode, kNoFile, 0, VxErr::InvalidBoid);
        return;
    }
    // Signed 64-bit arithmetic makes base 2 with offset -5 a plain -3, which is refused, instead
    // of a huge unsigned position. A target past the data but below m_size is allowed: a following
    // Write fills the gap with zeros, while a Read is refused.
    const int64_t target = int64_t(base) + offset;
    if (target < 0 || target >= int64_t(m_size)) {
        GetLog()->Printf("*Invalid BOID offset\n");
        GetErrorReporter()->ReportFatalErrorCode(&outCode, kNoFile, 0, VxErr::InvalidOffset);
        return;
    }
    m_cursor = uint32_t(target);
    outCode = VxErr::NoError;
}

void BUtlBoid::OnWriteOverflow(BUtlErrorCode& outCode, const uint8_t*, uint32_t)
{
    GetLog()->Printf("Writing past end of fixed length Boid\n");
    m_invalid = true;
    GetErrorReporter()->ReportSoftErrorCode(&outCode, kNoFile, 0, VxErr::WriteBufferBroken);
}

void BUtlBoid::OnReadUnderflow(BUtlErrorCode& outCode, uint8_t* remaining, uint32_t count)
{
    GetLog()->Printf("Reading past end of fixed length Boid\n");
    // Gives the missing bytes a defined value, which ReadNumber relies on when it accepts a short
    // read.
    std::memset(remaining, 0, count);
    m_invalid = true;
    GetErrorReporter()->ReportSoftErrorCode(&outCode, kNoFile, 0, VxErr::ReadBufferBroken);
}

void BUtlBoid::WriteText(const char* text)
{
    BUtlErrorCode code;
    // The NUL is not written; in text mode the separator within the text marks the end.
    Write(code, text, uint32_t(std::strlen(text)));
}

// The value passes through a variadic call, so its type must match the format exactly; callers
// cast to int for %d and unsigned for %x. Each format ends in a space, which ReadToken needs to
// find the end of the number.
template <class Number>
void BUtlBoid::WriteNumberText(const char* format, Number number)
{
    // Wide enough for "-2147483648 " and its NUL.
    char text[16];
    std::snprintf(text, sizeof text, format, number);
    WriteText(text);
}

bool BUtlBoid::ReadToken(char* token)
{
    // Up to kTokenChars characters and the byte that ends them, which is dropped
    // (as is the character after kTokenChars of a longer token).
    uint32_t n = 0;
    // The caller's array must hold kTokenChars + 1 characters. White space in front is not
    // skipped: a separator met first gives an empty token, from which ParseNumber gets no number.
    while (n <= kTokenChars) {
        char c = 0;
        BUtlErrorCode code;
        Read(code, &c, 1);
        // A short read is let through because c is then 0 and ends the token normally, so a last
        // number without a separator is still read.
        if (code != VxErr::NoError && code != VxErr::ReadBufferBroken) {
            token[0] = '\0';
            return false;  // refused after a fatal report
        }
        if (IsTokenEnd(c) || n == kTokenChars) {
            break;
        }
        token[n++] = c;
    }
    token[n] = '\0';
    return true;
}

void BUtlBoid::WriteBigEndian(uint32_t bits, uint32_t byteCount)
{
    uint8_t bytes[4];
    for (uint32_t i = 0; i < byteCount; ++i) {
        // Highest byte first: 0x1234 with a byteCount of 2 gives 0x12, then 0x34. The count must
        // not exceed the 4 bytes of the array.
        bytes[i] = uint8_t(bits >> (8 * (byteCount - 1 - i)));
    }
    BUtlErrorCode code;
    Write(code, bytes, byteCount);
}

BUtlBoid& BUtlBoid::WriteChar(int8_t value)
{
    if (m_textMode) {
        // Signed values are written in decimal and read back in base 10: -1 becomes "-1 " here and
        // the single byte 0xFF in binary.
        WriteNumberText("%d ", int(value));
    } else {
        WriteBigEndian(uint8_t(value), 1);
    }
    return *this;
}

BUtlBoid& BUtlBoid::WriteInt(int32_t value)
{
    if (m_textMode) {
        WriteNumberText("%d ", int(value));
    } else {
        WriteBigEndian(uint32_t(value), 4);
    }
    return *this;
}

BUtlBoid& BUtlBoid::WriteByte(uint8_t value)
{
    if (m_textMode) {
        // Unsigned values are written in hex without a prefix, so 10 becomes "0a " and must be
        // read back in base 16, as ReadByte does.
        WriteNumberText("%02x ", unsigned(value));
    } else {
        WriteBigEndian(value, 1);
    }
    return *this;
}

BUtlBoid& BUtlBoid::WriteWord(uint16_t value)
{
    if (m_textMode) {
        WriteNumberText("%04x ", unsigned(value));
    } else {
        WriteBigEndian(value, 2);
    }
    return *this;
}

BUtlBoid& BUtlBoid::WriteDword(uint32_t value)
{
    if (m_textMode) {
        WriteNumberText("%08x ", unsigned(value));
    } else {
        WriteBigEndian(value, 4);
    }
    return *this;
}

BUtlBoid& BUtlBoid::WriteBool(bool value)
{
    if (m_textMode) {
        WriteText(value ? "TRUE " : "FALSE ");
    } else {
        WriteBigEndian(value ? 1 : 0, 1);
    }
    return *this;
}

// The terminator depends on the mode and ReadString looks for the same one: "ab" takes 4 bytes as
// text with CR LF, and 3 in binary with its NUL. The length comes from strlen, so characters after
// an embedded NUL are not written.
BUtlBoid& BUtlBoid::WriteString(const BUtlString& value)
{
    const char* text = value.CStr();
    BUtlErrorCode code;
    if (m_textMode) {
        Write(code, text, uint32_t(std::strlen(text)));
        Write(code, "\r\n", 2);
    } else {
        Write(code, text, uint32_t(std::strlen(text)) + 1);
    }
    return *this;
}

// False means bits holds no usable value, and the typed readers then leave the caller's variable
// as it was. In text mode byteCount plays no part and the callers cut the result to size: "1ff"
// read by ReadByte gives 0xFF.
bool BUtlBoid::ReadNumber(int textBase, uint32_t byteCount, uint32_t& bits)
{
    if (m_textMode) {
        char token[kTokenChars + 1];
        return ReadToken(token) && ParseNumber(token, textBase, bits);
    }
    uint8_t bytes[4] = {0, 0, 0, 0};
    BUtlErrorCode code;
    Read(code, bytes, byteCount);
    // A short read delivers its missing bytes as 0; a refused one delivers nothing.
    if (code != VxErr::NoError && code != VxErr::ReadBufferBroken) {
        return false;
    }
    bits = 0;
    for (uint32_t i = 0; i < byteCount; ++i) {
        // If the data ends after 0x12 0x34, a four-byte read gives 0x12340000.
        bits = (bits << 8) | bytes[i];
    }
    return true;
}

BUtlBoid& BUtlBoid::ReadChar(int8_t& value)
{
    uint32_t bits = 0;
    if (ReadNumber(10, 1, bits)) {
        // Narrowing to eight bits first brings the sign back: 0xFF becomes -1, as does the text
        // "-1".
        value = int8_t(uint8_t(bits));
    }
    return *this;
}

BUtlBoid& BUtlBoid::ReadInt(int32_t& value)
{
    uint32_t bits = 0;
    if (ReadNumber(10, 4, bits)) {
        value = int32_t(bits);
    }
    return *this;
}

BUtlBoid& BUtlBoid::ReadByte(uint8_t& value)
{
    uint32_t bits = 0;
    if (ReadNumber(16, 1, bits)) {
        value = uint8_t(bits);
    }
    return *this;
}

BUtlBoid& BUtlBoid::ReadWord(uint16_t& value)
{
    uint32_t bits = 0;
    if (ReadNumber(16, 2, bits)) {
        value = uint16_t(bits);
    }
    return *this;
}

BUtlBoid& BUtlBoid::ReadDword(uint32_t& value)
{
    uint32_t bits = 0;
    if (ReadNumber(16, 4, bits)) {
        value = bits;
    }
    return *this;
}

BUtlBoid& BUtlBoid::ReadBool(bool& value)
{
    if (m_textMode) {
        char token[kTokenChars + 1];
        // The result can be ignored because token is NUL-terminated even after a refusal. A word
        // that matches neither constant leaves value unchanged.
        ReadToken(token);
        const BUtlString word(token);
        if (word.EqualsNoCase(g_strTrue)) {
            value = true;
        } else if (word.EqualsNoCase(g_strFalse)) {
            value = false;
        }
        return *this;
    }
    uint32_t byte = 0;
    if (ReadNumber(16, 1, byte)) {
        value = byte != 0;
    }
    return *this;
}

BUtlBoid& BUtlBoid::ReadString(BUtlString& value)
{
    const char terminator = m_textMode ? '\r' : '\0';
    std::string text;
    // Starts as a character other than the terminator, so that the loop is entered.
    char last = terminator == '\0' ? '\1' : '\0';
    bool failed = false;
    // The string is gathered in pieces of up to kStringPiece characters, so its length is not
    // limited by the array. Data that ends without a terminator also ends the string.
    while (!failed && last != terminator && !AtEnd()) {
        char piece[kStringPiece + 1];
        uint32_t n = 0;
        while (n < kStringPiece && !AtEnd()) {
            char c = 0;
            BUtlErrorCode code;
            Read(code, &c, 1);
            if (code != VxErr::NoError) {
                // Needed to leave the outer loop: a failed read leaves the boid invalid, and AtEnd
                // is then never true. The characters gathered so far are still returned.
                failed = true;
                break;
            }
            piece[n++] = c;
            last = c;
            if (c == terminator) {
                break;
            }
        }
        piece[n] = '\0';
        text += piece;  // up to the piece's first NUL
    }
    // The LF of a CR LF line end; a CR that ends the data has none to drop.
    if (!failed && m_textMode && last == '\r' && !AtEnd()) {
        char lf = 0;
        BUtlErrorCode code;
        Read(code, &lf, 1);
    }
    value = BUtlString(text);
    return *this;
}
