// The neighbour data of a patch of a mesh, one entry per edge: the index of the
// sibling across the edge among the parent's children, and the edge code (0 no
// neighbour; else 1 + the neighbour's coinciding edge, negative when it runs the
// other way). Streamed as the indices, then the codes.
#pragma once

#include <cstdint>

#include "engine/core/NiStream.h"

template <uint32_t kEdges>
struct NiPatchNeighbours {
    uint32_t index[kEdges] = {};
    int16_t code[kEdges] = {};

    bool Read(NiStream& stream)
    {
        for (uint32_t& i : index) {
            if (!stream.ReadU32(i)) {
                return false;
            }
        }
        for (int16_t& c : code) {
            if (!stream.ReadS16(c)) {
                return false;
            }
        }
        return true;
    }
    void Write(NiStream& stream) const
    {
        stream.WriteArray(index, kEdges);
        stream.WriteArray(code, kEdges);
    }
    // Edge by edge, equal index and equal code.
    bool operator==(const NiPatchNeighbours& o) const
    {
        for (uint32_t e = 0; e < kEdges; ++e) {
            if (index[e] != o.index[e] || code[e] != o.code[e]) {
                return false;
            }
        }
        return true;
    }
    void AddDebugLines(NiDebugStrings& lines) const
    {
        for (uint32_t e = 0; e < kEdges; ++e) {
            lines.Append(MakeDebugUInt("neighbour index", index[e]));
            lines.Append(MakeDebugShort("neighbour edge code", code[e]));
        }
    }
};
