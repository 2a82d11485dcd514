// The blocks that expression and statement nodes live in: distinct, aligned
// and intact however many are made, reused once given back, also across
// threads; sizes beyond the blocks' come from the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "gameplay/script/ScriptExpression.h"
#include "gameplay/script/ScriptStatement.h"

namespace {

class NodeMemorySizes : public ::testing::TestWithParam<size_t> {};

// Enough blocks to fill several slabs; each filled with its own byte, then
// checked after all were made, so that no two overlap.
TEST_P(NodeMemorySizes, BlocksAreDistinctAlignedAndIntact)
{
    const size_t size = GetParam();
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 5000; ++i) {
        auto* block = static_cast<uint8_t*>(ScriptNodeMemory::Allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, i & 0xFF, size);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint8_t* block = blocks[i];
        EXPECT_TRUE(std::all_of(block, block + size, [i](uint8_t b) { return b == (i & 0xFF); })) << i;
    }
    for (uint8_t* block : blocks) {
        ScriptNodeMemory::Release(block, size);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, NodeMemorySizes, ::testing::Values(1, 16, 17, 24, 32, 64, 100, 128, 129, 1000));

TEST(ScriptNodeMemory, ABlockGivenBackIsTheNextOfItsSize)
{
    void* first = ScriptNodeMemory::Allocate(40);
    ScriptNodeMemory::Release(first, 40);
    void* again = ScriptNodeMemory::Allocate(48);  // the same block size
    EXPECT_EQ(again, first);
    ScriptNodeMemory::Release(again, 48);
}

TEST(ScriptNodeMemory, NodesAreMadeInTheBlocks)
{
    auto* expression = new ScriptExpression(108, 2.5f);
    delete expression;
    const auto reused = std::make_unique<ScriptExpression>(109);
    EXPECT_EQ(reused.get(), expression);
    EXPECT_EQ(reused->GetCode(), 109);

    auto* statement = new ScriptStatement(4, 7, BUtlString("text"));
    delete statement;
    const auto again = std::make_unique<ScriptStatement>(5);
    EXPECT_EQ(again.get(), statement);
    EXPECT_EQ(again->GetKind(), 5);
    EXPECT_STREQ(again->GetText().CStr(), "");
}

// A tree made on one thread may be deleted on another, which then makes its
// own nodes in the blocks it got back.
TEST(ScriptNodeMemory, NodesMoveBetweenThreads)
{
    std::vector<std::unique_ptr<ScriptExpression>> trees;
    for (int i = 0; i < 1000; ++i) {
        auto node = std::make_unique<ScriptExpression>(119);
        node->SetChild(0, std::make_unique<ScriptExpression>(108, float(i)));
        node->SetChild(1, std::make_unique<ScriptExpression>(108, 1.0f));
        trees.push_back(std::move(node));
    }
    std::thread other([&trees] {
        trees.clear();
        for (int i = 0; i < 1000; ++i) {
            trees.push_back(std::make_unique<ScriptExpression>(108, float(i)));
        }
    });
    other.join();
    ASSERT_EQ(trees.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(trees[size_t(i)]->GetConstant(), float(i));
    }
    trees.clear();
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer a block given back may not be touched.
TEST(ScriptNodeMemoryDeathTest, ABlockGivenBackIsPoisoned)
{
    auto* block = static_cast<volatile uint8_t*>(ScriptNodeMemory::Allocate(32));
    ScriptNodeMemory::Release(const_cast<uint8_t*>(block), 32);
    EXPECT_DEATH(block[8] = 1, "use-after-poison");
}
#endif

}  // namespace
