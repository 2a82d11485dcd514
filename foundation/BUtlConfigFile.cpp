/*
 * Parses bracketed chapters and KEY=VALUE lines into a two-level map, answers typed lookups from
 * it and turns it back into text. Two stores work side by side: the map holds the values, while
 * the line list holds the order of the chapter names and "!" lines. Read adds to both, SetValue
 * changes the map alone, and FormatText merges the two again. The typed getters share one lookup,
 * which logs a missing key, and they convert the stored string afresh on each call.
 */
#include "foundation/BUtlConfigFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlFile.h"
#include "foundation/BUtlLog.h"
#include "foundation/BUtlOpenMode.h"

namespace {

// FindValue uses these as printf formats with two strings, the chapter first and then the key, so
// a new one must take the same pair.
const char* const kValueWarning = "config warning: value %s:%s not found\n";
const char* const kGuidWarning = "config warning: guid value %s:%s not found\n";

}  // namespace

BUtlConfigFile::BUtlConfigFile() = default;
BUtlConfigFile::~BUtlConfigFile() = default;

// Works line by line and carries the current chapter along. It starts as the empty name, so keys
// above the first bracket line land in the chapter "". Neither store is cleared, so reading a
// second file replaces equal keys and keeps the others.
void BUtlConfigFile::Read(BUtlErrorCode& outCode, BUtlFile& file)
{
    outCode = VxErr::NoError;
    const uint32_t mode = file.GetMode();
    if (!file.IsOpen() || (mode != BUtlOpenMode::Read && mode != BUtlOpenMode::ReadWrite)) {
        GetLog()->Printf("Error - trying to read a config file without read access\n");
        GetErrorReporter()->ReportFatalErrorCode(&outCode, __FILE__, __LINE__, VxErr::CannotRead,
                                                 file.GetName().CStr());
        return;
    }

    // From here on the loop ends only through its condition, so the caller's mode is put back
    // after a failed read too.
    const bool wasText = file.IsTextMode();
    file.SetTextMode(true);
    BUtlString chapter;
    int32_t lineNumber = 0;
    BUtlString line;
    // A failed read leaves the file invalid, and AtEnd never answers true then.
    while (!file.AtEnd() && !file.IsInvalid()) {
        file.ReadString(line);
        // Counted before empty lines are skipped, so a reported number matches the place in the
        // file, starting at 1.
        ++lineNumber;
        line.Trim();
        if (line.IsEmpty()) {
            continue;
        }
        const std::string& text = line.Std();
        if (text[0] == '!') {
            m_lines.push_back(line);
            continue;
        }
        // "[ Sound ]" has 9 characters: the 7 between the ends are taken and trimmed to "Sound".
        // Both "[]" and a lone "[" give the empty name.
        if (text[0] == '[') {
            // The last character is taken for the closing bracket, whatever it is.
            BUtlString name(text.size() > 2 ? text.substr(1, text.size() - 2) : std::string());
            name.Trim();
            chapter = name;
            // Only the list learns of the chapter here. The map gets no entry until SetValue
            // stores a first key.
            m_lines.push_back(name);
            continue;
        }
        // The first "=" splits the line, so "path=a=b" gives the key "path" and the value "a=b".
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            BUtlString message;
            message.Format("Error reading config file (%s line %d) - missing '='\n", file.GetName().CStr(),
                           lineNumber);
            GetLog()->Printf("%s", message.CStr());
            GetErrorReporter()->ReportSoftError(file.GetName().CStr(), lineNumber, "%s", message.CStr());
            continue;
        }
        BUtlString key(text.substr(0, equals));
        BUtlString value(text.substr(equals + 1));
        // The line's outer ends are trimmed already, which leaves only the sides next to the "=".
        key.TrimRight();
        value.TrimLeft();
        SetValue(key, chapter, value);
    }
    file.SetTextMode(wasText);
}

// The map is nested chapter first, the reverse of the parameter order. The line list is not
// touched, so FormatText puts a chapter known only from here after the listed ones.
void BUtlConfigFile::SetValue(const BUtlString& key, const BUtlString& chapter, const BUtlString& value)
{
    m_chapters[chapter][key] = value;
}

// Unlike the getters, this logs nothing when the key is absent.
bool BUtlConfigFile::HasKey(const BUtlString& key, const BUtlString& chapter) const
{
    const auto found = m_chapters.find(chapter);
    return found != m_chapters.end() && found->second.count(key) != 0;
}

// The result points at the stored string itself, which a later SetValue on the same key overwrites
// in place. The getters copy or convert it at once.
const BUtlString* BUtlConfigFile::FindValue(const BUtlString& key, const BUtlString& chapter,
                                            const char* warning) const
{
    const auto foundChapter = m_chapters.find(chapter);
    if (foundChapter != m_chapters.end()) {
        const auto foundKey = foundChapter->second.find(key);
        if (foundKey != foundChapter->second.end()) {
            return &foundKey->second;
        }
    }
    GetLog()->Printf(warning, chapter.CStr(), key.CStr());
    return nullptr;
}

BUtlString BUtlConfigFile::GetString(const BUtlString& key, const BUtlString& chapter,
                                     const BUtlString& defaultValue) const
{
    const BUtlString* value = FindValue(key, chapter, kValueWarning);
    return value != nullptr ? *value : defaultValue;
}

// The default covers a missing key only: a value that does not start with a number gives 0.
float BUtlConfigFile::GetFloat(const BUtlString& key, const BUtlString& chapter, float defaultValue) const
{
    const BUtlString* value = FindValue(key, chapter, kValueWarning);
    return value != nullptr ? float(std::atof(value->CStr())) : defaultValue;
}

// "12abc" gives 12 and "abc" gives 0, not the default.
int32_t BUtlConfigFile::GetInt(const BUtlString& key, const BUtlString& chapter, int32_t defaultValue) const
{
    const BUtlString* value = FindValue(key, chapter, kValueWarning);
    return value != nullptr ? int32_t(std::atoi(value->CStr())) : defaultValue;
}

// A stored "1" is false even when the default is true.
bool BUtlConfigFile::GetBool(const BUtlString& key, const BUtlString& chapter, bool defaultValue) const
{
    const BUtlString* value = FindValue(key, chapter, kValueWarning);
    return value != nullptr ? value->EqualsNoCase(g_strTrue) : defaultValue;
}

// "3,,7" gives 3, 0 and 7. A key with an empty value gives a single 0, so only a missing key
// yields an empty list.
void BUtlConfigFile::GetIntList(const BUtlString& key, const BUtlString& chapter,
                                std::vector<int32_t>& outList) const
{
    outList.clear();
    const BUtlString* value = FindValue(key, chapter, kValueWarning);
    if (value == nullptr) {
        return;
    }
    const std::string& text = value->Std();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // After a trailing comma start equals the text's length, which substr accepts and answers
        // with an empty piece, so "5," gives 5 and 0.
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        outList.push_back(int32_t(std::atoi(piece.c_str())));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

void BUtlConfigFile::ReadConfigGuid(GUID& outGuid, const BUtlString& key, const BUtlString& chapter,
                                    const GUID& defaultGuid) const
{
    const BUtlString* value = FindValue(key, chapter, kGuidWarning);
    if (value == nullptr) {
        outGuid = defaultGuid;
        return;
    }
    // "%u" stores a whole unsigned int, wider than the 16-bit and byte fields, so the numbers pass
    // through this array: 0 to 2 for the first three fields, 3 to 10 for the bytes.
    unsigned int n[11] = {defaultGuid.Data1, defaultGuid.Data2, defaultGuid.Data3};
    for (int i = 0; i < 8; ++i) {
        n[3 + i] = defaultGuid.Data4[i];
    }
    // Scanning stops at the first piece that does not match: "7:8" sets n[0] and n[1] and leaves
    // the other nine at the default.
    std::sscanf(value->CStr(), "%u:%u:%u:%u:%u:%u:%u:%u:%u:%u:%u", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                &n[7], &n[8], &n[9], &n[10]);
    // The casts drop the high bits: 65537 in a 16-bit field becomes 1, and 300 in a byte becomes
    // 44.
    outGuid.Data1 = uint32_t(n[0]);
    outGuid.Data2 = uint16_t(n[1]);
    outGuid.Data3 = uint16_t(n[2]);
    for (int i = 0; i < 8; ++i) {
        outGuid.Data4[i] = uint8_t(n[3 + i]);
    }
}

bool BUtlConfigFile::GetFirstChapter(ChapterIterator& iterator, BUtlString& outName) const
{
    iterator = m_chapters.begin();
    if (iterator == m_chapters.end()) {
        return false;
    }
    outName = iterator->first;
    return true;
}

// The end test comes first because stepping past the end is undefined. Once the walk is over,
// further calls keep returning false.
bool BUtlConfigFile::GetNextChapter(ChapterIterator& iterator, BUtlString& outName) const
{
    if (iterator == m_chapters.end() || ++iterator == m_chapters.end()) {
        return false;
    }
    outName = iterator->first;
    return true;
}

// The key iterator belongs to this chapter, so GetNextKey must be given the same chapter iterator:
// it compares against that chapter's end. The outputs stay unchanged when the result is false.
bool BUtlConfigFile::GetFirstKey(const ChapterIterator& chapter, KeyIterator& iterator, BUtlString& outKey,
                                 BUtlString& outValue) const
{
    if (chapter == m_chapters.end()) {
        return false;
    }
    iterator = chapter->second.begin();
    if (iterator == chapter->second.end()) {
        return false;
    }
    outKey = iterator->first;
    outValue = iterator->second;
    return true;
}

bool BUtlConfigFile::GetNextKey(const ChapterIterator& chapter, KeyIterator& iterator, BUtlString& outKey,
                                BUtlString& outValue) const
{
    if (chapter == m_chapters.end() || iterator == chapter->second.end() || ++iterator == chapter->second.end()) {
        return false;
    }
    outKey = iterator->first;
    outValue = iterator->second;
    return true;
}

// The asterisks make blanks at either end of a name or value visible.
void BUtlConfigFile::Dump() const
{
    for (const auto& [chapter, keys] : m_chapters) {
        GetLog()->Printf("\nChapter : *%s*\n", chapter.CStr());
        for (const auto& [key, value] : keys) {
            GetLog()->Printf("*%s* = *%s*\n", key.CStr(), value.CStr());
        }
    }
}

namespace {

void AppendLine(std::string& text, const std::string& line)
{
    text += line;
    text += "\r\n";
}

void AppendChapter(std::string& text, const BUtlString& name, const BUtlConfigFile::KeyMap* keys)
{
    AppendLine(text, "[" + name.Std() + "]");
    if (keys == nullptr) {
        return;
    }
    for (const auto& [key, value] : *keys) {
        AppendLine(text, key.Std() + "=" + value.Std());
    }
}

}  // namespace

// With the list "!v1", "Sound" and the key Volume=5 in Sound, the lines are "!v1", "[Sound]",
// "Volume=5" and an empty one. Read skips empty lines, so the spacing does not change what is read
// back.
std::string BUtlConfigFile::FormatText() const
{
    std::string text;
    std::set<BUtlString> listed;
    for (const BUtlString& entry : m_lines) {
        if (!entry.IsEmpty() && entry.Std()[0] == '!') {
            AppendLine(text, entry.Std());
            continue;
        }
        listed.insert(entry);
        const auto chapter = m_chapters.find(entry);
        // SetValue makes a chapter only together with a key, so a listed name that the map lacks
        // is a chapter without keys.
        if (chapter == m_chapters.end()) {
            AppendChapter(text, entry, nullptr);
            continue;
        }
        AppendChapter(text, entry, &chapter->second);
        AppendLine(text, "");
    }
    // These chapters came from SetValue without a bracket line of their own, such as the one with
    // the empty name. Its "[]" keeps its keys from joining the chapter printed before it.
    for (const auto& [name, keys] : m_chapters) {
        if (listed.count(name) != 0) {
            continue;
        }
        AppendLine(text, "");
        AppendChapter(text, name, &keys);
    }
    return text;
}

void BUtlConfigFile::WriteConfigFile(BUtlErrorCode& outCode, BUtlFile& file) const
{
    outCode = VxErr::NoError;
    const uint32_t mode = file.GetMode();
    if (!file.IsOpen() || (mode != BUtlOpenMode::Write && mode != BUtlOpenMode::ReadWrite)) {
        GetLog()->Printf("Trying to write a config file without write access\n");
        GetErrorReporter()->ReportFatalErrorCode(&outCode, __FILE__, __LINE__, VxErr::CannotWrite,
                                                 file.GetName().CStr());
        return;
    }
    // The text's lines carry their CR LF already, so the bytes go out as they are.
    const std::string text = FormatText();
    file.Write(outCode, text.data(), uint32_t(text.size()));
    if (outCode != VxErr::NoError) {
        return;
    }
    // Bytes may still wait in the file's buffer after Write succeeds, so the flush has the last
    // word on the result.
    outCode = file.Flush();
}
