/*
 * Carries out single script statements against one engine. ExecuteScriptStatement is the way in:
 * an If yields its condition as 1.0 or 0.0, while other kinds go through the switch in Execute and
 * yield 0.0. The cases evaluate the statement's expression slots as needed, then change the
 * engine, its grid, queue or current cell, or post a message. Messages go to the sink that was
 * set, or to the main handler's sink when there is none.
 */
#include "gameplay/script/ScriptExecutor.h"

#include <algorithm>

#include "foundation/BUtlLog.h"
#include "gameplay/engine/EngineMessageSink.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptStatement.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgGridon.h"
#include "shell/messages/BMsgMood.h"
#include "shell/messages/BMsgSound.h"
#include "shell/messages/BMsgWorld.h"

namespace {

EngineMessageSink& SinkOrMain(EngineMessageSink* sink) { return sink != nullptr ? *sink : GetMainHandlerMessageSink(); }

// Makes a message of the class from the factory with the player set, fills it
// and posts it. A class that is not registered comes back empty (the factory
// has reported it) and nothing is sent.
template <class T, class Fill>
void PostMessage(const char* className, uint8_t player, EngineMessageSink& sink, Fill fill)
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, BUtlString(className));
    BUtlRefHandle<T> typed(message);
    if (!typed) {
        return;
    }
    typed->SetPlayer(int8_t(player));
    fill(*typed);
    // Posted last, so the sink receives the message with its player and fields already set.
    sink.Post(message);
}

// The sound statements stand in the order of the sound manager's commands.
static_assert(ScriptKind::kLoopingSound - ScriptKind::kSound == BMsgSound::kPlayLooping &&
              ScriptKind::kStopAllSounds - ScriptKind::kSound == BMsgSound::kStopAll &&
              ScriptKind::kUnloadAllSounds - ScriptKind::kSound == BMsgSound::kUnloadAll);
// The distance from kSound is the command, so kSound itself gives 0. The assertions above pin
// three later kinds to their commands; a reordering that shifts one of them stops the build.
uint32_t SoundCommand(int32_t kind) { return uint32_t(kind - ScriptKind::kSound); }

// The row index of a script's y, which counts from the top row, taken in 8
// bits (unsigned, so that no y overflows).
uint8_t RowIndex(uint8_t rows, int32_t y) { return uint8_t(uint32_t(rows) - 1u - uint32_t(y)); }

// Takes the components from bits 16 to 23, 8 to 15 and 0 to 7, in that order, and scales each to
// 0.0 to 1.0; higher bits are ignored. 0xFF8000 gives 1.0, about 0.502 and 0.0.
LineColour UnpackColour(int32_t packed)
{
    const uint32_t bits = uint32_t(packed);
    return LineColour{float((bits >> 16) & 0xFFu) / 255.0f, float((bits >> 8) & 0xFFu) / 255.0f,
                      float(bits & 0xFFu) / 255.0f};
}

}  // namespace

// Needs no executor, and a null sink selects the main handler's. The command is one of
// BMsgSound's, so a statement kind has to go through SoundCommand first.
void PostScriptSound(uint8_t player, uint32_t command, const BUtlString& name, EngineMessageSink* sink)
{
    PostMessage<BMsgSound>("BMsgSound", player, SinkOrMain(sink), [&](BMsgSound& message) {
        message.SetCommand(command);
        message.SetSoundName(name);
    });
}

ScriptExecutor::ScriptExecutor(Tengine& engine) : m_engine(engine), m_sink(nullptr) {}

void ScriptExecutor::SetMessageSink(EngineMessageSink* sink) { m_sink = sink; }

// A slot without an expression reads as 0.0, which makes an If without a condition false. Nothing
// is cached: a second call evaluates the expression again.
float ScriptExecutor::Evaluate(const ScriptStatement& statement, uint32_t slot) const
{
    const ScriptExpression* expression = statement.GetExpression(slot);
    return expression != nullptr ? EvaluateScriptExpression(*expression, m_engine) : 0.0f;
}

int32_t ScriptExecutor::EvaluateInteger(const ScriptStatement& statement, uint32_t slot) const
{
    return ScriptTruncate(Evaluate(statement, slot));
}

// Slot 0 holds x and slot 1 holds y. Both results keep only their low 8 bits, and y is flipped:
// with 20 rows, y 0 gives row 19 and y 19 gives row 0, while y 20 wraps to 255.
void ScriptExecutor::EvaluatePosition(const ScriptStatement& statement, uint8_t* column, uint8_t* row) const
{
    const int32_t y = EvaluateInteger(statement, 1);
    const int32_t x = EvaluateInteger(statement, 0);
    *column = uint8_t(x);
    *row = RowIndex(m_engine.GetRowCount(), y);
}

// Shared by kSetMino and kMutateMino; does nothing without a current cell. The group fields are
// rewritten along with the type, so the cell does not keep those of the mino it replaces, and the
// engine is told that the field changed.
void ScriptExecutor::ChangeCurrentMino(int32_t type)
{
    GridCell* cell = m_engine.GetCurrentCell();
    if (cell == nullptr) {
        return;
    }
    cell->type = type;
    cell->groupId = -1;
    cell->instance = m_engine.GetPatternGroupId();
    m_engine.SetFieldChanged();
}

float ScriptExecutor::ExecuteScriptStatement(const ScriptStatement& statement)
{
    if (statement.GetKind() == ScriptKind::kIf) {
        // The condition is not truncated, so 0.3 counts as true, and so does a negative value.
        return Evaluate(statement, 0) != 0.0f ? 1.0f : 0.0f;
    }
    Execute(statement);
    return 0.0f;
}

void ScriptExecutor::Execute(const ScriptStatement& statement)
{
    Tengine& engine = m_engine;
    // What the argument means depends on the kind: a variable index for kSet, a packed colour for
    // the line colours, a mino type for kSetMino.
    const int32_t argument = statement.GetArgument();
    const BUtlString& text = statement.GetText();
    EngineMessageSink& sink = SinkOrMain(m_sink);
    switch (statement.GetKind()) {
    case ScriptKind::kSet:
        engine.SetVariable(Evaluate(statement, 0), uint32_t(argument));
        break;
    case ScriptKind::kNextLevel:
        engine.SetNextLevel();
        break;
    case ScriptKind::kWin:
        engine.GameOver(1);
        break;
    case ScriptKind::kLose:
        engine.GameOver(0);
        break;
    case ScriptKind::kScore:
        // The amount is evaluated once for each variable.
        engine.AddToVariable(Evaluate(statement, 0), ScriptVar::kScore);
        // The score has been added to by now, so an amount that reads the score can come out
        // differently here.
        engine.AddToVariable(Evaluate(statement, 0), ScriptVar::kGain);
        break;
    case ScriptKind::kScoreReset:
        engine.SetVariable(0.0f, ScriptVar::kScore);
        break;
    case ScriptKind::kSetBag:
        // The new count is stored before the queue's reset, so a reset that reads the definition
        // finds the new value. kResetBag does the reset alone and leaves the count as it is.
        engine.Tetraminos().SetBagCount(uint32_t(argument), EvaluateInteger(statement, 0));
        engine.Queue().ResetBagCount(uint32_t(argument));
        break;
    case ScriptKind::kResetBag:
        engine.Queue().ResetBagCount(uint32_t(argument));
        break;
    case ScriptKind::kSequence:
        engine.Queue().InsertSequence(text, EvaluateInteger(statement, 0));
        break;
    case ScriptKind::kMixGarbage:
        engine.GetGrid().MixGarbage();
        break;
    case ScriptKind::kGarbage:
    case ScriptKind::kMixedGarbage: {
        // A statement without a count means one row; EvaluateInteger alone would give 0 for the
        // missing expression.
        const int32_t rows = statement.GetExpression(0) != nullptr ? EvaluateInteger(statement, 0) : 1;
        engine.AddGarbage(rows, statement.GetKind() == ScriptKind::kMixedGarbage);
        break;
    }
    case ScriptKind::kTrash:
        engine.RaiseField(text);
        break;
    case ScriptKind::kPattern:
    case ScriptKind::kIPattern:
    case ScriptKind::kShape: {
        uint8_t column = 0;
        uint8_t row = 0;
        // The three kinds read their position alike and differ only in the engine call that
        // receives it.
        EvaluatePosition(statement, &column, &row);
        if (statement.GetKind() == ScriptKind::kPattern) {
            engine.RequestPatternAt(text, column, row);
        } else if (statement.GetKind() == ScriptKind::kIPattern) {
            engine.TestPatternAt(text, column, row);
        } else {
            engine.TestShapeAt(text, column, row);
        }
        break;
    }
    case ScriptKind::kSound:
    case ScriptKind::kLoopingSound:
    case ScriptKind::kStopSound:
    case ScriptKind::kPreloadSound:
    case ScriptKind::kUnloadSound:
        // The sink is already resolved here, so the fallback inside PostScriptSound does not come
        // into play.
        PostScriptSound(engine.GetPlayer(), SoundCommand(statement.GetKind()), text, &sink);
        break;
    case ScriptKind::kStopAllSounds:
    case ScriptKind::kUnloadAllSounds:
        // These two commands address all sounds, so an empty name goes out in place of the
        // statement's text.
        PostScriptSound(engine.GetPlayer(), SoundCommand(statement.GetKind()), BUtlString(), &sink);
        break;
    case ScriptKind::kShuffle:
        engine.Queue().Regenerate(EvaluateInteger(statement, 0));
        break;
    case ScriptKind::kShift:
        engine.GetGrid().Shift(uint32_t(argument), 1);
        // The shift went straight to the grid, so the engine has to be told separately that the
        // field changed; the rotation below does the same.
        engine.SetFieldChanged();
        break;
    case ScriptKind::kRotate:
        engine.GetGrid().Rotate(uint32_t(argument), 1);
        engine.SetFieldChanged();
        break;
    case ScriptKind::kPatternOn:
    case ScriptKind::kPatternOff:
        engine.SetPatternSearchEnabled(statement.GetKind() == ScriptKind::kPatternOn);
        break;
    case ScriptKind::kSend:
        // Capturing text by reference is enough, because PostMessage calls the lambda before it
        // returns.
        PostMessage<BMsgVorlixCustomEvent>("BMsgVorlixCustomEvent", engine.GetPlayer(), sink,
                                           [&](BMsgVorlixCustomEvent& message) { message.SetEventName(text); });
        break;
    case ScriptKind::kEvent:
        // Runs nested through the engine's runner, which limits the nesting.
        engine.Events().RunCustomEvent(text, engine);
        break;
    case ScriptKind::kGravityOff:
    case ScriptKind::kGravityOn:
        engine.SetGravityEnabled(statement.GetKind() == ScriptKind::kGravityOn);
        break;
    case ScriptKind::kTouch:
    case ScriptKind::kSetMinoUsingSticky:
        engine.SetFieldChanged();
        break;
    case ScriptKind::kSolidify:
        engine.Regroup();
        break;
    case ScriptKind::kMessage:
    case ScriptKind::kMessageValue: {
        // A copy, because Format overwrites the string and the statement must keep its text for
        // the next run.
        BUtlString shown = text;
        if (statement.GetKind() == ScriptKind::kMessageValue) {
            // The text is passed as an argument, not as the format, so a percent sign in it is
            // shown as it stands. The value follows truncated and without a separator: "Lines: "
            // with 4.7 gives "Lines: 4".
            shown.Format("%s%d", text.CStr(), EvaluateInteger(statement, 0));
        }
        PostMessage<BMsgWorldScoreboardText>("BMsgWorldScoreboardText", engine.GetPlayer(), sink,
                                             [&](BMsgWorldScoreboardText& message) { message.SetText(shown); });
        break;
    }
    case ScriptKind::kLineColor: {
        // The row counts from the top here too: with 20 rows, 0 colours row index 19.
        const uint8_t row = RowIndex(engine.GetRowCount(), EvaluateInteger(statement, 0));
        engine.LineColours()[row] = UnpackColour(argument);
        break;
    }
    case ScriptKind::kDefaultLineColor:
        engine.DefaultLineColour() = UnpackColour(argument);
        break;
    case ScriptKind::kLineColorClear:
        // Undoes both kinds above: the colours of single rows go, and the default returns to a
        // freshly made LineColour.
        engine.LineColours().clear();
        engine.DefaultLineColour() = LineColour{};
        break;
    case ScriptKind::kSetMino:
        ChangeCurrentMino(argument);
        break;
    case ScriptKind::kKillMino:
        if (GridCell* cell = engine.GetCurrentCell()) {
            // Only the flag is set; the cell keeps its type and group here.
            cell->kill = 1;
        }
        break;
    case ScriptKind::kMutateMino: {
        const GridCell* cell = engine.GetCurrentCell();
        uint32_t target = 0;
        // The null test must come first, as the cell's type is read next. An empty cell's type of
        // -1 becomes a huge unsigned number outside the list, so GetMutation returns false and the
        // cell stays empty. A mino without a mutation is left alone in the same way.
        if (cell != nullptr && engine.GetMinoList().GetMutation(uint32_t(cell->type), &target)) {
            ChangeCurrentMino(int32_t(target));
        }
        break;
    }
    case ScriptKind::kMinoMood: {
        // The value is truncated first and then held within kMoodLimit on either side of zero, so
        // a larger script value is sent as the limit.
        const int32_t mood = std::clamp(EvaluateInteger(statement, 0), -kMoodLimit, kMoodLimit);
        PostMessage<BMsgMoodMessage>("BMsgMoodMessage", engine.GetPlayer(), sink,
                                     [&](BMsgMoodMessage& message) { message.SetMood(mood); });
        break;
    }
    case ScriptKind::kMinoIntensity:
        // The intensity comes from the statement's fixed argument, not from an expression, and is
        // sent without clamping.
        PostMessage<BMsgIntensityMessage>("BMsgIntensityMessage", engine.GetPlayer(), sink,
                                          [&](BMsgIntensityMessage& message) { message.SetIntensity(argument); });
        break;
    case ScriptKind::kTrace:
        GetLog()->Printf("SCRIPT TRACE: %s\n", text.CStr());
        break;
    case ScriptKind::kTraceValue:
        // Logs the value untruncated, with three decimals: 4.7 appears as 4.700, where
        // kMessageValue would show 4.
        GetLog()->Printf("EXPRESSION TRACE: %s : %0.3f\n", text.CStr(), double(Evaluate(statement, 0)));
        break;
    default:
        // Set Ghost To, Kill Mino Using Sticky and Dump Grid do nothing at
        // run time; nor do kinds that no statement has.
        break;
    }
}
