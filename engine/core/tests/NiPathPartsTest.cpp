/*
 * Exercises the splitting of a path into drive, directory, file name and extension, and its
 * composition with an optional subdirectory in between. Either separator is accepted and kept as
 * written, while a missing one is added as a backslash. Composition fails and leaves an empty
 * string when the result does not fit the path limit. The last test opens a composed path with
 * mixed separators on a real disk.
 */
#include "engine/core/NiPathParts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/NiDiskStream.h"

TEST(NiPathPartsTest, SplitsWithEitherSeparatorAndComposesBack)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
        const char* fileName;
        const char* extension;
    };
    // The directory keeps its closing separator, and the extension starts at the last dot of the
    // file name: "scene.z.nif" splits into "scene.z" and ".nif". The dot in "a.b/c" belongs to the
    // directory, so that file has no extension.
    const Case cases[] = {
        {".\\Assets\\PC\\MINOALL.NIF", "", ".\\Assets\\PC\\", "MINOALL", ".NIF"},
        {"/tmp/x/scene.z.nif", "", "/tmp/x/", "scene.z", ".nif"},
        {"D:\\scenes\\wood.bmp", "D:", "\\scenes\\", "wood", ".bmp"},
        {"data/tex\\wood", "", "data/tex\\", "wood", ""},
        {"wood.bmp", "", "", "wood", ".bmp"},
        {"a.b/c", "", "a.b/", "c", ""},
        {"dir/", "", "dir/", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NiPathParts parts(c.path);
        EXPECT_STREQ(parts.Drive(), c.drive);
        EXPECT_STREQ(parts.Directory(), c.directory);
        EXPECT_STREQ(parts.FileName(), c.fileName);
        EXPECT_STREQ(parts.Extension(), c.extension);
        // Parsing leaves the subdirectory empty, which is why Compose below can give back the very
        // same path.
        EXPECT_STREQ(parts.SubDirectory(), "");
        char joined[NiPathParts::kMaxPath];
        EXPECT_TRUE(parts.Compose(joined));
        EXPECT_STREQ(joined, c.path);
    }
}

TEST(NiPathPartsTest, ComposeWithAndWithoutASubDirectory)
{
    struct Case {
        const char* drive;
        const char* directory;
        const char* subDirectory;
        const char* fileName;
        const char* extension;
        const char* expected;
    };
    // A closing separator of either kind is not doubled: "data/" with "tex" gives "data/tex". An
    // extension set without its dot gets one, so "bmp" ends up as ".bmp", while an empty extension
    // adds no dot.
    const Case cases[] = {
        {"", "data", "tex", "wood", ".bmp", "data\\tex\\wood.bmp"},
        {"", "data\\", "tex", "wood", ".bmp", "data\\tex\\wood.bmp"},
        {"", "data/", "tex", "wood", ".bmp", "data/tex\\wood.bmp"},
        {"", "data/", "tex/", "wood", ".bmp", "data/tex/wood.bmp"},
        {"", "", "tex", "wood", ".bmp", "tex\\wood.bmp"},
        {"", "data", "", "wood", "bmp", "data\\wood.bmp"},
        {"D:", "\\scenes", "", "wood", ".bmp", "D:\\scenes\\wood.bmp"},
        {"", "", "", "wood", "", "wood"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        NiPathParts parts("");
        parts.SetDrive(c.drive);
        parts.SetDirectory(c.directory);
        parts.SetSubDirectory(c.subDirectory);
        parts.SetFileName(c.fileName);
        parts.SetExtension(c.extension);
        char joined[NiPathParts::kMaxPath];
        ASSERT_TRUE(parts.Compose(joined));
        EXPECT_STREQ(joined, c.expected);
    }
}

TEST(NiPathPartsTest, APathTooLongForTheLimitIsRefused)
{
    NiPathParts parts("");
    parts.SetDirectory(std::string(250, 'd').c_str());
    parts.SetFileName("name");
    char joined[NiPathParts::kMaxPath];
    EXPECT_TRUE(parts.Compose(joined));  // 250 + '\' + 4 = 255 characters
    parts.SetSubDirectory("sub");        // 250 + "\sub\" + 4 = 259 characters: the longest that fits
    EXPECT_TRUE(parts.Compose(joined));
    parts.SetSubDirectory("subd");       // 260 characters: no room left for the terminator
    // Filled in first, so that the empty string checked below must come from the refused call.
    joined[0] = 'x';
    EXPECT_FALSE(parts.Compose(joined));
    EXPECT_STREQ(joined, "");
    // A part longer than its buffer is cut to it.
    parts.SetFileName(std::string(400, 'n').c_str());
    EXPECT_EQ(std::string(parts.FileName()).size(), NiPathParts::kPartBytes - 1);
}

TEST(NiPathPartsTest, AComposedPathWithMixedSeparatorsOpens)
{
    char tmpl[] = "/tmp/vxpathpartsXXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    const std::filesystem::path root = mkdtemp(tmpl);
    std::filesystem::create_directories(root / "Assets" / "tex");
    // The names on disk differ in case from the composed path, so opening it needs a lookup that
    // ignores case as well as one that takes both separators. The temporary stream closes at the
    // end of this statement, so the two bytes are written before the read.
    std::ofstream(root / "Assets" / "tex" / "WOOD.BMP") << "BM";
    // No scene.nif exists; the path only supplies the directory, and its name and extension are
    // replaced below.
    NiPathParts parts((root.string() + "/Assets/scene.nif").c_str());
    parts.SetSubDirectory("TEX");
    parts.SetFileName("wood");
    parts.SetExtension(".bmp");
    char joined[NiPathParts::kMaxPath];
    ASSERT_TRUE(parts.Compose(joined));
    EXPECT_EQ(std::string(joined), root.string() + "/Assets/TEX\\wood.bmp");
    NiDiskStream stream(joined, NiDiskStream::kRead, 16);
    EXPECT_TRUE(stream.IsOk());
    char magic[2] = {};
    EXPECT_EQ(stream.Read(magic, 2), 2u);
    EXPECT_EQ(magic[0], 'B');
    std::filesystem::remove_all(root);
}
