#include "engine/postprocessing/faceGrid.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/spatial/intersection.h"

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

void faceGrid::fitCells(std::uint64_t limit)
{
    for (int& c : count)
        c = std::max(c, 1);
    // Too many cells: coarsen every axis alike until they fit (the product
    // of three counts near MAX_CELLS overflows 64 bits).
    while (double(count[0]) * double(count[1]) * double(count[2]) > double(limit))
        for (int& c : count)
            c = std::max(1, int(std::ceil(double(c) / 1.26)));
    cellSize = point(extent.x / float(count[0]), extent.y / float(count[1]), extent.z / float(count[2]));
    links.clear();
    outside.clear();
    elementCount = 0;
}

void faceGrid::setUp(const box& b, float size)
{
    layOut(b, size, false, 0, MAX_CELLS);
    table.assign(std::size_t(cellCount()) + 1, 0u);
}

void faceGrid::setUpAutomatic(const box& faceBounds, std::size_t elements)
{
    layOut(faceBounds, 0.0f, true, elements, MAX_CELLS);
    table.assign(std::size_t(cellCount()) + 1, 0u);
}

void faceGrid::layOut(const box& b, float size, bool automatic, std::size_t elements, std::uint64_t limit)
{
    if (automatic) {
        bounds = b;
        const float diagonal = diagonalOf(extentOf(bounds));
        if (elements > 0)
            grow(bounds, diagonal / float(elements));
        extent = extentOf(bounds);
        bestDimensions(elements, extent, count);
        wanted = double(count[0]) * double(count[1]) * double(count[2]);
        fitCells(limit);
        return;
    }
    bounds = b;
    const point e = extentOf(b);
    const float diagonal = diagonalOf(e);
    grow(bounds, diagonal > 0.0f ? diagonal / 100.0f : 1e20f);
    extent = extentOf(bounds);
    const float axes[3] = {e.x, e.y, e.z};
    wanted = 1;
    for (int k = 0; k < 3; ++k) {
        // Counted in 64 bits: a tiny cell size cannot overflow.
        const double c = std::ceil(double(axes[k]) / double(size));
        count[k] = c > double(MAX_CELLS) ? int(MAX_CELLS) : c > 0 ? int(c) : 0;
        wanted *= std::max(c, 1.0);
    }
    fitCells(limit);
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

// While the grid's box may still change, a face that spans more cells than
// this stops the linking: a far corner stretches the cells of the box over
// everything, and its faces would cross millions of them. The faces are
// linked again once the box is known.
constexpr std::uint64_t UNSETTLED_FACE_CELLS = 4096;

// When the faces' boxes would link more than LINKS_PER_FACE cells a face
// and FEW_LINKS on the whole, a face whose box spans more cells than
// WIDE_FACE_CELLS is linked to the cells its triangle crosses only.
constexpr std::uint64_t WIDE_FACE_CELLS = 4096;
constexpr std::uint64_t LINKS_PER_FACE = 8;
constexpr std::uint64_t FEW_LINKS = 1 << 16;

inline std::uint64_t linkBudget(std::size_t elements) { return LINKS_PER_FACE * elements + FEW_LINKS; }
constexpr std::uint64_t NO_WIDE_FACES = ~std::uint64_t(0);

// A grid laid again over faces that stick out (or that crossed too many
// cells) has no more cells than this many a face, and FEW_CELLS.
constexpr std::uint64_t CELLS_PER_FACE = 16;
constexpr std::uint64_t FEW_CELLS = 1 << 20;

// A cell with more links than CROWDED_CELL and than one in CROWDED_SHARE of
// the faces is crowded: the faces may be far from a bulk.
constexpr std::uint64_t CROWDED_CELL = 4096;
constexpr std::uint64_t CROWDED_SHARE = 64;

inline std::uint64_t spanOf(const int first[3], const int last[3])
{
    return std::uint64_t(last[0] - first[0] + 1) * std::uint64_t(last[1] - first[1] + 1)
        * std::uint64_t(last[2] - first[2] + 1);
}

// A piece of a clipped triangle whose box spans at most this many cells
// links them all; larger pieces are split.
constexpr std::uint64_t PIECE_CELLS = 8;
constexpr int PIECE_DEPTH = 48;

struct point3d {
    double v[3];
};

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
            if (!hasFiniteCorners(c, elements[e].face))
                continue;
            float lo[3], hi[3];
            c.boxOf(elements[e].face, lo, hi);
            f(m, e, ordinal++, lo, hi);
        }
    }
}

// The `keep` most extreme faces of one side (the largest values; of equal
// values the earlier face), kept as a min-heap whose top is the least
// extreme of them.
class extremeFaces {
public:
    struct entry {
        float value;
        std::uint32_t ordinal;
    };
    explicit extremeFaces(std::size_t keep) : keep(keep) { heap.reserve(keep); }
    // A face enters only when it is more extreme than the top of a full
    // heap: later faces lose ties.
    void offer(float value, std::uint32_t ordinal)
    {
        if (value > threshold)
            enter(value, ordinal);
    }
    const std::vector<entry>& entries() const { return heap; }

private:
    static bool moreExtreme(const entry& a, const entry& b)
    {
        return a.value > b.value || (a.value == b.value && a.ordinal < b.ordinal);
    }
    void enter(float value, std::uint32_t ordinal)
    {
        if (heap.size() == keep) {
            std::pop_heap(heap.begin(), heap.end(), moreExtreme);
            heap.back() = {value, ordinal};
        } else
            heap.push_back({value, ordinal});
        std::push_heap(heap.begin(), heap.end(), moreExtreme);
        if (heap.size() == keep)
            threshold = heap.front().value;
    }

    std::size_t keep;
    std::vector<entry> heap;
    float threshold = -HUGE_VALF;
};

// Drops the fewest extreme faces on one side of one axis (high or low)
// after which they stick out beyond the rest: at most `budget` of them, and
// fewer than the rest (of two faces far apart, neither is the outlier).
// `alive` holds the candidates still in (indices into boxes, in the faces'
// order), `bulk` the box of the faces that are no candidate, and `m` counts
// all faces still in; the faces that can go are always candidates.
bool peelSide(const std::vector<faceBox>& boxes, std::vector<std::uint32_t>& alive, const boxSum& bulk, std::size_t m,
    int axis, bool high, std::size_t budget, std::vector<std::uint32_t>& peeled)
{
    const std::size_t most = m < 3 ? 0 : std::min({(m - 1) / 2, budget, alive.size()});
    if (most == 0)
        return false;
    auto extreme = [&](std::uint32_t i) { return high ? boxes[i].hi[axis] : -boxes[i].lo[axis]; };
    std::partial_sort(
        alive.begin(), alive.begin() + std::ptrdiff_t(most), alive.end(), [&](std::uint32_t a, std::uint32_t b) {
            return extreme(a) > extreme(b) || (extreme(a) == extreme(b) && a < b);
        });
    // rest[j]: the box of all but the first j.
    std::vector<boxSum> rest(most + 1);
    rest[most] = bulk;
    for (std::size_t i = most; i < alive.size(); ++i)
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

// The search for outlying faces, fed finite faces in order.
//
// Only the `most` most extreme faces of a side can ever be taken off, so
// nothing sticks out while the most extreme face of each side reaches no
// further beyond the (most + 1)-th than twice the diagonal of the box those
// (most + 1)-th faces of all sides span: whatever is taken off, the rest
// spans at least that box. The faces offered are dealt in turn to most + 1
// groups, each keeping the box of its faces: every group holds a face at
// least as extreme as the least extreme group's end, so that end bounds the
// (most + 1)-th face from within. That holds for any part of the faces
// offered, so the grid offers every eighth face only and takes its own box
// for the far ends: a running box per few faces. Only when that test fails
// are the candidates sought exactly, in more passes over the faces.
class outlierSearch {
public:
    // The grid offers one face in this many.
    static constexpr unsigned SAMPLE = 8;

    explicit outlierSearch(std::size_t most) : most(most), groups(most + 1) { }

    // The next face offered and its box.
    void offer(const float lo[3], const float hi[3])
    {
        group& g = groups[next];
        for (int k = 0; k < 3; ++k) {
            g.lo[k] = std::min(g.lo[k], lo[k]);
            g.hi[k] = std::max(g.hi[k], hi[k]);
        }
        next = next + 1 == groups.size() ? 0 : next + 1;
        ++faces;
    }

    // The box of the faces offered (null without any).
    faceGrid::box offered() const
    {
        faceGrid::box b;
        b.setNull();
        if (faces == 0)
            return b;
        float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
        for (const group& g : groups)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], g.lo[k]);
                hi[k] = std::max(hi[k], g.hi[k]);
            }
        b.minimum = faceGrid::point(lo[0], lo[1], lo[2]);
        b.maximum = faceGrid::point(hi[0], hi[1], hi[2]);
        return b;
    }

    // True when no side can stick out, for faces that all lie in `within`
    // and of which those offered are a part (rounding is monotonic, so the
    // bound holds as the peeling computes it too).
    bool quiet(const faceGrid::box& within) const
    {
        if (most == 0)
            return true;
        // Every group must hold a face.
        if (faces <= most
            || std::any_of(groups.begin(), groups.end(), [](const group& g) { return g.hi[0] < g.lo[0]; }))
            return false;
        // kept[s]: the least extreme group end of side s (0..2 high ends,
        // 3..5 low ends), no further out than the (most + 1)-th face's.
        double kept[6] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const group& g : groups)
            for (int k = 0; k < 3; ++k) {
                kept[k] = std::min(kept[k], double(g.hi[k]));
                kept[3 + k] = std::max(kept[3 + k], double(g.lo[k]));
            }
        double d = 0;
        for (int k = 0; k < 3; ++k) {
            const double e = std::max(0.0, kept[k] - kept[3 + k]);
            d += e * e;
        }
        const double bound = STICKING_OUT * std::sqrt(d);
        for (int k = 0; k < 3; ++k)
            if (double(within.maximum[k]) - kept[k] > bound || kept[3 + k] - double(within.minimum[k]) > bound)
                return false;
        return true;
    }

    // The outlying faces, when every face of the meshes was offered, as
    // (mesh, element) positions in ascending order, and the box of the
    // others.
    std::vector<std::pair<std::size_t, std::size_t>> result(const std::vector<faceGrid::meshFaces>& meshes,
        const std::vector<const faceCorners*>& corners, faceGrid::box& others) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        others = offered();
        if (faces == 0 || quiet(others))
            return out;

        // Some side may stick out: its `most` most extreme faces (a small
        // heap per side; of equal ends the earlier face), then the box of
        // all other faces, and the peeling over those candidates.
        std::vector<extremeFaces> sides(6, extremeFaces(most));
        forEachFiniteFace(
            meshes, corners, [&](std::size_t, std::size_t, std::uint32_t ordinal, const float* l, const float* h) {
                for (int k = 0; k < 3; ++k) {
                    sides[k].offer(h[k], ordinal);
                    sides[3 + k].offer(-l[k], ordinal);
                }
            });
        std::vector<std::uint32_t> ordinals;
        for (const extremeFaces& s : sides)
            for (const extremeFaces::entry& e : s.entries())
                ordinals.push_back(e.ordinal);
        std::sort(ordinals.begin(), ordinals.end());
        ordinals.erase(std::unique(ordinals.begin(), ordinals.end()), ordinals.end());
        std::vector<faceBox> boxes;
        std::vector<std::pair<std::size_t, std::size_t>> where;
        boxSum bulk;
        std::size_t candidate = 0;
        forEachFiniteFace(
            meshes, corners, [&](std::size_t m, std::size_t e, std::uint32_t ordinal, const float* l, const float* h) {
                const faceBox b{{l[0], l[1], l[2]}, {h[0], h[1], h[2]}};
                if (candidate < ordinals.size() && ordinals[candidate] == ordinal) {
                    ++candidate;
                    boxes.push_back(b);
                    where.emplace_back(m, e);
                } else
                    bulk.add(b);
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
                    if (peeled.size() < most
                        && peelSide(
                            boxes, alive, bulk, faces - peeled.size(), axis, high, most - peeled.size(), peeled))
                        again = true;
        }
        if (peeled.empty())
            return out;
        others.setNull();
        if (bulk.lo[0] <= bulk.hi[0]) {
            others.add(faceGrid::point(float(bulk.lo[0]), float(bulk.lo[1]), float(bulk.lo[2])));
            others.add(faceGrid::point(float(bulk.hi[0]), float(bulk.hi[1]), float(bulk.hi[2])));
        }
        for (std::uint32_t i : alive) {
            others.add(faceGrid::point(float(boxes[i].lo[0]), float(boxes[i].lo[1]), float(boxes[i].lo[2])));
            others.add(faceGrid::point(float(boxes[i].hi[0]), float(boxes[i].hi[1]), float(boxes[i].hi[2])));
        }
        for (std::uint32_t i : peeled)
            out.push_back(where[i]);
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    struct group {
        float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    };

    std::size_t most;
    std::vector<group> groups;
    std::size_t next = 0;
    std::size_t faces = 0;
};

void faceGrid::linkCrossedCells(gridFace& g, const point& a, const point& b, const point& c)
{
    // The triangle clipped to the grid's box, in double precision (a far
    // corner keeps the clipped corners exact enough).
    std::vector<point3d> polygon{{{a.x, a.y, a.z}}, {{b.x, b.y, b.z}}, {{c.x, c.y, c.z}}}, clipped;
    for (int k = 0; k < 3 && !polygon.empty(); ++k)
        for (const bool high : {false, true}) {
            const double plane = high ? double(bounds.maximum[k]) : double(bounds.minimum[k]);
            auto in = [&](const point3d& p) { return high ? p.v[k] <= plane : p.v[k] >= plane; };
            clipped.clear();
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                const point3d& from = polygon[i == 0 ? polygon.size() - 1 : i - 1];
                const point3d& to = polygon[i];
                if (in(to) != in(from)) {
                    const double t = (plane - from.v[k]) / (to.v[k] - from.v[k]);
                    point3d cut;
                    for (int j = 0; j < 3; ++j)
                        cut.v[j] = from.v[j] + t * (to.v[j] - from.v[j]);
                    cut.v[k] = plane;
                    clipped.push_back(cut);
                }
                if (in(to))
                    clipped.push_back(to);
            }
            polygon.swap(clipped);
            if (polygon.empty())
                break;
        }
    if (polygon.empty())
        return;
    // Pieces' boxes grow by a margin that covers the rounding of the cell
    // ranges of the other faces' boxes (taken in float).
    double margin[3], lo0[3], size[3];
    for (int k = 0; k < 3; ++k) {
        lo0[k] = bounds.minimum[k];
        size[k] = cellSize[k];
        margin[k]
            = 1e-3 * size[k] + 1e-6 * (std::fabs(double(bounds.minimum[k])) + std::fabs(double(bounds.maximum[k])));
    }
    auto cellOf = [&](double v, int k) {
        const double t = size[k] > 0.0 ? (v - lo0[k]) / size[k] : 0.0;
        return t <= 0.0 ? 0 : t >= double(count[k] - 1) ? count[k] - 1 : int(t);
    };
    std::vector<std::uint32_t> cells;
    auto split = [&](auto&& self, const point3d& p, const point3d& q, const point3d& r, int depth) -> void {
        int first[3], last[3];
        std::uint64_t span = 1;
        for (int k = 0; k < 3; ++k) {
            const double lo = std::min({p.v[k], q.v[k], r.v[k]}) - margin[k];
            const double hi = std::max({p.v[k], q.v[k], r.v[k]}) + margin[k];
            first[k] = cellOf(lo, k);
            last[k] = cellOf(hi, k);
            span *= std::uint64_t(last[k] - first[k] + 1);
        }
        if (span <= PIECE_CELLS || depth >= PIECE_DEPTH) {
            for (int z = first[2]; z <= last[2]; ++z)
                for (int y = first[1]; y <= last[1]; ++y)
                    for (int x = first[0]; x <= last[0]; ++x)
                        cells.push_back(cellIndex(x, y, z));
            return;
        }
        // Halve the longest edge.
        auto length = [](const point3d& u, const point3d& v) {
            double d = 0;
            for (int k = 0; k < 3; ++k)
                d += (u.v[k] - v.v[k]) * (u.v[k] - v.v[k]);
            return d;
        };
        auto mid = [](const point3d& u, const point3d& v) {
            return point3d{{(u.v[0] + v.v[0]) / 2, (u.v[1] + v.v[1]) / 2, (u.v[2] + v.v[2]) / 2}};
        };
        const double pq = length(p, q), qr = length(q, r), rp = length(r, p);
        if (pq >= qr && pq >= rp) {
            const point3d m = mid(p, q);
            self(self, p, m, r, depth + 1);
            self(self, m, q, r, depth + 1);
        } else if (qr >= rp) {
            const point3d m = mid(q, r);
            self(self, q, m, p, depth + 1);
            self(self, m, r, p, depth + 1);
        } else {
            const point3d m = mid(r, p);
            self(self, r, m, q, depth + 1);
            self(self, m, p, q, depth + 1);
        }
    };
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
        split(split, polygon[0], polygon[i], polygon[i + 1], 0);
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (std::uint32_t cell : cells)
        links.push_back({&g, cell});
}

void faceGrid::insert(std::vector<gridFace>& elements, const faceCorners& corners)
{
    insertFaces(elements, corners, nullptr, true, NO_WIDE_FACES);
}

inline void faceGrid::cellRange(const float lo[3], const float hi[3], int first[3], int last[3], bool& within) const
{
    auto cellOf = [&](float v, float lo, float size, int n) {
        const float t = size > 0.0f ? (v - lo) / size : 0.0f;
        const int c = t > 0.0f ? int(t) : 0;
        return std::min(c, n - 1);
    };
    within = true;
    for (int k = 0; k < 3; ++k)
        within = within && lo[k] >= bounds.minimum[k] && hi[k] <= bounds.maximum[k];
    // The overlap with the grid's box (empty when they do not meet).
    box overlap;
    const bool meets = MATH::intersection<float>::axisAlignedBox3AxisAlignedBox3(
        box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]), bounds, overlap);
    for (int k = 0; k < 3; ++k) {
        first[k] = meets ? cellOf(overlap.minimum[k], bounds.minimum[k], cellSize[k], count[k]) : 0;
        last[k] = meets ? cellOf(overlap.maximum[k], bounds.minimum[k], cellSize[k], count[k]) : -1;
    }
}

bool faceGrid::insertFaces(std::vector<gridFace>& elements, const faceCorners& corners, outlierSearch* search,
    bool linking, std::uint64_t wide)
{
    if (linking)
        links.reserve(links.size() + elements.size());
    unsigned untilOffer = 1;
    for (gridFace& g : elements) {
        if (!hasFiniteCorners(corners, g.face))
            continue;
        float lo[3], hi[3];
        corners.boxOf(g.face, lo, hi);
        if (search && --untilOffer == 0) {
            search->offer(lo, hi);
            untilOffer = outlierSearch::SAMPLE;
        }
        if (!linking)
            continue;
        int first[3], last[3];
        bool within;
        cellRange(lo, hi, first, last, within);
        // (Spans below 16 cells on every axis stay within 4096 cells, no
        // more than either limit.)
        const bool large = ((last[0] - first[0]) | (last[1] - first[1]) | (last[2] - first[2])) >= 16;
        if (search && large && spanOf(first, last) > UNSETTLED_FACE_CELLS) {
            linking = false;
            continue;
        }
        if (!within)
            outside.push_back(&g);
        if (large && spanOf(first, last) > wide) {
            linkCrossedCells(g, corners(g.face, 0), corners(g.face, 1), corners(g.face, 2));
            continue;
        }
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x)
                    links.push_back({&g, cellIndex(x, y, z)});
    }
    elementCount += elements.size();
    return linking;
}

std::uint64_t faceGrid::boxLinks(
    const std::vector<meshFaces>& meshes, const std::vector<const faceCorners*>& corners, std::uint64_t limit) const
{
    std::uint64_t total = 0;
    for (std::size_t m = 0; m < meshes.size(); ++m)
        for (const gridFace& g : *meshes[m].elements) {
            if (!hasFiniteCorners(*corners[m], g.face))
                continue;
            float lo[3], hi[3];
            int first[3], last[3];
            bool within;
            corners[m]->boxOf(g.face, lo, hi);
            cellRange(lo, hi, first, last, within);
            total += spanOf(first, last);
            if (total > limit)
                return total;
        }
    return total;
}

std::vector<const faceCorners*> faceGrid::cornersOf(const std::vector<meshFaces>& meshes, std::deque<faceCorners>& own)
{
    std::vector<const faceCorners*> out;
    for (const meshFaces& m : meshes)
        out.push_back(m.corners ? m.corners : &own.emplace_back(*m.mesh));
    return out;
}

namespace {

// The search over every face.
std::vector<std::pair<std::size_t, std::size_t>> outlyingOf(const std::vector<faceGrid::meshFaces>& meshes,
    const std::vector<const faceCorners*>& corners, std::size_t most, faceGrid::box& others)
{
    outlierSearch search(most);
    forEachFiniteFace(meshes, corners,
        [&](std::size_t, std::size_t, std::uint32_t, const float* lo, const float* hi) { search.offer(lo, hi); });
    return search.result(meshes, corners, others);
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>> faceGrid::outlyingFaces(
    const std::vector<meshFaces>& meshes, std::size_t most, box& others)
{
    std::deque<faceCorners> own;
    return outlyingOf(meshes, cornersOf(meshes, own), most, others);
}

namespace {

// Whether `all` reaches beyond the box of the faces that take part by more
// than twice that box's diagonal (corners of faces left out).
bool reachesFarBeyond(const faceGrid::box& all, const faceGrid::box& faces)
{
    if (faces.isNull())
        return false;
    const faceGrid::point e = extentOf(faces);
    const double reach = STICKING_OUT * std::sqrt(double(e.x) * e.x + double(e.y) * e.y + double(e.z) * e.z);
    for (int k = 0; k < 3; ++k)
        if (double(faces.minimum[k]) - double(all.minimum[k]) > reach
            || double(all.maximum[k]) - double(faces.maximum[k]) > reach)
            return true;
    return false;
}

} // namespace

namespace {

// The faces far from the bulk, however many and wherever they point: the
// box between the quartiles of the faces' centres along each axis, grown by
// twice its diagonal, holds the bulk, and the faces that reach beyond it are
// far when they are fewer than the others and reach beyond the others' box
// by more than twice its diagonal. `others` receives that box.
bool farFromBulk(const std::vector<faceGrid::meshFaces>& meshes, const std::vector<const faceCorners*>& corners,
    faceGrid::box& others)
{
    std::vector<float> centre[3];
    forEachFiniteFace(meshes, corners, [&](std::size_t, std::size_t, std::uint32_t, const float* l, const float* h) {
        for (int k = 0; k < 3; ++k)
            centre[k].push_back(0.5f * l[k] + 0.5f * h[k]);
    });
    const std::size_t n = centre[0].size();
    if (n < 3)
        return false;
    double lo[3], hi[3], d = 0;
    for (int k = 0; k < 3; ++k) {
        std::vector<float>& c = centre[k];
        std::nth_element(c.begin(), c.begin() + std::ptrdiff_t(n / 4), c.end());
        lo[k] = c[n / 4];
        std::nth_element(c.begin(), c.begin() + std::ptrdiff_t(3 * n / 4), c.end());
        hi[k] = c[3 * n / 4];
        d += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    const double reach = STICKING_OUT * std::sqrt(d);
    std::size_t far = 0;
    faceGrid::box all;
    all.setNull();
    others.setNull();
    forEachFiniteFace(meshes, corners, [&](std::size_t, std::size_t, std::uint32_t, const float* l, const float* h) {
        const faceGrid::point a(l[0], l[1], l[2]), b(h[0], h[1], h[2]);
        all.add(a);
        all.add(b);
        for (int k = 0; k < 3; ++k)
            if (double(l[k]) < lo[k] - reach || double(h[k]) > hi[k] + reach) {
                ++far;
                return;
            }
        others.add(a);
        others.add(b);
    });
    return far > 0 && far < n - far && reachesFarBeyond(all, others);
}

} // namespace

void faceGrid::buildOver(
    const box& all, const std::vector<meshFaces>& meshes, float size, bool automatic, std::size_t most)
{
    std::deque<faceCorners> own;
    const std::vector<const faceCorners*> corners = cornersOf(meshes, own);
    std::size_t elements = 0;
    for (const meshFaces& m : meshes)
        elements += m.elements->size();
    // Laid over `all` at once, a sample of the faces offered to the search
    // as they are linked. As usual no face lies outside the grid's box, none
    // can stick out, and the box does not reach far beyond the faces: one
    // pass over the faces. (The sample's box lies within the faces' box, so
    // `all` reaching no further beyond it reaches no further beyond theirs.)
    layOut(all, size, automatic, elements, MAX_CELLS);
    outlierSearch sample(most);
    bool linked = true;
    for (std::size_t m = 0; m < meshes.size(); ++m)
        linked = insertFaces(*meshes[m].elements, *corners[m], &sample, linked, NO_WIDE_FACES);
    // More far faces than the search keeps apart, or far faces pointing
    // different ways, strain the grid laid over all of them: it wants more
    // cells than the faces need, the faces' boxes take too many links, or
    // one cell crowds with faces. The grid is then laid over the bulk's box,
    // when faces stick out of it.
    const std::uint64_t budget = linkBudget(elements);
    const std::uint64_t crowded = std::max<std::uint64_t>(CROWDED_CELL, elements / CROWDED_SHARE);
    box bulk;
    if (linked && outside.empty() && sample.quiet(bounds) && !reachesFarBeyond(all, sample.offered())) {
        finish();
        if ((wanted > double(cellLimit(elements)) || links.size() > budget || busiest > crowded)
            && farFromBulk(meshes, corners, bulk))
            relink(bulk, meshes, corners, size, automatic, elements);
        return;
    }
    // Otherwise the search over every face: without outlying faces the
    // union box stays, unless it reaches far beyond the faces.
    box others;
    const bool peeled = !outlyingOf(meshes, corners, most, others).empty();
    bool far = peeled || reachesFarBeyond(all, others);
    const bool strained
        = !peeled && (wanted > double(cellLimit(elements)) || boxLinks(meshes, corners, budget) > budget);
    if (strained && farFromBulk(meshes, corners, bulk)) {
        others = bulk;
        far = true;
    }
    if (far)
        relink(others, meshes, corners, size, automatic, elements);
    else if (!linked || wanted > double(cellLimit(elements)))
        relink(all, meshes, corners, size, automatic, elements);
    else
        finish();
    // Crowded after all (the links of a stretched grid were not all known);
    // a strained grid has sought the bulk already.
    if (!far && !strained && busiest > crowded && farFromBulk(meshes, corners, bulk))
        relink(bulk, meshes, corners, size, automatic, elements);
}

std::uint64_t faceGrid::cellLimit(std::size_t elements)
{
    return std::min<std::uint64_t>(MAX_CELLS, CELLS_PER_FACE * elements + FEW_CELLS);
}

void faceGrid::relink(const box& over, const std::vector<meshFaces>& meshes,
    const std::vector<const faceCorners*>& corners, float size, bool automatic, std::size_t elements)
{
    // Laid again, the grid takes no more cells than the faces need.
    layOut(over, size, automatic, elements, cellLimit(elements));
    // Faces that would link more than a few cells each on the whole (far
    // corners' long faces crossing a stretched grid) keep the widest ones to
    // the cells their triangles cross.
    const std::uint64_t budget = linkBudget(elements);
    const bool overBudget = boxLinks(meshes, corners, budget) > budget;
    for (std::size_t m = 0; m < meshes.size(); ++m)
        insertFaces(*meshes[m].elements, *corners[m], nullptr, true, overBudget ? WIDE_FACE_CELLS : NO_WIDE_FACES);
    finish();
}

void faceGrid::build(const box& all, const std::vector<meshFaces>& meshes, float size, std::size_t most)
{
    buildOver(all, meshes, size, false, most);
}

void faceGrid::buildAutomatic(const box& faceBounds, const std::vector<meshFaces>& meshes, std::size_t most)
{
    buildOver(faceBounds, meshes, 0.0f, true, most);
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
    table.assign(std::size_t(cells) + 1, 0u);
    for (const link& l : links)
        ++table[std::size_t(l.cell) + 1];
    busiest = 0;
    for (std::uint32_t c = 0; c < cells; ++c) {
        busiest = std::max(busiest, table[std::size_t(c) + 1]);
        table[std::size_t(c) + 1] += table[c];
    }
    std::vector<link> sorted(links.size());
    for (const link& l : links)
        sorted[table[l.cell]++] = l;
    for (std::uint32_t c = cells; c > 0; --c)
        table[c] = table[c - 1];
    table[0] = 0;
    links.swap(sorted);
}

} // namespace VYR::MESH::POSTPROCESSING
