// The engine's single-precision colours.
#pragma once

// Plain value types for colours with three and four float components. Arithmetic works on each
// component separately and nothing is clamped, so results may leave the 0 to 1 range: 0.5 scaled
// by 3 is 1.5. Neither class converts to the other.
class NiStream;

class NiFloatRgb {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr NiFloatRgb() = default;
    constexpr NiFloatRgb(float fr, float fg, float fb) : r(fr), g(fg), b(fb) {}

    void Set(float fr, float fg, float fb)
    {
        r = fr;
        g = fg;
        b = fb;
    }
    NiFloatRgb& Assign(const NiFloatRgb& o)
    {
        *this = o;
        return *this;
    }
    NiFloatRgb Add(const NiFloatRgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    NiFloatRgb Subtract(const NiFloatRgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    NiFloatRgb Scale(float s) const { return {r * s, g * s, b * s}; }
    // Exact comparison without tolerance: values that differ by rounding are unequal, and a NaN
    // component makes a colour unequal even to itself.
    bool operator==(const NiFloatRgb& o) const { return r == o.r && g == o.g && b == o.b; }

    // Stream form: r, g, b as 4-byte floats.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    static const NiFloatRgb BLACK;
    static const NiFloatRgb WHITE;
};

// Defined after the class because a constexpr object needs its type complete; inline lets each
// including source file share one definition.
inline constexpr NiFloatRgb NiFloatRgb::BLACK{0.0f, 0.0f, 0.0f};
inline constexpr NiFloatRgb NiFloatRgb::WHITE{1.0f, 1.0f, 1.0f};

class NiFloatRgba {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // A default colour has alpha 0 and so does not equal BLACK, whose alpha is 1.
    float a = 0.0f;

    constexpr NiFloatRgba() = default;
    constexpr NiFloatRgba(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}

    // The components arrive by value, so ScaledBy can write into the very colour it reads: all
    // four products exist before r changes.
    NiFloatRgba& Set(float fr, float fg, float fb, float fa)
    {
        r = fr;
        g = fg;
        b = fb;
        a = fa;
        return *this;
    }
    NiFloatRgba& Assign(const NiFloatRgba& o)
    {
        *this = o;
        return *this;
    }
    // The four components times the factor, into result.
    void ScaledBy(NiFloatRgba& result, float factor) const { result.Set(r * factor, g * factor, b * factor, a * factor); }
    bool operator==(const NiFloatRgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // Stream form: r, g, b, a as 4-byte floats.
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;

    static const NiFloatRgba BLACK;
    static const NiFloatRgba WHITE;
};

inline constexpr NiFloatRgba NiFloatRgba::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr NiFloatRgba NiFloatRgba::WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// Copies the four components; returns the destination.
inline NiFloatRgba& AssignFloat4(NiFloatRgba& destination, const NiFloatRgba& source)
{
    return destination.Assign(source);
}
