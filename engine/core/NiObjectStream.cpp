// NiObject's stream hooks and the deep copy through a stream: the head of every
// object record and the entry of every loaded object into the stream's table.
#include "engine/core/NiObject.h"

#include "engine/core/NiStream.h"

bool NiObject::ReadFromStream(NiStream& stream)
{
    if (stream.FileVersion() < NiMakeVersion(3, 3, 0, 7)) {
        uint32_t oldId = 0;
        if (!stream.ReadU32(oldId)) {
            return false;
        }
        stream.ReadOldIdAndEnter(oldId, this);
    } else {
        stream.EnterLoadedObject(this);
    }
    return true;
}

bool NiObject::RegisterForSave(NiStream& stream)
{
    return stream.EnterForSave(this);
}

void NiObject::WriteToStream(NiStream& stream)
{
    stream.WriteSizedString(GetTypeRecord()->ClassName());
}

NiRefPtr<NiObject> NiObject::CopyByStreaming()
{
    NiStream stream;
    stream.AddRoot(this);
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    if (!stream.WriteToMemory(buffer, size)) {
        return nullptr;
    }
    if (!stream.ReadFromMemory(buffer.get(), size)) {
        return nullptr;
    }
    return stream.TopLevelAt(0);
}
