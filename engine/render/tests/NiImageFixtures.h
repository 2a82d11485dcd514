// Small image files written byte by byte, as the readers' formats lay them out,
// for the reader and decoder tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct FixtureBytes {
    std::vector<uint8_t> v;

    FixtureBytes& U8(uint32_t x)
    {
        v.push_back(uint8_t(x));
        return *this;
    }
    FixtureBytes& Le16(uint32_t x) { return U8(x).U8(x >> 8); }
    FixtureBytes& Le32(uint32_t x) { return Le16(x).Le16(x >> 16); }
    FixtureBytes& Be16(uint32_t x) { return U8(x >> 8).U8(x); }
    FixtureBytes& Be32(uint32_t x) { return Be16(x >> 16).Be16(x); }
    FixtureBytes& Text(const std::string& s)
    {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    FixtureBytes& Add(const std::vector<uint8_t>& bytes)
    {
        v.insert(v.end(), bytes.begin(), bytes.end());
        return *this;
    }
    FixtureBytes& Zeros(size_t n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

// A bitmap: the colour table as stored (blue, green, red, 0 per entry) and the rows
// as stored (padded, in file order). gap bytes lie between the table and the pixels.
inline std::vector<uint8_t> BmpFile(int32_t width, int32_t height, uint32_t bits, const std::vector<uint8_t>& table,
                                    const std::vector<uint8_t>& rows, uint32_t compression = 0, uint32_t gap = 0,
                                    int64_t colours = -1)
{
    const uint32_t offset = uint32_t(54 + table.size() + gap);
    FixtureBytes b;
    b.Text("BM").Le32(uint32_t(offset + rows.size())).Le16(0).Le16(0).Le32(offset);
    b.Le32(40).Le32(uint32_t(width)).Le32(uint32_t(height)).Le16(1).Le16(bits).Le32(compression);
    b.Le32(uint32_t(rows.size())).Le32(2835).Le32(2835);
    b.Le32(colours >= 0 ? uint32_t(colours) : uint32_t(table.size() / 4)).Le32(0);
    b.Add(table).Zeros(gap).Add(rows);
    return b.v;
}

struct TgaHeader {
    uint32_t idLength = 0;
    uint32_t mapType = 0;
    uint32_t type = 2;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapBits = 0;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 24;
    uint32_t descriptor = 0;
};

// The header, then the id, colour map and pixel bytes as given.
inline std::vector<uint8_t> TgaFile(const TgaHeader& h, const std::vector<uint8_t>& rest)
{
    FixtureBytes b;
    b.U8(h.idLength).U8(h.mapType).U8(h.type).Le16(h.mapFirst).Le16(h.mapLength).U8(h.mapBits);
    b.Le16(0).Le16(0).Le16(h.width).Le16(h.height).U8(h.depth).U8(h.descriptor);
    return b.Add(rest).v;
}

inline FixtureBytes SgiHeader(uint32_t storage, uint32_t bytesPerChannel, uint32_t x, uint32_t y, uint32_t z)
{
    FixtureBytes b;
    b.Be16(474).U8(storage).U8(bytesPerChannel).Be16(3).Be16(x).Be16(y).Be16(z).Be32(0).Be32(255);
    b.Zeros(84).Be32(0).Zeros(404);
    return b;
}

// planes[c][r] is row r (bottom row first) of channel c, x values each.
using SgiPlanes = std::vector<std::vector<std::vector<uint8_t>>>;

inline std::vector<uint8_t> SgiPlainFile(uint32_t x, uint32_t y, const SgiPlanes& planes)
{
    FixtureBytes b = SgiHeader(0, 1, x, y, uint32_t(planes.size()));
    for (const auto& plane : planes) {
        for (const auto& row : plane) {
            b.Add(row);
        }
    }
    return b.v;
}

// One row in packets: runs of 3 or more equal values as repeat packets, the rest
// as literal packets, a 0 count at the end.
inline std::vector<uint8_t> SgiEncodeRow(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 127) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(uint8_t(run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t literal = 0;
        while (i + literal < row.size() && literal < 127 &&
               !(i + literal + 2 < row.size() && row[i + literal] == row[i + literal + 1] &&
                 row[i + literal] == row[i + literal + 2])) {
            ++literal;
        }
        out.push_back(uint8_t(0x80 | literal));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + literal));
        i += literal;
    }
    out.push_back(0);
    return out;
}

// Tables of row offsets and lengths (channel after channel), then the rows as
// encoded; the first row's offset moved by shiftFirst.
inline std::vector<uint8_t> SgiEncodedRowsFile(uint32_t x, uint32_t y, uint32_t z,
                                               const std::vector<std::vector<uint8_t>>& encoded,
                                               int64_t shiftFirst = 0)
{
    FixtureBytes b = SgiHeader(1, 1, x, y, z);
    uint32_t at = 512 + uint32_t(encoded.size()) * 8;
    for (size_t i = 0; i < encoded.size(); ++i) {
        b.Be32(uint32_t(int64_t(at) + (i == 0 ? shiftFirst : 0)));
        at += uint32_t(encoded[i].size());
    }
    for (const auto& e : encoded) {
        b.Be32(uint32_t(e.size()));
    }
    for (const auto& e : encoded) {
        b.Add(e);
    }
    return b.v;
}

inline std::vector<uint8_t> SgiRunLengthFile(uint32_t x, uint32_t y, const SgiPlanes& planes)
{
    std::vector<std::vector<uint8_t>> encoded;
    for (const auto& plane : planes) {
        for (const auto& row : plane) {
            encoded.push_back(SgiEncodeRow(row));
        }
    }
    return SgiEncodedRowsFile(x, y, uint32_t(planes.size()), encoded);
}

struct DdsHeader {
    uint32_t width = 4;
    uint32_t height = 4;
    std::string fourCC = "DXT1";
    uint32_t mipmaps = 0;
    uint32_t flags = 0x81007;
    uint32_t depth = 0;
    uint32_t formatFlags = 0x4;
    uint32_t caps = 0x1000;
    uint32_t caps2 = 0;
};

inline std::vector<uint8_t> DdsFile(const DdsHeader& h, const std::vector<uint8_t>& blocks)
{
    FixtureBytes b;
    b.Text("DDS ").Le32(124).Le32(h.flags).Le32(h.height).Le32(h.width).Le32(0).Le32(h.depth).Le32(h.mipmaps);
    b.Zeros(44).Le32(32).Le32(h.formatFlags).Text(h.fourCC.substr(0, 4)).Zeros(20).Le32(h.caps).Le32(h.caps2);
    b.Zeros(12);
    return b.Add(blocks).v;
}
