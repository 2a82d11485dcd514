// The run-time type record of an engine class: its name and its base class's
// record. Records are compared by address; the name only serves equality tests,
// the stream's record heads and the viewer strings.
#pragma once

class NiTypeRecord {
public:
    NiTypeRecord(const char* className, const NiTypeRecord* base);
    ~NiTypeRecord();
    NiTypeRecord(const NiTypeRecord&) = delete;
    NiTypeRecord& operator=(const NiTypeRecord&) = delete;

    const char* ClassName() const { return m_pcName; }
    // Null for NiObject, the root of every engine class.
    const NiTypeRecord* Base() const { return m_pkBase; }

    // True when this record or one reached through the base chain is the given one.
    bool IsKindOf(const NiTypeRecord* record) const;

private:
    char* m_pcName;
    const NiTypeRecord* m_pkBase;
};

// Declares, inside an engine class, its record and the override that returns it.
#define NI_DECLARE_TYPE_RECORD                 \
public:                                        \
    static const NiTypeRecord& TypeRecord();   \
    const NiTypeRecord* GetTypeRecord() const override;

// Defines them in the class's source file. The record is a function-local static,
// so a base class's record is always built before (and destroyed after) the
// records that point to it, whatever the order of the files' start-up code.
#define NI_IMPLEMENT_TYPE_RECORD(Class, BaseClass)                               \
    const NiTypeRecord& Class::TypeRecord()                                      \
    {                                                                            \
        static const NiTypeRecord s_kRecord(#Class, &BaseClass::TypeRecord());   \
        return s_kRecord;                                                        \
    }                                                                            \
    const NiTypeRecord* Class::GetTypeRecord() const { return &Class::TypeRecord(); }
