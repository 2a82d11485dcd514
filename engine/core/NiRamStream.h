// A byte stream over memory: a read-only view of a caller's buffer, or an owned
// buffer that grows while it is written (and can then be handed to the caller).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiByteStream.h"

class NiRamStream : public NiByteStream {
public:
    static constexpr uint32_t kInitialCapacity = 1024;

    // Writing form: an owned buffer of kInitialCapacity bytes, empty.
    NiRamStream();
    // Reading form over a caller's buffer, which must outlive the stream; writes are refused.
    NiRamStream(const void* buffer, uint32_t size);
    ~NiRamStream() override;
    NiRamStream(const NiRamStream&) = delete;
    NiRamStream& operator=(const NiRamStream&) = delete;

    bool IsOk() const override { return true; }
    uint32_t Read(void* destination, uint32_t bytes) override;
    // Appends at the end of the data. When the bytes do not fit, the capacity
    // doubles, or becomes exactly size + bytes when doubling is not enough.
    uint32_t Write(const void* source, uint32_t bytes) override;

    // Gives the caller the written bytes (Size() of them). The stream keeps its size
    // but no longer reads or writes.
    std::unique_ptr<uint8_t[]> HandOverBuffer();

    const uint8_t* Data() const { return m_pucBuffer; }
    uint32_t Size() const { return m_uiSize; }
    uint32_t Position() const { return m_uiPosition; }
    // 0 for a read-only stream.
    uint32_t Capacity() const { return m_uiCapacity; }

private:
    uint8_t* m_pucBuffer;
    uint32_t m_uiPosition = 0;
    uint32_t m_uiSize;
    uint32_t m_uiCapacity;
    bool m_bHandedOver = false;
};
