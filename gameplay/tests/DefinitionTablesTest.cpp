/*
 * Checks the tables that a game definition fills: shapes, sequences, patterns, event scripts and
 * argument slots. Each test fills a table of its own and reads it back, with attention to repeated
 * names, letter case and missing entries. Where scripts or expressions are involved, a
 * FakeScriptEngine supplies the variables and records the address of each script run, so the tests
 * compare lists of addresses and no script is executed.
 */
#include <gtest/gtest.h>

#include "gameplay/script/EventScriptTable.h"
#include "gameplay/script/Pattern.h"
#include "gameplay/script/ScriptArgumentList.h"
#include "gameplay/script/SequenceTable.h"
#include "gameplay/script/ShapeTable.h"
#include "gameplay/tests/FakeScriptEngine.h"

namespace {

// Define returns the existing entry for a known name, so what the second block leaves alone
// survives: hotspotX becomes 2 while hotspotY stays 1. Names are matched with their letter case,
// hence no "box".
TEST(ShapeTable, ASecondBlockReplacesTheHotspotAndAppendsCells)
{
    ShapeTable shapes;
    ShapeDefinition& first = shapes.Define("Box");
    first.hotspotX = 1;
    first.hotspotY = 1;
    first.cells = {{0, 0}, {1, 0}};
    ShapeDefinition& again = shapes.Define("Box");
    again.hotspotX = 2;
    again.cells.push_back({-1, 1});

    const ShapeDefinition* box = shapes.Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->hotspotX, 2);
    EXPECT_EQ(box->hotspotY, 1);
    ASSERT_EQ(box->cells.size(), 3u);
    EXPECT_EQ(box->cells[2].x, -1);
    EXPECT_EQ(box->cells[2].y, 1);
    EXPECT_EQ(shapes.Find("box"), nullptr);
    EXPECT_EQ(shapes.Find("Ring"), nullptr);
}

TEST(SequenceTable, ASecondBlockAppends)
{
    SequenceTable sequences;
    // The assignment fills the new list with 2, 0; the second Define must return that same list
    // for the 1 to land behind them.
    sequences.Define("Start") = {2, 0};
    sequences.Define("Start").push_back(1);
    ASSERT_NE(sequences.Find("Start"), nullptr);
    EXPECT_EQ(*sequences.Find("Start"), (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(sequences.Find("start"), nullptr);
}

TEST(PatternList, NewPatternsAndLookups)
{
    PatternList patterns;
    Pattern& line = patterns.Add("Line");
    EXPECT_STREQ(line.name.CStr(), "Line");
    EXPECT_EQ(line.searchType, PatternSearchType::Horizontal);
    EXPECT_EQ(line.tagMask, 0u);
    EXPECT_EQ(line.pieceCount, 0u);
    EXPECT_EQ(line.automatic, 0);
    EXPECT_EQ(line.searchCount, nullptr);
    EXPECT_EQ(line.beginScript, nullptr);
    EXPECT_TRUE(line.foundCells.empty());
    // Tag numbers wrap at 32: 33 sets bit 1 (0x2) and 2 sets bit 2 (0x4), which together make 0x6.
    line.AddTag(33);
    line.AddTag(2);
    EXPECT_EQ(line.tagMask, 0x6u);

    patterns.Add("Square").searchType = PatternSearchType::Shape;
    // Differs from "Line" only in case and still becomes a third pattern. Pattern lookup ignores
    // case, so "line" matches both and must give the earlier one.
    patterns.Add("LINE");
    // The pattern being filled stays where it is while others are added.
    EXPECT_EQ(&line, patterns.Get(0));
    EXPECT_EQ(patterns.Count(), 3u);
    EXPECT_EQ(patterns.Find("line"), &line);
    EXPECT_EQ(patterns.Find("SQUARE"), patterns.Get(1));
    EXPECT_EQ(patterns.Find("Ring"), nullptr);
    EXPECT_EQ(patterns.Get(3), nullptr);
    // Pins the numeric value, so that reordering the enumeration shows up here.
    EXPECT_EQ(uint32_t(PatternSearchType::Ribbon), 7u);
}

TEST(EventScriptTable, ScriptsByNumber)
{
    FakeScriptEngine engine;
    FakeScriptToken first;
    FakeScriptToken second;
    EventScriptTable table;
    table.Register(4, MakeFakeScript(first));
    table.Register(4, MakeFakeScript(second));  // replaces
    // A number registered with a null script must behave like 42, which was never registered:
    // running it records nothing.
    table.Register(5, nullptr);
    table.Run(4, engine);
    table.Run(5, engine);
    table.Run(42, engine);
    // MakeFakeScript gives the same address for the same token each time, so a fresh call serves
    // as the expected value. Only the second script may appear, and only once.
    EXPECT_EQ(engine.ran, (std::vector<const ScriptStatementList*>{MakeFakeScript(second).get()}));
    EXPECT_EQ(table.Get(4).get(), MakeFakeScript(second).get());
    EXPECT_EQ(table.Get(0), nullptr);
}

// Of the four calls only the first may run a script: "Tick" is timed, "attack" has the wrong case
// and "Nothing" is unknown.
TEST(EventScriptTable, OnlyManualEventsRunByName)
{
    FakeScriptEngine engine;
    FakeScriptToken attack;
    FakeScriptToken tick;
    EventScriptTable table;
    table.RegisterCustomEvent("Attack", {CustomEventTrigger::Manual, nullptr, MakeFakeScript(attack)});
    table.RegisterCustomEvent("Tick", {CustomEventTrigger::GameTime, Shared(Num(1)), MakeFakeScript(tick)});
    table.RunCustomEvent("Attack", engine);
    table.RunCustomEvent("Tick", engine);
    table.RunCustomEvent("attack", engine);
    table.RunCustomEvent("Nothing", engine);
    EXPECT_EQ(engine.ran, (std::vector<const ScriptStatementList*>{MakeFakeScript(attack).get()}));

    // A second registration of a name replaces the first.
    table.RegisterCustomEvent("Attack", {CustomEventTrigger::LevelTime, Shared(Num(1)), MakeFakeScript(attack)});
    // Drops the earlier run of the same script, which would otherwise hide whether the replaced
    // event, now a timed one, still runs by name.
    engine.ran.clear();
    table.RunCustomEvent("Attack", engine);
    EXPECT_TRUE(engine.ran.empty());
}

// "b" is registered before "a", so the expected order a, b cannot come from the order of
// registration.
TEST(EventScriptTable, TimedEventsRunInTheOrderOfTheirNames)
{
    FakeScriptEngine engine;
    FakeScriptToken a, b, c, d, e, f;
    EventScriptTable table;
    table.RegisterCustomEvent("b", {CustomEventTrigger::GameTime, Shared(Num(5)), MakeFakeScript(b)});
    // The time is the sum 2 + 3, which makes this event due at 5 together with "b".
    table.RegisterCustomEvent("a", {CustomEventTrigger::GameTime, Shared(Op(ScriptCode::kAdd, Num(2), Num(3))),
                                    MakeFakeScript(a)});
    table.RegisterCustomEvent("c", {CustomEventTrigger::LevelTime, Shared(Num(5)), MakeFakeScript(c)});
    table.RegisterCustomEvent("d", {CustomEventTrigger::GameTime, Shared(Num(4.9f)), MakeFakeScript(d)});
    table.RegisterCustomEvent("e", {CustomEventTrigger::GameTime, Shared(Num(-0.5f)), MakeFakeScript(e)});
    table.RegisterCustomEvent("f", {CustomEventTrigger::GameTime, nullptr, MakeFakeScript(f)});
    // Shares its token with "f" and "h", so a wrong run of any of the three shows up as an
    // unexpected f. Its time of 5 matches the Manual case below, which must still run nothing.
    table.RegisterCustomEvent("g", {CustomEventTrigger::Manual, Shared(Num(5)), MakeFakeScript(f)});
    // The time expression is evaluated against the engine each time.
    table.RegisterCustomEvent("h", {CustomEventTrigger::LevelTime, Shared(Var(ScriptVar::kGoal)), MakeFakeScript(f)});

    struct Case {
        CustomEventTrigger trigger;
        int32_t time;
        // In the order the scripts should run; empty when no event is due.
        std::vector<FakeScriptToken*> expected;
    };
    // An event is due only when its truncated time equals the given one, not from then on: at 6
    // the events for 5 stay silent.
    const Case cases[] = {
        {CustomEventTrigger::GameTime, 5, {&a, &b}},
        {CustomEventTrigger::LevelTime, 5, {&c}},
        {CustomEventTrigger::GameTime, 4, {&d}},  // 4.9 truncates to 4
        {CustomEventTrigger::GameTime, 0, {&e}},  // -0.5 truncates to 0; "f" has no time
        {CustomEventTrigger::LevelTime, 0, {&f}},  // Goal is 0.0
        {CustomEventTrigger::Manual, 5, {}},
        {CustomEventTrigger::GameTime, 6, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.time);
        // One engine serves all cases, so each has to start with an empty record.
        engine.ran.clear();
        // The engine is passed twice because it is both the source of values for the time
        // expressions and the runner of the scripts.
        table.RunTimedEvents(k.trigger, k.time, engine, engine);
        std::vector<const ScriptStatementList*> expected;
        for (FakeScriptToken* token : k.expected) {
            expected.push_back(MakeFakeScript(*token).get());
        }
        EXPECT_EQ(engine.ran, expected);
    }
}

// An argument slot without an expression evaluates to 0.0, whether it was never set, was set back
// to null or does not exist, as with 0 and 13.
TEST(ScriptArgumentList, SlotsEvaluateAgainstTheEngine)
{
    FakeScriptEngine engine;
    ScriptArgumentList list(&engine);
    engine.variables.Set(3.0f, ScriptVar::kLevel);
    // With Level at 3 this gives 1000 - 3 * 50 = 850. Whole numbers of this size are exact in a
    // float, so the comparison needs no tolerance.
    list.SetSlot(ScriptSlot::kFallSpeed, Op(ScriptCode::kSubtract, Num(1000), Op(ScriptCode::kMultiply,
                                                                                     Var(ScriptVar::kLevel), Num(50))));
    EXPECT_EQ(list.Evaluate(ScriptSlot::kFallSpeed), 850.0f);
    EXPECT_EQ(list.Evaluate(ScriptSlot::kLockDuration), 0.0f);
    EXPECT_EQ(list.Evaluate(0), 0.0f);
    EXPECT_EQ(list.Evaluate(13), 0.0f);
    list.SetSlot(13, Num(1));  // no such slot: dropped
    EXPECT_EQ(list.GetSlot(13), nullptr);
    list.SetSlot(ScriptSlot::kFallSpeed, Num(7));
    EXPECT_EQ(list.Evaluate(ScriptSlot::kFallSpeed), 7.0f);
    list.SetSlot(ScriptSlot::kFallSpeed, nullptr);
    EXPECT_EQ(list.Evaluate(ScriptSlot::kFallSpeed), 0.0f);
}

}  // namespace
