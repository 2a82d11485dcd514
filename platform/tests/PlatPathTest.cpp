/*
 * Builds a small lower-case folder tree in a temporary place and reaches into it with game paths
 * that use backslashes and other letter case. The path calls must find what exists whatever its
 * case, keep the spelling of a name that does not exist yet, and apply the same lookup when
 * creating, renaming and removing.
 */
#include "platform/PlatPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class PlatPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array, not a pointer to the literal, because mkdtemp writes into it.
        char tmpl[] = "/tmp/vxpathXXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "assets" / "pc" / "any_lang" / "forstwld");
        std::ofstream(root / "assets" / "pc" / "any_lang" / "forstwld" / "forstwld.nif") << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(PlatPathTest, BackslashesBecomeSlashes)
{
    EXPECT_EQ(PlatSlashes(".\\Assets\\PC\\X.NIF"), "./Assets/PC/X.NIF");
    EXPECT_EQ(PlatSlashes("plain/path"), "plain/path");
}

TEST_F(PlatPathTest, GamePathFindsFileOfAnyCase)
{
    const std::string game = root.string() + "\\Assets\\PC\\ANY_LANG\\FORSTWLD\\FORSTWLD.NIF";
    EXPECT_EQ(PlatNativePath(game), (root / "assets/pc/any_lang/forstwld/forstwld.nif").string());
    EXPECT_TRUE(PlatFileExists(game));
    FILE* f = PlatFopen(game, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

TEST_F(PlatPathTest, NewFileKeepsItsNameInAFolderFoundByCase)
{
    // ASSETS and PC take the case they have on disk; NEW.DAT matches nothing and stays as given.
    const std::string game = root.string() + "\\ASSETS\\PC\\NEW.DAT";
    EXPECT_EQ(PlatNativePath(game), (root / "assets/pc/NEW.DAT").string());
    EXPECT_FALSE(PlatFileExists(game));
}

TEST_F(PlatPathTest, FoldersAndRename)
{
    EXPECT_TRUE(PlatCreateDirectory(root.string() + "/Save"));
    EXPECT_TRUE(PlatCreateDirectory(root.string() + "/SAVE"));  // exists already, by case
    EXPECT_TRUE(PlatIsDirectory(root.string() + "\\save"));
    std::ofstream(root / "Save" / "a.tmp") << "new";
    std::ofstream(root / "Save" / "a.dat") << "old";
    // Both names are matched by case, so the existing a.dat is replaced rather than joined by an
    // A.DAT.
    EXPECT_TRUE(PlatRenameFile(root.string() + "/SAVE/A.TMP", root.string() + "/SAVE/A.DAT"));
    std::ifstream in(root / "Save" / "a.dat");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "new");
    EXPECT_GT(PlatFreeDiskBytes(root.string()), 0u);
    EXPECT_TRUE(PlatRemoveFile(root.string() + "/save/a.dat"));
    EXPECT_FALSE(PlatRemoveFile(root.string() + "/save/a.dat"));
}
