#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/ScriptStatementTestSupport.h"

namespace {

// A script in short: "If0" / "If1" (If with that constant), "Else", "End",
// "Exit", "Run" (Event "Self"), and any lower-case word is TRACE of that word.
ScriptRef Short(const std::string& text)
{
    std::vector<Statement> list;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word == "If0" || word == "If1") {
            list.push_back(St(ScriptKind::kIf, 0, "", Num(word == "If1" ? 1.0f : 0.0f)));
        } else if (word == "Else") {
            list.push_back(St(ScriptKind::kElse));
        } else if (word == "End") {
            list.push_back(St(ScriptKind::kEnd));
        } else if (word == "Exit") {
            list.push_back(St(ScriptKind::kExit));
        } else if (word == "Run") {
            list.push_back(St(ScriptKind::kEvent, 0, "Self"));
        } else {
            list.push_back(St(ScriptKind::kTrace, 0, word.c_str()));
        }
    }
    return MakeScript(std::move(list));
}

class ScriptControlFlow : public LogRunTest {
protected:
    // The words the run traced, in order, blank-separated.
    std::string Traced() const
    {
        std::istringstream log(LogText());
        std::string traced;
        const std::string prefix = "SCRIPT TRACE: ";
        for (std::string line; std::getline(log, line);) {
            if (line.rfind(prefix, 0) == 0) {
                traced += (traced.empty() ? "" : " ") + line.substr(prefix.size());
            }
        }
        return traced;
    }
};

struct FlowCase {
    const char* script;
    const char* traced;
};

TEST_F(ScriptControlFlow, BlocksNestByTheCounterAlone)
{
    const FlowCase cases[] = {
        {"If1 a Else b End c", "a c"},
        {"If0 a Else b End c", "b c"},
        {"If0 a End b", "b"},
        // A nested block inside a skipped branch is skipped whole, its Else included.
        {"If0 a If1 b Else c End d Else e End f", "e f"},
        {"If1 a If0 b Else c End d Else e End f", "a c d f"},
        {"If0 If1 a End b End c", "c"},
        {"If0 a Else b If0 c Else d End e End f", "b d e f"},
        // Exit inside a nested block ends the whole script.
        {"If1 If1 a Exit b End c End d", "a"},
        {"a Exit b", "a"},
        // A skip that runs off the end ends the run.
        {"If0 a", ""},
        {"If0 a If1 b End", ""},
        // An Else reached by execution skips to its End, or off the end.
        {"If1 a Else b", "a"},
        {"Else a End b", "b"},
        {"If1 a Else b If1 c End d End e", "a e"},
        // Unpaired Ends only lower the counter.
        {"End End a If0 b End c", "a c"},
    };
    for (const FlowCase& flow : cases) {
        SCOPED_TRACE(flow.script);
        BUtlLog::ResetFileForTests();
        WriteLogFile("");
        ScriptRig rig;
        rig.Run(Short(flow.script));
        EXPECT_EQ(Traced(), flow.traced);
    }
}

TEST_F(ScriptControlFlow, ARunStartsWithClearedLocals)
{
    ScriptRig rig;
    // Left over from any earlier run: the locals and the nesting of a run
    // that ended inside a block.
    rig.engine.SetVariableRun(7.0f, ScriptVar::kLocalD0, 10);
    rig.engine.SetVariable(7.0f, ScriptVar::kPlayfieldD0);
    const ScriptRef script = Script(St(ScriptKind::kIf, 0, "", Num(1)), SetVar(ScriptVar::kPlayfieldD0 + 1, Var(41)),
                                    SetVar(ScriptVar::kPlayfieldD0 + 2, Var(ScriptVar::kResult)), St(ScriptKind::kExit),
                                    St(ScriptKind::kEnd));
    rig.Run(script);
    rig.Run(script);
    EXPECT_EQ(rig.Get(ScriptVar::kPlayfieldD0 + 1), 0.0f);
    EXPECT_EQ(rig.Get(ScriptVar::kPlayfieldD0 + 2), 0.0f);
    EXPECT_EQ(rig.Get(ScriptVar::kPlayfieldD0), 7.0f);
}

TEST_F(ScriptControlFlow, AnIfWithNaNIsTrue)
{
    ScriptRig rig;
    rig.Run(Script(St(ScriptKind::kIf, 0, "", Op(ScriptCode::kDivide, Num(0), Num(0))),
                   St(ScriptKind::kTrace, 0, "nan"), St(ScriptKind::kEnd)));
    EXPECT_EQ(Traced(), "nan");
}

TEST_F(ScriptControlFlow, ARunNestedInItselfKeepsTheOuterBlocks)
{
    // "Self" runs itself once from inside its true branch; the outer run
    // goes on where it was.
    ScriptRig rig;
    const ScriptRef self =
        Script(St(ScriptKind::kIf, 0, "", Op(ScriptCode::kLess, Var(ScriptVar::kPlayfieldD0), Num(1))),
               Count(ScriptVar::kPlayfieldD0), St(ScriptKind::kEvent, 0, "Self"),
               St(ScriptKind::kTrace, 0, "inner-or-outer"), St(ScriptKind::kElse), St(ScriptKind::kTrace, 0, "deepest"),
               St(ScriptKind::kEnd), St(ScriptKind::kTrace, 0, "after"));
    rig.engine.Events().RegisterCustomEvent("Self", CustomEvent{CustomEventTrigger::Manual, nullptr, self});
    rig.Run(self);
    EXPECT_EQ(Traced(), "deepest after inner-or-outer after");
}

TEST_F(ScriptControlFlow, ACustomEventThatRunsItselfStopsWithOneReport)
{
    ScriptRig rig;
    const ScriptRef self = Short("a Run");
    rig.engine.Events().RegisterCustomEvent("Self", CustomEvent{CustomEventTrigger::Manual, nullptr, self});
    rig.Run(self);
    const std::string traced = Traced();
    // One run at each nesting level 1 to 16.
    size_t runs = 0;
    for (size_t at = traced.find('a'); at != std::string::npos; at = traced.find('a', at + 1)) {
        ++runs;
    }
    EXPECT_EQ(runs, size_t(ScriptStatementRunner::kMaxNesting));
    const std::string log = LogText();
    const std::string report = "### SOFT ERR: ";
    size_t reports = 0;
    for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 1u);
    EXPECT_NE(log.find("nested deeper than 16"), std::string::npos);

    // The next outermost run reports again.
    rig.Run(self);
    reports = 0;
    const std::string again = LogText();
    for (size_t at = again.find(report); at != std::string::npos; at = again.find(report, at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 2u);
}

TEST_F(ScriptControlFlow, TraceLines)
{
    ScriptRig rig;
    rig.engine.SetVariable(2.5f, ScriptVar::kScore);
    rig.Run(Script(St(ScriptKind::kTrace, 0, "game start"),
                   St(ScriptKind::kTraceValue, 0, "score", Var(ScriptVar::kScore)),
                   St(ScriptKind::kTraceValue, 0, "third", Op(ScriptCode::kDivide, Num(-1), Num(3)))));
    EXPECT_EQ(LogText(),
              "SCRIPT TRACE: game start\nEXPRESSION TRACE: score : 2.500\nEXPRESSION TRACE: third : -0.333\n");
}

}  // namespace
