/*
 * Gives the playfield messages their resets and their serialised forms. A message with fields of
 * its own handles the base part first and then its fields in a fixed order; nothing in the code
 * marks the fields, so each read must mirror its write step by step. Lists stand behind a count
 * byte that tells the reader how many elements to take. The factory resets a message on every
 * create, and what a Reset leaves alone carries over from the message's last use. The
 * registrations at the end tie each concrete class to its key.
 */
#include "shell/messages/BMsgGridon.h"

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

BMsgGridonSetup::BMsgGridonSetup() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonSetup::Reset()
{
    // The factory's reset runs before the sender gets the message, so a sender for another player
    // must set the player after creating it.
    SetPlayer(0);
    SetValue(1);
    m_columns = 0;
    m_rows = 0;
    m_firstFloat = 0.0f;
    m_secondFloat = 0.0f;
}

void BMsgGridonSetup::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    // The two floats lose what is finer than 1/256: 1.3 is sent as 332 and read as 1.296875.
    BMsgFieldWriter(boid).Dword(m_columns).Dword(m_rows).Fixed(m_firstFloat).Fixed(m_secondFloat);
}

void BMsgGridonSetup::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Dword(m_columns).Dword(m_rows).Fixed(m_firstFloat).Fixed(m_secondFloat);
}

BMsgGridonCreate::BMsgGridonCreate() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonCreate::Reset()
{
    SetValue(1);
    // This also drops the blocks, which the groups own. The game type is left out on purpose of
    // the reset's contract, so a sender that needs a certain one sets it.
    m_groups.clear();
}

// One group with two blocks is written as count 1, group id, opacity, x, y, count 2, two sets of
// column, row and mino, and then the game type.
void BMsgGridonCreate::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter writer(boid);
    // The loop runs to the announced count, so the data stays readable: of 300 groups the first 44
    // are written, and of 256 none.
    const uint8_t groups = writer.Count(m_groups.size());
    for (size_t g = 0; g < groups; ++g) {
        const BlkGrp& group = m_groups[g];
        writer.Dword(group.groupId).Byte(group.opacity).Char(group.x).Char(group.y);
        const uint8_t blocks = writer.Count(group.blocks.size());
        for (size_t b = 0; b < blocks; ++b) {
            const BlkRecord& block = group.blocks[b];
            writer.Char(block.column).Char(block.row).Dword(block.mino);
        }
    }
    // The game type follows a list of variable length, so the reader finds it only after taking
    // exactly the announced groups and blocks.
    writer.Int(m_gameType);
}

void BMsgGridonCreate::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader reader(boid);
    // Assigning fresh groups removes whatever the message held before. The count is a byte, so at
    // most 255 groups are made.
    m_groups.assign(reader.Count(), BlkGrp{});
    for (BlkGrp& group : m_groups) {
        reader.Dword(group.groupId).Byte(group.opacity).Char(group.x).Char(group.y);
        // If the boid fails inside the lists, this count is 0 for the remaining groups; they stay
        // in the list with default fields and no blocks.
        group.blocks.assign(reader.Count(), BlkRecord{});
        for (BlkRecord& block : group.blocks) {
            reader.Char(block.column).Char(block.row).Dword(block.mino);
        }
    }
    reader.Int(m_gameType);
}

BMsgGridonSetPos::BMsgGridonSetPos() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonSetPos::Reset()
{
    SetValue(1);
    m_groupId = 0;
    m_x = 0;
    m_y = 0;
    m_direction = 0;
    // ReadFromBoid does not set this flag, so without the reset a reused message could pass on the
    // flag of its last use.
    m_hoodFlag = 0;
    m_visible = 0;
    m_further1 = 0;
    m_further2 = 0;
    m_stopwatchMs = 0;
    m_frameStamp = 0;
    m_messagesSent = 0;
    m_pumpCount = 0;
    m_messageNumber = 0;
    m_cause = 0;
}

void BMsgGridonSetPos::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    // Twelve fields follow the base part. The hood flag is not among them, so a receiver sees the
    // value its own message already had.
    BMsgFieldWriter(boid)
        .Dword(m_groupId)
        .Char(m_x)
        .Char(m_y)
        .Byte(m_direction)
        .Int(m_visible)
        .Dword(m_further1)
        .Dword(m_further2)
        .Dword(m_stopwatchMs)
        .Dword(m_frameStamp)
        .Dword(m_messagesSent)
        .Dword(m_pumpCount)
        .Word(m_messageNumber)
        .Word(m_cause);
}

void BMsgGridonSetPos::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    // The overloads follow the member types, so a changed type in the header can change what is
    // read here; keep it in step with the write.
    BMsgFieldReader(boid)
        .Dword(m_groupId)
        .Char(m_x)
        .Char(m_y)
        .Byte(m_direction)
        .Int(m_visible)
        .Dword(m_further1)
        .Dword(m_further2)
        .Dword(m_stopwatchMs)
        .Dword(m_frameStamp)
        .Dword(m_messagesSent)
        .Dword(m_pumpCount)
        .Word(m_messageNumber)
        .Word(m_cause);
}

BMsgGridonMoveToPos::BMsgGridonMoveToPos() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonMoveToPos::Reset()
{
    SetValue(1);
    m_groupId = 0;
    m_x = 0;
    m_y = 0;
    m_direction = 0;
    m_fourth = 0;
    m_speedMs = 0.0f;
    m_trailing1 = 0;
    m_trailing2 = 0;
}

// The time is the only field rounded here; the places and the three other signed bytes keep their
// sign, so -1 comes back as -1.
void BMsgGridonMoveToPos::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid)
        .Dword(m_groupId)
        .Char(m_x)
        .Char(m_y)
        .Byte(m_direction)
        .Char(m_fourth)
        .Fixed(m_speedMs)
        .Char(m_trailing1)
        .Char(m_trailing2);
}

void BMsgGridonMoveToPos::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid)
        .Dword(m_groupId)
        .Char(m_x)
        .Char(m_y)
        .Byte(m_direction)
        .Char(m_fourth)
        .Fixed(m_speedMs)
        .Char(m_trailing1)
        .Char(m_trailing2);
}

BMsgGridonMoveGrpRelative::BMsgGridonMoveGrpRelative() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonMoveGrpRelative::Reset()
{
    SetValue(1);
    m_columnMove = 0;
    m_rowMove = 0;
    // Leaving old ids in the list would move groups of an earlier message as well, since senders
    // add to the list in place.
    m_groups.clear();
    m_time = 0.0f;
}

void BMsgGridonMoveGrpRelative::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter writer(boid);
    // Both moves stand before the list and the time after it; the read has to keep this split
    // around the count byte.
    writer.Char(m_columnMove).Char(m_rowMove);
    const uint8_t groups = writer.Count(m_groups.size());
    for (size_t g = 0; g < groups; ++g) {
        writer.Dword(m_groups[g]);
    }
    writer.Fixed(m_time);
}

void BMsgGridonMoveGrpRelative::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader reader(boid);
    reader.Char(m_columnMove).Char(m_rowMove);
    // The list is sized from the count first and then filled in place. An id that is skipped after
    // a failure stays 0.
    m_groups.assign(reader.Count(), 0u);
    for (uint32_t& group : m_groups) {
        reader.Dword(group);
    }
    reader.Fixed(m_time);
}

BMsgGridonClear::BMsgGridonClear() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonClear::Reset()
{
    SetValue(1);
    m_flag = 0;
    m_duration = 0;
    // The records are emptied but the vector keeps its storage, so a reused message can be filled
    // again without allocating up to that size.
    m_records.clear();
}

void BMsgGridonClear::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter writer(boid);
    writer.Byte(m_flag).Word(m_duration);
    // The count byte limits one message to 255 records; a larger list has to be split over several
    // messages to arrive whole.
    const uint8_t records = writer.Count(m_records.size());
    for (size_t r = 0; r < records; ++r) {
        const BMsgGridonClearRecord& record = m_records[r];
        writer.Dword(record.groupId).Fixed(record.values[0]).Fixed(record.values[1]).Fixed(record.values[2]);
    }
}

void BMsgGridonClear::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader reader(boid);
    reader.Byte(m_flag).Word(m_duration);
    // Each record starts with id 0 and three zero values, which is what remains of records the
    // boid could not supply.
    m_records.assign(reader.Count(), BMsgGridonClearRecord{});
    for (BMsgGridonClearRecord& record : m_records) {
        reader.Dword(record.groupId).Fixed(record.values[0]).Fixed(record.values[1]).Fixed(record.values[2]);
    }
}

BMsgGridonDestroyAll::BMsgGridonDestroyAll() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonDestroyAll::Reset()
{
    // There are no fields of its own to clear, and the base class's write and read serve it
    // unchanged.
    SetValue(1);
}

BMsgVorlixCustomEvent::BMsgVorlixCustomEvent() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgVorlixCustomEvent::Reset()
{
    // The event name is kept, so a message from the pool still has its previous name until the
    // sender sets one.
    SetValue(1);
}

void BMsgVorlixCustomEvent::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).String(m_eventName);
}

void BMsgVorlixCustomEvent::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).String(m_eventName);
}

BMsgGridonListMessage::BMsgGridonListMessage() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgGridonListMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    // The list is written here once for both derived messages; a derived write must call this one
    // before adding its own fields.
    BMsgFieldWriter(boid).Char(m_list);
}

void BMsgGridonListMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Char(m_list);
}

const char* BMsgGridonListMessage::GetListText() const
{
    // Both texts are literals, so the pointer stays valid after the message is gone.
    return IsHoldList() ? "List Hold" : "List Next";
}

BMsgGridonListPushPiece::BMsgGridonListPushPiece()
{
    SetValue(1);
}

void BMsgGridonListPushPiece::Reset()
{
    // The list is not reset here, unlike in the pop message: a reused push still names its last
    // list until SetList is called.
    SetValue(1);
    m_groupId = 0;
}

void BMsgGridonListPushPiece::WriteToBoid(BUtlBoid& boid) const
{
    // The base call writes the header part and the list, so the group id comes last.
    BMsgGridonListMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Dword(m_groupId);
}

void BMsgGridonListPushPiece::ReadFromBoid(BUtlBoid& boid)
{
    BMsgGridonListMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Dword(m_groupId);
}

void BMsgGridonListPushPiece::Describe(BUtlString& out) const
{
    // Group 7 pushed on list 1 gives "BMsgGridonListPushPiece: Push BlkGrp (7) on List Hold".
    out.Format("BMsgGridonListPushPiece: Push BlkGrp (%d) on %s", static_cast<int>(m_groupId), GetListText());
}

BMsgGridonListPopPiece::BMsgGridonListPopPiece() = default;

void BMsgGridonListPopPiece::Reset()
{
    SetValue(1);
    // A pop that sets no list therefore means the list of next pieces.
    SetList(0);
}

void BMsgGridonListPopPiece::Describe(BUtlString& out) const
{
    out.Format("BMsgGridonListPopPiece: Pop off %s", GetListText());
}

// The key comes from the class's own constants, so the number is changed in one place, the header.
// The list base is missing here because it has no key.
BMSG_REGISTER_CLASS(BMsgGridonSetup, BMsgGridonSetup::kCategory, BMsgGridonSetup::kId);
BMSG_REGISTER_CLASS(BMsgGridonCreate, BMsgGridonCreate::kCategory, BMsgGridonCreate::kId);
BMSG_REGISTER_CLASS(BMsgGridonSetPos, BMsgGridonSetPos::kCategory, BMsgGridonSetPos::kId);
BMSG_REGISTER_CLASS(BMsgGridonMoveToPos, BMsgGridonMoveToPos::kCategory, BMsgGridonMoveToPos::kId);
BMSG_REGISTER_CLASS(BMsgGridonMoveGrpRelative, BMsgGridonMoveGrpRelative::kCategory, BMsgGridonMoveGrpRelative::kId);
BMSG_REGISTER_CLASS(BMsgGridonClear, BMsgGridonClear::kCategory, BMsgGridonClear::kId);
BMSG_REGISTER_CLASS(BMsgGridonDestroyAll, BMsgGridonDestroyAll::kCategory, BMsgGridonDestroyAll::kId);
BMSG_REGISTER_CLASS(BMsgVorlixCustomEvent, BMsgVorlixCustomEvent::kCategory, BMsgVorlixCustomEvent::kId);
BMSG_REGISTER_CLASS(BMsgGridonListPushPiece, BMsgGridonListPushPiece::kCategory, BMsgGridonListPushPiece::kId);
BMSG_REGISTER_CLASS(BMsgGridonListPopPiece, BMsgGridonListPopPiece::kCategory, BMsgGridonListPopPiece::kId);
