/*
 * Exercises the step from processor feature bits to a processor type, the choice of transform
 * routines made from that type, and the results of the routines. Classification gets fixed
 * register values, so its table gives the same answers on any machine, while the dispatch test
 * works with the processor it runs on. The transform tests call the routines both directly and
 * through the pointers that were set at start-up.
 */
#include "engine/core/NiProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Feature bits as CPUID reports them in EDX: MMX, CMOV and SSE in the standard feature word,
// 3DNow! in the extended one.
constexpr uint32_t kMmx = 1u << 23;
constexpr uint32_t kCmov = 1u << 15;
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t k3DNow = 1u << 31;
// The highest extended leaf reported. A value with the top bit set says that such leaves exist,
// and a small number says they do not.
constexpr uint32_t kExtended = 0x80000008u;
constexpr uint32_t kNoExtended = 0x00000004u;

}  // namespace

TEST(NiProcessorTest, ClassificationTable)
{
    struct Case {
        uint32_t maxExtended;
        uint32_t extendedEdx;
        uint32_t featureEdx;
        int32_t type;
    };
    // MMX, CMOV and SSE build on each other: MMX with SSE but without CMOV stays at Pentium MMX.
    // CMOV without MMX makes a Pentium Pro.
    const Case cases[] = {
        {kNoExtended, 0, kMmx | kCmov | kSse, NI_PROCESSOR_PENTIUM_III},
        {kNoExtended, 0, kMmx | kCmov, NI_PROCESSOR_PENTIUM_II},
        {kNoExtended, 0, kMmx, NI_PROCESSOR_PENTIUM_MMX},
        {kNoExtended, 0, kMmx | kSse, NI_PROCESSOR_PENTIUM_MMX},
        {kNoExtended, 0, kCmov, NI_PROCESSOR_PENTIUM_PRO},
        {kNoExtended, 0, 0, NI_PROCESSOR_PENTIUM},
        {kExtended, k3DNow, 0, NI_PROCESSOR_3DNOW},  // 3DNow! whatever else
        {kExtended, k3DNow, kMmx | kCmov | kSse, NI_PROCESSOR_3DNOW},
        {kExtended, 0, kMmx | kCmov | kSse, NI_PROCESSOR_PENTIUM_III},
        {kNoExtended, k3DNow, kMmx, NI_PROCESSOR_PENTIUM_MMX},  // no extended leaves to believe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ClassifyProcessor(c.maxExtended, c.extendedEdx, c.featureEdx), c.type);
    }
    EXPECT_STREQ(ProcessorTypeName(NI_PROCESSOR_UNSUPPORTED), "Unsupported processor");
    EXPECT_STREQ(ProcessorTypeName(NI_PROCESSOR_PENTIUM_MMX), "Pentium with MMX");
    EXPECT_STREQ(ProcessorTypeName(NI_PROCESSOR_3DNOW), "3DNow-compatible");
    // A number outside the known types gets the same text as the unsupported one.
    EXPECT_STREQ(ProcessorTypeName(42), "Unsupported processor");
}

TEST(NiProcessorTest, StartUpChoseTheRoutinesForThisProcessor)
{
    const int32_t type = ProcessorType();
#if defined(__x86_64__)
    // Every x86-64 processor has MMX, CMOV and SSE.
    EXPECT_TRUE(type == NI_PROCESSOR_PENTIUM_III || type == NI_PROCESSOR_3DNOW) << type;
#endif
    // Repeating the set-up must come to the same type as at start-up.
    EXPECT_EQ(SetUpProcessorDispatch(), type);
    // The types are ordered numbers: from Pentium upwards the prescaled point routine is used.
    // Normals have the general routine in either case.
    if (type >= NI_PROCESSOR_PENTIUM) {
        EXPECT_EQ(NiTransformPoints, &TransformPointsPrescaled);
    } else {
        EXPECT_EQ(NiTransformPoints, &TransformPointsGeneral);
    }
    EXPECT_EQ(NiTransformNormals, &TransformNormalsGeneral);
}

TEST(NiProcessorTest, TransformsPointsAndNormals)
{
    NiXform xf;
    xf.m_fScale = 2.0f;
    xf.m_kTranslate = NiVec3(1, 0, 0);
    const NiVec3 point(1, 1, 1);
    const NiVec3 normal(0, 1, 0);
    for (NiTransformVectorsFunction f : {&TransformPointsGeneral, &TransformPointsPrescaled, NiTransformPoints}) {
        NiVec3 out;
        f(1, &point, &out, xf);
        // (1, 1, 1) scaled by 2 and moved by (1, 0, 0) gives (3, 2, 2).
        EXPECT_TRUE(out == NiVec3(3, 2, 2));
    }
    NiVec3 out;
    NiTransformNormals(1, &normal, &out, xf);
    // Normals take neither the scale nor the translation, so this one comes out unchanged.
    EXPECT_TRUE(out == NiVec3(0, 1, 0));

    // A count of 0 touches nothing.
    NiVec3 untouched(7, 7, 7);
    NiTransformPoints(0, &point, &untouched, xf);
    NiTransformNormals(0, &normal, &untouched, xf);
    EXPECT_TRUE(untouched == NiVec3(7, 7, 7));
}

TEST(NiProcessorTest, BothPointRoutinesAgreeWithinRounding)
{
    NiXform xf;
    // The last three numbers form a vector of length 1: 0.2304 + 0.36 + 0.4096 = 1.
    xf.m_kRotate.SetAxisAngle(0.9f, 0.48f, 0.6f, 0.64f);
    xf.m_kTranslate = NiVec3(-3.5f, 10.25f, 0.125f);
    xf.m_fScale = 1.75f;
    std::vector<NiVec3> in;
    for (int i = 0; i < 1000; ++i) {
        in.emplace_back(std::sin(i * 0.37f) * 50.0f, std::cos(i * 0.11f) * 20.0f, float(i % 17) - 8.0f);
    }
    std::vector<NiVec3> general(in.size());
    std::vector<NiVec3> prescaled(in.size());
    // The count is a 16-bit number, so a larger sample must stay at or below 65535 points.
    TransformPointsGeneral(uint16_t(in.size()), in.data(), general.data(), xf);
    TransformPointsPrescaled(uint16_t(in.size()), in.data(), prescaled.data(), xf);
    for (size_t i = 0; i < in.size(); ++i) {
        // Rounding errors grow with the coordinates, so the tolerance grows with the length of the
        // point: a length of 99 allows 1e-5 * 100 = 0.001.
        const float tolerance = 1e-5f * (1.0f + float(general[i].Length()));
        EXPECT_NEAR(general[i].x, prescaled[i].x, tolerance);
        EXPECT_NEAR(general[i].y, prescaled[i].y, tolerance);
        EXPECT_NEAR(general[i].z, prescaled[i].z, tolerance);
    }
}
