// A player's buttons after an input change (category 4): the whole mask and
// the buttons that went down with it, stamped with its time and frame.
#pragma once

#include <cstdint>

#include "foundation/BUtlRefHandle.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

class BMsgUserInput : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 4;
    static constexpr uint8_t kId = 1;

    BMsgUserInput();
    // Clears the four fields; the header is the sender's to set.
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    const char* GetClassName() const override { return "BMsgUserInput"; }

    // The buttons that went down: new mask AND NOT old mask.
    uint32_t GetPressed() const { return m_pressed; }
    uint32_t GetButtons() const { return m_buttons; }
    // Milliseconds: the event's time stamp, or the global stopwatch's time.
    uint32_t GetTime() const { return m_time; }
    uint32_t GetFrameStamp() const { return m_frameStamp; }

    void SetPressed(uint32_t pressed) { m_pressed = pressed; }
    void SetButtons(uint32_t buttons) { m_buttons = buttons; }
    void SetTime(uint32_t time) { m_time = time; }
    void SetFrameStamp(uint32_t stamp) { m_frameStamp = stamp; }

private:
    uint32_t m_pressed = 0;
    uint32_t m_buttons = 0;
    uint32_t m_time = 0;
    uint32_t m_frameStamp = 0;
};

// Made from a BMsgMessageRef; empty when the message is not user input.
using BMsgUserInputRef = BUtlRefHandle<BMsgUserInput>;

BMSG_DECLARE_CLASS_REGISTRATION(BMsgUserInput);
