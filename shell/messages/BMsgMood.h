// The messages for the mino brains (category 6): mood changes, the music's
// intensity and the script requests of a mino. Each has the base reset
// (player -1, value 0); their own fields survive it.
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

// A change of mood, a signed byte on the wire.
class BMsgMoodMessage : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 6;
    static constexpr uint8_t kId = 1;

    BMsgMoodMessage();
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    bool IsEqual(const BMsgMessage& other) const override;
    const char* GetClassName() const override { return "BMsgMoodMessage"; }

    int32_t GetMood() const { return m_mood; }
    void SetMood(int32_t mood) { m_mood = mood; }

private:
    int32_t m_mood = 0;
};

// 0 low, 1 medium, 2 high; a signed byte on the wire.
class BMsgIntensityMessage : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 6;
    static constexpr uint8_t kId = 2;

    BMsgIntensityMessage();
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    bool IsEqual(const BMsgMessage& other) const override;
    const char* GetClassName() const override { return "BMsgIntensityMessage"; }

    int32_t GetIntensity() const { return m_intensity; }
    void SetIntensity(int32_t intensity) { m_intensity = intensity; }

private:
    int32_t m_intensity = 0;
};

// The base of the script messages, addressed to one mino: the top four bits
// of the address are 1 for a personal mino, the low 28 bits its number.
class BMsgMinoMessage : public BMsgMessage {
public:
    static constexpr uint32_t kPersonalMino = 1;

    BMsgMinoMessage();
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    // The address's text: "For Personal Mino %d" or "For Mino %d".
    void Describe(BUtlString& out) const override;
    bool IsEqual(const BMsgMessage& other) const override;

    uint32_t GetMinoAddress() const { return m_minoAddress; }
    void SetMinoAddress(uint32_t address) { m_minoAddress = address; }
    bool IsPersonalMino() const { return (m_minoAddress >> 28) == kPersonalMino; }
    uint32_t GetMinoNumber() const { return m_minoAddress & 0x0FFFFFFFu; }
    static uint32_t MakeMinoAddress(bool personal, uint32_t number)
    {
        return (personal ? kPersonalMino << 28 : 0u) | (number & 0x0FFFFFFFu);
    }

private:
    uint32_t m_minoAddress = 0;
};

// Asks a mino to play the named script.
class BMsgScriptPlayMessage : public BMsgMinoMessage {
public:
    static constexpr uint8_t kCategory = 6;
    static constexpr uint8_t kId = 3;

    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    bool IsEqual(const BMsgMessage& other) const override;
    const char* GetClassName() const override { return "BMsgScriptPlayMessage"; }

    const BUtlString& GetScriptName() const { return m_scriptName; }
    void SetScriptName(const BUtlString& name) { m_scriptName = name; }

private:
    BUtlString m_scriptName;
};

// Asks a mino for a script.
class BMsgScriptRequestMessage : public BMsgMinoMessage {
public:
    static constexpr uint8_t kCategory = 6;
    static constexpr uint8_t kId = 4;

    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgScriptRequestMessage"; }
};

BMSG_DECLARE_CLASS_REGISTRATION(BMsgMoodMessage);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgIntensityMessage);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgScriptPlayMessage);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgScriptRequestMessage);
