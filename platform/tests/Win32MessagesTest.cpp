/*
 * Tests the window and message layer by recording what a window procedure receives.
 * CALLBACK_Record appends each message to the shared list g_seen; the tests inject SDL-style input
 * or post messages, drain the queue with PumpAll and compare the list with literal expectations.
 * The fixture makes a parent and a child window, then empties the queue and the list, so a test
 * starts from silence. Creation, moving and destruction reach the procedure without a pump, while
 * injected input needs one. The last test has no fixture and makes its own headless window.
 */
#include "platform/PlatInstanceLock.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/Win32Messages.h"
#include "platform/Win32Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The defaulted equality compares all four fields, so an expected list checks the receiving window
// and the packed bits as well as the order.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
};

// Emptied at the end of SetUp, not in TearDown: the messages of a test's teardown stay here until
// the next SetUp drops them.
std::vector<Seen> g_seen;
// The answer to WM_CREATE. With -1 the creation fails and CreateWindowExA returns null.
LRESULT g_createAnswer = 0;

// Records before it answers, so a message that the default procedure causes lands after its cause:
// WM_CLOSE stands ahead of the WM_DESTROY it leads to.
LRESULT CALLBACK_Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(Seen{window, message, wParam, lParam});
    if (message == WM_CREATE) {
        return g_createAnswer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Only what a test is about: the input, focus, close and destroy messages.
std::vector<Seen> Input()
{
    std::vector<Seen> out;
    for (const Seen& s : g_seen) {
        switch (s.message) {
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR:
        case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_ACTIVATE: case WM_CLOSE: case WM_DESTROY:
            out.push_back(s);
            break;
        default:
            break;
        }
    }
    return out;
}

// Drains the queue without blocking and stops when it is empty or a WM_QUIT has been taken out.
// TranslateMessage must see a key before it is dispatched, or Return would give no WM_CHAR.
void PumpAll()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != FALSE && m.message != WM_QUIT) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class Win32MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records only: the GL libraries an SDL window may load are not under test.
        PlatSetHeadlessWindows(true);
        // The injected input travels as SDL events, so this subsystem is up before the first
        // window and goes down after the last one.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = CALLBACK_Record;
        wc.lpszClassName = "Test Window";
        // Runs once per test with no unregistering between, so registering the same name again
        // must also give a nonzero result.
        ASSERT_NE(RegisterClassA(&wc), 0);
        // Reset before the first window is made: a -1 left by an earlier test would make that
        // creation fail.
        g_createAnswer = 0;
        m_main = CreateWindowExA(0, "Test Window", "test", WS_CAPTION | WS_VISIBLE, 40, 30, 320, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_main, nullptr);
        // Placed at 10, 20 in a parent at 40, 30, so its screen origin is 50, 50.
        m_child = CreateWindowExA(0, "Test Window", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, m_main, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(m_child, nullptr);
        // Creating the two windows has already sent messages; both the queue and the list are
        // emptied so that tests can count from zero.
        PlatClearMessageQueue();
        g_seen.clear();
    }
    void TearDown() override
    {
        // Takes the child along. Some tests have destroyed m_main by now, so this may be given a
        // handle whose window is gone.
        DestroyWindow(m_main);
        PlatClearMessageQueue();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        PlatSetHeadlessWindows(false);
    }
    HWND m_main = nullptr;
    HWND m_child = nullptr;
};

// Key data: repeat count 1, the SDL scancode in bits 16-23, the extended,
// Alt, previous-state and up bits at 24, 29, 30 and 31.
constexpr LPARAM Data(int scancode, LPARAM bits = 0) { return 1 | (LPARAM(scancode) << 16) | bits; }
// A release reports the key as previously down and now going up, bits 30 and 31. For A the press
// is 0x00040001 and the release 0xC0040001 in the low 32 bits.
constexpr LPARAM kUp = KF_REPEAT_BIT | KF_UP_BIT;

}  // namespace

TEST_F(Win32MessagesTest, CreationSendsCreateSizeAndMoveAndAFailedCreateMakesNoWindow)
{
    HWND w = CreateWindowExA(0, "Test Window", "x", WS_POPUP, 5, 6, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // No pump has run: the three messages are sent during the creation itself, size before place.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, WM_CREATE);
    EXPECT_EQ(g_seen[1], (Seen{w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(64, 48)}));
    EXPECT_EQ(g_seen[2], (Seen{w, WM_MOVE, 0, MAKELPARAM(5, 6)}));
    char name[8];
    // Eight bytes hold seven characters and the terminator, so the 11-character name is cut, and
    // the count returned leaves the terminator out.
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 7);
    EXPECT_STREQ(name, "Test Wi");
    DestroyWindow(w);

    g_createAnswer = -1;
    g_seen.clear();
    EXPECT_EQ(CreateWindowExA(0, "Test Window", "x", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The failed call returns no handle, so the window is taken from the first record, its
    // WM_CREATE. The half-made window still gets a WM_DESTROY.
    EXPECT_EQ(Input(), (std::vector<Seen>{{g_seen[0].window, WM_DESTROY, 0, 0}}));
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "Test Window", "", WS_CHILD, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(Win32MessagesTest, AStatusBarGoesWithItsWindow)
{
    HWND w = CreateWindowExA(0, "Test Window", "x", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    HWND bar = CreateWindowExA(0, "msctls_statusbar32", "", WS_CHILD, 0, 0, 0, 0, w, nullptr, nullptr, nullptr);
    ASSERT_NE(PlatStatusBarOf(bar), nullptr);
    DestroyWindow(w);
    // The lookup goes by handle, so a null answer shows that the bar was removed together with its
    // owner.
    EXPECT_EQ(PlatStatusBarOf(bar), nullptr);
}

TEST_F(Win32MessagesTest, AStatusBarSpansTheBottomOfItsOwnersClientArea)
{
    // Position and size are passed as zeros; the bar takes its place from the owner instead.
    HWND bar = CreateWindowExA(0, "msctls_statusbar32", "", WS_CHILD, 0, 0, 0, 0, m_main, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(bar, &r));
    // The owner's client area: 320 x 200 at 40, 30; the bar its last 20 rows.
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.right, 360);
    EXPECT_EQ(r.top, 30 + 200 - 20);
    EXPECT_EQ(r.bottom, 230);
    // It follows the owner's size.
    ASSERT_TRUE(MoveWindow(m_main, 40, 30, 320, 220, TRUE));
    ASSERT_TRUE(GetWindowRect(bar, &r));
    // The owner now ends at 30 + 220 = 250, so the 20-row bar starts at 230.
    EXPECT_EQ(r.top, 230);
    EXPECT_EQ(r.bottom - r.top, PLAT_STATUSBAR_HEIGHT);
    // A bar of no window has no place.
    HWND orphan = PlatStatusBarCreate(nullptr);
    EXPECT_FALSE(GetWindowRect(orphan, &r));
    // With no owner to take it along, this bar has to be destroyed by hand.
    PlatStatusBarDestroy(orphan);
}

TEST_F(Win32MessagesTest, ChildIsARegionOfItsParent)
{
    EXPECT_EQ(PlatTopLevelRecord(PlatWindowRecord(m_child)), PlatWindowRecord(m_main));
    EXPECT_EQ(GetParent(m_child), m_main);
    POINT p{1, 2};
    ASSERT_TRUE(ClientToScreen(m_child, &p));
    // 40 + 10 + 1, 30 + 20 + 2
    EXPECT_EQ(p.x, 51);
    EXPECT_EQ(p.y, 52);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(m_child, &r));
    EXPECT_EQ(r.left, 50);
    // 30 + 20 + 50: the parent's top, the child's offset and the child's height.
    EXPECT_EQ(r.bottom, 100);
    // Moving tells the size and place once; the same place again tells nothing.
    ASSERT_TRUE(MoveWindow(m_child, 0, 0, 100, 60, TRUE));
    ASSERT_TRUE(MoveWindow(m_child, 0, 0, 100, 60, TRUE));
    // The first call changes both the place (10, 20 to 0, 0) and the height (50 to 60), giving one
    // WM_SIZE and one WM_MOVE. The second changes neither.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0], (Seen{m_child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 60)}));
    EXPECT_EQ(g_seen[1], (Seen{m_child, WM_MOVE, 0, 0}));
    // Destroying the parent destroys the child after it.
    g_seen.clear();
    HWND child = m_child;
    DestroyWindow(m_main);
    EXPECT_EQ(Input(), (std::vector<Seen>{{m_main, WM_DESTROY, 0, 0}, {child, WM_DESTROY, 0, 0}}));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(Win32MessagesTest, KeysArriveAsVirtualKeysWithKeyDataAndAltMakesSystemKeys)
{
    // SDL scancodes: A 4, Return 40, Right 79, left Alt 226, F4 61.
    const int presses[][2] = {{4, 1}, {4, 0}, {79, 1}, {79, 0}, {40, 1}, {40, 0}, {226, 1}, {61, 1}, {61, 0}, {226, 0}};
    for (const auto& p : presses) {
        ASSERT_TRUE(PlatInjectKeyEvent(p[0], p[1] != 0));
    }
    PumpAll();
    // A gets no WM_CHAR here, since letters come through text input; Return does. Alt's own
    // release is still a system key, but its Alt bit is clear because Alt is no longer down.
    const std::vector<Seen> expected = {
        {m_main, WM_KEYDOWN, 'A', Data(4)},
        {m_main, WM_KEYUP, 'A', Data(4, kUp)},
        {m_main, WM_KEYDOWN, 39, Data(79, KF_EXTENDED_BIT)},
        {m_main, WM_KEYUP, 39, Data(79, KF_EXTENDED_BIT | kUp)},
        {m_main, WM_KEYDOWN, 13, Data(40)},
        // TranslateMessage types Return's control character.
        {m_main, WM_CHAR, 13, Data(40)},
        {m_main, WM_KEYUP, 13, Data(40, kUp)},
        {m_main, WM_SYSKEYDOWN, 18, Data(226, KF_ALTDOWN_BIT)},
        // Alt+F4 as system keys of 115 with Alt down; the default procedure closes the window.
        {m_main, WM_SYSKEYDOWN, 115, Data(61, KF_ALTDOWN_BIT)},
        {m_main, WM_SYSKEYUP, 115, Data(61, KF_ALTDOWN_BIT | kUp)},
        {m_main, WM_SYSKEYUP, 18, Data(226, kUp)},
        {m_main, WM_CLOSE, 0, 0},
        {m_main, WM_DESTROY, 0, 0},
        {m_child, WM_DESTROY, 0, 0},
    };
    // WM_CLOSE follows both releases, although F4's press caused it: the whole key sequence was
    // injected before the pump began.
    EXPECT_EQ(Input(), expected);
    EXPECT_FALSE(IsWindow(m_main));
}

TEST_F(Win32MessagesTest, TextInputGivesCharactersOfTheOneByteCodePage)
{
    // "a", e with acute (U+00E9, two bytes) and the euro sign (three bytes, no one-byte character).
    ASSERT_TRUE(PlatInjectTextInput("a\xC3\xA9\xE2\x82\xAC!"));
    PumpAll();
    // The two bytes C3 A9 become the single character 0xE9. The euro sign gives no message and
    // does not stop the text after it. The key data is just the repeat count 1, with no scancode.
    EXPECT_EQ(Input(), (std::vector<Seen>{{m_main, WM_CHAR, 'a', 1}, {m_main, WM_CHAR, 0xE9, 1},
                                          {m_main, WM_CHAR, '!', 1}}));
}

TEST_F(Win32MessagesTest, MouseGoesToTheWindowUnderItWithButtonAndModifierBits)
{
    ASSERT_TRUE(PlatInjectKeyEvent(225, true));  // left Shift
    // In the child's region (10..110, 20..70 of the parent): child coordinates.
    ASSERT_TRUE(PlatInjectMouseButton(m_main, 15, 25, SDL_BUTTON_LEFT, true));
    // The left button is still held from the press in the child, yet the motion goes to the
    // parent, the window under the pointer.
    ASSERT_TRUE(PlatInjectMouseMotion(m_main, 200, 150));
    // Coordinates are relative to the window passed in, so 3, 4 arrives unchanged at the child.
    ASSERT_TRUE(PlatInjectMouseButton(m_child, 3, 4, SDL_BUTTON_RIGHT, true));
    ASSERT_TRUE(PlatInjectMouseButton(m_main, 200, 150, SDL_BUTTON_MIDDLE, true));
    ASSERT_TRUE(PlatInjectMouseButton(m_main, 200, 150, SDL_BUTTON_LEFT, false));
    PumpAll();
    std::vector<Seen> mouse;
    for (const Seen& s : Input()) {
        // Drops the WM_KEYDOWN of Shift. Of the messages Input() keeps, the mouse ones are those
        // numbered from WM_MOUSEMOVE up.
        if (s.message >= WM_MOUSEMOVE) {
            mouse.push_back(s);
        }
    }
    const std::vector<Seen> expected = {
        {m_child, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 5)},
        {m_main, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(200, 150)},
        {m_child, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, MAKELPARAM(3, 4)},
        {m_main, WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT, MAKELPARAM(200, 150)},
        {m_main, WM_LBUTTONUP, MK_RBUTTON | MK_MBUTTON | MK_SHIFT, MAKELPARAM(200, 150)},
    };
    // A press already counts its own button in the bits, while a release no longer does; the other
    // buttons stay set until they are released.
    EXPECT_EQ(mouse, expected);
}

TEST_F(Win32MessagesTest, FocusIsActivateAndTheCloseButtonIsClose)
{
    ASSERT_TRUE(PlatInjectWindowEvent(m_main, SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_TRUE(PlatInjectWindowEvent(m_main, SDL_WINDOWEVENT_FOCUS_GAINED));
    // The recorder passes WM_CLOSE on to the default procedure, which destroys the window and with
    // it the child.
    ASSERT_TRUE(PlatInjectWindowEvent(m_main, SDL_WINDOWEVENT_CLOSE));
    PumpAll();
    const std::vector<Seen> expected = {
        {m_main, WM_ACTIVATE, WA_INACTIVE, 0}, {m_main, WM_ACTIVATE, WA_ACTIVE, 0},
        {m_main, WM_CLOSE, 0, 0},             {m_main, WM_DESTROY, 0, 0},
        {m_child, WM_DESTROY, 0, 0},
    };
    EXPECT_EQ(Input(), expected);
}

TEST_F(Win32MessagesTest, QuitComesAfterTheMessagesWaitingAndOnlyOnce)
{
    ASSERT_TRUE(PostMessageA(m_main, WM_COMMAND, 7, 0));
    // The quit is held back instead of queued in turn: message 8, posted later, is still delivered
    // before it.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(nullptr, WM_COMMAND, 8, 0));
    // The handle names no window, so the post is refused and 9 does not turn up below.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(uintptr_t(16)), WM_COMMAND, 9, 0));
    MSG m;
    // PM_NOREMOVE leaves the message in place, which is why 7 is read twice.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 8u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32MessagesTest, EnumWindowsCountsOtherRunningCopiesByTheirLockFiles)
{
    char folder[] = "/tmp/vxenumXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the text that getenv returned. The pointer itself then
    // serves just to tell unset from set.
    const std::string savedText = saved != nullptr ? saved : "";
    setenv("XDG_RUNTIME_DIR", folder, 1);
    // This copy's own lock, in the new folder.
    DestroyWindow(m_main);
    // Made after the variable is changed and the old windows are gone, so that the lock file is
    // created in the new folder.
    m_main = CreateWindowExA(0, "Test Window", "test", WS_CAPTION, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_main, nullptr);
    EXPECT_EQ(access(PlatInstanceLockPath(getpid()).c_str(), F_OK), 0);

    // Another copy: a process holding its lock file, as the layer writes it,
    // until the pipe closes. A stale file of a process that has ended is not counted.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The number lies above the largest process id Linux gives out, so no running process can own
    // this file.
    const std::string stale = std::string(folder) + "/vorlixworlds-999999999.lock";
    const int staleFd = open(stale.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(staleFd, 0);
    ASSERT_EQ(write(staleFd, "Test Window", 11), 11);
    close(staleFd);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The child must drop its copy of the write end, or its read below would wait for itself
        // and never see the pipe close.
        close(pipeFds[1]);
        const std::string path = PlatInstanceLockPath(getpid());
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        // Runs in the child, where getpid() gives the child's own id, so this path is the one the
        // parent computes as otherPath.
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, "Test Window", 11) != 11) {
            _exit(1);
        }
        char c;
        // Nothing is ever written to the pipe; the read returns 0 once the parent closes its end.
        while (read(pipeFds[0], &c, 1) > 0) {
        }
        // _exit skips the exit handlers and test state inherited from the parent.
        _exit(0);
    }
    close(pipeFds[0]);
    // Waits until the other copy holds its lock.
    const std::string otherPath = PlatInstanceLockPath(other);
    // At most 2000 tries of 5 ms, about ten seconds.
    for (int tries = 0; tries < 2000; ++tries) {
        const int fd = open(otherPath.c_str(), O_RDONLY);
        if (fd >= 0) {
            // A shared lock is refused while the other process holds its exclusive one. If it is
            // granted, closing the file gives it back at once.
            const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
            close(fd);
            if (held) {
                break;
            }
        }
        usleep(5000);
    }

    struct Count {
        int own = 0;
        int all = 0;
        HWND mine = nullptr;
    } count;
    count.mine = m_main;
    // The callback captures nothing, so that it converts to a plain function pointer; the counters
    // travel through the LPARAM.
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* c = reinterpret_cast<Count*>(p);
            char name[64];
            if (GetClassNameA(w, name, sizeof name) > 0 && std::string(name) == "Test Window") {
                ++c->all;
                c->own += w == c->mine ? 1 : 0;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count.own, 1);
    // This copy's window and the forked copy. The stale file adds nothing, and the enumeration
    // deletes it, as checked next.
    EXPECT_EQ(count.all, 2);
    EXPECT_EQ(access(stale.c_str(), F_OK), -1);

    close(pipeFds[1]);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_EQ(status, 0);
    // The child leaves its lock file behind, and rmdir needs an empty folder.
    unlink(otherPath.c_str());
    DestroyWindow(m_main);
    // The last window of a class gone, this copy's lock goes too.
    EXPECT_EQ(access(PlatInstanceLockPath(getpid()).c_str(), F_OK), -1);
    rmdir(folder);
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", savedText.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

// A window made with a frame: its window rectangle holds the frame around
// the client area, whose origin and size stay as made.
TEST(Win32WindowFrame, WindowRectangleHoldsTheFrame)
{
    PlatWindowDesc desc;
    desc.x = 100;
    desc.y = 80;
    desc.width = 64;
    desc.height = 48;
    // Four border widths, left, top, right and bottom, not a rectangle in screen coordinates.
    desc.frame = RECT{4, 22, 5, 6};
    desc.headless = true;
    HWND window = PlatCreateWindow(desc);
    ASSERT_NE(window, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    // 100 - 4, 80 - 22, 100 + 64 + 5, 80 + 48 + 6
    EXPECT_EQ(r.left, 96);
    EXPECT_EQ(r.top, 58);
    EXPECT_EQ(r.right, 169);
    EXPECT_EQ(r.bottom, 134);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    // The client rectangle starts at 0, 0, so right and bottom are the width and height.
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 48);
    DestroyWindow(window);
}
