// Four raw bytes, kept as they are and copied in and out byte by byte (an opaque
// payload; no byte order is applied).
#pragma once

#include <cstdint>

class BUtlBytes4 {
public:
    static constexpr int kSize = 4;

    void CopyIn(const void* source)
    {
        const auto* s = static_cast<const uint8_t*>(source);
        for (int i = 0; i < kSize; ++i) {
            m_bytes[i] = s[i];
        }
    }
    void CopyOut(void* destination) const
    {
        auto* d = static_cast<uint8_t*>(destination);
        for (int i = 0; i < kSize; ++i) {
            d[i] = m_bytes[i];
        }
    }
    uint8_t operator[](int i) const { return m_bytes[i]; }
    bool operator==(const BUtlBytes4& other) const
    {
        for (int i = 0; i < kSize; ++i) {
            if (m_bytes[i] != other.m_bytes[i]) {
                return false;
            }
        }
        return true;
    }

private:
    uint8_t m_bytes[kSize] = {};
};
