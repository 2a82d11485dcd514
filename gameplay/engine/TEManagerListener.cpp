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
    if (m_inputBlocked != 0) {
        return true;
    }
    const uint32_t changed = input->GetPressed();
    const uint32_t buttons = input->GetButtons();
    auto pressed = [this, changed](uint32_t button) { return (changed & button) != 0 && (m_storedMask & button) == 0; };
    m_moveLeft |= pressed(kButtonLeft) ? 1 : 0;
    m_moveRight |= pressed(kButtonRight) ? 1 : 0;
    m_rotateLeft |= pressed(kButtonRotateLeft) ? 1 : 0;
    m_rotateRight |= pressed(kButtonRotateRight) ? 1 : 0;
    if ((changed & kButtonHold) != 0 && m_engine) {
        m_engine->Hold();
    }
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
    SetCurrent(this);
    ScriptStore* store = GetScriptStore();
    const bool parsed = store != nullptr && store->Parse(gameType, multiplayer);
    if (!parsed) {
        // Whatever the parse built up to its error goes with it.
        SetEngine(nullptr);
        return false;
    }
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
}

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

void TEManagerListener::SetInputBlocked(uint8_t blocked)
{
    m_inputBlocked = blocked;
    ClearInput();
    if (m_engine) {
        m_engine->SetFastDrop(Tengine::kNoFastDrop);
    }
}

void TEManagerListener::ApplyRotation(uint32_t frameMs)
{
    const struct {
        uint8_t& oneShot;
        uint32_t button;
        uint32_t direction;
    } sides[] = {{m_rotateLeft, kButtonRotateLeft, kRotateLeft}, {m_rotateRight, kButtonRotateRight, kRotateRight}};
    for (const auto& side : sides) {
        if (side.oneShot != 0) {
            m_engine->Rotate(side.direction, true);
            m_rotateTime = 0;
            side.oneShot = 0;
            return;
        }
        if ((m_storedMask & side.button) != 0) {
            m_rotateTime += frameMs;
            if (m_rotateTime >= m_rotateInterval) {
                m_engine->Rotate(side.direction, true);
                m_rotateTime -= m_rotateInterval;
            }
            return;
        }
    }
}

bool TEManagerListener::RepeatMove(uint8_t& oneShot, uint8_t& firstRepeat, uint32_t button, int32_t direction,
                                   uint32_t frameMs)
{
    if (oneShot != 0) {
        m_engine->Move(direction);
        m_moveTime = 0;
        oneShot = 0;
        firstRepeat = 1;
        return true;
    }
    if ((m_storedMask & button) == 0) {
        return false;
    }
    m_moveTime += frameMs;
    const uint32_t threshold =
        firstRepeat != 0 ? uint32_t(float(m_moveInterval) * FirstRepeatDelay()) : m_moveInterval;
    if (m_moveTime >= threshold) {
        m_engine->Move(direction);
        firstRepeat = 0;
        m_moveTime -= threshold;
    }
    return true;
}

void TEManagerListener::ApplyMove(uint32_t frameMs)
{
    if (!RepeatMove(m_moveLeft, m_firstRepeatLeft, kButtonLeft, -1, frameMs)) {
        RepeatMove(m_moveRight, m_firstRepeatRight, kButtonRight, 1, frameMs);
    }
}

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
