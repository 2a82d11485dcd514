/*
 * Holds a skinned mesh cut into partitions, each with its own bone list, vertex map, weights and
 * either triangles or strips. The partitions of one object are of one kind, which AddPartition
 * enforces and the file relies on, as it stores the kind once ahead of them. The array lengths are
 * not stored separately but follow from the counts in each partition, so reader, writer and
 * comparison must derive them in the same way. Type records tell the two kinds apart and decide
 * the casts.
 */
#include "engine/geometry/NiSkinPartition.h"

#include <algorithm>


NI_IMPLEMENT_TYPE_RECORD(NiSkinPartition, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiSkinPartition)

const NiTypeRecord& NiSkinPartition::Partition::TypeRecord()
{
    // A local static is built on first use, so the record is ready even when another static
    // initializer asks for it.
    static const NiTypeRecord s_kRecord("NiSkinPartition::Partition", nullptr);
    return s_kRecord;
}

const NiTypeRecord* NiSkinPartition::Partition::GetTypeRecord() const
{
    return &Partition::TypeRecord();
}

NI_IMPLEMENT_TYPE_RECORD(NiSkinPartition::ShapePartition, NiSkinPartition::Partition)
NI_IMPLEMENT_TYPE_RECORD(NiSkinPartition::StripsPartition, NiSkinPartition::Partition)

namespace {

template <class T>
bool SameValues(const std::unique_ptr<T[]>& a, const std::unique_ptr<T[]>& b, uint32_t count)
{
    // With a count of zero the pointers are not looked at, so a null array equals an empty one.
    // Otherwise both arrays must exist.
    return count == 0 || (a && b && std::equal(a.get(), a.get() + count, b.get()));
}

// An array of count values, zeros standing in for one that is absent, so that the
// record keeps its length.
void WriteU16s(NiStream& stream, const std::unique_ptr<uint16_t[]>& values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        stream.WriteU16(values ? values[i] : 0);
    }
}

void WriteFloats(NiStream& stream, const std::unique_ptr<float[]>& values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        stream.WriteFloat(values ? values[i] : 0.0f);
    }
}

bool IsStrips(const NiSkinPartition::Partition& part)
{
    // The record's address must match exactly, so a class derived from StripsPartition would not
    // count as strips.
    return part.GetTypeRecord() == &NiSkinPartition::StripsPartition::TypeRecord();
}

bool ReadU16s(NiStream& stream, uint32_t count, std::unique_ptr<uint16_t[]>& out, const char* what)
{
    // A count of zero reads nothing and leaves the array null, which the writer and SameValues
    // accept.
    return count == 0 || stream.ReadArray(count, out, what);
}

}  // namespace

uint32_t NiSkinPartition::StripsPartition::StripIndexCount() const
{
    // Lengths of 5 and 4 give 9 indices; without a length array the sum is 0. At most 65535 strips
    // of 65535 indices make 4294836225, which still fits in 32 bits.
    uint32_t sum = 0;
    for (uint16_t s = 0; m_pusStripLengths && s < m_usStrips; ++s) {
        sum += m_pusStripLengths[s];
    }
    return sum;
}

uint32_t NiSkinPartition::Kind() const
{
    // The first partition speaks for them all; an object without partitions reports the shape
    // kind.
    return !m_kPartitions.empty() && IsStrips(*m_kPartitions[0]) ? kStripsKind : kShapeKind;
}

bool NiSkinPartition::AddPartition(std::unique_ptr<Partition> partition)
{
    const bool strips = partition && IsStrips(*partition);
    const bool shape = partition && partition->GetTypeRecord() == &ShapePartition::TypeRecord();
    // Null and other partition types leave both flags false and are refused. The first partition
    // may be of either kind; after that a strips partition offered to a shape set is turned away,
    // and so is the reverse. A refused partition is freed on return, since it was passed in by
    // value.
    if ((!strips && !shape) || (!m_kPartitions.empty() && (Kind() == kStripsKind) != strips)) {
        return false;
    }
    m_kPartitions.push_back(std::move(partition));
    return true;
}

NiObject* NiSkinPartition::MakeCopy()
{
    auto* copy = new NiSkinPartition;
    RecordCopyPair(this, copy);
    return copy;
}

bool NiSkinPartition::ReadFromStream(NiStream& stream)
{
    m_kPartitions.clear();
    uint32_t count = 0;
    uint32_t kind = 0;
    if (!NiObject::ReadFromStream(stream) || !stream.ReadU32(m_uiUnused) || !stream.ReadU32(count) ||
        !stream.ReadU32(kind)) {
        return false;
    }
    // The kind decides how the bytes of each partition are laid out, so an unknown one stops the
    // load before any partition is read.
    if (kind != kShapeKind && kind != kStripsKind) {
        return stream.FailRecord("partition kind %u is neither 0 nor 1", kind);
    }
    // Grown one partition at a time: a count the file cannot back fails on a short read.
    for (uint32_t p = 0; p < count; ++p) {
        std::unique_ptr<Partition> made;
        if (kind == kShapeKind) {
            made = std::make_unique<ShapePartition>();
        } else {
            made = std::make_unique<StripsPartition>();
        }
        Partition& part = *made;
        if (!stream.ReadU16(part.m_usVertices) || !stream.ReadU16(part.m_usTriangles) ||
            !stream.ReadU16(part.m_usBones)) {
            return false;
        }
        // Checked before any array is allocated: 4 bones and 20000 vertices would need 80000
        // weights and are rejected.
        if (part.WeightCount() > kMaxWeights) {
            return stream.FailRecord("partition bones x vertices pass 65535");
        }
        if (!ReadU16s(stream, part.m_usBones, part.m_pusBones, "partition bones") ||
            !ReadU16s(stream, part.m_usVertices, part.m_pusVertexMap, "partition vertex map") ||
            (part.WeightCount() > 0 && !stream.ReadArray(part.WeightCount(), part.m_pfWeights, "partition weights"))) {
            return false;
        }
        if (kind == kShapeKind) {
            auto* shape = static_cast<ShapePartition*>(made.get());
            // The factor is unsigned, so 65535 triangles give 196605 indices without wrapping at
            // 16 bits.
            if (!ReadU16s(stream, 3u * part.m_usTriangles, shape->m_pusTriList, "partition triangles")) {
                return false;
            }
        } else {
            auto* strips = static_cast<StripsPartition*>(made.get());
            // The order matters: StripIndexCount adds up the lengths that the call before it has
            // just read, and || makes sure they are there.
            if (!stream.ReadU16(strips->m_usStrips) ||
                !ReadU16s(stream, strips->m_usStrips, strips->m_pusStripLengths, "partition strip lengths") ||
                !ReadU16s(stream, strips->StripIndexCount(), strips->m_pusStripLists, "partition strips")) {
                return false;
            }
        }
        // A partition joins the list once it is complete. When a read fails, the unfinished one is
        // freed and those before it stay in the list.
        m_kPartitions.push_back(std::move(made));
    }
    return true;
}

void NiSkinPartition::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteU32(m_uiUnused);
    stream.WriteU32(PartitionCount());
    stream.WriteU32(Kind());
    for (const std::unique_ptr<Partition>& made : m_kPartitions) {
        const Partition& part = *made;
        // The same limit as in the reader, so an object that could not be loaded again fails while
        // it is being saved.
        if (part.WeightCount() > kMaxWeights) {
            stream.FailWrite();
        }
        stream.WriteU16(part.m_usVertices);
        stream.WriteU16(part.m_usTriangles);
        stream.WriteU16(part.m_usBones);
        WriteU16s(stream, part.m_pusBones, part.m_usBones);
        WriteU16s(stream, part.m_pusVertexMap, part.m_usVertices);
        WriteFloats(stream, part.m_pfWeights, part.WeightCount());
        // The triangle list has no count of its own; the reader works it out from the triangle
        // count written above.
        if (!IsStrips(part)) {
            const auto* shape = static_cast<const ShapePartition*>(made.get());
            WriteU16s(stream, shape->m_pusTriList, 3u * part.m_usTriangles);
        } else {
            const auto* strips = static_cast<const StripsPartition*>(made.get());
            stream.WriteU16(strips->m_usStrips);
            WriteU16s(stream, strips->m_pusStripLengths, strips->m_usStrips);
            // When the lengths are absent, zeros were written for them and StripIndexCount is 0,
            // so no indices follow. A reader adding up those zeros expects none either.
            WriteU16s(stream, strips->m_pusStripLists, strips->StripIndexCount());
        }
    }
}

bool NiSkinPartition::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other)) {
        return false;
    }
    const NiSkinPartition* o = NiKindCast<NiSkinPartition>(other);
    // Equal kinds are settled here for the whole object, which lets the loop test one side and
    // cast both.
    if (o == nullptr || o->m_uiUnused != m_uiUnused || o->PartitionCount() != PartitionCount() || o->Kind() != Kind()) {
        return false;
    }
    for (uint32_t p = 0; p < PartitionCount(); ++p) {
        const Partition& a = *m_kPartitions[p];
        const Partition& b = *o->m_kPartitions[p];
        // The counts come first because they are the lengths used for the arrays: a's counts may
        // index b's arrays once the two agree.
        if (a.m_usVertices != b.m_usVertices || a.m_usTriangles != b.m_usTriangles || a.m_usBones != b.m_usBones ||
            a.m_uiUnused != b.m_uiUnused || !SameValues(a.m_pusBones, b.m_pusBones, a.m_usBones) ||
            !SameValues(a.m_pusVertexMap, b.m_pusVertexMap, a.m_usVertices) ||
            !SameValues(a.m_pfWeights, b.m_pfWeights, a.WeightCount())) {
            return false;
        }
        // One kind throughout, compared above.
        if (!IsStrips(a)) {
            const auto* sa = static_cast<const ShapePartition*>(&a);
            const auto* sb = static_cast<const ShapePartition*>(&b);
            if (!SameValues(sa->m_pusTriList, sb->m_pusTriList, 3u * a.m_usTriangles)) {
                return false;
            }
        } else {
            const auto* ta = static_cast<const StripsPartition*>(&a);
            const auto* tb = static_cast<const StripsPartition*>(&b);
            // Strip counts are compared before lengths, and lengths before indices, since each
            // step gives the size of the array that the next one reads.
            if (ta->m_usStrips != tb->m_usStrips ||
                !SameValues(ta->m_pusStripLengths, tb->m_pusStripLengths, ta->m_usStrips) ||
                ta->StripIndexCount() != tb->StripIndexCount() ||
                !SameValues(ta->m_pusStripLists, tb->m_pusStripLists, ta->StripIndexCount())) {
                return false;
            }
        }
    }
    return true;
}
