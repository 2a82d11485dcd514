/*
 * Checks the list of levels, which ties a level's name and number to a trash and to two scripts.
 * The fixture builds two levels over a 3 x 3 grid and defines the trashes they place. Properties
 * are set by level name, while placing and running go by level number, counted from 1. The fake
 * engine records the scripts it is asked to run, and tests recognise a script by its address.
 */
#include <gtest/gtest.h>

#include "gameplay/script/LevelList.h"
#include "gameplay/tests/FakeScriptEngine.h"
#include "gameplay/tests/GridAscii.h"

namespace {

class LevelListTest : public ::testing::Test {
protected:
    // The members are built in the order of their declaration: the engine first, then the grid
    // that takes it, then the list that takes both. Moving the declarations would hand over
    // objects not yet constructed.
    LevelListTest() : grid(3, 3, engine), levels(grid, engine)
    {
        // Level 1 "One" (trash "Low", both scripts), an empty-named block that
        // makes no level, then level 2 "Two" without LevelTrash or scripts.
        levels.AddLevel("One");
        levels.AddLevel("");
        levels.AddLevel("Two");
        levels.SetTrashName("One", "Low");
        // MakeFakeScript gives the same address each time it is called with the same token, so
        // tests can call it again to name the script expected here.
        levels.SetStartScript("One", MakeFakeScript(start));
        levels.SetEndScript("One", MakeFakeScript(end));
        TrashDefinition& low = grid.DefineTrash("Low");
        low.height = 1;
        low.minos = {{0, 0, 1}};
        // A level without LevelTrash looks up the empty trash name like any other.
        TrashDefinition& unnamed = grid.DefineTrash("");
        unnamed.height = 1;
        unnamed.minos = {{2, 0, 2}};
    }

    FakeScriptEngine engine;
    Grid grid;
    LevelList levels;
    FakeScriptToken start;
    FakeScriptToken end;
    FakeScriptToken other;
};

TEST_F(LevelListTest, AnEmptyNameMakesNoLevel)
{
    EXPECT_EQ(levels.Count(), 2u);
    ASSERT_NE(levels.Get(2), nullptr);
    EXPECT_STREQ(levels.Get(2)->name.CStr(), "Two");
    // Numbers run from 1 to Count(), so both 0 and 3 are outside a list of two.
    EXPECT_EQ(levels.Get(0), nullptr);
    EXPECT_EQ(levels.Get(3), nullptr);
    // The block's properties have no level to go to.
    EXPECT_FALSE(levels.SetTrashName("", "Low"));
    EXPECT_FALSE(levels.SetStartScript("", MakeFakeScript(other)));
    EXPECT_FALSE(levels.SetEndScript("", MakeFakeScript(other)));
}

TEST_F(LevelListTest, PropertiesGoToTheLevelOfThatExactName)
{
    // Names are compared with their letter case. A setter that finds no level returns false and
    // changes nothing, so "Low" must still be there afterwards.
    EXPECT_FALSE(levels.SetTrashName("one", "High"));
    EXPECT_FALSE(levels.SetStartScript("ONE", MakeFakeScript(other)));
    EXPECT_STREQ(levels.Get(1)->trashName.CStr(), "Low");
    EXPECT_TRUE(levels.SetTrashName("Two", "High"));
    EXPECT_STREQ(levels.Get(2)->trashName.CStr(), "High");

    // A later script replaces the earlier one; a script without statements
    // (the parser passes none) leaves the level's script as it was.
    EXPECT_TRUE(levels.SetStartScript("One", nullptr));
    EXPECT_EQ(levels.Get(1)->startScript.get(), MakeFakeScript(start).get());
    EXPECT_TRUE(levels.SetStartScript("Two", nullptr));
    EXPECT_EQ(levels.Get(2)->startScript, nullptr);
    EXPECT_TRUE(levels.SetEndScript("One", MakeFakeScript(other)));
    EXPECT_EQ(levels.Get(1)->endScript.get(), MakeFakeScript(other).get());
}

TEST_F(LevelListTest, OperationsAtTheEdgesOfTheLevelNumbers)
{
    struct Case {
        const char* title;
        uint32_t level;
        GridPicture field;
        bool scripts;
    };
    const Case cases[] = {
        {"level 1", 1, {"...", "...", "1.."}, true},
        {"level 2 places the unnamed trash and has no scripts", 2, {"...", "...", "..2"}, false},
        {"level 0", 0, {"...", "...", "..."}, false},
        {"above the number of levels", 3, {"...", "...", "..."}, false},
        {"a negative Level, truncated and taken unsigned", uint32_t(ScriptTruncate(-1.0)), {"...", "...", "..."},
         false},
        {"the most negative Level", uint32_t(ScriptTruncate(-3e9)), {"...", "...", "..."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The cases share one grid and one engine. Without emptying both, the trash of level 1
        // would be pushed up into the picture of level 2, and its scripts would still be listed.
        grid.Reset(0);
        engine.ran.clear();
        levels.PlaceTrash(c.level);
        levels.RunStartScript(c.level);
        levels.RunEndScript(c.level);
        EXPECT_EQ(DrawGrid(grid), c.field);
        if (c.scripts) {
            const std::vector<const ScriptStatementList*> both = {MakeFakeScript(start).get(),
                                                                  MakeFakeScript(end).get()};
            // The comparison includes the order: the start script ran first, then the end script.
            EXPECT_EQ(engine.ran, both);
        } else {
            EXPECT_TRUE(engine.ran.empty());
        }
    }
}

}  // namespace
