/*
 * Checks the conversions between Windows-1252 and UTF-8 in both directions, and what becomes of
 * text that has no Windows-1252 form or is malformed.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

using namespace plat::win;

TEST(Codepage, windows1252RoundTripsThroughUtf8)
{
    std::string all;
    // Leaves out zero and the five bytes Windows-1252 does not define; the other 250 must survive.
    for (int b = 1; b < 256; ++b)
        if (b < 0x80 || b >= 0xA0 || (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D))
            all.push_back(static_cast<char>(b));
    EXPECT_EQ(cp1252FromUtf8(utf8FromCp1252(all)), all);
    EXPECT_EQ(utf8FromCp1252("\x80\xE0"), "\xE2\x82\xAC\xC3\xA0");
}

TEST(Codepage, unmappableAndMalformedTextIsReplaced)
{
    EXPECT_EQ(cp1252FromUtf8("x\xE4\xB8\xADy"), "x?y");
    EXPECT_EQ(cp1252FromUtf8("x\xE4\xB8\xADy", 0), "xy");
    EXPECT_EQ(cp1252FromUtf8("\xC3"), "?"); // truncated sequence
    EXPECT_EQ(cp1252FromUtf8("\xFF"
                             "a"),
        "?a"); // invalid lead byte
}
