// The split of a skinned mesh into pieces small enough for hardware skinning, each
// with its own bone list, weights and triangles (a list or strips). Loaded, saved
// and compared with the skin data; the software skinning here does not use it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTypeRecord.h"

class NiSkinPartition : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // The stream's kind word: every partition of one object is of the same kind.
    static constexpr uint32_t kShapeKind = 0;
    static constexpr uint32_t kStripsKind = 1;
    // Bones x vertices of one partition: the weight count is 16 bits in the file.
    static constexpr uint32_t kMaxWeights = 65535;

    class Partition {
    public:
        static const NiTypeRecord& TypeRecord();
        virtual const NiTypeRecord* GetTypeRecord() const;
        virtual ~Partition() = default;

        // Bones x vertices.
        uint32_t WeightCount() const { return uint32_t(m_usBones) * m_usVertices; }

        std::unique_ptr<uint16_t[]> m_pusBones;     // skin-data bone indices
        std::unique_ptr<float[]> m_pfWeights;       // bones x vertices, streamed as stored
        std::unique_ptr<uint16_t[]> m_pusVertexMap; // partition vertex -> mesh vertex
        uint16_t m_usVertices = 0;
        uint16_t m_usTriangles = 0;
        uint16_t m_usBones = 0;
        uint32_t m_uiUnused = 0;  // not streamed; 0 once loaded
    };

    class ShapePartition : public Partition {
    public:
        static const NiTypeRecord& TypeRecord();
        const NiTypeRecord* GetTypeRecord() const override;

        std::unique_ptr<uint16_t[]> m_pusTriList;  // 3 x triangles
    };

    class StripsPartition : public Partition {
    public:
        static const NiTypeRecord& TypeRecord();
        const NiTypeRecord* GetTypeRecord() const override;

        // The sum of the strip lengths.
        uint32_t StripIndexCount() const;

        uint16_t m_usStrips = 0;
        std::unique_ptr<uint16_t[]> m_pusStripLengths;
        std::unique_ptr<uint16_t[]> m_pusStripLists;  // the strips one after the other
    };

    NiSkinPartition() = default;

    uint32_t Unused() const { return m_uiUnused; }
    void SetUnused(uint32_t value) { m_uiUnused = value; }
    uint32_t PartitionCount() const { return uint32_t(m_kPartitions.size()); }
    Partition* PartitionAt(uint32_t i) const { return m_kPartitions[i].get(); }
    // Partitions of the other kind than those held are refused (false).
    bool AddPartition(std::unique_ptr<Partition> partition);
    // The kind the partitions are of (shape for none).
    uint32_t Kind() const;

    // A new object without partitions.
    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;

private:
    uint32_t m_uiUnused = 0;
    std::vector<std::unique_ptr<Partition>> m_kPartitions;
};
NI_REGISTER_STREAM_CLASS(NiSkinPartition)
