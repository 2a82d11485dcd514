// The levels of a game definition, numbered from 1 in definition order, with
// the trash each places and the scripts that run when it starts and ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BUtlString.h"
#include "gameplay/script/ScriptRunner.h"

class Grid;

class LevelDefinition {
public:
    BUtlString name;
    BUtlString trashName;  // empty without LevelTrash
    ScriptRef startScript;
    ScriptRef endScript;
};

class LevelList {
public:
    // The owning engine: its grid takes the level trash, and the level scripts
    // run against it.
    LevelList(Grid& grid, ScriptRunner& runner) : m_grid(grid), m_runner(runner) {}
    LevelList(const LevelList&) = delete;
    LevelList& operator=(const LevelList&) = delete;

    // An empty name adds nothing.
    void AddLevel(const BUtlString& name);
    // Each goes to the first level whose name equals levelName byte for byte and
    // returns whether there is one. A null script leaves the level's script as it
    // was (the parser passes null for a script without statements).
    bool SetTrashName(const BUtlString& levelName, const BUtlString& trashName);
    bool SetStartScript(const BUtlString& levelName, ScriptRef script);
    bool SetEndScript(const BUtlString& levelName, ScriptRef script);

    uint32_t Count() const { return uint32_t(m_levels.size()); }
    // Level n counted from 1; null for 0 and above the count.
    const LevelDefinition* Get(uint32_t n) const;

    // Each does nothing for level 0 or above the count (the engine passes its
    // Level truncated, so a negative one addresses no level).
    void PlaceTrash(uint32_t n);
    void RunStartScript(uint32_t n);
    void RunEndScript(uint32_t n);

private:
    LevelDefinition* Find(const BUtlString& levelName);
    bool Attach(const BUtlString& levelName, ScriptRef LevelDefinition::*slot, ScriptRef script);
    void Run(uint32_t n, ScriptRef LevelDefinition::*slot);

    Grid& m_grid;
    ScriptRunner& m_runner;
    std::vector<std::unique_ptr<LevelDefinition>> m_levels;
};
