// Dialogs, controls and status bars as state, with the modal stack and timers.
#include "platform/PlatDialogModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "platform/PlatTest.h"
#include "platform/Win32Dialog.h"

namespace {

// Dialogs are one thread's, as the game and the configuration program are.
std::unordered_set<PlatDlgWindow*> g_live;
// Dialogs now inside PlatDlgRunModal, outermost first; the last one is the top. The pointers are
// not owned.
std::vector<PlatDlgDialog*> g_stack;
// Called over and over by PlatDlgRunModal; it must feed the dialog input or timers until something
// calls PlatDlgEnd.
PlatDlgPump g_pump;
std::function<void(PlatDlgDialog&)> g_endObserver;

constexpr WPARAM kVkTab = 9;
constexpr WPARAM kVkReturn = 13;
constexpr WPARAM kVkEscape = 27;
constexpr WPARAM kVkSpace = 32;
constexpr WPARAM kVkUp = 38;
constexpr WPARAM kVkDown = 40;
constexpr WPARAM kVkF1 = 112;

bool Usable(const PlatDlgItem* item) { return item != nullptr && item->enabled && item->visible; }

// Decides both the first focus of a dialog and where Tab stops, so labels and other passive kinds
// are skipped, as are disabled or hidden controls.
bool TakesFocus(const PlatDlgItem& item)
{
    switch (item.kind) {
    case PlatDlgKind::PushButton:
    case PlatDlgKind::CheckBox:
    case PlatDlgKind::ComboBox:
    case PlatDlgKind::Edit:
        return Usable(&item);
    default:
        return false;
    }
}

void Notify(PlatDlgDialog& dialog, int32_t id, uint16_t code)
{
    if (dialog.handler != nullptr) {
        dialog.handler->OnCommand(dialog, id, code);
    }
}

// Windows compares due times across the 32-bit wrap of the millisecond clock.
bool Due(uint32_t dueMs, uint32_t nowMs) { return static_cast<int32_t>(nowMs - dueMs) >= 0; }

// The keys the users of the dialogs hold, by virtual key, as their key
// messages told: what GetKeyboardState adds to the system keyboard's.
uint8_t g_keysDown[256] = {};

}  // namespace

void PlatDlgKeysDown(uint8_t* state)
{
    for (int vk = 0; vk < 256; ++vk) {
        if (g_keysDown[vk] != 0) {
            // Only the high bit, which marks a key as down in GetKeyboardState's format, is added;
            // bits already set by the caller survive.
            state[vk] = uint8_t(state[vk] | 0x80);
        }
    }
}

// Each window is registered for exactly its lifetime, which lets PlatDlgWindowOf test a handle by
// address alone.
PlatDlgWindow::PlatDlgWindow() { g_live.insert(this); }

PlatDlgWindow::~PlatDlgWindow() { g_live.erase(this); }

// Builds the controls from the template in its order, which later decides Tab order and the first
// default button. Each item is allocated on its own, so pointers to it, such as focus, stay valid
// when the vector grows.
PlatDlgDialog::PlatDlgDialog(const PlatDlgTemplate& t, HWND parentWindow, PlatDlgHandler* dialogHandler)
    : name(t.name.empty() ? t.title : t.name), rect(t.rect), style(t.style), font(t.font), pointSize(t.pointSize),
      parent(parentWindow), handler(dialogHandler)
{
    text = t.title;
    for (const PlatDlgItemTemplate& it : t.items) {
        auto item = std::make_unique<PlatDlgItem>();
        item->kind = it.kind;
        item->id = it.id;
        item->rect = it.rect;
        item->style = it.style;
        item->image = it.image;
        item->text = it.text;
        item->enabled = !it.disabled;
        item->visible = !it.hidden;
        item->dialog = this;
        items.push_back(std::move(item));
    }
}

PlatDlgDialog::~PlatDlgDialog()
{
    // Keeps g_stack free of a dangling pointer should the dialog be destroyed while still on it.
    g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), this), g_stack.end());
}

PlatDlgItem* PlatDlgDialog::Item(int32_t id)
{
    for (auto& item : items) {
        if (item->id == id) {
            return item.get();
        }
    }
    return nullptr;
}

PlatDlgItem* PlatDlgDialog::DefaultButton()
{
    for (auto& item : items) {
        if (item->IsDefault()) {
            return item.get();
        }
    }
    return nullptr;
}

PlatDlgRect PlatDlgUnitsToPixels(const PlatDlgRect& u)
{
    // Multiplying first matters, as 7 / 4 alone would be 1 in integer arithmetic. A 40 by 16 unit
    // control becomes 70 by 30 pixels.
    return {u.x * 7 / 4, u.y * 15 / 8, u.cx * 7 / 4, u.cy * 15 / 8};
}

// The handle is looked up before anything is read through it, so null or the handle of a destroyed
// window gives nullptr. The typed lookups below rely on this: dynamic_cast passes null on and also
// yields null for another kind of window.
PlatDlgWindow* PlatDlgWindowOf(HWND window)
{
    auto* w = static_cast<PlatDlgWindow*>(window);
    return g_live.count(w) != 0 ? w : nullptr;
}

PlatDlgDialog* PlatDlgDialogOf(HWND window) { return dynamic_cast<PlatDlgDialog*>(PlatDlgWindowOf(window)); }

PlatDlgItem* PlatDlgItemOf(HWND window) { return dynamic_cast<PlatDlgItem*>(PlatDlgWindowOf(window)); }

PlatStatusBar* PlatStatusBarOf(HWND window) { return dynamic_cast<PlatStatusBar*>(PlatDlgWindowOf(window)); }

const std::vector<PlatDlgDialog*>& PlatDlgStack() { return g_stack; }

PlatDlgDialog* PlatDlgTop() { return g_stack.empty() ? nullptr : g_stack.back(); }

std::string PlatDlgStackText()
{
    std::string s;
    for (PlatDlgDialog* d : g_stack) {
        if (!s.empty()) {
            s += " > ";
        }
        s += "\"" + d->name + "\"";
    }
    return s.empty() ? std::string("(no dialog)") : s;
}

void PlatDlgSetPump(PlatDlgPump pump) { g_pump = std::move(pump); }

bool PlatDlgHasPump() { return static_cast<bool>(g_pump); }

void PlatDlgSetEndObserver(std::function<void(PlatDlgDialog&)> observer) { g_endObserver = std::move(observer); }

// Runs the dialog until PlatDlgEnd marks it ended and returns its result, or -1 if it is already
// running. It is on the stack before OnInitDialog, so a dialog opened from that handler lies above
// it. A handler may end the dialog during OnInitDialog; the loop is then skipped, but OnDestroy
// and the cleanup still run.
intptr_t PlatDlgRunModal(PlatDlgDialog& dialog)
{
    if (dialog.running) {
        return -1;
    }
    dialog.running = true;
    dialog.ended = false;
    dialog.result = 0;
    g_stack.push_back(&dialog);
    // As with WM_INITDIALOG, a false return leaves the focus as the handler set it; otherwise the
    // first control able to take it does.
    const bool autoFocus = dialog.handler == nullptr || dialog.handler->OnInitDialog(dialog);
    if (autoFocus && dialog.focus == nullptr) {
        for (auto& item : dialog.items) {
            if (TakesFocus(*item)) {
                dialog.focus = item.get();
                break;
            }
        }
    }
    while (!dialog.ended) {
        // Tested on each turn, since the pump can be replaced or removed while the dialog runs.
        // Without one nothing could end the loop.
        if (!g_pump) {
            std::fprintf(stderr, "dialog \"%s\" has no one to answer it; cancelled\n", dialog.name.c_str());
            PlatDlgEnd(dialog, IDCANCEL);
            break;
        }
        g_pump(dialog);
    }
    // OnDestroy still finds the dialog on the stack with its timers; both are removed only
    // afterwards.
    if (dialog.handler != nullptr) {
        dialog.handler->OnDestroy(dialog);
    }
    dialog.timers.clear();
    // Keys held while a dialog goes away send their key-up elsewhere.
    std::memset(g_keysDown, 0, sizeof g_keysDown);
    g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), &dialog), g_stack.end());
    dialog.running = false;
    // The observer sees the dialog off the stack and no longer running. The result is read after
    // it returns.
    if (g_endObserver) {
        g_endObserver(dialog);
    }
    return dialog.result;
}

void PlatDlgEnd(PlatDlgDialog& dialog, intptr_t result)
{
    // Only marks the dialog; PlatDlgRunModal leaves its loop once the current pump call returns.
    // When called twice, the later result stands.
    dialog.ended = true;
    dialog.result = result;
}

// Returns false, changing nothing, when a user could not click the control: unknown, disabled,
// hidden, or neither a button nor a check box.
bool PlatDlgUserClick(PlatDlgDialog& dialog, int32_t id)
{
    PlatDlgItem* item = dialog.Item(id);
    if (!Usable(item) || (item->kind != PlatDlgKind::PushButton && item->kind != PlatDlgKind::CheckBox)) {
        return false;
    }
    // Focus and check state change before the notification, so the handler already reads the new
    // state.
    dialog.focus = item;
    if (item->kind == PlatDlgKind::CheckBox) {
        item->checked = !item->checked;
    }
    Notify(dialog, id, BN_CLICKED);
    return true;
}

bool PlatDlgUserOpenList(PlatDlgDialog& dialog, int32_t id)
{
    PlatDlgItem* item = dialog.Item(id);
    if (!Usable(item) || item->kind != PlatDlgKind::ComboBox) {
        return false;
    }
    dialog.focus = item;
    // An open list is not announced again. The handler of CBN_DROPDOWN runs before the list counts
    // as open, so it can fill the rows first.
    if (!item->dropped) {
        Notify(dialog, id, CBN_DROPDOWN);
        item->dropped = true;
    }
    return true;
}

bool PlatDlgUserChooseRow(PlatDlgDialog& dialog, int32_t id, int32_t row)
{
    if (!PlatDlgUserOpenList(dialog, id)) {
        return false;
    }
    // The handler of the opening may have changed or hidden the list.
    PlatDlgItem* item = dialog.Item(id);
    if (item == nullptr) {
        return false;
    }
    // The list closes before the row is checked, so a row out of range leaves it closed with the
    // old selection.
    item->dropped = false;
    if (row < 0 || row >= static_cast<int32_t>(item->rows.size())) {
        return false;
    }
    // Choosing the row already selected succeeds but sends no CBN_SELCHANGE.
    const bool changed = item->curSel != row;
    item->curSel = row;
    if (changed) {
        Notify(dialog, id, CBN_SELCHANGE);
    }
    return true;
}

void PlatDlgUserSetText(PlatDlgDialog& dialog, int32_t id, const std::string& text)
{
    PlatDlgItem* item = dialog.Item(id);
    if (Usable(item) && item->kind == PlatDlgKind::Edit && !item->ReadOnly()) {
        item->text = text;
        Notify(dialog, id, EN_CHANGE);
    }
}

// A key passes three stages: its up or down state is recorded, the handler may consume it in
// PreTranslateKey, and what is left gets the standard dialog keys.
void PlatDlgUserKey(PlatDlgDialog& dialog, UINT message, WPARAM key)
{
    // Recorded before the handler runs, so that PlatDlgKeysDown already includes this key there.
    // The bound keeps the index inside the 256-entry table.
    if (key < 256 && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
        g_keysDown[key] = 1;
    } else if (key < 256 && (message == WM_KEYUP || message == WM_SYSKEYUP)) {
        g_keysDown[key] = 0;
    }
    if (dialog.handler != nullptr && message >= WM_KEYFIRST && message <= WM_KEYLAST &&
        dialog.handler->PreTranslateKey(dialog, message, key)) {
        return;
    }
    // Key-ups, characters and system keys have no standard action, so one key press acts once.
    if (message != WM_KEYDOWN) {
        return;
    }
    PlatDlgItem* focus = dialog.focus;
    switch (key) {
    case kVkReturn: {
        if (focus != nullptr && focus->kind == PlatDlgKind::ComboBox && focus->dropped) {
            focus->dropped = false;
            return;
        }
        // A focused push button takes Enter ahead of the default button. With neither, IDOK is
        // sent even if no such control exists; a target that is disabled or hidden swallows the
        // key.
        PlatDlgItem* target = focus != nullptr && focus->kind == PlatDlgKind::PushButton ? focus : dialog.DefaultButton();
        if (target == nullptr) {
            Notify(dialog, IDOK, BN_CLICKED);
        } else if (Usable(target)) {
            Notify(dialog, target->id, BN_CLICKED);
        }
        return;
    }
    case kVkEscape:
        // The first Escape only closes an open list; the next one cancels the dialog.
        if (focus != nullptr && focus->kind == PlatDlgKind::ComboBox && focus->dropped) {
            focus->dropped = false;
            return;
        }
        Notify(dialog, IDCANCEL, BN_CLICKED);
        return;
    case kVkF1:
        if (dialog.handler != nullptr) {
            dialog.handler->OnHelp(dialog);
        }
        return;
    case kVkSpace:
        if (focus != nullptr && (focus->kind == PlatDlgKind::PushButton || focus->kind == PlatDlgKind::CheckBox)) {
            PlatDlgUserClick(dialog, focus->id);
        }
        return;
    case kVkTab: {
        const size_t n = dialog.items.size();
        // The search starts after the focused item, or at 0 without focus, and wraps around. With
        // four items and focus on index 2 it tries 3, 0, 1, 2, so the focus stays put if nothing
        // else can take it.
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (dialog.items[i].get() == focus) {
                start = i + 1;
            }
        }
        for (size_t k = 0; k < n; ++k) {
            PlatDlgItem* next = dialog.items[(start + k) % n].get();
            if (TakesFocus(*next)) {
                dialog.focus = next;
                return;
            }
        }
        return;
    }
    case kVkUp:
    case kVkDown:
        if (Usable(focus) && focus->kind == PlatDlgKind::ComboBox && !focus->rows.empty()) {
            const int32_t last = static_cast<int32_t>(focus->rows.size()) - 1;
            // Without a selection either arrow picks row 0. At the ends the clamp returns the
            // current row, so Down on the last of three rows stays at 2 and sends nothing.
            const int32_t row = focus->curSel < 0 ? 0 : std::clamp(focus->curSel + (key == kVkDown ? 1 : -1), 0, last);
            if (row != focus->curSel) {
                focus->curSel = row;
                Notify(dialog, focus->id, CBN_SELCHANGE);
            }
        }
        return;
    default:
        return;
    }
}

void PlatDlgSetTimer(PlatDlgDialog& dialog, uintptr_t id, uint32_t intervalMs)
{
    // A zero interval would fire on every turn; the system treats it as the shortest one.
    const uint32_t interval = std::max<uint32_t>(intervalMs, 10);
    // Setting an id again replaces its timer and starts a full new interval. The sum below may
    // wrap past 32 bits, which Due allows for.
    PlatDlgKillTimer(dialog, id);
    dialog.timers.push_back({id, interval, timeGetTime() + interval});
}

bool PlatDlgKillTimer(PlatDlgDialog& dialog, uintptr_t id)
{
    auto& t = dialog.timers;
    const auto it = std::find_if(t.begin(), t.end(), [id](const PlatDlgDialog::Timer& x) { return x.id == id; });
    if (it == t.end()) {
        return false;
    }
    t.erase(it);
    return true;
}

namespace {

// The dialog and timer of the stack due first at or before `limitMs`.
bool EarliestDue(uint32_t nowMs, uint32_t limitMs, PlatDlgDialog** dialog, uintptr_t* id, uint32_t* dueMs)
{
    // Times are compared as waits from nowMs, so the clock's wrap does no harm: at 0xFFFFFFF0 a
    // timer due at 0x10 waits 32 ms. An overdue timer waits 0, and on a tie the first found wins,
    // outer dialogs before inner ones.
    bool found = false;
    uint32_t best = 0;
    for (PlatDlgDialog* d : g_stack) {
        for (const PlatDlgDialog::Timer& t : d->timers) {
            const uint32_t wait = Due(t.dueMs, nowMs) ? 0 : t.dueMs - nowMs;
            if (wait > limitMs - nowMs) {
                continue;
            }
            if (!found || wait < best) {
                found = true;
                best = wait;
                *dialog = d;
                *id = t.id;
                *dueMs = t.dueMs;
            }
        }
    }
    return found;
}

// The next due time is stored before the handler is called, so the handler may kill or reset the
// timer, and the loop is over before the list can change.
void FireTimer(PlatDlgDialog& dialog, uintptr_t id, uint32_t nextDueMs)
{
    for (PlatDlgDialog::Timer& t : dialog.timers) {
        if (t.id == id) {
            t.dueMs = nextDueMs;
        }
    }
    if (dialog.handler != nullptr) {
        dialog.handler->OnTimer(dialog, id);
    }
}

}  // namespace

void PlatDlgFireDueTimers()
{
    const uint32_t now = timeGetTime();
    struct Pending {
        PlatDlgDialog* dialog;
        uintptr_t id;
    };
    // The due timers are collected first because handlers may change the stack and the timer lists
    // while they run.
    std::vector<Pending> due;
    for (PlatDlgDialog* d : g_stack) {
        for (const PlatDlgDialog::Timer& t : d->timers) {
            if (Due(t.dueMs, now)) {
                due.push_back({d, t.id});
            }
        }
    }
    for (const Pending& p : due) {
        // An earlier handler may have killed this timer or ended its dialog.
        const bool stillOn = std::find(g_stack.begin(), g_stack.end(), p.dialog) != g_stack.end() &&
                             std::any_of(p.dialog->timers.begin(), p.dialog->timers.end(),
                                         [&](const PlatDlgDialog::Timer& t) { return t.id == p.id; });
        if (stillOn) {
            uint32_t interval = 0;
            for (const PlatDlgDialog::Timer& t : p.dialog->timers) {
                if (t.id == p.id) {
                    interval = t.intervalMs;
                }
            }
            // Counting from now drops missed periods: a 100 ms timer due at 1000 and served at
            // 1350 fires once and is next due at 1450.
            FireTimer(*p.dialog, p.id, now + interval);
        }
    }
}

// Steps the fake clock from one due timer to the next. A 100 ms timer set at the start of a 250 ms
// advance fires at 100 and 200, and the last 50 ms pass without it. Returns the milliseconds not
// spent, which is 0 unless the dialog on top at the start ended.
uint32_t PlatDlgAdvanceFakeTime(uint32_t ms)
{
    PlatDlgDialog* top = PlatDlgTop();
    const uint32_t start = timeGetTime();
    const uint32_t end = start + ms;
    uint32_t now = start;
    PlatDlgDialog* dialog = nullptr;
    uintptr_t id = 0;
    uint32_t dueMs = 0;
    while (EarliestDue(now, end, &dialog, &id, &dueMs)) {
        // The clock moves to the due time first, so the handler runs at the moment its timer was
        // set for. An overdue timer fires without moving it.
        if (!Due(dueMs, now)) {
            PlatAdvanceFakeClock(dueMs - now);
            now = dueMs;
        }
        uint32_t interval = 0;
        for (const PlatDlgDialog::Timer& t : dialog->timers) {
            if (t.id == id) {
                interval = t.intervalMs;
            }
        }
        // Counting from the due time, not from now, keeps the timer on its grid, so overdue
        // periods are made up one by one.
        FireTimer(*dialog, id, dueMs + interval);
        // Stops at once, so the caller can spend the remaining time on whatever follows the
        // dialog.
        if (top != nullptr && top->ended) {
            return end - now;
        }
    }
    PlatAdvanceFakeClock(end - now);
    return 0;
}

HWND PlatStatusBarCreate(HWND owner)
{
    auto* bar = new PlatStatusBar;
    bar->owner = owner;
    // A new bar has one part; a right edge of -1 means it reaches the window's right border, as in
    // SB_SETPARTS.
    bar->rightEdges = {-1};
    bar->texts = {""};
    return bar->Handle();
}

// A handle that is not a live status bar resolves to null, and deleting null does nothing.
void PlatStatusBarDestroy(HWND window) { delete PlatStatusBarOf(window); }

void PlatStatusBarsDestroyOwnedBy(HWND owner)
{
    // Collected first, because each delete removes the bar from g_live and would invalidate the
    // iteration over it.
    std::vector<PlatStatusBar*> owned;
    for (PlatDlgWindow* w : g_live) {
        if (auto* bar = dynamic_cast<PlatStatusBar*>(w); bar != nullptr && bar->owner == owner) {
            owned.push_back(bar);
        }
    }
    for (PlatStatusBar* bar : owned) {
        delete bar;
    }
}
