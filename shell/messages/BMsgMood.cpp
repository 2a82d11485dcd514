/*
 * Gives the mood, intensity, mino and script messages their stored form, log text and comparison.
 * Each class lets its base handle the shared part first and then adds its own field, so reading
 * must follow exactly the order of writing. The mino message is the common base that supplies the
 * address to the script messages.
 */
#include "shell/messages/BMsgMood.h"

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

// The key stays unset here; the category and id come from the registration at the end.
BMsgMoodMessage::BMsgMoodMessage() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgMoodMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Char(static_cast<int8_t>(m_mood));
}

void BMsgMoodMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Char(m_mood);
}

void BMsgMoodMessage::Describe(BUtlString& out) const
{
    out.Format("Mood %d", static_cast<int>(m_mood));
}

// Another class fails the cast and compares unequal; the null test must stand first, as the last
// term uses the pointer. The header counts too: the same mood for players 0 and 1 is not equal.
bool BMsgMoodMessage::IsEqual(const BMsgMessage& other) const
{
    const auto* mood = dynamic_cast<const BMsgMoodMessage*>(&other);
    return mood != nullptr && BMsgMessage::IsEqual(other) && mood->m_mood == m_mood;
}

BMsgIntensityMessage::BMsgIntensityMessage() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgIntensityMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Char(static_cast<int8_t>(m_intensity));
}

void BMsgIntensityMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Char(m_intensity);
}

void BMsgIntensityMessage::Describe(BUtlString& out) const
{
    const char* text = "??";
    switch (m_intensity) {
    case 0:
        text = "low";
        break;
    case 1:
        text = "med";
        break;
    case 2:
        text = "high";
        break;
    default:
        break;
    }
    out.Format("Intensity %s", text);
}

bool BMsgIntensityMessage::IsEqual(const BMsgMessage& other) const
{
    const auto* intensity = dynamic_cast<const BMsgIntensityMessage*>(&other);
    return intensity != nullptr && BMsgMessage::IsEqual(other) && intensity->m_intensity == m_intensity;
}

BMsgMinoMessage::BMsgMinoMessage() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgMinoMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Dword(m_minoAddress);
}

void BMsgMinoMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Dword(m_minoAddress);
}

void BMsgMinoMessage::Describe(BUtlString& out) const
{
    out.Format(IsPersonalMino() ? "For Personal Mino %d" : "For Mino %d", static_cast<int>(GetMinoNumber()));
}

// Classes derived from this one pass the cast as well, so script messages with the same address
// are told apart by the category and id in the header. The whole address is compared, not just the
// mino number that Describe prints.
bool BMsgMinoMessage::IsEqual(const BMsgMessage& other) const
{
    const auto* mino = dynamic_cast<const BMsgMinoMessage*>(&other);
    return mino != nullptr && BMsgMessage::IsEqual(other) && mino->m_minoAddress == m_minoAddress;
}

// The stored order is header, mino address, script name; ReadFromBoid takes them back in the same
// order.
void BMsgScriptPlayMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMinoMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).String(m_scriptName);
}

void BMsgScriptPlayMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMinoMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).String(m_scriptName);
}

void BMsgScriptPlayMessage::Describe(BUtlString& out) const
{
    // The base text is built apart and then placed behind the name: script "wave" for mino 3 gives
    // "Play Script wave For Mino 3", or "For Personal Mino 3" at the end for a personal one.
    BUtlString mino;
    BMsgMinoMessage::Describe(mino);
    out.Format("Play Script %s %s", m_scriptName.CStr(), mino.CStr());
}

bool BMsgScriptPlayMessage::IsEqual(const BMsgMessage& other) const
{
    const auto* play = dynamic_cast<const BMsgScriptPlayMessage*>(&other);
    // The base call already covers the header and the address, which leaves only the name to
    // compare.
    return play != nullptr && BMsgMinoMessage::IsEqual(other) && play->m_scriptName == m_scriptName;
}

void BMsgScriptRequestMessage::Describe(BUtlString& out) const
{
    BUtlString mino;
    BMsgMinoMessage::Describe(mino);
    out.Format("Request Script %s", mino.CStr());
}

// Ties each concrete class to its category and id. BMsgMinoMessage has no entry, as it serves the
// script messages as a base.
BMSG_REGISTER_CLASS(BMsgMoodMessage, BMsgMoodMessage::kCategory, BMsgMoodMessage::kId);
BMSG_REGISTER_CLASS(BMsgIntensityMessage, BMsgIntensityMessage::kCategory, BMsgIntensityMessage::kId);
BMSG_REGISTER_CLASS(BMsgScriptPlayMessage, BMsgScriptPlayMessage::kCategory, BMsgScriptPlayMessage::kId);
BMSG_REGISTER_CLASS(BMsgScriptRequestMessage, BMsgScriptRequestMessage::kCategory, BMsgScriptRequestMessage::kId);
