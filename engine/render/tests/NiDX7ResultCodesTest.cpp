// The DirectDraw stand-in answers with the DirectX result table's values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/BUtlDxResultTable.h"
#include "platform/DxDraw.h"

// Checks two parts of the program against each other: each HRESULT constant from the DirectDraw
// header is looked up in the result table, and the text that comes back must be the one written
// beside the constant. A constant with a wrong number therefore shows up as a missing text or as
// another code's text.
TEST(NiDX7ResultCodes, EveryCodeTheStandInReturnsIsTheTables)
{
    // The text serves both as the expected answer and as the label in a failure message, since the
    // number alone would say little.
    struct Code {
        HRESULT value;
        const char* text;
    };
    // Where the table names a code by its symbol, the text is that symbol.
    const Code named[] = {
        {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS"},
        {DDERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY"},
        {DDERR_NOTINITIALIZED, "DDERR_NOTINITIALIZED"},
        {DDERR_CANNOTATTACHSURFACE, "DDERR_CANNOTATTACHSURFACE"},
        {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS"},
        {DDERR_INVALIDMODE, "DDERR_INVALIDMODE"},
        {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT"},
        {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
        {DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
        {DDERR_NOCOOPERATIVELEVELSET, "DDERR_NOCOOPERATIVELEVELSET"},
        {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE"},
        {DDERR_NOTFOUND, "DDERR_NOTFOUND"},
        {DDERR_NOSTRETCHHW, "DDERR_NOSTRETCHHW"},
        {DDERR_OUTOFVIDEOMEMORY, "DDERR_OUTOFVIDEOMEMORY"},
        {DDERR_SURFACEALREADYATTACHED, "DDERR_SURFACEALREADYATTACHED"},
        {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {DDERR_SURFACENOTATTACHED, "DDERR_SURFACENOTATTACHED"},
        {DDERR_TOOBIGSIZE, "DDERR_TOOBIGSIZE"},
        {DDERR_WASSTILLDRAWING, "DDERR_WASSTILLDRAWING"},
        {DDERR_INVALIDDIRECTDRAWGUID, "DDERR_INVALIDDIRECTDRAWGUID"},
        {DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {DDERR_NOCLIPPERATTACHED, "DDERR_NOCLIPPERATTACHED"},
        {DDERR_NOPALETTEATTACHED, "DDERR_NOPALETTEATTACHED"},
        {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE"},
        {DDERR_NOTPALETTIZED, "DDERR_NOTPALETTIZED"},
    };
    for (const Code& c : named) {
        // HRESULT is signed and failure codes have the top bit set, so the cast hands the table
        // the same 32 bits as an unsigned key.
        const char* text = BUtlDxResultText(uint32_t(c.value));
        // A code the table lacks gives null and ends the test here, so the codes after it go
        // unchecked until it is mended.
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    // These the table describes in words.
    EXPECT_STREQ(BUtlDxResultText(uint32_t(DD_OK)), "No error.");
    EXPECT_STREQ(BUtlDxResultText(uint32_t(DDERR_GENERIC)), "Generic failure.");
    EXPECT_STREQ(BUtlDxResultText(uint32_t(DDERR_UNSUPPORTED)), "Action not supported.");
    // The comparison stops after 23 characters, the length of the quoted sentence, so the table's
    // text may run on after it.
    EXPECT_EQ(std::strncmp(BUtlDxResultText(uint32_t(DDERR_NOTLOCKED)), "Surface was not locked.", 23), 0);
    // QueryInterface's answers.
    EXPECT_STREQ(BUtlDxResultText(uint32_t(E_NOINTERFACE)), "E_NOINTERFACE");
    EXPECT_STREQ(BUtlDxResultText(uint32_t(E_POINTER)), "E_POINTER (invalid pointer)");
}
