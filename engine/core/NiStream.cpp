/*
 * Loads an object graph from a file or memory and saves one back. A load checks the header, builds
 * each record through the factory registered for its class name, and links afterwards, since a
 * record may refer to an object that comes later. Objects and link records are kept in step by
 * index. A save first lets the roots register their objects, which fixes the ids, then writes the
 * records and the root list. Read and write faults stick until the next run, while the last error
 * is shared by all streams.
 */
#include "engine/core/NiStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/core/NiDiskStream.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPathParts.h"
#include "engine/core/NiRamStream.h"
#include "platform/PlatPath.h"

namespace {

constexpr uint32_t kVersionOldIds = NiMakeVersion(3, 3, 0, 7);     // from here on: no old ids
constexpr uint32_t kVersionNewHeader = NiMakeVersion(3, 3, 0, 10);  // from here on: version word, count, root list
constexpr const char kFormatName[] = "VorlixCore File Format";
constexpr const char kHeaderPrefix[] = "VorlixCore File Format, Version ";  // 32 characters
constexpr uint32_t kHeaderPrefixLength = 32;
constexpr uint32_t kLineCapacity = 128;  // 127 characters and the terminator
constexpr uint32_t kVendorLineLengths[3] = {47, 23, 19};
constexpr uint32_t kDiskBuffer = 10240;
// A block whose size comes from a file is read in pieces of at most this size, so
// its buffer grows only as far as the file really holds bytes.
constexpr uint32_t kBlockPiece = 65536;

using NiFactoryMap = NiHashMap<const char*, NiStreamFactory, NiTextKeyTraits>;

// The map is a function static, built on the first call, so a class registered from another file's
// static initialiser finds it ready whatever the order of initialisation.
NiFactoryMap& Registry()
{
    static NiFactoryMap s_kRegistry;
    return s_kRegistry;
}

// One code and one text for the whole process: the next SetError from any stream overwrites them,
// and constructing a NiStream clears them.
uint32_t g_uiErrorCode = NiStream::kErrorNone;
char g_acErrorText[NiStream::kMaxErrorText + 1] = {};

// A path is compressed when the two characters at the start of its last four are
// ".z" (either case), also in front of a two-character version suffix ";1".
bool IsCompressedPath(const char* path)
{
    // For "a.zif;1" the first test fails; the ';' two from the end then leads to a second test
    // with the end at 5, which finds ".z" at positions 1 and 2.
    const size_t length = std::strlen(path);
    auto startsZ = [&](size_t end) {
        return end >= 4 && path[end - 4] == '.' && (path[end - 3] == 'z' || path[end - 3] == 'Z');
    };
    if (startsZ(length)) {
        return true;
    }
    return length >= 2 && path[length - 2] == ';' && startsZ(length - 2);
}

}  // namespace

// ---- Versions --------------------------------------------------------------------

bool ParseVersionText(const char* text, uint32_t& result)
{
    result = 0;
    uint32_t version = 0;
    if (text == nullptr) {
        return false;
    }
    const size_t length = std::strlen(text);
    if (length == 0) {
        return true;
    }
    // Four parts of three digits and three dots make 15 characters, which with the terminator just
    // fill the copy.
    if (length > 15) {
        return false;
    }
    char copy[16];
    std::memcpy(copy, text, length + 1);
    uint32_t part = 0;
    for (char* p = copy; p != nullptr; ++part) {
        if (part == 4) {
            return false;
        }
        char* dot = std::strchr(p, '.');
        if (dot != nullptr) {
            *dot = '\0';
        }
        const int value = std::atoi(p);
        if (value < 0 || value > 255) {
            return false;
        }
        // The shift falls from 24 to 0 over parts 0 to 3; the test for part 4 above keeps it from
        // going below zero.
        version |= uint32_t(value) << (24 - 8 * part);
        p = dot != nullptr ? dot + 1 : nullptr;
    }
    result = version;
    return true;
}

// Bad text and empty text both give 0 here; a caller that must tell them apart needs
// ParseVersionText.
uint32_t ParseVersionString(const char* text)
{
    uint32_t version = 0;
    return ParseVersionText(text, version) ? version : 0;
}

// ---- Link records ----------------------------------------------------------------

void NiLinkRecord::AddList(const std::vector<uint32_t>& ids)
{
    // Only the length is kept apart; the ids join the same array as the single links, so links
    // must be taken back in the order in which they were added.
    m_kListLengths.push_back(static_cast<uint32_t>(ids.size()));
    m_kIds.insert(m_kIds.end(), ids.begin(), ids.end());
}

uint32_t NiLinkRecord::Next()
{
    return m_uiNextId < m_kIds.size() ? m_kIds[m_uiNextId++] : kNoLink;
}

// Takes the next stored length and that many ids from the cursor shared with Next. With the cursor
// at 1, a length of 3 and 4 ids in all, it returns ids 1 to 3 and leaves the cursor at 4. If
// earlier calls took too many single links, the list is cut at the end of the array.
std::vector<uint32_t> NiLinkRecord::NextList()
{
    if (m_uiNextList >= m_kListLengths.size()) {
        return {};
    }
    const uint32_t length = m_kListLengths[m_uiNextList++];
    const uint32_t from = m_uiNextId;
    const uint32_t to = from + length <= m_kIds.size() ? from + length : Count();
    m_uiNextId = to;
    return std::vector<uint32_t>(m_kIds.begin() + from, m_kIds.begin() + to);
}

// ---- Registry and last error -----------------------------------------------------

void NiStream::AddClassFactory(const char* className, NiStreamFactory factory)
{
    if (className != nullptr) {
        Registry().SetAt(className, factory);
    }
}

NiStreamFactory NiStream::FindClassFactory(const char* className)
{
    NiStreamFactory factory = nullptr;
    if (className != nullptr) {
        Registry().Lookup(className, factory);
    }
    return factory;
}

uint32_t NiStream::OldestVersion()
{
    static const uint32_t s_uiOldest = ParseVersionString("3.3.0.4");
    return s_uiOldest;
}

uint32_t NiStream::CurrentVersion()
{
    static const uint32_t s_uiCurrent = ParseVersionString("4.0.0.2");
    return s_uiCurrent;
}

const char* NiStream::HeaderLine()
{
    return "VorlixCore File Format, Version 4.0.0.2";
}

uint32_t NiStream::LastErrorCode()
{
    return g_uiErrorCode;
}

const char* NiStream::LastErrorText()
{
    return g_acErrorText;
}

void NiStream::SetError(uint32_t code, const char* format, ...)
{
    g_uiErrorCode = code;
    // Texts longer than the error text are cut to it.
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_acErrorText, sizeof(g_acErrorText), format, args);
    va_end(args);
}

// ---- Construction ----------------------------------------------------------------

NiStream::NiStream()
{
    SetError(kErrorNone, "%s", "");
}

NiStream::~NiStream()
{
    ClearLinkState();
    m_kRoots.RemoveAll();
    m_kSaveIds.RemoveAll();
    m_kTextures.RemoveAll();
}

// ---- Loading ---------------------------------------------------------------------

bool NiStream::ReadFile(const char* path)
{
    m_kPath = path != nullptr ? path : "";
    const uint32_t mode = NiDiskStream::kRead | (IsCompressedPath(m_kPath.c_str()) ? NiDiskStream::kInflate : 0);
    NiDiskStream input(m_kPath.c_str(), mode, kDiskBuffer);
    if (!input.IsOk()) {
        SetError(kErrorCannotOpen, "%s %s", m_kPath.c_str(), "cannot load file");
        return false;
    }
    return ReadFrom(&input);
}

bool NiStream::ReadFromMemory(const void* buffer, uint32_t size)
{
    m_kPath.clear();
    NiRamStream input(buffer, size);
    return ReadFrom(&input);
}

bool NiStream::ReadFrom(NiByteStream* input)
{
    if (input == nullptr) {
        SetError(kErrorCannotOpen, "%s", "");
        return false;
    }
    if (!input->IsOk()) {
        return false;
    }
    // The input is borrowed for this one load; clearing the pointer afterwards makes a later read
    // fail instead of using a stream that may be gone.
    m_pkInput = input;
    const bool ok = ReadAllObjects();
    m_pkInput = nullptr;
    return ok;
}

bool NiStream::ReadAllObjects()
{
    // Whatever an earlier load left (a failed one included) must not take the
    // first slots of this file's table.
    ClearLinkState();
    SetError(kErrorNone, "%s", "");
    m_bReadFault = false;
    m_uiRecord = 0;
    m_acRecordClass[0] = '\0';

    m_pcSection = "header";
    const bool header = CheckHeader();
    m_pcSection = nullptr;
    if (!header) {
        return false;  // the top-level list of an earlier load stays
    }
    ReleaseRoots();

    bool ok = true;
    uint32_t read = 0;
    // Progress is the size of the object table. In old files the count starts at 0xFFFFFFFF, and
    // the end marker sets it to the table size, which ends the loop.
    while (ok && read < m_uiObjectCount) {
        m_uiRecord = read;
        ok = ReadOneObject();
        read = m_kObjects.EndIndex();
    }
    if (ok && m_uiFileVersion >= kVersionNewHeader) {
        m_pcSection = "top-level list";
        ok = ReadRootList();
        m_pcSection = nullptr;
    }
    if (!ok) {
        ReleaseRoots();
        ClearLinkState();
        return false;
    }

    const uint32_t count = m_kObjects.EndIndex();
    // Links are resolved only now that the whole table is filled, so an id may point forwards as
    // well as backwards. The loop stops at the first fault.
    for (uint32_t i = 0; i < count && !m_bReadFault; ++i) {
        if (NiObject* object = SelectForLinking(i)) {
            m_uiRecord = i;
            std::snprintf(m_acRecordClass, sizeof(m_acRecordClass), "%s", object->GetTypeRecord()->ClassName());
            object->ResolveLinks(*this);
            if (m_kLinkObserver && m_pkCurrentLinks != nullptr) {
                m_kLinkObserver(*this, i, object, *m_pkCurrentLinks);
            }
        }
    }
    // Checked before AfterLinks runs, so no object finishes itself in a tree that is going to be
    // refused.
    if (!m_bReadFault && !NestingWithinLimit()) {
        m_acRecordClass[0] = '\0';
        m_pcSection = "scene";
        FailRecord("scene objects are nested deeper than %u levels", kMaxNesting);
        m_pcSection = nullptr;
    }
    if (m_bReadFault) {
        // The trees must come apart before ClearLinkState empties the object table, because that
        // table is how their nodes are found.
        TakeLoadedTreesApart();
        ReleaseRoots();
        ClearLinkState();
        return false;
    }
    // A separate pass, so that an object finishing itself finds the links of the others resolved
    // as well. Selecting the object again makes its own link record current for anything it still
    // takes from it.
    for (uint32_t i = 0; i < count; ++i) {
        if (NiObject* object = SelectForLinking(i)) {
            object->AfterLinks();
        }
    }
    // A link refused while the objects finished themselves fails the load too.
    if (m_bReadFault) {
        TakeLoadedTreesApart();
        ReleaseRoots();
        ClearLinkState();
        return false;
    }
    ClearLinkState();
    return true;
}

bool NiStream::CheckHeader()
{
    auto notNif = [] {
        SetError(kErrorNotNif, "is not a NIF file");
        return false;
    };
    auto readable = [](uint32_t version) {
        if (version < OldestVersion()) {
            SetError(kErrorTooOld, "NIF version is too old.");
            return false;
        }
        if (version > CurrentVersion()) {
            SetError(kErrorUnknownVersion, "Unknown NIF version.");
            return false;
        }
        return true;
    };

    char line[kLineCapacity];
    m_pkInput->GetLine(line, sizeof(line));
    const char* blank = std::strrchr(line, ' ');
    uint32_t named = 0;
    if (blank == nullptr || !ParseVersionText(blank + 1, named)) {
        return notNif();
    }
    uint32_t version = 0;
    uint32_t count = 0xFFFFFFFFu;  // old files end with a marker instead
    if (named >= kVersionNewHeader) {
        if (std::strncmp(line, kFormatName, sizeof(kFormatName) - 1) != 0) {
            return notNif();
        }
        // The version word, not the text, is what gets range-checked and kept. It is tested before
        // the count is read, so an unsupported file is reported as such.
        if (!ReadU32(version) || !readable(version) || !ReadU32(count)) {
            return false;
        }
    } else {
        if (std::strncmp(line, kHeaderPrefix, kHeaderPrefixLength) != 0 ||
            !ParseVersionText(line + kHeaderPrefixLength, version)) {
            return notNif();
        }
        if (!readable(version)) {
            return false;
        }
        // The vendor lines are known by their lengths only.
        for (uint32_t length : kVendorLineLengths) {
            m_pkInput->GetLine(line, sizeof(line));
            if (std::strlen(line) != length) {
                return notNif();
            }
        }
    }
    m_uiFileVersion = version;
    m_uiObjectCount = count;
    return true;
}

bool NiStream::ReadClassName(char* name)
{
    if (!ReadSizedString(name, kMaxClassName + 1, "class name")) {
        return false;
    }
    return name[0] != '\0' || FailRecord("the record has no class name");
}

// Reads one class name and lets its factory build the object. In old files the name may instead be
// the end marker, which adds no object, or a top-level marker, which is followed by the real class
// name.
bool NiStream::ReadOneObject()
{
    m_acRecordClass[0] = '\0';
    char name[kMaxClassName + 1];
    if (!ReadClassName(name)) {
        return false;
    }
    bool topLevel = false;
    if (m_uiFileVersion < kVersionNewHeader) {
        if (std::strcmp(name, "End Of File") == 0) {
            m_uiObjectCount = m_kObjects.EndIndex();
            return true;
        }
        if (std::strcmp(name, "Top Level Object") == 0) {
            topLevel = true;
            if (!ReadClassName(name)) {
                return false;
            }
        }
    }
    std::memcpy(m_acRecordClass, name, sizeof(name));

    NiStreamFactory factory = FindClassFactory(name);
    if (factory == nullptr) {
        SetError(kErrorNoFactory, "%s %s", "cannot find create function", name);
        return false;
    }

    const uint32_t index = m_kObjects.EndIndex();
    NiRefPtr<NiObject> object;
    const bool read = factory(*this, object);
    if (m_bReadFault) {
        return false;
    }
    if (!read) {
        return FailRecord("the record could not be read");
    }
    // Object i must own link record i, or later records would resolve their links from the wrong
    // list. A factory therefore has to add exactly one of each.
    if (m_kObjects.EndIndex() != index + 1 || m_kLinkRecords.size() != size_t(index) + 1) {
        return FailRecord("the record did not enter exactly one object");
    }
    if (topLevel) {
        AddRoot(m_kObjects.At(index));
    }
    return true;
}

bool NiStream::ReadRootList()
{
    uint32_t count = 0;
    if (!ReadU32(count)) {
        return false;
    }
    std::unique_ptr<uint32_t[]> ids;
    // The count comes from the file, so the ids are read before the root table is sized by it; a
    // count beyond the file's end fails here first.
    if (!ReadArray(count, ids, "top-level objects")) {
        return false;
    }
    m_kRoots.ChangeCapacity(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The objects are all in the table by this point, so root ids can be resolved at once.
        m_kRoots.StoreAt(i, ObjectForLinkId(ids[i]));
    }
    return true;
}

bool NiStream::NestingWithinLimit() const
{
    // Depth-first from every scene object without a parent, on a list of our
    // own rather than the call stack.
    std::vector<std::pair<const NiAVObject*, uint32_t>> pending;
    for (uint32_t i = 0; i < m_kObjects.EndIndex(); ++i) {
        const NiAVObject* object = NiKindCast<NiAVObject>(m_kObjects.At(i));
        if (object != nullptr && object->Parent() == nullptr) {
            pending.emplace_back(object, 1);
        }
    }
    while (!pending.empty()) {
        const auto [object, level] = pending.back();
        pending.pop_back();
        // Roots count as level 1, so an object at exactly kMaxNesting still passes and the next
        // level down fails.
        if (level > kMaxNesting) {
            return false;
        }
        if (const NiNode* node = NiKindCast<NiNode>(object)) {
            for (uint32_t c = 0; c < node->ChildEndIndex(); ++c) {
                if (const NiAVObject* child = node->ChildAt(c)) {
                    pending.emplace_back(child, level + 1);
                }
            }
        }
    }
    return true;
}

// Detaches the children of every loaded node, so that a refused tree is not released as one deep
// chain.
void NiStream::TakeLoadedTreesApart()
{
    for (uint32_t i = 0; i < m_kObjects.EndIndex(); ++i) {
        if (NiNode* node = NiKindCast<NiNode>(m_kObjects.At(i))) {
            for (uint32_t c = 0; c < node->ChildEndIndex(); ++c) {
                node->TakeChildAt(c);
            }
        }
    }
}

// Drops the tables of a load; the roots and the remembered textures are not touched. The current
// record pointer is cleared too, since it points into the records being freed.
void NiStream::ClearLinkState()
{
    m_pkCurrentLinks = nullptr;
    m_kLinkRecords.clear();
    m_kObjects.RemoveAll();
    m_kOldIds.RemoveAll();
}

// Must run before the object's links are read, because ReadLinkId and ReadLinkIdList add to the
// current record.
void NiStream::BeginLinkRecord()
{
    m_kLinkRecords.push_back(std::make_unique<NiLinkRecord>());
    m_pkCurrentLinks = m_kLinkRecords.back().get();
}

void NiStream::EnterLoadedObject(NiObject* object)
{
    m_kObjects.Append(object);
}

void NiStream::ReadOldIdAndEnter(uint32_t oldId, NiObject* object)
{
    // The table's end index is the slot the object is about to take, so it has to be noted before
    // the append.
    m_kOldIds.SetAt(oldId, m_kObjects.EndIndex());
    EnterLoadedObject(object);
}

// Swaps the object in its slot, so its index, its link record and any old id noted for it still
// fit.
void NiStream::ReplaceNewestObject(NiObject* object)
{
    if (m_kObjects.EndIndex() > 0) {
        m_kObjects.StoreAt(m_kObjects.EndIndex() - 1, object);
    }
}

bool NiStream::IsNoObjectId(uint32_t id) const
{
    return id == kNoLink || (id == 0 && m_uiFileVersion < kVersionOldIds);
}

uint32_t NiStream::IndexForLinkId(uint32_t id) const
{
    if (IsNoObjectId(id)) {
        return kNoLink;
    }
    uint32_t index = id;
    if (m_uiFileVersion < kVersionOldIds) {
        m_kOldIds.Lookup(id, index);
    }
    // An id past the end of the table becomes kNoLink, so a bad id in the file cannot index
    // outside it.
    return index < m_kObjects.EndIndex() ? index : kNoLink;
}

// Also makes the object's link record current, so the links it takes next come from its own ids;
// call it before ResolveLinks or AfterLinks.
NiObject* NiStream::SelectForLinking(uint32_t index)
{
    m_pkCurrentLinks = index < m_kLinkRecords.size() ? m_kLinkRecords[index].get() : nullptr;
    return m_kObjects.At(index);
}

bool NiStream::ReadLinkId()
{
    uint32_t id = kNoLink;
    const bool ok = ReadU32(id);
    if (m_pkCurrentLinks != nullptr) {
        // A failed read still adds an entry, which keeps the number of links in step with the
        // calls that will take them back.
        m_pkCurrentLinks->Add(ok ? id : kNoLink);
    }
    return ok;
}

bool NiStream::ReadLinkIdList(uint32_t count, const char* what)
{
    std::unique_ptr<uint32_t[]> ids;
    if (!ReadArray(count, ids, what)) {
        return false;
    }
    if (m_pkCurrentLinks != nullptr) {
        m_pkCurrentLinks->AddList(std::vector<uint32_t>(ids.get(), ids.get() + count));
    }
    return true;
}

// ---- Raw reads -------------------------------------------------------------------

bool NiStream::FailRecord(const char* format, ...)
{
    if (m_bReadFault) {
        return false;  // the first fault tells what went wrong
    }
    m_bReadFault = true;
    char what[kMaxErrorText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    if (m_pcSection != nullptr) {
        SetError(kErrorBadRecord, "%s: %s", m_pcSection, what);
    } else if (m_acRecordClass[0] != '\0') {
        SetError(kErrorBadRecord, "record %u (%s): %s", m_uiRecord, m_acRecordClass, what);
    } else {
        SetError(kErrorBadRecord, "record %u: %s", m_uiRecord, what);
    }
    return false;
}

bool NiStream::ShortRead()
{
    return FailRecord("the file ends inside the %s", m_pcSection != nullptr ? m_pcSection : "record");
}

// Fills the destination completely or fails. Whatever could not be read is set to zero, so a
// caller that tests the result late sees zeros and not leftover memory. After a fault nothing more
// is taken from the input. Zero bytes succeed even then.
bool NiStream::ReadBytes(void* destination, uint32_t bytes)
{
    if (bytes == 0) {
        return true;
    }
    if (m_pkInput == nullptr || m_bReadFault) {
        std::memset(destination, 0, bytes);
        return m_pkInput != nullptr ? false : FailRecord("nothing is being read");
    }
    const uint32_t got = m_pkInput->Read(destination, bytes);
    if (got != bytes) {
        std::memset(static_cast<uint8_t*>(destination) + got, 0, bytes - got);
        return ShortRead();
    }
    return true;
}

// Grows the block as the bytes arrive: 150000 bytes come as 65536, 65536 and 18928. A short read
// empties the block and returns false without recording a fault, so the caller has to report it in
// its own words.
bool NiStream::ReadBlock(uint64_t bytes, std::vector<uint8_t>& block)
{
    block.clear();
    if (m_pkInput == nullptr || m_bReadFault) {
        return false;
    }
    while (block.size() < bytes) {
        const uint64_t left = bytes - block.size();
        const uint32_t piece = left < kBlockPiece ? uint32_t(left) : kBlockPiece;
        const size_t at = block.size();
        block.resize(at + piece);
        if (m_pkInput->Read(block.data() + at, piece) != piece) {
            block.clear();
            return false;
        }
    }
    return true;
}

bool NiStream::ReadCountedBlock(uint64_t bytes, std::vector<uint8_t>& block, uint32_t count, const char* what)
{
    if (ReadBlock(bytes, block)) {
        return true;
    }
    return m_pkInput == nullptr ? FailRecord("nothing is being read")
                                : FailRecord("%u %s are more than the file holds", count, what);
}

// Gives the caller a new array to release with delete[]. A length below 1 succeeds and leaves text
// null, so callers must expect null for empty strings.
bool NiStream::ReadSizedString(char*& text, const char* what)
{
    text = nullptr;
    int32_t length = 0;
    if (!ReadS32(length)) {
        return false;
    }
    if (length < 1) {
        return true;
    }
    std::vector<uint8_t> block;
    if (!ReadBlock(uint32_t(length), block)) {
        return FailRecord("%s of %d bytes runs past the end of the file", what, length);
    }
    text = new char[size_t(length) + 1];
    std::memcpy(text, block.data(), size_t(length));
    text[length] = '\0';
    return true;
}

bool NiStream::ReadSizedString(char* buffer, uint32_t capacity, const char* what)
{
    if (capacity > 0) {
        buffer[0] = '\0';
    }
    int32_t length = 0;
    if (!ReadS32(length)) {
        return false;
    }
    if (length < 1) {
        return true;
    }
    // A length equal to the capacity is refused as well, since the terminator needs a place: a
    // capacity of 16 takes at most 15 characters.
    if (uint32_t(length) >= capacity) {
        return FailRecord("%s of %d bytes is longer than %u", what, length, capacity > 0 ? capacity - 1 : 0);
    }
    if (!ReadBytes(buffer, uint32_t(length))) {
        return false;
    }
    buffer[length] = '\0';
    return true;
}

// ---- Saving ----------------------------------------------------------------------

void NiStream::AddRoot(NiObject* object)
{
    m_kRoots.Append(object);
}

// Gives an object the next table position as its id. False means null or already entered, which
// tells the caller to go no further; this is what ends the walk when objects are shared or refer
// to each other in a circle.
bool NiStream::EnterForSave(NiObject* object)
{
    if (object == nullptr) {
        return false;
    }
    uint32_t id = 0;
    if (m_kSaveIds.Lookup(object, id)) {
        return false;
    }
    m_kSaveIds.SetAt(object, m_kObjects.EndIndex());
    m_kObjects.Append(object);
    return true;
}

uint32_t NiStream::LinkIdForObject(const NiObject* object) const
{
    uint32_t id = kNoLink;
    if (object != nullptr) {
        m_kSaveIds.Lookup(object, id);
    }
    return id;
}

bool NiStream::WriteTo(NiByteStream* output)
{
    if (output == nullptr || !output->IsOk()) {
        return false;
    }
    m_pkOutput = output;
    // Write faults are only collected in this flag and looked at once at the end, so the single
    // writes need no tests.
    m_bWriteFault = false;
    const bool ok = WriteAllObjects();
    m_pkOutput = nullptr;
    return ok;
}

bool NiStream::WriteAllObjects()
{
    // The save table must start empty: ids are the table positions.
    ClearLinkState();
    m_kSaveIds.RemoveAll();
    // Registration has to be complete before the count is written: an object entered while records
    // are being written would not be included in that count.
    for (uint32_t i = 0; i < m_kRoots.EndIndex(); ++i) {
        if (NiObject* root = m_kRoots.At(i)) {
            root->RegisterForSave(*this);
        }
    }
    const char* header = HeaderLine();
    WriteBytes(header, static_cast<uint32_t>(std::strlen(header)));
    WriteU8('\n');
    WriteU32(CurrentVersion());
    WriteU32(m_kObjects.EndIndex());
    for (uint32_t i = 0; i < m_kObjects.EndIndex(); ++i) {
        m_kObjects.At(i)->WriteToStream(*this);
    }
    WriteU32(m_kRoots.EndIndex());
    for (uint32_t i = 0; i < m_kRoots.EndIndex(); ++i) {
        WriteLinkId(m_kRoots.At(i));
    }
    // Only the save tables are emptied; the roots stay, so the same stream can be written again.
    m_kObjects.RemoveAll();
    m_kSaveIds.RemoveAll();
    const bool flushed = m_pkOutput->Flush();
    return !m_bWriteFault && flushed;
}

// Size and buffer are set even when writing fails, so the result has to be tested before they are
// used.
bool NiStream::WriteToMemory(std::unique_ptr<uint8_t[]>& buffer, uint32_t& size)
{
    NiRamStream output;
    const bool ok = WriteTo(&output);
    size = output.Size();
    buffer = output.HandOverBuffer();
    return ok;
}

void NiStream::WriteBytes(const void* source, uint32_t bytes)
{
    if (bytes == 0) {
        return;
    }
    if (m_pkOutput == nullptr || m_pkOutput->Write(source, bytes) != bytes) {
        m_bWriteFault = true;
    }
}

// Null and empty text both write a length of 0 and no bytes, so the difference is lost on reading
// back. The limit is the largest value of the signed 32-bit length.
void NiStream::WriteSizedString(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > 0x7FFFFFFFu) {
        m_bWriteFault = true;  // no sized string holds it
        WriteS32(0);
        return;
    }
    WriteS32(static_cast<int32_t>(length));
    WriteBytes(text, static_cast<uint32_t>(length));
}

// ---- Textures and image paths ----------------------------------------------------

void NiStream::RememberTexture(const char* fileName, NiObject* texture)
{
    if (fileName != nullptr) {
        m_kTextures.SetAt(fileName, NiRefPtr<NiObject>(texture));
    }
}

// The returned pointer carries no reference of its own; the texture map holds one for as long as
// the entry stays.
NiObject* NiStream::RecallTexture(const char* fileName) const
{
    NiRefPtr<NiObject> texture;
    if (fileName != nullptr) {
        m_kTextures.Lookup(fileName, texture);
    }
    return texture.Get();
}

// Looks for the file as given, then by its bare name, then in the scene's folder with the given
// folder below it, and last directly in the scene's folder. The first path that exists replaces
// fileName; if none does, fileName is unchanged. After a load from memory the scene path is empty,
// so it adds no folder of its own.
bool NiStream::ResolveFilePath(std::string& fileName) const
{
    const NiPathParts given(fileName.c_str());
    const NiPathParts scene(m_kPath.c_str());

    std::vector<std::string> candidates;
    candidates.push_back(fileName);
    char composed[NiPathParts::kMaxPath];
    // A candidate that would be longer than a path can be is skipped.
    auto add = [&](const NiPathParts& parts) {
        if (parts.Compose(composed)) {
            candidates.emplace_back(composed);
        }
    };
    NiPathParts alone("");
    alone.SetFileName(given.FileName());
    alone.SetExtension(given.Extension());
    add(alone);
    NiPathParts besideWithFolder("");
    besideWithFolder.SetDrive(scene.Drive());
    besideWithFolder.SetDirectory(scene.Directory());
    besideWithFolder.SetSubDirectory(given.Directory());
    besideWithFolder.SetFileName(given.FileName());
    besideWithFolder.SetExtension(given.Extension());
    add(besideWithFolder);
    NiPathParts beside("");
    beside.SetDrive(scene.Drive());
    beside.SetDirectory(scene.Directory());
    beside.SetFileName(given.FileName());
    beside.SetExtension(given.Extension());
    add(beside);

    for (const std::string& candidate : candidates) {
        if (!candidate.empty() && PlatPathExists(candidate)) {
            fileName = candidate;
            return true;
        }
    }
    return false;
}
