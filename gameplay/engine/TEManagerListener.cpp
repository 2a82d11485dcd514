/*
 * Turns one player's button messages into engine actions, mostly a frame later. Process notes new
 * presses in one-shot flags and keeps the mask of held buttons; ApplyInput then plays both out as
 * turns and moves and runs the engine. Hold and soft drop skip the buffer and reach the engine
 * from Process. StartGame has to succeed before BeginGame and BeginLevel have an engine to act on.
 */
#include "gameplay/engine/TEManagerListener.h"

#include "foundation/FrameProfiler.h"
#include "foundation/GameConfig.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptStatementRunner.h"
#include "gameplay/script/ScriptStore.h"
#include "gameplay/script/ScriptVariables.h"
#include "shell/messages/BMsgUserInput.h"

namespace {

constexpr uint32_t kRotateLeft = 0;
constexpr uint32_t kRotateRight = 1;

// The first repeat of a held move waits this many intervals.
constexpr float kDefaultFirstRepeatDelay = 1.5f;

// StartGame sets this before the parse and leaves it set afterwards; the destructor clears it so
// that it can't point to a destroyed listener.
TEManagerListener* g_currentListener = nullptr;

float FirstRepeatDelay()
{
    const GameConfig* config = GetGameConfig();
    return config != nullptr ? config->firstRepeatDelay : kDefaultFirstRepeatDelay;
}

}  // namespace

TEManagerListener::TEManagerListener(uint8_t player) : BMsgListener("TEManagerListener"), m_player(player) {}

TEManagerListener::~TEManagerListener()
{
    SetEngine(nullptr);
    if (g_currentListener == this) {
        g_currentListener = nullptr;
    }
}

TEManagerListener* TEManagerListener::GetCurrent() { return g_currentListener; }

void TEManagerListener::SetCurrent(TEManagerListener* listener) { g_currentListener = listener; }

void TEManagerListener::SetEngine(std::unique_ptr<Tengine> engine)
{
    // The engine's script runtime goes before the engine and comes right after it.
    m_runner.reset();
    m_engine = std::move(engine);
    if (m_engine) {
        m_runner = std::make_unique<ScriptStatementRunner>(*m_engine);
    }
}

void TEManagerListener::SetRepeatIntervals(uint32_t moveMs, uint32_t rotateMs)
{
    m_moveInterval = moveMs;
    m_rotateInterval = rotateMs;
}

bool TEManagerListener::Process(const BMsgMessageRef& message)
{
    FrameProfilerSample sample(FrameProfiler::kTengine);
    // Most messages are not input: no typed handle for them.
    if (!message || message->GetCategory() != BMsgUserInput::kCategory) {
        return false;
    }
    const BMsgUserInputRef input(message);
    if (!input || input->GetCategory() != BMsgUserInput::kCategory || uint8_t(input->GetPlayer()) != m_player) {
        return false;
    }
    // Returns before the mask is stored, so while input is blocked the mask stays at the 0 that
    // ClearInput gave it.
    if (m_inputBlocked != 0) {
        return true;
    }
    const uint32_t changed = input->GetPressed();
    const uint32_t buttons = input->GetButtons();
    // A press counts only if the button was not in the last stored mask, so a repeated message for
    // a held button fires nothing. The flags are only ever raised here, so a tap pressed and
    // released between two frames still acts once. The mask must be stored after these tests.
    auto pressed = [this, changed](uint32_t button) { return (changed & button) != 0 && (m_storedMask & button) == 0; };
    m_moveLeft |= pressed(kButtonLeft) ? 1 : 0;
    m_moveRight |= pressed(kButtonRight) ? 1 : 0;
    m_rotateLeft |= pressed(kButtonRotateLeft) ? 1 : 0;
    m_rotateRight |= pressed(kButtonRotateRight) ? 1 : 0;
    if ((changed & kButtonHold) != 0 && m_engine) {
        m_engine->Hold();
    }
    // Hard drop is looked at first, so a message with both drops changed does not start a soft
    // drop. It is only flagged here and takes effect in ApplyInput.
    if ((changed & kButtonHardDrop) != 0) {
        if ((m_storedMask & kButtonHardDrop) == 0) {
            m_hardDrop = 1;
        }
    } else if ((changed & kButtonSoftDrop) != 0) {
        if (m_engine) {
            m_engine->SetFastDrop(Tengine::kSoftDrop);
        }
    } else if (m_engine && m_engine->GetFastDrop() != Tengine::kNoFastDrop && (buttons & kButtonSoftDrop) == 0) {
        m_engine->SetFastDrop(Tengine::kNoFastDrop);
    }
    m_storedMask = buttons;
    return true;
}

bool TEManagerListener::StartGame(uint32_t gameType, uint8_t multiplayer, float startLevel)
{
    SetEngine(nullptr);
    // Must come before the parse, which finds through GetCurrent the listener to hand its engine
    // to.
    SetCurrent(this);
    ScriptStore* store = GetScriptStore();
    const bool parsed = store != nullptr && store->Parse(gameType, multiplayer);
    if (!parsed) {
        // Whatever the parse built up to its error goes with it.
        SetEngine(nullptr);
        return false;
    }
    // A parse can succeed without having handed over an engine; that counts as a failed start too,
    // and the game type keeps its old value.
    if (!m_engine) {
        return false;
    }
    m_engine->SetLevel(startLevel);
    m_engine->SetGameType(int32_t(gameType));
    m_gameType = gameType;
    return true;
}

void TEManagerListener::ClearInput()
{
    m_storedMask = 0;
    m_moveLeft = 0;
    m_moveRight = 0;
    m_rotateLeft = 0;
    m_rotateRight = 0;
    m_hardDrop = 0;
    m_firstRepeatLeft = 0;
    m_firstRepeatRight = 0;
    m_newestMove = 0;
    m_newestRotation = 0;
}

// The seed feeds this listener's own generator, whose draws seed the engine here and again at each
// BeginLevel. Two listeners stay in step only if they make the same calls in the same order.
void TEManagerListener::BeginGame(uint32_t seed)
{
    m_moveTime = 0;
    m_rotateTime = 0;
    ClearInput();
    m_random.SetSeed(seed, 0xFFFFFFFFu);
    if (m_engine) {
        m_engine->SetFastDrop(Tengine::kNoFastDrop);
        m_engine->BeginGame(m_random.Next(-1));
    }
}

void TEManagerListener::BeginLevel()
{
    if (m_engine) {
        m_engine->BeginLevel(m_random.Next(-1));
    }
}

// Blocking and unblocking both wipe the buffered input, so a press noted before the change can't
// act after it.
void TEManagerListener::SetInputBlocked(uint8_t blocked)
{
    m_inputBlocked = blocked;
    ClearInput();
    if (m_engine) {
        m_engine->SetFastDrop(Tengine::kNoFastDrop);
    }
}

// Works in three stages: fresh presses act and restart the wait, a released newest button hands
// over to the other one, and otherwise the held button's time runs. The sides refer to the
// listener's own flags, so clearing one here uses up the press. If both buttons were pressed since
// the last frame, both act and side 1 becomes the newest.
template <class Act>
void TEManagerListener::Repeat(RepeatSide (&sides)[2], uint32_t& time, uint8_t& newest, uint32_t interval,
                               uint32_t frameMs, Act act)
{
    bool served = false;
    for (uint8_t i = 0; i < 2; ++i) {
        RepeatSide& side = sides[i];
        if (side.oneShot == 0) {
            continue;
        }
        act(side.direction);
        side.oneShot = 0;
        if (side.firstRepeat != nullptr) {
            *side.firstRepeat = 1;
        }
        newest = i;
        served = true;
    }
    if (served) {
        time = 0;
        return;
    }
    if ((m_storedMask & sides[newest].button) == 0) {
        const uint8_t other = uint8_t(1 - newest);
        if ((m_storedMask & sides[other].button) == 0) {
            return;
        }
        // The newer press was let go: the older one, still held, repeats as
        // if pressed now, so the release itself moves nothing.
        newest = other;
        time = 0;
        if (sides[other].firstRepeat != nullptr) {
            *sides[other].firstRepeat = 1;
        }
        return;
    }
    RepeatSide& side = sides[newest];
    time += frameMs;
    const bool first = side.firstRepeat != nullptr && *side.firstRepeat != 0;
    // With an interval of 100 and a delay of 1.5 the first repeat waits 150 ms, later ones 100. In
    // frames of 16 ms it comes at 160, and the 10 left over count towards the next. At most one
    // repeat acts per frame.
    const uint32_t threshold = first ? uint32_t(float(interval) * FirstRepeatDelay()) : interval;
    if (time >= threshold) {
        act(side.direction);
        if (side.firstRepeat != nullptr) {
            *side.firstRepeat = 0;
        }
        time -= threshold;
    }
}

void TEManagerListener::ApplyRotation(uint32_t frameMs)
{
    RepeatSide sides[2] = {{m_rotateLeft, nullptr, kButtonRotateLeft, int32_t(kRotateLeft)},
                           {m_rotateRight, nullptr, kButtonRotateRight, int32_t(kRotateRight)}};
    // The action uses the engine unchecked; ApplyInput has made sure that there is one.
    Repeat(sides, m_rotateTime, m_newestRotation, m_rotateInterval, frameMs,
           [this](int32_t direction) { m_engine->Rotate(uint32_t(direction), true); });
}

void TEManagerListener::ApplyMove(uint32_t frameMs)
{
    RepeatSide sides[2] = {{m_moveLeft, &m_firstRepeatLeft, kButtonLeft, -1},
                           {m_moveRight, &m_firstRepeatRight, kButtonRight, 1}};
    Repeat(sides, m_moveTime, m_newestMove, m_moveInterval, frameMs,
           [this](int32_t direction) { m_engine->Move(direction); });
}

// Turns come before moves, and both before the engine's update, so a press acts in the frame that
// picks it up.
void TEManagerListener::ApplyInput(uint32_t frameMs)
{
    if (m_inputBlocked != 0 || !m_engine) {
        return;
    }
    ApplyRotation(frameMs);
    ApplyMove(frameMs);
    if (m_hardDrop != 0) {
        m_engine->SetFastDrop(Tengine::kHardDrop);
    }
    m_engine->Update(frameMs);
    // From a lock to the next piece most phases only take steps: they all
    // run now, so the pause before the next piece is the scripts' waits
    // alone, the same at any frame rate.
    for (uint32_t step = 0; step < kMaxStepsWithoutTime && m_engine->HasStepWithoutTime(); ++step) {
        m_engine->Update(0);
    }
    // A hard drop lasts for this frame's updates only. Afterwards a soft drop button that is still
    // held takes over again; otherwise fast drop is switched off, so the next piece doesn't fall
    // at hard drop speed.
    if (m_hardDrop != 0) {
        if ((m_storedMask & kButtonSoftDrop) != 0) {
            m_engine->SetFastDrop(Tengine::kSoftDrop);
        } else if (m_engine->GetFastDrop() != Tengine::kNoFastDrop) {
            m_engine->SetFastDrop(Tengine::kNoFastDrop);
        }
        m_hardDrop = 0;
    }
}

void TEManagerListener::RunEventScript(const BUtlString& name)
{
    if (m_engine) {
        m_engine->Events().RunCustomEvent(name, *m_engine);
    }
}

void TEManagerListener::SetRank(int32_t rank)
{
    if (m_engine && rank >= kFirstRank && rank <= kLastRank) {
        m_engine->SetVariable(float(rank), ScriptVar::kRank);
    }
}
