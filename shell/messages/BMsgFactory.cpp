/*
 * Keeps one factory that maps class names and (category, id) keys to the functions of each class's
 * pool. Registration fills both tables with the same entry; creation looks in either one, lets the
 * pool fill the caller's handle and then resets the message. Recycling looks only at the key the
 * message carries, so that key must still be the one of its pool. The used and created totals are
 * static and outlive the factory object.
 */
#include "shell/messages/BMsgFactory.h"

#include <algorithm>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "shell/messages/BMsgPool.h"

namespace {

// Zero before any initialiser runs, so the first registration creates it
// whatever the order of the start-up initialisers.
BMsgFactory* g_messageFactory = nullptr;

}  // namespace

uint32_t BMsgFactory::s_msgsUsed = 0;
uint32_t BMsgFactory::s_msgsCreated = 0;

BMsgFactory* GetMessageFactory()
{
    // After DestroyMessageFactory this builds a new factory without registrations, so creates from
    // it take the unregistered path until classes register again.
    CreateMessageFactory();
    return g_messageFactory;
}

void CreateMessageFactory()
{
    if (g_messageFactory == nullptr) {
        g_messageFactory = new BMsgFactory;
    }
}

void DestroyMessageFactory()
{
    delete g_messageFactory;
    g_messageFactory = nullptr;
}

void BMsgReportUnregistered()
{
    BUtlErrorCode code;
    GetErrorReporter()->ReportSoftErrorCode(&code, "", 0, VxErr::UnregisteredMessage);
}

void BMsgLogPoolStatistics(const char* name, uint32_t used, uint32_t created)
{
    BUtlString line;
    line.Format("\t%s : \t\t%d - %d\n", name, static_cast<int>(used), static_cast<int>(created));
    // The finished line is passed as an argument, so a percent sign in a class name is printed as
    // it is. A class with 12 creates served and 3 messages allocated ends in "12 - 3".
    GetLog()->Printf("%s", line.CStr());
}

BMsgFactory::Register::Register(const BUtlString& name, uint8_t category, uint8_t id, CreateFunction create,
                                RecycleFunction recycle, CountsFunction counts)
{
    BMsgFactory* factory = GetMessageFactory();
    const Entry entry{create, recycle, counts};
    factory->m_names[name] = entry;
    std::unique_ptr<IdTable>& ids = factory->m_keys[category];
    if (!ids) {
        // make_unique value-initialises the table, so ids not yet registered have a null create
        // function, which is what FindKey tests for.
        ids = std::make_unique<IdTable>();
    }
    (*ids)[id] = entry;
}

BMsgFactory::BMsgFactory() = default;
BMsgFactory::~BMsgFactory() = default;

BMsgMessageRef& BMsgFactory::CreateMessageByName(BMsgMessageRef& out, const BUtlString& name)
{
    const auto found = m_names.find(name);
    return CreateFrom(out, found != m_names.end() ? &found->second : nullptr);
}

BMsgMessageRef& BMsgFactory::CreateMessage(BMsgMessageRef& out, uint8_t category, uint8_t id)
{
    return CreateFrom(out, FindKey(category, id));
}

BMsgMessageRef& BMsgFactory::CreateFrom(BMsgMessageRef& out, const Entry* entry)
{
    if (entry == nullptr) {
        BMsgReportUnregistered();
        // The fallback keeps the handle non-null, so the reset below and the caller can use it
        // without a check.
        out = BMsgMessageRef(new BMsgMessage(-1, 0xFF, 0xFF, 0));
    } else {
        entry->create(out);
    }
    // The reset runs after the pool has filled the handle, so fields a class's Reset leaves alone
    // reach the caller as they were.
    out->Reset();
    return out;
}

void BMsgFactory::Recycle(const BMsgMessageRef& handle)
{
    if (!handle) {
        return;
    }
    // The key decides the pool, not the C++ type: a message whose category or id was changed after
    // its creation would go to another pool or be reported.
    const Entry* entry = FindKey(handle->GetCategory(), handle->GetId());
    if (entry == nullptr) {
        BMsgReportUnregistered();
        return;
    }
    entry->recycle(handle);
}

void BMsgFactory::DumpStatistics() const
{
    GetLog()->Printf("\t# of msgs used     : %d\n", static_cast<int>(s_msgsUsed));
    GetLog()->Printf("\t# of msgs created  : %d\n", static_cast<int>(s_msgsCreated));
}

bool BMsgFactory::DumpClassStatistics(const BUtlString& name) const
{
    uint32_t used = 0;
    uint32_t created = 0;
    if (!GetClassCounts(name, used, created)) {
        return false;
    }
    BMsgLogPoolStatistics(name.CStr(), used, created);
    return true;
}

bool BMsgFactory::GetClassCounts(const BUtlString& name, uint32_t& used, uint32_t& created) const
{
    used = 0;
    created = 0;
    const auto found = m_names.find(name);
    // The counts function is optional at registration, so a known class without one also gives
    // false, with both counts at 0.
    if (found == m_names.end() || found->second.counts == nullptr) {
        return false;
    }
    found->second.counts(used, created);
    return true;
}

std::vector<BUtlString> BMsgFactory::GetRegisteredNames() const
{
    std::vector<BUtlString> names;
    names.reserve(m_names.size());
    for (const auto& [name, entry] : m_names) {
        names.push_back(name);
    }
    // The hash map has no useful order, so the names are sorted to give the same list on each run.
    std::sort(names.begin(), names.end());
    return names;
}
