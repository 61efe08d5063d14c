#include "engine/system/skin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using VYR::SYSTEM::splashOutline;

// Only pixels of exactly the top-left pixel's colour are cut out: a pixel
// that differs in any one channel shows. Rows lie stride bytes apart.
TEST(SplashOutline, cutsOutExactlyTheTopLeftColour)
{
    const int width = 5, height = 2, stride = 16;
    std::vector<std::uint8_t> bgr(stride * height, 0xEE);
    const std::uint8_t row0[] = {10, 20, 30, 10, 20, 31, 10, 21, 30, 11, 20, 30, 10, 20, 30};
    const std::uint8_t row1[] = {10, 20, 30, 0, 0, 0, 30, 20, 10, 10, 20, 30, 10, 20, 30};
    std::copy(std::begin(row0), std::end(row0), bgr.begin());
    std::copy(std::begin(row1), std::end(row1), bgr.begin() + stride);
    EXPECT_EQ(
        splashOutline(bgr.data(), width, height, stride), (std::vector<std::uint8_t>{0, 1, 1, 1, 0, 0, 1, 1, 0, 0}));
    EXPECT_TRUE(splashOutline(bgr.data(), width, 0, stride).empty());
}
