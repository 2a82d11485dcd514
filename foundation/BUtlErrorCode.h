// 32-bit error codes 0x3MMMNNNN (0 is success) and their texts. Codes that are
// not the game's own are looked up among the DirectX and COM results.
#pragma once

#include <cstdint>

class BUtlErrorCode {
public:
    BUtlErrorCode(uint32_t value = 0) : m_value(value) {}  // NOLINT: codes convert both ways
    operator uint32_t() const { return m_value; }
    uint32_t Value() const { return m_value; }

    // The code's text (a printf format); "Unrecognized error value." for unknown codes.
    const char* GetText() const;
    static const char* GetText(uint32_t value);

private:
    uint32_t m_value;
};

// The game's codes, by their texts.
namespace VxErr {
constexpr uint32_t NoError = 0x00000000;
constexpr uint32_t UserDefined = 0x30000001;
constexpr uint32_t Unknown = 0x30000002;
constexpr uint32_t WriteBufferBroken = 0x30010001;
constexpr uint32_t ReadBufferBroken = 0x30010002;
constexpr uint32_t InvalidOffset = 0x30010003;
constexpr uint32_t FileAlreadyOpen = 0x30010004;
constexpr uint32_t FileNotOpen = 0x30010005;
constexpr uint32_t MemoryError = 0x30010006;
constexpr uint32_t InvalidBoid = 0x30010007;
constexpr uint32_t FileNotFound = 0x30010010;
constexpr uint32_t FileExists = 0x30010011;
constexpr uint32_t PathNotFound = 0x30010012;
constexpr uint32_t CannotWrite = 0x30010013;
constexpr uint32_t CannotRead = 0x30010014;
constexpr uint32_t NotInBad = 0x30010015;
constexpr uint32_t BadReadOnly = 0x30010016;
constexpr uint32_t DeleteFailed = 0x30010017;
constexpr uint32_t PastEof = 0x30010018;
constexpr uint32_t InvalidFormat = 0x30010019;
constexpr uint32_t UnsupportedVersion = 0x3001001A;
constexpr uint32_t NotEnoughSpace = 0x3001001B;
constexpr uint32_t InvalidDevice = 0x3001001C;
constexpr uint32_t DeviceReadOnly = 0x3001001D;
constexpr uint32_t CannotMountDevice = 0x3001001E;
constexpr uint32_t OutOfMemory = 0x30020001;
constexpr uint32_t UnregisteredMessage = 0x30020002;
constexpr uint32_t NoNodesInNif = 0x30030001;
constexpr uint32_t CannotCreateTexture = 0x30030002;
constexpr uint32_t CannotLoadNif = 0x30040001;
constexpr uint32_t CannotFindNode = 0x30040002;
constexpr uint32_t InvalidNode = 0x30040003;
constexpr uint32_t IllegalBlockIndex = 0x30070001;
constexpr uint32_t NoteTrackSyntax = 0x30070002;
constexpr uint32_t NoteTrackSequence = 0x30070003;
}  // namespace VxErr
