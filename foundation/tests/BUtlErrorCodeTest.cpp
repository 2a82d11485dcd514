/*
 * Checks the fixed message text found for each 32-bit error code and the conversions between the
 * code class and a plain integer. A table of code and text pairs drives one loop, which asks both
 * the static lookup and an object built from the same value, so the two routes cannot drift apart.
 * Codes without a text must give the one fallback string rather than null.
 */
#include "foundation/BUtlErrorCode.h"

#include <gtest/gtest.h>

TEST(BUtlErrorCode, TextTable)
{
    struct Case {
        // The text is compared exactly as the lookup returns it. A "%s" therefore stays in place
        // here, since filling it in is left to whoever reports the error.
        uint32_t code;
        const char* text;
    };
    // The masked rows show which bits are ignored: 0xB0010014 adds bit 31 to 0x30010014,
    // 0x70010014 adds bit 30, and 0x3FF10014 adds bits 20 to 27, yet all find the same text.
    const Case cases[] = {
        // the game's own, then the same with bits outside the lookup mask set
        {0x00000000, "No Error"},
        {0x30000001, "User Defined Error"},
        {0x30010014, "Unable to read from file %s"},
        {0xB0010014, "Unable to read from file %s"},
        {0x3FF10014, "Unable to read from file %s"},
        {0x70010014, "Unable to read from file %s"},
        {0x3001001E, "Unable to mount device %s"},
        {0x30040001, "VXC Err: Unable to load .NIF : '%s'"},
        {0x30070003, "Note track data '%s' out of sequence"},
        // the gap between the boid and the file codes
        {0x30010008, "Unrecognized error value."},
        {0x3001000A, "Unrecognized error value."},
        {0x3001000F, "Unrecognized error value."},
        // COM
        {0x8000FFFF, "E_UNEXPECTED"},
        {0x80004005, "Generic failure."},
        {0x80004001, "Action not supported."},
        {0x80004003, "E_POINTER (invalid pointer)"},
        {0x80070006, "E_HANDLE (invalid handle)"},
        {0x80070005, "E_ACCESSDENIED"},
        // DirectInput (Win32 facility 7 and the interface range)
        {0x8007001E, "DIERR_INPUTLOST"},
        {0x80070015, "DIERR_NOTINITIALIZED"},
        {0x8007000C, "DIERR_NOTACQUIRED"},
        {0x80040207, "DIERR_NOTBUFFERED"},
        // Direct3D and DirectDraw: 0x88760000 + the code's number
        {0x88760000 + 721, "D3DERR_TEXTURE_CREATE_FAILED"},
        {0x88760000 + 2100, "D3DERR_INVALIDSTATEBLOCK"},
        {0x88760000 + 450, "DDERR_SURFACELOST"},
        {0x88760000 + 540, "DDERR_WASSTILLDRAWING"},
        {0x88760000 + 435, "DDERR_CANTLOCKSURFACE: Access to surface refused"},
        {0x88760000 + 601, "DDERR_NOTLOADED: Surface is optimized, but has not yet been allocated any memory"},
        {0x88760248, "Surface was not locked.  An attempt to unlock a surface that was not locked at all, or by this "
                     "process, has been attempted."},
        {0x80070057, "DDERR_INVALIDPARAMS"},
        {0x8007000E, "DDERR_OUTOFMEMORY"},
        {0x800401F0, "DDERR_NOTINITIALIZED"},
        // DirectX values are looked up unmasked: masking would not find them
        {0x88760000 + 698, "Unrecognized error value."},
        {0x12345678, "Unrecognized error value."},
        {0xFFFFFFFF, "Unrecognized error value."},
    };
    for (const Case& c : cases) {
        // The code is streamed in hex so that a failing row can be found in the table.
        EXPECT_STREQ(BUtlErrorCode::GetText(c.code), c.text) << std::hex << c.code;
        EXPECT_STREQ(BUtlErrorCode(c.code).GetText(), c.text) << std::hex << c.code;
    }
}

TEST(BUtlErrorCode, ConvertsBothWays)
{
    // Both conversions are implicit, so callers can pass constants and integers without a cast.
    BUtlErrorCode code = VxErr::PastEof;
    uint32_t raw = code;
    EXPECT_EQ(raw, 0x30010018u);
    EXPECT_EQ(BUtlErrorCode().Value(), 0u);
}
