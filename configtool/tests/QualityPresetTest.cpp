/*
 * Applies each quality preset to a record filled with unusual values, then checks the fields the
 * preset must set and two it must leave alone. Indices outside 0 to 2 must leave the record's
 * stored text exactly as it was.
 */
#include "configtool/QualityPreset.h"

#include "foundation/BUtlConfigFile.h"
#include "foundation/GameConfig.h"

#include <gtest/gtest.h>

namespace {

// Every key the writer sets, as text, to compare whole records.
std::string Keys(const GameConfig& config)
{
    // Comparing the stored text covers every key StoreFields writes, without listing the fields
    // here.
    BUtlConfigFile file;
    config.StoreFields(file);
    return file.FormatText();
}

// A record whose preset fields all differ from every preset.
GameConfig Unlike()
{
    GameConfig c;
    c.softRender = true;
    c.flatBlocks = true;
    c.sound = false;
    c.music = false;
    c.preloadVxsSounds = false;
    // 9, like the 5.0 and -1 below, appears in no row of the preset table, so a preset that
    // skipped the field would be caught.
    c.shadowSize = 9;
    c.lodBody1 = 5.0f;
    c.performance = -1;
    // This and hudScoreboard lie outside the preset table; the level test expects both to come
    // through unchanged.
    c.movies = false;
    c.hudScoreboard = true;
    return c;
}

}  // namespace

TEST(QualityPreset, FifteenKeysOfEachLevel)
{
    struct Row {
        bool flatMenus, flatWorld, mediumWorld, lineClears, personal, shadow, backgroundMinos;
        int32_t shadowSize;
        float lodBody1;
        int32_t performance;
    };
    // The preset table: High, Medium, Low.
    const Row rows[3] = {
        {false, false, false, true, true, true, true, 6, 1000.0f, 0},
        {false, false, true, false, true, false, true, 2, 0.0f, 1},
        {true, true, false, false, false, false, false, 2, 0.0f, 2},
    };
    for (int32_t quality = 0; quality < 3; ++quality) {
        SCOPED_TRACE(quality);
        // A fresh record for each level, so a value left by the previous preset cannot pass for
        // one set by this one.
        GameConfig c = Unlike();
        ApplyQualityPreset(quality, c);
        const Row& r = rows[quality];
        // Fields checked against a fixed value are the same at all three levels and so have no
        // column in the rows.
        EXPECT_FALSE(c.softRender);
        EXPECT_EQ(c.flatMenus, r.flatMenus);
        EXPECT_EQ(c.flatWorld, r.flatWorld);
        EXPECT_EQ(c.mediumWorld, r.mediumWorld);
        EXPECT_FALSE(c.flatBlocks);
        EXPECT_TRUE(c.sound);
        EXPECT_TRUE(c.music);
        EXPECT_TRUE(c.preloadVxsSounds);
        EXPECT_EQ(c.lineClears, r.lineClears);
        EXPECT_EQ(c.personal, r.personal);
        EXPECT_EQ(c.shadow, r.shadow);
        EXPECT_EQ(c.shadowSize, r.shadowSize);
        EXPECT_EQ(c.backgroundMinos, r.backgroundMinos);
        EXPECT_EQ(c.lodBody1, r.lodBody1);
        EXPECT_EQ(c.performance, r.performance);
        // Keys outside the table stay.
        EXPECT_FALSE(c.movies);
        EXPECT_TRUE(c.hudScoreboard);
    }
}

TEST(QualityPreset, OtherIndicesChangeNothing)
{
    // 3 and -1 are the nearest indices outside the valid range.
    for (const int32_t quality : {3, -1, 100}) {
        GameConfig c = Unlike();
        const std::string before = Keys(c);
        ApplyQualityPreset(quality, c);
        EXPECT_EQ(Keys(c), before) << quality;
    }
}
