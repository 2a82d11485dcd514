/*
 * Resets, serializes and describes the count and timer messages. Each override first calls its
 * base class and then handles its own field, so on the wire the base message's fields come first,
 * then the number's byte, then the timer's extra field. Reading must keep exactly the order of
 * writing. The registrations at the end tie each concrete class to its category and id.
 */
#include "shell/messages/BMsgCount.h"

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

BMsgCountMessage::BMsgCountMessage() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgCountMessage::Reset()
{
    BMsgMessage::Reset();
    // Set after the base reset, so that the base cannot replace it.
    SetValue(1);
    m_number = 0;
}

void BMsgCountMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    // The cast keeps the low eight bits: 300 is written as 44.
    BMsgFieldWriter(boid).Byte(static_cast<uint8_t>(m_number));
}

void BMsgCountMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Byte(m_number);
}

void BMsgGoal::Describe(BUtlString& out) const
{
    out.Format("Goal (%d)", static_cast<int>(GetNumber()));
}

void BMsgRank::Describe(BUtlString& out) const
{
    out.Format("Rank (%d)", static_cast<int>(GetNumber()));
}

const char* BMsgTimerMessage::GetTimerName() const
{
    return IsLevelTimer() ? "Level Timer" : "Marathon Timer";
}

void BMsgStartTimer::Reset()
{
    BMsgTimerMessage::Reset();
    m_countDown = 0;
}

void BMsgStartTimer::WriteToBoid(BUtlBoid& boid) const
{
    BMsgTimerMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Byte(m_countDown);
}

void BMsgStartTimer::ReadFromBoid(BUtlBoid& boid)
{
    BMsgTimerMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Byte(m_countDown);
}

void BMsgStartTimer::Describe(BUtlString& out) const
{
    // Any non-zero count-down byte reads as "Down".
    out.Format("Start Timer %s (%s)", GetTimerName(), m_countDown != 0 ? "Down" : "Up");
}

void BMsgSetTimer::Reset()
{
    BMsgTimerMessage::Reset();
    m_time = 0.0f;
}

void BMsgSetTimer::WriteToBoid(BUtlBoid& boid) const
{
    BMsgTimerMessage::WriteToBoid(boid);
    // The time goes through Fixed(), so ReadFromBoid() has to use Fixed() as well.
    BMsgFieldWriter(boid).Fixed(m_time);
}

void BMsgSetTimer::ReadFromBoid(BUtlBoid& boid)
{
    BMsgTimerMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Fixed(m_time);
}

void BMsgSetTimer::Describe(BUtlString& out) const
{
    // Two decimals here, so 12.5 shows as 12.50; the end timer's %f prints six.
    out.Format("Set Timer %s to %0.2f", GetTimerName(), static_cast<double>(m_time));
}

void BMsgEndTimer::Reset()
{
    BMsgTimerMessage::Reset();
    m_stopTime = 0.0f;
}

void BMsgEndTimer::WriteToBoid(BUtlBoid& boid) const
{
    BMsgTimerMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Fixed(m_stopTime);
}

void BMsgEndTimer::ReadFromBoid(BUtlBoid& boid)
{
    BMsgTimerMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Fixed(m_stopTime);
}

void BMsgEndTimer::Describe(BUtlString& out) const
{
    out.Format("End Timer %s (stop at %f)", GetTimerName(), static_cast<double>(m_stopTime));
}

// Only concrete classes are registered; the two shared bases have no category or id of their own.
BMSG_REGISTER_CLASS(BMsgGoal, BMsgGoal::kCategory, BMsgGoal::kId);
BMSG_REGISTER_CLASS(BMsgRank, BMsgRank::kCategory, BMsgRank::kId);
BMSG_REGISTER_CLASS(BMsgStartTimer, BMsgStartTimer::kCategory, BMsgStartTimer::kId);
BMSG_REGISTER_CLASS(BMsgSetTimer, BMsgSetTimer::kCategory, BMsgSetTimer::kId);
BMSG_REGISTER_CLASS(BMsgEndTimer, BMsgEndTimer::kCategory, BMsgEndTimer::kId);
