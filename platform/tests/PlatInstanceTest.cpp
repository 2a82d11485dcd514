// One instance per user: atoms as locked files, windows found by title over a
// socket that takes one focus byte, and what a program that died leaves.
#include "platform/PlatInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Each test runs in a folder of its own, named as the runtime folder, because the lock files and
// sockets are looked for there. The same atom and window title can then serve several tests
// without meeting each other or a running program.
class PlatInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vxinstXXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable
        // string and m_folder is set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_had = old != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv gave.
        m_old = old != nullptr ? old : "";
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        // A variable that was unset is unset again, not left as an empty string.
        if (m_had) {
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Waits (generously: the listener is a thread) for a focus request.
    static bool FocusArrives(HWND window)
    {
        // At most 500 looks 10 ms apart, about five seconds, but it returns at the first request.
        // Taking the request also uses it up, so a later look finds only a further one.
        for (int i = 0; i < 500; ++i) {
            if (PlatTakeFocusRequest(window)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::filesystem::path m_folder;
    bool m_had = false;
    std::string m_old;
};

TEST_F(PlatInstanceTest, AnAtomIsHeldUntilDeleted)
{
    EXPECT_EQ(GlobalFindAtomA("VXTestAtom"), 0);
    const ATOM atom = GlobalAddAtomA("VXTestAtom");
    ASSERT_NE(atom, 0);
    EXPECT_NE(GlobalFindAtomA("VXTestAtom"), 0);
    EXPECT_EQ(GlobalAddAtomA("VXTestAtom"), 0);  // one holder
    // Zero means success here. The second delete gives the atom back, which is how
    // GlobalDeleteAtom reports failure.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalDeleteAtom(atom), atom);  // not held any more
    EXPECT_EQ(GlobalFindAtomA("VXTestAtom"), 0);
    EXPECT_EQ(GlobalAddAtomA(""), 0);
}

TEST_F(PlatInstanceTest, ALockFileNobodyHoldsIsNoAtom)
{
    // The file exists but carries no lock, as after a program that died. The lock counts, not the
    // file, so the name is free to be added.
    std::ofstream(m_folder / "VXTestAtom.lock") << "";
    EXPECT_EQ(GlobalFindAtomA("VXTestAtom"), 0);
    const ATOM atom = GlobalAddAtomA("VXTestAtom");
    EXPECT_NE(atom, 0);
    GlobalDeleteAtom(atom);
}

TEST_F(PlatInstanceTest, AFoundWindowGetsOneFocusRequestPerPost)
{
    int mine = 0;
    HWND window = &mine;
    EXPECT_EQ(FindWindowA(nullptr, "Test Window"), nullptr);
    ASSERT_TRUE(PlatListenForWindowTitle(window, "Test Window"));
    EXPECT_FALSE(PlatListenForWindowTitle(window, "Test Window"));  // one listener per title
    // Each round looks the window up anew because a post uses its handle up. The class name plays
    // no part: "any class" and null both find the title.
    for (int i = 0; i < 2; ++i) {
        HWND found = FindWindowA("any class", "Test Window");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(PlatPostToFoundWindow(found, WM_SETFOCUS, 0, 0), TRUE);
        EXPECT_TRUE(FocusArrives(window));
    }
    EXPECT_FALSE(PlatTakeFocusRequest(window));
    // Other messages are not sent, and a handle serves one post.
    HWND found = FindWindowA(nullptr, "Test Window");
    // The refused message uses the handle up as well, so even the focus post after it fails.
    EXPECT_EQ(PlatPostToFoundWindow(found, 0x0010, 0, 0), FALSE);
    EXPECT_EQ(PlatPostToFoundWindow(found, WM_SETFOCUS, 0, 0), FALSE);
    PlatStopListening(window);
    EXPECT_EQ(FindWindowA(nullptr, "Test Window"), nullptr);
}

TEST_F(PlatInstanceTest, TheListenerTakesOnlyTheFocusByte)
{
    int mine = 0;
    HWND window = &mine;
    ASSERT_TRUE(PlatListenForWindowTitle(window, "Test Window"));
    // The socket is named after the title with the space turned into an underscore.
    const std::string path = (m_folder / "Test_Window.sock").string();
    for (const char* bytes : {"A", "\x07\x07\x07"}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(write(fd, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
        close(fd);
    }
    // "A" is nothing; three focus bytes on one connection are one request.
    EXPECT_TRUE(FocusArrives(window));
    // That no second request comes cannot be polled for, so the listener gets a moment to deliver
    // one before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(PlatTakeFocusRequest(window));
    PlatStopListening(window);
}

TEST_F(PlatInstanceTest, ASocketLeftBehindIsReplaced)
{
    // A plain file at the socket's path accepts no connection, so no window is found, yet
    // listening must still succeed although the name is taken.
    std::ofstream(m_folder / "Test_Window.sock") << "";
    EXPECT_EQ(FindWindowA(nullptr, "Test Window"), nullptr);
    int mine = 0;
    ASSERT_TRUE(PlatListenForWindowTitle(&mine, "Test Window"));
    HWND found = FindWindowA(nullptr, "Test Window");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(PlatPostToFoundWindow(found, WM_SETFOCUS, 0, 0), TRUE);
    EXPECT_TRUE(FocusArrives(&mine));
    PlatStopListening(&mine);
}

}  // namespace
