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
    links.clear();
    outside.clear();
    elementCount = 0;
}

void faceGrid::setUp(const box& b, float size)
{
    layOut(b, size, false, 0);
    table.assign(std::size_t(cellCount()) + 1, 0u);
}

void faceGrid::setUpAutomatic(const box& faceBounds, std::size_t elements)
{
    layOut(faceBounds, 0.0f, true, elements);
    table.assign(std::size_t(cellCount()) + 1, 0u);
}

void faceGrid::layOut(const box& b, float size, bool automatic, std::size_t elements)
{
    if (automatic) {
        bounds = b;
        const float diagonal = diagonalOf(extentOf(bounds));
        if (elements > 0)
            grow(bounds, diagonal / float(elements));
        extent = extentOf(bounds);
        bestDimensions(elements, extent, count);
        fitCells();
        return;
    }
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

// The box of a finite face as adding its corners in order gives it.
inline void boxOf(const faceCorners& corners, unsigned face, float lo[3], float hi[3])
{
    const faceGrid::point &a = corners(face, 0), &b = corners(face, 1), &c = corners(face, 2);
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(std::min(a[k], b[k]), c[k]);
        hi[k] = std::max(std::max(a[k], b[k]), c[k]);
    }
}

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
            boxOf(c, elements[e].face, lo, hi);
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

void faceGrid::insert(std::vector<gridFace>& elements, const faceCorners& corners)
{
    insertFaces(elements, corners, nullptr, true);
}

bool faceGrid::insertFaces(
    std::vector<gridFace>& elements, const faceCorners& corners, outlierSearch* search, bool linking)
{
    auto cellOf = [&](float v, float lo, float size, int n) {
        const float t = size > 0.0f ? (v - lo) / size : 0.0f;
        const int c = t > 0.0f ? int(t) : 0;
        return std::min(c, n - 1);
    };
    if (linking)
        links.reserve(links.size() + elements.size());
    unsigned untilOffer = 1;
    for (gridFace& g : elements) {
        if (!hasFiniteCorners(corners, g.face))
            continue;
        float lo[3], hi[3];
        boxOf(corners, g.face, lo, hi);
        if (search && --untilOffer == 0) {
            search->offer(lo, hi);
            untilOffer = outlierSearch::SAMPLE;
        }
        if (!linking)
            continue;
        // The overlap with the grid's box (empty when they do not meet).
        bool within = true, meets = true;
        for (int k = 0; k < 3; ++k) {
            within = within && lo[k] >= bounds.minimum[k] && hi[k] <= bounds.maximum[k];
            lo[k] = bounds.minimum[k] > lo[k] ? bounds.minimum[k] : lo[k];
            hi[k] = bounds.maximum[k] < hi[k] ? bounds.maximum[k] : hi[k];
            meets = meets && !(hi[k] < lo[k]);
        }
        int first[3] = {0, 0, 0}, last[3] = {-1, -1, -1};
        if (meets)
            for (int k = 0; k < 3; ++k) {
                first[k] = cellOf(lo[k], bounds.minimum[k], cellSize[k], count[k]);
                last[k] = cellOf(hi[k], bounds.minimum[k], cellSize[k], count[k]);
            }
        // (Spans below 16 cells on every axis stay within 4096 cells.)
        if (search && ((last[0] - first[0]) | (last[1] - first[1]) | (last[2] - first[2])) >= 16
            && std::uint64_t(last[0] - first[0] + 1) * std::uint64_t(last[1] - first[1] + 1)
                    * std::uint64_t(last[2] - first[2] + 1)
                > UNSETTLED_FACE_CELLS) {
            linking = false;
            continue;
        }
        if (!within)
            outside.push_back(&g);
        for (int z = first[2]; z <= last[2]; ++z)
            for (int y = first[1]; y <= last[1]; ++y)
                for (int x = first[0]; x <= last[0]; ++x)
                    links.push_back({&g, cellIndex(x, y, z)});
    }
    elementCount += elements.size();
    return linking;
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
    layOut(all, size, automatic, elements);
    outlierSearch sample(most);
    bool linked = true;
    for (std::size_t m = 0; m < meshes.size(); ++m)
        linked = insertFaces(*meshes[m].elements, *corners[m], &sample, linked);
    if (linked && outside.empty() && sample.quiet(bounds) && !reachesFarBeyond(all, sample.offered())) {
        finish();
        return;
    }
    // Otherwise the search over every face: without outlying faces the
    // union box stays, unless it reaches far beyond the faces.
    box others;
    const bool far = !outlyingOf(meshes, corners, most, others).empty() || reachesFarBeyond(all, others);
    if (far || !linked) {
        layOut(far ? others : all, size, automatic, elements);
        for (std::size_t m = 0; m < meshes.size(); ++m)
            insertFaces(*meshes[m].elements, *corners[m], nullptr, true);
    }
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
