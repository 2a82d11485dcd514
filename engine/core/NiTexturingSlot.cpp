/*
 * Streams texturing slots, compares them and lists them as debug text. Reading and writing follow
 * one fixed field order, so a change on one side needs the same change on the other. Reading does
 * not set the texture: its link id goes into the caller's list, and m_spTexture is left untouched
 * here. The bump slot runs the common part first and puts its six floats after it.
 */
#include "engine/core/NiTexturingSlot.h"

#include "engine/core/NiStream.h"

namespace {

const char* NameOf(const char* const* names, uint32_t count, uint32_t value)
{
    // The mode fields are read from the file unchecked, so any number can arrive here; the bound
    // keeps it from indexing past the table.
    return value < count ? names[value] : "?UNKNOWN";
}

}  // namespace

bool NiBumpValues::ReadFromStream(NiStream& stream)
{
    return stream.ReadFloat(m_fLumaScale) && stream.ReadFloat(m_fLumaOffset) && stream.ReadFloat(m_fBumpMat00) &&
           stream.ReadFloat(m_fBumpMat01) && stream.ReadFloat(m_fBumpMat10) && stream.ReadFloat(m_fBumpMat11);
}

void NiBumpValues::WriteToStream(NiStream& stream) const
{
    stream.WriteFloat(m_fLumaScale);
    stream.WriteFloat(m_fLumaOffset);
    stream.WriteFloat(m_fBumpMat00);
    stream.WriteFloat(m_fBumpMat01);
    stream.WriteFloat(m_fBumpMat10);
    stream.WriteFloat(m_fBumpMat11);
}

void NiBumpValues::CollectDebugStrings(NiDebugStrings& lines) const
{
    lines.Append(MakeDebugFloat("m_fLumaScale", m_fLumaScale));
    lines.Append(MakeDebugFloat("m_fLumaOffset", m_fLumaOffset));
    lines.Append(MakeDebugFloat("m_fBumpMat00", m_fBumpMat00));
    lines.Append(MakeDebugFloat("m_fBumpMat01", m_fBumpMat01));
    lines.Append(MakeDebugFloat("m_fBumpMat10", m_fBumpMat10));
    lines.Append(MakeDebugFloat("m_fBumpMat11", m_fBumpMat11));
}

const char* NiTexturingSlot::ClampName(uint32_t clamp)
{
    static const char* const kNames[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T"};
    return NameOf(kNames, 4, clamp);
}

const char* NiTexturingSlot::FilterName(uint32_t filter)
{
    static const char* const kNames[] = {"FILTER_NEAREST",          "FILTER_BILERP",          "FILTER_TRILERP",
                                         "FILTER_NEAREST_MIPNEAREST", "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST"};
    return NameOf(kNames, 6, filter);
}

bool NiTexturingSlot::ReadFromStream(NiStream& stream, uint32_t slotIndex, std::vector<uint32_t>& linkIds)
{
    uint32_t linkId = NiStream::kNoLink;
    uint8_t first = 0;
    uint8_t second = 0;
    if (!stream.ReadU32(linkId) || !stream.ReadU32(m_eClamp) || !stream.ReadU32(m_eFilter) ||
        !stream.ReadU32(m_uiTexCoord) || !stream.ReadS16(m_sL) || !stream.ReadS16(m_sK) || !stream.ReadU8(first) ||
        !stream.ReadU8(second)) {
        return false;
    }
    // Any non-zero byte counts as on, and is written back as 1.
    m_bFirstSwitch = first != 0;
    m_bSecondSwitch = second != 0;
    // Entries skipped on the way are filled with kNoLink: index 5 on an empty list gives six
    // entries, the first five unlinked. Widening before the addition keeps the largest index from
    // wrapping to 0 where size_t has 64 bits.
    if (linkIds.size() <= slotIndex) {
        linkIds.resize(size_t(slotIndex) + 1, NiStream::kNoLink);
    }
    linkIds[slotIndex] = linkId;
    return true;
}

void NiTexturingSlot::WriteToStream(NiStream& stream) const
{
    stream.WriteLinkId(m_spTexture.Get());
    stream.WriteU32(m_eClamp);
    stream.WriteU32(m_eFilter);
    stream.WriteU32(m_uiTexCoord);
    stream.WriteS16(m_sL);
    stream.WriteS16(m_sK);
    stream.WriteU8(m_bFirstSwitch ? 1 : 0);
    stream.WriteU8(m_bSecondSwitch ? 1 : 0);
}

bool NiTexturingSlot::SameFieldsAs(const NiTexturingSlot& other) const
{
    // Two texture objects with equal contents still count as different. Bump values are not part
    // of this test; BumpValues gives them for a separate comparison.
    return m_spTexture.Get() == other.m_spTexture.Get() && m_eClamp == other.m_eClamp &&
           m_eFilter == other.m_eFilter && m_uiTexCoord == other.m_uiTexCoord && m_sL == other.m_sL &&
           m_sK == other.m_sK && m_bFirstSwitch == other.m_bFirstSwitch && m_bSecondSwitch == other.m_bSecondSwitch;
}

void NiTexturingSlot::CollectDebugStrings(NiDebugStrings& lines) const
{
    lines.Append(MakeDebugPointer("m_spTexture ", m_spTexture.Get()));
    lines.Append(MakeDebugString("m_eClamp ", ClampName(m_eClamp)));
    lines.Append(MakeDebugString("m_eFilter ", FilterName(m_eFilter)));
    lines.Append(MakeDebugUInt("m_uiTexCoord ", m_uiTexCoord));
    lines.Append(MakeDebugShort("m_sL", m_sL));
    lines.Append(MakeDebugShort("m_sK", m_sK));
}

bool NiBumpTexturingSlot::ReadFromStream(NiStream& stream, uint32_t slotIndex, std::vector<uint32_t>& linkIds)
{
    // When only the bump values fail to read, the link id is already in the list.
    return NiTexturingSlot::ReadFromStream(stream, slotIndex, linkIds) && m_kBump.ReadFromStream(stream);
}

void NiBumpTexturingSlot::WriteToStream(NiStream& stream) const
{
    NiTexturingSlot::WriteToStream(stream);
    m_kBump.WriteToStream(stream);
}
