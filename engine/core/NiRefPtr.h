// The holder of one reference to an engine object. Every holder owns exactly one
// reference while it holds an object; the holder that drops the last one deletes it.
#pragma once

#include <cstddef>
#include <utility>

template <class T>
class NiRefPtr {
public:
    NiRefPtr() = default;
    NiRefPtr(T* object) : m_pkObject(object)  // NOLINT: raw objects convert, as the engine's code expects
    {
        if (m_pkObject != nullptr) {
            m_pkObject->AddReference();
        }
    }
    NiRefPtr(const NiRefPtr& other) : NiRefPtr(other.m_pkObject) {}
    template <class U>
    NiRefPtr(const NiRefPtr<U>& other) : NiRefPtr(other.Get())  // NOLINT: derived to base
    {
    }
    // Moves hand the reference over without touching the count.
    NiRefPtr(NiRefPtr&& other) noexcept : m_pkObject(std::exchange(other.m_pkObject, nullptr)) {}
    ~NiRefPtr()
    {
        if (m_pkObject != nullptr) {
            m_pkObject->DropReference();
        }
    }

    // Nothing happens when the object is the one already held. The new object's
    // reference is taken before the old one is dropped, so an object that only the
    // old one kept alive survives being assigned.
    NiRefPtr& AssignRaw(T* object)
    {
        if (object != m_pkObject) {
            if (object != nullptr) {
                object->AddReference();
            }
            T* old = m_pkObject;
            m_pkObject = object;
            if (old != nullptr) {
                old->DropReference();
            }
        }
        return *this;
    }
    NiRefPtr& Assign(const NiRefPtr& other) { return AssignRaw(other.m_pkObject); }
    // A new holder of the same object.
    NiRefPtr Copy() const { return NiRefPtr(m_pkObject); }

    NiRefPtr& operator=(T* object) { return AssignRaw(object); }
    NiRefPtr& operator=(const NiRefPtr& other) { return AssignRaw(other.m_pkObject); }
    NiRefPtr& operator=(NiRefPtr&& other) noexcept
    {
        if (this != &other) {
            NiRefPtr gone(std::move(*this));
            m_pkObject = std::exchange(other.m_pkObject, nullptr);
        }
        return *this;
    }

    T* Get() const { return m_pkObject; }
    T* operator->() const { return m_pkObject; }
    T& operator*() const { return *m_pkObject; }
    explicit operator bool() const { return m_pkObject != nullptr; }
    bool operator==(const NiRefPtr& other) const { return m_pkObject == other.m_pkObject; }
    bool operator==(const T* object) const { return m_pkObject == object; }
    bool operator==(std::nullptr_t) const { return m_pkObject == nullptr; }

private:
    T* m_pkObject = nullptr;
};
