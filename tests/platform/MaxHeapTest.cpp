// The host allocator's zeroed allocation: zeroed bytes, and null instead of an
// overflowing or empty request.
#include "platform/base/MaxHeap.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(MaxHeap, CallocZeroesAndRefusesOverflow) {
    auto* p = static_cast<std::uint16_t*>(MAX_calloc(64, sizeof(std::uint16_t)));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    MAX_free(p);
    EXPECT_EQ(MAX_calloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(MAX_calloc(0, 8), nullptr);
    MAX_free(nullptr);
}
