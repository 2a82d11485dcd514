// The playfield messages (category 2): what the gameplay engine tells the
// playfield renderer of its player about block groups, their places and the
// piece lists, and the script's custom events.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

// One block of a group, as offsets from the group's place.
struct BlkRecord {
    // Signed, so a block can lie on either side of the group's place: column -1 in a group at x 4
    // means column 3.
    int8_t column = 0;
    int8_t row = 0;
    // Carried as a full 32-bit value; the message code neither checks nor interprets it.
    uint32_t mino = 0;
};

// A block group: a piece, a ghost, a preview entry or a settled group.
struct BlkGrp {
    uint32_t groupId = 0;
    uint8_t opacity = 0;
    // The place is a signed byte, from -128 to 127, and is serialised with its sign.
    int8_t x = 0;
    int8_t y = 0;
    // Owned by value, so copying a group copies its blocks. At most 255 of them can be announced
    // in the serialised form.
    std::vector<BlkRecord> blocks;
};

// A group to clear, with three values for the renderer.
struct BMsgGridonClearRecord {
    uint32_t groupId = 0;
    // Each value travels as fixed point in steps of 1/256, in index order.
    float values[3] = {0.0f, 0.0f, 0.0f};
};

// The playfield's size and two layout values; the one playfield message that
// resets its player to 0.
class BMsgGridonSetup : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    // The pair of category and id must be unique, since a later registration replaces an earlier
    // one. The classes in this file take ids 1 to 10 of category 2.
    static constexpr uint8_t kId = 1;

    BMsgGridonSetup();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgGridonSetup"; }

    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    float GetFirstFloat() const { return m_firstFloat; }
    float GetSecondFloat() const { return m_secondFloat; }
    void SetColumns(uint32_t columns) { m_columns = columns; }
    void SetRows(uint32_t rows) { m_rows = rows; }
    // The setter keeps the float as given; rounding happens only when the message is serialised,
    // so a local receiver can see a finer value than a remote one.
    void SetFirstFloat(float value) { m_firstFloat = value; }
    void SetSecondFloat(float value) { m_secondFloat = value; }

private:
    // The dimensions are unsigned 32-bit values, while the places in other messages are signed
    // bytes and reach only 127.
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    float m_firstFloat = 0.0f;
    float m_secondFloat = 0.0f;
};

// New block groups; the game type survives a reset.
class BMsgGridonCreate : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 2;

    BMsgGridonCreate();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgGridonCreate"; }

    // Senders fill the message through this reference. It points into a message that may be
    // reused, so it must not be kept once the message has gone back to its pool.
    std::vector<BlkGrp>& GetGroups() { return m_groups; }
    const std::vector<BlkGrp>& GetGroups() const { return m_groups; }
    int32_t GetGameType() const { return m_gameType; }
    void SetGameType(int32_t gameType) { m_gameType = gameType; }

private:
    std::vector<BlkGrp> m_groups;
    // 7 holds only for a newly built message. After that the last value set or read stays, through
    // resets and reuse.
    int32_t m_gameType = 7;
};

// A group's place and direction, stamped with the times and counters of its
// posting. The hood flag is not serialised: it only tells the hood filter to
// let the message through to the mino brains.
class BMsgGridonSetPos : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 3;

    BMsgGridonSetPos();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgGridonSetPos"; }

    uint32_t GetGroupId() const { return m_groupId; }
    int8_t GetX() const { return m_x; }
    int8_t GetY() const { return m_y; }
    uint8_t GetDirection() const { return m_direction; }
    int32_t GetVisible() const { return m_visible; }
    uint32_t GetFurtherValue1() const { return m_further1; }
    uint32_t GetFurtherValue2() const { return m_further2; }
    uint32_t GetStopwatchMs() const { return m_stopwatchMs; }
    uint32_t GetFrameStamp() const { return m_frameStamp; }
    uint32_t GetMessagesSent() const { return m_messagesSent; }
    uint32_t GetPumpCount() const { return m_pumpCount; }
    uint16_t GetMessageNumber() const { return m_messageNumber; }
    uint16_t GetCause() const { return m_cause; }
    // Meaningful only on a message that has not been through a boid, because neither the write nor
    // the read touches the flag.
    uint8_t GetHoodFlag() const { return m_hoodFlag; }

    void SetGroupId(uint32_t groupId) { m_groupId = groupId; }
    void SetX(int8_t x) { m_x = x; }
    void SetY(int8_t y) { m_y = y; }
    void SetDirection(uint8_t direction) { m_direction = direction; }
    void SetVisible(int32_t visible) { m_visible = visible; }
    void SetFurtherValue1(uint32_t value) { m_further1 = value; }
    void SetFurtherValue2(uint32_t value) { m_further2 = value; }
    void SetStopwatchMs(uint32_t ms) { m_stopwatchMs = ms; }
    void SetFrameStamp(uint32_t stamp) { m_frameStamp = stamp; }
    void SetMessagesSent(uint32_t count) { m_messagesSent = count; }
    void SetPumpCount(uint32_t count) { m_pumpCount = count; }
    void SetMessageNumber(uint16_t number) { m_messageNumber = number; }
    void SetCause(uint16_t cause) { m_cause = cause; }
    // Must be set after the message is created, since the factory's reset puts it back to 0.
    void SetHoodFlag(uint8_t flag) { m_hoodFlag = flag; }

private:
    uint32_t m_groupId = 0;
    // A wider coordinate is narrowed at the setter, so callers must keep it within -128 to 127.
    int8_t m_x = 0;
    int8_t m_y = 0;
    uint8_t m_direction = 0;
    uint8_t m_hoodFlag = 0;
    // Kept and sent as a full int, not as a bool, so a value other than 0 or 1 arrives unchanged.
    int32_t m_visible = 0;
    uint32_t m_further1 = 0;
    uint32_t m_further2 = 0;
    // The stamps and counters from here on are only carried: the sender fills them in, and this
    // class neither takes the time nor counts.
    uint32_t m_stopwatchMs = 0;
    uint32_t m_frameStamp = 0;
    uint32_t m_messagesSent = 0;
    uint32_t m_pumpCount = 0;
    // 16 bits wide, so a number taken from a wider counter starts again at 0 after 65535. Compare
    // such numbers with that in mind.
    uint16_t m_messageNumber = 0;
    uint16_t m_cause = 0;
};

// A group's move to a place over a time.
class BMsgGridonMoveToPos : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 4;

    BMsgGridonMoveToPos();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgGridonMoveToPos"; }

    uint32_t GetGroupId() const { return m_groupId; }
    int8_t GetX() const { return m_x; }
    int8_t GetY() const { return m_y; }
    uint8_t GetDirection() const { return m_direction; }
    // Stands between the direction and the time in the serialised form; the class gives it no
    // meaning of its own.
    int8_t GetFourthByte() const { return m_fourth; }
    float GetSpeedMs() const { return m_speedMs; }
    int8_t GetTrailingByte1() const { return m_trailing1; }
    int8_t GetTrailingByte2() const { return m_trailing2; }

    void SetGroupId(uint32_t groupId) { m_groupId = groupId; }
    void SetX(int8_t x) { m_x = x; }
    void SetY(int8_t y) { m_y = y; }
    void SetDirection(uint8_t direction) { m_direction = direction; }
    void SetFourthByte(int8_t value) { m_fourth = value; }
    void SetSpeedMs(float speedMs) { m_speedMs = speedMs; }
    void SetTrailingByte1(int8_t value) { m_trailing1 = value; }
    void SetTrailingByte2(int8_t value) { m_trailing2 = value; }

private:
    uint32_t m_groupId = 0;
    int8_t m_x = 0;
    int8_t m_y = 0;
    uint8_t m_direction = 0;
    int8_t m_fourth = 0;
    // Sent as fixed point: 16.7 becomes 4275 and arrives as 16.69921875. Values from about 8388608
    // upward are held at the top of the range.
    float m_speedMs = 0.0f;
    // The two trailing bytes are signed and come last in the serialised form, after the time.
    int8_t m_trailing1 = 0;
    int8_t m_trailing2 = 0;
};

// Several groups moved by whole columns and rows over a time.
class BMsgGridonMoveGrpRelative : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 5;

    BMsgGridonMoveGrpRelative();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgGridonMoveGrpRelative"; }

    int8_t GetColumnMove() const { return m_columnMove; }
    int8_t GetRowMove() const { return m_rowMove; }
    // Holds group ids only, not the groups themselves, so the receiver must already know the
    // groups it is asked to move.
    std::vector<uint32_t>& GetGroups() { return m_groups; }
    const std::vector<uint32_t>& GetGroups() const { return m_groups; }
    float GetTime() const { return m_time; }

    void SetColumnMove(int8_t move) { m_columnMove = move; }
    void SetRowMove(int8_t move) { m_rowMove = move; }
    void SetTime(float time) { m_time = time; }

private:
    // A signed step relative to the present place, applied to the whole list: one message cannot
    // move two groups by different amounts.
    int8_t m_columnMove = 0;
    int8_t m_rowMove = 0;
    std::vector<uint32_t> m_groups;
    // Serialised after the id list as fixed point, so a time below 1/256 arrives as 0.
    float m_time = 0.0f;
};

// Groups to clear from the playfield.
class BMsgGridonClear : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 6;

    BMsgGridonClear();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgGridonClear"; }

    uint8_t GetFlag() const { return m_flag; }
    uint16_t GetDuration() const { return m_duration; }
    // Reset empties this list, so a sender adds records after creating the message, not before.
    std::vector<BMsgGridonClearRecord>& GetRecords() { return m_records; }
    const std::vector<BMsgGridonClearRecord>& GetRecords() const { return m_records; }

    void SetFlag(uint8_t flag) { m_flag = flag; }
    void SetDuration(uint16_t duration) { m_duration = duration; }

private:
    uint8_t m_flag = 0;
    // A whole number of 16 bits, at most 65535, and sent as it is; it does not go through the
    // fixed-point conversion the record values use.
    uint16_t m_duration = 0;
    std::vector<BMsgGridonClearRecord> m_records;
};

// A command without data: its key alone says what to do, so it adds no fields and needs no write
// or read of its own.
class BMsgGridonDestroyAll : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 7;

    BMsgGridonDestroyAll();
    void Reset() override;
    const char* GetClassName() const override { return "BMsgGridonDestroyAll"; }
};

// An event a game script sends for its player; the name survives a reset.
class BMsgVorlixCustomEvent : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 8;

    BMsgVorlixCustomEvent();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgVorlixCustomEvent"; }

    const BUtlString& GetEventName() const { return m_eventName; }
    // Call this for each message created, because neither the constructor nor the reset gives the
    // event a name.
    void SetEventName(const BUtlString& name) { m_eventName = name; }

private:
    BUtlString m_eventName;
};

// The base of the piece-list messages: which list (not 0 the hold list, 0 the
// list of next pieces).
class BMsgGridonListMessage : public BMsgMessage {
public:
    // This class has no category, id or registration, so the factory cannot create it; it serves
    // only through the push and pop messages.
    BMsgGridonListMessage();
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;

    int8_t GetList() const { return m_list; }
    void SetList(int8_t list) { m_list = list; }
    // Any value other than 0 counts, so -1 and 1 both mean the hold list. Compare through this
    // method, not with 1.
    bool IsHoldList() const { return m_list != 0; }
    // "List Hold" or "List Next".
    const char* GetListText() const;

private:
    // Private to the base, so derived classes change it through SetList, as the pop message's
    // reset does.
    int8_t m_list = 0;
};

// A group pushed on a list; the list survives a reset.
class BMsgGridonListPushPiece : public BMsgGridonListMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 9;

    // Sets the value to 1 at construction as well, so a push built without the factory already has
    // it; a pop gets it only from its reset.
    BMsgGridonListPushPiece();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgGridonListPushPiece"; }

    uint32_t GetGroupId() const { return m_groupId; }
    void SetGroupId(uint32_t groupId) { m_groupId = groupId; }

private:
    // 0 after a reset. The sender fills in the id, and nothing here checks that such a group
    // exists.
    uint32_t m_groupId = 0;
};

// The first group popped off a list.
class BMsgGridonListPopPiece : public BMsgGridonListMessage {
public:
    static constexpr uint8_t kCategory = 2;
    static constexpr uint8_t kId = 10;

    BMsgGridonListPopPiece();
    // Puts the list back to 0 too, so a pop from the hold list must name it each time.
    void Reset() override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgGridonListPopPiece"; }
};

// One declaration for each class registered at the end of the source file; a new playfield message
// needs a line in both places.
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonSetup);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonCreate);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonSetPos);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonMoveToPos);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonMoveGrpRelative);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonClear);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonDestroyAll);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgVorlixCustomEvent);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonListPushPiece);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGridonListPopPiece);
