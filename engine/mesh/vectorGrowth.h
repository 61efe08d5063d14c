// Growing the mesh arrays by a few elements at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace VYR::MESH {

// Room for `more` elements, growing geometrically: reserving the exact size
// on every append would copy the array each time.
template <class T> void reserveMore(std::vector<T>& v, std::size_t more)
{
    const std::size_t need = v.size() + more;
    if (v.capacity() < need)
        v.reserve(std::max(need, 2 * v.capacity()));
}

} // namespace VYR::MESH
