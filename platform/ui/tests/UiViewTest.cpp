// The ImGui view offscreen: every control kind at its rectangle, SDL events
// giving the script's notifications, the device dialog and the status bar.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Win32Dialog.h"
#include "platform/testing/dialogs/PlatDialogScript.h"
#include "platform/ui/UiResources.h"
#include "platform/ui/UiView.h"

namespace {

constexpr int32_t kRedIcon = 900;
constexpr int32_t kBluePicture = 901;

struct Rgb {
    int r, g, b;
};
Rgb ColourOf(uint32_t p) { return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)}; }
int Darkest(uint32_t p)
{
    const Rgb c = ColourOf(p);
    return std::max({c.r, c.g, c.b});
}

// Pixels in the control's rectangle (dialog units) whose brightest channel is below `limit`.
int CountBelow(const UiPixels& px, const PlatDlgRect& units, int limit)
{
    const PlatDlgRect r = PlatDlgUnitsToPixels(units);
    int n = 0;
    for (int32_t y = r.y; y < r.y + r.cy && y < px.height; ++y) {
        for (int32_t x = r.x; x < r.x + r.cx && x < px.width; ++x) {
            n += Darkest(px.At(x, y)) < limit ? 1 : 0;
        }
    }
    return n;
}

const UiImage* Images()
{
    static std::vector<uint32_t> red(16 * 16, 0xFF0000FFu);
    static std::vector<uint32_t> blue(4 * 4, 0xFFFF0000u);
    static const UiImage images[] = {{kRedIcon, 16, 16, red.data()}, {kBluePicture, 4, 4, blue.data()}};
    UiRegisterImage(&images[0]);
    UiRegisterImage(&images[1]);
    return images;
}

PlatDlgTemplate EachKind()
{
    PlatDlgTemplate t;
    t.name = "Each";
    t.title = "Every control";
    t.rect = {0, 0, 200, 130};
    t.items = {
        {PlatDlgKind::GroupBox, 100, {5, 2, 190, 58}, "Group", 0, 0, false, false},
        {PlatDlgKind::Static, 101, {10, 16, 60, 10}, "Label text", 0, 0, false, false},
        {PlatDlgKind::ComboBox, 102, {80, 14, 70, 60}, "", 0, 0, false, false},
        {PlatDlgKind::CheckBox, 103, {10, 34, 60, 12}, "Check", 0, 0, false, false},
        {PlatDlgKind::Edit, 104, {10, 64, 100, 30}, "Line one\r\nLine two", PLAT_ES_READONLY | PLAT_ES_MULTILINE, 0, false,
         false},
        {PlatDlgKind::Icon, 105, {120, 66, 20, 20}, "", 0, kRedIcon, false, false},
        {PlatDlgKind::Picture, 106, {150, 64, 40, 30}, "", 0, kBluePicture, false, false},
        {PlatDlgKind::PushButton, IDOK, {10, 108, 50, 14}, "OK", PLAT_BS_DEFPUSHBUTTON, 0, false, false},
        {PlatDlgKind::PushButton, 108, {70, 108, 50, 14}, "Off", 0, 0, true, false},
        {PlatDlgKind::PushButton, IDCANCEL, {130, 108, 50, 14}, "Cancel", 0, 0, false, false},
    };
    return t;
}

// Records every notification, as the dialog's message map would get them.
class Recorder : public PlatDlgHandler {
public:
    void OnCommand(PlatDlgDialog& d, int32_t id, uint16_t code) override
    {
        seen.push_back({id, code});
        if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
            PlatDlgEnd(d, id);
        }
    }
    std::vector<std::pair<int32_t, uint16_t>> seen;
};

void Fill(PlatDlgDialog& d)
{
    PlatDlgItem* list = d.Item(102);
    list->rows = {{"Alpha", 0}, {"Beta", 0}, {"Gamma", 0}};
    list->curSel = 0;
    d.Item(103)->checked = true;
}

std::string OutPath(const char* name) { return std::string(name); }

TEST(UiView, EachControlKindDrawsInItsRectangle)
{
    Images();
    PlatDlgDialog dialog(EachKind(), nullptr, nullptr);
    Fill(dialog);
    UiDialogView view(dialog);
    ASSERT_TRUE(view.Ok());
    UiPixels px;
    ASSERT_TRUE(view.Frame(&px));
    ASSERT_EQ(px.width, 350);   // 200 units x 7 / 4
    ASSERT_EQ(px.height, 243);  // 130 units x 15 / 8
    EXPECT_TRUE(UiWritePng(OutPath("ui_each_control.png"), px));
    const auto rect = [&](int32_t id) { return dialog.Item(id)->rect; };

    // Text shows as near-black pixels in each label, list, check box, edit and group title.
    for (int32_t id : {101, 102, 103, 104, IDOK, IDCANCEL}) {
        EXPECT_GT(CountBelow(px, rect(id), 60), 10) << id;
    }
    EXPECT_GT(CountBelow(px, {8, 2, 40, 8}, 60), 10) << "group title";
    // The disabled button's text is greyed: drawn, but nothing near black.
    EXPECT_EQ(CountBelow(px, rect(108), 60), 0);
    EXPECT_GT(CountBelow(px, rect(108), 215), 10);
    // The default button has a black frame; the other buttons a grey one.
    const PlatDlgRect ok = PlatDlgUnitsToPixels(rect(IDOK));
    const PlatDlgRect cancel = PlatDlgUnitsToPixels(rect(IDCANCEL));
    EXPECT_LT(Darkest(px.At(ok.x, ok.y + ok.cy / 2)), 40);
    EXPECT_GT(Darkest(px.At(cancel.x, cancel.y + cancel.cy / 2)), 100);
    // The icon keeps its 16 x 16 red at the control's corner; the picture is stretched blue.
    const PlatDlgRect icon = PlatDlgUnitsToPixels(rect(105));
    const Rgb iconPixel = ColourOf(px.At(icon.x + 8, icon.y + 8));
    EXPECT_TRUE(iconPixel.r > 200 && iconPixel.g < 50 && iconPixel.b < 50);
    const Rgb beside = ColourOf(px.At(icon.x + 20, icon.y + 8));
    EXPECT_FALSE(beside.r > 200 && beside.g < 50);
    const PlatDlgRect pic = PlatDlgUnitsToPixels(rect(106));
    const Rgb picPixel = ColourOf(px.At(pic.x + pic.cx - 4, pic.y + pic.cy - 4));
    EXPECT_TRUE(picPixel.b > 200 && picPixel.r < 50 && picPixel.g < 50);
    // Outside every control is the dialog's grey.
    EXPECT_EQ(ColourOf(px.At(px.width - 2, px.height - 2)).g, 240);
}

SDL_Event Mouse(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

// Moves there, presses and releases over three frames, as a person's click takes.
void ClickAt(UiDialogView& view, int x, int y)
{
    view.Event(Mouse(SDL_MOUSEMOTION, x, y));
    view.Frame(nullptr);
    view.Event(Mouse(SDL_MOUSEBUTTONDOWN, x, y));
    view.Frame(nullptr);
    view.Event(Mouse(SDL_MOUSEBUTTONUP, x, y));
    view.Frame(nullptr);
    view.Frame(nullptr);
}

SDL_Event Key(SDL_Scancode code)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    return e;
}

TEST(UiView, MouseAndKeyEventsGiveTheScriptsNotifications)
{
    Images();
    const PlatDlgTemplate t = EachKind();
    const auto centre = [&](int32_t id, int dy = 0) {
        for (const auto& it : t.items) {
            if (it.id == id) {
                const PlatDlgRect r = PlatDlgUnitsToPixels(it.rect);
                return std::pair<int, int>{r.x + r.cx / 2, r.y + (dy == 0 ? r.cy / 2 : dy)};
            }
        }
        return std::pair<int, int>{0, 0};
    };

    // What the script's steps notify.
    Recorder scripted;
    {
        PlatDlgDialog dialog(t, nullptr, &scripted);
        Fill(dialog);
        PlatDialogScript script;
        script.Click("Each", 103).OpenList("Each", 102).ChooseRow("Each", 102, 2).KeyDown("Each", 13);
        PlatDlgRunModal(dialog);
    }

    Recorder viewed;
    PlatDlgDialog dialog(t, nullptr, &viewed);
    Fill(dialog);
    UiDialogView view(dialog);
    ASSERT_TRUE(view.Ok());
    view.Frame(nullptr);
    const auto check = centre(103);
    ClickAt(view, PlatDlgUnitsToPixels(t.items[3].rect).x + 6, check.second);
    EXPECT_FALSE(dialog.Item(103)->checked);
    const auto off = centre(108);
    ClickAt(view, off.first, off.second);  // disabled: nothing
    const PlatDlgRect list = PlatDlgUnitsToPixels(t.items[2].rect);
    ClickAt(view, list.x + 10, list.y + 8);
    EXPECT_TRUE(dialog.Item(102)->dropped);
    // The third row of the open list, below the closed box (one line high).
    UiPixels px;
    view.Frame(&px);
    UiWritePng(OutPath("ui_open_list.png"), px);
    const int line = 12 + 6;       // the font's height and a frame's padding
    const int rowHeight = 12 + 4;  // a row and the spacing below it
    ClickAt(view, list.x + 10, list.y + line + 2 * rowHeight + rowHeight / 2);
    EXPECT_EQ(dialog.Item(102)->curSel, 2);
    view.Event(Key(SDL_SCANCODE_RETURN));
    view.Frame(nullptr);
    EXPECT_EQ(viewed.seen, scripted.seen);
    EXPECT_TRUE(dialog.ended);
    EXPECT_EQ(dialog.result, IDOK);
}

TEST(UiView, DeviceDialogRendersWithItsTexts)
{
    PlatDlgDialog dialog(PlatTestDeviceDialogTemplate(), nullptr, nullptr);
    SendDlgItemMessageA(dialog.Handle(), 1001, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Windowed"));
    SendDlgItemMessageA(dialog.Handle(), 1001, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dialog.Handle(), 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Software"));
    SendDlgItemMessageA(dialog.Handle(), 1000, CB_SETCURSEL, 0, 0);
    UiDialogView view(dialog);
    ASSERT_TRUE(view.Ok());
    UiPixels px;
    ASSERT_TRUE(view.Frame(&px));
    EXPECT_TRUE(UiWritePng(OutPath("ui_device_dialog.png"), px));
    for (const auto& item : dialog.items) {
        // The resolution list is empty in a window; everything else shows text. The
        // lists' arrow buttons (the right 16 units) are left out.
        const int32_t textWidth = item->kind == PlatDlgKind::ComboBox ? item->rect.cx - 16 : item->rect.cx;
        const int dark = CountBelow(px, {item->rect.x, item->rect.y, textWidth, 13}, 60);
        if (item->id == 1002) {
            EXPECT_EQ(dark, 0);
        } else {
            EXPECT_GT(dark, 10) << item->text << " " << item->id;
        }
    }
}

// The offscreen driver's windows load the GL driver. It stays loaded once
// loaded, as the game keeps it: unloaded with the last window, its one-time
// allocations would be left unreachable.
void KeepGLDriverLoaded()
{
    static const bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)loaded;
}

// A dialog of the live view that, on its timer, pushes a person's events into
// its window's queue: a click on OK over three ticks, or the close box.
class LiveUser : public Recorder {
public:
    explicit LiveUser(bool closeBox) : m_closeBox(closeBox) {}
    bool OnInitDialog(PlatDlgDialog& d) override
    {
        PlatDlgSetTimer(d, 1, 50);
        return true;
    }
    void OnTimer(PlatDlgDialog& d, uintptr_t) override
    {
        SDL_Window* w = UiViewWindowOf(d);
        if (w == nullptr) {
            return;
        }
        hadWindow = true;
        SDL_Event e{};
        const PlatDlgRect ok = PlatDlgUnitsToPixels(d.Item(IDOK)->rect);
        ++m_ticks;
        if (m_closeBox) {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(w);
        } else if (m_ticks <= 3) {
            e = Mouse(m_ticks == 1 ? SDL_MOUSEMOTION : m_ticks == 2 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP,
                      ok.x + ok.cx / 2, ok.y + ok.cy / 2);
            (m_ticks == 1 ? e.motion.windowID : e.button.windowID) = SDL_GetWindowID(w);
        } else {
            return;
        }
        SDL_PushEvent(&e);
    }
    bool hadWindow = false;

private:
    bool m_closeBox;
    int m_ticks = 0;
};

TEST(UiView, LiveViewRunsEachModalDialogInAWindowOfItsOwn)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    }
    KeepGLDriverLoaded();
    UiInstallView(true);
    struct Case {
        bool closeBox;
        intptr_t result;
    } cases[] = {{false, IDOK}, {true, IDCANCEL}};
    for (const Case& c : cases) {
        LiveUser user(c.closeBox);
        PlatDlgDialog dialog(EachKind(), nullptr, &user);
        EXPECT_EQ(PlatDlgRunModal(dialog), c.result) << c.closeBox;
        EXPECT_TRUE(user.hadWindow);
        EXPECT_EQ(user.seen, (std::vector<std::pair<int32_t, uint16_t>>{{static_cast<int32_t>(c.result), BN_CLICKED}}));
        // The window closed with the run.
        EXPECT_EQ(UiViewWindowOf(dialog), nullptr);
    }
    UiInstallView(false);
}

PlatStatusBar& ThreePanes()
{
    static PlatStatusBar* bar = [] {
        HWND h = PlatStatusBarCreate(nullptr);
        const int edges[] = {100, 200, -1};
        SendMessageA(h, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
        SendMessageA(h, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("fps: 59.9"));
        SendMessageA(h, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("Ready"));
        return PlatStatusBarOf(h);
    }();
    return *bar;
}

// Near-black text pixels in a column range of the bottom `barHeight` rows.
int TextIn(const UiPixels& px, int x0, int x1, int barHeight, bool bottomUp)
{
    int n = 0;
    for (int y = 0; y < barHeight; ++y) {
        const int row = bottomUp ? y : px.height - barHeight + y;
        for (int x = x0; x < x1; ++x) {
            n += Darkest(px.At(x, row)) < 60 ? 1 : 0;
        }
    }
    return n;
}

TEST(UiView, StatusBarRendersItsPanesTexts)
{
    UiPixels px;
    ASSERT_TRUE(UiRenderStatusBar(ThreePanes(), 320, 120, 20, &px));
    EXPECT_TRUE(UiWritePng(OutPath("ui_status_bar.png"), px));
    // Texts in panes 0 and 2, none in the empty pane 1; the bar is grey, above it the frame.
    EXPECT_GT(TextIn(px, 0, 100, 20, false), 10);
    EXPECT_EQ(TextIn(px, 104, 196, 20, false), 0);
    EXPECT_GT(TextIn(px, 200, 320, 20, false), 10);
    EXPECT_EQ(ColourOf(px.At(150, 110)).g, 240);
    EXPECT_EQ(Darkest(px.At(150, 50)), 0);
    EXPECT_FALSE(UiRenderStatusBar(ThreePanes(), 320, 10, 20, &px));
}

TEST(UiView, StatusBarDrawsIntoAWindowsGLContext)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        KeepGLDriverLoaded();
        window = SDL_CreateWindow("game", 0, 0, 320, 120, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        gl = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    }
    if (gl == nullptr) {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (std::getenv("CI") != nullptr) {
            FAIL() << "no GL context: " << SDL_GetError();
        }
        GTEST_SKIP() << "no GL context here: " << SDL_GetError();
    }
    // The game's frame: blue.
    glViewport(0, 0, 320, 120);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(UiDrawStatusBarGL(window, ThreePanes(), 20));
    UiPixels px;
    px.width = 320;
    px.height = 120;
    px.rgba.resize(320 * 120);
    glReadPixels(0, 0, 320, 120, GL_RGBA, GL_UNSIGNED_BYTE, px.rgba.data());
    // GL rows run bottom up: row 0 is the bar's bottom.
    EXPECT_GT(TextIn(px, 0, 100, 20, true), 10);
    EXPECT_EQ(TextIn(px, 104, 196, 20, true), 0);
    EXPECT_GT(TextIn(px, 200, 320, 20, true), 10);
    const Rgb frame = ColourOf(px.At(150, 80));
    EXPECT_TRUE(frame.b > 240 && frame.r < 10 && frame.g < 10);
    const Rgb barGrey = ColourOf(px.At(150, 10));
    EXPECT_EQ(barGrey.g, 240);
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
}

}  // namespace
