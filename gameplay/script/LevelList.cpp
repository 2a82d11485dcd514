/*
 * Keeps the levels and forwards their trash names to the grid and their scripts to the runner. The
 * setters look a level up by name; the calls that place trash or run scripts take its number and
 * rely on Get for the range check.
 */
#include "gameplay/script/LevelList.h"

#include "gameplay/engine/Grid.h"

void LevelList::AddLevel(const BUtlString& name)
{
    if (name.IsEmpty()) {
        return;
    }
    auto level = std::make_unique<LevelDefinition>();
    level->name = name;
    m_levels.push_back(std::move(level));
}

LevelDefinition* LevelList::Find(const BUtlString& levelName)
{
    for (auto& level : m_levels) {
        if (level->name == levelName) {
            return level.get();
        }
    }
    return nullptr;
}

bool LevelList::SetTrashName(const BUtlString& levelName, const BUtlString& trashName)
{
    LevelDefinition* level = Find(levelName);
    if (level == nullptr) {
        return false;
    }
    level->trashName = trashName;
    return true;
}

// The member pointer selects the script field to write, so both script setters share one lookup.
// The result tells whether the level exists, not whether a script was stored: a null script for a
// known level still gives true.
bool LevelList::Attach(const BUtlString& levelName, ScriptRef LevelDefinition::*slot, ScriptRef script)
{
    LevelDefinition* level = Find(levelName);
    if (level == nullptr) {
        return false;
    }
    if (script) {
        level->*slot = std::move(script);
    }
    return true;
}

bool LevelList::SetStartScript(const BUtlString& levelName, ScriptRef script)
{
    return Attach(levelName, &LevelDefinition::startScript, std::move(script));
}

bool LevelList::SetEndScript(const BUtlString& levelName, ScriptRef script)
{
    return Attach(levelName, &LevelDefinition::endScript, std::move(script));
}

const LevelDefinition* LevelList::Get(uint32_t n) const
{
    // The test for 1 comes first because n - 1 would wrap for 0. With three levels, 1 to 3 map to
    // indices 0 to 2.
    return n >= 1 && n <= m_levels.size() ? m_levels[n - 1].get() : nullptr;
}

void LevelList::PlaceTrash(uint32_t n)
{
    if (const LevelDefinition* level = Get(n)) {
        m_grid.PlaceTrash(level->trashName);
    }
}

void LevelList::Run(uint32_t n, ScriptRef LevelDefinition::*slot)
{
    const LevelDefinition* level = Get(n);
    if (level != nullptr && level->*slot) {
        m_runner.RunScript(level->*slot);
    }
}

void LevelList::RunStartScript(uint32_t n) { Run(n, &LevelDefinition::startScript); }

void LevelList::RunEndScript(uint32_t n) { Run(n, &LevelDefinition::endScript); }
