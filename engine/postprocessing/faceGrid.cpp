#include "engine/postprocessing/faceGrid.h"

#include "engine/mesh/meshInterface.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cmath>

namespace VYR::MESH::POSTPROCESSING {

namespace {

float diagonalOf(const faceGrid::point& e) { return std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z); }

faceGrid::point extentOf(const faceGrid::box& b) { return b.maximum - b.minimum; }

void grow(faceGrid::box& b, float by)
{
    b.minimum = b.minimum - faceGrid::point(by, by, by);
    b.maximum = b.maximum + faceGrid::point(by, by, by);
}

} // namespace

MATH::axisAlignedBox3<float> faceCornerBox(const meshInterface& mesh)
{
    MATH::axisAlignedBox3<float> b;
    b.setNull();
    for (unsigned f = 0, nf = mesh.fn(); f < nf; ++f)
        for (unsigned k = 0; k < 3; ++k)
            b.add(mesh.vPos(f, k));
    return b;
}

bool hasFiniteCorners(const meshInterface& mesh, unsigned face)
{
    for (unsigned k = 0; k < 3; ++k) {
        const MATH::point3<float>& p = mesh.vPos(face, k);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    return true;
}

MATH::axisAlignedBox3<float> finiteFaceBox(const MATH::axisAlignedBox3<float>& known, const meshInterface& mesh)
{
    auto finite
        = [](const MATH::point3<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    if (finite(known.minimum) && finite(known.maximum))
        return known;
    MATH::axisAlignedBox3<float> b;
    b.setNull();
    for (unsigned f = 0, nf = mesh.fn(); f < nf; ++f)
        if (hasFiniteCorners(mesh, f))
            for (unsigned k = 0; k < 3; ++k)
                b.add(mesh.vPos(f, k));
    return b;
}

void faceGrid::fitCells()
{
    for (int& c : count)
        c = std::max(c, 1);
    // Too many cells: coarsen every axis alike until they fit.
    while (std::uint64_t(count[0]) * std::uint64_t(count[1]) * std::uint64_t(count[2]) > MAX_CELLS)
        for (int& c : count)
            c = std::max(1, int(std::ceil(double(c) / 1.26)));
    cellSize = point(extent.x / float(count[0]), extent.y / float(count[1]), extent.z / float(count[2]));
    table.assign(std::size_t(cellCount()) + 1, 0u);
    links.clear();
    elementCount = 0;
}

void faceGrid::setUp(const box& b, float size)
{
    bounds = b;
    const point e = extentOf(b);
    const float diagonal = diagonalOf(e);
    grow(bounds, diagonal > 0.0f ? diagonal / 100.0f : 1e20f);
    extent = extentOf(bounds);
    const float axes[3] = {e.x, e.y, e.z};
    for (int k = 0; k < 3; ++k) {
        // Counted in 64 bits: a tiny cell size cannot overflow.
        const double c = std::ceil(double(axes[k]) / double(size));
        count[k] = c > double(MAX_CELLS) ? int(MAX_CELLS) : c > 0 ? int(c) : 0;
    }
    fitCells();
}

void faceGrid::bestDimensions(std::size_t n, const point& e, int out[3])
{
    const double cells = double(std::max<std::size_t>(n, 1));
    const double eps = 0.0001 * diagonalOf(e);
    const double s[3] = {e.x, e.y, e.z};
    out[0] = out[1] = out[2] = 1;
    int axes[3], used = 0;
    for (int k = 0; k < 3; ++k)
        if (s[k] > eps)
            axes[used++] = k;
    auto clampCount = [](double v) { return v > double(MAX_CELLS) ? int(MAX_CELLS) : int(v); };
    if (used == 3) {
        const double k = std::cbrt(cells / (s[0] * s[1] * s[2]));
        for (int i = 0; i < 3; ++i)
            out[i] = clampCount(s[i] * k);
    } else if (used == 2) {
        const int a = axes[0], b = axes[1];
        out[a] = clampCount(std::sqrt(cells * s[a] / s[b]));
        out[b] = clampCount(std::sqrt(cells * s[b] / s[a]));
    } else if (used == 1)
        out[axes[0]] = clampCount(cells);
    for (int i = 0; i < 3; ++i)
        out[i] = std::max(out[i], 1);
}

void faceGrid::setUpAutomatic(const box& faceBounds, std::size_t elements)
{
    bounds = faceBounds;
    const float diagonal = diagonalOf(extentOf(bounds));
    if (elements > 0)
        grow(bounds, diagonal / float(elements));
    extent = extentOf(bounds);
    bestDimensions(elements, extent, count);
    fitCells();
}

void faceGrid::insert(std::vector<gridFace>& elements, const meshInterface& mesh)
{
    auto cellOf = [&](float v, float lo, float size, int n) {
        const float t = size > 0.0f ? (v - lo) / size : 0.0f;
        const int c = t > 0.0f ? int(t) : 0;
        return std::min(c, n - 1);
    };
    for (gridFace& g : elements) {
        if (!hasFiniteCorners(mesh, g.face))
            continue;
        box faceBox;
        faceBox.setNull();
        for (unsigned k = 0; k < 3; ++k)
            faceBox.add(mesh.vPos(g.face, k));
        box overlap;
        if (!MATH::intersection<float>::axisAlignedBox3AxisAlignedBox3(faceBox, bounds, overlap))
            continue;
        int lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = cellOf(overlap.minimum[k], bounds.minimum[k], cellSize[k], count[k]);
            hi[k] = cellOf(overlap.maximum[k], bounds.minimum[k], cellSize[k], count[k]);
        }
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x)
                    links.push_back({&g, cellIndex(x, y, z)});
    }
    elementCount += elements.size();
}

void faceGrid::finish()
{
    std::stable_sort(links.begin(), links.end(), [](const link& a, const link& b) { return a.cell < b.cell; });
    const std::uint32_t cells = cellCount();
    std::size_t i = 0;
    for (std::uint32_t c = 0; c <= cells; ++c) {
        while (i < links.size() && links[i].cell < c)
            ++i;
        table[c] = std::uint32_t(i);
    }
}

} // namespace VYR::MESH::POSTPROCESSING
