// The INI-like text of the configuration file and the behaviour data: chapters
// in square brackets holding KEY=VALUE lines, and "!" lines kept apart.
//
// Lines end at CR (the LF after it is dropped), so a file whose lines end with
// LF alone reads as one single line. Names are trimmed when read and compared
// byte by byte, case-sensitively.
//
// The getters take the key before the chapter. A missing chapter or key logs
// "config warning: value <chapter>:<key> not found" and gives the default.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"
#include "platform/DxInput.h"

class BUtlFile;

class BUtlConfigFile {
public:
    using KeyMap = std::map<BUtlString, BUtlString>;
    using ChapterMap = std::map<BUtlString, KeyMap>;
    using ChapterIterator = ChapterMap::const_iterator;
    using KeyIterator = KeyMap::const_iterator;

    BUtlConfigFile();
    virtual ~BUtlConfigFile();

    // Parses the whole file, which must be open for reading (else the fatal
    // CannotRead with its name). A line without "=" is reported softly at the
    // file's name and line number and skipped. Keys read earlier are kept.
    void Read(BUtlErrorCode& outCode, BUtlFile& file);

    // Stores a value, creating the chapter; replaces an existing value.
    void SetValue(const BUtlString& key, const BUtlString& chapter, const BUtlString& value);
    bool HasKey(const BUtlString& key, const BUtlString& chapter) const;

    BUtlString GetString(const BUtlString& key, const BUtlString& chapter, const BUtlString& defaultValue) const;
    // atof of the value.
    float GetFloat(const BUtlString& key, const BUtlString& chapter, float defaultValue) const;
    // atoi of the value.
    int32_t GetInt(const BUtlString& key, const BUtlString& chapter, int32_t defaultValue) const;
    // True when the value is "TRUE" in any case; every other value is false.
    bool GetBool(const BUtlString& key, const BUtlString& chapter, bool defaultValue) const;
    // Empties the list, then appends atoi of each comma-separated piece (a
    // missing key leaves it empty).
    void GetIntList(const BUtlString& key, const BUtlString& chapter, std::vector<int32_t>& outList) const;
    // Eleven unsigned numbers joined by ":": the 32-bit field, the two 16-bit
    // fields and the eight bytes, each keeping the low bits of its number. A
    // value with fewer numbers leaves the fields after the last one read as the
    // default's.
    void ReadConfigGuid(GUID& outGuid, const BUtlString& key, const BUtlString& chapter,
                        const GUID& defaultGuid) const;

    // Chapter names in map order; false when there are no more.
    bool GetFirstChapter(ChapterIterator& iterator, BUtlString& outName) const;
    bool GetNextChapter(ChapterIterator& iterator, BUtlString& outName) const;
    // The keys of the iterator's chapter in map order with their values.
    bool GetFirstKey(const ChapterIterator& chapter, KeyIterator& iterator, BUtlString& outKey,
                     BUtlString& outValue) const;
    bool GetNextKey(const ChapterIterator& chapter, KeyIterator& iterator, BUtlString& outKey,
                    BUtlString& outValue) const;

    // Logs every chapter and its keys.
    void Dump() const;

    // The whole in-memory file as text, each line ending in CR LF: the line list
    // in order ("!" lines as they stand; each chapter as its bracket line, its
    // keys in map order as KEY=VALUE and an empty line, or the bracket line
    // alone when it holds no keys), then every chapter the list does not name,
    // each after an empty line. The chapter with the empty name is "[]" like
    // any other, so keys before the first chapter line are kept.
    std::string FormatText() const;
    // Writes FormatText into a file open for writing (else the fatal
    // CannotWrite with its name, after the log line) and flushes it. The
    // flush's failure is the result.
    void WriteConfigFile(BUtlErrorCode& outCode, BUtlFile& file) const;

    // In file order: every "!" line and the name of every chapter line.
    const std::list<BUtlString>& GetLines() const { return m_lines; }

private:
    // The key's value, or null after logging the warning.
    const BUtlString* FindValue(const BUtlString& key, const BUtlString& chapter, const char* warning) const;

    ChapterMap m_chapters;
    std::list<BUtlString> m_lines;
};
