/*
 * Checks how LoadNif finds a scene file, reads it and picks its root. A test describes a scene as
 * a tree of Part values, Build turns them into engine objects, SceneBytes streams those to bytes,
 * and WriteFile puts the bytes where the device registry will look. The loaded root is recognised
 * by the tag in its translation, and failures by the returned code, the error reporter's state and
 * the log text. The count of live engine objects is compared with the one taken in SetUp to show
 * what a load keeps and releases.
 */
#include "foundation/sceneload/BUtlLoadNif.h"

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/tests/NiTestClasses.h"
#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/tests/BUtlLogTestSupport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A scene-graph leaf of its own kind (not a node) that scene files can name.
class SceneLeaf : public NiAVObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
};
// With NiAVObject as its base, a leaf passes the cast to NiObjectNET and so can match the root
// name, but its cast to NiNode gives null.
NI_IMPLEMENT_TYPE_RECORD(SceneLeaf, NiAVObject)
NI_IMPLEMENT_STREAM_FACTORY(SceneLeaf)
NI_REGISTER_STREAM_CLASS(SceneLeaf)

namespace {

// Where COLRGRID.NIF (per platform, any language, folder "MINO") lives on the
// asset device; the game asks for ".\Assets\PC\ANY_LANG\MINO\COLRGRID.NIF".
const char* const kColrGridOnDisk = "Assets/PC/ANY_LANG/MINO/COLRGRID.NIF";

// One object of a test scene and what hangs below it. Every scene-graph object
// carries a tag in its translation's x, so the picked one shows where it came from.
struct Part {
    enum Kind {
        Node,       // a node
        Leaf,       // a scene-graph object that is no node
        Named,      // a named engine object outside the scene graph
        Nameless,   // an engine object that has no name at all
    } kind;
    const char* name = nullptr;  // null: unnamed
    // Stays 0 for the Named and Nameless kinds, which have no translation to carry it; the tables'
    // tagged parts count from 1.
    float tag = 0.0f;
    std::vector<Part> below;     // children of a node
};

Part N(const char* name, float tag, std::vector<Part> below = {}) { return {Part::Node, name, tag, std::move(below)}; }
Part L(const char* name, float tag) { return {Part::Leaf, name, tag, {}}; }
Part X(const char* name) { return {Part::Named, name, 0.0f, {}}; }
Part E() { return {Part::Nameless, nullptr, 0.0f, {}}; }

// Builds the part and, for a node, its children by recursion. The result is a counted handle, so
// the caller has to attach or keep it before the handle goes away.
NiRefPtr<NiObject> Build(const Part& part)
{
    switch (part.kind) {
    case Part::Node: {
        NiRefPtr<NiNode> node = new NiNode;
        node->AssignName(part.name);
        node->SetLocalTranslate(NiVec3(part.tag, 0.0f, 0.0f));
        for (const Part& child : part.below) {
            // The child's handle is a temporary that lasts to the end of this statement; after
            // that the parent's reference alone keeps the child alive. Only Node and Leaf parts
            // belong below a node, since the other two kinds are no NiAVObject and would cast to
            // null.
            node->AddChild(NiKindCast<NiAVObject>(Build(child).Get()));
        }
        // The returned handle takes its own reference from the raw pointer before the local one
        // lets go, so the count does not reach zero in between.
        return node.Get();
    }
    case Part::Leaf: {
        NiRefPtr<SceneLeaf> leaf = new SceneLeaf;
        leaf->AssignName(part.name);
        leaf->SetLocalTranslate(NiVec3(part.tag, 0.0f, 0.0f));
        return leaf.Get();
    }
    case Part::Named:
        return new TestNamed(part.name);
    case Part::Nameless:
        // Its text is the root name, which is no name.
        return new NiStringExtraData("Scene Root");
    }
    return nullptr;
}

// Writes the given parts as the top-level objects of one file, in order. The stream holds the
// built objects until it goes out of scope here, so a later live count sees none of them. An empty
// list still gives a readable scene, one without top-level objects.
std::vector<uint8_t> SceneBytes(const std::vector<Part>& tops)
{
    NiStream stream;
    for (const Part& top : tops) {
        stream.AddRoot(Build(top).Get());
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(stream.WriteToMemory(buffer, size));
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

// Relative paths start at the working folder, so call this only after SetUp has moved into the run
// folder. The file is closed on return, and a load that follows sees all its bytes.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Keeps "no root" (nullopt) apart from a root whose tag is 0.
std::optional<float> TagOf(const NiRefPtr<NiNode>& node)
{
    return node ? std::optional<float>(node->LocalTranslate().x) : std::nullopt;
}

}  // namespace

// A run folder (the working folder, holding "Assets" and "_LOG") with the
// engine's classes registered and a device registry of its own.
class LoadNifRun : public LogRunTest {
protected:
    void SetUp() override
    {
        // The base class goes first: it moves into the run folder.
        LogRunTest::SetUp();
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        // Taken after the classes are registered, so that objects which registration might create
        // belong to the baseline and are not mistaken for leaks of a load.
        m_liveAtStart = NiRefObject::LiveObjectCount();
    }

    void TearDown() override
    {
        m_manager.reset();
        // The one-argument LoadNif works through the process-wide registry; it is dropped here so
        // that the next test does not inherit it.
        DestroyDeviceManager();
        LogRunTest::TearDown();
    }

    // The registry is made after SetUp has moved into the run folder.
    BUtlDeviceManager& Devices()
    {
        if (!m_manager) {
            m_manager = std::make_unique<BUtlDeviceManager>();
        }
        return *m_manager;
    }

    // Searches the whole log for the text as a plain substring, so it tells neither how often nor
    // in what order lines were written.
    bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    std::unique_ptr<BUtlDeviceManager> m_manager;
    uint32_t m_liveAtStart = 0;
};

// ---- Picking the root ------------------------------------------------------------

struct PickCase {
    const char* what;
    std::vector<Part> tops;
    bool searchBelow;
    std::optional<float> picked;  // the tag of the root; nullopt: none
    uint32_t code;
    // Counts the root itself: in "the root keeps its tree" the root, B and C make 3, while Other
    // and A are released with the stream.
    uint32_t liveAfter;           // objects the root keeps alive
};
// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// struct's raw bytes.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.what; }

class LoadNifPick : public LoadNifRun, public ::testing::WithParamInterface<PickCase> {};

TEST_P(LoadNifPick, PicksTheRootByItsName)
{
    const PickCase& c = GetParam();
    WriteFile(kColrGridOnDisk, SceneBytes(c.tops));

    NiRefPtr<NiNode> root;
    EXPECT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF, nullptr, c.searchBelow).Value(), c.code);

    EXPECT_EQ(TagOf(root), c.picked);
    // A scene without a usable root is only a soft error; fatal is kept for files that do not
    // load.
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    if (c.code == VxErr::NoError) {
        // ASSERT, because the lines below go through the pointer.
        ASSERT_TRUE(root);
        EXPECT_STREQ(root->Name(), "Scene Root");
        // The stream and the rest of the file are gone: the caller holds the only
        // reference, and a root found below the top level has left its parent.
        EXPECT_EQ(root->RefCount(), 1u);
        EXPECT_EQ(root->Parent(), nullptr);
        EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
    } else {
        EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::CannotFindNode);
        EXPECT_TRUE(LogHas("### SOFT ERR: VXC Err: Unable to find node : 'Scene Root'")) << LogText();
    }
    // With the root still held, exactly its own tree may be alive; once it is let go, the count
    // has to be back at the start.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), m_liveAtStart + c.liveAfter);
    root = nullptr;
    EXPECT_EQ(NiRefObject::LiveObjectCount(), m_liveAtStart);
}

constexpr uint32_t kOk = VxErr::NoError;
constexpr uint32_t kNoNode = VxErr::CannotFindNode;

// Two rows need tracing. In "depth first, children in order" the search enters A, then B, and
// meets tag 4 before it returns to Level's second child, tag 5. In "a leaf below passes on" the
// search in One ends at the leaf with tag 2; its cast to NiNode gives null, so the loop moves on
// to Two and picks 5, and the node with tag 3 is never reached.
const PickCase kPickCases[] = {
    {"only the root", {N("Scene Root", 1)}, false, 1.0f, kOk, 1},
    {"root after others", {N("Camera", 1), E(), X("Lights"), N("Scene Root", 4)}, false, 4.0f, kOk, 1},
    {"the first of two roots", {N("Other", 1), N("Scene Root", 2), N("Scene Root", 3)}, false, 2.0f, kOk, 1},
    {"case counts", {N("scene root", 1), N("SCENE ROOT", 2), N("Scene Root", 3)}, false, 3.0f, kOk, 1},
    {"after unnamed objects", {N(nullptr, 1), E(), N("Scene Root", 3)}, false, 3.0f, kOk, 1},
    {"the root keeps its tree", {N("Other", 1, {N("A", 2)}), N("Scene Root", 3, {N("B", 4, {L("C", 5)})})}, false,
     3.0f, kOk, 3},
    {"the whole text counts", {N("Scene Root ", 1), N(" Scene Root", 2), N("Scene", 3), N("Scene Root2", 4)}, false,
     std::nullopt, kNoNode, 0},
    {"no top-level objects", {}, false, std::nullopt, kNoNode, 0},
    // The first object of the name decides, node or not.
    {"a named object that is no node", {X("Scene Root"), N("Scene Root", 2)}, false, std::nullopt, kNoNode, 0},
    {"a leaf that is no node", {L("Scene Root", 1), N("Scene Root", 2)}, true, std::nullopt, kNoNode, 0},
    // Below the top level only when asked.
    {"below the top level, not asked", {N("Level", 1, {N("Scene Root", 2)})}, false, std::nullopt, kNoNode, 0},
    {"below the top level", {E(), N("Level", 1, {N("Props", 2), N("Scene Root", 3, {N("X", 4)})})}, true, 3.0f, kOk,
     2},
    {"the top level before any depth", {N("Level", 1, {N("Scene Root", 2)}), N("Scene Root", 3)}, true, 3.0f, kOk,
     1},
    {"depth first, children in order",
     {N("Level", 1, {N("A", 2, {N("B", 3, {N("Scene Root", 4)})}), N("Scene Root", 5)})}, true, 4.0f, kOk, 1},
    {"top-level nodes in order", {N("One", 1), N("Two", 2, {N("Scene Root", 3)}), N("Three", 4, {N("Scene Root", 5)})},
     true, 3.0f, kOk, 1},
    // A leaf found first in one top-level node passes the search on to the next.
    {"a leaf below passes on", {N("One", 1, {L("Scene Root", 2), N("Scene Root", 3)}), N("Two", 4, {N("Scene Root", 5)})},
     true, 5.0f, kOk, 1},
    {"nothing below either", {N("One", 1, {N("Two", 2, {L("Scene Root", 3)})})}, true, std::nullopt, kNoNode, 0},
};

INSTANTIATE_TEST_SUITE_P(Scenes, LoadNifPick, ::testing::ValuesIn(kPickCases),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "case
                             // counts" becomes "case_counts". Names must also differ within the
                             // suite: two descriptions that differ only in punctuation would
                             // clash.
                             std::string name = info.param.what;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

TEST_F(LoadNifRun, TheRootNameComesFromTheAssetRecord)
{
    const BUtlSceneAsset asset(g_folderMENUS, "ROOTS", ".NIF", "Menu Root", 1, 1);
    // The node named "Scene Root" comes first as a decoy; a loader with that name built in would
    // return tag 1.
    WriteFile("Assets/PC/ENGLISH/MENUS/ROOTS.NIF", SceneBytes({N("Scene Root", 1), N("Menu Root", 2)}));

    NiRefPtr<NiNode> root;
    ASSERT_EQ(LoadNif(Devices(), root, asset).Value(), VxErr::NoError);
    EXPECT_EQ(TagOf(root), 2.0f);
}

// The one failure that changes the caller's handle: outNode is assigned the failed cast, which is
// null, and the node it held before is released, as the live count shows.
TEST_F(LoadNifRun, ANamedObjectThatIsNoNodeEmptiesTheCallersRoot)
{
    WriteFile(kColrGridOnDisk, SceneBytes({X("Scene Root"), N("Scene Root", 2)}));
    NiRefPtr<NiNode> root = new NiNode;

    EXPECT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF).Value(), VxErr::CannotFindNode);
    EXPECT_FALSE(root);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), m_liveAtStart);
}

// Neither the top level nor the search below has the name, so outNode is never assigned.
TEST_F(LoadNifRun, AMissingRootLeavesTheCallersRootAlone)
{
    WriteFile(kColrGridOnDisk, SceneBytes({N("Other", 1)}));
    NiRefPtr<NiNode> kept = new NiNode;
    NiRefPtr<NiNode> root = kept;

    EXPECT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF, nullptr, true).Value(), VxErr::CannotFindNode);
    EXPECT_EQ(root, kept);
    // Two references are kept and root; a third would mean that the call had held on to the node.
    EXPECT_EQ(kept->RefCount(), 2u);
}

TEST_F(LoadNifRun, ALoadReplacesTheCallersEarlierRoot)
{
    WriteFile(kColrGridOnDisk, SceneBytes({N("Scene Root", 1)}));
    // Held by this handle alone, so the assignment inside LoadNif destroys it.
    NiRefPtr<NiNode> root = new NiNode;

    ASSERT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF).Value(), VxErr::NoError);
    EXPECT_EQ(TagOf(root), 1.0f);
    // The earlier root was released.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), m_liveAtStart + 1);
}

// ---- Finding the file ---------------------------------------------------------------

class LoadNifFileCase : public LoadNifRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadNifFileCase, TheFileIsFoundWhateverTheCaseOfItsNameOnDisk)
{
    // The asset asks for the upper-case path throughout. Where the file system tells case apart,
    // the lower-case and mixed-case names can be found only by a search that ignores case.
    WriteFile(GetParam(), SceneBytes({N("Other", 1), N("Scene Root", 2)}));

    NiRefPtr<NiNode> root;
    ASSERT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF).Value(), VxErr::NoError);
    EXPECT_EQ(TagOf(root), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(OnDisk, LoadNifFileCase,
                         ::testing::Values("Assets/PC/ANY_LANG/MINO/COLRGRID.NIF",
                                           "assets/pc/any_lang/mino/colrgrid.nif",
                                           "ASSETS/Pc/Any_Lang/Mino/ColrGrid.Nif"));

TEST_F(LoadNifRun, AFileMissingOnTheAssetDeviceIsReadFromTheFallbackRoot)
{
    // The fallback root takes the place of the asset device's root, giving
    // .\Disc\PC\ANY_LANG\MINO\COLRGRID.NIF. The file is written in lower case, root folder
    // included, so the search has to ignore case here too.
    Devices().GetFallbackDevice()->SetRoot(".\\Disc\\");
    WriteFile("disc/pc/any_lang/mino/colrgrid.nif", SceneBytes({N("Scene Root", 1)}));

    NiRefPtr<NiNode> root;
    ASSERT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF).Value(), VxErr::NoError);
    EXPECT_EQ(TagOf(root), 1.0f);
}

// LoadNif returns LocateFile's code without a report of its own, so the soft error seen here was
// raised during the lookup. Its path is the one below the fallback root, not the one on the asset
// device.
TEST_F(LoadNifRun, AMissingFileIsASoftErrorNamingTheFullPath)
{
    Devices().GetFallbackDevice()->SetRoot(".\\Disc\\");
    NiRefPtr<NiNode> kept = new NiNode;
    NiRefPtr<NiNode> root = kept;

    EXPECT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF).Value(), VxErr::FileNotFound);
    EXPECT_EQ(root, kept);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::FileNotFound);
    EXPECT_TRUE(LogHas("### SOFT ERR: File .\\Disc\\PC\\ANY_LANG\\MINO\\COLRGRID.NIF not found")) << LogText();
    // A soft error is logged without a message box; the fatal one for a bad file shows exactly
    // one.
    EXPECT_TRUE(m_boxes.empty());
}

// ---- Files that do not load -----------------------------------------------------

struct BadFileCase {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    // A function, so that the bytes are made when the test runs, after SetUp has registered the
    // engine's classes; a stored vector would be filled during static initialisation.
    std::vector<uint8_t> (*bytes)();
    const char* reason;  // the stream's reason, as logged
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.what; }

class LoadNifBadFile : public LoadNifRun, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(LoadNifBadFile, IsAFatalErrorNamingThePathWithTheStreamsReasonLogged)
{
    const BadFileCase& c = GetParam();
    WriteFile(kColrGridOnDisk, c.bytes());
    NiRefPtr<NiNode> kept = new NiNode;
    NiRefPtr<NiNode> root = kept;
    // Counted with the caller's node already alive, so an equal count after the call means that
    // objects built before the read failed were all released.
    const uint32_t live = NiRefObject::LiveObjectCount();

    // The search below the top level is asked for but never starts, because the failed read
    // returns first.
    EXPECT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF, nullptr, true).Value(), VxErr::FileNotFound);

    EXPECT_EQ(root, kept);
    EXPECT_EQ(kept->RefCount(), 2u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::FileNotFound);
    EXPECT_STREQ(GetErrorReporter()->MessageText(), "File .\\Assets\\PC\\ANY_LANG\\MINO\\COLRGRID.NIF not found");
    EXPECT_EQ(m_boxes.size(), 1u);
    // The line break after the reason makes the match run to the end of the log line, so a longer
    // reason would fail.
    EXPECT_TRUE(LogHas(std::string("*Unable to load scene .\\Assets\\PC\\ANY_LANG\\MINO\\COLRGRID.NIF: ") + c.reason +
                       "\n"))
        << LogText();
}

// Other is written first, which makes it record 0 in the expected messages, and the top-level list
// has two entries.
std::vector<uint8_t> ValidScene() { return SceneBytes({N("Other", 1), N("Scene Root", 2, {N("Child", 3)})}); }

std::vector<uint8_t> Cut(size_t keep)
{
    std::vector<uint8_t> bytes = ValidScene();
    // The limit matters because resize would otherwise pad a larger size with zero bytes instead
    // of cutting.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// The cuts follow the file's layout: 20 bytes end inside the header, a third of the file ends
// inside record 0, and leaving off just the last byte damages the top-level list at the end, whose
// 2 entries then no longer fit. In the last row the child count 0x7FFFFFFF is the 2147483647 of
// the message.
const BadFileCase kBadFiles[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }, "is not a NIF file"},
    {"not_a_scene", [] { return NifBytes().Line("[SYSTEM]").Line("MOVIES=1").bytes; }, "is not a NIF file"},
    {"cut_in_the_header", [] { return Cut(20); }, "is not a NIF file"},
    {"cut_in_the_first_record", [] { return Cut(ValidScene().size() / 3); },
     "record 0 (NiNode): the file ends inside the record"},
    {"cut_in_the_top_level_list", [] { return Cut(ValidScene().size() - 1); },
     "top-level list: 2 top-level objects are more than the file holds"},
    {"unknown_class", [] { return NifBytes().Header(1).Str("NiNoSuchThing").U32(0).bytes; },
     "cannot find create function NiNoSuchThing"},
    {"count_beyond_the_file",
     [] {
         // A named object claiming more children than the file could hold.
         return NifBytes().Header(1).Str("TestNamed").Str("Scene Root").U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U32(0)
             .U32(0x7FFFFFFFu).bytes;
     },
     "record 0 (TestNamed): 2147483647 children are more than the file holds"},
};

INSTANTIATE_TEST_SUITE_P(Files, LoadNifBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.what); });

TEST_F(LoadNifRun, AFolderInPlaceOfTheFileDoesNotLoad)
{
    fs::create_directories(kColrGridOnDisk);
    NiRefPtr<NiNode> root;

    // The lookup accepts the folder's name and the read then fails, which is why this is a fatal
    // error and not the soft one of a missing file.
    EXPECT_EQ(LoadNif(Devices(), root, g_assetCOLRGRID_NIF).Value(), VxErr::FileNotFound);
    EXPECT_FALSE(root);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
}

// ---- Through the process-wide registry --------------------------------------------

TEST_F(LoadNifRun, TheShortFormGivesTheRootOrNull)
{
    WriteFile("assets/any_plat/any_lang/mino/minoall.nif", SceneBytes({N("Mino", 1), N("Scene Root", 2)}));
    WriteFile("assets/any_plat/any_lang/mino/eyeall.nif", SceneBytes({N("Eye", 1, {N("Scene Root", 2)})}));

    // The returned handle is a temporary, so this root is released at the end of the statement.
    EXPECT_EQ(TagOf(LoadNif(g_assetMINOALL_NIF)), 2.0f);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());

    // Top level only.
    EXPECT_FALSE(LoadNif(g_assetEYEALL_NIF));
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::CannotFindNode);

    // No file was written for this asset. The soft code changes from CannotFindNode to
    // FileNotFound, so the reporter gives the latest one.
    EXPECT_FALSE(LoadNif(g_assetLP_EYE_NIF));
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::FileNotFound);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), m_liveAtStart);
}
