/*
 * Checks the log's file output and the on and off state of its channels. The file tests run in the
 * fixture's temporary folder and read back what Printf wrote. The first write of a run empties an
 * old file and later ones append; that knowledge outlives a single log object and is cleared only
 * by the reset for tests.
 */
#include "foundation/BUtlLog.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <string>

using BUtlLogFile = LogRunTest;

TEST_F(BUtlLogFile, FirstWriteEmptiesOldFileLaterWritesAppend)
{
    WriteLogFile("left over from the last run\n");
    GetLog()->Printf("one %d\n", 1);
    EXPECT_EQ(LogText(), "one 1\n");
    GetLog()->Printf("two");
    GetLog()->Printf(" %s\n", "three");
    EXPECT_EQ(LogText(), "one 1\ntwo three\n");
}

TEST_F(BUtlLogFile, AFreshLogObjectKeepsAppendingWithinTheRun)
{
    GetLog()->Printf("before\n");
    DestroyLog();
    // Channel settings belong to the object, so the new one needs its file channel switched on
    // again.
    GetLog()->SetChannel(BUtlLog::kFileChannel, 0);
    GetLog()->Printf("after\n");
    EXPECT_EQ(LogText(), "before\nafter\n");
}

TEST_F(BUtlLogFile, LongTextIsCutToFirst512Characters)
{
    std::string text;
    for (int i = 0; i < 600; ++i) {
        text += char('a' + i % 26);
    }
    GetLog()->Printf("%s", text.c_str());
    EXPECT_EQ(LogText(), text.substr(0, 512));
    // A cut text from the format itself, beyond the buffer as well.
    BUtlLog::ResetFileForTests();
    // The reset makes this write start an empty file again. The number is padded to 600 places, so
    // the 7 and the bar lie beyond the cut and 512 spaces remain.
    GetLog()->Printf("%600d|", 7);
    EXPECT_EQ(LogText(), std::string(512, ' '));
}

TEST_F(BUtlLogFile, NothingIsWrittenWhileTheFileChannelIsOff)
{
    GetLog()->CloseChannel(BUtlLog::kFileChannel);
    GetLog()->Printf("hidden\n");
    // With the channel off the file is not even created.
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    GetLog()->SetChannel(BUtlLog::kFileChannel, 0);
    GetLog()->Printf("shown\n");
    EXPECT_EQ(LogText(), "shown\n");
}

TEST_F(BUtlLogFile, FolderIsMatchedWithoutRegardToCase)
{
    // This removes only an empty folder, which holds because nothing has been logged yet.
    std::filesystem::remove(m_folder / "_LOG");
    std::filesystem::create_directory(m_folder / "_log");
    GetLog()->Printf("lower\n");
    EXPECT_TRUE(std::filesystem::exists(m_folder / "_log" / "PClog.txt"));
}

class BUtlLogNoFolder : public LogRunTest {
protected:
    BUtlLogNoFolder() : LogRunTest(false) {}
};

TEST_F(BUtlLogNoFolder, WithoutTheFolderTheFileStaysSilentForTheRun)
{
    GetLog()->Printf("lost\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "_LOG"));
    // The folder appearing later changes nothing: the run's first open failed.
    std::filesystem::create_directory(m_folder / "_LOG");
    // The failed open is remembered, so later writes do not try again.
    GetLog()->Printf("also lost\n");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST(BUtlLog, ChannelStates)
{
    BUtlLog log;
    for (int c = 0; c < BUtlLog::kChannels; ++c) {
        // A new log has channel 0 on and the others off.
        EXPECT_EQ(log.IsChannelOn(c), c == 0) << c;
    }
    log.SetChannel(7, 3);
    EXPECT_TRUE(log.IsChannelOn(7));
    log.SetChannel(7, BUtlLog::kOff);
    EXPECT_FALSE(log.IsChannelOn(7));
    log.CloseChannel(0);
    EXPECT_FALSE(log.IsChannelOn(0));
    // Channels outside 0-7 are ignored, never stored.
    log.SetChannel(8, 0);
    log.SetChannel(-1, 0);
    EXPECT_FALSE(log.IsChannelOn(8));
    EXPECT_FALSE(log.IsChannelOn(-1));
}
