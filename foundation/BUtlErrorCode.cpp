/*
 * Turns a 32-bit error value into a readable text. The value is first masked and sought in the
 * fixed table of the game's codes. Failing that, the unmasked value goes to the DirectX and COM
 * lookup, and a fixed sentence ends the chain, so the caller gets a text whatever value it passes.
 */
#include "foundation/BUtlErrorCode.h"

#include "foundation/BUtlDxResultTable.h"

#include <iterator>

namespace {

// Bits 20-27 and 30-31 carry no meaning for the lookup.
constexpr uint32_t kLookupMask = 0x300FFFFFu;

// The text doubles as a printf format: the error reporter formats it with its caller's arguments,
// so adding a %s to an entry obliges the reports of that code to pass a string.
struct CodeText {
    uint32_t code;
    const char* text;
};

constexpr CodeText kCodeTexts[] = {
    {VxErr::NoError, "No Error"},
    {VxErr::UserDefined, "User Defined Error"},
    {VxErr::Unknown, "Unknown Error"},
    {VxErr::WriteBufferBroken, "Write buffer broken"},
    {VxErr::ReadBufferBroken, "Read buffer broken"},
    {VxErr::InvalidOffset, "Invalid Offset"},
    {VxErr::FileAlreadyOpen, "File already open"},
    {VxErr::FileNotOpen, "File not open"},
    {VxErr::MemoryError, "Memory Error"},
    {VxErr::InvalidBoid, "Invalid Boid"},
    {VxErr::FileNotFound, "File %s not found"},
    {VxErr::FileExists, "File %s already exists"},
    {VxErr::PathNotFound, "Path %s not found"},
    {VxErr::CannotWrite, "Unable to write to file %s"},
    {VxErr::CannotRead, "Unable to read from file %s"},
    {VxErr::NotInBad, "File not found in BAD"},
    {VxErr::BadReadOnly, "BAD file is read-only"},
    {VxErr::DeleteFailed, "Delete failed"},
    {VxErr::PastEof, "Past EOF"},
    {VxErr::InvalidFormat, "Invalid format"},
    {VxErr::UnsupportedVersion, "Unsupported version"},
    {VxErr::NotEnoughSpace, "Not enough space"},
    {VxErr::InvalidDevice, "Invalid Device"},
    {VxErr::DeviceReadOnly, "Device %s is read only"},
    {VxErr::CannotMountDevice, "Unable to mount device %s"},
    {VxErr::OutOfMemory, "Out of memory"},
    {VxErr::UnregisteredMessage, "Unregistered message"},
    {VxErr::NoNodesInNif, "No valid NiNodes found in .NIF file '%s'"},
    {VxErr::CannotCreateTexture, "Unable to create texture"},
    {VxErr::CannotLoadNif, "VXC Err: Unable to load .NIF : '%s'"},
    {VxErr::CannotFindNode, "VXC Err: Unable to find node : '%s'"},
    {VxErr::InvalidNode, "VXC Err: Invalid node"},
    {VxErr::IllegalBlockIndex, "Illegal Block index"},
    {VxErr::NoteTrackSyntax, "Illegal syntax in note track data '%s'"},
    {VxErr::NoteTrackSequence, "Note track data '%s' out of sequence"},
};

}  // namespace

const char* BUtlErrorCode::GetText() const { return GetText(m_value); }

const char* BUtlErrorCode::GetText(uint32_t value)
{
    // 0xB0010010 becomes 0x30010010 and finds FileNotFound, while 0x80004005 becomes 0x00004005,
    // matches no entry and goes on to the platform lookup. A table code with a bit outside the
    // mask could never match.
    const uint32_t masked = value & kLookupMask;
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code == masked) {
            return entry.text;
        }
    }
    // Results of the platform's own interfaces are looked up as they are.
    if (const char* text = BUtlDxResultText(value)) {
        return text;
    }
    // The result is non-null even here, which lets the reporter use it as a format unchecked.
    return "Unrecognized error value.";
}
