/*
 * Checks the names and defaults of the texture preferences, the life of a texture in the global
 * list, and source creation without a maker. The list test depends on no other texture being alive
 * when it starts.
 */
#include "engine/core/NiTexture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its own destruction in an int of the test, which must outlive the object.
class CountedData : public NiChainedRendererData {
public:
    explicit CountedData(int& deleted) : NiChainedRendererData(nullptr), m_riDeleted(deleted) {}
    ~CountedData() override { ++m_riDeleted; }

private:
    int& m_riDeleted;
};

}  // namespace

TEST(NiTextureTest, PreferenceNamesAndDefaults)
{
    EXPECT_STREQ(NiTexture::PixelLayoutName(0), "PALETTIZED");
    EXPECT_STREQ(NiTexture::PixelLayoutName(4), "BUMPMAP");
    EXPECT_STREQ(NiTexture::PixelLayoutName(5), "PIX_DEFAULT");
    EXPECT_STREQ(NiTexture::PixelLayoutName(6), "?UNKNOWN");
    EXPECT_STREQ(NiTexture::MipMapName(2), "MIP_DEFAULT");
    EXPECT_STREQ(NiTexture::MipMapName(3), "?UNKNOWN");
    EXPECT_STREQ(NiTexture::AlphaName(1), "BINARY");
    EXPECT_STREQ(NiTexture::AlphaName(3), "ALPHA_DEFAULT");
    // The largest unsigned value catches a range check done with signed numbers, where it would be
    // -1.
    EXPECT_STREQ(NiTexture::AlphaName(0xFFFFFFFFu), "?UNKNOWN");
    const NiTexture::FormatPrefs prefs;
    EXPECT_EQ(prefs.m_ePixelLayout, uint32_t(NiTexture::PIX_DEFAULT));
    EXPECT_EQ(prefs.m_eMipMap, uint32_t(NiTexture::MIP_DEFAULT));
    EXPECT_EQ(prefs.m_eAlpha, uint32_t(NiTexture::ALPHA_DEFAULT));
    EXPECT_FALSE(NiTexture::MipmapByDefault);
}

TEST(NiTextureTest, DyingTextureDeletesItsRendererDataAndLeavesTheList)
{
    int deleted = 0;
    NiRefPtr<NiTexture> a = new NiTexture;
    {
        NiRefPtr<NiTexture> b = new NiTexture;
        // The chain takes ownership of both entries, so the end of this block, which drops the
        // last reference to b, must delete two.
        b->RendererDataChain().Append(std::make_unique<CountedData>(deleted));
        b->RendererDataChain().Append(std::make_unique<CountedData>(deleted));
        // New textures join at the end of the list, so a stays first.
        EXPECT_EQ(NiTexture::FirstInList(), a.Get());
        EXPECT_EQ(a->NextInList(), b.Get());
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(a->NextInList(), nullptr);
}

TEST(NiTextureTest, NoMakerInstalledMakesNoSourceTexture)
{
    // The core's tests link no image library, so nothing installs a maker.
    EXPECT_FALSE(NiTexture::MakeSource("a.tga", NiTexture::FormatPrefs()));
    // The cast selects the pixel data overload.
    EXPECT_FALSE(NiTexture::MakeSource(static_cast<NiPixelData*>(nullptr), NiTexture::FormatPrefs()));
}
