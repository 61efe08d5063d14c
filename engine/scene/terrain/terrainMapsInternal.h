// Shared checks of the terrain maps.
#pragma once

#include "engine/system/map.h"

namespace VYR::TERRAIN::MAP::detail {

// Both maps have a level and the same level and sides: a map sized by the
// base map's set(width, height) can share a level with one of another side.
template <class A, class B> bool sameGrid(const SYSTEM::map<A>& a, const SYSTEM::map<B>& b)
{
    return a.getLevel() >= 0 && a.getLevel() == b.getLevel() && a.getWidth() == b.getWidth()
        && a.getHeight() == b.getHeight() && a.getWidth() != 0;
}

} // namespace VYR::TERRAIN::MAP::detail
