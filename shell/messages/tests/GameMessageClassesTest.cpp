// The game's message classes: one table over every class (key, reset, bytes,
// description), then the edge cases of their fields.
#include "shell/messages/BMsgGameClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlErrorReporter.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgFields.h"
#include "shell/messages/BMsgStatistics.h"
#include "shell/messages/tests/MsgTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The left operand is taken by value, so a chain such as header + fields + fields appends to one
// growing copy and leaves the named operands unchanged. The expected forms below are built this
// way, one piece per field or group of fields.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Used for the fields that a reset clears: Zeros(16) stands for four cleared 4-byte fields.
Bytes Zeros(size_t n)
{
    // The parentheses matter: with braces this would be a list of two bytes, n and 0, instead of n
    // zeros.
    return Bytes(n, 0);
}

// A binary string: its characters and the NUL.
Bytes Str(const char* text)
{
    // The length stops at the first NUL, so the text cannot hold one itself. Sound names are not
    // built with this, because their form has a length byte in front and no NUL behind.
    Bytes bytes(text, text + std::char_traits<char>::length(text));
    bytes.push_back(0);
    return bytes;
}

// Gives the exact form a message writes, in binary or, with textMode, as the characters of its
// text tokens. Most expectations on bytes in these tests go through it.
Bytes Written(const BMsgMessage& message, bool textMode = false)
{
    // The boid has to hold the longest form any caller writes; a message that did not fit would
    // make it invalid and report a soft error.
    BUtlBoid boid(1024);
    boid.SetTextMode(textMode);
    message.WriteToBoid(boid);
    // The length is taken while the boid still stands after the write. The seek to 0 is needed
    // before the read, which continues from the current position.
    Bytes bytes(static_cast<size_t>(boid.GetLength()));
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Reads the message from a boid holding exactly the bytes; true when every
// byte was consumed.
bool ReadInto(BMsgMessage& message, const Bytes& bytes, bool textMode = false)
{
    // One byte more than the data, so the size is not 0 even for an empty list. The end that AtEnd
    // tests is the end of the written data, not of this capacity.
    BUtlBoid boid(static_cast<uint32_t>(bytes.size()) + 1);
    boid.SetTextMode(textMode);
    BUtlErrorCode code;
    boid.Write(code, bytes.data(), static_cast<uint32_t>(bytes.size()));
    boid.Seek(code, 0, 0);
    message.ReadFromBoid(boid);
    // Two different mismatches give false: data that ran out has made the boid invalid, and data
    // left over means the message read fewer bytes than its form holds.
    return !boid.IsInvalid() && boid.AtEnd();
}

// Returns a std::string, so that the expectations compare characters and not pointers, and so that
// the text outlives the local BUtlString.
std::string Described(const BMsgMessage& message)
{
    BUtlString text;
    message.Describe(text);
    return text.CStr();
}

// Creates by key, while MakeMessage creates by class name; the table test uses both ways to show
// that they reach the same class.
BMsgMessageRef Make(uint8_t category, uint8_t id)
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessage(message, category, id);
    return message;
}

// Gives access to the setters and getters of a concrete class from the base reference that the
// factory's handles hold.
template <class T>
T& As(BMsgMessage& message)
{
    // A cast to a reference throws std::bad_cast when the object is of another class, so a wrong
    // name in a table ends the test instead of touching a foreign object.
    return dynamic_cast<T&>(message);
}

// A class whose reset leaves the player alone still shows 2 afterwards, which differs from both
// the 0 and the -1 that other resets set.
constexpr int kKept = 2;   // the player every case fills in
constexpr int kNone = -1;  // no particular player

// One row describes a class in two states: filled by its setters, and the same filled object after
// Reset. Because the reset follows the fill, a field the reset leaves alone appears in the reset
// bytes with its filled value, as the name "Boom" does for BMsgVorlixCustomEvent.
struct ClassCase {
    const char* name;
    uint8_t category;
    uint8_t id;
    // The counters belong to BMsgPool of the concrete class. Plain function pointers let a loop
    // over the rows read them without knowing that class.
    uint32_t (*used)();
    uint32_t (*created)();
    uint32_t (*freeCount)();
    // Sets every field of the class (the header is player 2, value 3 first).
    void (*fill)(BMsgMessage&);
    // The whole form, header included, after fill has run on a message with player 2 and value 3.
    Bytes filled;
    const char* description;
    // The player after Reset: kKept where the class leaves it, kNone where it goes back to any
    // player, and 0 for BMsgGridonSetup.
    int resetPlayer;
    uint32_t resetValue;
    Bytes reset;
};

// Expands to three initialisers, in the order used, created, freeCount of ClassCase. All three
// have the same type, so a changed order would still compile and would mix up the counts.
#define POOL(Class) &BMsgPool<Class>::GetUsed, &BMsgPool<Class>::GetCreated, &BMsgPool<Class>::GetFreeCount

// Byte 0 of each form is (id << 4) + category, byte 1 (player << 4) + value:
// 0x23 for the filled header, 0x21 for player 2 with value 1, 0xF1 for player
// -1 with value 1, 0xF0 for the base reset.
const std::vector<ClassCase>& Cases()
{
    // Built once, on the first call, and kept, so references and pointers to its rows stay valid.
    // The rows go by category and id, which is not the order of the statistics report; a lookup
    // for the report has to go by name.
    static const std::vector<ClassCase> cases = {
        {"BMsgGridonSetup", 2, 1, POOL(BMsgGridonSetup),
         [](BMsgMessage& m) {
             // Columns and rows travel as 4-byte integers, high byte first. The floats travel as
             // integers in units of 1/256: 25.0 becomes 6400, which is 0x1900, and 0.25 becomes
             // 64, which is 0x40.
             auto& s = As<BMsgGridonSetup>(m);
             s.SetColumns(10);
             s.SetRows(20);
             s.SetFirstFloat(25.0f);
             s.SetSecondFloat(0.25f);
         },
         Bytes{0x12, 0x23, 0, 0, 0, 10, 0, 0, 0, 20} + Bytes{0x00, 0x00, 0x19, 0x00} + Bytes{0, 0, 0, 0x40},
         "BMsgGridonSetup", 0, 1, Bytes{0x12, 0x01} + Zeros(16)},
        {"BMsgGridonCreate", 2, 2, POOL(BMsgGridonCreate),
         [](BMsgMessage& m) {
             // The form is a count byte, the groups, then the game type. A group is its 4-byte id,
             // opacity, x, y and a count byte for its blocks; a block is column, row and a 4-byte
             // mino. Negative positions take one byte, so x -3 is 0xFD and row -1 is 0xFF. The
             // second group has no blocks and still writes its count of 0.
             auto& c = As<BMsgGridonCreate>(m);
             c.GetGroups() = {
                 BlkGrp{0x01020304, 0x80, -3, 5, {BlkRecord{1, -1, 0x11}, BlkRecord{0, 2, 0xA0B0C0D0}}},
                 BlkGrp{7, 0xFF, 0, 0, {}},
             };
             // Reset empties the groups but leaves this value: the reset bytes are a count of 0
             // followed by the 3 set here.
             c.SetGameType(3);
         },
         Bytes{0x22, 0x23, 0x02} + Bytes{0x01, 0x02, 0x03, 0x04, 0x80, 0xFD, 0x05, 0x02} +
             Bytes{0x01, 0xFF, 0x00, 0x00, 0x00, 0x11} + Bytes{0x00, 0x02, 0xA0, 0xB0, 0xC0, 0xD0} +
             Bytes{0x00, 0x00, 0x00, 0x07, 0xFF, 0x00, 0x00, 0x00} + Bytes{0x00, 0x00, 0x00, 0x03},
         "BMsgGridonCreate", kKept, 1, Bytes{0x22, 0x21, 0x00, 0x00, 0x00, 0x00, 0x03}},
        {"BMsgGridonSetPos", 2, 3, POOL(BMsgGridonSetPos),
         [](BMsgMessage& m) {
             // The fields differ in width, which the distinct values make visible: x, y and
             // direction take one byte, visible takes four, message number and cause take two.
             // Together they make the 39 bytes that are zero after the reset.
             auto& p = As<BMsgGridonSetPos>(m);
             p.SetGroupId(0x102);
             p.SetX(4);
             p.SetY(-2);
             p.SetDirection(3);
             p.SetVisible(1);
             p.SetFurtherValue1(0x11111111);
             p.SetFurtherValue2(0x22222222);
             p.SetStopwatchMs(1000);
             p.SetFrameStamp(0x00ABCDEF);
             p.SetMessagesSent(500);
             p.SetPumpCount(60);
             p.SetMessageNumber(0x1234);
             p.SetCause(7);
             // Set here although the expected bytes hold nothing for it; if the flag were ever
             // written, the form would grow and the comparison would fail.
             p.SetHoodFlag(1);
         },
         Bytes{0x32, 0x23, 0x00, 0x00, 0x01, 0x02, 0x04, 0xFE, 0x03} + Bytes{0x00, 0x00, 0x00, 0x01} +
             Bytes{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22} + Bytes{0x00, 0x00, 0x03, 0xE8} +
             Bytes{0x00, 0xAB, 0xCD, 0xEF} + Bytes{0x00, 0x00, 0x01, 0xF4} + Bytes{0x00, 0x00, 0x00, 0x3C} +
             Bytes{0x12, 0x34, 0x00, 0x07},
         "BMsgGridonSetPos", kKept, 1, Bytes{0x32, 0x21} + Zeros(39)},
        {"BMsgGridonMoveToPos", 2, 4, POOL(BMsgGridonMoveToPos),
         [](BMsgMessage& m) {
             // The single bytes are signed, so -4 goes out as 0xFC and -6 as 0xFA. The speed in
             // between is in 1/256 units: 150.5 * 256 is 38528, or 0x9680.
             auto& p = As<BMsgGridonMoveToPos>(m);
             p.SetGroupId(9);
             p.SetX(1);
             p.SetY(2);
             p.SetDirection(3);
             p.SetFourthByte(-4);
             p.SetSpeedMs(150.5f);  // 38528
             p.SetTrailingByte1(5);
             p.SetTrailingByte2(-6);
         },
         Bytes{0x42, 0x23, 0x00, 0x00, 0x00, 0x09, 0x01, 0x02, 0x03, 0xFC} + Bytes{0x00, 0x00, 0x96, 0x80} +
             Bytes{0x05, 0xFA},
         "BMsgGridonMoveToPos", kKept, 1, Bytes{0x42, 0x21} + Zeros(14)},
        {"BMsgGridonMoveGrpRelative", 2, 5, POOL(BMsgGridonMoveGrpRelative),
         [](BMsgMessage& m) {
             // The column move comes before the row move, then a count byte and one 4-byte id per
             // group, then the time, where 1.0 is 0x100. The reset empties the list, so 7 zero
             // bytes remain: two moves, the count and the time.
             auto& r = As<BMsgGridonMoveGrpRelative>(m);
             r.SetColumnMove(-1);
             r.SetRowMove(2);
             r.GetGroups() = {3, 0x10000};
             r.SetTime(1.0f);
         },
         Bytes{0x52, 0x23, 0xFF, 0x02, 0x02} + Bytes{0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00} +
             Bytes{0x00, 0x00, 0x01, 0x00},
         "BMsgGridonMoveGrpRelative", kKept, 1, Bytes{0x52, 0x21} + Zeros(7)},
        {"BMsgGridonClear", 2, 6, POOL(BMsgGridonClear),
         [](BMsgMessage& m) {
             // The duration takes two bytes (500 is 0x01F4), then comes the count of records. Each
             // record is a 4-byte id and three values in 1/256 units; -0.25 is -64, which is
             // 0xFFFFFFC0.
             auto& c = As<BMsgGridonClear>(m);
             c.SetFlag(1);
             c.SetDuration(500);
             c.GetRecords() = {BMsgGridonClearRecord{5, {1.0f, 0.5f, -0.25f}}};
         },
         Bytes{0x62, 0x23, 0x01, 0x01, 0xF4, 0x01} + Bytes{0x00, 0x00, 0x00, 0x05} +
             Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xC0},
         "BMsgGridonClear", kKept, 1, Bytes{0x62, 0x21} + Zeros(4)},
        {"BMsgGridonDestroyAll", 2, 7, POOL(BMsgGridonDestroyAll), [](BMsgMessage&) {}, Bytes{0x72, 0x23},
         "BMsgGridonDestroyAll", kKept, 1, Bytes{0x72, 0x21}},
        {"BMsgVorlixCustomEvent", 2, 8, POOL(BMsgVorlixCustomEvent),
         [](BMsgMessage& m) { As<BMsgVorlixCustomEvent>(m).SetEventName("Boom"); }, Bytes{0x82, 0x23} + Str("Boom"),
         "BMsgVorlixCustomEvent", kKept, 1, Bytes{0x82, 0x21} + Str("Boom")},
        {"BMsgGridonListPushPiece", 2, 9, POOL(BMsgGridonListPushPiece),
         [](BMsgMessage& m) {
             // The reset clears the group id but keeps the list, so the reset bytes still hold the
             // 1. BMsgGridonListPopPiece differs: its reset sets the list back to 0.
             auto& p = As<BMsgGridonListPushPiece>(m);
             p.SetList(1);
             p.SetGroupId(10);
         },
         Bytes{0x92, 0x23, 0x01, 0x00, 0x00, 0x00, 0x0A}, "BMsgGridonListPushPiece: Push BlkGrp (10) on List Hold",
         kKept, 1, Bytes{0x92, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"BMsgGridonListPopPiece", 2, 10, POOL(BMsgGridonListPopPiece),
         [](BMsgMessage& m) { As<BMsgGridonListPopPiece>(m).SetList(1); }, Bytes{0xA2, 0x23, 0x01},
         "BMsgGridonListPopPiece: Pop off List Hold", kKept, 1, Bytes{0xA2, 0x21, 0x00}},

        {"BMsgWorldPause", 3, 1, POOL(BMsgWorldPause), [](BMsgMessage&) {}, Bytes{0x13, 0x23}, "World Pause", kNone, 1,
         Bytes{0x13, 0xF1}},
        {"BMsgWorldResume", 3, 2, POOL(BMsgWorldResume), [](BMsgMessage&) {}, Bytes{0x23, 0x23}, "World Resume", kNone,
         1, Bytes{0x23, 0xF1}},
        {"BMsgWorldRestart", 3, 3, POOL(BMsgWorldRestart), [](BMsgMessage&) {}, Bytes{0x33, 0x23}, "World Restart",
         kNone, 1, Bytes{0x33, 0xF1}},
        {"BMsgWorldExit", 3, 4, POOL(BMsgWorldExit), [](BMsgMessage&) {}, Bytes{0x43, 0x23}, "World Exit", kNone, 1,
         Bytes{0x43, 0xF1}},
        {"BMsgWorldGameOver", 3, 5, POOL(BMsgWorldGameOver), [](BMsgMessage& m) { As<BMsgWorldGameOver>(m).SetWon(1); },
         Bytes{0x53, 0x23, 0x01}, "Game Over (WIN)", kNone, 1, Bytes{0x53, 0xF1, 0x00}},
        {"BMsgWorldNextLevel", 3, 6, POOL(BMsgWorldNextLevel), [](BMsgMessage&) {}, Bytes{0x63, 0x23}, "Level Up", kNone,
         1, Bytes{0x63, 0xF1}},
        {"BMsgWorldEnvironment", 3, 7, POOL(BMsgWorldEnvironment),
         [](BMsgMessage& m) {
             // Neither the environment nor the player returns to its constructed form here: the
             // reset sets the environment to 7, empties the name to a lone NUL, clears the four
             // raw bytes and leaves the player at 2.
             auto& e = As<BMsgWorldEnvironment>(m);
             e.SetEnvironment(2);
             e.SetName("Ice");
             for (int i = 0; i < 4; ++i) {
                 e.SetRawByte(i, static_cast<uint8_t>(i + 1));
             }
         },
         Bytes{0x73, 0x23, 0x02} + Str("Ice") + Bytes{0x01, 0x02, 0x03, 0x04}, "Environment", kKept, 1,
         Bytes{0x73, 0x21, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"BMsgWorldScoreboardText", 3, 8, POOL(BMsgWorldScoreboardText),
         [](BMsgMessage& m) { As<BMsgWorldScoreboardText>(m).SetText("Hi"); }, Bytes{0x83, 0x23} + Str("Hi"),
         "Scoreboard Text: Hi", kKept, 3, Bytes{0x83, 0x23, 0x00}},
        {"BMsgWorldGameEnd", 3, 9, POOL(BMsgWorldGameEnd), [](BMsgMessage&) {}, Bytes{0x93, 0x23}, "Game End", kNone, 0,
         Bytes{0x93, 0xF0}},

        {"BMsgUserInput", 4, 1, POOL(BMsgUserInput),
         [](BMsgMessage& m) {
             // Pressed and buttons get different values, 0x21 and 0x121, so that swapping the two
             // in the form would show. The reset clears all four fields but leaves both player and
             // value, which is why the second header byte stays 0x23.
             auto& u = As<BMsgUserInput>(m);
             u.SetPressed(0x21);
             u.SetButtons(0x121);
             u.SetTime(0x00010203);
             u.SetFrameStamp(0x0A0B0C0D);
         },
         // Buttons first, then pressed.
         Bytes{0x14, 0x23, 0x00, 0x00, 0x01, 0x21, 0x00, 0x00, 0x00, 0x21} +
             Bytes{0x00, 0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x0D},
         "BMsgUserInput", kKept, 3, Bytes{0x14, 0x23} + Zeros(16)},

        {"BMsgSound", 5, 1, POOL(BMsgSound),
         [](BMsgMessage& m) {
             // The name goes out as a length byte and its characters, followed by the command byte
             // and the 4-byte argument. The reset touches the value alone, from 3 to 1; name,
             // command and argument stay.
             auto& s = As<BMsgSound>(m);
             s.SetSoundName("Ding");
             s.SetCommand(BMsgSound::kPlayLooping);
             s.SetArgument(-2);
         },
         Bytes{0x15, 0x23, 0x04, 'D', 'i', 'n', 'g', 0x01, 0xFF, 0xFF, 0xFF, 0xFE}, "BMsgSound PlayLooping Ding", kKept,
         1, Bytes{0x15, 0x21, 0x04, 'D', 'i', 'n', 'g', 0x01, 0xFF, 0xFF, 0xFF, 0xFE}},

        {"BMsgMoodMessage", 6, 1, POOL(BMsgMoodMessage), [](BMsgMessage& m) { As<BMsgMoodMessage>(m).SetMood(-5); },
         Bytes{0x16, 0x23, 0xFB}, "Mood -5", kNone, 0, Bytes{0x16, 0xF0, 0xFB}},
        {"BMsgIntensityMessage", 6, 2, POOL(BMsgIntensityMessage),
         [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(2); }, Bytes{0x26, 0x23, 0x02},
         "Intensity high", kNone, 0, Bytes{0x26, 0xF0, 0x02}},
        {"BMsgScriptPlayMessage", 6, 3, POOL(BMsgScriptPlayMessage),
         [](BMsgMessage& m) {
             // The top four bits of the address being 1 mark a personal mino, and the rest is its
             // number, so 0x10000007 is described as personal mino 7. The reset keeps both address
             // and name.
             auto& p = As<BMsgScriptPlayMessage>(m);
             p.SetMinoAddress(0x10000007);
             p.SetScriptName("Wave");
         },
         Bytes{0x36, 0x23, 0x10, 0x00, 0x00, 0x07} + Str("Wave"), "Play Script Wave For Personal Mino 7", kNone, 0,
         Bytes{0x36, 0xF0, 0x10, 0x00, 0x00, 0x07} + Str("Wave")},
        {"BMsgScriptRequestMessage", 6, 4, POOL(BMsgScriptRequestMessage),
         [](BMsgMessage& m) { As<BMsgScriptRequestMessage>(m).SetMinoAddress(3); },
         Bytes{0x46, 0x23, 0x00, 0x00, 0x00, 0x03}, "Request Script For Mino 3", kNone, 0,
         Bytes{0x46, 0xF0, 0x00, 0x00, 0x00, 0x03}},

        {"BMsgDebug", 7, 1, POOL(BMsgDebug), [](BMsgMessage& m) { As<BMsgDebug>(m).SetText("x=1"); },
         Bytes{0x17, 0x23} + Str("x=1"), "$#%@##Debug (x=1)", kKept, 3, Bytes{0x17, 0x23, 0x00}},

        {"BMsgNetTest", 8, 1, POOL(BMsgNetTest), [](BMsgMessage&) {}, Bytes{0x18, 0x23}, "BMsgNetTest", kNone, 0,
         Bytes{0x18, 0xF0}},
        {"BMsgNetKeepalive", 8, 2, POOL(BMsgNetKeepalive), [](BMsgMessage&) {}, Bytes{0x28, 0x23}, "BMsgNetKeepalive",
         kNone, 0, Bytes{0x28, 0xF0}},

        {"BMsgGoal", 9, 1, POOL(BMsgGoal), [](BMsgMessage& m) { As<BMsgGoal>(m).SetNumber(12); },
         Bytes{0x19, 0x23, 0x0C}, "Goal (12)", kNone, 1, Bytes{0x19, 0xF1, 0x00}},
        {"BMsgRank", 9, 2, POOL(BMsgRank), [](BMsgMessage& m) { As<BMsgRank>(m).SetNumber(3); },
         Bytes{0x29, 0x23, 0x03}, "Rank (3)", kNone, 1, Bytes{0x29, 0xF1, 0x00}},
        {"BMsgStartTimer", 9, 3, POOL(BMsgStartTimer),
         [](BMsgMessage& m) {
             // Number 1 is described as the level timer and number 0 as the marathon timer. The
             // second byte is the direction, 1 for down.
             auto& t = As<BMsgStartTimer>(m);
             t.SetNumber(1);
             t.SetCountDown(1);
         },
         Bytes{0x39, 0x23, 0x01, 0x01}, "Start Timer Level Timer (Down)", kNone, 1, Bytes{0x39, 0xF1, 0x00, 0x00}},
        {"BMsgSetTimer", 9, 4, POOL(BMsgSetTimer),
         [](BMsgMessage& m) {
             // 90.5 * 256 is 23168, or 0x5A80. The description prints the time with two decimals,
             // unlike that of BMsgEndTimer, which prints six.
             auto& t = As<BMsgSetTimer>(m);
             t.SetNumber(0);
             t.SetTime(90.5f);  // 23168
         },
         Bytes{0x49, 0x23, 0x00, 0x00, 0x00, 0x5A, 0x80}, "Set Timer Marathon Timer to 90.50", kNone, 1,
         Bytes{0x49, 0xF1} + Zeros(5)},
        {"BMsgEndTimer", 9, 5, POOL(BMsgEndTimer),
         [](BMsgMessage& m) {
             // Negative times travel in two's complement: -1.25 * 256 is -320, which is
             // 0xFFFFFEC0. Number 2 is described as the level timer, just like number 1.
             auto& t = As<BMsgEndTimer>(m);
             t.SetNumber(2);
             t.SetStopTime(-1.25f);  // -320
         },
         Bytes{0x59, 0x23, 0x02, 0xFF, 0xFF, 0xFE, 0xC0}, "End Timer Level Timer (stop at -1.250000)", kNone, 1,
         Bytes{0x59, 0xF1} + Zeros(5)},
    };
    return cases;
}

// The report's order of the game's classes.
const char* const kReportOrder[] = {
    "BMsgGridonSetup",         "BMsgGridonCreate",         "BMsgGridonSetPos",     "BMsgGridonMoveToPos",
    "BMsgGridonMoveGrpRelative", "BMsgGridonClear",        "BMsgGridonDestroyAll", "BMsgVorlixCustomEvent",
    "BMsgGridonListPushPiece", "BMsgGridonListPopPiece",   "BMsgWorldPause",       "BMsgWorldResume",
    "BMsgWorldRestart",        "BMsgWorldExit",            "BMsgWorldGameOver",    "BMsgWorldNextLevel",
    "BMsgWorldEnvironment",    "BMsgWorldScoreboardText",  "BMsgWorldGameEnd",     "BMsgUserInput",
    "BMsgSound",               "BMsgMoodMessage",          "BMsgIntensityMessage", "BMsgScriptPlayMessage",
    "BMsgScriptRequestMessage", "BMsgGoal",                "BMsgRank",             "BMsgStartTimer",
    "BMsgSetTimer",            "BMsgEndTimer",             "BMsgNetTest",          "BMsgNetKeepalive",
    "BMsgDebug",
};

// Gives each test the registered game classes and an error reporter without old errors.
class GameMessageClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so registering the same classes again in one
        // program has to be harmless.
        RegisterGameMessageClasses();
        GetErrorReporter()->ResetForTests();
    }
    // Some tests provoke soft errors on purpose; clearing them here keeps them out of the tests
    // that run next.
    void TearDown() override { GetErrorReporter()->ResetForTests(); }
};

}  // namespace

// Takes each class through its life: created by name and by key, filled, written, read into a
// second object, reset and recycled. The second object matters, since reading back into the first
// could not show a field that is missing from the form.
TEST_F(GameMessageClassesTest, EveryClassKeyResetBytesAndDescription)
{
    // A class added to just one of the two lists is caught here, before the loops rely on them.
    ASSERT_EQ(Cases().size(), std::size(kReportOrder));
    for (const ClassCase& c : Cases()) {
        // Puts the class name into each failure message of this round, as the expectations below
        // are the same for all rows.
        SCOPED_TRACE(c.name);

        // Registered under its name and its key, both reaching the same class.
        BMsgMessageRef message;
        GetMessageFactory()->CreateMessageByName(message, c.name);
        ASSERT_TRUE(message);
        EXPECT_STREQ(message->GetClassName(), c.name);
        EXPECT_EQ(message->GetCategory(), c.category);
        EXPECT_EQ(message->GetId(), c.id);
        // The first message is still held, so this is another object of the same class.
        BMsgMessageRef byKey = Make(c.category, c.id);
        EXPECT_STREQ(byKey->GetClassName(), c.name);

        // The header is set explicitly because a pooled message may come with the player of its
        // earlier use. The value 3 differs from the 0 and 1 that resets set, so a reset that
        // leaves the value can be told from one that sets it.
        message->SetPlayer(kKept);
        message->SetValue(3);
        c.fill(*message);
        EXPECT_EQ(Written(*message), c.filled);
        EXPECT_EQ(Described(*message), c.description);

        // Read back into another message of the class and written again: the
        // same bytes, so every field travels.
        EXPECT_TRUE(ReadInto(*byKey, c.filled));
        // Comparing bytes also covers the classes whose IsEqual looks at the header alone; the
        // equality check on the next line could not notice a lost field there.
        EXPECT_EQ(Written(*byKey), c.filled);
        EXPECT_TRUE(byKey->IsEqual(*message));
        EXPECT_EQ(Described(*byKey), c.description);

        // Reset runs on the filled message, not on a new one, so the reset bytes show which fields
        // it clears and which it leaves.
        message->Reset();
        EXPECT_EQ(message->GetPlayer(), c.resetPlayer);
        EXPECT_EQ(message->GetValue(), c.resetValue);
        EXPECT_EQ(message->GetCategory(), c.category);
        EXPECT_EQ(message->GetId(), c.id);
        EXPECT_EQ(Written(*message), c.reset);

        // Both objects go back to their pool. Later creates can hand them out again with the
        // fields a reset leaves, so a test that depends on such a field sets it first.
        GetMessageFactory()->Recycle(message);
        GetMessageFactory()->Recycle(byKey);
    }
    // The forms in the table match their classes exactly, so no read or write may have run short.
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

// Compares the report with counts computed from the pools, not with fixed numbers, because tests
// that ran earlier may have used any of the classes.
TEST_F(GameMessageClassesTest, StatisticsListTheGameClassesInTheirFixedOrder)
{
    // One create of every class, back in its pool before the report: one more
    // use, and one more allocation only where the pool was empty.
    std::string expected = "Specific Message Stats \t(used) - (created)\n";
    for (const char* name : kReportOrder) {
        // The rows are in another order than the report, so each name is looked up. The pointer
        // stays null for a name without a row, and the assertion below stops before it is used.
        const ClassCase* found = nullptr;
        for (const ClassCase& c : Cases()) {
            if (std::string(c.name) == name) {
                found = &c;
            }
        }
        ASSERT_NE(found, nullptr) << name;
        // The counters have to be read before the create that changes them. With 5 used, 2 created
        // and one free object, the line must read 6 - 2; with none free it must read 6 - 3.
        const uint32_t used = found->used();
        const uint32_t created = found->created() + (found->freeCount() == 0 ? 1 : 0);
        BMsgMessageRef message = MakeMessage(name);
        // Recycling at once leaves the object free again, so the round changes the counts of its
        // own class by one create and nothing more.
        GetMessageFactory()->Recycle(message);
        expected += "\t" + std::string(name) + " : \t\t" + std::to_string(used + 1) + " - " + std::to_string(created) +
                    "\n";
    }

    // The capture has to exist before the dump, as it collects what is logged from then on.
    LogCapture capture;
    DumpMessageStatistics();
    const std::string text = capture.Text();
    // The expected text is searched as one block, so an extra class between the game's classes, or
    // a changed order, fails as well as a wrong count.
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(GameMessageClassesTest, HeaderPlayerFifteenReadsBackAsAnyPlayer)
{
    BMsgMessageRef input = MakeMessage("BMsgUserInput");
    input->SetPlayer(-1);
    // The player is shifted up by four bits and cut to a byte: -1 gives 0xF0, and a value of 0
    // leaves it so.
    input->SetValue(0);
    const Bytes written = Written(*input);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[1], 0xF0);

    BMsgMessageRef read = MakeMessage("BMsgUserInput");
    // Set to something else first, so that the -1 found afterwards must come from the data.
    read->SetPlayer(3);
    ASSERT_TRUE(ReadInto(*read, written));
    EXPECT_EQ(read->GetPlayer(), -1);

    // 0xF3: the player's four bits are 15, the value's are 3.
    BMsgMessageRef goal = MakeMessage("BMsgGoal");
    // The header 0x19 is id 1 with category 9, the key of BMsgGoal; the last byte is its number.
    ASSERT_TRUE(ReadInto(*goal, Bytes{0x19, 0xF3, 0x07}));
    EXPECT_EQ(goal->GetPlayer(), -1);
    EXPECT_EQ(goal->GetValue(), 3u);
    EXPECT_EQ(As<BMsgGoal>(*goal).GetNumber(), 7u);
}

// Covers the conversion of floats to integers in units of 1/256: it cuts toward zero, stops at the
// limits of int32_t and turns NaN into 0.
TEST_F(GameMessageClassesTest, FixedValues)
{
    struct Case {
        float value;
        int32_t fixed;
        // What the fixed value converts back to. It differs from the input where the fraction was
        // cut: 0.2777778 becomes 71, and 71 / 256 is 0.27734375.
        float back;
    };
    const Case cases[] = {
        {25.0f, 6400, 25.0f},
        {0.25f, 64, 0.25f},
        {-0.5f, -128, -0.5f},
        {0.001f, 0, 0.0f},
        {-0.001f, 0, 0.0f},                // toward zero, not down
        {0.2777778f, 71, 0.27734375f},     // 71.11 truncated
        {-1.999f, -511, -1.99609375f},     // -511.74 truncated
        {1e10f, std::numeric_limits<int32_t>::max(), 8388608.0f},
        {-1e10f, std::numeric_limits<int32_t>::min(), -8388608.0f},
        {std::nanf(""), 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Exact comparison is right here, since dividing by 256 adds no rounding. At the upper
        // limit the integer itself rounds as a float, so 2147483647 comes back as 8388608.0.
        EXPECT_EQ(BMsgFloatToFixed(c.value), c.fixed) << c.value;
        EXPECT_EQ(BMsgFixedToFloat(c.fixed), c.back) << c.value;
    }

    // Through a message: -0.5 goes out as the int -128 and comes back whole.
    BMsgMessageRef timer = MakeMessage("BMsgSetTimer");
    As<BMsgSetTimer>(*timer).SetTime(-0.5f);
    const Bytes bytes = Written(*timer);
    EXPECT_EQ(bytes, (Bytes{0x49, 0xF1, 0x00, 0xFF, 0xFF, 0xFF, 0x80}));
    // Overwrites the time, so the -0.5 checked below can only come from the bytes.
    As<BMsgSetTimer>(*timer).SetTime(7.0f);
    ASSERT_TRUE(ReadInto(*timer, bytes));
    EXPECT_EQ(As<BMsgSetTimer>(*timer).GetTime(), -0.5f);
}

TEST_F(GameMessageClassesTest, SoundNameLengthIsKeptModulo256)
{
    BMsgMessageRef sound = MakeMessage("BMsgSound");
    auto& s = As<BMsgSound>(*sound);
    // The length byte keeps 300 modulo 256, which is 44, and just as many characters are written.
    const std::string name(300, 'a');
    s.SetSoundName(name);
    s.SetCommand(BMsgSound::kStop);
    // The argument comes after the name in the form. If more characters were written than the
    // length byte says, the reader would take the surplus for command and argument.
    s.SetArgument(5);
    // A reset leaves the player of a sound, so a pooled one could bring any player; the expected
    // second byte 0x11 needs player 1.
    sound->SetPlayer(1);

    const Bytes expected = Bytes{0x15, 0x11, 44} + Bytes(44, 'a') + Bytes{0x02, 0x00, 0x00, 0x00, 0x05};
    const Bytes bytes = Written(*sound);
    EXPECT_EQ(bytes, expected);

    BMsgMessageRef read = MakeMessage("BMsgSound");
    ASSERT_TRUE(ReadInto(*read, bytes));
    // The form carries no trace of the lost 256 characters: the reader gets a complete, shorter
    // name, and the fields behind it are intact.
    EXPECT_EQ(As<BMsgSound>(*read).GetSoundName().Std(), std::string(44, 'a'));
    EXPECT_EQ(As<BMsgSound>(*read).GetCommand(), 2u);
    EXPECT_EQ(As<BMsgSound>(*read).GetArgument(), 5);
}

TEST_F(GameMessageClassesTest, ListCountBytesAnnounceWhatFollows)
{
    // 257 groups: the count byte says 1, and one group follows it, so the
    // form stays readable.
    BMsgMessageRef move = MakeMessage("BMsgGridonMoveGrpRelative");
    // Set because the reset of this class keeps the player, and the expected second byte is 0x01,
    // player 0 with value 1.
    move->SetPlayer(0);
    auto& r = As<BMsgGridonMoveGrpRelative>(*move);
    r.GetGroups().assign(257, 0);
    // The first group differs from the zeros after it, which shows that the one group written is
    // the first of the list.
    r.GetGroups()[0] = 0x0A0B0C0D;
    const Bytes bytes = Written(*move);
    EXPECT_EQ(bytes, (Bytes{0x52, 0x01, 0x00, 0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x00, 0x00, 0x00}));

    // Reading resizes every list to its count, nested ones too.
    BMsgMessageRef create = MakeMessage("BMsgGridonCreate");
    // Starts with three groups of two blocks each, more than the data holds, so the read has to
    // shrink both the outer list and the nested one.
    As<BMsgGridonCreate>(*create).GetGroups().assign(3, BlkGrp{1, 2, 3, 4, {BlkRecord{}, BlkRecord{}}});
    ASSERT_TRUE(ReadInto(*create, Bytes{0x22, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x40, 0x01, 0x02, 0x01, 0x00,
                                        0x00, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x06}));
    const auto& groups = As<BMsgGridonCreate>(*create).GetGroups();
    // An assertion, because the lines below index the list; a wrong size has to end the test
    // first. The same holds for the blocks further down.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].groupId, 9u);
    EXPECT_EQ(groups[0].opacity, 0x40);
    EXPECT_EQ(groups[0].x, 1);
    EXPECT_EQ(groups[0].y, 2);
    ASSERT_EQ(groups[0].blocks.size(), 1u);
    EXPECT_EQ(groups[0].blocks[0].column, 0);
    EXPECT_EQ(groups[0].blocks[0].row, 0);
    EXPECT_EQ(groups[0].blocks[0].mino, 0x12345678u);
    EXPECT_EQ(As<BMsgGridonCreate>(*create).GetGameType(), 6);
}

// Covers the wording that the class table does not reach: other enumeration values, values out of
// range and empty strings. Rows that set just one field count on the others being in their reset
// state, such as timer number 0 for "Marathon Timer".
TEST_F(GameMessageClassesTest, DescriptionTexts)
{
    struct Case {
        const char* name;
        void (*fill)(BMsgMessage&);
        const char* text;
    };
    const Case cases[] = {
        {"BMsgWorldGameOver", [](BMsgMessage& m) { As<BMsgWorldGameOver>(m).SetWon(0); }, "Game Over (LOSE)"},
        {"BMsgWorldGameOver", [](BMsgMessage& m) { As<BMsgWorldGameOver>(m).SetWon(7); }, "Game Over (WIN)"},
        {"BMsgIntensityMessage", [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(0); }, "Intensity low"},
        {"BMsgIntensityMessage", [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(1); }, "Intensity med"},
        {"BMsgIntensityMessage", [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(3); }, "Intensity ??"},
        {"BMsgIntensityMessage", [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(-1); }, "Intensity ??"},
        {"BMsgSound",
         [](BMsgMessage& m) {
             As<BMsgSound>(m).SetSoundName("Ding");
             // Command 12 has no name of its own, so the description prints its fallback word.
             As<BMsgSound>(m).SetCommand(12);
         },
         "BMsgSound UKNOWN Ding"},
        {"BMsgSound",
         [](BMsgMessage& m) {
             As<BMsgSound>(m).SetSoundName("BGM");
             As<BMsgSound>(m).SetCommand(7);
         },
         "BMsgSound SetBGMIndex BGM"},
        {"BMsgSound",
         [](BMsgMessage& m) {
             // The space before the name is printed even when the name is empty, so the expected
             // text ends in one.
             As<BMsgSound>(m).SetSoundName("");
             As<BMsgSound>(m).SetCommand(9);
         },
         "BMsgSound StopBGM "},
        {"BMsgGridonListPushPiece",
         [](BMsgMessage& m) {
             // List 0 is described as "Next"; the 1 in the class table and the -1 in a row below
             // both give "Hold".
             As<BMsgGridonListPushPiece>(m).SetList(0);
             As<BMsgGridonListPushPiece>(m).SetGroupId(3);
         },
         "BMsgGridonListPushPiece: Push BlkGrp (3) on List Next"},
        {"BMsgGridonListPopPiece", [](BMsgMessage& m) { As<BMsgGridonListPopPiece>(m).SetList(-1); },
         "BMsgGridonListPopPiece: Pop off List Hold"},
        {"BMsgGridonListPopPiece", [](BMsgMessage& m) { As<BMsgGridonListPopPiece>(m).SetList(0); },
         "BMsgGridonListPopPiece: Pop off List Next"},
        {"BMsgStartTimer",
         [](BMsgMessage& m) {
             As<BMsgStartTimer>(m).SetNumber(1);
             As<BMsgStartTimer>(m).SetCountDown(0);
         },
         "Start Timer Level Timer (Up)"},
        {"BMsgStartTimer", [](BMsgMessage& m) { As<BMsgStartTimer>(m).SetCountDown(1); },
         "Start Timer Marathon Timer (Down)"},
        {"BMsgEndTimer", [](BMsgMessage& m) { As<BMsgEndTimer>(m).SetStopTime(2.5f); },
         "End Timer Marathon Timer (stop at 2.500000)"},
        {"BMsgScriptRequestMessage",
         [](BMsgMessage& m) {
             // MakeMinoAddress combines the personal mark and the number, and the description has
             // to take them apart again.
             As<BMsgScriptRequestMessage>(m).SetMinoAddress(BMsgMinoMessage::MakeMinoAddress(true, 12));
         },
         "Request Script For Personal Mino 12"},
        // Top bits other than 1 do not make a personal mino.
        {"BMsgScriptRequestMessage", [](BMsgMessage& m) { As<BMsgScriptRequestMessage>(m).SetMinoAddress(0x2000000Fu); },
         "Request Script For Mino 15"},
        {"BMsgScriptPlayMessage",
         [](BMsgMessage& m) {
             As<BMsgScriptPlayMessage>(m).SetMinoAddress(4);
             // An empty script name leaves two spaces in a row, one from each side of it.
             As<BMsgScriptPlayMessage>(m).SetScriptName("");
         },
         "Play Script  For Mino 4"},
        {"BMsgWorldScoreboardText", [](BMsgMessage&) {}, "Scoreboard Text: "},
        {"BMsgDebug", [](BMsgMessage&) {}, "$#%@##Debug ()"},
    };
    for (const Case& c : cases) {
        BMsgMessageRef message = MakeMessage(c.name);
        c.fill(*message);
        EXPECT_EQ(Described(*message), c.text) << c.name;
    }
}

// Looks at objects built directly, without factory or reset, whose fields can differ from those of
// a message the factory hands out.
TEST_F(GameMessageClassesTest, ConstructedFields)
{
    // The reset does not restore this 7: the class table shows a game type of 3 surviving it.
    EXPECT_EQ(BMsgGridonCreate().GetGameType(), 7);
    EXPECT_EQ(BMsgSound().GetArgument(), -1);
    EXPECT_EQ(BMsgSound().GetCommand(), 0u);
    EXPECT_EQ(BMsgGridonListPushPiece().GetValue(), 1u);
    EXPECT_EQ(BMsgGridonListPopPiece().GetValue(), 0u);
    EXPECT_TRUE(BMsgScriptPlayMessage().GetScriptName().IsEmpty());
    EXPECT_EQ(BMsgScriptPlayMessage().GetMinoAddress(), 0u);
    // A directly built message has 0xFF for category and id, not its registered key 4 and 1, so
    // its header cannot be used to find its class.
    const BMsgUserInput input;
    EXPECT_EQ(input.GetPlayer(), -1);
    EXPECT_EQ(input.GetCategory(), 0xFF);
    EXPECT_EQ(input.GetId(), 0xFF);
    EXPECT_EQ(input.GetValue(), 0u);
}

TEST_F(GameMessageClassesTest, HoodFlagIsResetButNeverSerialised)
{
    BMsgMessageRef pos = MakeMessage("BMsgGridonSetPos");
    As<BMsgGridonSetPos>(*pos).SetHoodFlag(1);
    const Bytes bytes = Written(*pos);
    // Two header bytes and 39 bytes of fields, the same length as with the flag at 0.
    EXPECT_EQ(bytes.size(), 2u + 39u);

    BMsgMessageRef read = MakeMessage("BMsgGridonSetPos");
    ASSERT_TRUE(ReadInto(*read, bytes));
    // The flag was 1 in the written message; the reader keeps its own 0, because the bytes carry
    // nothing for it.
    EXPECT_EQ(As<BMsgGridonSetPos>(*read).GetHoodFlag(), 0);

    pos->Reset();
    EXPECT_EQ(As<BMsgGridonSetPos>(*pos).GetHoodFlag(), 0);
}

// Follows one sound through the pool to show which fields survive between two uses: name, command,
// argument and player stay, and the value returns to 1.
TEST_F(GameMessageClassesTest, RecycledSoundKeepsNameAndCommand)
{
    // Take every free sound, so the next create returns the one recycled last.
    std::vector<BMsgMessageRef> held;
    // Each create takes one free object, and holding it in the vector keeps it from going back, so
    // the count falls to 0 and the loop ends.
    while (BMsgPool<BMsgSound>::GetFreeCount() > 0) {
        held.push_back(MakeMessage("BMsgSound"));
    }
    BMsgMessageRef sound = MakeMessage("BMsgSound");
    // The plain pointer remembers which object it is, so that its identity can be checked after
    // the handle is gone.
    BMsgSound* object = &As<BMsgSound>(*sound);
    object->SetSoundName("Boing");
    object->SetCommand(BMsgSound::kPreload);
    object->SetArgument(4);
    object->SetPlayer(3);
    object->SetValue(9);
    GetMessageFactory()->Recycle(sound);
    // Drops this test's own handle before the next create, so that the object is handed out again
    // without an old holder.
    sound.Release();

    BMsgMessageRef again = MakeMessage("BMsgSound");
    // Without the same object, the checks below would say nothing about reuse.
    ASSERT_EQ(again.Get(), object);
    EXPECT_STREQ(object->GetSoundName().CStr(), "Boing");
    EXPECT_EQ(object->GetCommand(), 4u);
    EXPECT_EQ(object->GetArgument(), 4);
    EXPECT_EQ(object->GetPlayer(), 3);
    // The value was 9 before the recycling; it is the one field of these five that changes.
    EXPECT_EQ(object->GetValue(), 1u);
    // Returns the sounds taken at the start, so later tests find them free.
    for (BMsgMessageRef& h : held) {
        GetMessageFactory()->Recycle(h);
    }
}

// Starts from two equal messages and changes one of them. The mood, intensity and script classes
// compare their own fields as well as the header; the rest of the listed classes compare the
// header alone.
TEST_F(GameMessageClassesTest, Equality)
{
    struct Case {
        const char* name;
        // Applied to both messages (pooled messages keep fields a reset leaves).
        void (*prepare)(BMsgMessage&);
        // Applied to the second only.
        void (*change)(BMsgMessage&);
        bool equal;
    };
    // These lambdas capture nothing, which is what lets them convert to the function pointers in
    // the table.
    const auto mood = [](BMsgMessage& m) { As<BMsgMoodMessage>(m).SetMood(-3); };
    const auto intensity = [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(2); };
    const auto request = [](BMsgMessage& m) { As<BMsgScriptRequestMessage>(m).SetMinoAddress(5); };
    const auto play = [](BMsgMessage& m) {
        As<BMsgScriptPlayMessage>(m).SetMinoAddress(5);
        // A name that the changes can extend as well as replace: "Runs" begins with "Run", so a
        // comparison that stopped at the shorter length would wrongly find them equal.
        As<BMsgScriptPlayMessage>(m).SetScriptName("Run");
    };
    const auto none = [](BMsgMessage&) {};
    const Case cases[] = {
        {"BMsgMoodMessage", mood, none, true},
        {"BMsgMoodMessage", mood, [](BMsgMessage& m) { As<BMsgMoodMessage>(m).SetMood(1); }, false},
        {"BMsgMoodMessage", mood, [](BMsgMessage& m) { m.SetPlayer(2); }, false},
        {"BMsgIntensityMessage", intensity, none, true},
        {"BMsgIntensityMessage", intensity, [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).SetIntensity(1); },
         false},
        {"BMsgScriptRequestMessage", request, none, true},
        {"BMsgScriptRequestMessage", request,
         [](BMsgMessage& m) { As<BMsgScriptRequestMessage>(m).SetMinoAddress(1); }, false},
        {"BMsgScriptPlayMessage", play, none, true},
        {"BMsgScriptPlayMessage", play, [](BMsgMessage& m) { As<BMsgScriptPlayMessage>(m).SetScriptName("Walk"); },
         false},
        {"BMsgScriptPlayMessage", play, [](BMsgMessage& m) { As<BMsgScriptPlayMessage>(m).SetScriptName("Runs"); },
         false},
        {"BMsgScriptPlayMessage", play, [](BMsgMessage& m) { As<BMsgScriptPlayMessage>(m).SetMinoAddress(9); },
         false},
        // The other classes compare their headers only.
        {"BMsgGridonSetup", none, [](BMsgMessage& m) { As<BMsgGridonSetup>(m).SetColumns(4); }, true},
        {"BMsgUserInput", none, [](BMsgMessage& m) { As<BMsgUserInput>(m).SetButtons(4); }, true},
        {"BMsgUserInput", none, [](BMsgMessage& m) { m.SetValue(2); }, false},
    };
    for (const Case& c : cases) {
        BMsgMessageRef a = MakeMessage(c.name);
        BMsgMessageRef b = MakeMessage(c.name);
        for (BMsgMessage* m : {a.Get(), b.Get()}) {
            // Player and value are made the same on both first, as pooled messages can differ in
            // them; otherwise a header difference could hide what the row tests.
            m->SetPlayer(1);
            m->SetValue(1);
            c.prepare(*m);
        }
        // Comes after the preparation, which would otherwise overwrite the change.
        c.change(*b);
        EXPECT_EQ(a->IsEqual(*b), c.equal) << c.name;
        // Equality has to give the same answer from both sides, so each row is checked in both
        // directions.
        EXPECT_EQ(b->IsEqual(*a), c.equal) << c.name;
    }

    // A plain message with the same header is not a mood message.
    BMsgMessageRef message = MakeMessage("BMsgMoodMessage");
    // Copies all four header values, so the class is the one difference left for the comparison to
    // find.
    const BMsgMessage plain(message->GetPlayer(), message->GetCategory(), message->GetId(), message->GetValue());
    EXPECT_FALSE(message->IsEqual(plain));
}

TEST_F(GameMessageClassesTest, TextFormUsesTheTextTokens)
{
    BMsgMessageRef setup = MakeMessage("BMsgGridonSetup");
    auto& s = As<BMsgGridonSetup>(*setup);
    s.SetColumns(10);
    s.SetRows(20);
    s.SetFirstFloat(25.0f);
    s.SetSecondFloat(0.25f);
    const Bytes text = Written(*setup, true);
    // Each token ends in a space. Bytes are two hex digits and integers eight, but the fixed
    // values are plain decimal without padding: 6400 is 25.0 * 256, and 64 is 0.25 * 256.
    EXPECT_EQ(std::string(text.begin(), text.end()), "12 01 0000000a 00000014 6400 64 ");

    BMsgMessageRef read = MakeMessage("BMsgGridonSetup");
    // The result is not looked at; the fields checked below show whether the tokens were
    // understood.
    ReadInto(*read, text, true);
    EXPECT_EQ(As<BMsgGridonSetup>(*read).GetColumns(), 10u);
    EXPECT_EQ(As<BMsgGridonSetup>(*read).GetRows(), 20u);
    EXPECT_EQ(As<BMsgGridonSetup>(*read).GetFirstFloat(), 25.0f);
    EXPECT_EQ(As<BMsgGridonSetup>(*read).GetSecondFloat(), 0.25f);
}

TEST_F(GameMessageClassesTest, ShortDataIsASoftErrorAndStopsTheRead)
{
    BMsgMessageRef pos = MakeMessage("BMsgGridonSetPos");
    // Direction and cause get values other than 0, so that a field read as zeros can be told from
    // one that was not read.
    As<BMsgGridonSetPos>(*pos).SetDirection(5);
    As<BMsgGridonSetPos>(*pos).SetCause(99);
    // Header, group id, x and y; the rest is missing.
    EXPECT_FALSE(ReadInto(*pos, Bytes{0x32, 0x21, 0x00, 0x00, 0x00, 0x05, 0x07, 0x01}));
    // The eight bytes are two of header, four of group id, one for x and one for y, so these three
    // fields still arrive whole.
    EXPECT_EQ(As<BMsgGridonSetPos>(*pos).GetGroupId(), 5u);
    EXPECT_EQ(As<BMsgGridonSetPos>(*pos).GetX(), 7);
    EXPECT_EQ(As<BMsgGridonSetPos>(*pos).GetY(), 1);
    // The first short read gives zeros; the fields after it are not read.
    EXPECT_EQ(As<BMsgGridonSetPos>(*pos).GetDirection(), 0);
    EXPECT_EQ(As<BMsgGridonSetPos>(*pos).GetCause(), 99);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::ReadBufferBroken);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());

    // A sound name cut short keeps the characters that were there.
    GetErrorReporter()->ResetForTests();
    BMsgMessageRef sound = MakeMessage("BMsgSound");
    // The old name has to go even though the read fails: the length byte says 5, two characters
    // follow, and the name becomes "ab".
    As<BMsgSound>(*sound).SetSoundName("Old");
    EXPECT_FALSE(ReadInto(*sound, Bytes{0x15, 0x21, 0x05, 'a', 'b'}));
    EXPECT_EQ(As<BMsgSound>(*sound).GetSoundName().Std(), "ab");
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::ReadBufferBroken);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());

    // A write that does not fit stops the same way.
    GetErrorReporter()->ResetForTests();
    BMsgMessageRef setup = MakeMessage("BMsgGridonSetup");
    // Six bytes hold the header and the columns. The rows no longer fit, as the whole form needs
    // 18 bytes.
    BUtlBoid small(6);
    setup->WriteToBoid(small);
    EXPECT_TRUE(small.IsInvalid());
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::WriteBufferBroken);
    EXPECT_FALSE(GetErrorReporter()->FatalPending());
}

TEST_F(GameMessageClassesTest, TypedUserInputHandle)
{
    BMsgMessageRef message = MakeMessage("BMsgUserInput");
    // The typed handle shares the object with the base handle, so the count is 2 and a change
    // through one is seen through the other.
    const BMsgUserInputRef input(message);
    ASSERT_TRUE(input);
    EXPECT_EQ(input.GetCount(), 2u);
    input->SetButtons(0x80);
    EXPECT_EQ(As<BMsgUserInput>(*message).GetButtons(), 0x80u);

    // The class does not match, so the typed handle stays empty instead of pointing at a sound.
    const BMsgUserInputRef notInput(MakeMessage("BMsgSound"));
    EXPECT_FALSE(notInput);
}
