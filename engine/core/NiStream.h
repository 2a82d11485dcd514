// The scene-file stream: loads and saves NIF files (a header, then a flat run of
// object records that refer to each other by link ids, then the top-level list),
// and keeps the process-wide registry of the classes' stream factories and the
// last load error.
//
// How a class streams itself (every override calls its base class's first):
//   ReadFromStream  reads the members in file order with the Read* calls below and
//                   the link ids with ReadLinkId / ReadLinkIdList (kept in the
//                   object's link record); returns false, or leaves a read fault,
//                   when the record cannot be read.
//   ResolveLinks    takes the ids back in the same order with ResolveNextLink<T> /
//                   NextLinkIdList and LinkedObject<T>; an id that names no object of
//                   the file, or one of another class, gives null.
//   RegisterForSave enters the object (NiObject's); only when that answers true,
//                   registers what it references.
//   WriteToStream   writes what ReadFromStream reads, links with WriteLinkId.
// A class with a factory declares NI_DECLARE_STREAM_FACTORY in its body, defines it
// with NI_IMPLEMENT_STREAM_FACTORY(Class) and ends its header with
// NI_REGISTER_STREAM_CLASS(Class); its library's registration function also names it.
//
// Values read from a file are never trusted: a count or length is only believed as
// far as the file holds bytes for it, and the first short read or refused value
// fails the load with code kErrorBadRecord and a text naming the record.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/NiHashMap.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/NiRefPtr.h"

class NiByteStream;
class NiStream;

// A version word: four dotted parts, one byte each, the first part in the top byte.
constexpr uint32_t NiMakeVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// The version word of a dotted text ("4.0.0.2"): atoi of each part, the first
// part in the top byte; an empty text gives 0. A text longer than 15 characters,
// of more than four parts, or with a part above 255, is no version: 0.
uint32_t ParseVersionString(const char* text);
// The same, false for a text that is no version.
bool ParseVersionText(const char* text, uint32_t& version);

// Creates the object of one class from the stream: see NiStream::CreateObject.
using NiStreamFactory = bool (*)(NiStream& stream, NiRefPtr<NiObject>& object);

// The link ids one object read, in reading order, until its links are resolved.
// ResolveLinks takes them back in the same order.
class NiLinkRecord {
public:
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;

    virtual ~NiLinkRecord() = default;

    void Add(uint32_t id) { m_kIds.push_back(id); }
    // A counted list of ids (a node's children), taken back whole by NextList.
    void AddList(const std::vector<uint32_t>& ids);
    // The next id in reading order; kNoLink past the last.
    uint32_t Next();
    // The next counted list; empty past the last.
    std::vector<uint32_t> NextList();

    // Every id, lists included, in reading order.
    uint32_t Count() const { return static_cast<uint32_t>(m_kIds.size()); }
    uint32_t At(uint32_t index) const { return index < m_kIds.size() ? m_kIds[index] : kNoLink; }

private:
    std::vector<uint32_t> m_kIds;
    std::vector<uint32_t> m_kListLengths;
    uint32_t m_uiNextId = 0;
    uint32_t m_uiNextList = 0;
};

class NiStream {
public:
    static constexpr uint32_t kNoLink = NiLinkRecord::kNoLink;

    // The last load error (LastErrorCode, LastErrorText).
    static constexpr uint32_t kErrorNone = 0;
    static constexpr uint32_t kErrorCannotOpen = 1;     // "<path> cannot load file"
    static constexpr uint32_t kErrorNotNif = 2;         // "is not a NIF file"
    static constexpr uint32_t kErrorTooOld = 3;         // "NIF version is too old."
    static constexpr uint32_t kErrorUnknownVersion = 4; // "Unknown NIF version."
    static constexpr uint32_t kErrorNoFactory = 5;      // "cannot find create function <class>"
    static constexpr uint32_t kErrorBadRecord = 6;      // a length, count or read the file cannot back

    static constexpr uint32_t kMaxClassName = 255;
    // Scene passes recurse once per level, so a file whose scene objects nest
    // deeper than this (the root counting as level 1) fails its load with
    // kErrorBadRecord rather than exhausting the stack.
    static constexpr uint32_t kMaxNesting = 1000;
    static constexpr uint32_t kMaxErrorText = 255;

    NiStream();
    ~NiStream();
    NiStream(const NiStream&) = delete;
    NiStream& operator=(const NiStream&) = delete;

    // ---- Registry, versions, last error (process-wide) ----------------------------

    // A name already present gets the new factory.
    static void AddClassFactory(const char* className, NiStreamFactory factory);
    // Null when no factory is registered under the name (case-sensitive).
    static NiStreamFactory FindClassFactory(const char* className);

    static uint32_t OldestVersion();   // 3.3.0.4
    static uint32_t CurrentVersion();  // 4.0.0.2, the version every file is written in
    static const char* HeaderLine();   // "VorlixCore File Format, Version 4.0.0.2"

    static uint32_t LastErrorCode();
    static const char* LastErrorText();

    // The factory of class T: creates the object, enters its link record and lets it
    // read itself. The object is held by the out parameter from the start, so a
    // record that fails releases what it made.
    template <class T>
    static bool CreateObject(NiStream& stream, NiRefPtr<NiObject>& object)
    {
        NiRefPtr<T> made = new T;
        object = made.Get();
        stream.BeginLinkRecord();
        return made->ReadFromStream(stream);
    }

    // ---- Loading ------------------------------------------------------------------

    // Opens the file (inflating it when its extension begins ".z") and loads it.
    bool ReadFile(const char* path);
    // Loads from the caller's buffer, which is not copied.
    bool ReadFromMemory(const void* buffer, uint32_t size);
    bool ReadFrom(NiByteStream* input);

    // The top-level objects of the last load (or those added for saving); callers
    // take their own references.
    uint32_t TopLevelCount() const { return m_kRoots.EndIndex(); }
    NiObject* TopLevelAt(uint32_t index) const { return m_kRoots.At(index); }

    // The version and object count of the file read last (0 before any; a count of
    // 0xFFFFFFFF while an old file with an end marker is read).
    uint32_t FileVersion() const { return m_uiFileVersion; }
    uint32_t ObjectCount() const { return m_uiObjectCount; }
    // The file read last; null when reading from memory.
    const char* FilePath() const { return m_kPath.empty() ? nullptr : m_kPath.c_str(); }

    // Called once per loaded object right after its links are resolved, with the
    // stream (its link state still whole), the object's table index and the ids it
    // read. Scene viewers print the links through it.
    using LinkObserver = std::function<void(NiStream& stream, uint32_t index, NiObject* object, const NiLinkRecord& links)>;
    void SetLinkObserver(LinkObserver observer) { m_kLinkObserver = std::move(observer); }

    // ---- Used by the classes while they load --------------------------------------

    // Appends the object to the object table; its link id is its index.
    void EnterLoadedObject(NiObject* object);
    // Files before 3.3.0.7: the old id names the next table index, then the object is entered.
    void ReadOldIdAndEnter(uint32_t oldId, NiObject* object);
    // Puts another object into the slot of the object entered last (a class whose
    // load hands back a shared object in place of the one read).
    void ReplaceNewestObject(NiObject* object);

    // The table index a link id names; kNoLink for no object (0xFFFFFFFF; 0 in files
    // before 3.3.0.7; any id that names no slot of the table).
    uint32_t IndexForLinkId(uint32_t id) const;
    // The id stands for no object by the file's own rule (as opposed to an id that
    // should name an object and names none).
    bool IsNoObjectId(uint32_t id) const;
    NiObject* ObjectForLinkId(uint32_t id) const { return m_kObjects.At(IndexForLinkId(id)); }
    // The object a link names when it is a T (or derives from one); null otherwise.
    template <class T>
    T* LinkedObject(uint32_t id) const
    {
        return NiKindCast<T>(ObjectForLinkId(id));
    }
    // The object at a table index, its link record made the current one.
    NiObject* SelectForLinking(uint32_t index);

    NiLinkRecord* CurrentLinkRecord() const { return m_pkCurrentLinks; }
    // Reads one link id into the current link record.
    bool ReadLinkId();
    // Reads a counted list of link ids into the current link record; what names the
    // list in the error text ("children").
    bool ReadLinkIdList(uint32_t count, const char* what);
    // The next id of the current link record resolved to a T (null as LinkedObject).
    template <class T>
    T* ResolveNextLink()
    {
        return m_pkCurrentLinks != nullptr ? LinkedObject<T>(m_pkCurrentLinks->Next()) : nullptr;
    }
    std::vector<uint32_t> NextLinkIdList()
    {
        return m_pkCurrentLinks != nullptr ? m_pkCurrentLinks->NextList() : std::vector<uint32_t>{};
    }

    // Raw little-endian reads. Each is false on a short read, which also fails the
    // load (the first fault's text is kept) and leaves the destination zero.
    bool ReadU8(uint8_t& value) { return ReadLittle(value); }
    bool ReadU16(uint16_t& value) { return ReadLittle(value); }
    bool ReadS16(int16_t& value) { return ReadLittle(value); }
    bool ReadU32(uint32_t& value) { return ReadLittle(value); }
    bool ReadS32(int32_t& value) { return ReadLittle(value); }
    bool ReadFloat(float& value) { return ReadLittle(value); }
    bool ReadBytes(void* destination, uint32_t bytes);
    // count values of T (an integer or float type) into a new array (null for 0).
    // The array grows only as the file delivers, so a count the file cannot back
    // fails without a large allocation. what names the values in the error text.
    template <class T>
    bool ReadArray(uint32_t count, std::unique_ptr<T[]>& values, const char* what);
    // A sized string: a 4-byte signed length, then the bytes. A length below 1 gives
    // null; otherwise a new[] text with a terminator.
    bool ReadSizedString(char*& text, const char* what = "text");
    // The same into the caller's buffer of capacity bytes; a longer text fails the load.
    bool ReadSizedString(char* buffer, uint32_t capacity, const char* what = "text");

    // Fails the load with code kErrorBadRecord: "record <n> (<class>): <text>".
    // Returns false, for "return stream.FailRecord(...)".
    bool FailRecord(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- Saving -------------------------------------------------------------------

    // Appends to the top-level list (with a reference).
    void AddRoot(NiObject* object);
    // Empties the top-level list.
    void ReleaseRoots() { m_kRoots.RemoveAll(); }
    // True when the object was newly entered into the save table (and got the next id).
    bool EnterForSave(NiObject* object);
    // The id of an object entered for saving; 0xFFFFFFFF for null and for an object
    // outside the saved graph.
    uint32_t LinkIdForObject(const NiObject* object) const;
    // Writes the top-level objects and everything they reference. False when a write
    // failed (the output is then incomplete).
    bool WriteTo(NiByteStream* output);
    // Writes into a new buffer that the caller owns; size is the bytes written.
    bool WriteToMemory(std::unique_ptr<uint8_t[]>& buffer, uint32_t& size);

    // Raw little-endian writes; a short write fails the save.
    void WriteU8(uint8_t value) { WriteLittle(value); }
    void WriteU16(uint16_t value) { WriteLittle(value); }
    void WriteS16(int16_t value) { WriteLittle(value); }
    void WriteU32(uint32_t value) { WriteLittle(value); }
    void WriteS32(int32_t value) { WriteLittle(value); }
    void WriteFloat(float value) { WriteLittle(value); }
    void WriteBytes(const void* source, uint32_t bytes);
    template <class T>
    void WriteArray(const T* values, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            WriteLittle(values[i]);
        }
    }
    // Length 0 for null (and for an empty text), else the length and the characters.
    void WriteSizedString(const char* text);
    void WriteLinkId(const NiObject* object) { WriteU32(LinkIdForObject(object)); }
    // A record that has no valid file form (its counts do not fit the format): the save fails.
    void FailWrite() { m_bWriteFault = true; }

    // ---- Textures and image files named in a scene -------------------------------

    // One image file is loaded once per stream: a texture remembered under its file
    // name (exact text) is handed out again (a second texture for the name replaces it).
    void RememberTexture(const char* fileName, NiObject* texture);
    NiObject* RecallTexture(const char* fileName) const;
    // Finds an image file named in the scene: as given; by its file name alone; in
    // the scene's folder followed by the name's own folder; in the scene's folder.
    // The first that exists replaces the name; false (the name unchanged) when none does.
    bool ResolveFilePath(std::string& fileName) const;

private:
    bool ReadAllObjects();
    bool CheckHeader();
    bool ReadOneObject();
    bool ReadRootList();
    bool NestingWithinLimit() const;
    // Empties every loaded node's child slots, so that releasing a refused scene,
    // however deep, takes one object at a time (the table holds them all).
    void TakeLoadedTreesApart();
    bool ReadClassName(char* name);
    bool WriteAllObjects();
    void BeginLinkRecord();
    void ClearLinkState();
    bool ShortRead();
    // bytes from the input, read in pieces so that the block grows only as far as
    // the file delivers; false (no error set) on a short read.
    bool ReadBlock(uint64_t bytes, std::vector<uint8_t>& block);
    // The same, failing the load with "<count> <what> are more than the file holds".
    bool ReadCountedBlock(uint64_t bytes, std::vector<uint8_t>& block, uint32_t count, const char* what);
    static void SetError(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

    template <class T>
    static T FromLittle(const uint8_t* bytes)
    {
        using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                  std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            u = static_cast<U>(u | (U(bytes[i]) << (8 * i)));
        }
        return std::bit_cast<T>(u);
    }
    template <class T>
    bool ReadLittle(T& value)
    {
        uint8_t bytes[sizeof(T)] = {};
        const bool ok = ReadBytes(bytes, sizeof(T));
        value = FromLittle<T>(bytes);
        return ok;
    }
    template <class T>
    void WriteLittle(T value)
    {
        using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                  std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        const U u = std::bit_cast<U>(value);
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = uint8_t(u >> (8 * i));
        }
        WriteBytes(bytes, sizeof(T));
    }

    uint32_t m_uiFileVersion = 0;
    uint32_t m_uiObjectCount = 0;
    std::string m_kPath;
    NiRefPtrArray<NiObject> m_kObjects{1024, 1024};
    NiHashMap<uint32_t, uint32_t> m_kOldIds;
    NiByteStream* m_pkInput = nullptr;
    NiByteStream* m_pkOutput = nullptr;
    NiRefPtrArray<NiObject> m_kRoots{1, 1};
    NiLinkRecord* m_pkCurrentLinks = nullptr;
    std::vector<std::unique_ptr<NiLinkRecord>> m_kLinkRecords;
    NiHashMap<const NiObject*, uint32_t> m_kSaveIds;
    NiHashMap<const char*, NiRefPtr<NiObject>, NiTextKeyTraits> m_kTextures;

    // The record being read, for the error texts.
    uint32_t m_uiRecord = 0;
    char m_acRecordClass[kMaxClassName + 1] = {};
    const char* m_pcSection = nullptr;  // "header", "top-level list"; null inside a record
    bool m_bReadFault = false;
    bool m_bWriteFault = false;
    LinkObserver m_kLinkObserver;
};

template <class T>
bool NiStream::ReadArray(uint32_t count, std::unique_ptr<T[]>& values, const char* what)
{
    static_assert(std::is_arithmetic_v<T>, "ReadArray reads numbers");
    values.reset();
    if (count == 0) {
        return true;
    }
    std::vector<uint8_t> block;
    if (!ReadCountedBlock(uint64_t(count) * sizeof(T), block, count, what)) {
        return false;
    }
    values = std::make_unique<T[]>(count);
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = FromLittle<T>(block.data() + size_t(i) * sizeof(T));
    }
    return true;
}

// Registers a class from the start-up code of every file that includes its header.
struct NiStreamClassRegistration {
    NiStreamClassRegistration(const char* className, NiStreamFactory factory)
    {
        NiStream::AddClassFactory(className, factory);
    }
};

#define NI_DECLARE_STREAM_FACTORY \
public:                           \
    static bool CreateFromStream(NiStream& stream, NiRefPtr<NiObject>& object);

#define NI_IMPLEMENT_STREAM_FACTORY(Class)                                        \
    bool Class::CreateFromStream(NiStream& stream, NiRefPtr<NiObject>& object)    \
    {                                                                             \
        return NiStream::CreateObject<Class>(stream, object);                     \
    }

#define NI_REGISTER_STREAM_CLASS(Class) \
    static const NiStreamClassRegistration s_kStreamRegistration##Class(#Class, &Class::CreateFromStream);
