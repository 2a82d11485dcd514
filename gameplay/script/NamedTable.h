// A table of definition records by name, as the scripts' Shape, Sequence,
// Trash and CustomEvent blocks fill them. Names compare byte for byte, and
// iteration runs in the order of the names.
#pragma once

#include <map>

#include "foundation/BUtlString.h"

template <typename Record>
class NamedTable {
public:
    // The record of that name, default-made when new: a second block of the
    // same name adds to the record the first one made.
    Record& Define(const BUtlString& name) { return m_records[name]; }
    // Null when there is no such record.
    const Record* Find(const BUtlString& name) const
    {
        auto found = m_records.find(name);
        return found != m_records.end() ? &found->second : nullptr;
    }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::map<BUtlString, Record> m_records;
};
