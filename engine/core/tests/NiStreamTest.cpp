/*
 * Checks how scene files turn into linked objects and back. Most tests build a file's bytes by
 * hand or with SaveToBytes, load them from memory and compare the top-level list, the links
 * between objects, the reference counts or the bytes of a second save. The last error code and
 * text, the class-factory registry and the live-object count are shared by the whole program, so
 * an error has to be read before the next load overwrites it. A factory must be registered before
 * a load meets its class name; the fixture does this for the core classes ahead of each test.
 */
#include "engine/core/NiStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiDiskStream.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/NiVertWeightsExtraData.h"
#include "engine/core/tests/NiTestClasses.h"
#include "platform/PlatPath.h"

namespace fs = std::filesystem;

namespace {

// Some callers pass the bytes of a temporary that dies at the end of the statement, so what they
// check afterwards must not depend on the buffer.
bool Load(NiStream& stream, const std::vector<uint8_t>& bytes)
{
    return stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size()));
}

// Null stands for an object of another class as well as for a text object without a string.
// EXPECT_STREQ treats null as different from any literal, so a wrong class shows up as a failed
// check and not as a crash.
const char* TextOf(const NiObject* object)
{
    const auto* text = NiKindCast<NiStringExtraData>(object);
    return text != nullptr ? text->String() : nullptr;
}

// A scene of named objects with every extra-data class and two controllers: the
// root holds two children that share a third object.
NiRefPtr<TestNamed> BuildScene()
{
    // The local references go when this returns; the children then live only through the root. The
    // right child has no name and the last child slot is empty, so null names and null links take
    // part in every test that saves this scene.
    NiRefPtr<TestNamed> root = new TestNamed("root", 7);
    NiRefPtr<TestNamed> left = new TestNamed("left", 1);
    NiRefPtr<TestNamed> right = new TestNamed(nullptr, 2);
    NiRefPtr<TestNamed> shared = new TestNamed("shared", 3);
    left->children = {shared.Get()};
    right->children = {shared.Get(), nullptr};
    root->children = {left.Get(), right.Get()};

    NiRefPtr<NiStringExtraData> text = new NiStringExtraData("colour=red");
    NiRefPtr<NiVertWeightsExtraData> weights = new NiVertWeightsExtraData;
    const float w[] = {0.5f, 1.0f, 2.0f};
    weights->SetWeights(3, w);
    NiRefPtr<NiExtraData> plain = new NiExtraData;
    plain->SetData(5, "\x01\x02\x03\x04\x05");
    // The extra data forms one chain, text to weights to plain, and only its head is handed to the
    // root. The load test walks it in this order.
    text->SetNext(weights.Get());
    weights->SetNext(plain.Get());
    root->ReplaceExtraData(text.Get());
    shared->ReplaceExtraData(new NiStringExtraData("s"));

    // No NiRefPtr holds the two controllers here; after BindTarget they are reached through the
    // root's chain. The one bound last becomes the head, so fade comes before spin, and the load
    // test relies on that.
    auto* spin = new TestController;
    spin->SetCycleType(NiTimeController::LOOP);
    spin->SetFrequency(2.0f);
    spin->SetPhase(0.5f);
    spin->SetKeyRange(0.0f, 4.0f);
    spin->BindTarget(root.Get());
    auto* fade = new TestController;
    fade->SetAnimType(NiTimeController::APP_INIT);
    fade->SetKeyRange(1.0f, 3.0f);
    fade->BindTarget(root.Get());
    return root;
}

class NiStreamTest : public ::testing::Test {
protected:
    // Runs before each test, so registering the same classes repeatedly has to be harmless: a
    // second factory under a name replaces the first.
    void SetUp() override { NiRegisterCoreClasses(); }

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) { return folder.Write(name, bytes); }

    TestFolder folder;
    // Refers into folder and so must be declared after it: members are initialised in the order of
    // their declaration.
    const fs::path& dir = folder.Root();
};

}  // namespace

TEST(NiStreamVersionTest, VersionTextsPackOnePartPerByte)
{
    struct Case {
        const char* text;
        uint32_t version;
        bool valid;
    };
    const Case cases[] = {
        {"3.3.0.4", 0x03030004u, true},
        {"3.3.0.7", 0x03030007u, true},
        {"3.3.0.10", 0x0303000Au, true},
        {"4.0.0.2", 0x04000002u, true},
        {"1.2", 0x01020000u, true},
        {"", 0, true},
        {"255.255.255.255", 0xFFFFFFFFu, true},
        {"1.2.3.4.5", 0, false},         // more than four parts
        {"256.0.0.0", 0, false},         // a part that fills no byte
        {"1.2.3.4444444444", 0, false},  // longer than 15 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 1 shows that a refused text sets the result to 0 and does not leave it
        // untouched.
        uint32_t version = 1;
        EXPECT_EQ(ParseVersionText(c.text, version), c.valid);
        EXPECT_EQ(version, c.version);
        // This form returns only the number, so a refused text and an empty one both give 0; only
        // ParseVersionText tells them apart.
        EXPECT_EQ(ParseVersionString(c.text), c.version);
    }
    EXPECT_EQ(NiStream::OldestVersion(), 0x03030004u);
    EXPECT_EQ(NiStream::CurrentVersion(), 0x04000002u);
    EXPECT_EQ(NiMakeVersion(3, 3, 0, 13), 0x0303000Du);
}

// Lookup compares whole names with case, and a null name finds nothing. Adding a factory under a
// known name replaces the earlier one.
TEST(NiStreamRegistryTest, FactoriesAreFoundByExactNameAndReplaced)
{
    NiRegisterCoreClasses();
    for (const NiStreamClass& c : NiCoreStreamClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NiStream::FindClassFactory(c.name), c.factory);
    }
    EXPECT_EQ(NiStream::FindClassFactory("niextradata"), nullptr);  // case counts
    EXPECT_EQ(NiStream::FindClassFactory("NiExtraDat"), nullptr);
    EXPECT_EQ(NiStream::FindClassFactory(nullptr), nullptr);

    // Bytes above 0x7F hash as signed characters; the name is still found.
    const char* accented = "Ni\xC3\xA9t\xE9";
    // The registry outlives this test, so the name stays registered for whatever runs later in the
    // same program.
    NiStream::AddClassFactory(accented, &NiExtraData::CreateFromStream);
    EXPECT_EQ(NiStream::FindClassFactory(accented), &NiExtraData::CreateFromStream);
    NiStream::AddClassFactory(accented, &NiStringExtraData::CreateFromStream);
    EXPECT_EQ(NiStream::FindClassFactory(accented), &NiStringExtraData::CreateFromStream);
    // h = 33 h + c over the signed bytes, modulo 37.
    EXPECT_EQ(NiTextKeyTraits::Hash("A"), 65u % 37);
    // Both names land in the same place: 65 % 37 is 28, and 65 * 33 + 66 = 2211 = 59 * 37 + 28.
    // Names that share a hash must therefore still be told apart by their text.
    EXPECT_EQ(NiTextKeyTraits::Hash("AB"), (65u * 33 + 66) % 37);
    // The byte counts as -1, which is 0xFFFFFFFF unsigned and leaves 6 modulo 37. Read as an
    // unsigned character it would be 255 and leave 33, so the result must not depend on whether
    // plain char is signed on the platform.
    EXPECT_EQ(NiTextKeyTraits::Hash("\xFF"), 0xFFFFFFFFu % 37);
}

TEST_F(NiStreamTest, AnEmptyFileOfTheCurrentVersionLoadsWithNoObjects)
{
    NifBytes file;
    file.Header(0).U32(0);
    // 40 bytes of first text line, then the version word and the object count, then the top-level
    // count.
    ASSERT_EQ(file.bytes.size(), 40u + 8 + 4);
    NiStream stream;
    EXPECT_TRUE(Load(stream, file.bytes));
    EXPECT_EQ(stream.TopLevelCount(), 0u);
    EXPECT_EQ(stream.FileVersion(), 0x04000002u);
    EXPECT_EQ(NiStream::LastErrorCode(), 0u);
    EXPECT_STREQ(NiStream::LastErrorText(), "");
}

TEST_F(NiStreamTest, ARecordIsItsClassNameThenItsMembersBaseClassFirst)
{
    NiRefPtr<NiStringExtraData> text = new NiStringExtraData("abc");
    NifBytes expected;
    // After the class name come the link to the next extra data, here none, the data size and the
    // text. The size 7 is the text's 4 length bytes plus its 3 characters. The closing 1 and 0 are
    // the top-level list: one entry, naming record 0.
    expected.Header(1).Str("NiStringExtraData").U32(0xFFFFFFFFu).U32(7).Str("abc").U32(1).U32(0);
    EXPECT_EQ(SaveToBytes({text.Get()}), expected.bytes);
    // The version word is the bytes 02 00 00 04.
    EXPECT_EQ(std::vector<uint8_t>(expected.bytes.begin() + 40, expected.bytes.begin() + 44),
              (std::vector<uint8_t>{2, 0, 0, 4}));
}

TEST_F(NiStreamTest, TheMathTypesStreamTheirFloatsInMemberOrder)
{
    // Each float gets its own number from 1 to 42, so two swapped members or a skipped one show in
    // the bytes. The groups take 2, 3, 3, 4, 4, 9, 13 and 4 floats; the transform's 13 are
    // rotation, translation and scale.
    NiRefPtr<TestMath> math = new TestMath;
    math->v2 = {1, 2};
    math->v3 = {3, 4, 5};
    math->rgb = {6, 7, 8};
    math->rgba = {9, 10, 11, 12};
    math->quat = {13, 14, 15, 16};  // w, x, y, z
    math->mat = {17, 18, 19, 20, 21, 22, 23, 24, 25};
    math->xform.m_kRotate = {26, 27, 28, 29, 30, 31, 32, 33, 34};
    math->xform.m_kTranslate = {35, 36, 37};
    math->xform.m_fScale = 38;
    math->sphere = {{39, 40, 41}, 42};
    NifBytes expected;
    expected.Header(1).Str("TestMath");
    for (int i = 1; i <= 42; ++i) {
        expected.F32(float(i));
    }
    expected.U32(1).U32(0);
    // The bytes are compared with ones built by hand because a reader and a writer that share the
    // same wrong order would still agree with each other in the load below.
    const std::vector<uint8_t> bytes = SaveToBytes({math.Get()});
    EXPECT_EQ(bytes, expected.bytes);

    NiStream stream;
    ASSERT_TRUE(Load(stream, bytes));
    const auto* loaded = NiKindCast<TestMath>(stream.TopLevelAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->v2 == math->v2);
    EXPECT_TRUE(loaded->v3 == math->v3);
    EXPECT_TRUE(loaded->rgb == math->rgb);
    EXPECT_TRUE(loaded->rgba == math->rgba);
    EXPECT_TRUE(loaded->quat == math->quat);
    EXPECT_TRUE(loaded->mat.Equals(math->mat));
    EXPECT_FALSE(loaded->xform.Differs(math->xform));
    EXPECT_TRUE(loaded->sphere.Equals(math->sphere));
}

// Compares the scene by value, by bytes and by the identity of its links. Equal bytes after a
// second save also mean that the order of chains and children survived, since ids follow the walk
// over them.
TEST_F(NiStreamTest, ASceneBuiltInCodeSavesLoadsAndSavesAgainToTheSameBytes)
{
    NiRefPtr<TestNamed> scene = BuildScene();
    const std::vector<uint8_t> first = SaveToBytes({scene.Get()});

    NiStream stream;
    std::vector<std::string> order;
    // The observer is called once for each loaded object in id order, starting at 0. Extra data
    // and controllers are no NiObjectNET and are noted with an empty name.
    stream.SetLinkObserver([&](NiStream&, uint32_t index, NiObject* object, const NiLinkRecord&) {
        EXPECT_EQ(index, order.size());
        const auto* named = NiKindCast<NiObjectNET>(object);
        const char* name = named != nullptr && named->Name() != nullptr ? named->Name() : "";
        order.push_back(std::string(object->GetTypeRecord()->ClassName()) + ":" + name);
    });
    ASSERT_TRUE(Load(stream, first)) << NiStream::LastErrorText();
    // One record per object: the shared object is written once. Ids follow a
    // depth-first walk, each object before what it references.
    EXPECT_EQ(stream.ObjectCount(), 10u);
    // For each object the walk takes extra data, then controllers, then children. The left child's
    // subtree, with the shared object and its text, is finished before the right child gets its
    // id, so the unnamed right child comes last.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "TestNamed:root", "NiStringExtraData:", "NiVertWeightsExtraData:", "NiExtraData:",
                         "TestController:", "TestController:", "TestNamed:left", "TestNamed:shared",
                         "NiStringExtraData:", "TestNamed:"}));
    ASSERT_EQ(stream.TopLevelCount(), 1u);
    NiRefPtr<TestNamed> loaded = NiKindCast<TestNamed>(stream.TopLevelAt(0));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(scene.Get()));
    EXPECT_EQ(SaveToBytes({loaded.Get()}), first);

    // The links came back as references to the loaded objects.
    ASSERT_EQ(loaded->children.size(), 2u);
    auto* left = NiKindCast<TestNamed>(loaded->children[0].Get());
    auto* right = NiKindCast<TestNamed>(loaded->children[1].Get());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(right->children.size(), 2u);
    // Compares pointers, not contents: two equal copies of the shared child would pass
    // IsSameAs-like checks but fail here.
    EXPECT_EQ(left->children[0].Get(), right->children[0].Get());
    EXPECT_EQ(right->children[1].Get(), nullptr);
    // A missing name comes back as null and not as an empty string, just as the empty child slot
    // keeps its place in the list.
    EXPECT_EQ(right->Name(), nullptr);
    EXPECT_STREQ(TextOf(loaded->ExtraDataHead()), "colour=red");
    const auto* weights = NiKindCast<NiVertWeightsExtraData>(loaded->ExtraDataHead()->Next());
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->VertexCount(), 3u);
    EXPECT_EQ(weights->Weights()[2], 2.0f);
    const NiExtraData* plain = weights->Next();
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->Size(), 5u);
    EXPECT_EQ(std::memcmp(plain->Data(), "\x01\x02\x03\x04\x05", 5), 0);
    EXPECT_EQ(NiTimeController::ChainLength(loaded->ControllerHead()), 2u);
    for (NiTimeController* c = loaded->ControllerHead(); c != nullptr; c = c->Next()) {
        EXPECT_EQ(c->Target(), loaded.Get());
    }
    // The head is the controller that was bound last, so loading has kept the chain's order and
    // not reversed it.
    EXPECT_EQ(loaded->ControllerHead()->GetAnimType(), NiTimeController::APP_INIT);
    EXPECT_EQ(loaded->ControllerHead()->Next()->Frequency(), 2.0f);

    // The stream keeps only the top-level list: everything else lives through it.
    stream.ReleaseRoots();
    // Two controllers still point at the root as their target, so a count of 1 also shows that a
    // target is not a counted reference. If it were, the root and its controllers would keep each
    // other alive.
    EXPECT_EQ(loaded->RefCount(), 1u);
}

// The copy goes through a save and a load, so it needs a registered factory for each class it
// meets, and its links lead to copies and not into the source.
TEST_F(NiStreamTest, CopyByStreamingMakesADeepCopyOrNothing)
{
    NiRefPtr<TestNamed> scene = BuildScene();
    NiRefPtr<NiObject> copy = scene->CopyByStreaming();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), scene.Get());
    EXPECT_TRUE(copy->IsSameAs(scene.Get()));
    auto* named = NiKindCast<TestNamed>(copy.Get());
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named->children[0].Get(), scene->children[0].Get());
    // The target has to be the copied root; one that still named the source would let the copy's
    // controllers act on the original scene.
    EXPECT_EQ(named->ControllerHead()->Target(), named);
    EXPECT_EQ(copy->RefCount(), 1u);

    // A class with no stream factory does not load back.
    NiRefPtr<TestUnregistered> lone = new TestUnregistered;
    // The result is null, and the reason is left in the stream's shared error code and text even
    // though no stream is visible to the caller.
    EXPECT_FALSE(lone->CopyByStreaming());
    EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorNoFactory);
    EXPECT_STREQ(NiStream::LastErrorText(), "cannot find create function TestUnregistered");
}

// Guards the test scene itself: a class added to NiCoreStreamClasses fails here until BuildScene
// holds an object of it, so the round-trip test can't silently leave it out.
TEST_F(NiStreamTest, EveryClassOfTheLibraryLoadsFromAScene)
{
    NiRefPtr<TestNamed> scene = BuildScene();
    std::set<std::string> loadedClasses;
    NiStream stream;
    stream.SetLinkObserver([&](NiStream&, uint32_t, NiObject* object, const NiLinkRecord&) {
        loadedClasses.insert(object->GetTypeRecord()->ClassName());
    });
    ASSERT_TRUE(Load(stream, SaveToBytes({scene.Get()})));
    for (const NiStreamClass& c : NiCoreStreamClasses()) {
        EXPECT_TRUE(loadedClasses.count(c.name)) << c.name << " is missing from the test scene";
    }
}

namespace {

// Pairs a faulty file with the exact code and text its load must leave. Only the pointers to the
// texts are kept, so they should be literals.
struct BadFile {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
    const char* text;
};

// Apart from its one fault each file is meant to be well formed up to the point where reading
// stops; a second, earlier fault would change the message. The codes are written as numbers, so a
// changed value fails here.
std::vector<BadFile> BadFiles()
{
    const uint32_t none = 0xFFFFFFFFu;
    std::vector<BadFile> files;
    auto add = [&](const char* what, const NifBytes& b, uint32_t code, const char* text) {
        files.push_back({what, b.bytes, code, text});
    };
    add("empty", NifBytes(), 2, "is not a NIF file");
    add("no blank in the first line", NifBytes().Line("VorlixCoreFileFormat"), 2, "is not a NIF file");
    add("another format", NifBytes().Line("Some Other Format, Version 4.0.0.2").U32(0x04000002u).U32(0).U32(0), 2,
        "is not a NIF file");
    add("a version text of five parts", NifBytes().Line("VorlixCore File Format, Version 4.0.0.2.1"), 2,
        "is not a NIF file");
    add("old header, second line 46 characters", NifBytes().OldHeader("3.3.0.4", 46), 2, "is not a NIF file");
    add("old header naming 3.3.0.3", NifBytes().OldHeader("3.3.0.3"), 3, "NIF version is too old.");
    add("version word below the oldest", NifBytes().Header(0, 0x03030003u).U32(0), 3, "NIF version is too old.");
    add("version word one above the current", NifBytes().Header(0, 0x04000003u).U32(0), 4, "Unknown NIF version.");
    add("an unregistered class", NifBytes().Header(1).Str("NiNoSuchClass"), 5,
        "cannot find create function NiNoSuchClass");
    // Two records are read before the fault, so objects already exist that the failed load has to
    // release.
    add("an unregistered class after good records",
        NifBytes().Header(3).StringExtra("a").StringExtra("b").Str("NiNoSuchClass"), 5,
        "cannot find create function NiNoSuchClass");
    // All 300 bytes of the name are present, so it is the limit of 255 that stops the load and not
    // the end of the file.
    add("a class name longer than 255 bytes", NifBytes().Header(1).U32(300).Raw(std::string(300, 'N')), 6,
        "record 0: class name of 300 bytes is longer than 255");
    // 0xFFFFFFFF is a negative length when read as a signed number, and it gives the same message
    // as a length of 0.
    add("a negative class-name length", NifBytes().Header(1).U32(none), 6, "record 0: the record has no class name");
    add("an empty class name", NifBytes().Header(1).U32(0), 6, "record 0: the record has no class name");
    add("a weight count larger than the file",
        NifBytes().Header(1).Str("NiVertWeightsExtraData").U32(none).U32(0).U16(65535).F32(1.0f), 6,
        "record 0 (NiVertWeightsExtraData): 65535 weights are more than the file holds");
    add("a data size larger than the file", NifBytes().Header(1).Str("NiExtraData").U32(none).U32(0xFFFFFFF0u), 6,
        "record 0 (NiExtraData): 4294967280 data bytes are more than the file holds");
    add("a text length larger than the file",
        NifBytes().Header(1).Str("NiStringExtraData").U32(none).U32(7).U32(0x7FFFFFFFu).Raw("abc"), 6,
        "record 0 (NiStringExtraData): text of 2147483647 bytes runs past the end of the file");
    // At 4 bytes a link, 0x40000000 children need exactly 2 to the 32nd bytes, which wraps to 0 in
    // 32-bit arithmetic. A size check that multiplied in 32 bits would let this count through.
    add("a child count larger than the file",
        NifBytes().Header(1).Str("TestNamed").Str("n").U32(none).U32(none).U32(0).U32(0x40000000u), 6,
        "record 0 (TestNamed): 1073741824 children are more than the file holds");
    // Only two of the size's four bytes are there. The message names record 1, as records count
    // from 0 and the first one is complete.
    add("a truncated record", NifBytes().Header(2).StringExtra("first").Str("NiStringExtraData").U32(none).U16(7), 6,
        "record 1 (NiStringExtraData): the file ends inside the record");
    add("a truncated text", NifBytes().Header(2).StringExtra("first").Str("NiStringExtraData").U32(none).U32(7).U32(3).Raw("ab"),
        6, "record 1 (NiStringExtraData): text of 3 bytes runs past the end of the file");
    // The header promises five records and one follows. The message has no class in brackets
    // because the file ends before the second class name.
    add("an object count larger than the file", NifBytes().Header(5).StringExtra("a"), 6,
        "record 1: the file ends inside the record");
    add("a truncated header", NifBytes().Line("VorlixCore File Format, Version 4.0.0.2").U32(0x04000002u).U16(1), 6,
        "header: the file ends inside the header");
    add("a top-level count larger than the file", NifBytes().Header(1).StringExtra("a").U32(1000000).U32(0), 6,
        "top-level list: 1000000 top-level objects are more than the file holds");
    // An old file has no object count, so without the marker the reader goes on to a further
    // record and runs off the end.
    add("an old file without its end marker", NifBytes().OldHeader("3.3.0.8").Str("NiExtraData").U32(none).U32(0), 6,
        "record 1: the file ends inside the record");
    return files;
}

}  // namespace

TEST_F(NiStreamTest, BadFilesFailWithTheirCodeReleaseWhatTheyMadeAndLeaveTheStreamReusable)
{
    NifBytes good;
    good.Header(1).StringExtra("good").U32(1).U32(0);
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        // Taken before the stream exists and compared twice: right after the failed load and again
        // after the stream is gone.
        const uint32_t live = NiRefObject::LiveObjectCount();
        {
            NiStream stream;
            EXPECT_FALSE(Load(stream, bad.bytes));
            EXPECT_EQ(NiStream::LastErrorCode(), bad.code);
            EXPECT_STREQ(NiStream::LastErrorText(), bad.text);
            EXPECT_EQ(stream.TopLevelCount(), 0u);
            // The stream is still alive here, so the objects of a failed load must be released by
            // the load itself and not by the destructor.
            EXPECT_EQ(NiRefObject::LiveObjectCount(), live);

            // The same stream loads a good file at once, which shows that no table, error or
            // position is left over from the failed one.
            ASSERT_TRUE(Load(stream, good.bytes));
            EXPECT_EQ(NiStream::LastErrorCode(), 0u);
            ASSERT_EQ(stream.TopLevelCount(), 1u);
            EXPECT_STREQ(TextOf(stream.TopLevelAt(0)), "good");
        }
        EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
    }
}

TEST_F(NiStreamTest, AHeaderRejectionKeepsTheLastTopLevelListAndALaterFaultEmptiesIt)
{
    NiStream stream;
    ASSERT_TRUE(Load(stream, NifBytes().Header(1).StringExtra("kept").U32(1).U32(0).bytes));
    // The first line is refused before the stream gives up its last result, so the earlier object
    // can still be used.
    EXPECT_FALSE(Load(stream, NifBytes().Line("not a scene").bytes));
    ASSERT_EQ(stream.TopLevelCount(), 1u);
    EXPECT_STREQ(TextOf(stream.TopLevelAt(0)), "kept");
    // Here the header is accepted and the fault lies in the first record; by then the old list is
    // gone and nothing takes its place.
    EXPECT_FALSE(Load(stream, NifBytes().Header(1).Str("NiNoSuchClass").bytes));
    EXPECT_EQ(stream.TopLevelCount(), 0u);
}

TEST_F(NiStreamTest, FilesAndTheirErrors)
{
    NiRefPtr<TestNamed> scene = BuildScene();
    const std::vector<uint8_t> plain = SaveToBytes({scene.Get()});
    // compressBound gives the worst-case size for the buffer. compress2 then writes the real size
    // back into the same variable, and without the resize below the file would carry unused bytes
    // at its end.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(size);
    ASSERT_EQ(compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9), Z_OK);
    packed.resize(size);

    const std::vector<uint8_t> half(packed.begin(), packed.begin() + packed.size() / 2);

    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        uint32_t code;  // 0: loads
    };
    // The name alone decides whether the bytes are unpacked; the contents are not tried. Case is
    // ignored and a ";1" suffix is dropped first, so "scene.zif;1" ends in ".zif" and is unpacked,
    // while the last four characters of "scene.z" are "ne.z" and the file is read as it is.
    const Case cases[] = {
        {"scene.nif", &plain, 0},
        {"scene.znf", &packed, 0},
        {"SCENE.ZNF", &packed, 0},
        {"scene.zif;1", &packed, 0},                      // a version suffix behind the extension
        {"packed.nif", &packed, NiStream::kErrorNotNif},  // compressed bytes under a plain name are no scene
        {"scene.z", &plain, 0},                           // ".z" must begin the last four characters
        {"half.znf", &half, NiStream::kErrorBadRecord},   // the compressed data ends early
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, *c.bytes);
        NiStream stream;
        EXPECT_EQ(stream.ReadFile(path.c_str()), c.code == 0);
        EXPECT_EQ(NiStream::LastErrorCode(), c.code);
        // The path is remembered after a failed read too.
        EXPECT_STREQ(stream.FilePath(), path.c_str());
        if (c.code == 0) {
            ASSERT_EQ(stream.TopLevelCount(), 1u);
            EXPECT_TRUE(stream.TopLevelAt(0)->IsSameAs(scene.Get()));
        }
    }

    NiStream stream;
    const std::string missing = (dir / "missing.nif").string();
    EXPECT_FALSE(stream.ReadFile(missing.c_str()));
    EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorCannotOpen);
    EXPECT_EQ(std::string(NiStream::LastErrorText()), missing + " cannot load file");
    // Names too short to hold the compressed extension open like any other.
    for (const char* shortName : {"", "z", ".z", ".z;1"}) {
        // The names are relative, so these checks need a working directory that holds no file
        // called "z", ".z" or ".z;1".
        EXPECT_FALSE(stream.ReadFile(shortName));
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorCannotOpen);
    }
    EXPECT_FALSE(stream.ReadFrom(nullptr));
    EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorCannotOpen);
}

TEST_F(NiStreamTest, ASaveToAFullDeviceReportsFailure)
{
    // Linux offers this device: it opens normally but every write to it fails for lack of space.
    // Where it does not exist the test is skipped.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    NiRefPtr<TestNamed> scene = BuildScene();
    NiStream stream;
    stream.AddRoot(scene.Get());
    {
        // The whole scene fits the disk stream's buffer: the failure shows when it is written out.
        NiDiskStream output("/dev/full", NiDiskStream::kWrite, NiDiskStream::kDefaultBufferSize);
        ASSERT_TRUE(output.IsOk());
        EXPECT_FALSE(stream.WriteTo(&output));
    }
    {
        // With 16 bytes the buffer fills again and again during the save, so the first failure
        // comes in the middle and must still be reported at the end.
        NiDiskStream output("/dev/full", NiDiskStream::kWrite, 16);
        EXPECT_FALSE(stream.WriteTo(&output));
    }
    EXPECT_FALSE(stream.WriteTo(nullptr));
    // The same stream still saves where there is room.
    const std::string path = (dir / "saved.nif").string();
    {
        NiDiskStream output(path.c_str(), NiDiskStream::kWrite, NiDiskStream::kDefaultBufferSize);
        EXPECT_TRUE(stream.WriteTo(&output));
    }
    NiStream reader;
    EXPECT_TRUE(reader.ReadFile(path.c_str()));
}

TEST_F(NiStreamTest, LinksThatNameNoObjectOrTheWrongClassGiveNone)
{
    const uint32_t none = 0xFFFFFFFFu;
    NifBytes file;
    // After its name a TestNamed record holds the extra-data link, the controller link, the value,
    // the child count and the child links. Links 1 and 2 name existing records of the wrong class,
    // while 99 and 12345 name no record.
    file.Header(3)
        // 0: extra-data link to a named object, controller link to extra data,
        // children: an id past the table, the named object and the extra data.
        .Str("TestNamed").Str("a").U32(1).U32(2).U32(0).U32(3).U32(99).U32(1).U32(2)
        .Str("TestNamed").Str("b").U32(none).U32(none).U32(0).U32(0)
        .StringExtra("x")
        .U32(2).U32(0).U32(12345);
    NiStream stream;
    ASSERT_TRUE(Load(stream, file.bytes)) << NiStream::LastErrorText();
    // A link that leads nowhere is no error: the load succeeds and the entry keeps its place as
    // null, so positions and counts stay as the file gave them. The child list below behaves the
    // same way.
    ASSERT_EQ(stream.TopLevelCount(), 2u);
    EXPECT_EQ(stream.TopLevelAt(1), nullptr);
    const auto* a = NiKindCast<TestNamed>(stream.TopLevelAt(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ExtraDataHead(), nullptr);
    EXPECT_EQ(a->ControllerHead(), nullptr);
    ASSERT_EQ(a->children.size(), 3u);
    EXPECT_EQ(a->children[0].Get(), nullptr);
    EXPECT_STREQ(NiKindCast<TestNamed>(a->children[1].Get())->Name(), "b");
    EXPECT_STREQ(TextOf(a->children[2].Get()), "x");
}

TEST_F(NiStreamTest, ChainsFromAFileNeverCloseIntoARing)
{
    NifBytes file;
    // Records 0 and 1 name each other as next, and the controller, record 2, names itself.
    file.Header(3)
        .Str("NiExtraData").U32(1).U32(0)
        .Str("NiExtraData").U32(0).U32(0)  // back to the first
        .Str("TestController").U32(2).U16(12).F32(1).F32(0).F32(0).F32(1).U32(0xFFFFFFFFu)  // its own next
        .U32(2).U32(0).U32(2);
    NiStream stream;
    ASSERT_TRUE(Load(stream, file.bytes));
    const auto* first = NiKindCast<NiExtraData>(stream.TopLevelAt(0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Next(), nullptr);
    // The first link is kept and the one that would close the ring is dropped, leaving 0, 1, end.
    // A closed ring would send every walk along the chain round for ever, and its counted links
    // would keep it from being released.
    EXPECT_EQ(first->Next()->Next(), nullptr);
    const auto* controller = NiKindCast<NiTimeController>(stream.TopLevelAt(1));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->Next(), nullptr);
}

TEST_F(NiStreamTest, AControllerWhoseTargetDoesNotListItHasNoTarget)
{
    const uint32_t none = 0xFFFFFFFFu;
    NifBytes file;
    // The owner's controller link names record 1, whose own next link is none. Record 2 also gives
    // record 0 as its target but can't be reached from the owner's chain.
    file.Header(3)
        .Str("TestNamed").Str("owner").U32(none).U32(1).U32(0).U32(0)
        .Str("TestController").U32(none).U16(12).F32(1).F32(0).F32(0).F32(1).U32(0)
        // Targets the owner, which lists only the first controller.
        .Str("TestController").U32(none).U16(12).F32(1).F32(0).F32(0).F32(1).U32(0)
        .U32(2).U32(0).U32(2);
    NiStream stream;
    ASSERT_TRUE(Load(stream, file.bytes));
    const auto* owner = NiKindCast<TestNamed>(stream.TopLevelAt(0));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->ControllerHead(), nullptr);
    EXPECT_EQ(owner->ControllerHead()->Target(), owner);
    const auto* stray = NiKindCast<NiTimeController>(stream.TopLevelAt(1));
    ASSERT_NE(stray, nullptr);
    // The target in the file is not enough: it holds only if the target's own chain leads back to
    // the controller. The load itself still succeeds.
    EXPECT_EQ(stray->Target(), nullptr);
}

TEST_F(NiStreamTest, OldFilesMarkTheirTopLevelObjectsAndEndWithAMarker)
{
    // 3.3.0.4: every record carries an old id after its class name, and links are
    // those ids (0 and 0xFFFFFFFF name nothing).
    NifBytes withIds;
    // The root has old id 500, extra data 700, no controller, value 4 and three children. Link 600
    // finds the second TestNamed, 0 finds nothing, and 1 is no old id and so leads to table entry
    // 1, the text. The marker before the root replaces the top-level list of newer files.
    withIds.OldHeader("3.3.0.4")
        .Str("Top Level Object").Str("TestNamed").U32(500).Str("root").U32(700).U32(0).U32(4)
        .U32(3).U32(600).U32(0).U32(1)
        .Str("NiStringExtraData").U32(700).U32(0).U32(5).Str("x")
        .Str("TestNamed").U32(600).Str("kid").U32(0xFFFFFFFFu).U32(0).U32(0).U32(0)
        .Str("End Of File");
    NiStream stream;
    ASSERT_TRUE(Load(stream, withIds.bytes)) << NiStream::LastErrorText();
    EXPECT_EQ(stream.FileVersion(), 0x03030004u);
    ASSERT_EQ(stream.TopLevelCount(), 1u);
    const auto* root = NiKindCast<TestNamed>(stream.TopLevelAt(0));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "root");
    EXPECT_EQ(root->value, 4);
    EXPECT_STREQ(TextOf(root->ExtraDataHead()), "x");
    EXPECT_EQ(root->ExtraDataHead()->Next(), nullptr);  // id 0 is no object
    ASSERT_EQ(root->children.size(), 3u);
    ASSERT_NE(root->children[0].Get(), nullptr);
    EXPECT_STREQ(NiKindCast<TestNamed>(root->children[0].Get())->Name(), "kid");
    EXPECT_EQ(root->children[1].Get(), nullptr);
    // An id outside the old-id map is taken as a table index.
    EXPECT_STREQ(TextOf(root->children[2].Get()), "x");

    // 3.3.0.8: no old ids, links are record positions; two marked objects.
    NifBytes plainIds;
    // Markers don't count as records: "one" is record 0, the plain extra data 1 and "two" 2. The
    // link 1 given to "one" therefore names the plain extra data, and three objects are counted.
    plainIds.OldHeader("3.3.0.8")
        .Str("Top Level Object").StringExtra("one", 1)
        .Str("NiExtraData").U32(0xFFFFFFFFu).U32(0)
        .Str("Top Level Object").StringExtra("two")
        .Str("End Of File")
        .Raw("whatever follows the marker is not read");
    ASSERT_TRUE(Load(stream, plainIds.bytes)) << NiStream::LastErrorText();
    ASSERT_EQ(stream.TopLevelCount(), 2u);
    EXPECT_STREQ(TextOf(stream.TopLevelAt(0)), "one");
    EXPECT_STREQ(TextOf(stream.TopLevelAt(1)), "two");
    ASSERT_NE(NiKindCast<NiExtraData>(stream.TopLevelAt(0))->Next(), nullptr);
    EXPECT_EQ(stream.ObjectCount(), 3u);
}

TEST_F(NiStreamTest, TheLinkObserverSeesEveryObjectWithTheIdsItRead)
{
    NifBytes file;
    file.Header(2).Str("TestNamed").Str("n").U32(1).U32(0xFFFFFFFFu).U32(0).U32(2).U32(1).U32(7).StringExtra("t");
    file.U32(1).U32(0);
    std::vector<std::vector<uint32_t>> seen;
    std::vector<uint32_t> resolved;
    NiStream stream;
    // Links are noted in the order the record was read: extra data, controller, then children. The
    // value and the child count are plain numbers and don't appear.
    stream.SetLinkObserver([&](NiStream& s, uint32_t, NiObject*, const NiLinkRecord& links) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < links.Count(); ++i) {
            ids.push_back(links.At(i));
            resolved.push_back(s.IndexForLinkId(links.At(i)));
        }
        seen.push_back(ids);
    });
    ASSERT_TRUE(Load(stream, file.bytes));
    EXPECT_EQ(seen, (std::vector<std::vector<uint32_t>>{{1, 0xFFFFFFFFu, 1, 7}, {0xFFFFFFFFu}}));
    // The ids of both objects in one row, four from the first and one from the second. Id 7 lies
    // past the two records and gives kNoLink, just like the mark for no object.
    EXPECT_EQ(resolved, (std::vector<uint32_t>{1, NiStream::kNoLink, 1, NiStream::kNoLink, NiStream::kNoLink}));
}

TEST_F(NiStreamTest, ATextureIsRememberedOncePerStream)
{
    NiRefPtr<NiExtraData> first = new NiExtraData;
    NiRefPtr<NiExtraData> second = new NiExtraData;
    {
        NiStream stream;
        stream.RememberTexture("wood.bmp", first.Get());
        EXPECT_EQ(stream.RecallTexture("wood.bmp"), first.Get());
        EXPECT_EQ(stream.RecallTexture("WOOD.BMP"), nullptr);  // exact names
        // One reference belongs to the test and one to the stream. Remembering another object
        // under the same name gives the first one's reference back, and the stream's destructor
        // returns the last.
        EXPECT_EQ(first->RefCount(), 2u);
        stream.RememberTexture("wood.bmp", second.Get());
        EXPECT_EQ(stream.RecallTexture("wood.bmp"), second.Get());
        EXPECT_EQ(first->RefCount(), 1u);
        EXPECT_EQ(second->RefCount(), 2u);
    }
    EXPECT_EQ(second->RefCount(), 1u);
}

TEST_F(NiStreamTest, ImageFilesAreFoundBesideTheScene)
{
    // The scene is empty but has to be read from disk: the search takes its folder from the path
    // of the file the stream last read.
    const std::string scenePath = WriteFile("scenes/a.nif", NifBytes().Header(0).U32(0).bytes);
    const std::string beside = (dir / "scenes" / "wood.bmp").string();
    const std::string inFolder = (dir / "scenes" / "tex" / "stone.bmp").string();
    const std::string elsewhere = (dir / "other" / "brick.bmp").string();
    WriteFile("scenes/wood.bmp", {1});
    WriteFile("scenes/tex/stone.bmp", {1});
    WriteFile("other/brick.bmp", {1});
    WriteFile("cwd/leaf.bmp", {1});
    NiStream stream;
    ASSERT_TRUE(stream.ReadFile(scenePath.c_str()));

    struct Case {
        std::string name;
        bool found;
        std::string result;
    };
    // Each image lies in one place only, so each case can succeed through one step of the search
    // alone. The name is rewritten to the path that was found and stays as it was when nothing is
    // found. Backslashes from the scene are kept in the result, which the path check below must
    // accept.
    const Case cases[] = {
        {elsewhere, true, elsewhere},                                      // as given
        {"tex\\leaf.bmp", true, "leaf.bmp"},                                // by its name, here
        {"tex\\stone.bmp", true, (dir / "scenes").string() + "/tex\\stone.bmp"},  // scene folder + its folder
        {"tex\\wood.bmp", true, beside},                                    // scene folder
        {"tex\\missing.bmp", false, "tex\\missing.bmp"},
        {std::string(300, 'x') + ".bmp", false, std::string(300, 'x') + ".bmp"},  // too long to be a path
    };
    // The working directory belongs to the whole process and must be put back before the test
    // ends. The loop uses EXPECT and not ASSERT, since a failed ASSERT would return before the
    // line that restores it.
    const fs::path previous = fs::current_path();
    fs::current_path(dir / "cwd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        EXPECT_EQ(stream.ResolveFilePath(name), c.found);
        EXPECT_EQ(name, c.result);
        if (c.found) {
            EXPECT_TRUE(PlatPathExists(name));
        }
    }
    fs::current_path(previous);
}

namespace {

// Factories are plain functions and can't capture anything, so the object is passed through this
// pointer. It holds no reference: the test must keep the object alive and set the pointer before
// loading.
NiStringExtraData* g_pkSharedText = nullptr;

// Loads a text record but hands back one shared text in its place.
bool CreateSharedText(NiStream& stream, NiRefPtr<NiObject>& object)
{
    // The record has to be read in full even though its object is replaced, because the next
    // record starts where this one ends.
    if (!NiStream::CreateObject<NiStringExtraData>(stream, object)) {
        return false;
    }
    // Puts the shared text into the table entry of the record just read, so each link to that
    // record now leads to it.
    stream.ReplaceNewestObject(g_pkSharedText);
    return true;
}

}  // namespace

TEST_F(NiStreamTest, AClassMayHandBackASharedObjectInPlaceOfTheOneRead)
{
    NiRefPtr<NiStringExtraData> shared = new NiStringExtraData("shared");
    g_pkSharedText = shared.Get();
    NiStream::AddClassFactory("TestSharedText", &CreateSharedText);
    const uint32_t none = 0xFFFFFFFFu;
    NifBytes file;
    // Record 1 is reached in three ways: as a child of "a", as the extra data of "b" and as the
    // second top-level entry. Its size 8 is 4 length bytes plus the 4 characters of "read".
    file.Header(3)
        .Str("TestNamed").Str("a").U32(none).U32(none).U32(0).U32(1).U32(1)
        .Str("TestSharedText").U32(none).U32(8).Str("read")
        .Str("TestNamed").Str("b").U32(1).U32(none).U32(0).U32(0)
        .U32(3).U32(0).U32(1).U32(2);
    // Taken after the shared text was made, so that one is already counted and the number must be
    // the same again once the stream is gone.
    const uint32_t live = NiRefObject::LiveObjectCount();
    {
        NiStream stream;
        ASSERT_TRUE(Load(stream, file.bytes)) << NiStream::LastErrorText();
        const auto* a = NiKindCast<TestNamed>(stream.TopLevelAt(0));
        const auto* b = NiKindCast<TestNamed>(stream.TopLevelAt(2));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->children[0].Get(), shared.Get());
        EXPECT_EQ(b->ExtraDataHead(), shared.Get());
        EXPECT_EQ(stream.TopLevelAt(1), shared.Get());
        // The four references are the test's own, the child slot of "a", the extra-data link of
        // "b" and the top-level list.
        EXPECT_EQ(shared->RefCount(), 4u);
    }
    // The text that was read is gone with the stream's table.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
    EXPECT_EQ(shared->RefCount(), 1u);
    // The text dies with the local reference at the end of the test, so the global pointer must
    // not keep its address.
    g_pkSharedText = nullptr;
}
