// Small stream classes and a byte builder for the scene-file tests: a named object
// with a counted list of references (as a node holds its children), a controller
// that records what it mapped, and an object made of every math type.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiColor.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiMat33.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiQuat.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

class TestNamed : public NiObjectNET {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    explicit TestNamed(const char* name = nullptr, int32_t v = 0);

    std::vector<NiRefPtr<NiObject>> children;
    int32_t value = 0;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
};
NI_REGISTER_STREAM_CLASS(TestNamed)

class TestController : public NiTimeController {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    void Advance(float time) override;
    bool TargetIsAVObject() const override { return false; }
    NiObject* MakeCopy() override;

    float lastKeyTime = 0.0f;
    int advances = 0;
};
NI_REGISTER_STREAM_CLASS(TestController)

class TestMath : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiVec2 v2;
    NiVec3 v3;
    NiFloatRgb rgb;
    NiFloatRgba rgba;
    NiQuat quat;
    NiMat33 mat;
    NiXform xform;
    NiEnclosingSphere sphere;

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
};
NI_REGISTER_STREAM_CLASS(TestMath)

// A class with no stream factory.
class TestUnregistered : public NiObject {
    NI_DECLARE_TYPE_RECORD
};

// The bytes of a scene file saved with these top-level objects (empty on failure).
inline std::vector<uint8_t> SaveToBytes(std::initializer_list<NiObject*> roots)
{
    NiStream stream;
    for (NiObject* root : roots) {
        stream.AddRoot(root);
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    if (!stream.WriteToMemory(buffer, size)) {
        return {};
    }
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

// A temporary folder for a test's files, removed with everything in it.
class TestFolder {
public:
    TestFolder()
    {
        char pattern[] = "/tmp/vxnifXXXXXX";
        const char* made = mkdtemp(pattern);
        m_kRoot = made != nullptr ? made : "";
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_kRoot, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Root() const { return m_kRoot; }
    std::string Path(const std::string& name) const { return (m_kRoot / name).string(); }
    // Writes the bytes (making the folders on the way); returns the file's path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path path = m_kRoot / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

private:
    std::filesystem::path m_kRoot;
};

// Builds scene-file bytes by hand, little-endian.
class NifBytes {
public:
    NifBytes& Raw(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    NifBytes& Line(const std::string& text) { return Raw(text + "\n"); }
    NifBytes& U8(uint8_t v) { return Raw(std::string(1, char(v))); }
    NifBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    NifBytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    NifBytes& F32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    // A sized string: length, then the characters.
    NifBytes& Str(const std::string& text) { return U32(uint32_t(text.size())).Raw(text); }
    // The current header: line, version word, object count.
    NifBytes& Header(uint32_t count, uint32_t version = 0x04000002u)
    {
        return Line("VorlixCore File Format, Version 4.0.0.2").U32(version).U32(count);
    }
    // A header of the files before 3.3.0.10: version line and three vendor lines.
    NifBytes& OldHeader(const std::string& version, uint32_t second = 47)
    {
        return Line("VorlixCore File Format, Version " + version)
            .Line(std::string(second, 'v'))
            .Line(std::string(23, 'c'))
            .Line(std::string(19, 'r'));
    }
    // A plain NiStringExtraData record of the current layout.
    NifBytes& StringExtra(const std::string& text, uint32_t next = 0xFFFFFFFFu)
    {
        return Str("NiStringExtraData").U32(next).U32(uint32_t(text.size() + 4)).Str(text);
    }

    std::vector<uint8_t> bytes;
};
