/*
 * Passes one byte between threads: the timer callback's release store of 1 pairs with the reader's
 * acquire load.
 */
#include "foundation/InputTickCallback.h"

#include <atomic>

void InputTickCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* flag = reinterpret_cast<uint8_t*>(user);
    if (flag != nullptr) {
        std::atomic_ref<uint8_t>(*flag).store(1, std::memory_order_release);
    }
}

bool ReadTickFlag(const uint8_t* flag)
{
    // atomic_ref binds here to a non-const byte; loading never writes it.
    return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(flag)).load(std::memory_order_acquire) != 0;
}

void ClearTickFlag(uint8_t* flag) { std::atomic_ref<uint8_t>(*flag).store(0, std::memory_order_release); }
