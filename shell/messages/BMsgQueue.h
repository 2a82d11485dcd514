// A first-in, first-out queue on a ring of slots that grows by doubling and
// never shrinks: once it has held as many entries as a busy frame needs, pushing
// and popping allocate nothing. The pools' free lists and the handler's queues
// of message handles use it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

template <class T>
class BMsgQueue {
public:
    BMsgQueue() = default;
    ~BMsgQueue()
    {
        Clear();
        if (m_slots != nullptr) {
            std::allocator<T>().deallocate(m_slots, m_capacity);
        }
    }
    BMsgQueue(const BMsgQueue&) = delete;
    BMsgQueue& operator=(const BMsgQueue&) = delete;

    bool Empty() const { return m_size == 0; }
    size_t Size() const { return m_size; }

    T& Front() { return m_slots[m_head]; }

    void PushBack(const T& value) { EmplaceBack(value); }
    void PushBack(T&& value) { EmplaceBack(std::move(value)); }

    // Removes the first entry; the queue must not be empty.
    void PopFront()
    {
        std::destroy_at(&m_slots[m_head]);
        m_head = Next(m_head);
        --m_size;
    }

    // Takes the first entry out; the queue must not be empty.
    T TakeFront()
    {
        T value(std::move(Front()));
        PopFront();
        return value;
    }

    // Destroys the entries from the first on, in order.
    void Clear()
    {
        while (m_size > 0) {
            PopFront();
        }
        m_head = 0;
    }

    // Exchanges contents and slots with the other queue.
    void Swap(BMsgQueue& other) noexcept
    {
        std::swap(m_slots, other.m_slots);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_head, other.m_head);
        std::swap(m_size, other.m_size);
    }

private:
    static constexpr size_t kFirstCapacity = 16;

    size_t Next(size_t index) const { return index + 1 == m_capacity ? 0 : index + 1; }

    template <class U>
    void EmplaceBack(U&& value)
    {
        if (m_size == m_capacity) {
            Grow();
        }
        size_t tail = m_head + m_size;
        if (tail >= m_capacity) {
            tail -= m_capacity;
        }
        ::new (static_cast<void*>(&m_slots[tail])) T(std::forward<U>(value));
        ++m_size;
    }

    // Moves the entries, in order, to the start of a ring twice the size.
    void Grow()
    {
        const size_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity * 2;
        T* slots = std::allocator<T>().allocate(capacity);
        for (size_t i = 0, from = m_head; i < m_size; ++i, from = Next(from)) {
            ::new (static_cast<void*>(&slots[i])) T(std::move(m_slots[from]));
            std::destroy_at(&m_slots[from]);
        }
        if (m_slots != nullptr) {
            std::allocator<T>().deallocate(m_slots, m_capacity);
        }
        m_slots = slots;
        m_capacity = capacity;
        m_head = 0;
    }

    T* m_slots = nullptr;
    size_t m_capacity = 0;
    size_t m_head = 0;
    size_t m_size = 0;
};
