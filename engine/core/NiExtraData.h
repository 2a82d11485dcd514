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
    // Enters this extra data and the rest of its chain, one link after another.
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // This link and then, link by link, the rest of both chains are the same.
    bool IsSameAs(const NiObject* other) const final;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

    // While one is alive (a named object copying its chain itself, link by
    // link), a copy of an extra data leaves out the rest of its chain.
    class SingleLinkCopies {
    public:
        SingleLinkCopies() { ++s_uiSingleLinkScopes; }
        ~SingleLinkCopies() { --s_uiSingleLinkScopes; }
        SingleLinkCopies(const SingleLinkCopies&) = delete;
        SingleLinkCopies& operator=(const SingleLinkCopies&) = delete;
    };

protected:
    // Copies the pair into the copy map, the size, the data of a plain NiExtraData
    // and (outside SingleLinkCopies) copies of the rest of the chain, each made
    // by its own MakeCopy.
    void CopyMembers(NiExtraData* copy);
    // The members of this one link against another extra data (no chain);
    // subclasses compare their own members too.
    virtual bool IsSameLink(const NiExtraData* other) const;

private:
    uint32_t m_uiSize = 0;
    std::unique_ptr<uint8_t[]> m_pucData;
    NiRefPtr<NiExtraData> m_spNext;

    static uint32_t s_uiSingleLinkScopes;
};

NI_REGISTER_STREAM_CLASS(NiExtraData)
