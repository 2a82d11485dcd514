// The process-wide message factory: finds a message class's pool by class name
// or by (category, id), hands out pooled messages and takes them back after
// delivery. Classes register themselves before the program's entry point runs
// (BMsgPool.h), so the factory exists from the first registration on.
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"

class BMsgFactory {
public:
    using CreateFunction = BMsgMessageRef& (*)(BMsgMessageRef& out);
    using RecycleFunction = void (*)(const BMsgMessageRef& handle);
    // The class's creates served and messages allocated.
    using CountsFunction = void (*)(uint32_t& used, uint32_t& created);

    // A class's registration object: creates the factory when there is none yet,
    // then sets the name's and the key's entries, replacing any already there.
    struct Register {
        Register(const BUtlString& name, uint8_t category, uint8_t id, CreateFunction create,
                 RecycleFunction recycle, CountsFunction counts = nullptr);
    };

    BMsgFactory();
    virtual ~BMsgFactory();
    BMsgFactory(const BMsgFactory&) = delete;
    BMsgFactory& operator=(const BMsgFactory&) = delete;

    // A reset message of the named class, the caller holding its only reference.
    // An unregistered name gives a soft "Unregistered message" report and a
    // plain base message that belongs to no pool.
    BMsgMessageRef& CreateMessageByName(BMsgMessageRef& out, const BUtlString& name);
    // The same by the class's category and id.
    BMsgMessageRef& CreateMessage(BMsgMessageRef& out, uint8_t category, uint8_t id);
    // Gives a delivered message back to the pool registered under its category
    // and id; an unknown key is reported and the message is only released.
    void Recycle(const BMsgMessageRef& handle);

    // Logs the process-wide used and created counts.
    void DumpStatistics() const;
    // Logs the named class's statistics line; false when no class has the name.
    bool DumpClassStatistics(const BUtlString& name) const;
    // The named class's used and created counts; false (and both 0) when no
    // class has the name.
    bool GetClassCounts(const BUtlString& name, uint32_t& used, uint32_t& created) const;
    // Every registered class name, ordered byte by byte (unsigned).
    std::vector<BUtlString> GetRegisteredNames() const;

    // Creates served and messages allocated, all classes together.
    static uint32_t GetMsgsUsed() { return s_msgsUsed; }
    static uint32_t GetMsgsCreated() { return s_msgsCreated; }
    // The class pools count here as they serve and allocate.
    static void CountUsed() { ++s_msgsUsed; }
    static void CountCreated() { ++s_msgsCreated; }

private:
    struct Entry {
        CreateFunction create = nullptr;
        RecycleFunction recycle = nullptr;
        CountsFunction counts = nullptr;
    };

    struct NameHash {
        size_t operator()(const BUtlString& name) const { return std::hash<std::string>()(name.Std()); }
    };
    using IdTable = std::array<Entry, 256>;

    // The entry registered under the key, or null.
    const Entry* FindKey(uint8_t category, uint8_t id) const
    {
        const IdTable* ids = m_keys[category].get();
        if (ids == nullptr || (*ids)[id].create == nullptr) {
            return nullptr;
        }
        return &(*ids)[id];
    }
    BMsgMessageRef& CreateFrom(BMsgMessageRef& out, const Entry* entry);

    // Every message asks for its class's entry at least twice (create and
    // recycle), so both lookups are direct: a table of ids per category, made
    // when the category's first class registers, and a hash of the names.
    std::array<std::unique_ptr<IdTable>, 256> m_keys;
    std::unordered_map<BUtlString, Entry, NameHash> m_names;

    static uint32_t s_msgsUsed;
    static uint32_t s_msgsCreated;
};

// The factory, created on first use; the application's shutdown destroys it
// right after the message handler.
BMsgFactory* GetMessageFactory();
void CreateMessageFactory();
void DestroyMessageFactory();
