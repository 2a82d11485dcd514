// A listener that lets a message in only when its player, category and id
// match the filter's; a field equal to the wildcard byte matches every value.
#pragma once

#include <cstdint>

#include "shell/messages/BMsgListener.h"

// 0xFF: since that is also the player -1, a filter built for player -1 takes
// the messages of every player.
extern uint8_t g_msgWildcard;

class BMsgFilter : public BMsgListener {
public:
    BMsgFilter(const BUtlString& name, int8_t player, uint8_t category, uint8_t id);
    ~BMsgFilter() override;

    // A message that does not match goes no further down this branch.
    bool Perceive(const BMsgMessageRef& message) override;
    // Player, then category, then id, stopping at the first mismatch.
    virtual bool Matches(const BMsgMessageRef& message);

    int8_t GetPlayer() const { return m_player; }
    uint8_t GetCategory() const { return m_category; }
    uint8_t GetId() const { return m_id; }

private:
    int8_t m_player;
    uint8_t m_category;
    uint8_t m_id;
};
