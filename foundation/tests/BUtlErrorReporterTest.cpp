/*
 * Checks how soft and fatal error reports reach the log, the stored message, the message box and
 * the caller's error code. The fixture gives each of its tests a clean reporter, records boxes
 * instead of showing them and reads the log back from disk. A soft report can be followed by
 * further ones, while the first fatal report silences whatever comes after it until the reporter
 * is reset. The last test works without the fixture and covers the lifetime of the global
 * reporter.
 */
#include "foundation/BUtlErrorReporter.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <cstring>
#include <string>

using BUtlErrorReporterRun = LogRunTest;

TEST_F(BUtlErrorReporterRun, SoftReportWritesTextAndLocation)
{
    BUtlErrorCode out;
    GetErrorReporter()->ReportSoftErrorCode(&out, "BUtlFile.cpp", 42, VxErr::FileNotFound, "MINOALL.NIF");
    EXPECT_EQ(out.Value(), VxErr::FileNotFound);
    EXPECT_STREQ(GetErrorReporter()->MessageText(), "### SOFT ERR: File MINOALL.NIF not found");
    // The stored message has no line end. The log adds one and then writes the location as a
    // second line.
    EXPECT_EQ(LogText(), "### SOFT ERR: File MINOALL.NIF not found\n### Error Location : BUtlFile.cpp, line: 42\n");
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::FileNotFound);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(BUtlErrorReporterRun, SoftReportWithLineZeroHasNoLocation)
{
    GetErrorReporter()->ReportSoftError("x.cpp", 0, "odd value %d", 17);
    EXPECT_EQ(LogText(), "### SOFT ERR: odd value 17\n");
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UserDefined);
}

TEST_F(BUtlErrorReporterRun, SoftKeepsTheLatestCode)
{
    // The out pointer is optional: with null the report is still made and its code kept.
    GetErrorReporter()->ReportSoftErrorCode(nullptr, "a.cpp", 1, VxErr::PastEof);
    GetErrorReporter()->ReportSoftErrorCode(nullptr, "a.cpp", 2, VxErr::InvalidFormat);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::InvalidFormat);
    EXPECT_STREQ(GetErrorReporter()->MessageText(), "### SOFT ERR: Invalid format");
}

TEST_F(BUtlErrorReporterRun, FatalReportLogsShowsBoxOnceAndWins)
{
    int closes = 0;
    // The seam's lambda captures nothing, so it reaches the local counter through a static
    // pointer. That pointer is only good while this test runs; TearDown puts the default seams
    // back before another test can report.
    static int* s_closes;
    s_closes = &closes;
    BUtlFatalSeams seams;
    seams.closeApplication = [] { ++*s_closes; };
    SetFatalSeams(seams);

    BUtlErrorCode out;
    GetErrorReporter()->ReportFatalErrorCode(&out, "BUtlBoid.cpp", 7, VxErr::CannotLoadNif, "WORLD1.NIF");
    EXPECT_EQ(out.Value(), VxErr::CannotLoadNif);
    EXPECT_TRUE(GetErrorReporter()->FatalPending());
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotLoadNif);
    const char* text = "VXC Err: Unable to load .NIF : 'WORLD1.NIF'";
    EXPECT_STREQ(GetErrorReporter()->MessageText(), text);
    // Unlike a soft report, a fatal one has no "###" prefix, and the log sets it off with a
    // newline before and an empty line after.
    EXPECT_EQ(LogText(), std::string("\n") + text + "\nError Location : BUtlBoid.cpp, line: 7\n\n");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, text);
    EXPECT_EQ(m_boxes[0].caption, "Vorlix Worlds");
    EXPECT_EQ(closes, 1);

    // Every later report does nothing, but the code form still hands back its code.
    GetErrorReporter()->ReportFatalError("b.cpp", 9, "second");
    GetErrorReporter()->ReportFatalErrorCode(&out, "b.cpp", 10, VxErr::OutOfMemory);
    EXPECT_EQ(out.Value(), VxErr::OutOfMemory);
    GetErrorReporter()->ReportSoftError("c.cpp", 11, "soft after fatal");
    // The caller's code is filled in even when the report itself is dropped, so a function that
    // returns it still signals failure to its own caller.
    GetErrorReporter()->ReportSoftErrorCode(&out, "c.cpp", 12, VxErr::PastEof);
    EXPECT_EQ(out.Value(), VxErr::PastEof);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::CannotLoadNif);
    // Soft reports made after the fatal one must not set the soft flag or overwrite the fatal
    // message.
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_STREQ(GetErrorReporter()->MessageText(), text);
    EXPECT_EQ(LogText(), std::string("\n") + text + "\nError Location : BUtlBoid.cpp, line: 7\n\n");
}

TEST_F(BUtlErrorReporterRun, FreeTextFatalWithoutLocation)
{
    GetErrorReporter()->ReportFatalError("main.cpp", 0, "Renderer %s failed", "DX7");
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::UserDefined);
    EXPECT_EQ(LogText(), "\nRenderer DX7 failed\n\n");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Renderer DX7 failed");
}

TEST_F(BUtlErrorReporterRun, FlipSeamLogsWhenItSucceeds)
{
    BUtlFatalSeams seams;
    // A flip that returns true adds one log line after the fatal text. The box still appears, here
    // with a null owner window.
    seams.flipToDesktop = [] { return true; };
    seams.ownerWindow = []() -> void* { return nullptr; };
    SetFatalSeams(seams);
    GetErrorReporter()->ReportFatalError("f.cpp", 0, "boom");
    EXPECT_EQ(LogText(), "\nboom\n\nFLIPTOGDISURFACE OK!\n");
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(BUtlErrorReporterRun, FailedFlipLogsNothingMore)
{
    BUtlFatalSeams seams;
    // A failed flip is not an error of its own: the log simply ends after the fatal text.
    seams.flipToDesktop = [] { return false; };
    SetFatalSeams(seams);
    GetErrorReporter()->ReportFatalError("f.cpp", 0, "boom");
    EXPECT_EQ(LogText(), "\nboom\n\n");
}

TEST_F(BUtlErrorReporterRun, LongTextsAreCutInsideTheMessage)
{
    const std::string big(2000, 'x');
    GetErrorReporter()->ReportSoftError("s.cpp", 0, "%s", big.c_str());
    const std::string prefix = "### SOFT ERR: ";
    // The limit of 511 characters covers the prefix too: the prefix takes 14, which leaves room
    // for 497 of the 2000 characters.
    EXPECT_EQ(std::string(GetErrorReporter()->MessageText()), prefix + std::string(511 - prefix.size(), 'x'));

    // An earlier soft report does not hold back a fatal one. The format's closing " not found"
    // falls beyond the limit and is lost.
    GetErrorReporter()->ReportFatalErrorCode(nullptr, "s.cpp", 0, VxErr::FileNotFound, big.c_str());
    // "File " and 506 characters of the name: 511 and the terminating NUL.
    EXPECT_EQ(std::strlen(GetErrorReporter()->MessageText()), 511u);
    EXPECT_EQ(std::string(GetErrorReporter()->MessageText()), "File " + std::string(506, 'x'));
}

TEST_F(BUtlErrorReporterRun, LockFreeFormIsSilentDuringAFatalReport)
{
    GetErrorReporter()->ReportFatalError("a.cpp", 0, "first");
    // The code 288 must not replace the one from the first report, and no second box may open.
    GetErrorReporter()->ReportFatalErrorNoLock("", 0, 288);
    EXPECT_EQ(GetErrorReporter()->FatalCode(), VxErr::UserDefined);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST(BUtlErrorReporterGlobal, CreatedOnFirstUseAndDestroyed)
{
    BUtlErrorReporter* reporter = GetErrorReporter();
    ASSERT_NE(reporter, nullptr);
    EXPECT_EQ(GetErrorReporter(), reporter);
    // The old pointer dangles from here on. It is not compared with the new one either, because
    // the allocator may hand out the same address again.
    DestroyErrorReporter();
    BUtlErrorReporter* fresh = GetErrorReporter();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->FatalPending());
    EXPECT_FALSE(fresh->SoftErrorSeen());
    EXPECT_STREQ(fresh->MessageText(), "");
}
