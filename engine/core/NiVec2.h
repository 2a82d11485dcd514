// A two-component single-precision vector (texture coordinates, screen points).
#pragma once

#include <cmath>

// Only the name is needed here: the stream methods take NiStream by reference.
class NiStream;

class NiVec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr NiVec2() = default;
    constexpr NiVec2(float fx, float fy) : x(fx), y(fy) {}

    void Set(float fx, float fy)
    {
        x = fx;
        y = fy;
    }
    NiVec2& Assign(const NiVec2& other)
    {
        x = other.x;
        y = other.y;
        return *this;
    }
    NiVec2 Add(const NiVec2& o) const { return {x + o.x, y + o.y}; }
    NiVec2& AddInPlace(const NiVec2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    NiVec2 Subtract(const NiVec2& o) const { return {x - o.x, y - o.y}; }
    NiVec2 Scale(float s) const { return {x * s, y * s}; }
    // Takes one reciprocal and multiplies both components by it, so the last bit can differ from a
    // true division. With d of 0, a non-zero component becomes infinite and a zero one NaN.
    NiVec2 Divide(float d) const { return Scale(1.0f / d); }
    NiVec2 Negated() const { return {-x, -y}; }
    // Scale returns a temporary first, so result may be this same vector.
    void ScaledBy(NiVec2& result, float factor) const { result = Scale(factor); }
    // Exact comparison without tolerance: -0 equals 0, and a NaN component makes the vectors
    // unequal.
    bool operator==(const NiVec2& o) const { return x == o.x && y == o.y; }
    // Widening before squaring keeps large components finite: 1e30 squared overflows a float but
    // not a double.
    double Length() const { return std::sqrt(double(x) * x + double(y) * y); }

    // Stream form: x, y as 4-byte floats.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    static const NiVec2 ZERO;
    static const NiVec2 UNIT_X;
    static const NiVec2 UNIT_Y;
};

inline constexpr NiVec2 NiVec2::ZERO{0.0f, 0.0f};
inline constexpr NiVec2 NiVec2::UNIT_X{1.0f, 0.0f};
inline constexpr NiVec2 NiVec2::UNIT_Y{0.0f, 1.0f};
