/*
 * Checks BUtlConfigFile, which parses chapters and KEY=value lines into sorted maps and also keeps
 * an ordered list of chapter lines and "!" lines. Parse feeds a text through a real file, and the
 * tests then use the typed getters, the iterators or the list. Found values are converted without
 * checks, and missing ones give the default and a warning in the log. FormatText and
 * WriteConfigFile go the other way and use the list for the order, so the last tests parse that
 * output again and compare.
 */
#include "foundation/BUtlConfigFile.h"

#include "foundation/BUtlFile.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "foundation/tests/RecordFileTestSupport.h"

#include <string>
#include <vector>

namespace {

// Adds the parsing and listing helpers to the log test fixture. The file "X" is overwritten by
// each Parse, and its name appears in the reported error locations.
class ConfigFileTest : public LogRunTest {
protected:
    // Writes the text as the file "X" and parses it.
    void Parse(const std::string& text, BUtlConfigFile& config)
    {
        WriteFileBytes(m_folder / "X", text);
        BUtlFile file(4096);
        ASSERT_EQ(file.Open(BUtlString("X"), BUtlOpenMode::Read), VxErr::NoError);
        // A start value that is no success shows that Read sets the code even when nothing goes
        // wrong.
        BUtlErrorCode code(0xDEAD);
        config.Read(code, file);
        EXPECT_EQ(code, VxErr::NoError);
        file.Close();
    }

    // Walks the map, not the line list, so the names come sorted and chapters without keys are
    // absent.
    std::vector<std::string> Chapters(const BUtlConfigFile& config)
    {
        std::vector<std::string> names;
        BUtlConfigFile::ChapterIterator it;
        BUtlString name;
        for (bool more = config.GetFirstChapter(it, name); more; more = config.GetNextChapter(it, name)) {
            names.push_back(name.Std());
        }
        return names;
    }
};

// Blanks around names, keys and values are trimmed, the first "=" splits a line, and names compare
// with case. Keys in front of any chapter line belong to the chapter with the empty name. A
// chapter that appears twice is one chapter, and a repeated key keeps its last value.
TEST_F(ConfigFileTest, LinesTable)
{
    struct Case {
        const char* text;
        const char* chapter;
        const char* key;
        const char* value;  // null: the key is absent
    };
    const Case cases[] = {
        {"[SYSTEM]\r\nMOVIES = TRUE\r\n", "SYSTEM", "MOVIES", "TRUE"},
        {"  [  SYSTEM  ]  \r\n  MOVIES=TRUE\r\n", "SYSTEM", "MOVIES", "TRUE"},
        // Without its closing bracket the line loses its last character.
        {"[SYSTEM\r\nMOVIES=TRUE\r\n", "SYSTE", "MOVIES", "TRUE"},
        {"[SYSTEM\r\nMOVIES=TRUE\r\n", "SYSTEM", "MOVIES", nullptr},
        {"[A]\r\nKEY=A=B\r\n", "A", "KEY", "A=B"},
        {"[A]\r\n=x\r\n", "A", "", "x"},
        {"[A]\r\nKEY=\r\n", "A", "KEY", ""},
        {"[A]\r\n  KEY  =  two words  \r\n", "A", "KEY", "two words"},
        {"KEY=1\r\n[A]\r\nB=2\r\n", "", "KEY", "1"},
        {"[Sound]\r\nK=1\r\n", "Sound", "K", "1"},
        {"[Sound]\r\nK=1\r\n", "SOUND", "K", nullptr},
        {"[A]\r\nK=1\r\nK=2\r\n", "A", "K", "2"},
        {"[A]\r\nK=1\r\n[B]\r\nL=2\r\n[A]\r\nM=3\r\n", "A", "K", "1"},
        {"[A]\r\nK=1\r\n[B]\r\nL=2\r\n[A]\r\nM=3\r\n", "A", "M", "3"},
        // A last line without its CR LF still counts.
        {"[A]\r\nK=9", "A", "K", "9"},
    };
    for (const Case& c : cases) {
        BUtlConfigFile config;
        Parse(c.text, config);
        SCOPED_TRACE(c.text);
        if (c.value == nullptr) {
            EXPECT_FALSE(config.HasKey(c.key, c.chapter));
        } else {
            // Checked first, because GetString would answer "default" for a missing key and hide
            // the reason for the mismatch.
            ASSERT_TRUE(config.HasKey(c.key, c.chapter));
            EXPECT_EQ(config.GetString(c.key, c.chapter, "default").Std(), c.value);
        }
    }
}

// A default stands in only for a missing key, not for a value that makes no sense: "abc" gives 0
// and not 5, and "12abc" gives 12.
TEST_F(ConfigFileTest, TypedGettersConvertWithoutChecks)
{
    BUtlConfigFile config;
    Parse("[V]\r\nt1=TRUE\r\nt2=true\r\nt3=True\r\nf1=1\r\nf2=yes\r\nf3=FALSE\r\n"
          "i1=12abc\r\ni2=abc\r\ni3=-7\r\nr1=1.5\r\nr2=x\r\n",
          config);
    for (const char* key : {"t1", "t2", "t3"}) {
        EXPECT_TRUE(config.GetBool(key, "V", false)) << key;
    }
    // Only the word TRUE, in any case, is true. Even "1" and "yes" are false, although the default
    // passed is true.
    for (const char* key : {"f1", "f2", "f3"}) {
        EXPECT_FALSE(config.GetBool(key, "V", true)) << key;
    }
    EXPECT_EQ(config.GetInt("i1", "V", 5), 12);
    EXPECT_EQ(config.GetInt("i2", "V", 5), 0);
    EXPECT_EQ(config.GetInt("i3", "V", 5), -7);
    EXPECT_FLOAT_EQ(config.GetFloat("r1", "V", 9.0f), 1.5f);
    EXPECT_FLOAT_EQ(config.GetFloat("r2", "V", 9.0f), 0.0f);
    // Found keys never warn.
    EXPECT_EQ(CountOf(LogText(), "config warning"), 0);

    EXPECT_TRUE(config.GetBool("nope", "V", true));
    EXPECT_EQ(config.GetInt("nope", "V", 42), 42);
    EXPECT_FLOAT_EQ(config.GetFloat("i1", "W", 2.5f), 2.5f);
    EXPECT_EQ(config.GetString("nope", "V", "dflt").Std(), "dflt");
    const std::string log = LogText();
    // Bool, int and string each warned once for V:nope. A missing chapter warns just like a
    // missing key, with the chapter named first.
    EXPECT_EQ(CountOf(log, "config warning: value V:nope not found\n"), 3);
    EXPECT_EQ(CountOf(log, "config warning: value W:i1 not found\n"), 1);
}

TEST_F(ConfigFileTest, IntListsCutAtEveryComma)
{
    BUtlConfigFile config;
    Parse("[L]\r\na=1,2,,4\r\nb=\r\nc=7\r\nd=3, 5 ,x\r\n", config);
    // The old content must disappear, as each call replaces the list instead of adding to it.
    std::vector<int32_t> list = {99, 98};
    config.GetIntList("a", "L", list);
    // The gap between two commas counts as an item and becomes 0, which keeps the later items at
    // their places.
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 0, 4}));
    config.GetIntList("b", "L", list);
    // A key with an empty value is one empty item, so the list is {0}. Only a missing key gives an
    // empty list.
    EXPECT_EQ(list, (std::vector<int32_t>{0}));
    config.GetIntList("c", "L", list);
    EXPECT_EQ(list, (std::vector<int32_t>{7}));
    config.GetIntList("d", "L", list);
    EXPECT_EQ(list, (std::vector<int32_t>{3, 5, 0}));
    config.GetIntList("missing", "L", list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CountOf(LogText(), "config warning: value L:missing not found\n"), 1);
}

// The value holds decimal numbers divided by colons: one for the 32-bit field, two for the 16-bit
// fields and eight for the bytes.
TEST_F(ConfigFileTest, GuidFromElevenNumbers)
{
    BUtlConfigFile config;
    Parse("[P]\r\nGUID=2757121064:14699:9527:27:93:56:24:54:11:170:221\r\n"
          "WIDE=4294967295:65537:131071:256:257:0:0:0:0:0:511\r\nSHORT=1:2:3\r\n",
          config);
    const GUID none = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    GUID guid{};
    config.ReadConfigGuid(guid, "GUID", "P", none);
    // {A4565428-396B-2537-1B5D-3818360BAADD}
    const GUID keyboard = {0xA4565428, 0x396B, 0x2537, {0x1B, 0x5D, 0x38, 0x18, 0x36, 0x0B, 0xAA, 0xDD}};
    EXPECT_EQ(guid, keyboard);

    // The 16-bit and 8-bit fields keep the low bits of their numbers.
    config.ReadConfigGuid(guid, "WIDE", "P", none);
    // 65537 is 0x10001 and keeps 0x0001, 131071 is 0x1FFFF and keeps 0xFFFF, 257 becomes 1 and 511
    // becomes 0xFF.
    const GUID wide = {0xFFFFFFFF, 0x0001, 0xFFFF, {0x00, 0x01, 0, 0, 0, 0, 0, 0xFF}};
    EXPECT_EQ(guid, wide);

    // Numbers the value lacks stay as the default has them.
    config.ReadConfigGuid(guid, "SHORT", "P", keyboard);
    // The last bytes come from the default and not from the previous content of guid, which ended
    // in 0xFF.
    const GUID shortened = {1, 2, 3, {0x1B, 0x5D, 0x38, 0x18, 0x36, 0x0B, 0xAA, 0xDD}};
    EXPECT_EQ(guid, shortened);

    config.ReadConfigGuid(guid, "GUID", "Q", keyboard);
    EXPECT_EQ(guid, keyboard);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "config warning: guid value Q:GUID not found\n"), 1);
    // The GUID reader gives its own warning, so the one of the other getters must not appear as
    // well.
    EXPECT_EQ(CountOf(log, "config warning: value"), 0);
}

// A faulty line does not fail the read: Parse still expects NoError, and N=4 behind it is stored.
TEST_F(ConfigFileTest, LineWithoutEqualsIsReportedAtItsLineAndSkipped)
{
    BUtlConfigFile config;
    // The empty line and the "!" line count as lines too.
    Parse("! comment\r\n[A]\r\nK=1\r\n\r\nL=2\r\nM=3\r\nno equals here\r\nN=4\r\n", config);
    const std::string text = "Error reading config file (X line 7) - missing '='\n";
    const std::string log = LogText();
    // The text appears once by itself and once within the soft error report, which also gives file
    // and line.
    EXPECT_EQ(CountOf(log, text), 2) << log;
    EXPECT_EQ(CountOf(log, "### SOFT ERR: " + text + "\n### Error Location : X, line: 7\n"), 1) << log;
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UserDefined);
    EXPECT_EQ(config.GetString("N", "A", "").Std(), "4");
    EXPECT_FALSE(config.HasKey("no equals here", "A"));
}

TEST_F(ConfigFileTest, LineListKeepsBangLinesAndChapterNamesInFileOrder)
{
    BUtlConfigFile config;
    Parse("!first  \r\n[B]\r\nk=1\r\n!second\r\n[ Empty ]\r\n[A]\r\nz=1\r\n", config);
    std::vector<std::string> lines;
    for (const BUtlString& line : config.GetLines()) {
        lines.push_back(line.Std());
    }
    // Names and "!" lines are stored trimmed and without brackets, in file order. Key lines are
    // not listed.
    EXPECT_EQ(lines, (std::vector<std::string>{"!first", "B", "!second", "Empty", "A"}));
    // A chapter line alone makes no chapter.
    EXPECT_EQ(Chapters(config), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ConfigFileTest, ChaptersAndKeysComeInByteOrderAndDump)
{
    BUtlConfigFile config;
    Parse("[b]\r\nk=1\r\n[A]\r\nz=1\r\ny=2\r\nZ=3\r\n[Lonely]\r\n", config);
    EXPECT_EQ(Chapters(config), (std::vector<std::string>{"A", "b"}));

    BUtlConfigFile::ChapterIterator chapter;
    BUtlString name;
    ASSERT_TRUE(config.GetFirstChapter(chapter, name));
    std::vector<std::string> pairs;
    BUtlConfigFile::KeyIterator key;
    BUtlString k;
    BUtlString v;
    for (bool more = config.GetFirstKey(chapter, key, k, v); more; more = config.GetNextKey(chapter, key, k, v)) {
        pairs.push_back(k.Std() + "=" + v.Std());
    }
    // Upper-case letters come before lower-case ones in byte order, so Z stands before y. The
    // order of the lines in the file plays no part.
    EXPECT_EQ(pairs, (std::vector<std::string>{"Z=3", "y=2", "z=1"}));

    // Empties the log so that the comparison below sees the dump alone.
    BUtlLog::ResetFileForTests();
    config.Dump();
    EXPECT_EQ(LogText(), "\nChapter : *A*\n*Z* = *3*\n*y* = *2*\n*z* = *1*\n\nChapter : *b*\n*k* = *1*\n");

    BUtlConfigFile empty;
    EXPECT_FALSE(empty.GetFirstChapter(chapter, name));
}

// The arguments are key, chapter and value, in that order. Setting a key again replaces the value,
// and asking for an unknown chapter is a plain no.
TEST_F(ConfigFileTest, SetValueCreatesTheChapterAndReplaces)
{
    BUtlConfigFile config;
    config.SetValue("K", "C", "1");
    EXPECT_TRUE(config.HasKey("K", "C"));
    config.SetValue("K", "C", "2");
    EXPECT_EQ(config.GetInt("K", "C", 0), 2);
    EXPECT_FALSE(config.HasKey("K", "D"));
}

// Only CR LF ends a line. The first text is therefore a single chapter line, which is listed but
// has no keys, so it makes no chapter.
TEST_F(ConfigFileTest, LinesEndingWithLfAloneReadAsOneLine)
{
    BUtlConfigFile config;
    Parse("[SYSTEM]\nMOVIES=TRUE\nSOUND=FALSE\n", config);
    EXPECT_TRUE(Chapters(config).empty());
    EXPECT_FALSE(config.HasKey("MOVIES", "SYSTEM"));
    ASSERT_EQ(config.GetLines().size(), 1u);

    // Without a chapter line first, the whole text is one key's line.
    BUtlConfigFile keys;
    Parse("A=1\nB=2\n", keys);
    // The inner LF stays in the value, while the one at the end is trimmed like a blank.
    EXPECT_EQ(keys.GetString("A", "", "").Std(), "1\nB=2");
    EXPECT_FALSE(keys.HasKey("B", ""));
}

// The mode is checked before any line is read, and the failure is fatal, unlike a faulty line.
TEST_F(ConfigFileTest, ReadingWithoutReadAccessIsFatal)
{
    BUtlFile file(4096);
    ASSERT_EQ(file.Open(BUtlString("W"), BUtlOpenMode::Write), VxErr::NoError);
    BUtlConfigFile config;
    BUtlErrorCode code;
    config.Read(code, file);
    EXPECT_EQ(code, VxErr::CannotRead);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotRead);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, "Error - trying to read a config file without read access\n"), 1);
    EXPECT_EQ(CountOf(log, "Unable to read from file W"), 1);
    file.Close();
}

}  // namespace

TEST_F(ConfigFileTest, FileReadBackKeepsBangLinesChapterOrderAndKeys)
{
    BUtlConfigFile config;
    Parse("  ! top  \r\n"
          "LOOSE=0\r\n"
          "[b]\r\n"
          "z=1\r\n"
          "k = 2\r\n"
          "\r\n"
          "! between\r\n"
          "[Lonely]\r\n"
          "[A]\r\n"
          "x=3\r\n"
          "[b]\r\n"
          "a=4\r\n"
          "[]\r\n"
          "e=5\r\n",
          config);
    // SetValue changes only the map and not the list, so FormatText has to add C at the end, while
    // the new key of A appears in A's listed block.
    config.SetValue(BUtlString("NEW"), BUtlString("C"), BUtlString("6"));
    config.SetValue(BUtlString("NEW"), BUtlString("A"), BUtlString("7"));
    // The list: "! top", b, "! between", Lonely, A, b, "" (the "[]" line). Each
    // listed chapter comes with all its keys and an empty line, "Lonely" (no
    // keys) as its bracket line alone; "[]" holds LOOSE and e. C is new: after
    // all others, behind an empty line.
    EXPECT_EQ(config.FormatText(),
              "! top\r\n"
              "[b]\r\na=4\r\nk=2\r\nz=1\r\n\r\n"
              "! between\r\n"
              "[Lonely]\r\n"
              "[A]\r\nNEW=7\r\nx=3\r\n\r\n"
              "[b]\r\na=4\r\nk=2\r\nz=1\r\n\r\n"
              "[]\r\nLOOSE=0\r\ne=5\r\n\r\n"
              "\r\n[C]\r\nNEW=6\r\n");

    // Read back, the same text lists C now: its block loses the empty line in
    // front and gains one after. From then on the text repeats.
    const std::string first = config.FormatText();
    BUtlConfigFile again;
    Parse(first, again);
    const std::string second = again.FormatText();
    // The last 14 characters are the empty line (2), "[C]" with its line end (5) and "NEW=6" with
    // its line end (7). They are replaced by the same block with the empty line behind it.
    EXPECT_EQ(second, first.substr(0, first.size() - 14) + "[C]\r\nNEW=6\r\n\r\n");
    EXPECT_EQ(again.GetLines().size(), config.GetLines().size() + 1);
    BUtlConfigFile third;
    Parse(second, third);
    EXPECT_EQ(third.FormatText(), second);
}

// The brackets are needed: written at the end without them, A=1 would be read as a key of S.
TEST_F(ConfigFileTest, KeysBeforeAnyChapterLineComeBackUnderEmptyBrackets)
{
    BUtlConfigFile config;
    Parse("A=1\r\n[S]\r\nB=2\r\n", config);
    // Nothing lists the empty chapter: it goes after the others like a new one.
    EXPECT_EQ(config.FormatText(), "[S]\r\nB=2\r\n\r\n\r\n[]\r\nA=1\r\n");
    BUtlConfigFile again;
    Parse(config.FormatText(), again);
    EXPECT_EQ(again.GetString(BUtlString("A"), BUtlString(""), BUtlString("lost")).Std(), "1");
}

TEST_F(ConfigFileTest, WriteConfigFileNeedsWriteAccessAndWritesTheText)
{
    BUtlConfigFile config;
    config.SetValue(BUtlString("K"), BUtlString("S"), BUtlString("V"));

    // The file has a name but was never opened, so the message can name it although there is no
    // access.
    BUtlFile closed(4096);
    closed.SetName(BUtlString("OUT"));
    BUtlErrorCode code;
    config.WriteConfigFile(code, closed);
    EXPECT_EQ(code, VxErr::CannotWrite);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Unable to write to file OUT");
    EXPECT_NE(LogText().find("Trying to write a config file without write access\n"), std::string::npos);

    // Clears the pending fatal error so that the next refusal is judged by itself. The recorded
    // message boxes stay, which is why the count at the end is 2.
    GetErrorReporter()->ResetForTests();
    WriteFileBytes(m_folder / "RO", "old");
    BUtlFile readOnly(4096);
    ASSERT_EQ(readOnly.Open(BUtlString("RO"), BUtlOpenMode::Read), VxErr::NoError);
    config.WriteConfigFile(code, readOnly);
    EXPECT_EQ(code, VxErr::CannotWrite);
    readOnly.Close();
    // The refusal comes before anything is written, so the old content is intact.
    EXPECT_EQ(ReadFileBytes(m_folder / "RO"), "old");

    GetErrorReporter()->ResetForTests();
    BUtlFile out(16);  // smaller than the text: it goes out in pieces
    ASSERT_EQ(out.Open(BUtlString("OUT"), BUtlOpenMode::Write), VxErr::NoError);
    config.WriteConfigFile(code, out);
    EXPECT_EQ(code, VxErr::NoError);
    // Flushed by the write itself, before any close.
    EXPECT_EQ(ReadFileBytes(m_folder / "OUT"), "\r\n[S]\r\nK=V\r\n");
    out.Close();
    EXPECT_EQ(m_boxes.size(), 2u);
}

namespace {

// Every chapter with its keys and values, in map order, as one text.
std::string Contents(const BUtlConfigFile& config)
{
    // The result of "[S]" with K=C is "<S>K|C;". Two configurations with equal texts hold the same
    // chapters, keys and values, whatever their line lists look like.
    std::string out;
    BUtlConfigFile::ChapterIterator chapter;
    BUtlString name;
    for (bool more = config.GetFirstChapter(chapter, name); more; more = config.GetNextChapter(chapter, name)) {
        out += "<" + name.Std() + ">";
        BUtlConfigFile::KeyIterator key;
        BUtlString k;
        BUtlString v;
        for (bool has = config.GetFirstKey(chapter, key, k, v); has; has = config.GetNextKey(chapter, key, k, v)) {
            out += k.Std() + "|" + v.Std() + ";";
        }
    }
    return out;
}

}  // namespace

// Each input is parsed, formatted and parsed again. The maps are compared and not the texts,
// because a first write may place empty lines differently from the second.
TEST_F(ConfigFileTest, OddNamesSurviveAWriteAndARead)
{
    // Names the reader accepts that look like other lines once written.
    const char* const inputs[] = {
        "[!bang]\r\nk=1\r\n",                 // a chapter named like a "!" line
        "[a]b]\r\nk=1\r\n",                   // a bracket inside the name
        "[x\r\nk=1\r\n",                      // no closing bracket: the empty name
        "=empty key\r\nk=\r\n",               // empty key and empty value
        "[S]\r\nK=a\nb=c\r\n",                // a lone LF inside a value
        "[S]\r\nK = A=B \r\n[S]\r\nK=C\r\n",  // "=" in a value, the last line wins
        "no equals\r\n[T]\r\n[U]\r\nu=1\r\n",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        BUtlConfigFile config;
        Parse(input, config);
        BUtlConfigFile again;
        // This works for "a\nb=c" because a lone LF does not end a line, and for "[a]b]" because
        // only the last character is taken as the closing bracket.
        Parse(config.FormatText(), again);
        EXPECT_EQ(Contents(again), Contents(config));
    }
}
