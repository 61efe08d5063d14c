/*
 * Keeps a square height grid together with the vertices, normals and triangle indices derived from
 * it, and interpolates heights on the resulting surface. Sizing allocates the lists as zeros;
 * compute fills them from the heights, and nothing refreshes them when a height changes later.
 * Height queries read the derived vertices, not the raw heights, so compute has to run after the
 * last edit.
 */
#include "engine/scene/terrain/heightMap.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

namespace VYR::TERRAIN::MAP {

namespace {

const MATH::point3<float> zeroPoint(0.0f, 0.0f, 0.0f);

// Triangle indices of a w x h grid, or 0 when they would not fit a 32-bit count.
std::size_t indexCountFor(std::size_t w, std::size_t h)
{
    if (w < 2 || h < 2)
        return 0;
    // Side 16385 (level 14) needs 6 * 16384 * 16384 = 1610612736 indices, which still fits; the
    // next level needs four times as many.
    const std::size_t n = 6 * (w - 1) * (h - 1);
    return n <= std::numeric_limits<std::uint32_t>::max() ? n : 0;
}

// Element i of list; an index out of range is the caller's fault: it asserts
// and, without assertions, yields zero.
template <class T> T checkedAt(const std::vector<T>& list, std::size_t i, const T& zero)
{
    assert(i < list.size() && "index out of range");
    return i < list.size() ? list[i] : zero;
}

} // namespace

int heightMap::levelForSide(unsigned int side)
{
    if (side < 2)
        return -1;
    // Side 100 has bit_width(99) = 7, hence level 6 and side 65. Taking 1 off the side first lets
    // exact sides keep their level: 65 gives bit_width(64) = 7 and level 6, while 64 gives level
    // 5.
    return int(std::bit_width(side - 1)) - 1;
}

bool heightMap::set(MAP_LEVEL lvl, float value)
{
    if (lvl < 0 || lvl > maxLevel)
        return false;
    const std::size_t side = getSideDimension(lvl);
    clear();
    if (!map<float>::set(lvl, value))
        return false;
    const std::size_t n = side * side;
    vertices.assign(n, zeroPoint);
    normals.assign(n, zeroPoint);
    indices.assign(indexCountFor(side, side), 0u);
    return true;
}

bool heightMap::set(unsigned int w, unsigned int h, float value)
{
    if (w == 0 || h == 0 || w != h)
        return false;
    const int lvl = levelForSide(w);
    if (lvl < 0)
        return false;
    return set(MAP_LEVEL(lvl), value);
}

void heightMap::clear()
{
    map<float>::clear();
    normals.clear();
    vertices.clear();
    indices.clear();
}

bool heightMap::computed() const
{
    // Compares sizes only, so it cannot tell whether heights changed after the lists were filled.
    const std::size_t n = std::size_t(width) * height;
    return n != 0 && vertices.size() == n && normals.size() == n;
}

void heightMap::compute()
{
    const std::size_t w = width, h = height;
    const std::size_t indexCount = indexCountFor(w, h);
    if (indexCount == 0)
        return;
    const std::size_t n = w * h;
    vertices.resize(n);
    normals.resize(n);
    indices.resize(indexCount);

    const float* a = array.data();
    for (std::size_t i = 0; i < h; ++i)
        for (std::size_t j = 0; j < w; ++j) {
            const std::size_t k = j + w * i;
            vertices[k] = point3f(float(j), a[k], float(i));
            // Reset because the cell loop below only adds to the normals; otherwise a second
            // compute would pile onto the first.
            normals[k] = zeroPoint;
        }

    std::uint32_t* out = indices.data();
    // Stopping one short of the last row and column keeps c + 1 and b + 1 on the grid. In a 3 x 3
    // map the first cell has c = 0 and b = 3 and emits (0, 3, 1) and (3, 4, 1).
    for (std::size_t i = 0; i + 1 < h; ++i)
        for (std::size_t j = 0; j + 1 < w; ++j) {
            const std::uint32_t c = std::uint32_t(j + w * i);
            const std::uint32_t b = c + std::uint32_t(w);
            const point3f& vc = vertices[c];
            const point3f& vb = vertices[b];
            const point3f& vc1 = vertices[c + 1];
            const point3f& vb1 = vertices[b + 1];
            // Unnormalised, so each face counts with its area.
            const point3f n1 = (vb - vc).cross(vc1 - vc);
            const point3f n2 = (vb1 - vb).cross(vc1 - vb);
            // Both triangles share the edge from b to c + 1, so those two corners collect both
            // face normals, while c and b + 1 collect one each.
            normals[c] += n1;
            normals[b] += n1 + n2;
            normals[c + 1] += n1 + n2;
            normals[b + 1] += n2;
            out[0] = c;
            out[1] = b;
            out[2] = c + 1;
            out[3] = b;
            out[4] = b + 1;
            out[5] = c + 1;
            out += 6;
        }
    for (point3f& nrm : normals)
        nrm.normalize();
}

bool heightMap::clone(heightMap& target) const
{
    // Cloning onto itself has to stop here, since clearing the target would wipe the source.
    if (&target == this)
        return level != LEVEL_NONE;
    target.clear();
    if (level == LEVEL_NONE)
        return false;
    target.map<float>::operator=(*this);
    target.normals = normals;
    target.vertices = vertices;
    target.indices = indices;
    return true;
}

bool heightMap::getLerpHeight(const float& x, const float& z, point3f& normal, float& result) const
{
    // The negated form also refuses NaN. The strict upper bounds keep g + 1 and hr + 1 on the
    // grid, and an empty map fails them because its limit is -1.
    if (!(x >= 0.0f && x < float(width) - 1.0f && z >= 0.0f && z < float(height) - 1.0f) || !computed())
        return false;
    const unsigned g = unsigned(x), hr = unsigned(z);
    const float fx = x - float(g), fz = z - float(hr);
    auto V = [this](unsigned a, unsigned b) -> const point3f& { return vertices[a + std::size_t(width) * b]; };
    const point3f *p0, *p1, *p2;
    if (hr % 2 == 1) {
        // Odd rows: diagonal (g, h)-(g + 1, h + 1).
        if (fz > fx) {
            p0 = &V(g, hr), p1 = &V(g + 1, hr + 1), p2 = &V(g, hr + 1);
        } else {
            p0 = &V(g, hr), p1 = &V(g + 1, hr), p2 = &V(g + 1, hr + 1);
        }
    } else {
        // Even rows: diagonal (g + 1, h)-(g, h + 1).
        if (fx + fz < 1.0f) {
            p0 = &V(g, hr), p1 = &V(g + 1, hr), p2 = &V(g, hr + 1);
        } else {
            p0 = &V(g, hr + 1), p1 = &V(g + 1, hr), p2 = &V(g + 1, hr + 1);
        }
    }
    // The corners are ordered so that this product points up for each of the four triangles; on
    // flat ground the first even-row case is (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
    normal = (*p2 - *p0).cross(*p1 - *p0);
    normal.normalize();
    if (normal.y == 0.0f)
        return false;
    const float d = normal.dot(*p0);
    // Solves the plane equation normal . p = d for y; this division is why a normal with y = 0 was
    // turned away.
    result = (d - normal.x * x - normal.z * z) / normal.y;
    return true;
}

bool heightMap::getLerpHeight(const float& x, const float& z, float& result) const
{
    point3f normal;
    return getLerpHeight(x, z, normal, result);
}

heightMap::point3f heightMap::getVertex(unsigned int i) const { return checkedAt(vertices, i, zeroPoint); }

heightMap::point3f heightMap::getNormal(unsigned int i) const { return checkedAt(normals, i, zeroPoint); }

heightMap::point3f heightMap::getVertex(unsigned int x, unsigned int y) const
{
    return checkedAt(vertices, x + std::size_t(width) * y, zeroPoint);
}

heightMap::point3f heightMap::getNormal(unsigned int x, unsigned int y) const
{
    return checkedAt(normals, x + std::size_t(width) * y, zeroPoint);
}

std::uint32_t heightMap::getIndex(unsigned int i) const { return checkedAt(indices, i, 0u); }

std::uint32_t heightMap::getIndex(unsigned int x, unsigned int y) const
{
    return checkedAt(indices, x + std::size_t(width) * y, 0u);
}

} // namespace VYR::TERRAIN::MAP
