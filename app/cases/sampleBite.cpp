#include "app/cases/sampleBite.h"

#include "engine/mesh/meshInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using VYR::MATH::point3;
using VYR::MESH::meshInterface;

namespace sampleBite {

namespace {

struct extent {
    float minX = std::numeric_limits<float>::max(), maxX = -std::numeric_limits<float>::max();
    float minZ = std::numeric_limits<float>::max(), maxZ = -std::numeric_limits<float>::max();
    void add(const point3<float>& p)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
};

extent extentOf(const meshInterface& m)
{
    extent e;
    for (unsigned v = 0; v < m.vn(); ++v)
        e.add(m.vPos(v));
    return e;
}

// The surface heights seen along y on a grid over the x-z plane: per cell
// the highest (top) or the lowest (bottom) point of the mesh above the
// cell's centre, NaN where the mesh does not cover the centre.
class heightField {
public:
    heightField(float x0, float z0, float step, int columns, int rows)
        : x0(x0)
        , z0(z0)
        , step(step)
        , columns(columns)
        , rows(rows)
        , heights(static_cast<size_t>(columns) * static_cast<size_t>(rows), std::numeric_limits<float>::quiet_NaN())
    {
    }

    void addMesh(const meshInterface& m, bool top)
    {
        for (unsigned f = 0; f < m.fn(); ++f)
            addTriangle(m.vPos(f, 0), m.vPos(f, 1), m.vPos(f, 2), top);
    }

    float at(int column, int row) const { return heights[static_cast<size_t>(row) * columns + column]; }

private:
    void addTriangle(const point3<float>& a, const point3<float>& b, const point3<float>& c, bool top)
    {
        // Barycentric weights in the x-z plane; a triangle seen edge-on
        // covers no centre.
        const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(area) < 1e-12f)
            return;
        const int c0 = std::max(0, static_cast<int>(std::ceil((std::min({a.x, b.x, c.x}) - x0) / step - 0.5f)));
        const int c1
            = std::min(columns - 1, static_cast<int>(std::floor((std::max({a.x, b.x, c.x}) - x0) / step - 0.5f)));
        const int r0 = std::max(0, static_cast<int>(std::ceil((std::min({a.z, b.z, c.z}) - z0) / step - 0.5f)));
        const int r1 = std::min(rows - 1, static_cast<int>(std::floor((std::max({a.z, b.z, c.z}) - z0) / step - 0.5f)));
        for (int row = r0; row <= r1; ++row) {
            const float z = z0 + (static_cast<float>(row) + 0.5f) * step;
            for (int column = c0; column <= c1; ++column) {
                const float x = x0 + (static_cast<float>(column) + 0.5f) * step;
                const float wb = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / area;
                const float wc = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / area;
                const float wa = 1.0f - wb - wc;
                constexpr float edge = -1e-5f;
                if (wa < edge || wb < edge || wc < edge)
                    continue;
                const float y = wa * a.y + wb * b.y + wc * c.y;
                float& h = heights[static_cast<size_t>(row) * columns + column];
                if (std::isnan(h) || (top ? y > h : y < h))
                    h = y;
            }
        }
    }

    float x0, z0, step;
    int columns, rows;
    std::vector<float> heights;
};

} // namespace

placement findBite(const meshInterface& upper, const meshInterface& lower, float clearance, float step)
{
    placement result;
    if (upper.fn() == 0 || lower.fn() == 0 || !(step > 0.0f))
        return result;
    const extent u = extentOf(upper);
    const extent l = extentOf(lower);
    // Only where both arches lie can one rest on the other.
    const float x0 = std::max(u.minX, l.minX);
    const float x1 = std::min(u.maxX, l.maxX);
    const float z0 = std::max(u.minZ, l.minZ);
    const float z1 = std::min(u.maxZ, l.maxZ);
    if (!(x1 > x0) || !(z1 > z0))
        return result;
    const int columns = static_cast<int>(std::ceil((x1 - x0) / step));
    const int rows = static_cast<int>(std::ceil((z1 - z0) / step));
    heightField lowerTop(x0, z0, step, columns, rows);
    heightField upperBottom(x0, z0, step, columns, rows);
    lowerTop.addMesh(lower, true);
    upperBottom.addMesh(upper, false);

    float rise = -std::numeric_limits<float>::max();
    float contact = 0.0f;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float top = lowerTop.at(column, row);
            const float bottom = upperBottom.at(column, row);
            if (std::isnan(top) || std::isnan(bottom))
                continue;
            if (top - bottom > rise) {
                rise = top - bottom;
                contact = top;
            }
        }
    if (rise == -std::numeric_limits<float>::max())
        return result;
    result.lift = rise + clearance;
    result.contactY = contact + clearance / 2;
    result.found = true;
    return result;
}

point3<float> localOrigin(const meshInterface& upper, const meshInterface& lower, float contactY)
{
    extent e = extentOf(upper);
    const extent l = extentOf(lower);
    e.minX = std::min(e.minX, l.minX);
    e.maxX = std::max(e.maxX, l.maxX);
    e.minZ = std::min(e.minZ, l.minZ);
    e.maxZ = std::max(e.maxZ, l.maxZ);
    return {(e.minX + e.maxX) / 2, contactY, (e.minZ + e.maxZ) / 2};
}

} // namespace sampleBite
