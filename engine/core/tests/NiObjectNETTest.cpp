/*
 * Exercises a named object together with the two chains it owns, extra data and time controllers,
 * through copying, saving, comparing, debug listing and destruction. Record tests cut one object's
 * bytes out of a saved file and compare them with bytes put together by hand, then load the file
 * again and compare the objects. Ownership tests read the global live object count before and
 * after a step, so they notice both a leaked object and one released too early. The name copy mode
 * is static, and the fixture puts it back to 0 after each test.
 */
#include "engine/core/NiObjectNET.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStringExtraData.h"
#include "engine/core/NiVertWeightsExtraData.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

// The saved bytes of one object without the header and the top-level list.
std::vector<uint8_t> RecordOf(NiObject* root)
{
    const std::vector<uint8_t> file = SaveToBytes({root});
    // Measured from a header built for one object, so the cut follows the builder and not a fixed
    // number.
    const size_t head = NifBytes().Header(1).bytes.size();
    // The 8 bytes taken off the end fit a top-level list with a single root, which is what was
    // saved above.
    return std::vector<uint8_t>(file.begin() + head, file.end() - 8);
}

// Saves the object and loads it into a stream that is gone on return. The returned pointer holds
// its own reference, so the loaded object outlives the stream. A failed read is reported with the
// stream's error text but does not stop the function.
NiRefPtr<NiObject> Reload(NiObject* root)
{
    NiStream stream;
    const std::vector<uint8_t> bytes = SaveToBytes({root});
    EXPECT_TRUE(stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size()))) << NiStream::LastErrorText();
    return stream.TopLevelAt(0);
}

std::vector<std::string> Lines(const NiObject& object)
{
    NiDebugStrings lines(8, 8);
    object.CollectDebugStrings(lines);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < lines.EndIndex(); ++i) {
        // Copied into a string here, because FreeDebugStrings below releases the lines.
        out.emplace_back(lines.At(i));
    }
    FreeDebugStrings(lines);
    return out;
}

// The text printed for %p differs between C libraries, so an expected pointer line is formatted at
// run time.
std::string Pointer(const char* name, const void* p)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s = %p", name, p);
    return text;
}

class NiObjectNETTest : public ::testing::Test {
protected:
    void SetUp() override { NiRegisterCoreClasses(); }
    void TearDown() override { NiObjectNET::NameCopyMode = 0; }
};

}  // namespace

TEST_F(NiObjectNETTest, NamesAreOwnedCopies)
{
    char text[] = "board";
    TestNamed named;
    named.AssignName(text);
    // Had the name pointed into this buffer, it would now read "Board".
    text[0] = 'B';
    EXPECT_STREQ(named.Name(), "board");
    // Null removes the name, and Name() then gives null, not an empty string.
    named.AssignName(nullptr);
    EXPECT_EQ(named.Name(), nullptr);
}

TEST_F(NiObjectNETTest, CopiesAreNamedByTheNameCopyMode)
{
    struct Case {
        uint32_t mode;
        const char* source;
        const char* expected;
    };
    // Mode 0 leaves the copy unnamed, 1 keeps the name and 2 appends '$', so "a" becomes "a$". A
    // missing name stays missing in mode 2, and 7, a mode without a meaning of its own here, acts
    // like 0.
    const Case cases[] = {
        {0, "a", nullptr}, {1, "a", "a"}, {2, "a", "a$"}, {2, nullptr, nullptr}, {7, "a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        NiObjectNET::NameCopyMode = c.mode;
        NiRefPtr<TestNamed> source = new TestNamed(c.source);
        NiRefPtr<NiObject> copy = source->Duplicate();
        const auto* named = NiKindCast<TestNamed>(copy.Get());
        ASSERT_NE(named, nullptr);
        ASSERT_NE(named, source.Get());
        if (c.expected == nullptr) {
            EXPECT_EQ(named->Name(), nullptr);
        } else {
            EXPECT_STREQ(named->Name(), c.expected);
        }
    }
}

TEST_F(NiObjectNETTest, ADuplicateHoldsCopiesOfTheExtraDataInTheReverseOrder)
{
    NiRefPtr<TestNamed> source = new TestNamed("s");
    auto* a = new NiStringExtraData("A");
    auto* b = new NiVertWeightsExtraData;
    const float w[] = {1.5f};
    b->SetWeights(1, w);
    a->SetNext(b);
    // Only the head is handed over; b comes along through the link set above, so the source's
    // chain is the text, then the weights.
    source->ReplaceExtraData(a);

    const uint32_t before = NiRefObject::LiveObjectCount();
    NiRefPtr<NiObject> copy = source->Duplicate();
    // The copy and its two extra data; the copies made along the way are gone.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 3);
    const auto* named = NiKindCast<TestNamed>(copy.Get());
    ASSERT_NE(named, nullptr);
    // The source starts with the text and the copy with the weights, which is the reversed order.
    const auto* first = NiKindCast<NiVertWeightsExtraData>(named->ExtraDataHead());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, b);
    EXPECT_EQ(first->Weights()[0], 1.5f);
    const auto* second = NiKindCast<NiStringExtraData>(first->Next());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, a);
    EXPECT_STREQ(second->String(), "A");
    EXPECT_EQ(second->Next(), nullptr);
    // The source keeps its own chain.
    EXPECT_EQ(source->ExtraDataHead(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(b->Next(), nullptr);
}

TEST_F(NiObjectNETTest, DroppingTheMiddleControllerRelinksTheOthersAndReleasesIt)
{
    NiRefPtr<TestNamed> owner = new TestNamed;
    auto* third = new TestController;
    auto* second = new TestController;
    auto* first = new TestController;
    // Each push goes to the front, so pushing third, second and first leaves the chain first,
    // second, third.
    owner->PushController(third);
    owner->PushController(second);
    owner->PushController(first);
    ASSERT_EQ(NiTimeController::ChainLength(owner->ControllerHead()), 3u);
    EXPECT_EQ(owner->ControllerHead(), first);

    owner->PushController(second);  // already listed: nothing changes
    EXPECT_EQ(NiTimeController::ChainLength(owner->ControllerHead()), 3u);
    owner->PushController(nullptr);

    TestController stranger;
    owner->DropController(&stranger);  // not in the chain
    owner->DropController(nullptr);
    EXPECT_EQ(NiTimeController::ChainLength(owner->ControllerHead()), 3u);

    const uint32_t before = NiRefObject::LiveObjectCount();
    // The chain holds the last reference to second, so this call destroys it and the raw pointer
    // must not be used afterwards.
    owner->DropController(second);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before - 1);
    EXPECT_EQ(owner->ControllerHead(), first);
    EXPECT_EQ(first->Next(), third);
    EXPECT_EQ(third->Next(), nullptr);

    // Keeps first alive through the drop, so that its link and its count can still be read;
    // without this it would be destroyed as second was.
    NiRefPtr<TestController> kept = first;
    owner->DropController(first);
    EXPECT_EQ(owner->ControllerHead(), third);
    // The link of a dropped controller is cleared, so it no longer reaches into the chain it left.
    EXPECT_EQ(kept->Next(), nullptr);
    EXPECT_EQ(kept->RefCount(), 1u);
}

TEST_F(NiObjectNETTest, ADestroyedTargetLeavesNoPointerInAControllerHeldElsewhere)
{
    NiRefPtr<TestController> held = new TestController;
    {
        NiRefPtr<TestNamed> owner = new TestNamed;
        // Binding does not keep the target alive: owner is destroyed at the closing brace while
        // the controller lives on, and Target() must then give null, not a stale address.
        held->BindTarget(owner.Get());
        EXPECT_EQ(held->Target(), owner.Get());
    }
    EXPECT_EQ(held->Target(), nullptr);
}

TEST_F(NiObjectNETTest, ExtraDataRecords)
{
    // The link value written when there is no object to link to.
    const uint32_t none = 0xFFFFFFFFu;
    NiRefPtr<NiStringExtraData> abc = new NiStringExtraData("abc");
    NiRefPtr<NiStringExtraData> empty = new NiStringExtraData(nullptr);
    NiRefPtr<NiExtraData> plain = new NiExtraData;
    NiRefPtr<NiExtraData> five = new NiExtraData;
    // Five raw bytes; the terminating zero of the literal is not part of the data.
    five->SetData(5, "hello");
    NiRefPtr<NiVertWeightsExtraData> noWeights = new NiVertWeightsExtraData;
    NiRefPtr<NiVertWeightsExtraData> weights = new NiVertWeightsExtraData;
    const float w[] = {0.25f, -1.0f};
    weights->SetWeights(2, w);
    // The size of a text is 4 bytes of length plus its characters, so "abc" gives 4 + 3 = 7. A
    // null text counts as 0, without the 4.
    EXPECT_EQ(abc->Size(), 7u);
    EXPECT_EQ(empty->Size(), 0u);

    struct Case {
        const char* what;
        NiObject* object;
        NifBytes record;
    };
    // A null text still writes a zero length after its zero size. The weights leave the size at 0
    // and write a 16-bit count of their own, followed by the floats.
    const Case cases[] = {
        {"text abc", abc.Get(), NifBytes().Str("NiStringExtraData").U32(none).U32(7).Str("abc")},
        {"null text", empty.Get(), NifBytes().Str("NiStringExtraData").U32(none).U32(0).U32(0)},
        {"plain, size 0", plain.Get(), NifBytes().Str("NiExtraData").U32(none).U32(0)},
        {"plain, size 5", five.Get(), NifBytes().Str("NiExtraData").U32(none).U32(5).Raw("hello")},
        {"no weights", noWeights.Get(), NifBytes().Str("NiVertWeightsExtraData").U32(none).U32(0).U16(0)},
        {"two weights", weights.Get(),
         NifBytes().Str("NiVertWeightsExtraData").U32(none).U32(0).U16(2).F32(0.25f).F32(-1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecordOf(c.object), c.record.bytes);
        NiRefPtr<NiObject> back = Reload(c.object);
        ASSERT_TRUE(back);
        // Asked in both directions, because the object on the left decides which comparison runs.
        EXPECT_TRUE(back->IsSameAs(c.object));
        EXPECT_TRUE(c.object->IsSameAs(back.Get()));
    }
    // Content that was absent must load as null, not as an empty buffer. Each reloaded object
    // lives until the end of its statement, so the pointer is compared in time.
    EXPECT_EQ(NiKindCast<NiStringExtraData>(Reload(empty.Get()).Get())->String(), nullptr);
    EXPECT_EQ(NiKindCast<NiExtraData>(Reload(plain.Get()).Get())->Data(), nullptr);
    EXPECT_EQ(NiKindCast<NiVertWeightsExtraData>(Reload(noWeights.Get()).Get())->Weights(), nullptr);
}

TEST_F(NiObjectNETTest, SamenessComparesNamesChainsAndMembers)
{
    auto build = [](const char* name, const char* text, float frequency) {
        NiRefPtr<TestNamed> n = new TestNamed(name);
        if (text != nullptr) {
            n->ReplaceExtraData(new NiStringExtraData(text));
        }
        auto* c = new TestController;
        c->SetFrequency(frequency);
        // Binding also puts the controller into the target's chain, and that chain keeps it alive
        // once build returns.
        c->BindTarget(n.Get());
        return n;
    };
    // Each unequal variant differs from base in one thing: the name, a missing name, the text, no
    // extra data at all, or the controller's frequency.
    NiRefPtr<TestNamed> base = build("n", "t", 1.0f);
    EXPECT_TRUE(base->IsSameAs(build("n", "t", 1.0f).Get()));
    EXPECT_FALSE(base->IsSameAs(build("m", "t", 1.0f).Get()));
    EXPECT_FALSE(base->IsSameAs(build(nullptr, "t", 1.0f).Get()));
    EXPECT_FALSE(base->IsSameAs(build("n", "u", 1.0f).Get()));
    EXPECT_FALSE(base->IsSameAs(build("n", nullptr, 1.0f).Get()));  // shorter chain
    EXPECT_FALSE(base->IsSameAs(build("n", "t", 2.0f).Get()));
    EXPECT_FALSE(base->IsSameAs(nullptr));

    // A text compares only with another text, whatever the sizes.
    NiRefPtr<NiStringExtraData> text = new NiStringExtraData("abc");
    NiRefPtr<NiExtraData> plain = new NiExtraData;
    // The same size as the text "abc", 4 + 3, so a difference in size cannot be what makes the two
    // unequal.
    plain->SetSize(7);
    EXPECT_FALSE(text->IsSameAs(plain.Get()));
    EXPECT_FALSE(plain->IsSameAs(text.Get()));
    EXPECT_FALSE(text->IsSameAs(base.Get()));
}

TEST_F(NiObjectNETTest, DebugStringsListTheObjectThenItsExtraDataThenItsControllers)
{
    NiRefPtr<TestNamed> named = new TestNamed("gem");
    named->ReplaceExtraData(new NiStringExtraData("red"));
    auto* c = new TestController;
    c->BindTarget(named.Get());
    // The reference count is 1 although the controller points back at the object, since that
    // pointer is not counted. The size 7 is again 4 + 3, for "red". The low and high key times of
    // a fresh controller lie at opposite ends of the float range, low at the largest value and
    // high at the smallest.
    const std::vector<std::string> expected = {
        "--- NiObject ---",
        Pointer("this", named.Get()),
        "m_uiRefCount = 1",
        "--- NiObjectNET ---",
        "m_pName = gem",
        "--- NiExtraData ---",
        "m_uiSize = 7",
        "--- NiStringExtraData ---",
        "m_pString = red",
        "--- NiTimeController ---",
        "m_fFrequency = 1",
        "m_fPhase = 0",
        "m_fLoKeyTime = 3.40282e+38",
        "m_fHiKeyTime = -3.40282e+38",
        "m_fStartTime = -3.40282e+38",
        "m_fLastTime = -3.40282e+38",
        Pointer("m_pTarget", named.Get()),
        "anim type = APP_TIME",
        "cycle type = CLAMP",
    };
    EXPECT_EQ(Lines(*named), expected);
}

TEST_F(NiObjectNETTest, ALongChainIsReleasedWithoutDeepRecursion)
{
    const uint32_t before = NiRefObject::LiveObjectCount();
    {
        NiRefPtr<TestNamed> owner = new TestNamed;
        NiRefPtr<NiExtraData> head;
        NiRefPtr<TestController> controllers;
        for (int i = 0; i < 300000; ++i) {
            NiRefPtr<NiExtraData> e = new NiExtraData;
            // The new element takes a reference to the old head before head moves on to it, so no
            // part of the chain is ever without a holder. A destructor that released its successor
            // by nested calls would go 300000 calls deep at the end.
            e->SetNext(head.Get());
            head = e;
            NiRefPtr<TestController> c = new TestController;
            c->SetNext(controllers.Get());
            controllers = c;
        }
        owner->ReplaceExtraData(head.Get());
        auto* top = new TestController;
        owner->PushController(top);
        // top already belongs to the owner, so linking the long chain behind it gives the owner
        // 300001 controllers.
        top->SetNext(controllers.Get());
        // From here on the owner alone holds both chains, and its end at the closing brace
        // releases them.
        head = nullptr;
        controllers = nullptr;
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}
