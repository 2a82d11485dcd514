#include "engine/core/NiExtraData.h"

#include <cstring>

#include "engine/core/NiChain.h"

NI_IMPLEMENT_TYPE_RECORD(NiExtraData, NiObject)
NI_IMPLEMENT_STREAM_FACTORY(NiExtraData)

uint32_t NiExtraData::s_uiSingleLinkScopes = 0;

NiExtraData::~NiExtraData()
{
    NiReleaseChain(m_spNext, &NiExtraData::m_spNext);
}

void NiExtraData::SetData(uint32_t size, const void* bytes)
{
    m_uiSize = size;
    m_pucData.reset();
    if (size > 0 && bytes != nullptr) {
        m_pucData = std::make_unique<uint8_t[]>(size);
        std::memcpy(m_pucData.get(), bytes, size);
    }
}

void NiExtraData::CopyMembers(NiExtraData* copy)
{
    RecordCopyPair(this, copy);
    copy->m_uiSize = m_uiSize;
    copy->m_pucData.reset();
    if (IsExactly(NiExtraData::TypeRecord()) && m_uiSize > 0 && m_pucData) {
        copy->m_pucData = std::make_unique<uint8_t[]>(m_uiSize);
        std::memcpy(copy->m_pucData.get(), m_pucData.get(), m_uiSize);
    }
    copy->m_spNext = nullptr;
    if (s_uiSingleLinkScopes > 0) {
        return;
    }
    // The rest of the chain in a loop: copying it through each link's copy would
    // nest one call per link.
    SingleLinkCopies scope;
    NiExtraData* tail = copy;
    for (NiExtraData* e = m_spNext.Get(); e != nullptr; e = e->m_spNext.Get()) {
        NiRefPtr<NiExtraData> made = NiKindCast<NiExtraData>(e->MakeCopy());
        tail->m_spNext = made;
        // A class that shares instead of copying keeps the rest of its own chain.
        if (!made || made.Get() == e) {
            break;
        }
        tail = made.Get();
    }
}

NiObject* NiExtraData::MakeCopy()
{
    auto* copy = new NiExtraData;
    CopyMembers(copy);
    return copy;
}

bool NiExtraData::ReadFromStream(NiStream& stream)
{
    if (!NiObject::ReadFromStream(stream) || !stream.ReadLinkId() || !stream.ReadU32(m_uiSize)) {
        return false;
    }
    m_pucData.reset();
    if (IsExactly(NiExtraData::TypeRecord()) && m_uiSize > 0) {
        return stream.ReadArray(m_uiSize, m_pucData, "data bytes");
    }
    return true;
}

void NiExtraData::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    NiExtraData* next = stream.ResolveNextLink<NiExtraData>();
    // A next that leads back here would close the chain into a ring.
    m_spNext = NiChainHolds<NiExtraData>(next, this) ? nullptr : next;
}

bool NiExtraData::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream)) {
        return false;
    }
    // Extra data references nothing but its next link; a link entered already
    // was entered with the rest of its chain.
    for (NiExtraData* e = m_spNext.Get(); e != nullptr && e->NiObject::RegisterForSave(stream);
         e = e->m_spNext.Get()) {
    }
    return true;
}

void NiExtraData::WriteToStream(NiStream& stream)
{
    NiObject::WriteToStream(stream);
    stream.WriteLinkId(m_spNext.Get());
    stream.WriteU32(m_uiSize);
    if (IsExactly(NiExtraData::TypeRecord()) && m_uiSize > 0) {
        if (m_pucData) {
            stream.WriteBytes(m_pucData.get(), m_uiSize);
        } else {
            // A size set without data: the record still holds size bytes.
            const std::unique_ptr<uint8_t[]> zeros = std::make_unique<uint8_t[]>(m_uiSize);
            stream.WriteBytes(zeros.get(), m_uiSize);
        }
    }
}

bool NiExtraData::IsSameAs(const NiObject* other) const
{
    const NiExtraData* a = this;
    const NiExtraData* b = NiKindCast<NiExtraData>(other);
    for (; a != nullptr && b != nullptr; a = a->m_spNext.Get(), b = b->m_spNext.Get()) {
        if (!a->IsSameLink(b)) {
            return false;
        }
    }
    return a == nullptr && b == nullptr;
}

bool NiExtraData::IsSameLink(const NiExtraData* other) const
{
    if (!NiObject::IsSameAs(other) || other->m_uiSize != m_uiSize) {
        return false;
    }
    return !m_pucData || !other->m_pucData || std::memcmp(m_pucData.get(), other->m_pucData.get(), m_uiSize) == 0;
}

void NiExtraData::CollectDebugStrings(NiDebugStrings& lines) const
{
    lines.Append(MakeDebugHeader("NiExtraData"));
    lines.Append(MakeDebugUInt("m_uiSize", m_uiSize));
}
