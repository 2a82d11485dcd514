// Window classes and creation, the message queue and the SDL event reader.
#include "platform/Win32Messages.h"
#include "platform/PlatInstanceLock.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/PlatKeys.h"
#include "platform/Win32Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Needs no RegisterClassA: CreateWindowExA compares against this name before it looks at the
// registered classes.
constexpr const char* kStatusBarClass = "msctls_statusbar32";
// Win32 virtual-key codes, used as indexes into g_keyDown and compared with a key message's
// wParam.
constexpr int kVkShift = 16;
constexpr int kVkControl = 17;
constexpr int kVkMenu = 18;
constexpr int kVkF4 = 115;
constexpr int kVkF10 = 121;

// What RegisterClassA stores under a class name. CreateWindowExA copies the procedure into the
// window's record, so registering a name again affects windows created later and leaves existing
// ones as they are.
struct WindowClass {
    WNDPROC proc = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
};

// One thread: the queue, the classes and the reader's state are its own.
std::map<std::string, WindowClass> g_classes;
// Holds posted messages and translated input together, oldest first. Post adds at the back;
// TranslateMessage alone adds at the front.
std::deque<MSG> g_queue;
// Quit is a flag beside the queue, not a message in it, so that PeekMessageA can hold it back
// until no queued message matches.
bool g_quitPending = false;
WPARAM g_quitCode = 0;
// What the reader has seen held down, so injected events carry the same
// modifiers and button bits as real ones.
bool g_keyDown[256] = {};
WPARAM g_buttons = 0;
// Where keys go when their event names no known window. It does not own the record: DestroyWindow
// clears it, and KeyTarget checks that the record still exists before using it.
Win32WindowRecord* g_focus = nullptr;
int g_cursorCount = 0;
// Windows of other running copies from the last enumeration; they live until
// the next one so their handles can be asked for their class.
std::vector<std::unique_ptr<Win32WindowRecord>> g_foreign;
// A handle that is no record: the desktop.
char g_desktop;

// Starts SDL's event part on first need. Push depends on this when events are injected; ReadEvents
// never starts it and simply finds nothing until it runs.
bool EventsUp()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        return true;
    }
    return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

DWORD Now() { return timeGetTime(); }

// Does not check the handle. Callers pass a record they have just looked up, or null for a thread
// message. The time is that of queuing, not of delivery.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_queue.push_back(MSG{window, message, wParam, lParam, Now()});
}

// Keys that Win32 marks with the extended bit, which tells, for example, right Ctrl from left Ctrl
// and the keypad's Enter from the main one.
bool IsExtendedKey(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_HOME: case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_APPLICATION:
        return true;
    default:
        return false;
    }
}

// Keys go to the window of the event, else to the window that has the focus,
// else they are thread messages.
HWND KeyTarget(uint32_t windowId)
{
    if (Win32WindowRecord* record = PlatWindowOfSdlId(windowId)) {
        return record;
    }
    if (g_focus != nullptr && PlatWindowRecord(g_focus) != nullptr) {
        return g_focus;
    }
    std::vector<Win32WindowRecord*> tops = PlatTopLevelRecords();
    return tops.empty() ? nullptr : tops.front();
}

// Turns one SDL key event into one key message and records the key's new state in g_keyDown. The
// old state must be read first, because the repeat bit and the release of Alt both depend on it.
void ReadKey(const SDL_KeyboardEvent& e)
{
    const int vk = PlatVirtualKeyOfScancode(e.keysym.scancode);
    // The code indexes the 256 entries of g_keyDown, so a value outside them is dropped before any
    // state changes.
    if (vk < 0 || vk > 255) {
        return;
    }
    const bool down = e.type == SDL_KEYDOWN;
    const bool wasDown = g_keyDown[vk];
    // Alt counts as held during its own press, when the table does not show it yet, and during its
    // own release, when the table still does.
    const bool altHeld = g_keyDown[kVkMenu] || (down && vk == kVkMenu);
    g_keyDown[vk] = down;
    // Alt-held keys, Alt itself and F10 are system keys, as the menu takes them.
    const bool system = altHeld || vk == kVkMenu || vk == kVkF10;
    // The low word is a repeat count of 1, and bits 16 to 23 hold SDL's scancode. For the A key,
    // scancode 4, this gives 0x00040001 before the flag bits are added.
    LPARAM data = 1 | (LPARAM(e.keysym.scancode & 0xFF) << 16);
    if (IsExtendedKey(e.keysym.scancode)) {
        data |= KF_EXTENDED_BIT;
    }
    // The release of Alt itself goes without the bit, since Alt is no longer down once that
    // message is read.
    if (altHeld && (down || vk != kVkMenu)) {
        data |= KF_ALTDOWN_BIT;
    }
    // The bit says that the key was down before this message. A first press goes without it;
    // automatic repeats and releases carry it.
    if (!down || wasDown || e.repeat != 0) {
        data |= KF_REPEAT_BIT;
    }
    if (!down) {
        data |= KF_UP_BIT;
    }
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post(KeyTarget(e.windowID), message, WPARAM(vk), data);
}

void ReadText(const SDL_TextInputEvent& e)
{
    // UTF-8 to the characters of the one-byte code page (Latin-1); others have none.
    const auto* p = reinterpret_cast<const unsigned char*>(e.text);
    while (*p != 0) {
        uint32_t c = *p++;
        // Joins a two-byte sequence: C3 A9 becomes (3 << 6) | 0x29 = 0xE9, which is é in Latin-1.
        if (c >= 0xC0 && c < 0xE0 && (*p & 0xC0) == 0x80) {
            c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
        } else if (c >= 0x80) {
            // Skips the rest of a longer or broken sequence, so that its tail is not taken for
            // characters. The three bytes E2 82 AC of the euro sign give no message at all.
            while ((*p & 0xC0) == 0x80) {
                ++p;
            }
            continue;
        }
        // Two-byte sequences reach beyond Latin-1, so C4 80, which is 256, is dropped here.
        // Control characters are dropped too; TranslateMessage makes those from the key messages.
        if (c >= 32 && c <= 255) {
            Post(KeyTarget(e.windowID), g_keyDown[kVkMenu] ? WM_SYSCHAR : WM_CHAR, WPARAM(c), 1);
        }
    }
}

// The wParam of mouse messages: the buttons held, plus Shift and Ctrl as the key events left them
// in g_keyDown.
WPARAM MouseKeyState()
{
    WPARAM state = g_buttons;
    if (g_keyDown[kVkShift]) {
        state |= MK_SHIFT;
    }
    if (g_keyDown[kVkControl]) {
        state |= MK_CONTROL;
    }
    return state;
}

void PostMouse(uint32_t windowId, int32_t x, int32_t y, UINT message)
{
    Win32WindowRecord* top = PlatWindowOfSdlId(windowId);
    if (top == nullptr) {
        // An event without a known window goes where a key would go. The cast holds because
        // KeyTarget returns nothing but window records or null.
        top = static_cast<Win32WindowRecord*>(KeyTarget(0));
    }
    if (top == nullptr) {
        return;
    }
    Win32WindowRecord* target = PlatWindowAtPoint(PlatTopLevelRecord(top), x, y);
    // The casts keep the low 16 bits of each coordinate, so that a negative one survives the
    // packing: -1 travels as 0xFFFF and reads back as -1 when taken as signed.
    Post(target, message, MouseKeyState(), MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))));
}

void ReadButton(const SDL_MouseButtonEvent& e)
{
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    WPARAM bit = 0;
    UINT message = 0;
    switch (e.button) {
    case SDL_BUTTON_LEFT: bit = MK_LBUTTON; message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: bit = MK_RBUTTON; message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: bit = MK_MBUTTON; message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    // Updated before the message is posted, so a press already includes its own button in wParam
    // and a release no longer does.
    g_buttons = down ? (g_buttons | bit) : (g_buttons & ~bit);
    PostMouse(e.windowID, e.x, e.y, message);
}

// Brings the record up to date at once but only queues the message, so the window procedure may
// find the record ahead of the message it is handling.
void ReadWindowEvent(const SDL_WindowEvent& e)
{
    Win32WindowRecord* record = PlatWindowOfSdlId(e.windowID);
    if (record == nullptr) {
        return;
    }
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // Merely a request. The window goes away when its procedure passes WM_CLOSE on to
        // DefWindowProcA or destroys it itself.
        Post(record, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        g_focus = record;
        Post(record, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys held when the focus goes are not seen coming up.
        std::memset(g_keyDown, 0, sizeof g_keyDown);
        g_buttons = 0;
        Post(record, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // An event that repeats the position already on record posts nothing. In fullscreen the
        // record is left alone, so it keeps the position it had before.
        if (!record->fullscreen && (record->x != e.data1 || record->y != e.data2)) {
            record->x = e.data1;
            record->y = e.data2;
            Post(record, WM_MOVE, 0, MAKELPARAM(uint16_t(e.data1), uint16_t(e.data2)));
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Follows the same rule as a move: just a real change of size outside fullscreen is
        // recorded and posted.
        if (!record->fullscreen && (record->width != e.data1 || record->height != e.data2)) {
            record->width = e.data1;
            record->height = e.data2;
            Post(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(uint16_t(e.data1), uint16_t(e.data2)));
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        Post(record, WM_PAINT, 0, 0);
        break;
    default:
        break;
    }
}

void ReadEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return;
    }
    SDL_Event e;
    // Empties SDL's queue in one go. Kinds of event without a case here are taken out and dropped.
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ReadKey(e.key);
            break;
        case SDL_TEXTINPUT:
            ReadText(e.text);
            break;
        case SDL_MOUSEMOTION:
            PostMouse(e.motion.windowID, e.motion.x, e.motion.y, WM_MOUSEMOVE);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ReadButton(e.button);
            break;
        case SDL_WINDOWEVENT:
            ReadWindowEvent(e.window);
            break;
        case SDL_QUIT:
            // Follows the last window's close (its WM_CLOSE is queued already) or
            // comes from outside (a signal): every window left is asked to close.
            for (Win32WindowRecord* top : PlatTopLevelRecords()) {
                Post(top, WM_CLOSE, 0, 0);
            }
            break;
        default:
            break;
        }
    }
}

// A window filter also accepts messages for the window's descendants, found by climbing the parent
// links. The message range includes both ends: 0x0100 to 0x0107 takes WM_KEYUP (0x0101) but not
// WM_TIMER (0x0113). A range of 0 to 0 takes every message.
bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr) {
        Win32WindowRecord* record = PlatWindowRecord(m.hwnd);
        while (record != nullptr && record != window) {
            record = record->parent;
        }
        if (record == nullptr) {
            return false;
        }
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return m.message >= filterMin && m.message <= filterMax;
}

// Tells DestroyWindow whether the instance lock is still needed. CreateWindowExA takes the lock
// and sets the class name, so a top-level record without a class name does not count.
bool AnyTopLevelWithClass()
{
    for (Win32WindowRecord* top : PlatTopLevelRecords()) {
        if (!top->className.empty()) {
            return true;
        }
    }
    return false;
}

bool Push(SDL_Event& e)
{
    // SDL_PushEvent returns 1 for an event that was queued, 0 for one that a filter removed and a
    // negative value on failure, so comparing with 1 rejects both of the others.
    return EventsUp() && SDL_PushEvent(&e) == 1;
}

// Changes x and y in place. For a child at (10, 20) in its top-level window, the point (5, 5)
// becomes (15, 25). An unknown window gives 0 and leaves the point as it was.
uint32_t EventIdOf(HWND window, int32_t& x, int32_t& y)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    Win32WindowRecord* top = PlatTopLevelRecord(record);
    if (top == nullptr) {
        return 0;
    }
    // Child coordinates become the top-level window's, as SDL reports them.
    for (Win32WindowRecord* r = record; r != top; r = r->parent) {
        x += r->x;
        y += r->y;
    }
    return top->eventId;
}

}  // namespace

// Loads nothing: the name pointer itself serves as the handle, and the text behind it is not
// copied.
HICON LoadIconA(HINSTANCE, const char* name) { return const_cast<char*>(name); }
HCURSOR LoadCursorA(HINSTANCE, const char* name) { return const_cast<char*>(name); }
// The added 0x8000 keeps the handle of object 0 from being null, which callers would take for a
// failure.
void* GetStockObject(int object) { return reinterpret_cast<void*>(uintptr_t(0x8000 + object)); }

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == 0 ||
        windowClass->lpfnWndProc == nullptr) {
        return 0;
    }
    // A name registered before gets the new procedure. The result is the number of classes, which
    // is nonzero and so means success, but it identifies no class: windows are created by name.
    g_classes[windowClass->lpszClassName] =
        WindowClass{windowClass->lpfnWndProc, windowClass->style, windowClass->hInstance};
    return ATOM(g_classes.size());
}

// Builds the record, links it, and then calls the window procedure directly with WM_CREATE,
// WM_SIZE and WM_MOVE before returning. The procedure may destroy the window during each of these
// calls, so the handle is looked up again after each one and null is returned once it is gone.
HWND CreateWindowExA(DWORD, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    if (className == nullptr) {
        return nullptr;
    }
    if (std::strcmp(className, kStatusBarClass) == 0) {
        // A status bar belongs to an existing window. It gets no window record and no messages at
        // creation.
        return PlatWindowRecord(parent) != nullptr ? PlatStatusBarCreate(parent) : nullptr;
    }
    auto found = g_classes.find(className);
    if (found == g_classes.end()) {
        return nullptr;
    }
    Win32WindowRecord* parentRecord = PlatWindowRecord(parent);
    const bool child = (style & WS_CHILD) != 0;
    // A child's position and events depend on its parent, so it cannot be created without one. For
    // other windows the parent may be missing.
    if (child && parentRecord == nullptr) {
        return nullptr;
    }
    PlatWindowDesc desc;
    desc.title = windowName != nullptr ? windowName : "";
    desc.x = x;
    desc.y = y;
    desc.width = width > 0 ? width : 1;
    desc.height = height > 0 ? height : 1;
    desc.visible = (style & WS_VISIBLE) != 0;
    desc.headless = child;
    HWND window = PlatCreateWindow(desc);
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr) {
        return nullptr;
    }
    // The class, procedure and style must be in place before the first message, since the
    // procedure can use the window at once.
    record->className = className;
    record->proc = found->second.proc;
    record->style = style;
    record->instance = instance;
    if (child) {
        // The link goes both ways: the parent pointer serves the message filter and the conversion
        // of coordinates, and the parent's list lets DestroyWindow take the children down with it.
        record->parent = parentRecord;
        parentRecord->children.push_back(record);
    } else {
        if ((style & WS_POPUP) != 0 && record->sdl != nullptr) {
            SDL_SetWindowBordered(record->sdl, SDL_FALSE);
        }
        PlatInstanceLockHold(className);
        // A visible new window can receive keys at once, without waiting for SDL to report that it
        // gained the focus.
        if (record->visible) {
            g_focus = record;
        }
    }
    // Lives on this stack frame, so the procedure must copy what it needs during WM_CREATE. The
    // width and height are the corrected ones, at least 1.
    CREATESTRUCTA create{param, instance, menu, parent, desc.height, desc.width, y, x, LONG(style),
                         windowName, className, 0};
    // An answer of -1 refuses the creation. The window is then destroyed in the normal way, so its
    // procedure still gets WM_DESTROY.
    if (record->proc(record, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(record);
        return nullptr;
    }
    if (PlatWindowRecord(record) == nullptr) {
        return nullptr;
    }
    record->proc(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(uint16_t(record->width), uint16_t(record->height)));
    if (PlatWindowRecord(record) != nullptr) {
        record->proc(record, WM_MOVE, 0, MAKELPARAM(uint16_t(record->x), uint16_t(record->y)));
    }
    return PlatWindowRecord(record) != nullptr ? record : nullptr;
}

// The procedure hears WM_DESTROY first, while the window, its children and its status bars still
// exist. Then the status bars, the children, the queued messages and the focus go, and the record
// itself comes last because every earlier step still uses it.
BOOL DestroyWindow(HWND window)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr && PlatStatusBarOf(window) != nullptr) {
        PlatStatusBarDestroy(window);
        return TRUE;
    }
    if (record == nullptr) {
        return FALSE;
    }
    if (record->proc != nullptr) {
        record->proc(record, WM_DESTROY, 0, 0);
    }
    // The procedure may have destroyed it itself.
    if (PlatWindowRecord(window) == nullptr) {
        return TRUE;
    }
    PlatStatusBarsDestroyOwnedBy(window);
    while (!record->children.empty()) {
        Win32WindowRecord* child = record->children.back();
        DestroyWindow(child);
        // The child may or may not have left the list while it was being destroyed. Removing it
        // here if it is still there makes the list shrink on every turn, without which the loop
        // might not end.
        if (!record->children.empty() && record->children.back() == child) {
            record->children.pop_back();
        }
    }
    // Messages still waiting for the window go with it, so that no later PeekMessageA returns a
    // handle that no longer exists.
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        it = it->hwnd == window ? g_queue.erase(it) : it + 1;
    }
    if (g_focus == record) {
        g_focus = nullptr;
    }
    PlatWindowForget(record);
    // Asked after the record is gone, so this window no longer counts. The lock is released with
    // the last top-level window that has a class.
    if (!AnyTopLevelWithClass()) {
        PlatInstanceLockRelease();
    }
    return TRUE;
}

// Returns the earlier visibility, not success, so FALSE can also mean that the window was hidden
// before. Showing a top-level window also makes it the fallback target for keys; showing a child
// does not.
BOOL PlatShowWindowRecord(HWND window, int command)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    const bool was = record->visible;
    record->visible = command != SW_HIDE;
    if (record->sdl != nullptr) {
        if (record->visible) {
            SDL_ShowWindow(record->sdl);
        } else {
            SDL_HideWindow(record->sdl);
        }
    }
    if (record->visible && record->parent == nullptr) {
        g_focus = record;
    }
    return was ? TRUE : FALSE;
}


// Leaves the rectangle as it is, because widths and heights here are those of the client area: a
// request for 640 by 480 stays 640 by 480. GetWindowRect is where the frame is added.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect != nullptr ? TRUE : FALSE; }

BOOL UpdateWindow(HWND window)
{
    if (PlatWindowRecord(window) == nullptr) {
        return FALSE;
    }
    // Calls the procedure directly, so the window has painted when this returns. RedrawWindow
    // queues its WM_PAINT instead.
    PlatSendWindowMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT*, void*, UINT)
{
    if (window == GetDesktopWindow()) {
        return TRUE;
    }
    if (PlatWindowRecord(window) == nullptr) {
        return FALSE;
    }
    // Each call queues a WM_PAINT of its own for the whole window; the region and the flags are
    // not looked at.
    Post(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    if (window == GetDesktopWindow()) {
        return TRUE;
    }
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr) {
        return FALSE;
    }
    // Values that the flags say to keep are filled in from the record, since MoveWindow takes a
    // full position and size. The window to insert after is ignored.
    if ((flags & SWP_NOMOVE) != 0) {
        x = record->x;
        y = record->y;
    }
    if ((flags & SWP_NOSIZE) != 0) {
        width = record->width;
        height = record->height;
    }
    return MoveWindow(window, x, y, width, height, TRUE);
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (const PlatStatusBar* bar = record == nullptr ? PlatStatusBarOf(window) : nullptr) {
        // Along the bottom of its owner's client area, the whole width.
        RECT client{};
        if (rect == nullptr || !GetClientRect(bar->owner, &client)) {
            return FALSE;
        }
        // In a client area 600 high, a bar 20 high starts at y = 580 and ends at the bottom edge.
        // The point is then converted to screen coordinates.
        POINT origin{0, client.bottom - bar->height};
        ClientToScreen(bar->owner, &origin);
        *rect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + bar->height};
        return TRUE;
    }
    if (record == nullptr || rect == nullptr) {
        return FALSE;
    }
    // The client area's corner on the screen, widened by the frame. With a corner at (100, 100), a
    // size of 640 by 480 and a frame of 4, but 30 at the top, the result is (96, 70) to (744,
    // 584).
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT& frame = record->frame;
    *rect = RECT{origin.x - frame.left, origin.y - frame.top, origin.x + record->width + frame.right,
                 origin.y + record->height + frame.bottom};
    return TRUE;
}

// A top-level window answers null even if it was created with a parent, because CreateWindowExA
// records the parent for child windows alone.
HWND GetParent(HWND window)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    return record != nullptr ? record->parent : nullptr;
}

HWND GetDesktopWindow() { return &g_desktop; }

int GetClassNameA(HWND window, char* buffer, int size)
{
    const Win32WindowRecord* record = PlatWindowRecord(window);
    // Windows of other copies are known just to this list, so the handle is compared with its
    // entries. Such a handle is good until EnumWindows next clears the list.
    for (const auto& foreign : g_foreign) {
        if (foreign.get() == window) {
            record = foreign.get();
        }
    }
    if (record == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    // Cuts the name to leave room for the terminator: "Editor" into 4 bytes gives "Edi" and the
    // result 3.
    const int n = std::min(int(record->className.size()), size - 1);
    std::memcpy(buffer, record->className.data(), size_t(n));
    buffer[n] = 0;
    return n;
}

// The paint area is always the whole window, as no record is kept of which part needs drawing.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr || paint == nullptr) {
        return nullptr;
    }
    *paint = PAINTSTRUCT{window, FALSE, 0, 0, record->width, record->height};
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return PlatWindowRecord(window) != nullptr && paint != nullptr ? TRUE : FALSE;
}

int ShowCursor(BOOL show)
{
    // Calls add up as in Win32: two calls to hide bring the count from 0 to -2, and two to show
    // are needed before the cursor is visible again. The count is kept even while SDL's video part
    // is not running.
    g_cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return g_cursorCount;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls)
{
    return controls != nullptr && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

// Window procedures pass on what they do not handle. WM_CLOSE then destroys the window, which is
// why a procedure that wants to stay open must answer it itself.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 queues WM_CLOSE for the top-level window instead of destroying it, so that
        // window's procedure can still refuse.
        if (wParam == WPARAM(kVkF4) && (lParam & KF_ALTDOWN_BIT) != 0) {
            if (Win32WindowRecord* top = PlatTopLevelRecord(PlatWindowRecord(window))) {
                Post(top, WM_CLOSE, 0, 0);
            }
        }
        return 0;
    default:
        return 0;
    }
}

// Calls the procedure at once, past the queue, and returns its answer. A window without a
// procedure answers 0.
LRESULT PlatSendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32WindowRecord* record = PlatWindowRecord(window);
    if (record == nullptr || record->proc == nullptr) {
        return 0;
    }
    return record->proc(window, message, wParam, lParam);
}

// A null window is accepted and queues a thread message; any other handle must belong to a live
// window record.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr && PlatWindowRecord(window) == nullptr) {
        return FALSE;
    }
    Post(window, message, wParam, lParam);
    return TRUE;
}

// Ends nothing by itself: the message loop has to meet WM_QUIT. A second call before that replaces
// the exit code.
void PostQuitMessage(int exitCode)
{
    g_quitPending = true;
    g_quitCode = WPARAM(exitCode);
}

// Never waits. It searches the queue, reads the devices once if nothing matched, and searches
// again. WM_QUIT ignores the window filter but respects the message range.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (message == nullptr) {
        return FALSE;
    }
    // The devices are read when nothing waits: messages already queued come
    // first, as the system's queue gives posted messages before input.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
            if (Matches(*it, window, filterMin, filterMax)) {
                *message = *it;
                // Without PM_REMOVE the message stays in its place, and the next call with the
                // same filter finds it again.
                if ((remove & PM_REMOVE) != 0) {
                    g_queue.erase(it);
                }
                return TRUE;
            }
        }
        if (pass == 0) {
            ReadEvents();
        }
    }
    // WM_QUIT once nothing else is waiting, as the system's queue gives it.
    if (g_quitPending && (filterMin == 0 && filterMax == 0 ? true : (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
        *message = MSG{nullptr, WM_QUIT, g_quitCode, 0, Now()};
        // Peeking without removal leaves the quit pending, so that the loop still sees it later.
        if ((remove & PM_REMOVE) != 0) {
            g_quitPending = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    const UINT charMessage = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    const WPARAM vk = message->wParam;
    WPARAM ch = 0;
    // Backspace, Tab, Enter and Esc have the same number as virtual keys and as characters.
    if (vk == 8 || vk == 9 || vk == 13 || vk == 27) {
        ch = vk;
    } else if (vk >= 'A' && vk <= 'Z' && g_keyDown[kVkControl]) {
        // Ctrl with a letter gives the control characters 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        ch = vk - 'A' + 1;
    } else if (message->message == WM_SYSKEYDOWN && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
        // Alt with a letter or digit types its character as a system character.
        ch = vk >= 'A' && vk <= 'Z' && !g_keyDown[kVkShift] ? vk - 'A' + 'a' : vk;
    }
    // Ordinary typing ends here, as its characters come from SDL's text events through ReadText;
    // making them here too would double each letter. The result is still TRUE because the message
    // was a key press.
    if (ch == 0) {
        return TRUE;
    }
    // The character is the next message, before anything already waiting.
    g_queue.push_front(MSG{message->hwnd, charMessage, ch, message->lParam, Now()});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (message == nullptr) {
        return 0;
    }
    return PlatSendWindowMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

// The answer 0 tells the message loop that the message was not used up, so it goes on to translate
// and dispatch it.
int TranslateAcceleratorA(HWND, HACCEL, MSG*) { return 0; }

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param)
{
    if (callback == nullptr) {
        return FALSE;
    }
    for (Win32WindowRecord* top : PlatTopLevelRecords()) {
        if (callback(top, param) == FALSE) {
            // Stopping among our own windows returns before the list of foreign ones is touched,
            // so handles from the previous enumeration stay valid.
            return TRUE;
        }
    }
    // Ends the life of every foreign handle that was given out before.
    g_foreign.clear();
    for (const std::string& className : PlatOtherInstanceClasses()) {
        // Stands for a window of another process and holds nothing but its class name, which the
        // callback can ask for with GetClassNameA.
        auto foreign = std::make_unique<Win32WindowRecord>();
        foreign->className = className;
        g_foreign.push_back(std::move(foreign));
    }
    for (const auto& foreign : g_foreign) {
        if (callback(foreign.get(), param) == FALSE) {
            break;
        }
    }
    return TRUE;
}

// Goes in through SDL's queue, so the key takes the same path as a real one and becomes a message
// when PeekMessageA next reads the devices. No window id is set, so KeyTarget picks the receiver.
bool PlatInjectKeyEvent(int sdlScancode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdlScancode));
    return Push(e);
}

bool PlatInjectMouseMotion(HWND window, int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Converts the point as well as finding the id, so it must come before x and y are stored in
    // the event.
    e.motion.windowID = EventIdOf(window, x, y);
    e.motion.x = x;
    e.motion.y = y;
    return Push(e);
}

bool PlatInjectMouseButton(HWND window, int32_t x, int32_t y, int sdlButton, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = EventIdOf(window, x, y);
    e.button.button = Uint8(sdlButton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return Push(e);
}

bool PlatInjectTextInput(const char* utf8)
{
    // The text must fit SDL's fixed array together with its terminator, which the copy below
    // relies on. Longer text is refused, not cut.
    if (utf8 == nullptr || std::strlen(utf8) >= sizeof(SDL_TextInputEvent::text)) {
        return false;
    }
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, utf8);
    return Push(e);
}

bool PlatInjectWindowEvent(HWND window, int sdlWindowEvent)
{
    // Needed just to call EventIdOf. The event's own two data values stay 0, so an injected move
    // or resize would report 0 and 0.
    int32_t x = 0;
    int32_t y = 0;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = EventIdOf(window, x, y);
    e.window.event = Uint8(sdlWindowEvent);
    // Unlike the mouse functions, this refuses an unknown window, since ReadWindowEvent has no
    // fallback and would drop the event.
    return e.window.windowID != 0 && Push(e);
}

// Leaves out events that SDL still holds and a pending quit, neither of which is in the queue.
uint32_t PlatQueuedMessageCount() { return uint32_t(g_queue.size()); }

// SDL's waiting events are flushed too, or the next read would turn them into messages again. Held
// keys and buttons are forgotten, while the windows, the focus and the cursor count stay.
void PlatClearMessageQueue()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    g_queue.clear();
    g_quitPending = false;
    std::memset(g_keyDown, 0, sizeof g_keyDown);
    g_buttons = 0;
}
