/*
 * Converts one player's profile between memory and its save record. Write and Read go through the
 * same fields in the same order, so a change to one needs the same change in the other and in the
 * byte counts Read checks. Best times travel as ints in steps of 1/256 second. Read accepts
 * whatever values it finds; judging them is left to a separate call of HasValidIndexes.
 */
#include "foundation/PlayerInfo.h"

#include <cmath>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlBytesLeft.h"
#include "foundation/BUtlErrorReporter.h"

namespace {

// Seconds x 256, truncated toward zero; times beyond what an int holds saturate
// (the conversion of such a float is undefined).
int32_t TimeToFixed(float seconds)
{
    // 1.999 gives 511.744 and is kept as 511, which reads back as 1.99609375. kNoTime (-1) becomes
    // -256 and returns as exactly -1, so an equality test with it still holds after a load.
    const double scaled = std::trunc(double(seconds) * 256.0);
    // The negated test also catches NaN, which fails every ordered comparison and so ends up as
    // INT32_MIN.
    if (!(scaled >= -2147483648.0)) {
        return INT32_MIN;
    }
    if (scaled > 2147483647.0) {
        return INT32_MAX;
    }
    return int32_t(scaled);
}

float FixedToTime(int32_t fixed)
{
    // 1/256 is a power of two, so the product adds no rounding; float(fixed) itself rounds only
    // beyond 2^24.
    return float(fixed) * 0.00390625f;
}

BUtlErrorCode CutShort()
{
    BUtlErrorCode code;
    GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::PastEof);
    return code;
}

}  // namespace

PlayerInfo::PlayerInfo()
{
    for (int world = 0; world < kWorlds; ++world) {
        storyLevels[world] = 1;
        arcadeLevels[world] = 1;
    }
    for (int slot = 0; slot < kWorlds * kTimes; ++slot) {
        storyBestTimes[slot] = kNoTime;
        arcadeBestTimes[slot] = kNoTime;
    }
}

BUtlErrorCode PlayerInfo::Write(BUtlBoid& boid) const
{
    // Once a write fails the boid refuses every further use, so nothing more is tried.
    const auto word = [&boid](uint32_t value) {
        if (!boid.IsInvalid()) {
            boid.WriteDword(value);
        }
    };
    const auto fixed = [&boid](float seconds) {
        if (!boid.IsInvalid()) {
            boid.WriteInt(TimeToFixed(seconds));
        }
    };
    const auto low = [&boid](int32_t value) {
        if (!boid.IsInvalid()) {
            // Only the low eight bits are stored: -128 to 127 survive the round trip, while 256
            // would come back as 0.
            boid.WriteChar(int8_t(uint8_t(value)));
        }
    };
    if (boid.IsInvalid()) {
        return VxErr::WriteBufferBroken;
    }
    boid.WriteString(name);
    for (int world = 0; world < kWorlds; ++world) {
        word(uint32_t(storyLevels[world]));
        word(uint32_t(arcadeLevels[world]));
        for (int index = 0; index < kTimes; ++index) {
            fixed(storyBestTimes[TimeSlot(world, index)]);
            fixed(arcadeBestTimes[TimeSlot(world, index)]);
        }
    }
    // Read expects a description in every record, so a null handle still has to write one.
    const BMioMinoDesc empty;
    const BUtlErrorCode code = BMioMinoDesc::Write(minoDesc ? *minoDesc : empty, boid);
    if (code != VxErr::NoError) {
        return code;
    }
    word(uint32_t(musicTrack));
    low(hold);
    low(next);
    low(ghost);
    word(uint32_t(musicVolume));
    word(uint32_t(sfxVolume));
    word(uint32_t(voiceVolume));
    return boid.IsInvalid() ? BUtlErrorCode(VxErr::WriteBufferBroken) : BUtlErrorCode(VxErr::NoError);
}

BUtlErrorCode PlayerInfo::Read(BUtlBoid& boid)
{
    if (boid.IsInvalid()) {
        return VxErr::ReadBufferBroken;
    }
    boid.ReadString(name);
    // 7 worlds x (8 + 15 x 8) = 896 bytes must remain, which covers the whole loop below.
    if (BUtlBytesLeft(boid) < int64_t(kProgressBytes)) {
        return CutShort();
    }
    for (int world = 0; world < kWorlds; ++world) {
        uint32_t story = 0;
        uint32_t arcade = 0;
        boid.ReadDword(story).ReadDword(arcade);
        storyLevels[world] = int32_t(story);
        arcadeLevels[world] = int32_t(arcade);
        for (int index = 0; index < kTimes; ++index) {
            int32_t storyTime = 0;
            int32_t arcadeTime = 0;
            boid.ReadInt(storyTime).ReadInt(arcadeTime);
            const int slot = TimeSlot(world, index);
            storyBestTimes[slot] = FixedToTime(storyTime);
            arcadeBestTimes[slot] = FixedToTime(arcadeTime);
        }
    }
    // Reading into a new object leaves the description this record named before unmodified.
    minoDesc = BUtlRefHandle<BMioMinoDesc>(new BMioMinoDesc());
    const BUtlErrorCode code = BMioMinoDesc::Read(*minoDesc, boid);
    if (code != VxErr::NoError) {
        return code;
    }
    // 4 + 3 + 12 = 19 bytes must remain for the settings.
    if (BUtlBytesLeft(boid) < int64_t(kSettingsBytes)) {
        return CutShort();
    }
    uint32_t track = 0;
    int8_t switches[3] = {};
    uint32_t volumes[3] = {};
    boid.ReadDword(track).ReadChar(switches[0]).ReadChar(switches[1]).ReadChar(switches[2]);
    boid.ReadDword(volumes[0]).ReadDword(volumes[1]).ReadDword(volumes[2]);
    musicTrack = int32_t(track);
    hold = switches[0];
    next = switches[1];
    ghost = switches[2];
    musicVolume = int32_t(volumes[0]);
    sfxVolume = int32_t(volumes[1]);
    voiceVolume = int32_t(volumes[2]);
    return boid.IsInvalid() ? BUtlErrorCode(VxErr::ReadBufferBroken) : BUtlErrorCode(VxErr::NoError);
}

bool PlayerInfo::HasValidIndexes() const
{
    const auto inRange = [](int32_t value, int32_t last) { return value >= 0 && value <= last; };
    return inRange(musicTrack, kMusicTracks - 1) && inRange(musicVolume, kMaxVolume) &&
           inRange(sfxVolume, kMaxVolume) && inRange(voiceVolume, kMaxVolume);
}
