// What the animation tests share: saving objects to scene-file bytes, keyframe
// data built from a few keys, and comparing vectors within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

#include "engine/animation/NiAnimationClasses.h"
#include "engine/animation/NiKeyframeData.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometryClasses.h"

inline void RegisterAllClasses()
{
    NiRegisterCoreClasses();
    NiRegisterSceneGraphClasses();
    NiRegisterGeometryClasses();
    NiRegisterAnimationClasses();
}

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

inline bool LoadBytes(NiStream& stream, const std::vector<uint8_t>& bytes)
{
    return stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size()));
}

// The rotation of angle about z (positive turns +x towards +y).
inline NiQuat TurnAboutZ(float angle)
{
    NiQuat q;
    q.FromAngleAxis(angle, NiVec3::UNIT_Z);
    return q;
}

// Translation keys only.
inline NiRefPtr<NiKeyframeData> TranslationData(std::vector<NiPosKey> keys)
{
    NiRefPtr<NiKeyframeData> data = new NiKeyframeData;
    data->SetTranslationKeys(std::move(keys));
    return data;
}

inline void ExpectNear(const NiVec3& actual, const NiVec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares the bytes with the fixture file of that name under tests/data, which
// the fuzz targets also take as seeds; with VX_UPDATE_FIXTURES set in the
// environment the file is written from the bytes instead.
inline void ExpectFixtureFile(const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(VX_SOURCE_DIR) + "/engine/animation/tests/data/" + name;
    if (std::getenv("VX_UPDATE_FIXTURES") != nullptr) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes) << path << " differs from the scene built here";
}
