/*
 * Builds, clears and serialises a message that carries one text; the read takes the base part and
 * then the text, in the order the write puts them.
 */
#include "shell/messages/BMsgDebug.h"

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

BMsgDebug::BMsgDebug() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgDebug::Reset()
{
    m_text = "";
}

void BMsgDebug::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).String(m_text);
}

void BMsgDebug::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).String(m_text);
}

void BMsgDebug::Describe(BUtlString& out) const
{
    // The prefix goes in as an argument because its percent sign would be read as a conversion in
    // the format itself.
    out.Format("%sDebug (%s)", "$#%@##", m_text.CStr());
}

BMSG_REGISTER_CLASS(BMsgDebug, BMsgDebug::kCategory, BMsgDebug::kId);
