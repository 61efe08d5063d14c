#include "engine/system/naturalOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VYR::SYSTEM::compareNatural;

namespace {

struct naturalCase {
    const char* first;
    const char* second;
    int expected;
};

const naturalCase naturalCases[] = {
    {"", "", 0},
    {"scan 10", "scan 10", 0},
    // Prefixes: decided by the next byte against the end.
    {"ab", "abc", -99},
    {"", "a", -97},
    {"0", "", 48},
    // Number length and digits.
    {"a2", "a10", -1},
    {"a10", "a2", 1},
    {"x12", "x13", -1},
    {"x19", "x21", -1},
    {"scan 010", "scan 9", 1},
    {"scan 9", "scan 10", -1},
    // Leading zeros decide last.
    {"a01", "a1", 1},
    {"007", "7", 2},
    {"7", "007", -2},
    {"x0", "x00", -1},
    // Case decides last; the first case difference wins.
    {"abc", "ABC", 1},
    {"ABC", "abc", -1},
    {"aB", "Ab", 1},
    {"abc", "ABD", -1},
    // A tie-break once set stays: later equal or zero-padded numbers keep it.
    {"A1", "a1", -1},
    {"A01", "a1", -1},
    {"x01y1", "x1y01", 1},
    {"Z", "a", 25},
    {"Upper", "lower", 9},
    // '[' .. '`' compare raw against letters.
    {"a_", "aB", 29},
    {"a_", "ab", -3},
    // A zero run followed by a non-digit.
    {"a0b", "a5", 45},
    {"Mesh 0_x", "Mesh 5_x", 42},
    {"0a", "0A", 32},
    {"xa", "xA", 1},
    // High bytes are negative and sort before the end.
    {"a\xE9", "a", -23},
};

TEST(compareNatural, givesTheExactValueOfEveryCase)
{
    for (const naturalCase& c : naturalCases) {
        EXPECT_EQ(compareNatural(c.first, c.second), c.expected) << '"' << c.first << "\" vs \"" << c.second << '"';
        EXPECT_EQ(compareNatural(c.second, c.first), -c.expected) << '"' << c.second << "\" vs \"" << c.first << '"';
    }
}

TEST(compareNatural, isNotTransitiveAcrossPunctuationAndCase)
{
    EXPECT_LT(compareNatural("D", "_"), 0);
    EXPECT_LT(compareNatural("_", "b"), 0);
    EXPECT_LT(compareNatural("b", "D"), 0);
}

TEST(compareNatural, readsNoByteAfterEitherTerminator)
{
    // Each string sits at the very end of its own heap block, so a read past
    // the NUL is caught by the address sanitizer.
    const std::vector<std::pair<std::string, std::string>> pairs
        = {{"0", "00"}, {"x0", "x00"}, {"a0", "a0b"}, {"9", "10"}, {"", "0"}};
    for (const auto& [x, y] : pairs) {
        std::vector<char> first(x.begin(), x.end());
        first.push_back(0);
        std::vector<char> second(y.begin(), y.end());
        second.push_back(0);
        first.shrink_to_fit();
        second.shrink_to_fit();
        EXPECT_EQ(compareNatural(first.data(), second.data()), -compareNatural(second.data(), first.data()));
        EXPECT_NE(compareNatural(first.data(), second.data()), 0);
    }
}

// Inserting by halving keeps a list ordered even where single comparisons
// are not transitive: the search stays inside the list.
TEST(compareNatural, ordersAListBuiltByHalvingInsertion)
{
    const char* names[] = {"scan 10", "Scan 2", "scan 1", "scan 02", "lower", "Upper", "scan 9"};
    std::vector<std::string> list;
    for (const char* name : names) {
        size_t low = 0;
        size_t high = list.size();
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (compareNatural(list[middle].c_str(), name) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(low), name);
    }
    const std::vector<std::string> expected = {"lower", "scan 1", "Scan 2", "scan 02", "scan 9", "scan 10", "Upper"};
    EXPECT_EQ(list, expected);
}

} // namespace
