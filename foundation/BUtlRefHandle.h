// A reference-counted handle: every copy shares one count cell, and the last
// copy released destroys the held object (through its virtual destructor) and
// gives the cell back. Messages travel in these, parents hold their listeners in
// them and player records hold their mino description in one.
//
// Counts are plain integers: handles are made, copied and released on the game
// thread only.
#pragma once

#include <cstdint>
#include <type_traits>

// The count cells. Handles are made and released at a high rate (every
// message passes through many), so cells are not freed to the heap: a released
// cell goes on its thread's free list and the next handle takes it again.
// Taking and giving back a cell are kept out of line: compilers that follow a
// shared count through inlined copies cannot see that a cell given back is
// never touched again, and warn.
uint32_t* BUtlRefCountNew();
void BUtlRefCountFree(uint32_t* cell);

inline void BUtlRefCountAdd(uint32_t* cell)
{
    ++*cell;
}

// Subtracts 1; at 0 gives the cell back and returns true.
inline bool BUtlRefCountDrop(uint32_t* cell)
{
    if (--*cell != 0) {
        return false;
    }
    BUtlRefCountFree(cell);
    return true;
}

inline uint32_t BUtlRefCountGet(const uint32_t* cell)
{
    return *cell;
}

template <class T>
class BUtlRefHandle {
public:
    // An empty handle still owns a count cell of its own, so its copies share it.
    BUtlRefHandle() : BUtlRefHandle(nullptr) {}

    // Takes ownership of the object (which may be null) with a new count of 1.
    explicit BUtlRefHandle(T* object) : m_count(BUtlRefCountNew()), m_object(object) {}

    BUtlRefHandle(const BUtlRefHandle& other) : m_count(other.m_count), m_object(other.m_object) { AddRef(); }

    // Takes over the other's reference without touching the count; the other is
    // left released.
    BUtlRefHandle(BUtlRefHandle&& other) noexcept : m_count(other.m_count), m_object(other.m_object)
    {
        other.m_count = nullptr;
        other.m_object = nullptr;
    }

    // A handle of a derived class converts to one of its base, sharing the count.
    template <class U>
        requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
    BUtlRefHandle(const BUtlRefHandle<U>& other)  // NOLINT: upcasts are implicit, as for pointers
        : m_count(other.m_count), m_object(other.m_object)
    {
        AddRef();
    }

    // A typed handle made from a handle of a base class: shares the count when
    // the object is of this type (or derives from it), else it is an empty
    // handle with a count of its own.
    template <class U>
        requires(std::is_base_of_v<U, T> && !std::is_same_v<T, U>)
    explicit BUtlRefHandle(const BUtlRefHandle<U>& other)
    {
        static_assert(std::is_polymorphic_v<U>, "a typed handle checks the object's class at run time");
        T* typed = dynamic_cast<T*>(other.m_object);
        if (typed == nullptr || other.m_count == nullptr) {
            m_count = BUtlRefCountNew();
            m_object = nullptr;
            return;
        }
        m_count = other.m_count;
        m_object = typed;
        AddRef();
    }

    virtual ~BUtlRefHandle() { Release(); }

    BUtlRefHandle& operator=(const BUtlRefHandle& other)
    {
        if (this == &other) {
            return *this;
        }
        Release();
        m_count = other.m_count;
        m_object = other.m_object;
        AddRef();
        return *this;
    }

    BUtlRefHandle& operator=(BUtlRefHandle&& other) noexcept
    {
        if (this == &other) {
            return *this;
        }
        Release();
        m_count = other.m_count;
        m_object = other.m_object;
        other.m_count = nullptr;
        other.m_object = nullptr;
        return *this;
    }

    // Drops this handle's reference now; the last one destroys the object. The
    // handle is then released: it holds nothing and counts 0 until assigned.
    void Release()
    {
        if (m_count == nullptr) {
            return;
        }
        // Cleared first: the object's destructor may reach this handle again.
        uint32_t* const count = m_count;
        T* const object = m_object;
        m_count = nullptr;
        m_object = nullptr;
        if (BUtlRefCountDrop(count)) {
            delete object;
        }
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Number of handles sharing this one's count; 0 for a released handle.
    uint32_t GetCount() const { return m_count != nullptr ? BUtlRefCountGet(m_count) : 0; }

private:
    template <class>
    friend class BUtlRefHandle;

    void AddRef()
    {
        if (m_count != nullptr) {
            BUtlRefCountAdd(m_count);
        }
    }

    uint32_t* m_count = nullptr;
    T* m_object = nullptr;
};
