// A uniform grid over the faces of one or more meshes: every face is linked
// to each cell its box overlaps, and after finish() the links of cell c are
// links[table[c]] .. links[table[c + 1]]. Cell (x, y, z) has the index
// (z·count_y + y)·count_x + x. Every axis has at least one cell, and a grid
// never has more than MAX_CELLS cells (the cells grow to fit).
//
// A face whose box reaches outside the grid's box is linked to the cells of
// the part inside and is listed in `outside` too: two faces can only meet
// outside the grid's box when both are listed there.
//
// Every loop over faces reads their corners from flat arrays (faceCorners),
// never through the mesh's virtual accessors.
#pragma once

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/point3.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

// One face of one mesh in the grid (centroid and removal flag are used by
// the mesh difference only).
struct gridFace {
    unsigned face = 0;
    int mesh = 0;
    MATH::point3<float> centroid{0, 0, 0};
    unsigned char removed = 0;
};

// The corners of a mesh's faces as flat arrays: a triangle mesh lends its
// own, any other mesh is copied once (positions, and three vertex indices a
// face). The mesh must outlive the view and stay unchanged meanwhile.
class faceCorners {
public:
    explicit faceCorners(const meshInterface& mesh);
    faceCorners(const faceCorners&) = delete;
    faceCorners& operator=(const faceCorners&) = delete;

    // Corner k (0..2) of face f (< the mesh's face count).
    const MATH::point3<float>& operator()(unsigned f, unsigned k) const
    {
        return positions[indices[3 * std::size_t(f) + k]];
    }
    // The box [lo, hi] of finite face f, as adding its corners in order
    // gives it.
    void boxOf(unsigned f, float lo[3], float hi[3]) const
    {
        const MATH::point3<float>&a = (*this)(f, 0), &b = (*this)(f, 1), &c = (*this)(f, 2);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(std::min(a[k], b[k]), c[k]);
            hi[k] = std::max(std::max(a[k], b[k]), c[k]);
        }
    }

private:
    const MATH::point3<float>* positions = nullptr;
    const unsigned* indices = nullptr;
    std::vector<MATH::point3<float>> ownPositions;
    std::vector<unsigned> ownIndices;
};

class outlierSearch;

// A touching pair of clusters in the clustering's pair graph.
struct clusterPairNode {
    int first = -1, second = -1;
    std::set<clusterPairNode*> links;
    int visited = 0;
};

class faceGrid {
public:
    using box = MATH::axisAlignedBox3<float>;
    using point = MATH::point3<float>;
    static constexpr std::uint64_t MAX_CELLS = std::uint64_t(1) << 24;

    struct link {
        gridFace* element;
        std::uint32_t cell;
    };

    // The faces of one mesh for build(): the mesh and its elements, and the
    // mesh's corners when the caller has them already (else build() takes
    // its own view).
    struct meshFaces {
        const meshInterface* mesh;
        std::vector<gridFace>* elements;
        const faceCorners* corners = nullptr;
    };
    // The sized grid over the elements of several meshes whose union box is
    // `bounds` (inserted in list order and finished). A few faces (at most
    // `most`) that stick out far beyond all the others (see outlyingFaces)
    // would stretch the cells over empty space and crowd the rest into a few
    // of them: the grid is then laid over the others' box only, and the
    // outlying faces reach outside it. Without such faces the grid is the
    // one setUp(bounds, cellSize) gives; the faces are then read once, a
    // sample of them searched as they are linked.
    //
    // More far faces than that, pointing any way, from any mesh, are kept
    // out the same way when a grid over all of them would be strained (more
    // cells than a few a face, too many links, or a crowded cell) and they
    // are fewer than the faces of the bulk (the box between the quartiles of
    // the faces' centres, grown by twice its diagonal). A grid laid again
    // has no more cells than cellLimit(); when the faces' boxes would take
    // more than a few links a face, a face whose box spans more than 4096
    // cells takes only the cells its triangle crosses.
    void build(const box& bounds, const std::vector<meshFaces>& meshes, float cellSize, std::size_t most);
    // The same with automatic counts (setUpAutomatic) for all the elements,
    // over `faceBounds`, the union of their face boxes, or the others' box.
    void buildAutomatic(const box& faceBounds, const std::vector<meshFaces>& meshes, std::size_t most);
    // The faces that build() keeps apart, as (mesh, element) positions in
    // ascending order, and the box of all the other faces (null without
    // any). Faces are taken off one side of one axis at a time, the fewest
    // extreme ones after which they reach beyond the box of the rest by more
    // than twice its diagonal, always fewer than those that stay, until no
    // side sticks out or `most` faces are apart. Faces with a non-finite
    // corner take no part.
    //
    // Only the `most` most extreme faces of each side can ever be taken off:
    // one pass, a few running boxes, shows whether they could stick out at
    // all, and only then are they sought (a small heap per side) and peeled,
    // over those few faces and the box of the rest.
    static std::vector<std::pair<std::size_t, std::size_t>> outlyingFaces(
        const std::vector<meshFaces>& meshes, std::size_t most, box& others);

    // Sized grid over the union box of the meshes: the box grown by 1/100 of
    // its diagonal on every side (1e20 when the diagonal is 0); counts
    // ⌈extent / cellSize⌉ of the ungrown box, at least 1; cells the grown
    // extent over the counts.
    void setUp(const box& bounds, float cellSize);
    // Automatic grid for `elements` faces over the union of their boxes,
    // grown by its diagonal over the element count, counts by the
    // best-dimension rule.
    void setUpAutomatic(const box& faceBounds, std::size_t elements);
    // Links every element to the cells its face box (corners of its mesh)
    // overlaps, z outermost, then y, then x. A face with a non-finite corner
    // gets no link: it belongs to no cell and meets no other face.
    void insert(std::vector<gridFace>& elements, const faceCorners& corners);
    // Sorts the links by cell (keeping each cell's insertion order; a
    // counting sort) and builds the cell table.
    void finish();

    std::uint32_t cellIndex(int x, int y, int z) const { return std::uint32_t((z * count[1] + y) * count[0] + x); }
    std::uint32_t cellCount() const { return std::uint32_t(std::uint64_t(count[0]) * count[1] * count[2]); }
    const link* cellBegin(std::uint32_t c) const { return links.data() + table[c]; }
    const link* cellEnd(std::uint32_t c) const { return links.data() + table[std::size_t(c) + 1]; }
    std::uint32_t cellLinks(std::uint32_t c) const { return table[std::size_t(c) + 1] - table[c]; }
    // The face pairs of mesh 0 and mesh 1 that share a cell, counted once per
    // shared cell, plus those listed together in `outside`: the pairs that
    // the triangle intersection tests.
    std::uint64_t candidatePairs() const;

    // The most cells a grid that build() lays again over `elements` faces
    // takes (faces far out, or crossing too many cells).
    static std::uint64_t cellLimit(std::size_t elements);

    // The best-dimension rule: counts for n elements over an extent.
    static void bestDimensions(std::size_t n, const point& extent, int out[3]);

    box bounds;
    point extent{0, 0, 0};
    int count[3] = {0, 0, 0};
    point cellSize{0, 0, 0};
    std::size_t elementCount = 0;
    std::vector<link> links;
    std::vector<std::uint32_t> table;
    std::vector<gridFace*> outside;

private:
    // Bounds, counts and cell sizes as setUp or setUpAutomatic give them,
    // with no links; the cell table waits for finish().
    // At most `limit` cells (the cells grow to fit).
    void layOut(const box& b, float cellSize, bool automatic, std::size_t elements, std::uint64_t limit);
    void fitCells(std::uint64_t limit);
    // Each mesh's corners: the caller's, or a view kept in `own`.
    static std::vector<const faceCorners*> cornersOf(
        const std::vector<meshFaces>& meshes, std::deque<faceCorners>& own);
    // build() and buildAutomatic(): the grid over `all`, or over the box of
    // the faces that are not outlying.
    void buildOver(
        const box& all, const std::vector<meshFaces>& meshes, float cellSize, bool automatic, std::size_t most);
    // Lays the grid over `over` again, with at most a few cells a face, and
    // links the faces (the widest by the cells their triangles cross when
    // their boxes would take too many links) and finishes it.
    void relink(const box& over, const std::vector<meshFaces>& meshes, const std::vector<const faceCorners*>& corners,
        float cellSize, bool automatic, std::size_t elements);
    // The most links of one cell, as finish() counted them.
    std::uint32_t busiest = 0;
    // The cells the last layout asked for before they were made to fit.
    double wanted = 0;
    // insert(), offering one face in outlierSearch::SAMPLE to `search`
    // (when given); while `linking`, links the faces, and returns false once
    // a face crosses too many cells of a box that may still change.
    // A face whose box spans more than `wide` cells is linked to the cells
    // its triangle crosses.
    bool insertFaces(std::vector<gridFace>& elements, const faceCorners& corners, outlierSearch* search, bool linking,
        std::uint64_t wide);
    // The cell range of a face's box [lo, hi] clipped to the grid's box (an
    // empty range when they do not meet; the overlap of the two boxes as the
    // geometric queries give it), and whether the box lies within.
    void cellRange(const float lo[3], const float hi[3], int first[3], int last[3], bool& within) const;
    // The links the faces' boxes would make, counted up to just beyond
    // `limit`.
    std::uint64_t boxLinks(const std::vector<meshFaces>& meshes, const std::vector<const faceCorners*>& corners,
        std::uint64_t limit) const;
    // Links a face to the cells its triangle, clipped to the grid's box,
    // crosses (each once, in cell order).
    void linkCrossedCells(gridFace& g, const point& a, const point& b, const point& c);
};

// The box of the corners of a mesh's faces (its reference box) without
// caching anything on the mesh.
MATH::axisAlignedBox3<float> faceCornerBox(const meshInterface& mesh);

// Whether the three corners of face f have finite coordinates.
inline bool hasFiniteCorners(const faceCorners& corners, unsigned f)
{
    const MATH::point3<float>&a = corners(f, 0), &b = corners(f, 1), &c = corners(f, 2);
    // v - v is 0 for a finite v and NaN for an infinite or NaN one.
    const float zero = (a.x - a.x) + (a.y - a.y) + (a.z - a.z) + (b.x - b.x) + (b.y - b.y) + (b.z - b.z) + (c.x - c.x)
        + (c.y - c.y) + (c.z - c.z);
    return zero == 0.0f;
}

// The bounds a grid over the mesh's faces uses: `known` (the mesh's
// reference box) when it is finite, else the box of the faces whose corners
// are all finite. One infinite corner would otherwise stretch the grid over
// everything and put every face in one cell.
MATH::axisAlignedBox3<float> finiteFaceBox(const MATH::axisAlignedBox3<float>& known, const meshInterface& mesh);

} // namespace VYR::MESH::POSTPROCESSING
