// The animation classes through the scene-file stream: a scene naming every one
// of them loads back to identical bytes, the note track keeps its keys in order,
// and damaged records fail the load with the record error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "engine/animation/NiAlphaController.h"
#include "engine/animation/NiFlipController.h"
#include "engine/animation/NiFloatController.h"
#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiLightColorController.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiParticleSystemController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiRollController.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiUVController.h"
#include "engine/animation/NiVisController.h"
#include "engine/animation/tests/NiAnimationTestSupport.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"

namespace {

// A scene with one object of every animation class that has a factory, none at
// its default values: a note track behind another extra data, a keyframed arm
// with a visibility track and a pulsing material, a camera looking at the arm,
// a morphing triangle, and sparks that follow the arm.
NiRefPtr<NiNode> EveryAnimationClassScene()
{
    // The local pointers let go on return, so whatever the tests need must hang from the root by
    // then.
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("Scene Root");
    NiRefPtr<NiTextKeyExtraData> notes = new NiTextKeyExtraData;
    notes->AddKey(0.0f, "SEL");
    notes->AddKey(1.5f, "DESEL");
    notes->AddKey(2.0f, "LVL01");
    // An empty text still makes a key, so a string of length 0 has to survive the round trip too.
    notes->AddKey(2.5f, "");
    NiRefPtr<NiStringExtraData> tag = new NiStringExtraData("tag");
    // The tag comes first and the note track second, so a reader has to step through Next() to
    // reach the notes.
    tag->SetNext(notes.Get());
    root->ReplaceExtraData(tag.Get());

    NiRefPtr<NiNode> arm = new NiNode;
    arm->AssignName("Arm");
    NiRefPtr<NiKeyframeData> motion = TranslationData({{0, NiVec3(0, 0, 0)}, {2, NiVec3(2, 4, 0)}});
    motion->SetRotationKeys({{0, NiQuat::IDENTITY}, {1, TurnAboutZ(1.0f)}});
    // The three channels end at different times: rotation at 1, translation at 2, scale at 3. The
    // range of the whole is therefore 0 to 3, and the load test expects 3 as the controller's high
    // key time.
    motion->SetScaleKeys({{0, 1.0f}, {2, 3.0f}, {3, 0.5f}});
    NiRefPtr<NiKeyframeController> keyframe = new NiKeyframeController;
    keyframe->SetData(motion.Get());
    keyframe->SetCycleType(NiTimeController::LOOP);
    keyframe->SetFrequency(2.0f);
    keyframe->BindTarget(arm.Get());

    NiRefPtr<NiVisData> blink = new NiVisData;
    // Shown from 0, hidden from 0.5, shown again from 1; the last key gives the high key time of 1
    // that the load test expects.
    blink->SetKeys({{0, 1}, {0.5f, 0}, {1, 1}});
    NiRefPtr<NiVisController> vis = new NiVisController;
    vis->SetData(blink.Get());
    vis->SetPhase(0.25f);
    // Bound after the keyframe controller, this one becomes the head of the arm's controller
    // chain. The load test walks the chain in that order, so swapping the two BindTarget calls
    // would break it.
    vis->BindTarget(arm.Get());

    NiRefPtr<NiMaterialProperty> material = new NiMaterialProperty;
    NiRefPtr<NiColorData> pulse = new NiColorData;
    pulse->SetKeys({{0, NiFloatRgb(1, 0, 0)}, {1, NiFloatRgb(0, 0, 1)}});
    NiRefPtr<NiMaterialColorController> colour = new NiMaterialColorController;
    colour->SetData(pulse.Get());
    colour->SetColor(NiMaterialColorController::EMISSIVE);
    colour->SetAnimType(NiTimeController::APP_INIT);
    colour->BindTarget(material.Get());
    arm->AddProperty(material.Get());

    NiRefPtr<NiNode> camera = new NiNode;
    camera->AssignName("Camera");
    NiRefPtr<NiLookAtController> look = new NiLookAtController;
    look->SetLookAt(arm.Get());
    look->BindTarget(camera.Get());

    auto* corners = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    auto* normals = new NiVec3[3]{NiVec3::UNIT_Z, NiVec3::UNIT_Z, NiVec3::UNIT_Z};
    NiRefPtr<NiTriShape> triangle =
        new NiTriShape(new NiTriShapeData(3, corners, normals, nullptr, nullptr, 1, new uint16_t[3]{0, 1, 2}));
    triangle->AssignName("Morphing");
    NiRefPtr<NiMorphData> morph = new NiMorphData;
    // The count has to agree with the triangle's three vertices; both targets below give three
    // positions for it.
    morph->Reset(3);
    // The first target is the triangle raised by 1 in z, with its weight going from 0 at time 0 to
    // 1 at time 2, which sets the high key time of 2. The second is the triangle shifted by 2 in x
    // at a constant weight of 0.25, so it adds no keys.
    morph->AddKeyedTarget({{0, 0.0f}, {2, 1.0f}}, {NiVec3(0, 0, 1), NiVec3(1, 0, 1), NiVec3(0, 1, 1)});
    morph->AddFixedTarget(0.25f, {NiVec3(2, 0, 0), NiVec3(3, 0, 0), NiVec3(2, 1, 0)});
    NiRefPtr<NiGeomMorpherController> morpher = new NiGeomMorpherController(morph.Get());
    morpher->SetMorphFlags(NiMorpherController::kNormalsFlag);
    morpher->BindTarget(triangle.Get());

    NiRefPtr<NiParticles> sparks = new NiParticles(new NiParticlesData(4, new NiVec3[4], nullptr, nullptr));
    sparks->AssignName("Sparks");
    NiRefPtr<NiParticleSystemController> system = new NiParticleSystemController;
    // The nine numbers from here to the size all differ from one another and from the class
    // defaults, so a setting that is dropped, or swapped with another on the way through the file,
    // shows up in the comparison.
    system->SetEmitTimes(0.5f, 3.0f);
    system->SetBirthRate(6.0f);
    system->SetLifetime(1.5f);
    system->SetSpeed(2.0f);
    system->SetDirection(0.25f, 1.0f);
    system->SetSpread(0.125f);
    system->SetInitialSize(0.75f);
    system->SetInitialColor(NiFloatRgba(1, 0.5f, 0, 1));
    // The controller keeps this as a raw pointer and holds no reference; the arm lives on because
    // it becomes a child of the root below.
    system->SetEmitter(arm.Get());
    system->SetFollowsEmitter(true);
    system->BindTarget(sparks.Get());

    // The load tests pick the children by index: camera 0, arm 1, triangle 2, sparks 3. A new
    // child belongs at the end, or those indexes must change with it.
    root->AddChild(camera.Get());  // before the arm: its link points forward
    root->AddChild(arm.Get());
    root->AddChild(triangle.Get());
    root->AddChild(sparks.Get());
    return root;
}

// Gives each test a stream of its own and registers the classes before the test body runs, since a
// load has to find a factory by class name. Loaded objects are reached through the stream's top
// level, so a test that loads again must not go on using pointers from the load before.
class NiAnimationStreamTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllClasses(); }
    bool Load(const std::vector<uint8_t>& bytes) { return LoadBytes(stream, bytes); }

    NiStream stream;
};

// Where the bytes of the text begin (after its 4-byte length); npos when absent.
size_t FindText(const std::vector<uint8_t>& bytes, const char* text)
{
    // Built from the iterator range, the string keeps the zero bytes of the file, so the search
    // does not stop at the first of them. The first match counts, which for a class name is taken
    // to be the start of its first record.
    const std::string whole(bytes.begin(), bytes.end());
    const size_t at = whole.find(text);
    return at;
}

// Overwrites four bytes, lowest first: 1000 is 0x3E8 and becomes E8 03 00 00. The caller must pass
// a position with four bytes left in the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    }
}

}  // namespace

TEST_F(NiAnimationStreamTest, ASceneOfEveryClassLoadsBackToIdenticalBytes)
{
    NiRefPtr<NiNode> scene = EveryAnimationClassScene();
    const std::vector<uint8_t> first = SaveToBytes({scene.Get()});
    ASSERT_FALSE(first.empty());
    std::set<std::string> names;
    // The observer has to be in place before the load. It gathers the class name of each object it
    // is handed, and the set folds repeats such as the several nodes into one entry.
    stream.SetLinkObserver([&names](NiStream&, uint32_t, NiObject* object, const NiLinkRecord&) {
        names.insert(object->GetTypeRecord()->ClassName());
    });
    ASSERT_TRUE(Load(first)) << NiStream::LastErrorText();
    ASSERT_EQ(stream.TopLevelCount(), 1u);
    NiObject* loaded = stream.TopLevelAt(0);
    EXPECT_TRUE(loaded->IsSameAs(scene.Get()));
    // Saving the loaded scene again also catches what IsSameAs does not look at, such as the
    // emitter, which it compares by name only.
    EXPECT_EQ(SaveToBytes({loaded}), first);
    ExpectFixtureFile("ANIMALL.NIF", first);

    // The file names every class the registration lists.
    for (const NiStreamClass& c : NiAnimationStreamClasses()) {
        // A set counts 0 or 1, so this asks whether the class was met at all. A class newly added
        // to the registration list fails here until EveryAnimationClassScene contains one of its
        // objects.
        EXPECT_EQ(names.count(c.name), 1u) << c.name;
    }

    // Links came back: the camera looks at the loaded arm, the data are shared
    // objects of the file, the key ranges are the data's.
    auto* root = NiKindCast<NiNode>(loaded);
    auto* camera = NiKindCast<NiNode>(root->ChildAt(0));
    auto* arm = NiKindCast<NiNode>(root->ChildAt(1));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(arm, nullptr);
    auto* look = NiKindCast<NiLookAtController>(camera->ControllerHead());
    ASSERT_NE(look, nullptr);
    // This compares pointers: the link must lead to the very arm in the loaded tree, not to an
    // equal object beside it.
    EXPECT_EQ(look->LookAt(), arm);
    EXPECT_EQ(look->Target(), camera);
    auto* vis = NiKindCast<NiVisController>(arm->ControllerHead());
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(vis->HiKeyTime(), 1.0f);
    auto* keyframe = NiKindCast<NiKeyframeController>(vis->Next());
    ASSERT_NE(keyframe, nullptr);
    // The range comes from the scale keys, whose last one at 3 outlasts the other channels.
    EXPECT_EQ(keyframe->HiKeyTime(), 3.0f);
    EXPECT_EQ(keyframe->GetData()->ScaleKeys().Count(), 3u);

    // The material colour controller changes a colour in the loaded scene too.
    auto* material = NiKindCast<NiMaterialProperty>(arm->FindProperty(NiProperty::MATERIAL));
    ASSERT_NE(material, nullptr);
    root->Tick(5.0f);  // APP_INIT: key time 0 at the first update
    // Red is the pulse's key at time 0, and it lands in the emittance because the controller was
    // saved with EMISSIVE as its colour.
    EXPECT_EQ(material->Emittance(), NiFloatRgb(1, 0, 0));
}

TEST_F(NiAnimationStreamTest, TheNoteTrackReadsBackItsKeysInOrder)
{
    NiRefPtr<NiNode> scene = EveryAnimationClassScene();
    ASSERT_TRUE(Load(SaveToBytes({scene.Get()})));
    NiExtraData* extra = NiKindCast<NiNode>(stream.TopLevelAt(0))->ExtraDataHead();
    ASSERT_NE(extra, nullptr);
    auto* notes = NiKindCast<NiTextKeyExtraData>(extra->Next());
    ASSERT_NE(notes, nullptr);
    // The size word of the extra-data part stays 0 though the track has four keys; the keys are
    // written after that part under a count of their own.
    EXPECT_EQ(notes->Size(), 0u);
    const struct {
        float time;
        const char* text;
    } expected[] = {{0.0f, "SEL"}, {1.5f, "DESEL"}, {2.0f, "LVL01"}, {2.5f, ""}};
    ASSERT_EQ(notes->KeyCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(notes->KeyAt(i).time, expected[i].time);
        EXPECT_EQ(notes->KeyAt(i).text, expected[i].text);
    }

    // A copy holds the same keys.
    NiRefPtr<NiObject> copy = notes->Duplicate();
    EXPECT_TRUE(copy->IsSameAs(notes));
    NiDebugStrings lines;
    notes->CollectDebugStrings(lines);
    // EndIndex is one past the last line, and the keys are listed last, one line each: minus 1 is
    // key 3 and minus 3 is key 1. The expected text ends in a space because the format puts one
    // before the text, which is empty for key 3.
    EXPECT_STREQ(lines.At(lines.EndIndex() - 1), "key 3 = 2.5 ");
    EXPECT_STREQ(lines.At(lines.EndIndex() - 3), "key 1 = 1.5 DESEL");
    // The list does not go away with its variable alone; the strings collected in it are released
    // by this call.
    FreeDebugStrings(lines);
}

TEST_F(NiAnimationStreamTest, ATruncatedSceneFailsAtEveryCut)
{
    NiRefPtr<NiNode> scene = EveryAnimationClassScene();
    const std::vector<uint8_t> whole = SaveToBytes({scene.Get()});
    // The header ends after its line and two words.
    const size_t header = std::string(NiStream::HeaderLine()).size() + 1 + 8;
    // Tries every length from the bare header up to one byte short of the whole file. The full
    // length is left out here because it must load, which is checked after the loop.
    for (size_t cut = header; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        // ASSERT ends the test at the first cut that goes wrong, so one fault does not produce a
        // message for each later length.
        ASSERT_FALSE(Load(part)) << cut;
        ASSERT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << cut << " " << NiStream::LastErrorText();
    }
    // The same stream has just been through all the failed loads, so this also shows that they
    // leave nothing behind that hinders a good one.
    EXPECT_TRUE(Load(whole));
}

TEST_F(NiAnimationStreamTest, TheMorphAndTheParticleSystemLoadWithTheirLinksAndStartEmpty)
{
    NiRefPtr<NiNode> scene = EveryAnimationClassScene();
    ASSERT_TRUE(Load(SaveToBytes({scene.Get()}))) << NiStream::LastErrorText();
    auto* root = NiKindCast<NiNode>(stream.TopLevelAt(0));
    auto* triangle = NiKindCast<NiTriShape>(root->ChildAt(2));
    auto* sparks = NiKindCast<NiParticles>(root->ChildAt(3));
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(sparks, nullptr);
    auto* morpher = NiKindCast<NiGeomMorpherController>(triangle->ControllerHead());
    ASSERT_NE(morpher, nullptr);
    ASSERT_NE(morpher->GetData(), nullptr);
    EXPECT_EQ(morpher->GetData()->TargetCount(), 2u);
    EXPECT_EQ(morpher->HiKeyTime(), 2.0f);
    EXPECT_TRUE(morpher->WantsNormals());
    // One weight per target is already there after the load, before any update has run.
    EXPECT_EQ(morpher->TargetWeights().size(), 2u);
    auto* system = NiKindCast<NiParticleSystemController>(sparks->ControllerHead());
    ASSERT_NE(system, nullptr);
    // Emitter() answers only while the emitter stands in the target's scene, so this checks both
    // the link and that the sparks and the arm hang under one root.
    EXPECT_EQ(system->Emitter(), root->ChildAt(1));
    EXPECT_TRUE(system->FollowsEmitter());
    EXPECT_EQ(system->EmitStartTime(), 0.5f);
    EXPECT_EQ(system->EmitStopTime(), 3.0f);
    EXPECT_EQ(system->InitialColor(), NiFloatRgba(1, 0.5f, 0, 1));
    // Nothing has updated the loaded scene, so the four slots of the particle data have no records
    // yet.
    EXPECT_EQ(system->RecordCount(), 0u);
    EXPECT_EQ(system->ModifierHead(), nullptr);
}

TEST_F(NiAnimationStreamTest, TruncatedMorphAndParticleRecordsFailAsBadRecords)
{
    NiRefPtr<NiNode> scene = EveryAnimationClassScene();
    const std::vector<uint8_t> whole = SaveToBytes({scene.Get()});
    // Each cut falls a few words into the record after its class name: in the
    // morph data's first target, in the particle system's emission settings.
    const struct {
        // The number is in bytes, counted from the end of the class name: 14 is three whole words
        // and half of the fourth, so that cut splits a value, while 60 is exactly fifteen words
        // and ends between two.
        const char* record;
        size_t into;
        const char* fixture;
    } cuts[] = {{"NiMorphData", 14, "MORPHCUT.NIF"}, {"NiParticleSystemController", 60, "PSYSCUT.NIF"}};
    for (const auto& c : cuts) {
        const size_t at = FindText(whole, c.record);
        ASSERT_NE(at, std::string::npos) << c.record;
        // For NiMorphData, a name of 11 letters, the part keeps 11 + 14 = 25 bytes from the start
        // of the name. Changing the record layout moves what the cut falls on, so the offsets must
        // then be chosen anew.
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + long(at + std::strlen(c.record) + c.into));
        ExpectFixtureFile(c.fixture, part);
        EXPECT_FALSE(Load(part)) << c.record;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << c.record;
    }
}

TEST_F(NiAnimationStreamTest, KeyCountsTheFileCannotHoldFailTheLoad)
{
    NiRefPtr<NiKeyframeData> data = new NiKeyframeData;
    NiRefPtr<NiVisData> vis = new NiVisData;
    NiRefPtr<NiTextKeyExtraData> notes = new NiTextKeyExtraData;
    // Each case patches its own copy of these bytes, so no case sees the damage done by another.
    const std::vector<uint8_t> plain = SaveToBytes({data.Get(), vis.Get(), notes.Get()});
    // The counts go from 1000, already more than this small file can back, to the largest 32-bit
    // value. Those in between matter where a byte size is worked out: 0x40000000 times 4 is
    // exactly 2 to the 32nd, which is 0 in 32 bits.
    struct Case {
        const char* what;
        const char* record;
        size_t countOffset;  // of the count, from the end of the class name
        uint32_t count;
    };
    // Each empty record is its class name then zero counts; the note track's
    // count follows its next link and size word.
    const Case cases[] = {
        {"rotation keys", "NiKeyframeData", 0, 1000},
        {"rotation keys", "NiKeyframeData", 0, 0xFFFFFFFFu},
        {"translation keys", "NiKeyframeData", 4, 0x40000000u},
        {"scale keys", "NiKeyframeData", 8, 1000},
        {"visibility keys", "NiVisData", 0, 0x33333334u},
        {"key text", "NiTextKeyExtraData", 8, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // Two cases share the label "rotation keys", so the count is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.count));
        std::vector<uint8_t> bytes = plain;
        const size_t at = FindText(bytes, c.record);
        ASSERT_NE(at, std::string::npos);
        // For the scale keys the name has 14 letters and the offset is 8, so the bytes at + 22 to
        // at + 25 are replaced.
        PutU32(bytes, at + std::strlen(c.record) + c.countOffset, c.count);
        EXPECT_FALSE(Load(bytes));
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
        // The error text must name the keys in question; the code alone would also fit a failure
        // at some later record.
        EXPECT_NE(std::string(NiStream::LastErrorText()).find(c.what), std::string::npos)
            << NiStream::LastErrorText();
    }
    // The unpatched bytes load, so the failures above come from the counts and not from the file
    // around them.
    EXPECT_TRUE(Load(plain));
}

TEST_F(NiAnimationStreamTest, AColourIndexAboveThreeFailsTheLoad)
{
    NiRefPtr<NiMaterialColorController> colour = new NiMaterialColorController;
    colour->SetColor(NiMaterialColorController::SPECULAR);
    std::vector<uint8_t> bytes = SaveToBytes({colour.Get()});
    colour->SetColor(NiMaterialColorController::EMISSIVE);
    const std::vector<uint8_t> other = SaveToBytes({colour.Get()});
    // The three-iterator form of std::mismatch reads the second range as far as the first one
    // goes, so the sizes must be equal before it runs.
    ASSERT_EQ(bytes.size(), other.size());
    // The one byte where 2 and 3 differ is the colour's low byte.
    const auto at = std::mismatch(bytes.begin(), bytes.end(), other.begin()).first - bytes.begin();
    // The 2 is SPECULAR, and it confirms that the byte found is the colour before the loop starts
    // to overwrite it.
    ASSERT_EQ(bytes[size_t(at)], 2);
    // 3 is the highest index accepted, 4 the first one refused and 255 the largest the byte can
    // hold.
    for (uint8_t value : {3, 4, 255}) {
        bytes[size_t(at)] = value;
        // A uint8_t would be printed as a character, so the message converts it to int.
        EXPECT_EQ(Load(bytes), value <= 3) << int(value);
        if (value > 3) {
            EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
        }
    }
}

TEST(NiAnimationKindsTest, EveryControllerKindIsAController)
{
    // The records are used directly, without making an object, so kinds that have only a type
    // record, such as NiPathController, can stand in the list.
    const NiTypeRecord* const kinds[] = {
        &NiKeyframeController::TypeRecord(), &NiKeyframeManager::TypeRecord(),
        &NiVisController::TypeRecord(),      &NiMaterialColorController::TypeRecord(),
        &NiLookAtController::TypeRecord(),   &NiFlipController::TypeRecord(),
        &NiAlphaController::TypeRecord(),    &NiRollController::TypeRecord(),
        &NiLightColorController::TypeRecord(), &NiPathController::TypeRecord(),
        &NiFloatController::TypeRecord(),    &NiUVController::TypeRecord(),
    };
    std::set<std::string> names;
    for (const NiTypeRecord* kind : kinds) {
        EXPECT_TRUE(kind->IsKindOf(&NiTimeController::TypeRecord())) << kind->ClassName();
        names.insert(kind->ClassName());
    }
    // The set drops duplicates, so fewer names than the 12 entries means that two records carry
    // the same class name or that a kind is listed twice.
    EXPECT_EQ(names.size(), std::size(kinds));
    EXPECT_STREQ(NiUVController::TypeRecord().ClassName(), "NiUVController");
    // Distinct kinds: a keyframe controller is no visibility controller.
    NiRefPtr<NiKeyframeController> keyframe = new NiKeyframeController;
    EXPECT_FALSE(keyframe->InheritsFrom(NiVisController::TypeRecord()));
    EXPECT_TRUE(NiTextKeyExtraData::TypeRecord().IsKindOf(&NiExtraData::TypeRecord()));
}

TEST(NiAnimationDebugStringsTest, EachClassAddsItsOwnSectionAfterItsBase)
{
    NiRefPtr<NiKeyframeData> keys = TranslationData({{0, NiVec3()}, {1, NiVec3(1, 1, 1)}});
    NiRefPtr<NiKeyframeController> keyframe = new NiKeyframeController;
    keyframe->SetData(keys.Get());
    NiRefPtr<NiMaterialColorController> colour = new NiMaterialColorController;
    colour->SetColor(NiMaterialColorController::SPECULAR);
    struct Case {
        NiObject* object;
        std::vector<std::string> lines;  // in this order, among the others
    };
    // The last three objects are made in the table with no owner. They get their first reference
    // from hold in the loop below, so the loop must reach each case exactly once; the first three
    // also live on through their own pointers.
    const Case cases[] = {
        {keys.Get(), {"--- NiKeyframeData ---", "m_uiNumRotKeys = 0", "m_uiNumPosKeys = 2"}},
        {keyframe.Get(), {"--- NiTimeController ---", "m_fHiKeyTime = 1", "--- NiKeyframeController ---"}},
        {colour.Get(), {"--- NiTimeController ---", "--- NiMaterialColorController ---", "m_eColor = SPECULAR"}},
        {new NiVisData, {"--- NiVisData ---", "m_uiNumKeys = 0"}},
        {new NiLookAtController, {"--- NiTimeController ---", "--- NiLookAtController ---"}},
        {new NiKeyframeManager, {"--- NiTimeController ---", "--- NiKeyframeManager ---", "m_uiNumSequences = 0"}},
    };
    for (const Case& c : cases) {
        // Keeps the object alive during this pass and releases it at the end, which deletes those
        // the table created.
        NiRefPtr<NiObject> hold = c.object;
        NiDebugStrings lines;
        c.object->CollectDebugStrings(lines);
        // The position carries over from one wanted line to the next and only moves forward. A
        // section printed ahead of its base is therefore passed over, and the search runs to the
        // end. It stays on a match, so two equal wanted lines in a row would both be met by one
        // line.
        uint32_t next = 0;
        for (const std::string& wanted : c.lines) {
            while (next < lines.EndIndex() && wanted != lines.At(next)) {
                ++next;
            }
            // The search stops at EndIndex when the line is absent, so reaching it means missing
            // or out of order; the remaining wanted lines of this case then fail as well.
            EXPECT_LT(next, lines.EndIndex()) << c.object->GetTypeRecord()->ClassName() << ": " << wanted;
        }
        FreeDebugStrings(lines);
    }
}
