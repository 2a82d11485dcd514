/*
 * Serves reads and writes from one block of memory, with the capacity acting as the mode switch: 0
 * means a borrowed, read-only buffer, anything else an owned one. Reads advance their own position
 * while writes append at the size, so a written stream can be read from its start without a seek.
 * Handing the buffer over ends both, since reading stops at the null buffer and writing at the
 * flag.
 */
#include "engine/core/NiRamStream.h"

#include <algorithm>
#include <cstring>

NiRamStream::NiRamStream()
    : m_pucBuffer(new uint8_t[kInitialCapacity]), m_uiSize(0), m_uiCapacity(kInitialCapacity)
{
}

NiRamStream::NiRamStream(const void* buffer, uint32_t size)
    : m_pucBuffer(static_cast<uint8_t*>(const_cast<void*>(buffer))), m_uiSize(buffer != nullptr ? size : 0),
      m_uiCapacity(0)
{
}

NiRamStream::~NiRamStream()
{
    if (m_uiCapacity > 0 && !m_bHandedOver) {
        delete[] m_pucBuffer;
    }
}

uint32_t NiRamStream::Read(void* destination, uint32_t bytes)
{
    if (m_pucBuffer == nullptr) {
        return 0;
    }
    const uint32_t count = std::min(bytes, m_uiSize - m_uiPosition);
    if (count > 0) {
        std::memcpy(destination, m_pucBuffer + m_uiPosition, count);
        m_uiPosition += count;
    }
    return count;
}

uint32_t NiRamStream::Write(const void* source, uint32_t bytes)
{
    if (m_uiCapacity == 0 || m_bHandedOver) {
        return 0;
    }
    // Size never exceeds capacity in an owned buffer, so this subtraction cannot wrap, whereas
    // adding bytes to the size could.
    if (bytes > m_uiCapacity - m_uiSize) {
        const uint64_t needed = uint64_t(m_uiSize) + bytes;
        if (needed > 0xFFFFFFFFu) {
            return 0;
        }
        uint64_t capacity = uint64_t(m_uiCapacity) * 2;
        // With 1024 bytes full, writing 100 more gives 2048, but writing 3000 gives 4024, as
        // doubling falls short.
        if (capacity < needed || capacity > 0xFFFFFFFFu) {
            capacity = needed;
        }
        uint8_t* grown = new uint8_t[capacity];
        std::memcpy(grown, m_pucBuffer, m_uiSize);
        delete[] m_pucBuffer;
        m_pucBuffer = grown;
        m_uiCapacity = static_cast<uint32_t>(capacity);
    }
    if (bytes > 0) {
        std::memcpy(m_pucBuffer + m_uiSize, source, bytes);
        m_uiSize += bytes;
    }
    return bytes;
}

std::unique_ptr<uint8_t[]> NiRamStream::HandOverBuffer()
{
    if (m_uiCapacity == 0 || m_bHandedOver) {
        return nullptr;
    }
    m_bHandedOver = true;
    std::unique_ptr<uint8_t[]> buffer(m_pucBuffer);
    m_pucBuffer = nullptr;
    return buffer;
}
