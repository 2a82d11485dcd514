// The engine's three-component single-precision vector.
#pragma once

#include <cmath>
#include <cstdint>

class NiStream;

class NiVec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr NiVec3() = default;
    constexpr NiVec3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    void Set(float fx, float fy, float fz)
    {
        x = fx;
        y = fy;
        z = fz;
    }
    NiVec3& Assign(const NiVec3& o)
    {
        x = o.x;
        y = o.y;
        z = o.z;
        return *this;
    }
    NiVec3 Add(const NiVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    NiVec3& AddInPlace(const NiVec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    NiVec3 Subtract(const NiVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    NiVec3 Scale(float s) const { return {x * s, y * s, z * s}; }
    // Multiplies by 1 / divisor.
    NiVec3 Divide(float d) const { return Scale(1.0f / d); }
    NiVec3 Negated() const { return {-x, -y, -z}; }
    bool operator==(const NiVec3& o) const { return x == o.x && y == o.y && z == o.z; }

    float Dot(const NiVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    NiVec3 Cross(const NiVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float SquaredLength() const { return x * x + y * y + z * z; }
    double Length() const { return std::sqrt(double(x) * x + double(y) * y + double(z) * z); }

    // Scales to unit length and returns the old length; a length of 1e-6 or less
    // makes the vector zero and returns 0.
    float NormalizeReturningLength();
    // The fast form: the square root comes from a 256-entry table of mantissas (7
    // bits of the argument's mantissa), so the result is unit length to about 1/256.
    // A zero vector stays zero.
    void Normalize();

    // Stream form: x, y, z as 4-byte floats.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    // The table behind Normalize: for i < 128 the 23 mantissa bits of the square
    // root of 1 + i/128, for 128 + i those of the square root of 2 + i/64.
    static const uint32_t* SqrtTable();

    static const NiVec3 ZERO;
    static const NiVec3 UNIT_X;
    static const NiVec3 UNIT_Y;
    static const NiVec3 UNIT_Z;
    static const NiVec3 UNIT_ALL;
};

inline constexpr NiVec3 NiVec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr NiVec3 NiVec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr NiVec3 NiVec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr NiVec3 NiVec3::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr NiVec3 NiVec3::UNIT_ALL{1.0f, 1.0f, 1.0f};
