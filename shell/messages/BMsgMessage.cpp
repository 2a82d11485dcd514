#include "shell/messages/BMsgMessage.h"

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlLog.h"
#include "shell/messages/BMsgFields.h"

namespace {

// The header keeps four bits of each field, so the player -1 comes back as 15.
constexpr uint8_t kAnyPlayerNibble = 0x0F;

}  // namespace

BMsgMessage::BMsgMessage(int8_t player, uint8_t category, uint8_t id, uint32_t value)
    : m_player(player), m_category(category), m_id(id), m_value(value)
{
}

BMsgMessage::~BMsgMessage() = default;

void BMsgMessage::Reset()
{
    m_player = -1;
    m_value = 0;
}

void BMsgMessage::WriteToBoid(BUtlBoid& boid) const
{
    const auto first = static_cast<uint8_t>((static_cast<uint32_t>(m_id) << 4) + m_category);
    const auto second = static_cast<uint8_t>((static_cast<uint32_t>(static_cast<uint8_t>(m_player)) << 4) +
                                             (m_value & 0xFFu));
    // Through the field writer, so a boid that is full (or failed before) takes
    // no further byte: the failure stays a soft one.
    BMsgFieldWriter(boid).Byte(first).Byte(second);
}

void BMsgMessage::ReadFromBoid(BUtlBoid& boid)
{
    // A boid that failed before is never at its end, and reading it again would
    // be a fatal report: the header keeps its values then too.
    if (boid.AtEnd() || boid.IsInvalid()) {
        return;
    }
    uint8_t first = 0;
    uint8_t second = 0;
    BMsgFieldReader(boid).Byte(first).Byte(second);
    m_id = static_cast<uint8_t>(first >> 4);
    m_category = static_cast<uint8_t>(first & 0x0F);
    const auto player = static_cast<uint8_t>(second >> 4);
    m_player = player == kAnyPlayerNibble ? int8_t{-1} : static_cast<int8_t>(player);
    m_value = second & 0x0Fu;
}

void BMsgMessage::Describe(BUtlString& out) const
{
    out = GetClassName();
}

bool BMsgMessage::IsEqual(const BMsgMessage& other) const
{
    return m_player == other.m_player && m_category == other.m_category && m_id == other.m_id &&
           m_value == other.m_value;
}

const char* BMsgMessage::GetClassName() const
{
    return "BMsgMessage";
}

void BMsgMessage::DumpHeader() const
{
    GetLog()->Printf("%d %d %d ", static_cast<uint8_t>(m_player), m_category, m_id);
}
