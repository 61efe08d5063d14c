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

// Room for `more` elements in an array that a local edit grows by a few
// elements at a time (points put into faces, edges split): an eighth more
// than needed rather than double, so that a cut on a mesh of a million faces
// does not double every one of its arrays.
template <class T> void reserveSlack(std::vector<T>& v, std::size_t more)
{
    const std::size_t need = v.size() + more;
    if (v.capacity() < need)
        v.reserve(need + std::max<std::size_t>(need / 8, 64));
}

// A copy of from in to, with room for an eighth more elements: a mesh is
// copied to be edited, and its first edit would otherwise move every array
// it grows into fresh memory, touching the whole mesh a second time. The
// room is reserved, not written, so the memory stays untouched until used.
template <class T> void assignWithSlack(std::vector<T>& to, const std::vector<T>& from)
{
    to.clear();
    to.reserve(from.size() + from.size() / 8);
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace VYR::MESH
