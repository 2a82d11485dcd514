// Every message a player's gameplay engine posts, made by the message factory
// from its class name, filled and handed to the engine's sink. Each carries the
// engine's player.
#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/script/TetraminoList.h"
#include "shell/messages/BMsgGridon.h"

class EngineMessageSink;

// Why a position message was posted; the renderer hides the groups of the
// ghost causes.
enum class SetPosCause : uint16_t {
    Move = 0,
    Rotate = 1,
    Generation = 2,
    Fall = 3,
    Trash = 4,
    Garbage = 5,
    Ghost = 6,
    Hold = 7,
    HoldGhostParked = 8,
};

// The renderer's piece lists.
constexpr int8_t kPreviewList = 0;
constexpr int8_t kHoldList = 1;

// Where new pieces and preview entries wait off the field until placed.
constexpr uint8_t kParkingPosition = 156;
constexpr uint8_t kOpaque = 255;

class EngineMessenger {
public:
    // Posts to the Main Message Handler until another sink is set.
    explicit EngineMessenger(uint8_t player);

    // Null restores the Main Message Handler's sink.
    void SetSink(EngineMessageSink* sink);

    // The renderer's setup: the playfield's size and its two layout values.
    void PostSetup(uint32_t columns, uint32_t rows);
    void PostCreate(int32_t gameType, const std::vector<BlkGrp>& groups);
    // Stamps the message with the frame and the handler's counts, and the next
    // running number of all players' position messages.
    void PostSetPos(int32_t groupId, uint8_t x, uint8_t y, uint32_t direction, SetPosCause cause);
    void PostMoveToPos(int32_t groupId, uint8_t x, uint8_t y, uint32_t direction, float speedMs);
    void PostMoveGroupsRelative(int8_t rowMove, const std::vector<int32_t>& groups, float time);
    void PostClear(uint8_t flag, uint16_t duration, const std::vector<BMsgGridonClearRecord>& records);
    void PostDestroyAll();
    void PostListPush(int8_t list, int32_t groupId);
    void PostListPop(int8_t list);
    void PostGameOver(uint8_t won);
    void PostNextLevel();

    // One group record of a create message.
    static BlkGrp MakeGroup(int32_t groupId, uint8_t opacity, uint8_t x, uint8_t y,
                            const std::vector<TetraminoMino>& minos);
    // Whether the renderer shows a group placed for that cause.
    static int32_t IsVisibleCause(SetPosCause cause);

private:
    template <class T>
    BUtlRefHandle<T> Make(const char* className) const;
    void Send(const BMsgMessageRef& message);

    uint8_t m_player;
    EngineMessageSink* m_sink;
};
