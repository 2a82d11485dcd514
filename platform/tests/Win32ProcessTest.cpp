// Starting a program without waiting, by path only, and the system's texts.
#include "platform/Win32Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, removed afterwards with whatever the started
// programs wrote.
class Win32ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the path needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "vxprocXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Resolves links in the temporary path, so that it can match the folder the script prints.
        m_folder = fs::canonical(pattern);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    BOOL Start(const char* path, const char* folder)
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        return CreateProcessA(path, nullptr, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                              nullptr, folder, &si, &pi);
    }
    // Polls for up to about ten seconds, because the program runs on its own. Waiting for text and
    // not just for the file matters: the shell creates the file before pwd has written to it.
    // Reading up to a NUL takes the whole content, line end included.
    static std::string WaitForText(const fs::path& file)
    {
        std::string text;
        for (int i = 0; i < 1000 && text.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(file);
            std::getline(in, text, '\0');
        }
        return text;
    }
    fs::path m_folder;
};

TEST_F(Win32ProcessTest, StartsTheProgramInTheFolderAskedWithoutWaiting)
{
    const fs::path program = m_folder / "stand-in";
    // $0 is the path the script was started by, so the output lands beside it and not in the
    // working folder it reports.
    std::ofstream(program) << "#!/bin/sh\npwd > \"$0.out\"\n";
    chmod(program.c_str(), 0755);
    fs::create_directory(m_folder / "work");
    ASSERT_EQ(Start(program.c_str(), (m_folder / "work").c_str()), TRUE);
    EXPECT_EQ(WaitForText(m_folder / "stand-in.out"), (m_folder / "work").string() + "\n");
}

TEST_F(Win32ProcessTest, FailuresSetTheSystemsCode)
{
    // A bare name is a path in the current folder, never a PATH look-up.
    EXPECT_EQ(Start("sh", m_folder.c_str()), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ENOENT));
    const fs::path plain = m_folder / "not-a-program";
    std::ofstream(plain) << "text\n";
    chmod(plain.c_str(), 0644);
    EXPECT_EQ(Start(plain.c_str(), nullptr), FALSE);
    // The code is the errno value itself: EACCES is 13 on Linux, whereas Windows uses 5 for denied
    // access.
    EXPECT_EQ(GetLastError(), DWORD(EACCES));
    STARTUPINFOA si{};  // size field not set
    PROCESS_INFORMATION pi{};
    EXPECT_EQ(CreateProcessA("/bin/true", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi), FALSE);
}

TEST_F(Win32ProcessTest, FormatMessageGivesTheSystemsTextWithALineEnd)
{
    char* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // With the allocate flag the buffer argument is really the address of a pointer, which the
    // call fills; LocalFree releases it.
    const DWORD n = FormatMessageA(flags, nullptr, ENOENT, 0x0400, reinterpret_cast<char*>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    const std::string expected = std::string(std::strerror(ENOENT)) + "\r\n";
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(n, expected.size());
    LocalFree(text);
    char small[4];
    // Four bytes cannot hold the text, and the call returns 0 instead of a shortened message.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ENOENT, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(FormatMessageA(0, nullptr, ENOENT, 0, small, sizeof small, nullptr), 0u);
}

TEST_F(Win32ProcessTest, TheExecutablesFolderHoldsThisTest)
{
    const std::string folder = PlatExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "test_platform"));
}

}  // namespace
