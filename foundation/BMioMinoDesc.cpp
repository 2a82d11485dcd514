/*
 * Packs a mino description into a boid and unpacks it again. Write and Read mirror each other in
 * field order and widths, so a change to one must be made in the other. Both refuse an invalid
 * boid at the start and judge the outcome from the boid's state at the end.
 */
#include "foundation/BMioMinoDesc.h"

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlBytesLeft.h"
#include "foundation/BUtlErrorReporter.h"

BMioMinoDesc::BMioMinoDesc() = default;

BUtlErrorCode BMioMinoDesc::Write(const BMioMinoDesc& desc, BUtlBoid& boid)
{
    BUtlErrorCode code;
    if (boid.IsInvalid()) {
        return VxErr::WriteBufferBroken;
    }
    // With a capacity of 16, a name of 9 characters passes (15) and one of 10 is refused (16).
    if (int64_t(desc.name.Length()) + 6 >= int64_t(boid.GetCapacity())) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::NotEnoughSpace);
        return code;
    }
    // Once a write fails the boid refuses every further use, so nothing more is tried.
    const auto byte = [&boid](uint32_t value) {
        if (!boid.IsInvalid()) {
            // The cast keeps the low eight bits, so 300 is stored, and later read back, as 44.
            boid.WriteByte(uint8_t(value));
        }
    };
    boid.WriteString(desc.name);
    byte(desc.extra1);
    byte(desc.extra2);
    byte(desc.kind);
    byte(desc.colour);
    byte(desc.eyeStyle);
    byte(desc.eyes);
    for (const int32_t accessory : desc.accessories) {
        if (!boid.IsInvalid()) {
            boid.WriteInt(accessory);
        }
    }
    byte(desc.extra3);
    if (!boid.IsInvalid()) {
        boid.WriteDword(desc.extra4);
    }
    return boid.IsInvalid() ? BUtlErrorCode(VxErr::WriteBufferBroken) : BUtlErrorCode(VxErr::NoError);
}

BUtlErrorCode BMioMinoDesc::Read(BMioMinoDesc& desc, BUtlBoid& boid)
{
    BUtlErrorCode code;
    if (boid.IsInvalid()) {
        return VxErr::ReadBufferBroken;
    }
    // The name varies in length, so it is read before the rest is measured; on NotEnoughSpace the
    // description has already been handed to that read.
    boid.ReadString(desc.name);
    // Text tokens have no fixed width; there the check is only the first six.
    const int64_t needed = boid.IsTextMode() ? 6 : kBytesAfterName;
    if (BUtlBytesLeft(boid) < needed) {
        GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::NotEnoughSpace);
        return code;
    }
    uint8_t bytes[6] = {};
    for (uint8_t& byte : bytes) {
        boid.ReadByte(byte);
    }
    // Assigned without a check in between, so these fields are overwritten even when
    // ReadBufferBroken is returned.
    desc.extra1 = bytes[0];
    desc.extra2 = bytes[1];
    desc.kind = bytes[2];
    desc.colour = bytes[3];
    desc.eyeStyle = bytes[4];
    desc.eyes = bytes[5];
    for (int32_t& accessory : desc.accessories) {
        boid.ReadInt(accessory);
    }
    uint8_t extra3 = 0;
    boid.ReadByte(extra3).ReadDword(desc.extra4);
    desc.extra3 = extra3;
    return boid.IsInvalid() ? BUtlErrorCode(VxErr::ReadBufferBroken) : BUtlErrorCode(VxErr::NoError);
}
