// Application data attached to a named object, in a chain (each holds the next).
// A plain NiExtraData holds an opaque block of bytes; the subclasses keep their
// data in their own members.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"

class NiExtraData : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiExtraData() = default;
    // Releases the rest of the chain one link at a time, however long it is.
    ~NiExtraData() override;

    // The size in bytes of the data.
    uint32_t Size() const { return m_uiSize; }
    void SetSize(uint32_t size) { m_uiSize = size; }
    // The byte block of a plain NiExtraData (null for the subclasses and for size 0).
    const uint8_t* Data() const { return m_pucData.get(); }
    // A copy of size bytes becomes the data; the size follows.
    void SetData(uint32_t size, const void* bytes);

    NiExtraData* Next() const { return m_spNext.Get(); }
    void SetNext(NiExtraData* next) { m_spNext = next; }

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // Copies the pair into the copy map, the size, the data of a plain NiExtraData
    // and (by its MakeCopy) the next extra data.
    void CopyMembers(NiExtraData* copy);

private:
    uint32_t m_uiSize = 0;
    std::unique_ptr<uint8_t[]> m_pucData;
    NiRefPtr<NiExtraData> m_spNext;
};

NI_REGISTER_STREAM_CLASS(NiExtraData)
