/*
 * Exercises the base object: reference counting, type records, comparison, debug text and, above
 * all, the copying of object graphs. Duplicate works in two passes. MakeCopy goes down the owned
 * children and records a pair of source and copy for each node, then FixUpCopy walks the source
 * again and uses those pairs to redirect plain pointers. The pairs can be looked up only while
 * Duplicate runs. The small classes below cover the cases this has to handle: owned, pointed at,
 * shared, and recorded twice.
 */
#include "engine/core/NiObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NiPtrArray.h"

namespace {

// Raised by the TestNode destructor, and so by TestLeaf too. A test that reads it sets it to 0
// first, because other tests destroy nodes as well.
int g_iDestroyed = 0;

// A small node: owned children (copied), a plain back pointer (fixed up to its
// copy when the target was copied too) and a reference to a shared object.
class TestNode : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    explicit TestNode(int v = 0) : value(v) {}
    ~TestNode() override { ++g_iDestroyed; }

    NiObject* MakeCopy() override
    {
        auto* copy = new TestNode;
        CopyMembers(copy);
        return copy;
    }
    // Runs on the source, not on the copy: the copy is looked up under this. A target outside the
    // copied graph has no pair, so the copy keeps the pointer CopyMembers gave it.
    void FixUpCopy() override
    {
        auto* copy = static_cast<TestNode*>(FindCopy(this));
        if (copy != nullptr && target != nullptr) {
            if (NiObject* t = FindCopy(target)) {
                copy->target = static_cast<TestNode*>(t);
            }
        }
        for (uint32_t i = 0; i < children.EndIndex(); ++i) {
            if (TestNode* child = children.At(i)) {
                // The walk follows the source's children, because the pairs are found by source
                // object; the copies would find nothing.
                child->FixUpCopy();
            }
        }
    }
    // The base comparison comes first because it refuses null and objects of another class, which
    // is what makes the cast below valid. Only value is compared beyond that; children, target and
    // shared are left out.
    bool IsSameAs(const NiObject* other) const override
    {
        if (!NiObject::IsSameAs(other)) {
            return false;
        }
        return static_cast<const TestNode*>(other)->value == value;
    }

    void Add(TestNode* child) { children.Append(child); }

    int value;
    // Counted, so a child lives as long as its parent or another holder does.
    NiRefPtrArray<TestNode> children{1, 1};
    // Not counted: two nodes that point at each other through target cannot keep one another
    // alive.
    TestNode* target = nullptr;
    // Carried over through MakeCopy, so the object's own class decides whether the copy shares it
    // or gets a new one.
    NiRefPtr<NiObject> shared;

protected:
    // The part of copying common to TestNode and TestLeaf; the caller only creates an object of
    // the right class.
    void CopyMembers(TestNode* copy)
    {
        // FixUpCopy depends on this pair. Without it, pointers to this node inside the copied
        // graph would go on pointing at the source.
        RecordCopyPair(this, copy);
        copy->value = value;
        // Still the source's target at this point; the second pass replaces it if the target was
        // copied too.
        copy->target = target;
        if (shared) {
            // TestShared inherits a MakeCopy that gives back the object itself, so for it this
            // line only adds a reference.
            copy->shared = shared->MakeCopy();
        }
        for (uint32_t i = 0; i < children.EndIndex(); ++i) {
            if (TestNode* child = children.At(i)) {
                // Stored under the same index so that gaps survive: children in slots 0 and 3 give
                // a copy with end index 4 and a count of 2.
                copy->children.StoreAtGrowing(i, static_cast<TestNode*>(child->MakeCopy()));
            }
        }
    }
};
NI_IMPLEMENT_TYPE_RECORD(TestNode, NiObject)

class TestLeaf : public TestNode {
    NI_DECLARE_TYPE_RECORD
public:
    // Needed although no member is added: with the inherited version the copy of a leaf would be a
    // plain TestNode.
    NiObject* MakeCopy() override
    {
        auto* copy = new TestLeaf;
        CopyMembers(copy);
        return copy;
    }
};
NI_IMPLEMENT_TYPE_RECORD(TestLeaf, TestNode)

// No MakeCopy of its own: shared by copies, never copied.
class TestShared : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    int value = 0;
};
NI_IMPLEMENT_TYPE_RECORD(TestShared, NiObject)

// Records two copies for itself; the second must win.
class TestRecorder : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    NiObject* MakeCopy() override
    {
        // Held by the member, so the first recorded copy is still alive when the real one is
        // created and the two cannot share an address.
        decoy = new TestShared;
        auto* copy = new TestRecorder;
        RecordCopyPair(this, decoy.Get());
        RecordCopyPair(this, copy);
        return copy;
    }
    // The pairs still exist in this pass, so the result of the lookup is kept for the test to read
    // after Duplicate has returned.
    void FixUpCopy() override { found = FindCopy(this); }
    NiRefPtr<TestShared> decoy;
    NiObject* found = nullptr;
};
NI_IMPLEMENT_TYPE_RECORD(TestRecorder, NiObject)

std::string Take(char* text)
{
    std::string s = text != nullptr ? text : "(null)";
    delete[] text;
    return s;
}

}  // namespace

TEST(NiObjectTest, LastHolderDestroysOnceAndLiveCountReturns)
{
    const uint32_t before = NiRefObject::LiveObjectCount();
    g_iDestroyed = 0;
    {
        NiRefPtr<TestNode> root = new TestNode(1);
        EXPECT_EQ(root->RefCount(), 1u);
        root->Add(new TestNode(2));
        root->Add(new TestLeaf);
        root->children.At(0)->Add(new TestNode(3));
        // The root, its two children and one grandchild.
        EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 4);
        {
            NiRefPtr<TestNode> second = root;
            NiRefPtr<TestNode> child = root->children.At(1);
            EXPECT_EQ(root->RefCount(), 2u);
            EXPECT_EQ(child->RefCount(), 2u);
        }
        EXPECT_EQ(root->RefCount(), 1u);
        EXPECT_EQ(g_iDestroyed, 0);
    }
    // The child arrays held the only references to the other three nodes, so all four go with the
    // root.
    EXPECT_EQ(g_iDestroyed, 4);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

TEST(NiObjectTest, DropReferenceReturnsTheNewCount)
{
    const uint32_t before = NiRefObject::LiveObjectCount();
    // A new object starts with a count of 0, so two AddReference calls make 2. The first drop
    // returns 1 and the second returns 0 and destroys the node, which must not be touched after
    // that.
    auto* node = new TestNode;
    node->AddReference();
    node->AddReference();
    EXPECT_EQ(node->DropReference(), 1u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 1);
    EXPECT_EQ(node->DropReference(), 0u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

TEST(NiObjectTest, RefPtrOperationsKeepOneReferencePerHolder)
{
    NiRefPtr<TestNode> a = new TestNode(1);
    NiRefPtr<TestNode> b = new TestNode(2);
    TestNode* first = a.Get();
    TestNode* second = b.Get();
    a.AssignRaw(first);  // the same object: nothing changes
    EXPECT_EQ(first->RefCount(), 1u);
    NiRefPtr<TestNode> c = a.Copy();
    EXPECT_EQ(first->RefCount(), 2u);
    // c gives up its reference to the first node and takes one to the second, so the counts go
    // from 2 and 1 to 1 and 2.
    c.Assign(b);
    EXPECT_EQ(first->RefCount(), 1u);
    EXPECT_EQ(second->RefCount(), 2u);
    // A move hands the reference over: the count stays at 2 and c is left empty.
    NiRefPtr<TestNode> moved = std::move(c);
    EXPECT_EQ(second->RefCount(), 2u);
    EXPECT_FALSE(c);
    NiRefPtr<NiObject> base = moved;  // derived to base
    EXPECT_EQ(second->RefCount(), 3u);
    // An object held only by its own child survives being assigned over it.
    NiRefPtr<TestNode> holder = new TestNode(3);
    holder->Add(new TestNode(4));
    // Node 4 is held only by the array inside node 3. Its new reference has to be taken before
    // node 3 is released, or it would be destroyed together with its parent.
    holder = holder->children.At(0);
    EXPECT_EQ(holder->value, 4);
    EXPECT_EQ(holder->RefCount(), 1u);
}

TEST(NiObjectTest, TypeRecordsAndIsKindOf)
{
    // Objects on the stack will do, since nothing here takes a reference; dropping a last
    // reference would try to delete them.
    TestLeaf leaf;
    TestShared shared;
    struct Case {
        const NiObject* object;
        const NiTypeRecord* record;
        bool kindOf;
        bool exactly;
    };
    // The kindOf column follows the base classes, so a leaf is also a TestNode and an NiObject.
    // The exactly column accepts nothing but the object's own class.
    const Case cases[] = {
        {&leaf, &TestLeaf::TypeRecord(), true, true},
        {&leaf, &TestNode::TypeRecord(), true, false},
        {&leaf, &NiObject::TypeRecord(), true, false},
        {&leaf, &TestShared::TypeRecord(), false, false},
        {&shared, &TestNode::TypeRecord(), false, false},
        {&shared, &TestShared::TypeRecord(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->GetTypeRecord()->ClassName() + std::string(" vs ") + c.record->ClassName());
        EXPECT_EQ(c.object->InheritsFrom(*c.record), c.kindOf);
        EXPECT_EQ(c.object->IsExactly(*c.record), c.exactly);
    }
    EXPECT_STREQ(leaf.GetTypeRecord()->ClassName(), "TestLeaf");
    EXPECT_EQ(TestLeaf::TypeRecord().Base(), &TestNode::TypeRecord());
    EXPECT_EQ(TestNode::TypeRecord().Base(), &NiObject::TypeRecord());
    EXPECT_EQ(NiObject::TypeRecord().Base(), nullptr);
    // Cast to the base first, so that the record of the object decides and not the type the
    // compiler knows. An object of another class and a null pointer both give null.
    EXPECT_EQ(NiKindCast<TestNode>(static_cast<NiObject*>(&leaf)), &leaf);
    EXPECT_EQ(NiKindCast<TestNode>(static_cast<NiObject*>(&shared)), nullptr);
    EXPECT_EQ(NiKindCast<TestNode>(static_cast<NiObject*>(nullptr)), nullptr);
}

TEST(NiObjectTest, IsSameAsComparesClassesFirst)
{
    TestNode node(5);
    TestLeaf leaf;
    leaf.value = 5;
    TestNode same(5);
    TestNode other(6);
    EXPECT_FALSE(node.IsSameAs(nullptr));
    EXPECT_FALSE(node.IsSameAs(&leaf));  // all members agree, the classes do not
    EXPECT_TRUE(node.IsSameAs(&same));
    EXPECT_FALSE(node.IsSameAs(&other));
}

TEST(NiObjectTest, DuplicateCopiesTheGraphAndFixesUpPointersThroughTheCopyMap)
{
    NiRefPtr<TestNode> root = new TestNode(1);
    NiRefPtr<TestNode> outside = new TestNode(99);
    auto* a = new TestNode(2);
    auto* b = new TestLeaf;
    b->value = 3;
    root->Add(a);
    root->children.StoreAtGrowing(3, b);  // slots 1 and 2 stay empty
    b->target = a;                        // inside the copied graph
    a->target = outside.Get();            // outside it
    NiRefPtr<TestShared> shared = new TestShared;
    a->shared = shared.Get();

    const uint32_t before = NiRefObject::LiveObjectCount();
    NiRefPtr<NiObject> copy = root->Duplicate();
    // Three new objects: the copies of root, a and b. The outside node is only pointed at, and the
    // shared object hands back itself.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 3);
    ASSERT_NE(copy.Get(), root.Get());
    auto* rootCopy = NiKindCast<TestNode>(copy.Get());
    ASSERT_NE(rootCopy, nullptr);
    EXPECT_TRUE(rootCopy->IsExactly(TestNode::TypeRecord()));
    EXPECT_EQ(rootCopy->value, 1);
    EXPECT_EQ(rootCopy->children.EndIndex(), 4u);
    EXPECT_EQ(rootCopy->children.Count(), 2u);
    TestNode* aCopy = rootCopy->children.At(0);
    TestNode* bCopy = rootCopy->children.At(3);
    ASSERT_NE(aCopy, nullptr);
    ASSERT_NE(bCopy, nullptr);
    EXPECT_NE(aCopy, a);
    EXPECT_TRUE(bCopy->IsExactly(TestLeaf::TypeRecord()));
    EXPECT_EQ(bCopy->target, aCopy);          // re-linked to the copy
    EXPECT_EQ(aCopy->target, outside.Get());  // no copy: still the source's target
    EXPECT_EQ(aCopy->shared.Get(), shared.Get());
    // Held by the test, by a and by the copy of a.
    EXPECT_EQ(shared->RefCount(), 3u);
    // Outside Duplicate there is no copy map.
    EXPECT_EQ(NiObject::FindCopy(root.Get()), nullptr);
    copy = nullptr;
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

TEST(NiObjectTest, DuplicateOfAClassWithoutMakeCopyReturnsTheSourceItself)
{
    NiRefPtr<TestShared> shared = new TestShared;
    const uint32_t before = NiRefObject::LiveObjectCount();
    NiRefPtr<NiObject> copy = shared->Duplicate();
    // No new object is made; the result is one more reference to the source, which brings its
    // count to 2.
    EXPECT_EQ(copy.Get(), shared.Get());
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
    EXPECT_EQ(shared->RefCount(), 2u);
}

TEST(NiObjectTest, ASecondCopyPairForTheSameSourceReplacesTheFirst)
{
    NiRefPtr<TestRecorder> source = new TestRecorder;
    NiRefPtr<NiObject> copy = source->Duplicate();
    EXPECT_EQ(source->found, copy.Get());
    NiObject::RecordCopyPair(source.Get(), source.Get());  // no map: ignored
    EXPECT_EQ(NiObject::FindCopy(source.Get()), nullptr);
}

TEST(NiObjectTest, DebugFormatters)
{
    char pointer[64];
    int marker = 0;
    std::snprintf(pointer, sizeof(pointer), "p = %p", static_cast<void*>(&marker));
    struct Case {
        char* text;
        std::string expected;
    };
    // With 200 characters, this name shows whether a formatter cuts its text to a short buffer.
    const std::string longName(200, 'n');
    // Each text is allocated while the table is built and freed by Take in the loop, so the table
    // can be walked only once. Floats come out with six significant digits: -1.17549435e-38 is
    // printed as -1.17549e-38.
    Case cases[] = {
        {MakeDebugHeader("NiNode"), "--- NiNode ---"},
        {MakeDebugBool("m_bVisual", true), "m_bVisual = true"},
        {MakeDebugBool("m_bVisual", false), "m_bVisual = false"},
        {MakeDebugUChar("c", 255), "c = 255"},
        {MakeDebugShort("s", -32768), "s = -32768"},
        {MakeDebugUShort("u", 65535), "u = 65535"},
        {MakeDebugInt("i", INT32_MIN), "i = -2147483648"},
        {MakeDebugUInt("n", 4294967295u), "n = 4294967295"},
        {MakeDebugFloat("f", 0.5f), "f = 0.5"},
        {MakeDebugFloat(longName.c_str(), -1.17549435e-38f), longName + " = -1.17549e-38"},
        {MakeDebugFloat("big", 1e20f), "big = 1e+20"},
        {MakeDebugPointer("p", &marker), pointer},
        {MakeDebugString("name", "abc"), "name = abc"},
        {MakeDebugString("name", nullptr), "name = NULL"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Take(c.text), c.expected);
    }
}

TEST(NiObjectTest, ObjectDebugStringsNameNiObjectThenThisAndTheCount)
{
    NiRefPtr<TestLeaf> leaf = new TestLeaf;
    NiDebugStrings lines(4, 4);
    leaf->CollectDebugStrings(lines);
    // TestLeaf and TestNode add no lines of their own, so only the three of NiObject appear.
    ASSERT_EQ(lines.EndIndex(), 3u);
    char self[64];
    std::snprintf(self, sizeof(self), "this = %p", static_cast<const void*>(leaf.Get()));
    EXPECT_STREQ(lines.At(0), "--- NiObject ---");
    EXPECT_STREQ(lines.At(1), self);
    EXPECT_STREQ(lines.At(2), "m_uiRefCount = 1");
    // Releases the texts and also empties the array, so the lines read above are no longer valid.
    FreeDebugStrings(lines);
    EXPECT_EQ(lines.EndIndex(), 0u);
}
