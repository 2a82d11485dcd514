// The world messages (category 3): pause, resume, restart and exit from the
// menus, the engine's game over and level up, and the worlds' own notices.
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

// A world message without fields: the player -1 and value 1 after a reset,
// the fixed text as its description.
class BMsgWorldNotice : public BMsgMessage {
public:
    BMsgWorldNotice();
    void Reset() override;
};

class BMsgWorldPause : public BMsgWorldNotice {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 1;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldPause"; }
};

class BMsgWorldResume : public BMsgWorldNotice {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 2;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldResume"; }
};

class BMsgWorldRestart : public BMsgWorldNotice {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 3;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldRestart"; }
};

class BMsgWorldExit : public BMsgWorldNotice {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 4;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldExit"; }
};

// The end of a player's game, won or lost.
class BMsgWorldGameOver : public BMsgWorldNotice {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 5;

    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldGameOver"; }

    uint8_t GetWon() const { return m_won; }
    void SetWon(uint8_t won) { m_won = won; }

private:
    uint8_t m_won = 0;
};

class BMsgWorldNextLevel : public BMsgWorldNotice {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 6;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldNextLevel"; }
};

class BMsgWorldEnvironment : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 7;
    static constexpr int8_t kDefaultEnvironment = 7;

    BMsgWorldEnvironment();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldEnvironment"; }

    int8_t GetEnvironment() const { return m_environment; }
    const BUtlString& GetName() const { return m_name; }
    uint8_t GetRawByte(int index) const { return m_raw[index]; }
    void SetEnvironment(int8_t environment) { m_environment = environment; }
    void SetName(const BUtlString& name) { m_name = name; }
    void SetRawByte(int index, uint8_t value) { m_raw[index] = value; }

    static constexpr int kRawBytes = 4;

private:
    int8_t m_environment = kDefaultEnvironment;
    BUtlString m_name;
    uint8_t m_raw[kRawBytes] = {0, 0, 0, 0};
};

// A text for the scoreboard's banner; a reset empties the text only.
class BMsgWorldScoreboardText : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 8;

    BMsgWorldScoreboardText();
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldScoreboardText"; }

    const BUtlString& GetText() const { return m_text; }
    void SetText(const BUtlString& text) { m_text = text; }

private:
    BUtlString m_text;
};

// A player's game has ended; the base reset (player -1, value 0).
class BMsgWorldGameEnd : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 3;
    static constexpr uint8_t kId = 9;

    BMsgWorldGameEnd();
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgWorldGameEnd"; }
};

BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldPause);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldResume);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldRestart);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldExit);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldGameOver);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldNextLevel);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldEnvironment);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldScoreboardText);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgWorldGameEnd);
