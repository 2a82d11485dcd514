// A request to the sound manager (category 5): a command, the sound it names
// and, for the music index, an argument. A reset keeps all three: every sender
// sets the name and the command.
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

class BMsgSound : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 5;
    static constexpr uint8_t kId = 1;

    enum Command : uint32_t {
        kPlay = 0,
        kPlayLooping = 1,
        kStop = 2,
        kStopAll = 3,
        kPreload = 4,
        kUnload = 5,
        kUnloadAll = 6,
        kSetBGMIndex = 7,  // the argument is the music index
        kPlayBGM = 8,
        kStopBGM = 9,
    };

    BMsgSound();
    void Reset() override;
    // The name goes as a length byte and that many characters, so a name of
    // more than 255 characters loses all but its first (length modulo 256).
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    // "BMsgSound <command> <sound name>".
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgSound"; }

    const BUtlString& GetSoundName() const { return m_soundName; }
    uint32_t GetCommand() const { return m_command; }
    int32_t GetArgument() const { return m_argument; }
    void SetSoundName(const BUtlString& name) { m_soundName = name; }
    void SetCommand(uint32_t command) { m_command = command; }
    void SetArgument(int32_t argument) { m_argument = argument; }

    // The command's text; "UKNOWN" for a code that is none.
    static const char* GetCommandText(uint32_t command);

private:
    BUtlString m_soundName;
    uint32_t m_command = kPlay;
    int32_t m_argument = -1;
};

BMSG_DECLARE_CLASS_REGISTRATION(BMsgSound);
