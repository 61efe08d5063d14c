#include "engine/postprocessing/faceGrid.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/triMesh.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace VYR::MESH::POSTPROCESSING {

namespace {

float diagonalOf(const faceGrid::point& e)
{
    const float d = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    if (std::isfinite(d) || !std::isfinite(e.x + e.y + e.z))
        return d;
    // The squares of far coordinates overflow a float.
    return float(std::sqrt(double(e.x) * e.x + double(e.y) * e.y + double(e.z) * e.z));
}

faceGrid::point extentOf(const faceGrid::box& b) { return b.maximum - b.minimum; }

void grow(faceGrid::box& b, float by)
{
    b.minimum = b.minimum - faceGrid::point(by, by, by);
    b.maximum = b.maximum + faceGrid::point(by, by, by);
}

} // namespace

faceCorners::faceCorners(const meshInterface& mesh)
{
    if (const auto* t = dynamic_cast<const triMesh*>(&mesh)) {
        positions = t->getVertexPositionVector().data();
        indices = t->getFaceIndexVector().data();
        return;
    }
    const unsigned nv = mesh.vn(), nf = mesh.fn();
    ownPositions.resize(nv);
    for (unsigned v = 0; v < nv; ++v)
        ownPositions[v] = mesh.vPos(v);
    ownIndices.resize(3 * std::size_t(nf));
    for (unsigned f = 0; f < nf; ++f)
        for (unsigned k = 0; k < 3; ++k)
            ownIndices[3 * std::size_t(f) + k] = mesh.fV(f, k);
    positions = ownPositions.data();
    indices = ownIndices.data();
}

MATH::axisAlignedBox3<float> faceCornerBox(const meshInterface& mesh)
{
    const faceCorners corners(mesh);
    MATH::axisAlignedBox3<float> b;
    b.setNull();
    for (unsigned f = 0, nf = mesh.fn(); f < nf; ++f)
        for (unsigned k = 0; k < 3; ++k)
            b.add(corners(f, k));
    return b;
}

MATH::axisAlignedBox3<float> finiteFaceBox(const MATH::axisAlignedBox3<float>& known, const meshInterface& mesh)
{
    auto finite
        = [](const MATH::point3<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    if (finite(known.minimum) && finite(known.maximum))
        return known;
    const faceCorners corners(mesh);
    MATH::axisAlignedBox3<float> b;
    b.setNull();
    for (unsigned f = 0, nf = mesh.fn(); f < nf; ++f)
        if (hasFiniteCorners(corners, f))
            for (unsigned k = 0; k < 3; ++k)
                b.add(corners(f, k));
    return b;
}

void faceGrid::fitCells()
{
    for (int& c : count)
        c = std::max(c, 1);
    // Too many cells: coarsen every axis alike until they fit (the product
    // of three counts near MAX_CELLS overflows 64 bits).
    while (double(count[0]) * double(count[1]) * double(count[2]) > double(MAX_CELLS))
        for (int& c : count)
            c = std::max(1, int(std::ceil(double(c) / 1.26)));
    cellSize = point(extent.x / float(count[0]), extent.y / float(count[1]), extent.z / float(count[2]));
    table.assign(std::size_t(cellCount()) + 1, 0u);
    links.clear();
    outside.clear();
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

void faceGrid::insert(std::vector<gridFace>& elements, const faceCorners& corners)
{
    auto cellOf = [&](float v, float lo, float size, int n) {
        const float t = size > 0.0f ? (v - lo) / size : 0.0f;
        const int c = t > 0.0f ? int(t) : 0;
        return std::min(c, n - 1);
    };
    links.reserve(links.size() + elements.size());
    for (gridFace& g : elements) {
        if (!hasFiniteCorners(corners, g.face))
            continue;
        const point &a = corners(g.face, 0), &b = corners(g.face, 1), &c = corners(g.face, 2);
        // The face's box as adding its corners in order gives it, and its
        // overlap with the grid's box (empty when they do not meet).
        float lo[3], hi[3];
        bool within = true, meets = true;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(std::min(a[k], b[k]), c[k]);
            hi[k] = std::max(std::max(a[k], b[k]), c[k]);
            within = within && lo[k] >= bounds.minimum[k] && hi[k] <= bounds.maximum[k];
            lo[k] = bounds.minimum[k] > lo[k] ? bounds.minimum[k] : lo[k];
            hi[k] = bounds.maximum[k] < hi[k] ? bounds.maximum[k] : hi[k];
            meets = meets && !(hi[k] < lo[k]);
        }
        if (!within)
            outside.push_back(&g);
        if (!meets)
            continue;
        int first[3], last[3];
        for (int k = 0; k < 3; ++k) {
            first[k] = cellOf(lo[k], bounds.minimum[k], cellSize[k], count[k]);
            last[k] = cellOf(hi[k], bounds.minimum[k], cellSize[k], count[k]);
        }
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x)
                    links.push_back({&g, cellIndex(x, y, z)});
    }
    elementCount += elements.size();
}

namespace {

// A face's box for the search of outlying faces, in double precision so
// that far coordinates neither overflow nor round together.
struct faceBox {
    double lo[3], hi[3];
};

struct boxSum {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(const faceBox& b)
    {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], b.lo[k]);
            hi[k] = std::max(hi[k], b.hi[k]);
        }
    }
    double diagonal() const
    {
        double d = 0;
        for (int k = 0; k < 3; ++k)
            d += (hi[k] - lo[k]) * (hi[k] - lo[k]);
        return std::sqrt(d);
    }
};

// Faces stick out when they reach beyond the box of the others by more than
// this many times its diagonal.
constexpr double STICKING_OUT = 2.0;

// The finite faces of the meshes in order, numbered from 0 (their ordinal),
// each with its box; f(mesh, element, ordinal, lo, hi).
template <class F>
void forEachFiniteFace(
    const std::vector<faceGrid::meshFaces>& meshes, const std::vector<const faceCorners*>& corners, F&& f)
{
    std::uint32_t ordinal = 0;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const faceCorners& c = *corners[m];
        const std::vector<gridFace>& elements = *meshes[m].elements;
        for (std::size_t e = 0; e < elements.size(); ++e) {
            const unsigned face = elements[e].face;
            if (!hasFiniteCorners(c, face))
                continue;
            const faceGrid::point &a = c(face, 0), &b = c(face, 1), &d = c(face, 2);
            float lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(std::min(a[k], b[k]), d[k]);
                hi[k] = std::max(std::max(a[k], b[k]), d[k]);
            }
            f(m, e, ordinal++, lo, hi);
        }
    }
}

// Drops the fewest extreme faces on one side of one axis (high or low)
// after which they stick out beyond the rest: at most `budget` of them, and
// fewer than the rest (of two faces far apart, neither is the outlier).
bool peelSide(const std::vector<faceBox>& boxes, std::vector<std::uint32_t>& alive, int axis, bool high,
    std::size_t budget, std::vector<std::uint32_t>& peeled)
{
    const std::size_t m = alive.size();
    const std::size_t most = m < 3 ? 0 : std::min((m - 1) / 2, budget);
    if (most == 0)
        return false;
    auto extreme = [&](std::uint32_t i) { return high ? boxes[i].hi[axis] : -boxes[i].lo[axis]; };
    std::partial_sort(
        alive.begin(), alive.begin() + std::ptrdiff_t(most), alive.end(), [&](std::uint32_t a, std::uint32_t b) {
            return extreme(a) > extreme(b) || (extreme(a) == extreme(b) && a < b);
        });
    // rest[j]: the box of all but the first j.
    std::vector<boxSum> rest(most + 1);
    for (std::size_t i = most; i < m; ++i)
        rest[most].add(boxes[alive[i]]);
    for (std::size_t j = most; j-- > 1;) {
        rest[j] = rest[j + 1];
        rest[j].add(boxes[alive[j]]);
    }
    for (std::size_t j = 1; j <= most; ++j) {
        const boxSum& r = rest[j];
        const double reach = high ? boxes[alive[0]].hi[axis] - r.hi[axis] : r.lo[axis] - boxes[alive[0]].lo[axis];
        if (reach > STICKING_OUT * r.diagonal()) {
            peeled.insert(peeled.end(), alive.begin(), alive.begin() + std::ptrdiff_t(j));
            alive.erase(alive.begin(), alive.begin() + std::ptrdiff_t(j));
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<const faceCorners*> faceGrid::cornersOf(const std::vector<meshFaces>& meshes, std::deque<faceCorners>& own)
{
    std::vector<const faceCorners*> out;
    for (const meshFaces& m : meshes)
        out.push_back(m.corners ? m.corners : &own.emplace_back(*m.mesh));
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> faceGrid::outlyingFaces(
    const std::vector<meshFaces>& meshes, std::size_t most, box& others)
{
    std::deque<faceCorners> own;
    return outlying(meshes, cornersOf(meshes, own), most, others);
}

std::vector<std::pair<std::size_t, std::size_t>> faceGrid::outlying(
    const std::vector<meshFaces>& meshes, const std::vector<const faceCorners*>& corners, std::size_t most, box& others)
{
    std::vector<faceBox> boxes;
    std::vector<std::pair<std::size_t, std::size_t>> where;
    forEachFiniteFace(
        meshes, corners, [&](std::size_t m, std::size_t e, std::uint32_t, const float* l, const float* h) {
            boxes.push_back({{l[0], l[1], l[2]}, {h[0], h[1], h[2]}});
            where.emplace_back(m, e);
        });
    std::vector<std::uint32_t> alive(boxes.size()), peeled;
    for (std::uint32_t i = 0; i < alive.size(); ++i)
        alive[i] = i;
    // Side after side until no side sticks out: a face beyond another
    // outlying one shows once that one is gone.
    for (bool again = true; again && peeled.size() < most;) {
        again = false;
        for (int axis = 0; axis < 3; ++axis)
            for (bool high : {true, false})
                if (peeled.size() < most && peelSide(boxes, alive, axis, high, most - peeled.size(), peeled))
                    again = true;
    }
    others.setNull();
    for (std::uint32_t i : alive) {
        others.add(point(float(boxes[i].lo[0]), float(boxes[i].lo[1]), float(boxes[i].lo[2])));
        others.add(point(float(boxes[i].hi[0]), float(boxes[i].hi[1]), float(boxes[i].hi[2])));
    }
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::uint32_t i : peeled)
        out.push_back(where[i]);
    std::sort(out.begin(), out.end());
    return out;
}

faceGrid::box faceGrid::gridBounds(const box& all, const std::vector<meshFaces>& meshes,
    const std::vector<const faceCorners*>& corners, std::size_t most)
{
    box others;
    bool far = !outlying(meshes, corners, most, others).empty();
    // Without outlying faces the union box stays, unless it reaches far
    // beyond every face that takes part (corners of faces left out).
    if (!far && !others.isNull()) {
        const point e = extentOf(others);
        const double reach = STICKING_OUT * std::sqrt(double(e.x) * e.x + double(e.y) * e.y + double(e.z) * e.z);
        for (int k = 0; k < 3; ++k)
            far = far || double(others.minimum[k]) - double(all.minimum[k]) > reach
                || double(all.maximum[k]) - double(others.maximum[k]) > reach;
    }
    return far ? others : all;
}

void faceGrid::insertAll(const std::vector<meshFaces>& meshes, const std::vector<const faceCorners*>& corners)
{
    for (std::size_t m = 0; m < meshes.size(); ++m)
        insert(*meshes[m].elements, *corners[m]);
    finish();
}

void faceGrid::build(const box& all, const std::vector<meshFaces>& meshes, float size, std::size_t most)
{
    std::deque<faceCorners> own;
    const std::vector<const faceCorners*> corners = cornersOf(meshes, own);
    setUp(gridBounds(all, meshes, corners, most), size);
    insertAll(meshes, corners);
}

void faceGrid::buildAutomatic(const box& faceBounds, const std::vector<meshFaces>& meshes, std::size_t most)
{
    std::deque<faceCorners> own;
    const std::vector<const faceCorners*> corners = cornersOf(meshes, own);
    std::size_t elements = 0;
    for (const meshFaces& m : meshes)
        elements += m.elements->size();
    setUpAutomatic(gridBounds(faceBounds, meshes, corners, most), elements);
    insertAll(meshes, corners);
}

std::uint64_t faceGrid::candidatePairs() const
{
    std::uint64_t pairs = 0;
    for (std::uint32_t c = 0, n = cellCount(); c < n; ++c) {
        std::uint64_t count[2] = {0, 0};
        for (const link* l = cellBegin(c); l != cellEnd(c); ++l)
            if (l->element->mesh == 0 || l->element->mesh == 1)
                ++count[l->element->mesh];
        pairs += count[0] * count[1];
    }
    std::uint64_t count[2] = {0, 0};
    for (const gridFace* g : outside)
        if (g->mesh == 0 || g->mesh == 1)
            ++count[g->mesh];
    return pairs + count[0] * count[1];
}

void faceGrid::finish()
{
    // Counting sort by cell: table[c + 1] counts cell c, the prefix sums
    // make table[c] the start of cell c, the links are placed in order
    // (advancing table[c] to the end of cell c), and the table is shifted
    // back by one cell.
    const std::uint32_t cells = cellCount();
    std::fill(table.begin(), table.end(), 0u);
    for (const link& l : links)
        ++table[std::size_t(l.cell) + 1];
    for (std::uint32_t c = 0; c < cells; ++c)
        table[std::size_t(c) + 1] += table[c];
    std::vector<link> sorted(links.size());
    for (const link& l : links)
        sorted[table[l.cell]++] = l;
    for (std::uint32_t c = cells; c > 0; --c)
        table[c] = table[c - 1];
    table[0] = 0;
    links.swap(sorted);
}

} // namespace VYR::MESH::POSTPROCESSING
