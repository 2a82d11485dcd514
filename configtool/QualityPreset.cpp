/*
 * Copies one row of a constant table, chosen by quality index, field by field into the caller's
 * configuration record. It changes the record in memory only and leaves saving to the caller.
 */
#include "configtool/QualityPreset.h"

#include "foundation/GameConfig.h"

namespace {

struct QualityPresetRow {
    bool softRender;
    bool flatMenus;
    bool flatWorld;
    bool mediumWorld;
    bool flatBlocks;
    bool sound;
    bool music;
    bool preloadVxsSounds;
    bool lineClears;
    bool personal;
    bool shadow;
    int32_t shadowSize;
    bool backgroundMinos;
    float lodBody1;
    int32_t performance;
};

// A row's position is its quality index, and its values are matched to the struct's fields by
// position, so a field added or moved there must be added or moved in all three rows.
const QualityPresetRow kPresets[3] = {
    // soft  fmenu  fworld mworld fblock sound  music  preload lines  pers   shadow size bgminos lod      perf
    {false, false, false, false, false, true, true, true, true, true, true, 6, true, 1000.0f, 0},     // High
    {false, false, false, true, false, true, true, true, false, true, false, 2, true, 0.0f, 1},       // Medium
    {false, true, true, false, false, true, true, true, false, false, false, 2, false, 0.0f, 2},      // Low
};

}  // namespace

void ApplyQualityPreset(int32_t quality, GameConfig& config)
{
    // The index is checked before the table is read, so -1 or 3 leaves the record exactly as it
    // was.
    if (quality < 0 || quality > 2) {
        return;
    }
    const QualityPresetRow& row = kPresets[quality];
    config.softRender = row.softRender;
    config.flatMenus = row.flatMenus;
    config.flatWorld = row.flatWorld;
    config.mediumWorld = row.mediumWorld;
    config.flatBlocks = row.flatBlocks;
    config.sound = row.sound;
    config.music = row.music;
    config.preloadVxsSounds = row.preloadVxsSounds;
    config.lineClears = row.lineClears;
    config.personal = row.personal;
    config.shadow = row.shadow;
    config.shadowSize = row.shadowSize;
    config.backgroundMinos = row.backgroundMinos;
    config.lodBody1 = row.lodBody1;
    config.performance = row.performance;
}
