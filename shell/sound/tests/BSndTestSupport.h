// Fakes for the sound manager's tests: sounds that only record what is done to
// them, a manager that makes them, and frame times taken from the fake clock.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/PlatTest.h"
#include "platform/Win32.h"
#include "shell/sound/BSndManager.h"

struct FakeSoundWorld {
    struct PlayRecord {
        std::string name;
        bool looping;
        bool music;
        bool voice;
    };
    std::vector<PlayRecord> plays;
    std::vector<std::string> loads;  // "FOLDER/NAME", the folder as the music flag picks it
    std::set<std::string> missing;   // names whose Load fails
    uint32_t created = 0;
};

class FakeSound : public BSndSound {
public:
    FakeSound(const BUtlString& name, FakeSoundWorld& world) : BSndSound(name), m_world(world) {}

    bool Play() override
    {
        playing = true;
        m_world.plays.push_back({GetName().Std(), IsLooping(), IsMusic(), IsVoice()});
        return true;
    }
    bool Load() override
    {
        m_world.loads.push_back(std::string(IsMusic() ? "MUSIC/" : "SOUNDS/") + GetName().Std());
        return m_world.missing.count(GetName().Std()) == 0;
    }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }

    bool playing = false;

private:
    FakeSoundWorld& m_world;
};

class FakeSoundManager : public BSndManager {
public:
    BSndSoundRef CreateSound(const BUtlString& name) override
    {
        ++world.created;
        return BSndSoundRef(new FakeSound(name, world));
    }

    FakeSound* Playing(const std::string& name) const
    {
        auto found = GetPlayingTable().find(name);
        return found == GetPlayingTable().end() ? nullptr : static_cast<FakeSound*>(found->second.Get());
    }

    FakeSoundWorld world;
};

// Frame times as the frame loop measures them: the difference of two readings
// of the millisecond clock, here the fake one.
class FakeFrameClock {
public:
    FakeFrameClock()
    {
        PlatUseFakeClock(true, 5000);
        m_last = timeGetTime();
    }
    ~FakeFrameClock() { PlatUseFakeClock(false); }

    uint32_t Next(uint32_t ms)
    {
        PlatAdvanceFakeClock(ms);
        uint32_t now = timeGetTime();
        uint32_t delta = now - m_last;
        m_last = now;
        return delta;
    }

private:
    uint32_t m_last = 0;
};
