// The engine's small hash map keyed by an address or an integer: 37 buckets, the
// bucket being the key modulo 37, new entries at the front of their bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class Key, class Value>
class NiHashMap {
public:
    static constexpr uint32_t kBuckets = 37;

    NiHashMap() = default;
    ~NiHashMap() { RemoveAll(); }
    NiHashMap(const NiHashMap&) = delete;
    NiHashMap& operator=(const NiHashMap&) = delete;

    // A second entry for a key replaces the value of the first.
    void SetAt(Key key, Value value)
    {
        if (Entry* e = FindEntry(key)) {
            e->value = value;
            return;
        }
        const uint32_t b = Bucket(key);
        m_apkBuckets[b] = new Entry{key, value, m_apkBuckets[b]};
        ++m_uiCount;
    }

    // True with the value when the key has an entry.
    bool Lookup(Key key, Value& value) const
    {
        if (const Entry* e = FindEntry(key)) {
            value = e->value;
            return true;
        }
        return false;
    }

    bool RemoveAt(Key key)
    {
        Entry** link = &m_apkBuckets[Bucket(key)];
        for (; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                Entry* gone = *link;
                *link = gone->next;
                delete gone;
                --m_uiCount;
                return true;
            }
        }
        return false;
    }

    void RemoveAll()
    {
        for (Entry*& head : m_apkBuckets) {
            while (head != nullptr) {
                Entry* gone = head;
                head = gone->next;
                delete gone;
            }
        }
        m_uiCount = 0;
    }

    uint32_t Count() const { return m_uiCount; }

private:
    struct Entry {
        Key key;
        Value value;
        Entry* next;
    };

    static uint32_t Bucket(Key key)
    {
        if constexpr (std::is_pointer_v<Key>) {
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % kBuckets);
        } else {
            return static_cast<uint32_t>(static_cast<uint64_t>(key) % kBuckets);
        }
    }

    Entry* FindEntry(Key key) const
    {
        for (Entry* e = m_apkBuckets[Bucket(key)]; e != nullptr; e = e->next) {
            if (e->key == key) {
                return e;
            }
        }
        return nullptr;
    }

    Entry* m_apkBuckets[kBuckets] = {};
    uint32_t m_uiCount = 0;
};
