// A set of indexed strips: per strip its length, and all strips' indices one strip
// after the other. A strip of length L holds L - 2 triangles (none when shorter
// than 3). Triangle queries walk the strips with a process-wide cursor, so that
// queries in order cost constant time.
#pragma once

#include <cstdint>

#include "engine/geometry/NiGeometryData.h"

class NiTriStripsData : public NiTriBasedGeomData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiTriStripsData() = default;
    // Takes over the arrays and both strip blocks.
    NiTriStripsData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures,
                    uint16_t triangles, uint16_t strips, uint16_t* stripLengths, uint16_t* stripLists);
    ~NiTriStripsData() override;

    uint16_t StripCount() const { return m_usStrips; }
    const uint16_t* StripLengths() const { return m_pusStripLengths; }
    const uint16_t* StripLists() const { return m_pusStripLists; }
    // All strips' indices: triangles + 2 x strips.
    uint32_t StripIndexCount() const { return uint32_t(m_usTriangles) + 2u * m_usStrips; }

    // Even local triangle t of a strip p: (p[t], p[t+1], p[t+2]); odd: (p[t+1], p[t], p[t+2]).
    void TriangleIndices(uint16_t triangle, uint16_t& a, uint16_t& b, uint16_t& c) const override;
    void CalculateNormals() override;
    // More indices than 16 bits count, lengths that miss the index count, or an
    // index not below the vertex count.
    const char* FileFormFault() const override;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint16_t m_usStrips = 0;
    uint16_t* m_pusStripLengths = nullptr;
    uint16_t* m_pusStripLists = nullptr;
};
NI_REGISTER_STREAM_CLASS(NiTriStripsData)
