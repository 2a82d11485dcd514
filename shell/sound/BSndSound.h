// The base of the game's sounds: a name and the three flags that a play
// request sets (looping, and whether the name made it music or a voice clip).
// The sound manager holds sounds through counted handles; the last handle's
// release destroys the sound.
#pragma once

#include <cstdint>

#include "foundation/BUtlRefHandle.h"
#include "foundation/BUtlString.h"

class BSndSound {
public:
    // Longest sound name taken; names are file names without extension.
    static constexpr size_t kMaxNameLength = 64;

    explicit BSndSound(const BUtlString& name);
    virtual ~BSndSound();
    BSndSound(const BSndSound&) = delete;
    BSndSound& operator=(const BSndSound&) = delete;

    virtual bool Play() = 0;
    virtual bool Load() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;

    const BUtlString& GetName() const { return m_name; }
    bool IsLooping() const { return m_looping != 0; }
    bool IsMusic() const { return m_music != 0; }
    bool IsVoice() const { return m_voice != 0; }
    void SetLooping(bool on) { m_looping = on ? 1 : 0; }
    void SetMusic(bool on) { m_music = on ? 1 : 0; }
    void SetVoice(bool on) { m_voice = on ? 1 : 0; }

    // A name becomes part of a file path, and names come from the scripts: one
    // with a path separator, "..", or more than kMaxNameLength characters would
    // reach outside the sound folders, so it is refused.
    static bool IsAcceptableName(const BUtlString& name);
    // "BGM..." names are music, "VO_..." names voice clips (case-sensitive).
    static bool NameIsMusic(const BUtlString& name);
    static bool NameIsVoice(const BUtlString& name);

protected:
    BUtlString m_name;
    uint8_t m_looping = 0;
    uint8_t m_music = 0;
    uint8_t m_voice = 0;
};

using BSndSoundRef = BUtlRefHandle<BSndSound>;
