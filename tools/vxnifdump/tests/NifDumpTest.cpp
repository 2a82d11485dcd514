/*
 * Compares the dump's whole text with what small files must give: one saved from live objects, one
 * laid out field by field in an old format, and one that breaks off. Each test writes its bytes to
 * a file in the fixture's folder and passes DumpSceneFile two string streams, so listing and
 * errors are checked apart.
 */
#include "tools/vxnifdump/NifDump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

class NifDumpTest : public ::testing::Test {
protected:
    void SetUp() override { NiRegisterCoreClasses(); }

    TestFolder folder;
};

}  // namespace

TEST_F(NifDumpTest, ListsObjectsClassesNamesAndLinks)
{
    NiRefPtr<TestNamed> root = new TestNamed("board", 1);
    NiRefPtr<TestNamed> cell = new TestNamed("cell", 2);
    // The same child twice with a null between them: the listing must repeat [3] and keep "none"
    // in its place, while the cell itself still gets a single line.
    root->children = {cell.Get(), nullptr, cell.Get()};
    root->ReplaceExtraData(new NiStringExtraData("speed=3"));
    auto* spin = new TestController;
    // This makes a link each way: the root's line shows [2] and the controller's line shows [0].
    spin->BindTarget(root.Get());
    const std::string path = folder.Write("board.nif", SaveToBytes({root.Get(), cell.Get()}));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(DumpSceneFile(path.c_str(), out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), path + "\n"
                             "version 4.0.0.2, 4 objects, 2 top-level\n"
                             "[0] TestNamed \"board\" -> [1] [2] [3] none [3]\n"
                             "[1] NiStringExtraData -> none\n"
                             "[2] TestController -> none [0]\n"
                             "[3] TestNamed \"cell\" -> none none\n"
                             "top-level: [0] [3]\n");
}

TEST_F(NifDumpTest, OldFilesShowTheirLinksAsFilePositions)
{
    NifBytes file;
    // Objects here go by the ids 40 and 50. The first one's two children are 50, which resolves to
    // [1], and 99, which no object has and which must print as "99?".
    file.OldHeader("3.3.0.5")
        .Str("Top Level Object").Str("TestNamed").U32(40).Str("a").U32(0).U32(0).U32(0).U32(2).U32(50).U32(99)
        .Str("TestNamed").U32(50).U32(0).U32(0xFFFFFFFFu).U32(0).U32(0).U32(0)
        .Str("End Of File");
    const std::string path = folder.Write("old.nif", file.bytes);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(DumpSceneFile(path.c_str(), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), path + "\n"
                             "version 3.3.0.5, 2 objects, 1 top-level\n"
                             "[0] TestNamed \"a\" -> none none [1] 99?\n"
                             "[1] TestNamed -> none none\n"
                             "top-level: [0]\n");
}

TEST_F(NifDumpTest, AFileThatDoesNotLoadReportsItsError)
{
    NifBytes file;
    // The record announces 40000 weights and the file ends there, so the load must fail and leave
    // out empty.
    file.Header(1).Str("NiVertWeightsExtraData").U32(0xFFFFFFFFu).U32(0).U16(40000);
    const std::string path = folder.Write("bad.nif", file.bytes);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(DumpSceneFile(path.c_str(), out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), path + ": error 6: record 0 (NiVertWeightsExtraData): 40000 weights are more than the file "
                                "holds (this build reads versions 3.3.0.4 to 4.0.0.2)\n");
}
