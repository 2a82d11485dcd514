/*
 * Turns the gameplay engine's calls into messages for one player and posts them to a sink. Each
 * Post method asks Make for a message of its class, fills in the fields and passes it to Send.
 * Make sets the player number and yields an empty handle when the class is not available, in which
 * case the method gives up quietly. The sink can be replaced, while the running number of position
 * messages is shared by all messengers.
 */
#include "gameplay/engine/EngineMessenger.h"

#include "foundation/BUtlStopwatch.h"
#include "gameplay/engine/EngineMessageSink.h"
#include "gameplay/engine/EngineSeams.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgWorld.h"

namespace {

// One running number for the position messages of all players.
uint16_t g_positionNumber = 0;

// The renderer's cell distance and playfield scale, which the scene assets match.
constexpr float kSetupCellDistance = 25.0f;
constexpr float kSetupScale = 0.2777778f;

}  // namespace

// Starts with the game's sink, so m_sink is not null from the beginning.
EngineMessenger::EngineMessenger(uint8_t player) : m_player(player), m_sink(&GetMainHandlerMessageSink()) {}

// Null restores the game's sink instead of clearing the pointer, because Send uses m_sink without
// a check. The sink is not owned here and must outlive its use.
void EngineMessenger::SetSink(EngineMessageSink* sink)
{
    m_sink = sink != nullptr ? sink : &GetMainHandlerMessageSink();
}

// The class name and T must name the same class: the factory goes by the name, and the typed
// handle stays empty if the message it returns is not a T. Callers have to test the handle before
// filling in fields.
template <class T>
BUtlRefHandle<T> EngineMessenger::Make(const char* className) const
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, BUtlString(className));
    // An unregistered class comes back as a plain message (the factory has
    // reported it); the typed handle is then empty and nothing is sent.
    BUtlRefHandle<T> typed(message);
    if (typed) {
        typed->SetPlayer(int8_t(m_player));
    }
    return typed;
}

// Empty messages are dropped here, which lets PostDestroyAll and PostNextLevel pass on the result
// of Make untested.
void EngineMessenger::Send(const BMsgMessageRef& message)
{
    if (message) {
        m_sink->Post(message);
    }
}

void EngineMessenger::PostSetup(uint32_t columns, uint32_t rows)
{
    auto message = Make<BMsgGridonSetup>("BMsgGridonSetup");
    if (!message) {
        return;
    }
    message->SetColumns(columns);
    message->SetRows(rows);
    message->SetFirstFloat(kSetupCellDistance);
    message->SetSecondFloat(kSetupScale);
    Send(message);
}

void EngineMessenger::PostCreate(int32_t gameType, const std::vector<BlkGrp>& groups)
{
    auto message = Make<BMsgGridonCreate>("BMsgGridonCreate");
    if (!message) {
        return;
    }
    message->SetGameType(gameType);
    message->GetGroups() = groups;
    Send(message);
}

// Besides the position, the message carries a snapshot of counters and clocks at the time of
// posting. A missing stopwatch or message handler gives zeros for its values and does not stop the
// message.
void EngineMessenger::PostSetPos(int32_t groupId, uint8_t x, uint8_t y, uint32_t direction, SetPosCause cause)
{
    auto message = Make<BMsgGridonSetPos>("BMsgGridonSetPos");
    if (!message) {
        return;
    }
    message->SetGroupId(uint32_t(groupId));
    // The coordinates are unsigned in the engine but signed in the message, so 255 arrives as -1.
    message->SetX(int8_t(x));
    message->SetY(int8_t(y));
    message->SetDirection(uint8_t(direction));
    // Visibility follows from the cause alone; the caller has no separate say in it.
    message->SetVisible(IsVisibleCause(cause));
    uint32_t created = 0;
    uint32_t destroyed = 0;
    GetGridonGroupCounters(&created, &destroyed);
    message->SetFurtherValue1(created);
    message->SetFurtherValue2(destroyed);
    BUtlStopwatch* stopwatch = GetGlobalStopwatch();
    message->SetStopwatchMs(stopwatch != nullptr ? stopwatch->GetElapsedMs() : 0);
    message->SetFrameStamp(GetGfxFrameCounter());
    const BMsgHandler* handler = GetMainMessageHandler();
    message->SetMessagesSent(handler != nullptr ? handler->GetTotalSent() : 0);
    message->SetPumpCount(handler != nullptr ? handler->GetPumpCount() : 0);
    // The number is taken before it is raised, so the first message gets 0. Being 16 bits wide, it
    // goes back to 0 after 65535. A message that could not be made uses up no number.
    message->SetMessageNumber(g_positionNumber++);
    message->SetCause(uint16_t(cause));
    Send(message);
}

void EngineMessenger::PostMoveToPos(int32_t groupId, uint8_t x, uint8_t y, uint32_t direction, float speedMs)
{
    auto message = Make<BMsgGridonMoveToPos>("BMsgGridonMoveToPos");
    if (!message) {
        return;
    }
    message->SetGroupId(uint32_t(groupId));
    message->SetX(int8_t(x));
    message->SetY(int8_t(y));
    message->SetDirection(uint8_t(direction));
    message->SetSpeedMs(speedMs);
    Send(message);
}

void EngineMessenger::PostMoveGroupsRelative(int8_t rowMove, const std::vector<int32_t>& groups, float time)
{
    auto message = Make<BMsgGridonMoveGrpRelative>("BMsgGridonMoveGrpRelative");
    if (!message) {
        return;
    }
    // Groups are moved only by rows through this call; the column move is fixed at 0.
    message->SetColumnMove(0);
    message->SetRowMove(rowMove);
    message->GetGroups().assign(groups.begin(), groups.end());
    message->SetTime(time);
    Send(message);
}

void EngineMessenger::PostClear(uint8_t flag, uint16_t duration, const std::vector<BMsgGridonClearRecord>& records)
{
    auto message = Make<BMsgGridonClear>("BMsgGridonClear");
    if (!message) {
        return;
    }
    message->SetFlag(flag);
    message->SetDuration(duration);
    message->GetRecords() = records;
    Send(message);
}

void EngineMessenger::PostDestroyAll() { Send(Make<BMsgGridonDestroyAll>("BMsgGridonDestroyAll")); }

void EngineMessenger::PostListPush(int8_t list, int32_t groupId)
{
    auto message = Make<BMsgGridonListPushPiece>("BMsgGridonListPushPiece");
    if (!message) {
        return;
    }
    message->SetList(list);
    message->SetGroupId(uint32_t(groupId));
    Send(message);
}

void EngineMessenger::PostListPop(int8_t list)
{
    auto message = Make<BMsgGridonListPopPiece>("BMsgGridonListPopPiece");
    if (!message) {
        return;
    }
    message->SetList(list);
    Send(message);
}

void EngineMessenger::PostGameOver(uint8_t won)
{
    auto message = Make<BMsgWorldGameOver>("BMsgWorldGameOver");
    if (!message) {
        return;
    }
    message->SetWon(won);
    Send(message);
}

void EngineMessenger::PostNextLevel() { Send(Make<BMsgWorldNextLevel>("BMsgWorldNextLevel")); }

// Builds the group record that messages carry. The minos keep their own x and y unchanged; the
// group's position is stored beside them and not added in. No minos gives a group with no blocks.
BlkGrp EngineMessenger::MakeGroup(int32_t groupId, uint8_t opacity, uint8_t x, uint8_t y,
                                  const std::vector<TetraminoMino>& minos)
{
    BlkGrp group;
    group.groupId = uint32_t(groupId);
    group.opacity = opacity;
    group.x = int8_t(x);
    group.y = int8_t(y);
    for (const TetraminoMino& mino : minos) {
        group.blocks.push_back(BlkRecord{mino.x, mino.y, mino.type});
    }
    return group;
}

// Returns 0 for the two ghost causes, Ghost and HoldGhostParked, and 1 for every other cause, so a
// newly added cause counts as visible unless it is listed here.
int32_t EngineMessenger::IsVisibleCause(SetPosCause cause)
{
    return cause == SetPosCause::Ghost || cause == SetPosCause::HoldGhostParked ? 0 : 1;
}
