// The engine's small hash map: 37 buckets, new entries at the front of their
// bucket. Keyed by an address or an integer (the bucket is the key modulo 37), or
// by a text (NiTextKeyTraits: an owned copy, compared case-sensitively).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

template <class Key>
struct NiHashKeyTraits {
    using Stored = Key;
    static uint32_t Hash(Key key)
    {
        if constexpr (std::is_pointer_v<Key>) {
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) % 37);
        } else {
            return static_cast<uint32_t>(static_cast<uint64_t>(key) % 37);
        }
    }
    static bool Equal(const Stored& stored, Key key) { return stored == key; }
    static Stored Store(Key key) { return key; }
};

// Class names and file names: h = 33 h + c over the bytes (each taken as a signed
// char, 32-bit wrap-around), modulo 37.
struct NiTextKeyTraits {
    using Stored = std::string;
    static uint32_t Hash(const char* key)
    {
        uint32_t h = 0;
        for (const char* p = key; *p != '\0'; ++p) {
            h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        }
        return h % 37;
    }
    static bool Equal(const Stored& stored, const char* key) { return stored == key; }
    static Stored Store(const char* key) { return key; }
};

template <class Key, class Value, class Traits = NiHashKeyTraits<Key>>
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
        m_apkBuckets[b] = new Entry{Traits::Store(key), value, m_apkBuckets[b]};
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
            if (Traits::Equal((*link)->key, key)) {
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
    static uint32_t Bucket(Key key) { return Traits::Hash(key) % kBuckets; }

    struct Entry {
        typename Traits::Stored key;
        Value value;
        Entry* next;
    };

    Entry* FindEntry(Key key) const
    {
        for (Entry* e = m_apkBuckets[Bucket(key)]; e != nullptr; e = e->next) {
            if (Traits::Equal(e->key, key)) {
                return e;
            }
        }
        return nullptr;
    }

    Entry* m_apkBuckets[kBuckets] = {};
    uint32_t m_uiCount = 0;
};
