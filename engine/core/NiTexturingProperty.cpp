/*
 * Holds texture maps in an array of owned slots, where the index tells the kind of map and decals
 * start at FIRST_DECAL. SetSlot takes ownership of a slot and deletes the one it replaces. Loading
 * takes two steps: ReadFromStream creates the slots and queues one link id per index, then
 * ResolveLinks walks the same indices to attach the textures and count the decals. The bump index
 * is treated apart in copying, saving and comparing, because its record carries extra values.
 */
#include "engine/core/NiTexturingProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiTexturingProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiTexturingProperty)

namespace {

// Files from this version on carry a bump slot at index 5; older ones' fifth and
// later entries are decal maps.
constexpr uint32_t kVersionBumpSlot = NiMakeVersion(3, 3, 0, 13);

}  // namespace

NiTexturingProperty::NiTexturingProperty()
{
    for (uint32_t i = 0; i < kStandardSlots; ++i) {
        m_kSlots.StoreAt(i, nullptr);
    }
}

NiTexturingProperty::NiTexturingProperty(const char* fileName) : NiTexturingProperty()
{
    // The temporary reference ends with this statement; from then on the slot's own reference
    // keeps the texture alive. If no source maker is installed the texture is null and the base
    // slot stays empty.
    SetBaseMap(NiTexture::MakeSource(fileName, NiTexture::FormatPrefs()).Get());
}

NiTexturingProperty::NiTexturingProperty(NiPixelData* pixels) : NiTexturingProperty()
{
    SetBaseMap(NiTexture::MakeSource(pixels, NiTexture::FormatPrefs()).Get());
}

NiTexturingProperty::~NiTexturingProperty()
{
    DeleteSlots();
}

void NiTexturingProperty::SetBaseMap(NiTexture* texture)
{
    // A null texture leaves the base slot as it was instead of clearing it.
    if (texture != nullptr) {
        SetSlot(BASE, std::make_unique<NiTexturingSlot>(texture, NiTexturingSlot::WRAP_S_WRAP_T,
                                                        NiTexturingSlot::FILTER_BILERP));
    }
}

void NiTexturingProperty::DeleteSlots()
{
    for (uint32_t i = 0; i < m_kSlots.EndIndex(); ++i) {
        delete m_kSlots.At(i);
        // Cleared at once, so that no deleted slot stays reachable through the array.
        m_kSlots.StoreAt(i, nullptr);
    }
}

void NiTexturingProperty::SetSlot(uint32_t index, std::unique_ptr<NiTexturingSlot> slot)
{
    // An index outside the table is refused, and the slot passed in is destroyed on return.
    if (index >= NiPlainPtrArray<NiTexturingSlot>::kNoIndex) {
        return;
    }
    // Read before the store overwrites it, as the array holds plain pointers and deletes nothing
    // itself.
    NiTexturingSlot* old = m_kSlots.At(index);
    m_kSlots.StoreAtGrowing(index, slot.get());
    // Ownership moves only if the store took effect; otherwise the new slot is destroyed on return
    // and the old one stays. Storing the pointer that is already there must not delete it, hence
    // the second test. A null slot empties the index and deletes the old entry.
    if (m_kSlots.At(index) == slot.get()) {
        slot.release();
        if (old != m_kSlots.At(index)) {
            delete old;
        }
    }
}

bool NiTexturingProperty::UsesExtraMaps() const
{
    // Starts at 1, so a slot at index 0 alone does not count as an extra map.
    for (uint32_t i = 1; i < m_kSlots.EndIndex(); ++i) {
        if (m_kSlots.At(i) != nullptr) {
            return true;
        }
    }
    return false;
}

namespace {

// The record as it is kept at the index: a bump slot at the bump index.
std::unique_ptr<NiTexturingSlot> CopySlot(const NiTexturingSlot& slot, uint32_t index)
{
    // A plain slot that was put at the bump index becomes a bump slot in the copy.
    if (index == NiTexturingProperty::BUMP) {
        return std::make_unique<NiBumpTexturingSlot>(slot, slot.BumpValues());
    }
    return std::make_unique<NiTexturingSlot>(slot);
}

}  // namespace

NiObject* NiTexturingProperty::MakeCopy()
{
    auto* copy = new NiTexturingProperty;
    CopyMembers(copy);
    copy->m_eApplyMode = m_eApplyMode;
    // Copied directly, because SetSlot does not count decals.
    copy->m_uiDecalCount = m_uiDecalCount;
    for (uint32_t i = 0; i < m_kSlots.EndIndex(); ++i) {
        if (const NiTexturingSlot* slot = m_kSlots.At(i)) {
            copy->SetSlot(i, CopySlot(*slot, i));
        } else {
            // Empty slots are stored too, so that the copy's array reaches as far as this one;
            // IsSameAs compares the end indices.
            copy->m_kSlots.StoreAtGrowing(i, nullptr);
        }
    }
    return copy;
}

bool NiTexturingProperty::ReadFromStream(NiStream& stream)
{
    uint32_t count = 0;
    if (!NiProperty::ReadFromStream(stream) || !stream.ReadU32(m_eApplyMode) || !stream.ReadU32(count)) {
        return false;
    }
    const bool bumpSlot = stream.FileVersion() >= kVersionBumpSlot;
    // Starts with "no link" for each standard slot, so slots that the file leaves empty still have
    // an entry.
    std::vector<uint32_t> linkIds(kStandardSlots, NiStream::kNoLink);
    // Every entry takes at least its present word, so a count the file cannot back
    // ends at the first short read; the array doubles as it grows.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t present = 0;
        if (!stream.ReadU32(present)) {
            return false;
        }
        // In older files entry 4 stays at index 4 but entry 5 moves to 6, which leaves the bump
        // index empty. The sum is taken in 64 bits so that the largest i cannot wrap round to 0.
        const uint64_t target = !bumpSlot && i >= BUMP ? uint64_t(i) + 1 : i;
        if (target >= NiPlainPtrArray<NiTexturingSlot>::kNoIndex) {
            return stream.FailRecord("texturing slot %u is beyond the slot table", i);
        }
        const uint32_t index = uint32_t(target);
        // A grow step equal to the capacity spares a reallocation for each entry of a long list;
        // the step goes back to 1 after the loop.
        if (index >= m_kSlots.Capacity()) {
            m_kSlots.SetGrowStep(m_kSlots.Capacity());
        }
        if (present == 0) {
            m_kSlots.StoreAtGrowing(index, nullptr);
            continue;
        }
        std::unique_ptr<NiTexturingSlot> slot;
        if (index == BUMP && bumpSlot) {
            slot = std::make_unique<NiBumpTexturingSlot>();
        } else {
            slot = std::make_unique<NiTexturingSlot>();
        }
        if (!slot->ReadFromStream(stream, index, linkIds)) {
            return false;
        }
        SetSlot(index, std::move(slot));
    }
    m_kSlots.SetGrowStep(1);
    m_uiSlotLinks = uint32_t(linkIds.size());
    // Added in index order after all slots are read, so an id's position tells which slot it
    // belongs to.
    for (uint32_t id : linkIds) {
        stream.CurrentLinkRecord()->Add(id);
    }
    return true;
}

void NiTexturingProperty::ResolveLinks(NiStream& stream)
{
    NiProperty::ResolveLinks(stream);
    // Counted afresh below, so resolving does not add to an earlier count.
    m_uiDecalCount = 0;
    NiLinkRecord* links = stream.CurrentLinkRecord();
    if (links == nullptr) {
        return;
    }
    for (uint32_t index = 0; index < m_uiSlotLinks; ++index) {
        // An id is taken even for an empty slot; skipping it would give the following slots their
        // neighbour's texture.
        NiTexture* texture = stream.LinkedObject<NiTexture>(links->Next());
        NiTexturingSlot* slot = m_kSlots.At(index);
        if (slot == nullptr) {
            continue;
        }
        slot->m_spTexture = texture;
        // A decal slot whose texture did not resolve stays in the array but is not counted.
        if (texture != nullptr && index >= FIRST_DECAL) {
            ++m_uiDecalCount;
        }
    }
}

bool NiTexturingProperty::RegisterForSave(NiStream& stream)
{
    if (!NiProperty::RegisterForSave(stream)) {
        return false;
    }
    for (uint32_t i = 0; i < m_kSlots.EndIndex(); ++i) {
        // Empty slots and slots without a texture have nothing to register.
        if (const NiTexturingSlot* slot = m_kSlots.At(i); slot != nullptr && slot->m_spTexture) {
            slot->m_spTexture->RegisterForSave(stream);
        }
    }
    return true;
}

void NiTexturingProperty::WriteToStream(NiStream& stream)
{
    NiProperty::WriteToStream(stream);
    stream.WriteU32(m_eApplyMode);
    // The standard slots are written even when the array ends earlier; the empty ones take just a
    // present word of 0.
    const uint32_t count = m_kSlots.EndIndex() > kStandardSlots ? m_kSlots.EndIndex() : kStandardSlots;
    stream.WriteU32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const NiTexturingSlot* slot = m_kSlots.At(i);
        stream.WriteU32(slot != nullptr ? 1 : 0);
        if (slot == nullptr) {
            continue;
        }
        if (i == BUMP) {
            // Written through a temporary bump slot, so the record has the bump values whatever
            // type the stored slot is. ReadFromStream expects them at this index.
            NiBumpTexturingSlot(*slot, slot->BumpValues()).WriteToStream(stream);
        } else {
            slot->WriteToStream(stream);
        }
    }
}

bool NiTexturingProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other)) {
        return false;
    }
    const NiTexturingProperty* o = NiKindCast<NiTexturingProperty>(other);
    // Equal end indices let the loop below use one bound for both arrays.
    if (o == nullptr || o->m_eApplyMode != m_eApplyMode || o->m_kSlots.EndIndex() != m_kSlots.EndIndex()) {
        return false;
    }
    for (uint32_t i = 0; i < m_kSlots.EndIndex(); ++i) {
        const NiTexturingSlot* a = m_kSlots.At(i);
        const NiTexturingSlot* b = o->m_kSlots.At(i);
        if (a == nullptr || b == nullptr) {
            // Two empty slots match; one empty and one filled do not.
            if (a != b) {
                return false;
            }
            continue;
        }
        // Bump values count at the bump index only; elsewhere a difference in them is ignored.
        if (!a->SameFieldsAs(*b) || (i == BUMP && !(a->BumpValues() == b->BumpValues()))) {
            return false;
        }
    }
    return true;
}

void NiTexturingProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader(NiTexturingProperty::TypeRecord().ClassName()));
    static const char* const kLabels[] = {"MultiTexture Decal Map %d", "MultiTexture Dark Map %d",
                                          "MultiTexture Detail Map %d", "MultiTexture Gloss Map %d",
                                          "MultiTexture Glow Map %d",  "MultiTexture Bump Map %d"};
    for (uint32_t i = 0; i < m_kSlots.EndIndex(); ++i) {
        const NiTexturingSlot* slot = m_kSlots.At(i);
        if (slot == nullptr) {
            continue;
        }
        // Decals share the first label and differ by number, so index 7 prints "MultiTexture Decal
        // Map 7". The table has six labels, so FIRST_DECAL must not exceed 6.
        const char* label = i < FIRST_DECAL ? kLabels[i] : kLabels[0];
        lines.Append(MakeDebugText(label, int(i)));
        if (i == BUMP) {
            slot->BumpValues().CollectDebugStrings(lines);
        }
        slot->CollectDebugStrings(lines);
    }
}
