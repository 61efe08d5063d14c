// How resource names and types compare: ASCII letters without regard to
// case, and "#n" (decimal digits only) as the numeric id n. Shared by the
// lookup and by tools/resgen, which refuses two entries that compare equal.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat::res {

// "#n" with n made of decimal digits only and fitting in 32 bits.
inline bool numericId(std::string_view s, std::uint64_t& id)
{
    if (s.size() < 2 || s[0] != '#')
        return false;
    id = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        id = id * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (id > 0xFFFFFFFFu)
            return false;
    }
    return true;
}

inline bool sameName(std::string_view a, std::string_view b)
{
    std::uint64_t idA = 0, idB = 0;
    const bool numA = numericId(a, idA), numB = numericId(b, idB);
    if (numA || numB)
        return numA && numB && idA == idB;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace plat::res
