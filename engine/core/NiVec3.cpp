/*
 * Normalizes vectors in two ways: exactly with std::sqrt, or quickly by splitting the squared
 * length into exponent and mantissa, halving the exponent and looking up the mantissa's root. The
 * lookup table is built on first use and shared by later calls.
 */
#include "engine/core/NiVec3.h"

#include <array>
#include <bit>

namespace {

uint32_t MantissaOfRoot(uint32_t argumentHighBits)
{
    // The argument's upper 16 bits hold sign, exponent and the top 7 mantissa bits. Both table
    // ranges have roots in [1, 2), so the exponent is known and the mantissa suffices.
    const float argument = std::bit_cast<float>(argumentHighBits << 16);
    return std::bit_cast<uint32_t>(std::sqrt(argument)) & 0x7FFFFFu;
}

std::array<uint32_t, 256> BuildSqrtTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 128; ++i) {
        table[i] = MantissaOfRoot(0x3F80u | i);        // 1 + i/128
        table[128 + i] = MantissaOfRoot(0x4000u | i);  // 2 + i/64
    }
    return table;
}

}  // namespace

const uint32_t* NiVec3::SqrtTable()
{
    static const std::array<uint32_t, 256> s_table = BuildSqrtTable();
    return s_table.data();
}

float NiVec3::NormalizeReturningLength()
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 1e-6f) {
        Set(0.0f, 0.0f, 0.0f);
        return 0.0f;
    }
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
    return length;
}

void NiVec3::Normalize()
{
    const float squared = x * x + y * y + z * z;
    const uint32_t bits = std::bit_cast<uint32_t>(squared);
    float scale = 0.0f;
    // The squared length is zero also when tiny components underflow; scale then stays 0 and
    // clears the vector.
    if (bits != 0) {
        const int32_t exponent = int32_t(bits >> 23);
        uint32_t mantissa = bits & 0x7FFFFFu;
        // An odd power of two moves into the mantissa: the upper half of the table.
        if ((exponent & 1) == 0) {
            mantissa |= 1u << 23;
        }
        const uint32_t index = (mantissa >> 16) & 0xFFu;
        // The shift rounds down, which suits negative exponents. Squared length 4 has exponent
        // 129: index 0, root exponent 128, root 2. Squared length 0.5 has exponent 126: index 128,
        // root exponent 126, root about 0.707.
        const uint32_t rootExponent = uint32_t(((exponent - 127) >> 1) + 127);
        const float root = std::bit_cast<float>(SqrtTable()[index] | (rootExponent << 23));
        scale = 1.0f / root;
    }
    x *= scale;
    y *= scale;
    z *= scale;
}
