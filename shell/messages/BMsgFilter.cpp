/*
 * Compares a message's header with the filter's three fields and passes it to the base listener
 * only when they match.
 */
#include "shell/messages/BMsgFilter.h"

uint8_t g_msgWildcard = 0xFF;

BMsgFilter::BMsgFilter(const BUtlString& name, int8_t player, uint8_t category, uint8_t id)
    : BMsgListener(name), m_player(player), m_category(category), m_id(id)
{
}

BMsgFilter::~BMsgFilter() = default;

bool BMsgFilter::Perceive(const BMsgMessageRef& message)
{
    if (!Matches(message)) {
        return false;
    }
    return BMsgListener::Perceive(message);
}

bool BMsgFilter::Matches(const BMsgMessageRef& message)
{
    if (!message) {
        return false;
    }
    // The cast turns -1 into 255 to compare with the wildcard. Only the filter's side is wild: a
    // filter for player 2 refuses a message of player -1.
    if (static_cast<uint8_t>(m_player) != g_msgWildcard && m_player != message->GetPlayer()) {
        return false;
    }
    if (m_category != g_msgWildcard && m_category != message->GetCategory()) {
        return false;
    }
    return m_id == g_msgWildcard || m_id == message->GetId();
}
