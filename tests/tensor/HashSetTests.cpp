/*
 * Drives ggml_hash_find, ggml_hash_insert and ggml_hash_contains over a plain array of
 * GGML_GRAPH_HASHTABLE_SIZE pointers, where null marks an empty slot. The keys are made-up
 * addresses, so a test chooses the slot where each probe starts.
 */
#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

using namespace tensor_test;

namespace
{

/** A pointer value with the given slot (never dereferenced). */
ggml_tensor* inSlot(size_t slot, size_t lap) { return reinterpret_cast<ggml_tensor*>(slot + lap * GGML_GRAPH_HASHTABLE_SIZE); }

} // namespace

TEST(HashSet, CollisionsProbeOnAndWrapToTheStart)
{
    std::vector<ggml_tensor*> set(GGML_GRAPH_HASHTABLE_SIZE, nullptr);
    const size_t last = GGML_GRAPH_HASHTABLE_SIZE - 1;
    // The three keys differ by whole multiples of the table size, so each starts probing at the
    // last slot and they end up in last, 0 and 1.
    ggml_tensor* first = inSlot(last, 1);
    ggml_tensor* second = inSlot(last, 2);
    ggml_tensor* third = inSlot(last, 3);
    EXPECT_EQ(ggml_hash_find(set.data(), first), last);
    EXPECT_FALSE(ggml_hash_insert(set.data(), first));
    EXPECT_FALSE(ggml_hash_insert(set.data(), second));
    EXPECT_FALSE(ggml_hash_insert(set.data(), third));
    EXPECT_EQ(set[last], first);
    EXPECT_EQ(set[0], second); // wrapped
    EXPECT_EQ(set[1], third);
    EXPECT_TRUE(ggml_hash_insert(set.data(), second)); // already present
    EXPECT_TRUE(ggml_hash_contains(set.data(), third));
    EXPECT_FALSE(ggml_hash_contains(set.data(), inSlot(last, 4)));
    EXPECT_EQ(ggml_hash_find(set.data(), inSlot(last, 4)), 2u); // the first empty slot on its path
}

TEST(HashSetDeathTest, AFullSetHasNoSlotForANewPointer)
{
    std::vector<ggml_tensor*> set(GGML_GRAPH_HASHTABLE_SIZE, nullptr);
    for (size_t i = 0; i < GGML_GRAPH_HASHTABLE_SIZE; ++i)
        ASSERT_FALSE(ggml_hash_insert(set.data(), inSlot(i, 1)));
    // With no empty slot to stop at, the search for a missing key gives the table size, which is
    // no valid index.
    EXPECT_EQ(ggml_hash_find(set.data(), inSlot(5, 2)), size_t(GGML_GRAPH_HASHTABLE_SIZE));
    EXPECT_FALSE(ggml_hash_contains(set.data(), inSlot(5, 2)));
    EXPECT_TRUE(ggml_hash_contains(set.data(), inSlot(5, 1)));
    EXPECT_DEATH(ggml_hash_insert(set.data(), inSlot(5, 2)), assertionPattern("i < GGML_GRAPH_HASHTABLE_SIZE"));
}
