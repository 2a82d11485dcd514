// A fresh run for tests of the log and the error reporter: a temporary working
// folder (with or without "_LOG"), the file channel on, a reporter that has seen
// nothing, no fatal seams, and message boxes recorded instead of shown.
#pragma once

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "platform/PlatTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Holds copies of the texts, so tests can examine a box after the report has returned.
struct RecordedBox {
    std::string text;
    std::string caption;
};

// Tests sharing this fixture depend on process-wide state: the working folder, the global log and
// reporter, the seams and the box hook. SetUp and TearDown therefore reset the same things on both
// sides.
class LogRunTest : public ::testing::Test {
protected:
    explicit LogRunTest(bool withLogFolder = true) : m_withLogFolder(withLogFolder) {}

    void SetUp() override
    {
        m_oldFolder = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vxlogXXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // storage, and the result is the folder's real name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        if (m_withLogFolder) {
            std::filesystem::create_directory(m_folder / "_LOG");
        }
        // The folder has to be current before the log is reset and used, so that the log file
        // lands inside it.
        std::filesystem::current_path(m_folder);
        BUtlLog::ResetFileForTests();
        GetLog()->SetChannel(BUtlLog::kFileChannel, 0);
        GetErrorReporter()->ResetForTests();
        SetFatalSeams(BUtlFatalSeams{});
        // The hook captures this fixture, so it must be removed before the object is destroyed.
        PlatSetMessageBoxHook([this](const std::string& text, const std::string& caption) {
            m_boxes.push_back({text, caption});
        });
    }

    void TearDown() override
    {
        PlatSetMessageBoxHook(nullptr);
        SetFatalSeams(BUtlFatalSeams{});
        GetErrorReporter()->ResetForTests();
        GetLog()->SetChannel(BUtlLog::kFileChannel, BUtlLog::kOff);
        BUtlLog::ResetFileForTests();
        // The process leaves the folder before deleting it. The error code overload keeps a failed
        // deletion from throwing.
        std::filesystem::current_path(m_oldFolder);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::filesystem::path LogPath() const { return m_folder / "_LOG" / "PClog.txt"; }

    std::string LogText() const
    {
        // A log that was never created reads as empty text.
        std::ifstream in(LogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void WriteLogFile(const std::string& text) const
    {
        // This works only when the "_LOG" folder exists, since a stream does not create folders.
        std::ofstream out(LogPath(), std::ios::binary);
        out << text;
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_oldFolder;
    std::vector<RecordedBox> m_boxes;
    bool m_withLogFolder;
};
