/*
 * Plays a timeline of button changes through one game engine per player and writes what happens as
 * a text trace. Start prepares the players and Run then moves time on frame by frame, posting
 * inputs and stepping each engine in slices. Messages come back through the one shared handler:
 * the trace listener writes them down and passes them to OnMessage, which decides level changes,
 * wins and losses. Since the handler is shared, a Pump made for one player also delivers the
 * others' messages. A player's inPlay flag gates nearly every step.
 */
#include "tools/vxplay/harness/PlayHarness.h"

#include <algorithm>
#include <cstdio>

#include "foundation/BUtlAsset.h"
#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"
#include "foundation/GameConfig.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptStore.h"
#include "gameplay/script/ScriptVariables.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/BMsgHandler.h"

namespace {

// The worlds apply a frame's time in slices of at most this many ms, at most
// four of them.
constexpr uint32_t kSliceMs = 22;
constexpr uint32_t kSlicesPerFrame = 4;

// Indexed by the cause number of a SetPos message, so the order matters; a cause past the end is
// printed as its number.
const char* const kCauses[] = {"move", "rotate", "generation", "fall", "trash",
                               "garbage", "ghost", "hold", "held ghost"};
// Indexed by the sound message's command; a command past the end prints as "?".
const char* const kSoundCommands[] = {"Play", "PlayLooping", "Stop", "StopAll", "Preload",
                                      "Unload", "UnloadAll", "SetBGMIndex", "PlayBGM", "StopBGM"};

// The handle comes out empty when the message is of another class, which is what lets
// DescribeMessage and OnMessage try one class after another.
template <class T>
BUtlRefHandle<T> As(const BMsgMessageRef& message)
{
    return BUtlRefHandle<T>(message);
}

// The ids 3 and 5 give "[3 5]", and no ids give "[]".
std::string GroupList(const std::vector<uint32_t>& ids)
{
    std::string text = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += std::to_string(ids[i]);
    }
    text += ']';
    return text;
}

// %g drops needless zeros, so 1200.0 prints as "1200", but it keeps six significant digits:
// 1234567 prints as "1.23457e+06".
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// The message's class and the fields that say what happened.
std::string DescribeMessage(const BMsgMessageRef& message)
{
    if (auto m = As<BMsgGridonSetup>(message)) {
        return "Setup " + std::to_string(m->GetColumns()) + "x" + std::to_string(m->GetRows());
    }
    if (auto m = As<BMsgGridonCreate>(message)) {
        std::string text = "Create";
        for (const BlkGrp& group : m->GetGroups()) {
            text += " group " + std::to_string(group.groupId) + " at (" + std::to_string(group.x) + "," +
                    std::to_string(group.y) + ") " + std::to_string(group.blocks.size()) + " minos opacity " +
                    std::to_string(group.opacity);
        }
        return text;
    }
    if (auto m = As<BMsgGridonSetPos>(message)) {
        const uint16_t cause = m->GetCause();
        return "SetPos group " + std::to_string(m->GetGroupId()) + " at (" + std::to_string(m->GetX()) + "," +
               std::to_string(m->GetY()) + ") dir " + std::to_string(m->GetDirection()) + " cause " +
               (cause < std::size(kCauses) ? kCauses[cause] : std::to_string(cause)) +
               (m->GetVisible() != 0 ? "" : " hidden");
    }
    if (auto m = As<BMsgGridonMoveToPos>(message)) {
        return "MoveToPos group " + std::to_string(m->GetGroupId()) + " to (" + std::to_string(m->GetX()) + "," +
               std::to_string(m->GetY()) + ") in " + Number(m->GetSpeedMs()) + " ms";
    }
    if (auto m = As<BMsgGridonMoveGrpRelative>(message)) {
        return "MoveGroups " + GroupList(m->GetGroups()) + " rows " + std::to_string(m->GetRowMove()) + " in " +
               Number(m->GetTime()) + " ms";
    }
    if (auto m = As<BMsgGridonClear>(message)) {
        std::vector<uint32_t> ids;
        for (const BMsgGridonClearRecord& record : m->GetRecords()) {
            ids.push_back(record.groupId);
        }
        return "Clear " + GroupList(ids) + " flag " + std::to_string(m->GetFlag()) +
               (m->GetDuration() != 0 ? " in " + std::to_string(m->GetDuration()) + " ms" : "");
    }
    if (As<BMsgGridonDestroyAll>(message)) {
        return "DestroyAll";
    }
    if (auto m = As<BMsgGridonListPushPiece>(message)) {
        return "ListPush " + std::string(m->GetListText()) + " group " + std::to_string(m->GetGroupId());
    }
    if (auto m = As<BMsgGridonListPopPiece>(message)) {
        return "ListPop " + std::string(m->GetListText());
    }
    if (auto m = As<BMsgVorlixCustomEvent>(message)) {
        return "CustomEvent \"" + std::string(m->GetEventName().CStr()) + "\"";
    }
    if (auto m = As<BMsgWorldGameOver>(message)) {
        return std::string("GameOver ") + (m->GetWon() != 0 ? "won" : "lost");
    }
    if (As<BMsgWorldNextLevel>(message)) {
        return "NextLevel";
    }
    if (auto m = As<BMsgWorldScoreboardText>(message)) {
        return "ScoreboardText \"" + std::string(m->GetText().CStr()) + "\"";
    }
    if (auto m = As<BMsgSound>(message)) {
        const uint32_t command = m->GetCommand();
        return std::string("Sound ") + (command < std::size(kSoundCommands) ? kSoundCommands[command] : "?") +
               (m->GetSoundName().Length() > 0 ? " \"" + std::string(m->GetSoundName().CStr()) + "\"" : "");
    }
    if (auto m = As<BMsgMoodMessage>(message)) {
        return "Mood " + std::to_string(m->GetMood());
    }
    if (auto m = As<BMsgIntensityMessage>(message)) {
        return "Intensity " + std::to_string(m->GetIntensity());
    }
    // A class without a case above supplies its own text.
    BUtlString text;
    message->Describe(text);
    return text.CStr();
}

}  // namespace

// Sees every message the handler delivers, before the players' listeners.
class PlayHarness::TraceListener : public BMsgListener {
public:
    explicit TraceListener(PlayHarness& harness) : BMsgListener("vxplay trace"), m_harness(harness) {}

    bool Process(const BMsgMessageRef& message) override
    {
        // The harness's own input messages are the timeline, already written.
        if (message->GetCategory() != BMsgUserInput::kCategory) {
            // A stream that takes nothing (a benchmark's) is not worth the text.
            if (m_harness.m_trace.good()) {
                // Written before OnMessage runs, so that a line such as WIN or LEVEL END follows
                // the message that caused it. OnMessage is called even when no text is wanted,
                // since the results depend on it.
                m_harness.Line(message->GetPlayer()) << DescribeMessage(message) << "\n";
            }
            m_harness.OnMessage(message);
        }
        return false;
    }

private:
    PlayHarness& m_harness;
};

// The handler must exist before a listener can join it. The trace listener joins here, ahead of
// those that Start adds for the players.
PlayHarness::PlayHarness(std::ostream& trace) : m_trace(trace)
{
    RegisterGameMessageClasses();
    CreateMainMessageHandler();
    CreateScriptStore();
    m_traceListener = BMsgListenerRef(new TraceListener(*this));
    GetMainMessageHandler()->AddChild(m_traceListener);
}

PlayHarness::~PlayHarness()
{
    // The handler lets go of its listeners before the players are cleared, so it holds none of
    // them while they are torn down.
    if (BMsgHandler* handler = GetMainMessageHandler()) {
        handler->ClearChildren();
    }
    m_players.clear();
    DestroyMainMessageHandler();
    DestroyScriptStore();
    // A configuration that existed before this harness read one belongs to someone else and stays.
    if (m_ownsConfig) {
        DestroyGameConfig();
    }
}

// A missing default file is no failure, but a file named by the caller is: then the result is
// false and error is filled in, so error must not be null when path is given.
bool PlayHarness::ReadConfiguration(const std::string& path, std::string* error)
{
    // Has to be decided before CreateGameConfig, after which the pointer is set. The first operand
    // keeps an earlier claim: on a second call the configuration already exists, and the null test
    // alone would give up ownership.
    m_ownsConfig = m_ownsConfig || GetGameConfig() == nullptr;
    GameConfig* config = CreateGameConfig();
    config->SetDefaults();
    BUtlErrorCode code;
    if (path.empty()) {
        // As the game starts: a run folder without the file plays on the defaults.
        config->Read(code, g_assetVXConfig_INI);
        if (code != VxErr::NoError) {
            // A failed read may have changed some values already, so all of them go back to the
            // defaults.
            config->SetDefaults();
        }
        return true;
    }
    config->Read(code, BUtlString(path.c_str()));
    if (code != VxErr::NoError) {
        config->SetDefaults();
        *error = "cannot read the configuration " + path;
        return false;
    }
    return true;
}

std::ostream& PlayHarness::Line(int player)
{
    // Right-aligned to seven places to keep the trace in columns; the 24 bytes also hold the
    // longest 64-bit number, which has 20 digits.
    char time[24];
    std::snprintf(time, sizeof time, "%7llu", static_cast<unsigned long long>(m_time));
    return m_trace << time << " p" << player << " ";
}

// Works in two passes: the first creates every player's listener and starts its script, the second
// begins the games. A player that fails in either pass is left out and the others go on; the
// result is true when at least one is in play.
bool PlayHarness::Start(const PlayTimeline& timeline, std::string_view scriptText)
{
    m_timeline = timeline;
    ScriptStore* store = GetScriptStore();
    const uint8_t multiplayer = Versus() ? 1 : 0;
    // A given text replaces the script of this game type and mode only, and the run folder is then
    // not read.
    if (!scriptText.empty()) {
        store->SetScript(timeline.gameType, multiplayer, scriptText);
    } else if (!store->LoadAll()) {
        m_trace << "the run folder's game scripts cannot be read\n";
        return false;
    }
    // Sized once, before the loops below take references to its elements; growing it later could
    // leave them dangling.
    m_players.resize(timeline.players);
    bool anyStarted = false;
    for (uint32_t p = 0; p < timeline.players; ++p) {
        Player& player = m_players[p];
        player.listener = new TEManagerListener(uint8_t(p));
        player.handle = BMsgListenerRef(player.listener);
        GetMainMessageHandler()->AddChild(player.handle);
        if (!player.listener->StartGame(timeline.gameType, multiplayer, 1.0f)) {
            Line(int(p)) << "START FAILED: the script does not parse\n";
            continue;
        }
        if (timeline.rank != 0) {
            player.listener->SetRank(timeline.rank);
        }
        Tengine* engine = player.listener->GetEngine();
        // The value kProfileSwitch means the timeline has no say, so the engine keeps the setting
        // it has; the ghost switch works the same way.
        if (timeline.hold != PlayTimeline::kProfileSwitch) {
            engine->SetHold(timeline.hold != 0);
        }
        if (timeline.ghost != PlayTimeline::kProfileSwitch) {
            engine->SetGhost(timeline.ghost != 0, Tengine::kDefaultGhostOpacity);
        }
        player.result.started = true;
        player.inPlay = true;
        anyStarted = true;
    }
    // Started in the worlds' order; versus players share the seed, so they
    // draw the same pieces.
    for (uint32_t p = 0; p < timeline.players; ++p) {
        Player& player = m_players[p];
        if (!player.inPlay) {
            continue;
        }
        player.listener->BeginGame(timeline.seed);
        player.listener->GetEngine()->SetLevel(timeline.level);
        player.listener->BeginLevel();
        if (!SetUpGame(uint8_t(p))) {
            // Taking back started as well makes the player's RESULT line say "not started".
            player.inPlay = false;
            player.result.started = false;
            continue;
        }
        // Input opens only when the field and the piece order are in place.
        player.listener->SetInputBlocked(0);
        Line(int(p)) << "START type " << timeline.gameType << (Versus() ? " versus" : "") << " seed "
                     << timeline.seed << "\n";
        // The time is still 0 here, so this writes a SCORE line whatever the values are.
        WriteVariables(uint8_t(p));
    }
    // The second test is needed because every player that started may still have failed in
    // SetUpGame.
    return anyStarted && std::any_of(m_players.begin(), m_players.end(), [](const Player& p) { return p.inPlay; });
}

// Lays out the timeline's field rows for this player, then its piece order. The first entry that
// does not fit this player's grid or script writes the reason to the trace and returns false.
bool PlayHarness::SetUpGame(uint8_t index)
{
    Tengine& engine = *m_players[index].listener->GetEngine();
    Grid& grid = engine.GetGrid();
    bool painted = false;
    const int32_t instance = grid.NewInstanceNumber();
    for (const PlayTimeline::FieldRow& row : m_timeline.field) {
        if (row.player != index) {
            continue;
        }
        // A row may be shorter than the field: "11." paints columns 0 and 1 and leaves all the
        // others as they are.
        if (row.row >= grid.Rows() || row.cells.size() > grid.Columns()) {
            Line(index) << "START FAILED: row " << int(row.row) << " lies outside the " << int(grid.Columns())
                        << "x" << int(grid.Rows()) << " field\n";
            return false;
        }
        for (uint32_t column = 0; column < row.cells.size(); ++column) {
            const char c = row.cells[column];
            if (c == '.') {
                continue;
            }
            // The character is the mino type itself, so '3' paints type 3. The type is looked up
            // before the cell is touched, so that no cell gets one the script lacks.
            const uint32_t type = uint32_t(c - '0');
            if (engine.GetMinoList().Get(type) == nullptr) {
                Line(index) << "START FAILED: the script has no mino type " << type << "\n";
                return false;
            }
            GridCell* cell = grid.GetCell(column, row.row);
            cell->type = int32_t(type);
            // All cells painted for this player share one new instance number.
            cell->instance = instance;
            painted = true;
        }
    }
    // Cells were written straight into the grid, so the groups are worked out again, once, after
    // the last row.
    if (painted) {
        engine.Regroup();
    }
    if (m_timeline.pieces.empty()) {
        return true;
    }
    // The order goes in ahead of the whole queue, before the first piece is taken.
    static const BUtlString kOrderName("vxplay pieces");
    std::vector<uint32_t>& order = engine.Sequences().Define(kOrderName);
    // Emptied first, so that the sequence holds only the names of this timeline.
    order.clear();
    for (const std::string& name : m_timeline.pieces) {
        uint32_t tetramino = 0;
        // Names are resolved in the engine's own list, since the queue works with indexes into it.
        if (!engine.GetTetraminoList().FindIndex(BUtlString(name.c_str()), &tetramino)) {
            Line(index) << "START FAILED: the script has no tetramino \"" << name << "\"\n";
            return false;
        }
        order.push_back(tetramino);
    }
    engine.Queue().InsertSequence(kOrderName, 0);
    return true;
}

void PlayHarness::PostInput(uint8_t player, uint32_t buttons)
{
    Player& p = m_players[player];
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, "BMsgUserInput");
    BMsgUserInputRef input(message);
    if (!input) {
        return;
    }
    input->SetPlayer(int8_t(player));
    // Only buttons that have just gone down: with 0x005 held and 0x006 new, 0x006 & ~0x005 gives
    // 0x002. It needs the old mask, so p.buttons is replaced only further down.
    input->SetPressed(buttons & ~p.buttons);
    input->SetButtons(buttons);
    input->SetTime(m_time);
    input->SetFrameStamp(m_frame);
    GetMainMessageHandler()->Post(message);
    p.buttons = buttons;
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%03X", buttons);
    Line(player) << "INPUT buttons " << mask << "\n";
}

void PlayHarness::StepPlayer(Player& player, uint32_t frameMs)
{
    // The worlds' gameplay slices: each pumps the messages, then applies at
    // most 22 ms of the frame.
    uint32_t remainder = frameMs;
    // A frame of 50 ms is applied as 22, 22 and 6. One of 100 ms gets four slices, 88 ms in all,
    // and the other 12 ms are not applied although m_time moves on by the full 100. The inPlay
    // flag is tested on every pass because a message delivered by Pump can end the player's game
    // halfway through the frame.
    for (uint32_t pass = 0; pass < kSlicesPerFrame && remainder > 0 && player.inPlay; ++pass) {
        GetMainMessageHandler()->Pump();
        const uint32_t slice = std::min(remainder, kSliceMs);
        player.listener->ApplyInput(slice);
        remainder -= slice;
    }
}

// Copies the script's score, lines and level into the result on every call, but writes a line only
// when one of them differs from what was last shown.
void PlayHarness::WriteVariables(uint8_t index)
{
    Player& player = m_players[index];
    const Tengine* engine = player.listener != nullptr ? player.listener->GetEngine() : nullptr;
    if (engine == nullptr) {
        return;
    }
    const float values[3] = {engine->GetVariable(ScriptVar::kScore), engine->GetVariable(ScriptVar::kLines),
                             engine->GetVariable(ScriptVar::kLevel)};
    player.result.score = values[0];
    player.result.lines = values[1];
    player.result.level = values[2];
    // The time test lets the line through at time 0, when unchanged values would otherwise hide
    // the starting state.
    if (std::equal(std::begin(values), std::end(values), std::begin(player.shown)) && m_time > 0) {
        return;
    }
    std::copy(std::begin(values), std::end(values), std::begin(player.shown));
    Line(index) << "SCORE " << Number(values[0]) << " LINES " << Number(values[1]) << " LEVEL " << Number(values[2])
                << "\n";
}

// Runs until the end time, the end of the match or the last player's end, whichever is first. In
// each frame the due inputs are posted first, then every player is stepped by the same length, and
// only then does the time advance, so the SCORE lines carry the time at the frame's end.
void PlayHarness::Run()
{
    BMsgHandler* handler = GetMainMessageHandler();
    const auto playing = [this] {
        return !m_matchOver && std::any_of(m_players.begin(), m_players.end(), [](const Player& p) { return p.inPlay; });
    };
    while (m_time < m_timeline.endTime && playing()) {
        // Changes must be sorted by time, as the index only moves forward. One that falls inside a
        // frame waits for the next: with 16 ms frames, a change at 20 goes in at 32. Changes for a
        // player no longer in play are used up without being posted.
        while (m_nextInput < m_timeline.inputs.size() && m_timeline.inputs[m_nextInput].time <= m_time) {
            const PlayTimeline::InputChange& change = m_timeline.inputs[m_nextInput++];
            if (change.player < m_players.size() && m_players[change.player].inPlay) {
                PostInput(change.player, change.buttons);
            }
        }
        // Has to be more than zero, or the time would stand still.
        const uint32_t frameMs = m_timeline.FrameAt(m_time);
        for (Player& player : m_players) {
            StepPlayer(player, frameMs);
        }
        m_time += frameMs;
        ++m_frame;
        for (uint32_t p = 0; p < m_players.size(); ++p) {
            WriteVariables(uint8_t(p));
        }
    }
    // What the last frame sent.
    handler->Pump();
    // Comes after the last Pump, which can still deliver a game over and so change a result.
    for (uint32_t p = 0; p < m_players.size(); ++p) {
        const PlayerResult& r = m_players[p].result;
        // The order of the tests matters: won says something only once over is set, and a player
        // still in play when the time ran out shows as "playing".
        Line(int(p)) << "RESULT " << (!r.started ? "not started" : !r.over ? "playing" : r.won ? "won" : "lost")
                     << " score " << Number(r.score) << " lines " << Number(r.lines) << " level " << Number(r.level)
                     << " levels ended " << r.levelsEnded << "\n";
    }
}

// The first verdict stands: a player already out of play returns at once, so callers may pass any
// player without checking.
void PlayHarness::EndGame(uint8_t index, bool won, const char* why)
{
    Player& player = m_players[index];
    if (!player.inPlay) {
        return;
    }
    player.inPlay = false;
    player.result.over = true;
    player.result.won = won;
    player.listener->BlockInput();
    Line(index) << (won ? "WIN" : "LOSE") << " (" << why << ")\n";
}

void PlayHarness::WinMatchIfAlone()
{
    const auto inPlay = std::count_if(m_players.begin(), m_players.end(), [](const Player& p) { return p.inPlay; });
    // With two or more left the match goes on. With none left there is no winner to name, and Run
    // stops because nobody is in play.
    if (inPlay != 1) {
        return;
    }
    for (uint32_t p = 0; p < m_players.size(); ++p) {
        if (m_players[p].inPlay) {
            EndGame(uint8_t(p), true, "last player in play");
        }
    }
    m_matchOver = true;
}

// Applies the rules of the match to a delivered message. It runs inside Pump, so a game can end in
// the middle of any player's step.
void PlayHarness::OnMessage(const BMsgMessageRef& message)
{
    // A negative player number wraps round, -1 to 255, so the range test below turns it away along
    // with numbers that are too high.
    const uint8_t index = uint8_t(message->GetPlayer());
    if (index >= m_players.size() || !m_players[index].inPlay) {
        return;
    }
    Player& player = m_players[index];
    if (As<BMsgWorldNextLevel>(message)) {
        ++player.result.levelsEnded;
        if (!Versus()) {
            Line(index) << "LEVEL END: next level begins\n";
            // Outside a versus game a level end is no verdict: it is counted, and the same game
            // goes straight on.
            player.listener->BeginLevel();
            return;
        }
        // In a versus game the first to end a level wins the match.
        EndGame(index, true, "first level end of the match");
        // The loop also reaches the winner, whose game has just been ended and is left alone. That
        // is why the win must be recorded before it.
        for (uint32_t p = 0; p < m_players.size(); ++p) {
            EndGame(uint8_t(p), false, "another player ended a level first");
        }
        m_matchOver = true;
        return;
    }
    if (auto over = As<BMsgWorldGameOver>(message)) {
        EndGame(index, over->GetWon() != 0, over->GetWon() != 0 ? "the script won" : "game over");
        // When two play and one loses, the other is alone and wins at once.
        if (Versus()) {
            WinMatchIfAlone();
        }
        return;
    }
    if (auto event = As<BMsgVorlixCustomEvent>(message)) {
        // Without opponents the event has already been traced and needs nothing more.
        if (!Versus()) {
            return;
        }
        // Relayed to the other versus players in play on the same game type.
        for (uint32_t q = 0; q < m_players.size(); ++q) {
            Player& other = m_players[q];
            // Skipping the sender keeps an event from coming back to the player who raised it.
            if (q == index || !other.inPlay || other.listener->GetGameType() != player.listener->GetGameType()) {
                continue;
            }
            // Written before the event script runs, so that any lines it causes come after it.
            Line(int(q)) << "RUN EVENT \"" << event->GetEventName().CStr() << "\" from p" << int(index) << "\n";
            other.listener->RunEventScript(event->GetEventName());
        }
    }
}
