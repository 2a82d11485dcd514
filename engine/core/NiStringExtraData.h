// Extra data that holds one text (the game's named text parameters).
#pragma once

#include "engine/core/NiExtraData.h"

class NiStringExtraData : public NiExtraData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // Stores a copy of the text (null allowed); the size is its length + 4, 0 for null.
    explicit NiStringExtraData(const char* text = nullptr);
    ~NiStringExtraData() override;

    const char* String() const { return m_pString; }

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // Equal sizes and texts (both null or the same bytes).
    bool IsSameLink(const NiExtraData* other) const override;

private:
    char* m_pString = nullptr;
};

NI_REGISTER_STREAM_CLASS(NiStringExtraData)
