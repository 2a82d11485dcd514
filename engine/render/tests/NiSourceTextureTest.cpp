/*
 * Checks source textures, blit sources and render targets: how they are made, compared, listed,
 * offered to renderers, saved and loaded, and how texturing properties and effects carry them.
 * Most tests make objects through the MakeFrom functions, which give null when a renderer refuses
 * the object, and then pass them through Save and Load. A recording renderer logs the calls it
 * gets and can be told to refuse some of them. Precaching is a process-wide switch and the object
 * lists are shared too, so the fixture resets the switch and the tests release what they make.
 */
#include "engine/render/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/render/NiBltSource.h"
#include "engine/render/NiRenderClasses.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes several roots, so objects can be stored in one file; they are added in the order given,
// which is the order Load returns them in.
Bytes Save(std::initializer_list<NiObject*> roots)
{
    NiStream stream;
    for (NiObject* root : roots) {
        stream.AddRoot(root);
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    EXPECT_TRUE(stream.WriteToMemory(buffer, size));
    return Bytes(buffer.get(), buffer.get() + size);
}

// The top-level objects of a file; empty when it does not load.
std::vector<NiRefPtr<NiObject>> Load(const Bytes& file)
{
    // The references gathered in roots keep the objects alive once this local stream is destroyed.
    NiStream stream;
    std::vector<NiRefPtr<NiObject>> roots;
    if (stream.ReadFromMemory(file.data(), uint32_t(file.size()))) {
        for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
            roots.emplace_back(stream.TopLevelAt(i));
        }
    }
    return roots;
}

FixtureBytes Header(const std::string& version, uint32_t word, uint32_t objects)
{
    FixtureBytes b;
    b.Text("VorlixCore File Format, Version " + version + "\n").Le32(word).Le32(objects);
    return b;
}

FixtureBytes& Sized(FixtureBytes& b, const std::string& text)
{
    return b.Le32(uint32_t(text.size())).Text(text);
}

// One file-named source texture record (no name, no extra data, no controllers)
// as the top-level object.
Bytes TextureFile(const std::string& version, uint32_t word, uint32_t pixelPref, uint8_t isStatic)
{
    FixtureBytes b = Header(version, word, 1);
    // The zero length is the object's empty name; the two 0xFFFFFFFF words are links that point to
    // nothing.
    Sized(b, "NiSourceTexture").Le32(0).Le32(0xFFFFFFFFu).Le32(0xFFFFFFFFu);
    // The byte 1 says that a file name follows. After it come the pixel layout, mip-map and alpha
    // preferences, then the static flag as the record's last byte.
    Sized(b.U8(1), "wall.tga").Le32(pixelPref).Le32(1).Le32(2).U8(isStatic);
    b.Le32(1).Le32(0);
    return b.v;
}

class NiSourceTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterRenderClasses();
        // The switch outlives a test, and one test turns it off. Setting it both before and after
        // keeps the tests independent of their order, even when one stops early at a fatal check.
        NiSourceTexture::SetPrecacheOnCreate(true);
    }
    void TearDown() override { NiSourceTexture::SetPrecacheOnCreate(true); }
};

// Makes a new 96-byte image (8 * 4 * 3) on each call, with byte 7 set to 42 as a mark to look for
// after a load. Two calls give equal but separate objects. In SmallPixels().Get() the temporary
// reference ends with the full expression, so whatever takes the pointer has to hold a reference
// of its own.
NiRefPtr<NiPixelData> SmallPixels()
{
    NiRefPtr<NiPixelData> p = new NiPixelData(8, 4, NiPixelLayout::RGB24, 1);
    p->Pixels()[7] = 42;
    return p;
}

// Data a renderer attached, with a device size of its own.
class SizedData : public NiChainedRendererData {
public:
    // The renderer may be null here, as the tests only read the sizes back through the texture or
    // blit source.
    SizedData(const NiRenderer* renderer, uint32_t w, uint32_t h) : NiChainedRendererData(renderer), m_w(w), m_h(h) {}
    uint32_t Width() const override { return m_w; }
    uint32_t Height() const override { return m_h; }

private:
    uint32_t m_w;
    uint32_t m_h;
};

}  // namespace

TEST_F(NiSourceTextureTest, TexturesAndBlitSourcesRoundTripToIdenticalBytes)
{
    // Three different fields are set, so preferences that were swapped or dropped in the file
    // would break the comparison.
    NiTexture::FormatPrefs prefs;
    prefs.m_ePixelLayout = NiTexture::HIGH_COLOR_16;
    prefs.m_eMipMap = NiTexture::YES;
    prefs.m_eAlpha = NiTexture::BINARY;
    NiRefPtr<NiSourceTexture> named = NiSourceTexture::MakeFromFile("textures/wall.tga", prefs);
    NiRefPtr<NiSourceTexture> held = NiSourceTexture::MakeFromPixels(SmallPixels().Get());
    NiRefPtr<NiBltSource> blitNamed = NiBltSource::MakeFromFile("back.bmp");
    ASSERT_TRUE(named && held && blitNamed);
    named->AssignName("wall");
    for (NiObject* object : std::initializer_list<NiObject*>{named.Get(), held.Get(), blitNamed.Get()}) {
        SCOPED_TRACE(object->GetTypeRecord()->ClassName());
        const Bytes file = Save({object});
        std::vector<NiRefPtr<NiObject>> back = Load(file);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_TRUE(back[0]->IsSameAs(object));
        // Saving the loaded object must give the same file, which also covers stored fields that
        // the equality check might not look at.
        EXPECT_EQ(Save({back[0].Get()}), file);
    }
    // The pixel data travels with the texture that holds it.
    std::vector<NiRefPtr<NiObject>> back = Load(Save({held.Get()}));
    ASSERT_EQ(back.size(), 1u);
    auto* loaded = NiKindCast<NiSourceTexture>(back[0].Get());
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->Pixels(), nullptr);
    // The loaded texture has pixel data of its own, equal in content to the original but not the
    // same object.
    EXPECT_NE(loaded->Pixels(), held->Pixels());
    EXPECT_EQ(loaded->Pixels()->Pixels()[7], 42);
    // A texture made from pixels has no file name at all: null, not an empty string.
    EXPECT_EQ(loaded->FileName(), nullptr);
}

TEST_F(NiSourceTextureTest, EqualityComparesNamesPixelsAndPreferences)
{
    NiRefPtr<NiSourceTexture> a = NiSourceTexture::MakeFromFile("a.tga");
    NiRefPtr<NiSourceTexture> a2 = NiSourceTexture::MakeFromFile("a.tga");
    NiRefPtr<NiSourceTexture> b = NiSourceTexture::MakeFromFile("b.tga");
    NiTexture::FormatPrefs prefs;
    // Only the alpha preference differs, so a3 shares its name with a and must still compare
    // unequal.
    prefs.m_eAlpha = NiTexture::NONE;
    NiRefPtr<NiSourceTexture> a3 = NiSourceTexture::MakeFromFile("a.tga", prefs);
    NiRefPtr<NiSourceTexture> p = NiSourceTexture::MakeFromPixels(SmallPixels().Get());
    NiRefPtr<NiSourceTexture> p2 = NiSourceTexture::MakeFromPixels(SmallPixels().Get());
    NiRefPtr<NiSourceTexture> none = NiSourceTexture::MakeFromPixels(nullptr);
    EXPECT_TRUE(a->IsSameAs(a2.Get()));
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    EXPECT_FALSE(a->IsSameAs(a3.Get()));
    // The two textures hold separate pixel objects, so this passes only if the pixels are compared
    // by content.
    EXPECT_TRUE(p->IsSameAs(p2.Get()));
    EXPECT_FALSE(p->IsSameAs(none.Get()));
    EXPECT_FALSE(a->IsSameAs(p.Get()));
}

TEST_F(NiSourceTextureTest, OneImageNamedTwiceLoadsAsOneTexture)
{
    NiRefPtr<NiSourceTexture> first = NiSourceTexture::MakeFromFile("same.tga");
    NiRefPtr<NiSourceTexture> second = NiSourceTexture::MakeFromFile("same.tga");
    NiRefPtr<NiSourceTexture> other = NiSourceTexture::MakeFromFile("other.tga");
    // Three separate objects are saved. The first two name the same image, and they become one
    // object while loading; the list still has three entries.
    std::vector<NiRefPtr<NiObject>> back = Load(Save({first.Get(), second.Get(), other.Get()}));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Get(), back[1].Get());
    EXPECT_NE(back[0].Get(), back[2].Get());
    // Both entries of the list hold the one texture.
    EXPECT_EQ(back[0]->RefCount(), 2u);
    // A second load of the same file makes textures of its own.
    std::vector<NiRefPtr<NiObject>> again = Load(Save({first.Get()}));
    ASSERT_EQ(again.size(), 1u);
    // Sharing goes no further than one load: the texture from the first load is still alive here,
    // yet it is not reused.
    EXPECT_NE(again[0].Get(), back[0].Get());
}

TEST_F(NiSourceTextureTest, StoredStaticFlagAndOldPreferencesAreFixedUp)
{
    struct Case {
        const char* version;
        uint32_t word;
        uint32_t pref;
        uint8_t isStatic;
        uint32_t loadedPref;
    };
    const Case cases[] = {
        {"3.3.0.11", 0x0303000Bu, 4, 1, 5},  // no bump-map preference yet
        {"3.3.0.11", 0x0303000Bu, 2, 1, 2},
        {"3.3.0.12", 0x0303000Cu, 4, 1, 4},
        {"4.0.0.2", 0x04000002u, 4, 0, 4},   // the stored static byte is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " pref " << c.pref);
        std::vector<NiRefPtr<NiObject>> back = Load(TextureFile(c.version, c.word, c.pref, c.isStatic));
        ASSERT_EQ(back.size(), 1u);
        auto* texture = NiKindCast<NiSourceTexture>(back[0].Get());
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->FileName(), "wall.tga");
        EXPECT_EQ(texture->Prefs().m_ePixelLayout, c.loadedPref);
        EXPECT_EQ(texture->Prefs().m_eMipMap, 1u);
        EXPECT_EQ(texture->Prefs().m_eAlpha, 2u);
        // Holds for the last row as well, whose stored byte is 0: the loaded texture is static
        // whatever the file says.
        EXPECT_TRUE(texture->IsStatic());
        const Bytes saved = Save({texture});
        // The static byte is the last of the record, before the top-level list.
        ASSERT_GE(saved.size(), 9u);
        // The top-level list takes the last 8 bytes, a count and one object id, so the flag is the
        // ninth byte from the end. It is written as 1 even when it was read as 0.
        EXPECT_EQ(saved[saved.size() - 9], 1);
    }
    // Cut anywhere, the record fails the load cleanly.
    const Bytes whole = TextureFile("4.0.0.2", 0x04000002u, 2, 1);
    // Byte 44 is just past the 40-byte version line and its 4-byte word, so the cuts begin with
    // the object count. The longest cut still lacks the static byte and the list.
    for (size_t cut = 44; cut < whole.size() - 8; ++cut) {
        EXPECT_TRUE(Load(Bytes(whole.begin(), whole.begin() + long(cut))).empty()) << cut;
    }
}

TEST_F(NiSourceTextureTest, EmptyBlitSourceWritesTwoZeroBytes)
{
    // Declared outside the block, so the object is examined after the stream, the file bytes and
    // the list of roots are gone.
    NiRefPtr<NiObject> loaded;
    {
        FixtureBytes b = Header("4.0.0.2", 0x04000002u, 1);
        // The first zero says that no file name follows, the second that there are no pixels
        // either.
        Sized(b, "NiBltSource").U8(0).U8(0).Le32(1).Le32(0);
        std::vector<NiRefPtr<NiObject>> back = Load(b.v);
        ASSERT_EQ(back.size(), 1u);
        // Saving must bring back exactly the bytes written by hand.
        EXPECT_EQ(Save({back[0].Get()}), b.v);
        loaded = back[0];
    }
    auto* blit = NiKindCast<NiBltSource>(loaded.Get());
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->FileName(), nullptr);
    EXPECT_EQ(blit->Pixels(), nullptr);
    EXPECT_EQ(blit->Width(), 0u);
}

TEST_F(NiSourceTextureTest, ListsLoseTheirMembersFirstMiddleOrLast)
{
    // Walks forward from the head on each call, so a member that was destroyed but not unlinked
    // would be met here.
    auto blitList = [] {
        std::vector<const NiBltSource*> list;
        for (NiBltSource* s = NiBltSource::FirstInList(); s != nullptr; s = s->NextInList()) {
            list.push_back(s);
        }
        return list;
    };
    auto textureList = [] {
        std::vector<const NiTexture*> list;
        for (NiTexture* t = NiTexture::FirstInList(); t != nullptr; t = t->NextInList()) {
            list.push_back(t);
        }
        return list;
    };
    // Drops the head, the middle and the tail in turn, since each needs different links mended.
    // The arrays end with each round, so the next one starts with empty lists.
    for (int dropped = 0; dropped < 3; ++dropped) {
        SCOPED_TRACE(dropped);
        NiRefPtr<NiBltSource> blits[3] = {NiBltSource::MakeFromFile("0"), NiBltSource::MakeFromFile("1"),
                                          NiBltSource::MakeFromFile("2")};
        NiRefPtr<NiSourceTexture> textures[3] = {NiSourceTexture::MakeFromFile("0"), NiSourceTexture::MakeFromFile("1"),
                                                 NiSourceTexture::MakeFromFile("2")};
        blits[dropped] = nullptr;
        textures[dropped] = nullptr;
        std::vector<const NiBltSource*> wantBlits;
        std::vector<const NiTexture*> wantTextures;
        for (int i = 0; i < 3; ++i) {
            if (i != dropped) {
                wantBlits.push_back(blits[i].Get());
                wantTextures.push_back(textures[i].Get());
            }
        }
        // Compared with exactly the two survivors, so an object left over from elsewhere would
        // fail this as well. The survivors keep the order in which they were made.
        EXPECT_EQ(blitList(), wantBlits);
        EXPECT_EQ(textureList(), wantTextures);
    }
    EXPECT_TRUE(blitList().empty());
    EXPECT_TRUE(textureList().empty());
}

TEST_F(NiSourceTextureTest, RenderersAreOfferedNewTexturesAndBlitSources)
{
    // Has to exist before the objects are made, as nothing passes it to them.
    NiRecordingRenderer renderer;
    NiRefPtr<NiSourceTexture> texture = NiSourceTexture::MakeFromFile("a.tga");
    ASSERT_TRUE(texture);
    NiRefPtr<NiBltSource> blit = NiBltSource::MakeFromFile("b.bmp");
    ASSERT_TRUE(blit);
    // Making an object offers it once, textures and blit sources through different calls.
    EXPECT_EQ(renderer.CallNames(), (std::vector<std::string>{"PrecacheTexture", "PrepareBltSource"}));
    // Loading offers them again once every link is resolved.
    renderer.ClearLog();
    EXPECT_EQ(Load(Save({texture.Get(), blit.Get()})).size(), 2u);
    EXPECT_EQ(renderer.CallNames(), (std::vector<std::string>{"PrecacheTexture", "PrepareBltSource"}));

    // From here on the renderer turns both offers down, and the functions that make the objects
    // answer with null.
    renderer.Refuse("PrecacheTexture");
    renderer.Refuse("PrepareBltSource");
    EXPECT_FALSE(NiSourceTexture::MakeFromFile("a.tga"));
    EXPECT_FALSE(NiSourceTexture::MakeFromPixels(SmallPixels().Get()));
    EXPECT_FALSE(NiBltSource::MakeFromFile("b.bmp"));
    // Without precaching no renderer is asked.
    NiSourceTexture::SetPrecacheOnCreate(false);
    renderer.ClearLog();
    // Succeeds although the refusal is still in force, because the offer is never made. The
    // fixture turns precaching on again.
    EXPECT_TRUE(NiSourceTexture::MakeFromFile("a.tga"));
    EXPECT_TRUE(renderer.Log().empty());
}

TEST_F(NiSourceTextureTest, RenderTargetsNeedARendererAndPowerOfTwoSides)
{
    NiRecordingRenderer renderer;
    // The refused calls below must not leave a half-made texture behind, so the count of live
    // objects is taken first.
    const uint32_t before = NiRefObject::LiveObjectCount();
    // A zero side, a side that is not a power of two and a missing renderer are each refused on
    // their own.
    EXPECT_FALSE(NiRenderedTexture::MakeRenderTarget(0, 64, &renderer));
    EXPECT_FALSE(NiRenderedTexture::MakeRenderTarget(100, 64, &renderer));
    EXPECT_FALSE(NiRenderedTexture::MakeRenderTarget(64, 64, nullptr));
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
    // The sides are checked before the renderer is asked, so a bad size leaves no call in its log.
    EXPECT_TRUE(renderer.Log().empty());
    NiRefPtr<NiRenderedTexture> target = NiRenderedTexture::MakeRenderTarget(64, 32, &renderer);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Width(), 64u);
    EXPECT_EQ(target->Height(), 32u);
    EXPECT_EQ(renderer.CallNames(), (std::vector<std::string>{"PrepareRenderedTexture"}));
    renderer.Refuse("PrepareRenderedTexture");
    // Valid sides are not enough: when the renderer refuses, the result is null too.
    EXPECT_FALSE(NiRenderedTexture::MakeRenderTarget(64, 32, &renderer));
}

TEST_F(NiSourceTextureTest, SizesComeFromRendererDataThenPixels)
{
    NiRefPtr<NiSourceTexture> named = NiSourceTexture::MakeFromFile("a.tga");
    // With neither renderer data nor pixels there is nothing to take a size from, so both sides
    // are 0.
    EXPECT_EQ(named->Width(), 0u);
    EXPECT_EQ(named->Height(), 0u);
    NiRefPtr<NiSourceTexture> held = NiSourceTexture::MakeFromPixels(SmallPixels().Get());
    EXPECT_EQ(held->Width(), 8u);
    EXPECT_EQ(held->Height(), 4u);
    // The data reports 32 x 16 while the pixels are 8 x 4. The renderer's size wins, as it is the
    // one the device really uses.
    held->RendererDataChain().Append(std::make_unique<SizedData>(nullptr, 32, 16));
    EXPECT_EQ(held->Width(), 32u);
    EXPECT_EQ(held->Height(), 16u);
    NiRefPtr<NiBltSource> blit = NiBltSource::MakeFromFile("b.bmp");
    EXPECT_EQ(blit->Width(), 0u);
    // Blit sources follow the same rule, and sides that are not powers of two are passed on as
    // they are.
    blit->RendererData().Append(std::make_unique<SizedData>(nullptr, 5, 6));
    EXPECT_EQ(blit->Width(), 5u);
    EXPECT_EQ(blit->Height(), 6u);
}

TEST_F(NiSourceTextureTest, PixelsAreLoadedThroughTheCurrentTranslator)
{
    // The base translator reads scene files of pixel data.
    const std::string path = ::testing::TempDir() + "vxtexture_pixels.nif";
    {
        // Writes a scene file whose one root is the pixel data. It has to be closed before the
        // texture reads it, or part of it could still sit in the stdio buffer.
        NiStream stream;
        stream.AddRoot(SmallPixels().Get());
        std::unique_ptr<uint8_t[]> buffer;
        uint32_t size = 0;
        ASSERT_TRUE(stream.WriteToMemory(buffer, size));
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(buffer.get(), 1, size, f);
        std::fclose(f);
    }
    NiRefPtr<NiSourceTexture> texture = NiSourceTexture::MakeFromFile(path.c_str());
    EXPECT_STREQ(texture->PlatformPath(), path.c_str());
    // Puts the pixels from the file on the texture, which then also takes its size from them.
    texture->LoadPixelsFromFile();
    ASSERT_NE(texture->Pixels(), nullptr);
    EXPECT_EQ(texture->Pixels()->Pixels()[7], 42);
    EXPECT_EQ(texture->Width(), 8u);
    texture->DropPixels();
    EXPECT_EQ(texture->Pixels(), nullptr);
    // With the file gone a new load finds nothing and the pixels stay null, so the dropped ones
    // were not kept somewhere and handed out again.
    std::remove(path.c_str());
    texture->LoadPixelsFromFile();
    EXPECT_EQ(texture->Pixels(), nullptr);
}

// The base class is asked for a source texture and returns one of the derived class, so the caller
// needs only NiTexture. The cast checks the type actually made.
TEST_F(NiSourceTextureTest, TheCoreMakesSourceTexturesThroughTheInstalledMaker)
{
    NiRefPtr<NiTexture> named = NiTexture::MakeSource("a.tga", NiSourceTexture::DefaultPrefs);
    auto* source = NiKindCast<NiSourceTexture>(named.Get());
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->FileName(), "a.tga");
    NiRefPtr<NiPixelData> pixels = SmallPixels();
    NiRefPtr<NiTexture> held = NiTexture::MakeSource(pixels.Get(), NiSourceTexture::DefaultPrefs);
    ASSERT_NE(NiKindCast<NiSourceTexture>(held.Get()), nullptr);
    // The same pointer: the texture shares the pixel data it is given and does not copy it.
    EXPECT_EQ(NiKindCast<NiSourceTexture>(held.Get())->Pixels(), pixels.Get());
}

TEST_F(NiSourceTextureTest, TexturingPropertyFromAFileNameHasABilinearBaseMap)
{
    // The constructor makes the texture itself and puts it in the base slot, with the filter,
    // clamp and apply mode checked below.
    NiTexturingProperty named("wall.tga");
    const NiTexturingSlot* base = named.Slot(NiTexturingProperty::BASE);
    ASSERT_NE(base, nullptr);
    auto* texture = NiKindCast<NiSourceTexture>(base->m_spTexture.Get());
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->FileName(), "wall.tga");
    EXPECT_EQ(base->m_eFilter, uint32_t(NiTexturingSlot::FILTER_BILERP));
    EXPECT_EQ(base->m_eClamp, uint32_t(NiTexturingSlot::WRAP_S_WRAP_T));
    EXPECT_EQ(base->m_uiTexCoord, 0u);
    EXPECT_EQ(base->m_sK, -75);
    EXPECT_FALSE(named.UsesExtraMaps());
    EXPECT_EQ(named.ApplyMode(), uint32_t(NiTexturingProperty::APPLY_MODULATE));
    NiTexturingProperty held(SmallPixels().Get());
    ASSERT_NE(held.Slot(NiTexturingProperty::BASE), nullptr);
    EXPECT_NE(NiKindCast<NiSourceTexture>(held.Slot(0)->m_spTexture.Get())->Pixels(), nullptr);
    // A renderer that refuses the texture leaves the property without a base map.
    NiRecordingRenderer renderer;
    // The texture made inside the constructor is refused. A constructor cannot return null, so the
    // failure shows only as an empty base slot, and callers have to check for it.
    renderer.Refuse("PrecacheTexture");
    NiTexturingProperty refused("wall.tga");
    EXPECT_EQ(refused.Slot(NiTexturingProperty::BASE), nullptr);
}

TEST_F(NiSourceTextureTest, TexturingAndTextureEffectsRoundTripWithTheirTextures)
{
    // The fixture registers only the render classes; the property and the effect come from the
    // core and could not be loaded without this.
    NiRegisterSceneGraphClasses();
    NiRefPtr<NiSourceTexture> wall = NiSourceTexture::MakeFromFile("wall.tga");
    NiRefPtr<NiSourceTexture> held = NiSourceTexture::MakeFromPixels(SmallPixels().Get());
    NiRefPtr<NiTexturingProperty> texturing = new NiTexturingProperty;
    // The slots use different filter and clamp numbers, so values stored in the wrong slot or
    // order would be noticed.
    texturing->SetSlot(NiTexturingProperty::BASE, std::make_unique<NiTexturingSlot>(wall.Get(), 3, 1));
    texturing->SetSlot(NiTexturingProperty::DARK, std::make_unique<NiTexturingSlot>(held.Get(), 0, 2, 1));
    texturing->SetSlot(NiTexturingProperty::DETAIL, std::make_unique<NiTexturingSlot>(wall.Get(), 1, 3));
    texturing->SetSlot(NiTexturingProperty::GLOSS, std::make_unique<NiTexturingSlot>(held.Get(), 2, 4));
    texturing->SetSlot(NiTexturingProperty::GLOW, std::make_unique<NiTexturingSlot>(wall.Get(), 3, 5));
    NiBumpValues values;
    values.m_fLumaScale = 2.0f;
    texturing->SetSlot(NiTexturingProperty::BUMP,
                       std::make_unique<NiBumpTexturingSlot>(NiTexturingSlot(held.Get(), 0, 0), values));
    // Index 8 lies past the named maps, and a slot there counts as a decal; this gives the count
    // of 1 checked after loading.
    texturing->SetSlot(8, std::make_unique<NiTexturingSlot>(wall.Get(), 3, 0));
    NiRefPtr<NiTextureEffect> effect = new NiTextureEffect;
    effect->SetTexture(held.Get());
    effect->SetTextureMode(NiTextureEffect::PROJECTED_SHADOW);
    for (NiObject* object : std::initializer_list<NiObject*>{texturing.Get(), effect.Get()}) {
        SCOPED_TRACE(object->GetTypeRecord()->ClassName());
        const Bytes file = Save({object});
        std::vector<NiRefPtr<NiObject>> back = Load(file);
        ASSERT_EQ(back.size(), 1u);
        // The byte comparison covers the object together with the textures stored in the same
        // file.
        EXPECT_EQ(Save({back[0].Get()}), file);
    }
    // Loaded, the slots name the loaded textures: equal to the saved ones, one
    // object for the file named three times.
    std::vector<NiRefPtr<NiObject>> back = Load(Save({texturing.Get()}));
    ASSERT_EQ(back.size(), 1u);
    auto* loaded = NiKindCast<NiTexturingProperty>(back[0].Get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->DecalCount(), 1u);
    // The slots that shared one texture when saved must share one again, not get equal copies.
    EXPECT_EQ(loaded->Slot(0)->m_spTexture.Get(), loaded->Slot(2)->m_spTexture.Get());
    EXPECT_EQ(loaded->Slot(0)->m_spTexture.Get(), loaded->Slot(8)->m_spTexture.Get());
    EXPECT_TRUE(loaded->Slot(0)->m_spTexture->IsSameAs(wall.Get()));
    EXPECT_TRUE(loaded->Slot(1)->m_spTexture->IsSameAs(held.Get()));
    EXPECT_EQ(loaded->Slot(5)->BumpValues(), values);
    // The two properties hold different texture objects. Putting the loaded ones into the
    // original's slots leaves only the other slot values to tell them apart. This changes the
    // original, so it comes after the last save of it.
    for (uint32_t i = 0; i < texturing->Slots().EndIndex(); ++i) {
        // Unused slots are null and are skipped.
        if (NiTexturingSlot* slot = texturing->Slot(i)) {
            slot->m_spTexture = loaded->Slot(i)->m_spTexture;
        }
    }
    EXPECT_TRUE(loaded->IsSameAs(texturing.Get()));
    std::vector<NiRefPtr<NiObject>> effects = Load(Save({effect.Get()}));
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(effects[0]->IsSameAs(effect.Get()));
    // The texture is compared by itself, by content, since the loaded effect holds its own texture
    // object.
    EXPECT_TRUE(NiKindCast<NiTextureEffect>(effects[0].Get())->Texture()->IsSameAs(held.Get()));
}
