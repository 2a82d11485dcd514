/*
 * Exercises the render properties: the bit fields in their flags word, the table with one slot for
 * each kind, material ids and revisions, and the saving, copying, comparing and listing of each
 * class. Behaviour particular to one class has its own test. What the classes have in common runs
 * through one parameterised body, fed by a PropertyCase that makes an object, changes one member
 * and gives the size of its record. Table defaults, the order log and the name copy mode are
 * shared by all tests in the process, so they are cleared before use or put back after a change.
 */
#include "engine/core/NiProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiDitherProperty.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiRendererSpecificProperty.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiShadeProperty.h"
#include "engine/core/NiSpecularProperty.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiWireframeProperty.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

class NiPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        // The log outlives a test, and the controller test compares the whole of it, so it has to
        // start empty.
        OrderLog().clear();
    }
};

// Gives null when the read fails, so the caller can check the result and print the stream's error
// text. On success the returned reference keeps the object alive after the local stream is gone.
NiRefPtr<NiObject> Load(const std::vector<uint8_t>& bytes)
{
    NiStream stream;
    if (!stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size()))) {
        return nullptr;
    }
    return stream.TopLevelAt(0);
}

// The lines after the class's own header.
std::vector<std::string> OwnLines(const NiObject& object)
{
    std::vector<std::string> all = DebugLines(object);
    const std::string header = std::string("--- ") + object.GetTypeRecord()->ClassName() + " ---";
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == header) {
            // Lines of the base classes come before this header and are dropped.
            return std::vector<std::string>(all.begin() + long(i) + 1, all.end());
        }
    }
    // A missing header gives the same empty list as a class that prints nothing after its header.
    return {};
}

// A record of a material (no name, no links) with the given shine.
std::vector<uint8_t> MaterialFile(float shine)
{
    NifBytes b;
    // After the class name come an empty name, two absent links and the flags word.
    b.Header(1).Str("NiMaterialProperty").U32(0).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U16(1);
    // Twelve floats make four colours of three components.
    for (int i = 0; i < 12; ++i) {
        b.F32(0.25f);
    }
    // Shine and alpha end the material, and the last two numbers are the top-level list. The
    // material's own part takes 48 + 4 + 4 = 56 bytes, the figure given for the class in the suite
    // further down.
    b.F32(shine).F32(1.0f).U32(1).U32(0);
    return b.bytes;
}

}  // namespace

TEST_F(NiPropertyTest, FlagFieldsKeepTheOtherBits)
{
    struct Case {
        uint16_t start;
        uint32_t value, mask, shift;
        uint16_t expected;
    };
    // In the first case the field covers bits 1 to 4, mask 0x1E once shifted. Clearing them turns
    // 0xEC into 0xE0, and 2 shifted by 1 adds 4, which makes 0xE4.
    const Case cases[] = {
        {0x00EC, 2, 0xF, 1, 0x00E4},   // source factor replaced
        {0xFFFF, 0, 0x7, 10, 0xE3FF},  // test function cleared
        {0x0000, 0xFF, 0x3, 3, 0x0018}, // a value wider than its mask is cut to it
        {0x1234, 1, 0x1, 15, 0x9234},
        {0x1234, 1, 0x1, 16, 0x1234},  // no bit past 15
    };
    for (const Case& c : cases) {
        uint16_t flags = c.start;
        SetFlagField(flags, c.value, c.mask, c.shift);
        EXPECT_EQ(flags, c.expected) << std::hex << c.start << " " << c.value << " " << c.shift;
    }
    // From 0x0100, bit 0 is set and bit 8 cleared; bit 16 lies outside the 16-bit word and must
    // change nothing, which leaves 0x0001.
    uint16_t flags = 0x0100;
    SetFlagBit(flags, 0, true);
    SetFlagBit(flags, 8, false);
    SetFlagBit(flags, 16, true);
    EXPECT_EQ(flags, 0x0001);
}

TEST_F(NiPropertyTest, FreshTablesShareTheDefaultOfEveryKind)
{
    NiPropertyTable a;
    NiPropertyTable b;
    for (int32_t kind = 0; kind < NiProperty::kKinds; ++kind) {
        // The same object, not an equal one: a change made to a default through one table would
        // show in the others that still use it.
        EXPECT_EQ(a.Property(kind), NiPropertyTable::DefaultProperty(kind)) << kind;
        EXPECT_EQ(a.Property(kind), b.Property(kind)) << kind;
        ASSERT_NE(a.Property(kind), nullptr) << kind;
        EXPECT_EQ(a.Property(kind)->PropertyType(), kind);
    }
    // A kind on either side of the table gives null.
    EXPECT_EQ(a.Property(-1), nullptr);
    EXPECT_EQ(a.Property(12), nullptr);
    EXPECT_EQ(a.Alpha(), a.Property(NiProperty::ALPHA));
    EXPECT_EQ(a.ZBuffer(), a.Property(NiProperty::ZBUFFER));
}

TEST_F(NiPropertyTest, DefaultsHaveTheClassDefaults)
{
    NiPropertyTable table;
    // The source factor sits in bits 1 to 4: (0xEC >> 1) & 0xF = 6, read back below as
    // ALPHA_SRCALPHA. Bits 10 to 12 are 0, which is TEST_ALWAYS.
    EXPECT_EQ(table.Alpha()->Flags(), 0x00EC);
    EXPECT_FALSE(table.Alpha()->AlphaBlending());
    EXPECT_EQ(table.Alpha()->SrcBlendMode(), NiAlphaProperty::ALPHA_SRCALPHA);
    EXPECT_EQ(table.Alpha()->DestBlendMode(), NiAlphaProperty::ALPHA_INVSRCALPHA);
    EXPECT_EQ(table.Alpha()->TestMode(), NiAlphaProperty::TEST_ALWAYS);
    EXPECT_FALSE(table.ZBuffer()->ZBufferTest());
    EXPECT_FALSE(table.ZBuffer()->ZBufferWrite());
    EXPECT_TRUE(table.Shade()->Smooth());
    EXPECT_FALSE(table.Dither()->Dithering());
    EXPECT_FALSE(table.Fog()->Fog());
    EXPECT_EQ(table.Fog()->Depth(), 1.0f);
    EXPECT_EQ(table.Stencil()->StencilFunction(), NiStencilProperty::TEST_GREATER);
    EXPECT_EQ(table.Stencil()->StencilMask(), 0xFFFFFFFFu);
    EXPECT_EQ(table.Stencil()->StencilPassAction(), NiStencilProperty::ACTION_INCREMENT);
    EXPECT_EQ(table.VertexColor()->Source(), NiVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(table.VertexColor()->Lighting(), NiVertexColorProperty::LIGHTING_E_A_D);
    const NiMaterialProperty* material = table.Material();
    EXPECT_EQ(material->Ambient(), NiFloatRgb(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(material->Specular(), NiFloatRgb(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(material->Shineness(), 4.0f);
    EXPECT_EQ(material->Alpha(), 1.0f);
}

TEST_F(NiPropertyTest, ACopiedTableGivenFogDiffersOnlyInThatSlot)
{
    NiRefPtr<NiPropertyTable> source = new NiPropertyTable;
    NiRefPtr<NiZBufferProperty> zbuffer = new NiZBufferProperty;
    // The property names its own kind, so the caller gives no slot number.
    source->PutProperty(zbuffer.Get());
    // Copying a table copies references, not properties: both tables point at the same objects
    // until a slot is replaced.
    NiRefPtr<NiPropertyTable> copy = new NiPropertyTable(*source);
    NiRefPtr<NiFogProperty> fog = new NiFogProperty;
    copy->PutProperty(fog.Get());
    // Null has no kind and so names no slot; it must leave the table as it is.
    copy->PutProperty(nullptr);
    for (int32_t kind = 0; kind < NiProperty::kKinds; ++kind) {
        if (kind == NiProperty::FOG) {
            EXPECT_EQ(copy->Property(kind), fog.Get());
            EXPECT_NE(source->Property(kind), fog.Get());
        } else {
            EXPECT_EQ(copy->Property(kind), source->Property(kind)) << kind;
        }
    }
    EXPECT_EQ(copy->ZBuffer(), zbuffer.Get());
    const uint32_t refs = fog->RefCount();
    // Putting in the property a slot already holds must neither add a reference nor lose one.
    copy->PutProperty(fog.Get());  // already there
    EXPECT_EQ(fog->RefCount(), refs);
    // The reset drops the table's reference to the fog property and puts the shared default back
    // into the slot.
    copy->ResetToDefaults();
    EXPECT_EQ(fog->RefCount(), refs - 1);
    EXPECT_EQ(copy->Fog(), NiPropertyTable::DefaultProperty(NiProperty::FOG));
}

TEST_F(NiPropertyTest, TheTexturingSlotTakesTheDefaultItIsGiven)
{
    // Held here by a counted pointer, so the standard default survives being replaced and can be
    // put back at the end.
    const NiRefPtr<NiProperty> standard = NiPropertyTable::DefaultProperty(NiProperty::TEXTURING);
    NiRefPtr<TestTexturing> texturing = new TestTexturing;
    NiPropertyTable::SetDefaultProperty(NiProperty::TEXTURING, texturing.Get());
    NiPropertyTable::SetDefaultProperty(NiProperty::ALPHA, texturing.Get());  // another kind: refused
    // Created after the change, because a table takes over the defaults at the time it is made.
    NiPropertyTable table;
    EXPECT_EQ(table.Texturing(), texturing.Get());
    EXPECT_NE(table.Property(NiProperty::ALPHA), texturing.Get());
    // This slot accepts null as its default. A table that already exists goes on using its old
    // property until it is reset.
    NiPropertyTable::SetDefaultProperty(NiProperty::TEXTURING, nullptr);
    table.ResetToDefaults();
    EXPECT_EQ(table.Texturing(), nullptr);
    // The defaults are shared by all tables in the process. Without this, a test that expects a
    // property in every slot could find the texturing slot empty.
    NiPropertyTable::SetDefaultProperty(NiProperty::TEXTURING, standard.Get());
}

TEST_F(NiPropertyTest, FetchMaterialRaisesTheRevisionOncePerChange)
{
    NiRefPtr<NiMaterialProperty> material = new NiMaterialProperty;
    EXPECT_TRUE(material->Changed());  // set at construction
    NiPropertyTable table;
    table.PutProperty(material.Get());
    EXPECT_EQ(table.FetchMaterial(), material.Get());
    // A new material starts at revision 1 with the changed flag set. The first fetch raises the
    // revision to 2 and clears the flag.
    EXPECT_EQ(material->Revision(), 2u);
    EXPECT_FALSE(material->Changed());
    table.FetchMaterial();
    EXPECT_EQ(material->Revision(), 2u);  // flag clear: unchanged
    material->SetChanged(true);
    table.FetchMaterial();
    table.FetchMaterial();
    // Two fetches after a single change raise the revision once, from 2 to 3, because the first of
    // them clears the flag.
    EXPECT_EQ(material->Revision(), 3u);
}

TEST_F(NiPropertyTest, MaterialIdsAreHandedOutInCreationOrder)
{
    NiRefPtr<NiMaterialProperty> first = new NiMaterialProperty;
    NiRefPtr<NiMaterialProperty> second = new NiMaterialProperty;
    // Compared with each other and not with fixed numbers, since materials made by earlier tests
    // have used up ids.
    EXPECT_EQ(second->MaterialId(), first->MaterialId() + 1);
    // The source gets a cleared flag, a raised revision and its own diffuse colour, so the checks
    // below can tell what a copy carries over, flags and colours, from what starts afresh, id and
    // revision.
    first->SetChanged(false);
    first->RaiseRevision();
    first->SetDiffuse(NiFloatRgb(0.1f, 0.2f, 0.3f));
    NiRefPtr<NiObject> copy = first->MakeCopy();
    auto* material = static_cast<NiMaterialProperty*>(copy.Get());
    EXPECT_EQ(material->MaterialId(), second->MaterialId() + 1);  // a copy is a new material
    EXPECT_EQ(material->Revision(), 1u);
    EXPECT_EQ(material->Diffuse(), first->Diffuse());
    EXPECT_FALSE(material->Changed());  // the flags word is copied
    EXPECT_TRUE(material->IsSameAs(first.Get()));  // ids and revisions are not compared
}

TEST_F(NiPropertyTest, ShineAtOrBelowOneLoadsAsFour)
{
    const struct {
        float stored;
        float loaded;
    } cases[] = {{0.5f, 4.0f}, {1.0f, 4.0f}, {-3.0f, 4.0f}, {1.01f, 1.01f}, {60.0f, 60.0f}};
    // The limit is tried from both sides: exactly 1.0 is replaced by 4, while 1.01 is kept.
    for (const auto& c : cases) {
        NiRefPtr<NiObject> loaded = Load(MaterialFile(c.stored));
        ASSERT_TRUE(loaded) << NiStream::LastErrorText();
        EXPECT_EQ(static_cast<NiMaterialProperty*>(loaded.Get())->Shineness(), c.loaded) << c.stored;
    }
    // An ordered comparison with NaN is false, so a test of the form "shine <= 1" does not catch
    // it and the value passes through. It has to be checked with isnan, because NaN does not equal
    // even itself.
    NiRefPtr<NiObject> nan = Load(MaterialFile(std::numeric_limits<float>::quiet_NaN()));
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(static_cast<NiMaterialProperty*>(nan.Get())->Shineness()));
}

TEST_F(NiPropertyTest, TickControllersAdvancesEachControllerOnceInListOrder)
{
    NiRefPtr<NiZBufferProperty> property = new NiZBufferProperty;
    property->TickControllers(1.0f);  // no controllers: nothing
    for (const char* tag : {"c", "b", "a"}) {
        NiRefPtr<TestOrderController> c = new TestOrderController(tag);
        // Binding puts the controller at the front, so the order c, b, a here gives the list a, b,
        // c. The local reference ends with each pass, and the property's list then keeps the
        // controller alive.
        c->BindTarget(property.Get());
    }
    property->TickControllers(2.5f);
    EXPECT_EQ(OrderLog(), (std::vector<std::string>{"a", "b", "c"}));
    // The head is the controller bound last, "a"; the time it noted shows that the argument of
    // TickControllers reached it.
    EXPECT_EQ(static_cast<TestOrderController*>(property->ControllerHead())->lastTime, 2.5f);
}

TEST_F(NiPropertyTest, AlphaEqualityIgnoresTheNoSortBitOnly)
{
    NiRefPtr<NiAlphaProperty> a = new NiAlphaProperty;
    NiRefPtr<NiAlphaProperty> b = new NiAlphaProperty;
    // The two properties now differ in their flags words, and still have to compare equal.
    b->SetNoSorter(true);
    EXPECT_TRUE(a->IsSameAs(b.Get()));
    b->SetTestRef(9);
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    // Set back so that the next difference is the test mode alone.
    b->SetTestRef(0);
    b->SetTestMode(NiAlphaProperty::TEST_NEVER);
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    NiRefPtr<NiDitherProperty> other = new NiDitherProperty;
    EXPECT_FALSE(a->IsSameAs(other.Get()));
    EXPECT_FALSE(a->IsSameAs(nullptr));
}

TEST_F(NiPropertyTest, StencilComparisonSeesEveryMemberAndChangesNone)
{
    NiRefPtr<NiStencilProperty> a = new NiStencilProperty;
    NiRefPtr<NiStencilProperty> b = new NiStencilProperty;
    b->SetStencilPassAction(NiStencilProperty::ACTION_KEEP);
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    // A comparison that assigned one member to the other would leave both with the same action, so
    // the two values are read back.
    EXPECT_EQ(a->StencilPassAction(), NiStencilProperty::ACTION_INCREMENT);
    EXPECT_EQ(b->StencilPassAction(), NiStencilProperty::ACTION_KEEP);
    // Undone before the next change, so that the drawing mode is the only difference left.
    b->SetStencilPassAction(NiStencilProperty::ACTION_INCREMENT);
    b->SetDrawingMode(NiStencilProperty::DRAW_CW);
    EXPECT_FALSE(a->IsSameAs(b.Get()));
    EXPECT_EQ(a->DrawingMode(), NiStencilProperty::DRAW_CCW_OR_BOTH);
    b->SetDrawingMode(NiStencilProperty::DRAW_CCW_OR_BOTH);
    EXPECT_TRUE(a->IsSameAs(b.Get()));
}

TEST_F(NiPropertyTest, DebugLinesNameTheFieldsAndLeaveOutUnnamedValues)
{
    NiRefPtr<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    EXPECT_EQ(OwnLines(*alpha), (std::vector<std::string>{"m_bAlpha = true", "m_destBlend = ALPHA_INVSRCALPHA"}));
    // The value 11 has no name to print, so its line is left out and no number appears in its
    // place.
    alpha->SetDestBlendMode(11);
    EXPECT_EQ(OwnLines(*alpha), (std::vector<std::string>{"m_bAlpha = true"}));
    // Lines of the base class are part of the full listing even though OwnLines cuts them off.
    const std::vector<std::string> all = DebugLines(*alpha);
    EXPECT_NE(std::find(all.begin(), all.end(), "--- NiProperty ---"), all.end());

    NiRefPtr<NiFogProperty> fog = new NiFogProperty;
    fog->SetFunction(NiFogProperty::FOG_RANGE_SQ);
    fog->SetFogColor(NiFloatRgb(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(OwnLines(*fog), (std::vector<std::string>{"m_bFog = false", "m_uiFunc = FOG_RANGE_SQ", "m_fDepth = 1",
                                                         "m_color = (1.000,0.500,0.250)"}));
    // Again a value without a name: the function line goes, and four lines become three.
    fog->SetFunction(3);
    EXPECT_EQ(OwnLines(*fog).size(), 3u);

    NiRefPtr<NiStencilProperty> stencil = new NiStencilProperty;
    // These are the defaults of a new stencil property. The mask 0xFFFFFFFF is printed as an
    // unsigned number.
    EXPECT_EQ(OwnLines(*stencil),
              (std::vector<std::string>{"m_bEnable = false", "m_eTest = TEST_GREATER", "m_uiRef = 0",
                                        "m_uiMask = 4294967295", "m_eFailAct = ACTION_KEEP", "m_eZFailAct = ACTION_KEEP",
                                        "m_ePassAct = ACTION_INCREMENT", "m_eDrawMode = DRAW_CCW_OR_BOTH"}));
    NiRefPtr<NiShadeProperty> shade = new NiShadeProperty;
    EXPECT_EQ(OwnLines(*shade), (std::vector<std::string>{"m_bSmooth = true"}));
}

// ---- Every class: its record round-trips, its copy is equal ----------------------

struct PropertyCase {
    // Compared with the type record, counted into the expected file size and used as the name of
    // the test instance, so it must be the exact class name.
    const char* name;
    // What PropertyType returns, which is also the number of the property's slot in a table.
    int32_t kind;
    // A property with values other than the class defaults.
    std::function<NiProperty*()> make;
    // Changes one compared member.
    std::function<void(NiProperty*)> alter;
    // Bytes the class itself writes; 0 for a class that adds nothing to the common part.
    uint32_t ownBytes;  // after the property part
};

class NiPropertyClassTest : public ::testing::TestWithParam<PropertyCase> {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
    }
};

TEST_P(NiPropertyClassTest, RoundTripsAndCopiesEqual)
{
    const PropertyCase& c = GetParam();
    NiRefPtr<NiProperty> property = c.make();
    property->AssignName("prop");
    EXPECT_EQ(property->PropertyType(), c.kind);
    EXPECT_STREQ(property->GetTypeRecord()->ClassName(), c.name);

    const std::vector<uint8_t> bytes = SaveToBytes(property.Get());
    // Header, class name, NiObjectNET part (name, two links), flags, own members, root list.
    const size_t expected = NifBytes().Header(1).bytes.size() + 4 + std::strlen(c.name) + 4 + 4 + 8 + 2 + c.ownBytes + 8;
    // For NiDitherProperty the part after the header is 4 + 16 for the class name, 4 + 4 for
    // "prop", 8 for the links, 2 for the flags, 0 of its own and 8 for the list: 46 bytes.
    EXPECT_EQ(bytes.size(), expected);
    NiRefPtr<NiObject> loaded = Load(bytes);
    ASSERT_TRUE(loaded) << NiStream::LastErrorText();
    EXPECT_TRUE(loaded->IsExactly(*property->GetTypeRecord()));
    EXPECT_EQ(static_cast<NiProperty*>(loaded.Get())->Flags(), property->Flags());
    EXPECT_TRUE(loaded->IsSameAs(property.Get()));
    // Saving the loaded object again must give the same bytes, which also covers saved data that
    // IsSameAs leaves out.
    EXPECT_EQ(SaveToBytes(loaded.Get()), bytes);

    // Mode 1 makes the copy keep its name. In mode 0 it would be unnamed, and since names are
    // compared, it would not equal its source. The mode is static and goes back to 0 right after
    // the copy.
    NiObjectNET::NameCopyMode = 1;
    NiRefPtr<NiObject> copy = property->MakeCopy();
    NiObjectNET::NameCopyMode = 0;
    EXPECT_NE(copy.Get(), property.Get());
    EXPECT_TRUE(copy->IsSameAs(property.Get()));

    // The change is made to the copy, and both directions must then see it.
    c.alter(static_cast<NiProperty*>(copy.Get()));
    EXPECT_FALSE(copy->IsSameAs(property.Get()));
    EXPECT_FALSE(property->IsSameAs(copy.Get()));

    if (c.kind != NiProperty::RENDERER_SPECIFIC) {  // the one class without a member to show
        EXPECT_FALSE(OwnLines(*property).empty());
    }
}

// Each entry gives the class name, the kind, a maker, a change to one compared member and the size
// of the class's own data. Values unlike the defaults matter: a member lost in saving or copying
// would fall back to its default, and the comparison could not tell if the maker had used that
// very value. Where the size is 0, as for dithering, the setting travels in the flags word. A new
// property class needs an entry here to get these checks.
INSTANTIATE_TEST_SUITE_P(
    All, NiPropertyClassTest,
    ::testing::Values(
        PropertyCase{"NiAlphaProperty", NiProperty::ALPHA,
                     [] {
                         auto* p = new NiAlphaProperty;
                         p->SetAlphaBlending(true);
                         p->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
                         p->SetAlphaTesting(true);
                         p->SetTestMode(NiAlphaProperty::TEST_GREATER);
                         // The one byte this class writes; the blend and test settings are in the
                         // flags word. 128 needs the top bit of that byte.
                         p->SetTestRef(128);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiAlphaProperty*>(p)->SetDestBlendMode(0); }, 1},
        PropertyCase{"NiDitherProperty", NiProperty::DITHER,
                     [] {
                         auto* p = new NiDitherProperty;
                         p->SetDithering(true);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiDitherProperty*>(p)->SetDithering(false); }, 0},
        PropertyCase{"NiFogProperty", NiProperty::FOG,
                     [] {
                         auto* p = new NiFogProperty;
                         p->SetFog(true);
                         p->SetFunction(NiFogProperty::FOG_VERTEX_ALPHA);
                         // Depth and colour make up the 16 bytes, 4 + 12; the switch and the
                         // function are in the flags word.
                         p->SetDepth(0.75f);
                         p->SetFogColor(NiFloatRgb(0.1f, 0.2f, 0.3f));
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiFogProperty*>(p)->SetDepth(2.0f); }, 16},
        PropertyCase{"NiMaterialProperty", NiProperty::MATERIAL,
                     [] {
                         auto* p = new NiMaterialProperty;
                         p->SetAmbient(NiFloatRgb(0.1f, 0.2f, 0.3f));
                         p->SetDiffuse(NiFloatRgb(0.4f, 0.5f, 0.6f));
                         p->SetSpecular(NiFloatRgb(0.7f, 0.8f, 0.9f));
                         p->SetEmittance(NiFloatRgb(1.0f, 0.0f, 0.5f));
                         // Must be above 1: a shine of 1 or less loads as 4, and the loaded
                         // material would then differ from the saved one.
                         p->SetShineness(12.5f);
                         p->SetAlpha(0.5f);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiMaterialProperty*>(p)->SetAlpha(0.25f); }, 56},
        PropertyCase{"NiRendererSpecificProperty", NiProperty::RENDERER_SPECIFIC,
                     [] {
                         auto* p = new NiRendererSpecificProperty;
                         // The renderer data adds nothing to the file, yet the loaded property
                         // must still compare equal. The name is therefore what this case alters.
                         p->SetRendererData(std::make_unique<NiRendererData>());
                         return p;
                     },
                     [](NiProperty* p) { p->AssignName("other"); }, 0},
        PropertyCase{"NiShadeProperty", NiProperty::SHADE,
                     [] {
                         auto* p = new NiShadeProperty;
                         // A new shade property is smooth, so false is the value that shows
                         // whether the setting is kept.
                         p->SetSmooth(false);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiShadeProperty*>(p)->SetSmooth(true); }, 0},
        PropertyCase{"NiSpecularProperty", NiProperty::SPECULAR,
                     [] {
                         auto* p = new NiSpecularProperty;
                         p->SetSpecular(true);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiSpecularProperty*>(p)->SetSpecular(false); }, 0},
        PropertyCase{"NiStencilProperty", NiProperty::STENCIL,
                     [] {
                         auto* p = new NiStencilProperty;
                         // All eight members get values other than their defaults. The 29 bytes
                         // are 1 for this switch and 4 for each of the seven values that follow.
                         p->SetStencilOn(true);
                         p->SetStencilFunction(NiStencilProperty::TEST_EQUAL);
                         p->SetStencilReference(3);
                         p->SetStencilMask(0x0F);
                         p->SetStencilFailAction(NiStencilProperty::ACTION_ZERO);
                         p->SetStencilPassZFailAction(NiStencilProperty::ACTION_REPLACE);
                         p->SetStencilPassAction(NiStencilProperty::ACTION_INVERT);
                         p->SetDrawingMode(NiStencilProperty::DRAW_BOTH);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiStencilProperty*>(p)->SetStencilMask(1); }, 29},
        PropertyCase{"NiVertexColorProperty", NiProperty::VERTEX_COLOR,
                     [] {
                         auto* p = new NiVertexColorProperty;
                         // Source and lighting take 4 bytes each, which gives the 8 bytes of this
                         // class.
                         p->SetSource(NiVertexColorProperty::SOURCE_AMB_DIFF);
                         p->SetLighting(NiVertexColorProperty::LIGHTING_E);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiVertexColorProperty*>(p)->SetSource(0); }, 8},
        PropertyCase{"NiWireframeProperty", NiProperty::WIREFRAME,
                     [] {
                         auto* p = new NiWireframeProperty;
                         p->SetWireframe(true);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiWireframeProperty*>(p)->SetWireframe(false); }, 0},
        PropertyCase{"NiZBufferProperty", NiProperty::ZBUFFER,
                     [] {
                         auto* p = new NiZBufferProperty;
                         // Both switches are turned on, while the change turns off only the write
                         // switch, so the comparison has to look at the two separately.
                         p->SetZBufferTest(true);
                         p->SetZBufferWrite(true);
                         return p;
                     },
                     [](NiProperty* p) { static_cast<NiZBufferProperty*>(p)->SetZBufferWrite(false); }, 0}),
    [](const ::testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });
