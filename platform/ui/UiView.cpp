// The dialog view: Dear ImGui draws every control of the model at its template
// rectangle on SDL's software renderer, and the user's clicks, choices and keys
// go back to the model as user actions.
#include "platform/ui/UiView.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdlrenderer.h>

#include <cstdio>
#include <map>
#include <memory>

#include "platform/PlatKeys.h"
#include "platform/PlatPng.h"
#include "platform/PlatTest.h"
#include "platform/Win32Dialog.h"
#include "platform/ui/UiResources.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 12.0f;

// The one place a dialog's window is made, so the window layer can take it over.
SDL_Window* UiCreateDialogWindow(const std::string& title, int width, int height)
{
    // Video is started here just when the program has not done so itself. A null result makes
    // State::Init fail, and UiViewPump then cancels the dialog.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
}

// Something the user did during a frame; applied after the frame, since an
// action may run a nested modal loop with a view of its own.
struct Action {
    // Click serves buttons and check boxes, Open and Closed follow a combo box's list, Choose
    // carries the row and Text the edited string. Fields a kind does not use stay 0 or empty.
    enum Kind { Click, Open, Choose, Closed, Text } kind;
    int32_t id;
    int32_t row;
    std::string text;
};

// A context of the system's look: the dialog grey, black text, grey frames, no
// window padding, DejaVu Sans. It is made current.
ImGuiContext* MakeContext()
{
    ImGuiContext* context = ImGui::CreateContext();
    // CreateContext does not switch away from a context that is already current, so the new one is
    // selected explicitly before its style and fonts are set. Callers restore the previous one.
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (io.Fonts->AddFontFromFileTTF(kFontPath, kFontPixels) == nullptr) {
        io.Fonts->AddFontDefault();
    }
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
    style.Colors[ImGuiCol_Border] = ImVec4(0.55f, 0.55f, 0.55f, 1);
    style.Colors[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    return context;
}

// The current context's frame size; a frame is a sixtieth of a second.
void SetFrameSize(int32_t width, int32_t height)
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // A fixed step makes ImGui's timing, such as the double-click interval, depend on the number
    // of frames and not on the clock, so offscreen frames come out alike. ImGui needs a step above
    // zero.
    io.DeltaTime = 1.0f / 60.0f;
}

}  // namespace

// What one view owns: a renderer on either a window or an offscreen surface, an ImGui context, the
// textures made so far and the input waiting for the next frame. Width and height must be set
// before Init, which creates the target at that size.
struct UiDialogView::State {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiContext* context = nullptr;
    std::map<int32_t, SDL_Texture*> textures;
    std::vector<SDL_Event> events;
    int32_t width = 0;
    int32_t height = 0;

    ~State()
    {
        if (context != nullptr) {
            ImGuiContext* previous = ImGui::GetCurrentContext();
            // The backend's shutdown works on the current context, so this one is selected first.
            // A context that was current before is restored, unless it is the one just destroyed.
            ImGui::SetCurrentContext(context);
            ImGui_ImplSDLRenderer_Shutdown();
            ImGui::DestroyContext(context);
            ImGui::SetCurrentContext(previous == context ? nullptr : previous);
        }
        // Textures belong to the renderer and go before it, and the renderer goes before the
        // surface or window it draws on.
        for (auto& t : textures) {
            SDL_DestroyTexture(t.second);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    bool Init(bool ownWindow, const std::string& title)
    {
        if (ownWindow) {
            window = UiCreateDialogWindow(title, width, height);
            renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        } else {
            // This packed format matches UiImage and UiPixels (0xAABBGGRR), so pixels go in and
            // out without conversion.
            surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
            renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        }
        if (renderer == nullptr) {
            // The context is still null here, so the destructor skips the ImGui shutdown and frees
            // just what was made.
            return false;
        }
        ImGuiContext* previous = ImGui::GetCurrentContext();
        context = MakeContext();
        ImGuiStyle& style = ImGui::GetStyle();
        style.FrameBorderSize = 1;
        style.Colors[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1);
        style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
        style.DisabledAlpha = 0.4f;
        const bool ok = ImGui_ImplSDLRenderer_Init(renderer);
        // With no earlier context the new one simply stays current. Code that notes the current
        // context after Init must expect to find this view's own.
        if (previous != nullptr) {
            ImGui::SetCurrentContext(previous);
        }
        return ok;
    }

    // Textures are made on first use and kept until the view closes. A missing or empty image is
    // remembered as null, so an image registered under that id later does not show in a view that
    // has already asked for it.
    SDL_Texture* Texture(int32_t imageId)
    {
        const UiImage* image = nullptr;
        if (const auto it = textures.find(imageId); it != textures.end()) {
            return it->second;
        }
        image = UiFindImage(imageId);
        SDL_Texture* t = nullptr;
        if (image != nullptr && image->rgba != nullptr && image->width > 0 && image->height > 0) {
            t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, image->width, image->height);
            if (t != nullptr) {
                // The pitch is in bytes: four per pixel, so a 32-pixel-wide image has rows of 128.
                SDL_UpdateTexture(t, nullptr, image->rgba, image->width * 4);
            }
        }
        textures[imageId] = t;
        return t;
    }
};

namespace {

// Mouse events go to ImGui; keys reach the model as virtual keys.
void FeedEvent(PlatDlgDialog& dialog, const SDL_Event& e, std::vector<std::pair<UINT, WPARAM>>& keys)
{
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    case SDL_MOUSEMOTION:
        io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.button.button >= 1 && e.button.button <= 3) {
            // SDL numbers the buttons left 1, middle 2, right 3, while ImGui's array is left 0,
            // right 1, middle 2. The right button thus goes from 3 to 1; further buttons are
            // ignored.
            const int index = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            io.MouseDown[index] = e.type == SDL_MOUSEBUTTONDOWN;
        }
        break;
    case SDL_MOUSEWHEEL:
        io.MouseWheel += static_cast<float>(e.wheel.y);
        break;
    case SDL_TEXTINPUT:
        io.AddInputCharactersUTF8(e.text.text);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = PlatVirtualKeyOfScancode(e.key.keysym.scancode);
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // With Alt held a key is reported as a system key, as Windows does: Alt with F4 pressed
        // gives WM_SYSKEYDOWN, F4 alone WM_KEYDOWN.
        const UINT message = e.type == SDL_KEYDOWN ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        if (vk != 0) {
            keys.push_back({message, static_cast<WPARAM>(vk)});
        }
        break;
    }
    default:
        break;
    }
    (void)dialog;
}

// Lines of the system's texts end in CR LF; ImGui breaks at the LF alone.
std::string WithoutCarriageReturns(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (c != '\r') {
            shown += c;
        }
    }
    return shown;
}

// Draws one control from its model state and leaves that state alone; what the user did is queued
// in actions for Apply. A change therefore shows in the next frame at the earliest.
void DrawItem(UiDialogView::State& s, PlatDlgItem& item, std::vector<Action>& actions)
{
    const PlatDlgRect px = PlatDlgUnitsToPixels(item.rect);
    const ImVec2 size(static_cast<float>(px.cx), static_cast<float>(px.cy));
    ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
    // The cursor position is relative to the window, but the draw list takes screen coordinates,
    // hence the second form of the same corner.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 frame = ImGui::GetColorU32(ImGuiCol_Border);
    // Paired with EndDisabled after the switch, so a case must leave with break and never with
    // return.
    ImGui::BeginDisabled(!item.enabled);
    switch (item.kind) {
    case PlatDlgKind::PushButton: {
        if (ImGui::Button(item.text.c_str(), size)) {
            actions.push_back({Action::Click, item.id, 0, {}});
        }
        if (item.IsDefault()) {
            // The default button's heavier frame.
            draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(0, 0, 0, 255), 0, 0, 2.0f);
        }
        break;
    }
    case PlatDlgKind::CheckBox: {
        // ImGui toggles this copy. The model's own flag changes through the click that Apply
        // passes on, which lets the dialog's code decide the new state.
        bool checked = item.checked;
        if (ImGui::Checkbox(item.text.c_str(), &checked)) {
            actions.push_back({Action::Click, item.id, 0, {}});
        }
        break;
    }
    case PlatDlgKind::GroupBox: {
        // The top border is lowered by half a text line so that it runs through the middle of the
        // caption.
        const float half = ImGui::GetTextLineHeight() / 2;
        draw->AddRect(ImVec2(origin.x, origin.y + half), ImVec2(origin.x + size.x, origin.y + size.y), frame);
        const ImVec2 textSize = ImGui::CalcTextSize(item.text.c_str());
        // A patch in the background colour breaks the border behind the caption, with 2 pixels to
        // spare at either side: a 40-pixel caption is drawn from 8 to 48 and the patch covers 6 to
        // 50.
        draw->AddRectFilled(ImVec2(origin.x + 6, origin.y), ImVec2(origin.x + 10 + textSize.x, origin.y + textSize.y),
                            ImGui::GetColorU32(ImGuiCol_WindowBg));
        ImGui::SetCursorScreenPos(ImVec2(origin.x + 8, origin.y));
        ImGui::TextUnformatted(item.text.c_str());
        break;
    }
    case PlatDlgKind::ComboBox: {
        ImGui::SetNextItemWidth(size.x);
        // A selection of -1, or one beyond the rows, shows an empty box.
        const char* preview = item.curSel >= 0 && item.curSel < static_cast<int32_t>(item.rows.size())
                                  ? item.rows[item.curSel].text.c_str()
                                  : "";
        if (ImGui::BeginCombo("##list", preview)) {
            // ImGui knows whether the list is open, and the model's dropped flag follows it. Open
            // is queued while the list shows but the flag is clear, Closed while the flag is set
            // but the list is gone.
            if (!item.dropped) {
                actions.push_back({Action::Open, item.id, 0, {}});
            }
            for (size_t r = 0; r < item.rows.size(); ++r) {
                // The row number serves as the ID, so rows with equal texts remain separate
                // choices.
                ImGui::PushID(static_cast<int>(r));
                if (ImGui::Selectable(item.rows[r].text.c_str(), static_cast<int32_t>(r) == item.curSel)) {
                    actions.push_back({Action::Choose, item.id, static_cast<int32_t>(r), {}});
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        } else if (item.dropped) {
            actions.push_back({Action::Closed, item.id, 0, {}});
        }
        break;
    }
    case PlatDlgKind::Edit: {
        if (item.ReadOnly() && item.MultiLine()) {
            // A read-only text wraps at its words and scrolls, as a multi-line edit does.
            const std::string shown = WithoutCarriageReturns(item.text);
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
            // MakeContext sets the window padding to zero, so the text box needs its own margin.
            // It must be pushed before BeginChild, which reads it.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(3, 2));
            ImGui::BeginChild("##edit", size, true);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(shown.c_str());
            ImGui::PopTextWrapPos();
            ImGui::EndChild();
            ImGui::PopStyleVar();
            ImGui::PopStyleColor();
            break;
        }
        std::vector<char> buffer(item.text.begin(), item.text.end());
        // ImGui edits in place and needs a terminated buffer with room to grow. "abc" gets 1027
        // bytes: the 3 of the text, space for 1023 more and the final zero. The buffer is rebuilt
        // from the model in each frame, so an edit lasts just because the Text action stores it.
        buffer.resize(item.text.size() + 1024, '\0');
        ImGuiInputTextFlags flags = item.ReadOnly() ? ImGuiInputTextFlags_ReadOnly : 0;
        const bool changed = item.MultiLine() ? ImGui::InputTextMultiline("##edit", buffer.data(), buffer.size(), size, flags)
                                              : (ImGui::SetNextItemWidth(size.x),
                                                 ImGui::InputText("##edit", buffer.data(), buffer.size(), flags));
        if (changed && !item.ReadOnly()) {
            actions.push_back({Action::Text, item.id, 0, std::string(buffer.data())});
        }
        break;
    }
    case PlatDlgKind::Static:
        // Text too long for the control is cut at its rectangle instead of running over its
        // neighbours.
        ImGui::PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
        // The wrap position is relative to the window, unlike the clip rectangle above: a control
        // at x 20 with width 100 wraps at 120.
        ImGui::PushTextWrapPos(static_cast<float>(px.x + px.cx));
        ImGui::TextUnformatted(WithoutCarriageReturns(item.text).c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopClipRect();
        break;
    case PlatDlgKind::Icon:
    case PlatDlgKind::Picture: {
        // Without a texture nothing is drawn for an icon, while a picture still gets its frame
        // below.
        if (SDL_Texture* t = s.Texture(item.image)) {
            if (item.kind == PlatDlgKind::Icon) {
                // An icon keeps its own size at the control's corner.
                int w = 0;
                int h = 0;
                SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
                ImGui::Image(t, ImVec2(static_cast<float>(w), static_cast<float>(h)));
            } else {
                ImGui::Image(t, size);
            }
        }
        if (item.kind == PlatDlgKind::Picture) {
            draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), frame);
        }
        break;
    }
    case PlatDlgKind::StatusBar:
        break;
    }
    ImGui::EndDisabled();
}

// Hands the frame's input to the model, control actions first and keys after them. Any step may
// run the dialog's code and end the dialog, so the flag is tested before each one: after a click
// on OK has ended it, a key from the same frame is dropped.
void Apply(PlatDlgDialog& dialog, const std::vector<Action>& actions, const std::vector<std::pair<UINT, WPARAM>>& keys)
{
    for (const Action& a : actions) {
        if (dialog.ended) {
            return;
        }
        switch (a.kind) {
        case Action::Click:
            PlatDlgUserClick(dialog, a.id);
            break;
        case Action::Open:
            PlatDlgUserOpenList(dialog, a.id);
            break;
        case Action::Choose:
            PlatDlgUserChooseRow(dialog, a.id, a.row);
            break;
        case Action::Closed:
            if (PlatDlgItem* item = dialog.Item(a.id)) {
                // Just the flag is cleared; closing a list sends the dialog no notification from
                // here.
                item->dropped = false;
            }
            break;
        case Action::Text:
            PlatDlgUserSetText(dialog, a.id, a.text);
            break;
        }
    }
    for (const auto& k : keys) {
        if (dialog.ended) {
            return;
        }
        PlatDlgUserKey(dialog, k.first, k.second);
    }
}

// One frame of the dialog into the state's renderer; the user's actions after it.
void DrawFrame(UiDialogView::State& s, PlatDlgDialog& dialog)
{
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The caller's context is put back before Apply, because an action can start a nested dialog
    // that draws with a context of its own.
    ImGui::SetCurrentContext(s.context);
    SetFrameSize(s.width, s.height);
    const ImGuiIO& io = ImGui::GetIO();
    std::vector<std::pair<UINT, WPARAM>> keys;
    // Input has to reach ImGui before NewFrame, which works out hovering and clicks from it. The
    // queue is then emptied so that no event counts twice.
    for (const SDL_Event& e : s.events) {
        FeedEvent(dialog, e, keys);
    }
    s.events.clear();
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    std::vector<Action> actions;
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    if (dialog.handler != nullptr) {
        // Runs before the controls are read, so a text or state the handler changes here already
        // shows in this frame.
        dialog.handler->OnPaint(dialog);
    }
    for (auto& item : dialog.items) {
        if (item->visible) {
            // Controls reuse labels such as "##list", and buttons can share a caption. The item's
            // address keeps their ImGui IDs apart and stays the same from frame to frame.
            ImGui::PushID(item.get());
            DrawItem(s, *item, actions);
            ImGui::PopID();
        }
    }
    ImGui::End();
    ImGui::Render();
    // 240 is the window background of MakeContext in bytes: 0.94 * 255 is about 239.7.
    SDL_SetRenderDrawColor(s.renderer, 240, 240, 240, 255);
    SDL_RenderClear(s.renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous == s.context ? nullptr : previous);
    Apply(dialog, actions, keys);
}

// The bar's parts: from each part's left edge to its right edge (-1: the bar's end).
void DrawStatusBar(const PlatStatusBar& bar, float width, float top, float barHeight)
{
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(width, barHeight));
    ImGui::Begin("##status", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoInputs);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    float left = 0;
    for (size_t i = 0; i < bar.rightEdges.size(); ++i) {
        const int32_t edge = bar.rightEdges[i];
        // In a bar 640 wide, the edges 200, 500 and -1 give parts from 0 to 200, 200 to 500 and
        // 500 to 640. An edge beyond the bar is cut to its width.
        const float right = edge < 0 || static_cast<float>(edge) > width ? width : static_cast<float>(edge);
        // A repeated or backward edge leaves no room for a part; it is skipped and left stays put,
        // so the next part starts where the last drawn one ended.
        if (right <= left) {
            continue;
        }
        const ImVec2 a(left + 1, top + 2);
        const ImVec2 b(right - 1, top + barHeight - 1);
        draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
        // There may be fewer texts than edges; the parts left over get an empty frame.
        if (i < bar.texts.size()) {
            draw->PushClipRect(a, b, true);
            // Centred vertically: a 12-pixel line in a 20-pixel bar starts 4 pixels below its top.
            draw->AddText(ImVec2(left + 4, top + (barHeight - ImGui::GetTextLineHeight()) / 2),
                          ImGui::GetColorU32(ImGuiCol_Text), bar.texts[i].c_str());
            draw->PopClipRect();
        }
        left = right;
    }
    ImGui::End();
}

// Copies the finished frame out of the renderer. A caller that passes null wants no pixels, and
// that counts as success.
bool ReadBack(UiDialogView::State& s, UiPixels* pixels)
{
    if (pixels == nullptr) {
        return true;
    }
    pixels->width = s.width;
    pixels->height = s.height;
    pixels->rgba.assign(static_cast<size_t>(s.width) * s.height, 0);
    return SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels->rgba.data(), s.width * 4) == 0;
}

// Live views of the dialogs on the stack, one window each.
std::map<PlatDlgDialog*, std::unique_ptr<UiDialogView::State>>& LiveViews()
{
    static std::map<PlatDlgDialog*, std::unique_ptr<UiDialogView::State>> views;
    return views;
}

// Where the next live frame is to be saved; empty when no save is pending. There is one slot, so a
// second request before that frame replaces the first.
std::string& SavePath()
{
    static std::string path;
    return path;
}

}  // namespace

SDL_Window* UiViewWindowOf(const PlatDlgDialog& dialog)
{
    // The cast just fits the map's key type; the dialog is not modified.
    const auto it = LiveViews().find(const_cast<PlatDlgDialog*>(&dialog));
    return it != LiveViews().end() ? it->second->window : nullptr;
}

void UiViewSaveNextFrame(const std::string& path) { SavePath() = path; }

UiDialogView::UiDialogView(PlatDlgDialog& dialog) : m_dialog(dialog), m_state(new State)
{
    const PlatDlgRect px = PlatDlgUnitsToPixels(dialog.rect);
    m_state->width = px.cx;
    m_state->height = px.cy;
    // A dialog without area gets no renderer. Frame then returns false instead of drawing, and so
    // it does when Init fails.
    m_ok = px.cx > 0 && px.cy > 0 && m_state->Init(false, dialog.text);
}

UiDialogView::~UiDialogView() { delete m_state; }

// Held until the next Frame. No window id is compared here, unlike in UiViewPump, since an
// offscreen view has no window.
void UiDialogView::Event(const SDL_Event& event) { m_state->events.push_back(event); }

bool UiDialogView::Frame(UiPixels* pixels)
{
    if (!m_ok) {
        return false;
    }
    DrawFrame(*m_state, m_dialog);
    return ReadBack(*m_state, pixels);
}

// Puts a mouse event into SDL's queue as if the user had made it. Types other than motion are sent
// as the left button. Nothing happens while the dialog has no live window, which is the case until
// its first UiViewPump.
void UiViewPushMouse(const PlatDlgDialog& dialog, uint32_t sdlEventType, int x, int y)
{
    SDL_Window* w = UiViewWindowOf(dialog);
    if (w == nullptr) {
        return;
    }
    SDL_Event e{};
    e.type = sdlEventType;
    if (sdlEventType == SDL_MOUSEMOTION) {
        // The window id must be right, as UiViewPump discards input meant for other windows.
        // Motion and button events keep it in different members of the event union.
        e.motion.windowID = SDL_GetWindowID(w);
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(w);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void UiViewPushKey(const PlatDlgDialog& dialog, uint32_t sdlEventType, int scancode)
{
    SDL_Window* w = UiViewWindowOf(dialog);
    if (w == nullptr) {
        return;
    }
    // Zeroed, so no modifier is set and FeedEvent reports the key as pressed without Alt.
    SDL_Event e{};
    e.type = sdlEventType;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.scancode = SDL_Scancode(scancode);
    SDL_PushEvent(&e);
}

void UiInstallView(bool on)
{
    if (!on) {
        PlatDlgSetPump(nullptr);
        PlatDlgSetEndObserver(nullptr);
        // Destroys the windows of dialogs that are still running too.
        LiveViews().clear();
        return;
    }
    PlatDlgSetPump(UiViewPump);
    // Removes the view when its dialog ends, so the map keeps no key for a model about to be
    // destroyed.
    PlatDlgSetEndObserver([](PlatDlgDialog& dialog) { LiveViews().erase(&dialog); });
}

void UiEnsurePump()
{
    // A pump installed earlier is kept, and a headless run gets none from here. DoModal calls this
    // before each run, so a program need not install the view itself.
    if (!PlatDlgHasPump() && !PlatHeadless()) {
        UiInstallView(true);
    }
}

// One pass for the top dialog: make its window if needed, sort the waiting input, fire timers,
// draw and present a frame, then wait. Code run on the way can end the dialog, hence the repeated
// tests of ended.
void UiViewPump(PlatDlgDialog& top)
{
    auto& views = LiveViews();
    // Indexing adds an empty entry on the first pass. A reference into a std::map stays valid
    // while nested dialogs add theirs.
    auto& state = views[&top];
    if (!state) {
        state = std::make_unique<UiDialogView::State>();
        const PlatDlgRect px = PlatDlgUnitsToPixels(top.rect);
        state->width = px.cx;
        state->height = px.cy;
        if (!state->Init(true, top.text)) {
            std::fprintf(stderr, "dialog \"%s\" cannot be shown: %s; cancelled\n", top.name.c_str(), SDL_GetError());
            // The empty entry has to go, because UiViewWindowOf dereferences the state of whatever
            // entry it finds. Ending with IDCANCEL keeps the program from waiting on a dialog
            // nobody can see.
            views.erase(&top);
            PlatDlgEnd(top, IDCANCEL);
            return;
        }
    }
    SDL_SetWindowTitle(state->window, top.text.c_str());
    const Uint32 windowId = SDL_GetWindowID(state->window);
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == windowId)) {
            // The close box is the system's Cancel.
            if (top.handler != nullptr) {
                // Sent as a click on IDCANCEL, so a CDialog handles it like its Cancel button: a
                // mapped handler first, otherwise OnCancel.
                top.handler->OnCommand(top, IDCANCEL, BN_CLICKED);
            }
            continue;
        }
        // The windows of the dialogs below are disabled while this one runs.
        const bool own = (e.type == SDL_MOUSEMOTION && e.motion.windowID == windowId) ||
                         ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.windowID == windowId) ||
                         ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.windowID == windowId) ||
                         (e.type == SDL_MOUSEWHEEL && e.wheel.windowID == windowId) ||
                         (e.type == SDL_TEXTINPUT && e.text.windowID == windowId);
        // Input for another window has already been taken from SDL's queue and is dropped here, so
        // clicks on a dialog below are not replayed when this one ends.
        if (own) {
            state->events.push_back(e);
        }
    }
    if (top.ended) {
        return;
    }
    // Before drawing, so that what a timer handler changes is visible in this frame.
    PlatDlgFireDueTimers();
    if (top.ended) {
        return;
    }
    UiDialogView::State* s = state.get();
    DrawFrame(*s, top);
    if (!SavePath().empty()) {
        UiPixels pixels;
        // Read before SDL_RenderPresent, after which SDL no longer guarantees the contents of the
        // back buffer.
        if (ReadBack(*s, &pixels)) {
            UiWritePng(SavePath(), pixels);
        }
        // Cleared whether or not the save worked, so a failed one is not tried again in the next
        // frame.
        SavePath().clear();
    }
    SDL_RenderPresent(s->renderer);
    // About 60 passes a second, near the fixed sixtieth that SetFrameSize tells ImGui, and the
    // loop does not keep a processor busy.
    SDL_Delay(16);
}

bool UiWritePng(const std::string& path, const UiPixels& pixels)
{
    // The writer gets a bare pointer, so the pixel count must match the size exactly: 2 by 3 needs
    // 6 entries.
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height)) {
        return false;
    }
    // 0xAABBGGRR in memory on a little-endian machine is R, G, B, A.
    return PlatWritePng(path, reinterpret_cast<const uint8_t*>(pixels.rgba.data()),
                        static_cast<uint32_t>(pixels.width), static_cast<uint32_t>(pixels.height), 4, 0, nullptr);
}

bool UiRenderStatusBar(const PlatStatusBar& bar, int32_t width, int32_t height, int32_t barHeight, UiPixels* pixels)
{
    if (width <= 0 || height <= 0 || barHeight <= 0 || barHeight > height) {
        return false;
    }
    // Lives for this call alone. ReadBack copies the pixels out before the destructor frees the
    // surface.
    UiDialogView::State s;
    s.width = width;
    s.height = height;
    if (!s.Init(false, "")) {
        return false;
    }
    // Taken after Init, so this is the view's own context when none was current before; the State
    // destructor then leaves none current.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(s.context);
    SetFrameSize(width, height);
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    DrawStatusBar(bar, static_cast<float>(width), static_cast<float>(height - barHeight), static_cast<float>(barHeight));
    ImGui::Render();
    // Above the bar stands the game's frame; offscreen it is black.
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
    return ReadBack(s, pixels);
}

bool UiDrawStatusBarGL(SDL_Window* window, const PlatStatusBar& bar, int32_t barHeight)
{
    if (window == nullptr || SDL_GL_GetCurrentContext() == nullptr || barHeight <= 0) {
        return false;
    }
    int width = 0;
    int height = 0;
    // The size in pixels, which on a high-density display can exceed the window's size in screen
    // units.
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height < barHeight) {
        return false;
    }
    // One context for the bars of the game window, whose GL context it draws in.
    static ImGuiContext* context = nullptr;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // Made on the first call that gets this far and kept for the rest of the program. The backend
    // is initialised right after MakeContext, while the new context is current, because it stores
    // its data there.
    if (context == nullptr) {
        context = MakeContext();
        ImGui_ImplOpenGL2_Init();
    }
    ImGui::SetCurrentContext(context);
    SetFrameSize(width, height);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    DrawStatusBar(bar, static_cast<float>(width), static_cast<float>(height - barHeight), static_cast<float>(barHeight));
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    // Callers with an ImGui context of their own find it current again.
    ImGui::SetCurrentContext(previous);
    return true;
}
