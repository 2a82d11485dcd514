/*
 * Converts message fields to and from the boid in chains of calls that need no error checks
 * between them. Each call first asks whether the boid is invalid and, if so, does nothing, so a
 * failure in the middle of a message silences the rest of the chain. A skipped read leaves its
 * variable as it was. Floats go through the int field as fixed point, and lists start with a count
 * byte.
 */
#include "shell/messages/BMsgFields.h"

#include <cmath>
#include <limits>

#include "foundation/BUtlBoid.h"

namespace {

constexpr float kFixedScale = 256.0f;
// Exactly 1/256, the inverse of the scale; both are powers of two, so they add no rounding of
// their own.
constexpr float kFixedStep = 0.00390625f;

}  // namespace

// 1.5 becomes 384 and comes back as 1.5; -0.3 becomes -76.8, is cut to -76 and comes back as
// -0.296875.
int32_t BMsgFloatToFixed(float value)
{
    const double scaled = static_cast<double>(value) * kFixedScale;
    // NaN fails both range comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(scaled)) {
        return 0;
    }
    // Converting an out-of-range double to int is undefined, so hold it at the ends.
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(scaled);
}

float BMsgFixedToFloat(int32_t fixed)
{
    return static_cast<float>(fixed) * kFixedStep;
}

uint8_t BMsgCountByte(size_t count)
{
    // 44 elements give 44, 256 give 0 and 300 give 44.
    return static_cast<uint8_t>(count & 0xFFu);
}

bool BMsgFieldWriter::Failed() const
{
    return m_boid.IsInvalid();
}

BMsgFieldWriter& BMsgFieldWriter::Char(int8_t value)
{
    if (!Failed()) {
        m_boid.WriteChar(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::Byte(uint8_t value)
{
    if (!Failed()) {
        m_boid.WriteByte(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::Word(uint16_t value)
{
    if (!Failed()) {
        m_boid.WriteWord(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::Dword(uint32_t value)
{
    if (!Failed()) {
        m_boid.WriteDword(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::Int(int32_t value)
{
    if (!Failed()) {
        m_boid.WriteInt(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::Bool(bool value)
{
    if (!Failed()) {
        m_boid.WriteBool(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::String(const BUtlString& value)
{
    if (!Failed()) {
        m_boid.WriteString(value);
    }
    return *this;
}

BMsgFieldWriter& BMsgFieldWriter::Fixed(float value)
{
    return Int(BMsgFloatToFixed(value));
}

// Callers must loop up to the returned number, not the list's size, or the reader would take
// surplus elements for the next fields.
uint8_t BMsgFieldWriter::Count(size_t count)
{
    const uint8_t written = BMsgCountByte(count);
    Byte(written);
    return written;
}

bool BMsgFieldReader::Failed() const
{
    return m_boid.IsInvalid();
}

BMsgFieldReader& BMsgFieldReader::Char(int8_t& value)
{
    if (!Failed()) {
        m_boid.ReadChar(value);
    }
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Char(int32_t& value)
{
    if (Failed()) {
        return *this;
    }
    // The 8-bit copy picks the int8_t overload, and assigning it back extends the sign: a char of
    // -1 gives -1, where the byte version gives 255.
    auto narrow = static_cast<int8_t>(value);
    Char(narrow);
    value = narrow;
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Byte(uint8_t& value)
{
    if (!Failed()) {
        m_boid.ReadByte(value);
    }
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Byte(uint32_t& value)
{
    // Returning here keeps a value above 255 whole; going on would cut it to its low 8 bits
    // although nothing was read.
    if (Failed()) {
        return *this;
    }
    auto narrow = static_cast<uint8_t>(value);
    Byte(narrow);
    value = narrow;
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Word(uint16_t& value)
{
    if (!Failed()) {
        m_boid.ReadWord(value);
    }
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Dword(uint32_t& value)
{
    if (!Failed()) {
        m_boid.ReadDword(value);
    }
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Int(int32_t& value)
{
    if (!Failed()) {
        m_boid.ReadInt(value);
    }
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Bool(uint8_t& value)
{
    if (Failed()) {
        return *this;
    }
    bool flag = value != 0;
    m_boid.ReadBool(flag);
    value = flag ? 1 : 0;
    return *this;
}

BMsgFieldReader& BMsgFieldReader::String(BUtlString& value)
{
    if (!Failed()) {
        m_boid.ReadString(value);
    }
    return *this;
}

BMsgFieldReader& BMsgFieldReader::Fixed(float& value)
{
    // Without this return an unread 0.3 would still be rounded to 76/256, which is 0.296875.
    if (Failed()) {
        return *this;
    }
    int32_t fixed = BMsgFloatToFixed(value);
    Int(fixed);
    value = BMsgFixedToFloat(fixed);
    return *this;
}

uint8_t BMsgFieldReader::Count()
{
    // Starting from 0 makes a list empty when the boid had already failed.
    uint8_t count = 0;
    Byte(count);
    return count;
}
