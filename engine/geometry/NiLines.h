// Polylines: a vertex list with one connection flag per vertex; a set flag i joins
// vertex i to vertex i + 1, and the renderer turns the flags into segments (the
// last vertex's flag closes the line back to vertex 0). Every flag is kept,
// streamed and compared as stored. Lines are lit but take no texture effects, and
// have no collision or picks.
#pragma once

#include <cstdint>

#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"

class NiLinesData : public NiGeometryData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiLinesData() = default;
    // Takes over the arrays (any but the flags may be null; flags one per vertex).
    NiLinesData(uint16_t vertices, NiVec3* positions, NiVec3* normals, NiFloatRgba* colours, NiVec2* textures,
                uint8_t* flags);
    ~NiLinesData() override;

    uint8_t* Flags() const { return m_pkFlags; }

    bool ReadFromStream(NiStream& stream) override;
    // A missing flag array is written as flags clear.
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint8_t* m_pkFlags = nullptr;  // owned new[] block
};
NI_REGISTER_STREAM_CLASS(NiLinesData)

class NiLines : public NiGeometry {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiLines() = default;
    explicit NiLines(NiLinesData* data) : NiGeometry(data) {}

    // Lit, never texture-effected (the particle cache).
    void ApplyEffectLists(NiEffectListSet* set) override;
    // The display steps, then the draw; lines are not counted in the statistics.
    void Display(NiCamera* camera) override;

    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiLines)
