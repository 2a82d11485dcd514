// The base of every message: a small header (player, category, id, value)
// followed by each class's own fields. Messages travel between the subsystems
// only inside counted handles (BMsgMessageRef).
#pragma once

#include <cstdint>

#include "foundation/BUtlRefHandle.h"
#include "foundation/BUtlString.h"

class BUtlBoid;

class BMsgMessage {
public:
    // Every message class constructs its header with (0xFF, 0xFF, 0xFF, 0); the
    // class's pool then sets the category and id it is registered under.
    BMsgMessage(int8_t player, uint8_t category, uint8_t id, uint32_t value);
    virtual ~BMsgMessage();

    // player = -1, value = 0; category and id are kept.
    virtual void Reset();
    // Writes the two header bytes, (id << 4) + category and (player << 4) + the
    // value's low byte, each kept to 8 bits; a class writes its own fields
    // after them. The form keeps four bits of each field: category and id up to
    // 15 and values up to 15 come back whole, larger values do not (and a value
    // above 15 spills into the player's bits), so nothing may rely on more.
    virtual void WriteToBoid(BUtlBoid& boid) const;
    // Reads the two header bytes (nothing at the boid's end, or from a boid that
    // has failed); a player of 15 comes back as -1, any player. A class reads
    // its own fields after them.
    virtual void ReadFromBoid(BUtlBoid& boid);
    // The class name, unless a class says more.
    virtual void Describe(BUtlString& out) const;
    // Equal headers: player, category, id and value.
    virtual bool IsEqual(const BMsgMessage& other) const;
    virtual const char* GetClassName() const;

    void SetPlayer(int8_t player) { m_player = player; }
    void SetCategory(uint8_t category) { m_category = category; }
    void SetId(uint8_t id) { m_id = id; }
    void SetValue(uint32_t value) { m_value = value; }
    int8_t GetPlayer() const { return m_player; }
    uint8_t GetCategory() const { return m_category; }
    uint8_t GetId() const { return m_id; }
    uint32_t GetValue() const { return m_value; }

    // Logs "player category id " as unsigned bytes (player -1 prints as 255).
    void DumpHeader() const;

private:
    int8_t m_player;
    uint8_t m_category;
    uint8_t m_id;
    uint32_t m_value;
};

using BMsgMessageRef = BUtlRefHandle<BMsgMessage>;

// A message whose header value is this is traced by every listener it passes.
constexpr uint32_t kMsgTraceValue = 5;
