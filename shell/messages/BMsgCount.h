// Goals, ranks and timers (category 9), all on one number that travels as a
// single byte. Nothing in the game sends them.
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

// The number keeps 32 bits here but only its low byte on the wire.
class BMsgCountMessage : public BMsgMessage {
public:
    // Starts with no player and unset keys.
    BMsgCountMessage();
    // Number 0, player -1, value 1.
    void Reset() override;
    // Derived classes call this first and append their own field after the number.
    void WriteToBoid(BUtlBoid& boid) const override;
    // Takes the fields in the order WriteToBoid() wrote them.
    void ReadFromBoid(BUtlBoid& boid) override;

    uint32_t GetNumber() const { return m_number; }
    // Accepts the full 32 bits, but only 0 to 255 survive a trip through a boid unchanged.
    void SetNumber(uint32_t number) { m_number = number; }

private:
    uint32_t m_number = 0;
};

// Adds no field of its own, so its body on the wire ends with the number.
class BMsgGoal : public BMsgCountMessage {
public:
    static constexpr uint8_t kCategory = 9;
    // The ids 1 to 5 in this header must stay distinct, since the classes share category 9 and are
    // registered by category and id.
    static constexpr uint8_t kId = 1;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgGoal"; }
};

// Same layout as BMsgGoal; only the id and the description tell the two apart.
class BMsgRank : public BMsgCountMessage {
public:
    static constexpr uint8_t kCategory = 9;
    static constexpr uint8_t kId = 2;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgRank"; }
};

// The number names the timer: not 0 the level timer, 0 the marathon timer.
class BMsgTimerMessage : public BMsgCountMessage {
public:
    // Any non-zero number counts, not just 1. Keep it within 1 to 255 for a level timer: 256 would
    // arrive as 0, the marathon timer.
    bool IsLevelTimer() const { return GetNumber() != 0; }
    // "Level Timer" or "Marathon Timer".
    const char* GetTimerName() const;
};

// Adds one byte for the direction, written after the timer number.
class BMsgStartTimer : public BMsgTimerMessage {
public:
    static constexpr uint8_t kCategory = 9;
    static constexpr uint8_t kId = 3;

    // Returns the direction to 0, which counts up.
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgStartTimer"; }

    // A raw byte rather than a bool: 0 means up and any other value means down.
    uint8_t GetCountDown() const { return m_countDown; }
    void SetCountDown(uint8_t countDown) { m_countDown = countDown; }

private:
    uint8_t m_countDown = 0;
};

// Adds a time, written after the timer number.
class BMsgSetTimer : public BMsgTimerMessage {
public:
    static constexpr uint8_t kCategory = 9;
    static constexpr uint8_t kId = 4;

    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgSetTimer"; }

    float GetTime() const { return m_time; }
    void SetTime(float time) { m_time = time; }

private:
    float m_time = 0.0f;
};

// Has the same layout as BMsgSetTimer, but its float is the time to stop at.
class BMsgEndTimer : public BMsgTimerMessage {
public:
    static constexpr uint8_t kCategory = 9;
    static constexpr uint8_t kId = 5;

    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgEndTimer"; }

    float GetStopTime() const { return m_stopTime; }
    void SetStopTime(float time) { m_stopTime = time; }

private:
    float m_stopTime = 0.0f;
};

// Each declaration pairs with a BMSG_REGISTER_CLASS line in the source file, so a new message
// class needs both.
BMSG_DECLARE_CLASS_REGISTRATION(BMsgGoal);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgRank);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgStartTimer);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgSetTimer);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgEndTimer);
