#include "platform/base/Crc32.h"

#include <gtest/gtest.h>

#include <string>

// The standard check value, empty input, and blocks chained in any split give the
// CRC of the whole.
TEST(Crc32, CheckValueAndChaining) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc32(text.data(), text.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    std::string long_(1000, '\0');
    for (size_t i = 0; i < long_.size(); ++i)
        long_[i] = static_cast<char>(i * 37 + 11);
    const std::uint32_t whole = Crc32(long_.data(), long_.size());
    for (size_t cut : {0, 1, 7, 8, 9, 500, 999, 1000})
        EXPECT_EQ(Crc32(long_.data() + cut, long_.size() - cut, Crc32(long_.data(), cut)), whole)
            << cut;
}
