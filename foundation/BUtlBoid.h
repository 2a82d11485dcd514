// The serialisation buffer: a fixed block of bytes with a cursor, into which
// typed values are written and from which they are read back, either as binary
// fields (multi-byte values big-endian on every host) or as text tokens.
//
// The base boid never grows: a write that does not fit, or a read past the data,
// goes to OnWriteOverflow / OnReadUnderflow, which here report the failure and
// leave the boid invalid. A subclass (BUtlFile) repairs the situation there by
// flushing or refilling the buffer and clearing the invalid flag.
//
// An invalid boid refuses every further Write, Read and Seek with the fatal code
// VxErr::InvalidBoid; a fatal path never touches the buffer.
#pragma once

#include <cstdint>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"

class BUtlBoid {
public:
    // A text token holds up to this many characters, so every number the text
    // writer prints ("-2147483648") reads back whole.
    static constexpr uint32_t kTokenChars = 31;
    // Strings are gathered in pieces of this many bytes.
    static constexpr uint32_t kStringPiece = 1023;

    explicit BUtlBoid(uint32_t size);
    virtual ~BUtlBoid();
    BUtlBoid(const BUtlBoid&) = delete;
    BUtlBoid& operator=(const BUtlBoid&) = delete;

    // The cursor (BUtlFile: the position in the file).
    virtual uint32_t GetPosition() const;
    // True when the cursor is at or beyond GetLength; never while invalid.
    virtual bool AtEnd() const;

    // Copies count bytes to the cursor. outCode: 0, or WriteBufferBroken when the
    // bytes did not fit and the overflow was not repaired (those that fitted stay).
    void Write(BUtlErrorCode& outCode, const void* source, uint32_t count);
    // Copies count bytes from the cursor. outCode: 0, or ReadBufferBroken when the
    // data ran out and the underflow was not repaired (missing bytes read as 0).
    void Read(BUtlErrorCode& outCode, void* destination, uint32_t count);
    // Cursor = base + offset, which must lie below the size (else InvalidOffset,
    // fatal, and the cursor stays where it was).
    void Seek(BUtlErrorCode& outCode, uint32_t base, int32_t offset);

    // Valid bytes (the highest cursor a write reached, or what was read in), -1 while invalid.
    int32_t GetLength() const;
    // The buffer's size, -1 while invalid.
    int32_t GetCapacity() const;
    bool IsInvalid() const { return m_invalid; }

    // Off: binary fields; on: text tokens. The owner may switch at any time.
    void SetTextMode(bool on) { m_textMode = on; }
    bool IsTextMode() const { return m_textMode; }

    // Typed writes and reads. They return the boid, so calls chain; their
    // failures show in the log, the reports and the invalid flag.
    BUtlBoid& WriteChar(int8_t value);
    BUtlBoid& WriteInt(int32_t value);
    BUtlBoid& WriteByte(uint8_t value);
    BUtlBoid& WriteWord(uint16_t value);
    BUtlBoid& WriteDword(uint32_t value);
    BUtlBoid& WriteBool(bool value);
    // Binary: the characters and one NUL. Text: the characters, CR and LF.
    BUtlBoid& WriteString(const BUtlString& value);

    // A text token that holds no number leaves the destination unchanged; so
    // does a Bool token other than "TRUE" or "FALSE" (any case).
    BUtlBoid& ReadChar(int8_t& value);
    BUtlBoid& ReadInt(int32_t& value);
    BUtlBoid& ReadByte(uint8_t& value);
    BUtlBoid& ReadWord(uint16_t& value);
    BUtlBoid& ReadDword(uint32_t& value);
    BUtlBoid& ReadBool(bool& value);
    // Up to the NUL (binary) or the CR (text, which keeps the CR and drops the LF
    // after it), or the end of the data; the NUL is never kept.
    BUtlBoid& ReadString(BUtlString& value);

protected:
    // Called by Write with the bytes that did not fit (the cursor is at the size,
    // the invalid flag set). Clearing the invalid flag means repaired: the
    // override has then stored every remaining byte.
    virtual void OnWriteOverflow(BUtlErrorCode& outCode, const uint8_t* remaining, uint32_t count);
    // Called by Read with the part of the destination that the data did not
    // cover (the invalid flag set). Clearing it means repaired: the override has
    // then filled the whole remaining destination.
    virtual void OnReadUnderflow(BUtlErrorCode& outCode, uint8_t* remaining, uint32_t count);
    // Called for every run of bytes Write has stored, at buffer index first.
    virtual void OnBytesStored(uint32_t first, uint32_t count);

    // For subclasses that move the buffer over a larger store.
    // Stores up to count bytes at the cursor (as much as fits), advances the
    // cursor and the data length; returns the count stored.
    uint32_t StoreBytes(const uint8_t* source, uint32_t count);
    // Copies up to count of the valid bytes at the cursor and advances it;
    // returns the count copied.
    uint32_t LoadBytes(uint8_t* destination, uint32_t count);
    uint8_t* GetBuffer() { return m_buffer; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCursor() const { return m_cursor; }
    // Both clamp to the size.
    void SetCursor(uint32_t cursor);
    void SetDataLength(uint32_t length);
    uint32_t GetDataLength() const { return m_dataLength; }
    void SetInvalid(bool invalid) { m_invalid = invalid; }

private:
    // Reads one text token (at most kTokenChars characters) into token.
    bool ReadToken(char* token);
    void WriteText(const char* text);
    // A number printed with the format (and its blank), written without a NUL.
    template <class Number>
    void WriteNumberText(const char* format, Number number);
    // The low byteCount bytes of bits, most significant first.
    void WriteBigEndian(uint32_t bits, uint32_t byteCount);
    // Text: the next token as sscanf "%d" (base 10) or "%x" (base 16) reads it;
    // binary: byteCount bytes, most significant first. False when no number
    // was delivered (the destination is then left as it is).
    bool ReadNumber(int textBase, uint32_t byteCount, uint32_t& bits);

    uint32_t m_size = 0;
    uint32_t m_cursor = 0;
    uint32_t m_dataLength = 0;
    uint8_t* m_buffer = nullptr;
    bool m_invalid = true;
    bool m_textMode = false;
};
