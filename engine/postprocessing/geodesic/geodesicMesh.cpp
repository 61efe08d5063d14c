/*
 * Builds a triangle mesh with full adjacency from plain coordinate and index arrays, and provides
 * the geometry the geodesic searches need. initialize checks the indices, build fills vertices and
 * faces, and buildAdjacency derives edges, neighbour lists, corner angles and saddle flags. The
 * neighbour lists are slices of one pointer pool and point into the vertex, edge and face arrays,
 * so these arrays must keep their size until the next initialize. If the input cannot form a
 * usable mesh, the vertices are rebuilt without faces and valid stays false.
 */
#include "engine/postprocessing/geodesic/geodesicMesh.h"

#include <algorithm>
#include <cmath>

namespace geodesic {

// --- pointer pool ------------------------------------------------------------

void PointerPool::reset(std::size_t size, std::size_t reserve)
{
    // Frees the old blocks, so slices handed out earlier dangle and must be reassigned before use.
    blocks.clear();
    blocks.reserve(reserve);
    blockSize = size;
    blocks.push_back(std::make_unique<MeshElement*[]>(blockSize));
    position = 0;
}

// Hands out n consecutive slots that stay at their address until reset, because a full block is
// followed by a new one rather than enlarged.
MeshElement** PointerPool::take(std::size_t n)
{
    // A request that would exactly fill the block also opens a new one: with 12 slots and 9 used,
    // taking 3 starts the next block. The slots left over stay unused.
    if (blocks.empty() || position + n >= blockSize) {
        // A request larger than a block gets a block of its own size (the
        // mesh's block size of 4 x (vertices + faces) keeps this unreachable).
        blocks.push_back(std::make_unique<MeshElement*[]>(std::max(blockSize, n)));
        position = 0;
    }
    MeshElement** slots = blocks.back().get() + position;
    position += n;
    return slots;
}

std::size_t PointerPool::capacity() const
{
    // Every block has blockSize slots except an oversized request's own.
    return blocks.size() * blockSize;
}

// --- elements ------------------------------------------------------------------

MeshVertex* MeshEdge::oppositeVertex(const MeshVertex* v) const { return v->id == v0()->id ? v1() : v0(); }

// Places the point in the edge's plane frame, with vertex 0 at the origin and vertex 1 at (length,
// 0). Only distances to the two ends are used, so y is never negative and does not tell the sides
// apart.
void MeshEdge::localCoordinates(const MeshPoint& point, double& x, double& y) const
{
    const double d0 = point.distance(v0());
    // Points on an end get exact coordinates, free of rounding.
    if (d0 < 1e-50) {
        x = 0;
        y = 0;
        return;
    }
    const double d1 = point.distance(v1());
    if (d1 < 1e-50) {
        x = length;
        y = 0;
        return;
    }
    // Follows from d0^2 = x^2 + y^2 and d1^2 = (length - x)^2 + y^2. For length 4, d0 = 5 and d1 =
    // 3, x = 2 + 16 / 8 = 4 and y = 3.
    x = length / 2.0 + (d0 * d0 - d1 * d1) / (2.0 * length);
    // Near the edge rounding can make the difference slightly negative, and the root would then be
    // NaN.
    y = std::sqrt(std::max(0.0, d0 * d0 - x * x));
}

// Null if both ends of the edge cover all corners, so callers pass an edge of this face.
MeshVertex* MeshFace::oppositeVertex(const MeshEdge* e) const
{
    for (unsigned i = 0; i < 3; ++i) {
        MeshVertex* v = adjacentVertices[i];
        if (v->id != e->v0()->id && v->id != e->v1()->id)
            return v;
    }
    return nullptr;
}

MeshEdge* MeshFace::oppositeEdge(const MeshVertex* v) const
{
    for (unsigned i = 0; i < 3; ++i) {
        MeshEdge* e = adjacentEdges[i];
        if (e->v0()->id != v->id && e->v1()->id != v->id)
            return e;
    }
    return nullptr;
}

// The face's other edge at v. Calling it with each end of an edge in turn gives the two remaining
// sides.
MeshEdge* MeshFace::nextEdge(const MeshEdge* edge, const MeshVertex* v) const
{
    for (unsigned i = 0; i < 3; ++i) {
        MeshEdge* e = adjacentEdges[i];
        if (e != edge && (e->v0()->id == v->id || e->v1()->id == v->id))
            return e;
    }
    return nullptr;
}

// Angles are stored in the order of adjacentVertices. A vertex that is not a corner gives 0.
double MeshFace::vertexAngle(const MeshVertex* v) const
{
    for (unsigned i = 0; i < 3; ++i)
        if (adjacentVertices[i]->id == v->id)
            return cornerAngles[i];
    return 0;
}

// --- points ----------------------------------------------------------------------

MeshPoint::MeshPoint(MeshEdge* e, double a) : element(e)
{
    // a runs from 0 at vertex 0 to 1 at vertex 1 and is not clamped. Between x = 2 and x = 6, a =
    // 0.25 gives 3.
    const MeshVertex* p0 = e->v0();
    const MeshVertex* p1 = e->v1();
    x = (1 - a) * p0->x + a * p1->x;
    y = (1 - a) * p0->y + a * p1->y;
    z = (1 - a) * p0->z + a * p1->z;
}

double MeshPoint::distance(const MeshPoint& p) const
{
    const double dx = x - p.x, dy = y - p.y, dz = z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double MeshPoint::distance(const MeshVertex* v) const
{
    const double dx = x - v->x, dy = y - v->y, dz = z - v->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// --- mesh ------------------------------------------------------------------------------

Mesh::~Mesh() = default;

std::size_t Mesh::memoryBytes() const
{
    return vertices.capacity() * sizeof(MeshVertex) + edges.capacity() * sizeof(MeshEdge)
        + faces.capacity() * sizeof(MeshFace) + pointerPool.capacity() * sizeof(MeshElement*);
}

void Mesh::initialize(const std::vector<double>& coordinates, const std::vector<unsigned>& triangles)
{
    // Whole triples only: the division drops a leftover value or two at the end.
    initialize(static_cast<unsigned>(coordinates.size() / 3), coordinates.data(),
        static_cast<unsigned>(triangles.size() / 3), triangles.data());
}

void Mesh::initialize(unsigned vertexCount, const double* coordinates, unsigned faceCount, const unsigned* triangles)
{
    valid = true;
    // Must come before build, which takes vertex addresses by these indices without checking them.
    for (std::size_t i = 0; i < 3 * std::size_t(faceCount); ++i)
        if (triangles[i] >= vertexCount) {
            valid = false;
            break;
        }
    if (valid) {
        build(vertexCount, coordinates, faceCount, triangles);
        if (buildAdjacency())
            return;
        valid = false;
    }
    // Keep the vertices so ids stay meaningful; nothing can be reached.
    build(vertexCount, coordinates, 0, nullptr);
    // Without faces there are no edges to reject, so the result needs no test; all neighbour lists
    // come out empty.
    buildAdjacency();
}

void Mesh::build(unsigned vertexCount, const double* coordinates, unsigned faceCount, const unsigned* triangles)
{
    pointerPool.reset(4 * (std::size_t(vertexCount) + faceCount), 100);
    edges.clear();
    // The array gets its final size before any address is taken, since faces and edges store
    // pointers into it.
    vertices.assign(vertexCount, MeshVertex());
    for (unsigned i = 0; i < vertexCount; ++i) {
        MeshVertex& v = vertices[i];
        v.id = i;
        v.x = coordinates[3 * std::size_t(i)];
        v.y = coordinates[3 * std::size_t(i) + 1];
        v.z = coordinates[3 * std::size_t(i) + 2];
    }
    faces.assign(faceCount, MeshFace());
    for (unsigned i = 0; i < faceCount; ++i) {
        MeshFace& f = faces[i];
        f.id = i;
        MeshElement** slots = pointerPool.take(3);
        // Corner order is kept as given; the half-edges and corner angles rely on it.
        for (unsigned j = 0; j < 3; ++j)
            slots[j] = &vertices[triangles[3 * std::size_t(i) + j]];
        f.adjacentVertices.assign(slots, 3);
    }
}

namespace {

// One side of one face. Putting the smaller index first gives both faces of an edge the same pair,
// whichever way they wind.
struct halfEdge {
    unsigned face;
    unsigned a; // smaller vertex index
    unsigned b; // larger vertex index
};

} // namespace

// Returns false if more than two faces share a vertex pair or an edge has no usable length. Each
// neighbour list is made in three passes: count the entries, take that many slots, fill them.
bool Mesh::buildAdjacency()
{
    const std::size_t vertexCount = vertices.size();
    std::vector<unsigned> count(vertexCount, 0);

    // Vertex faces, in increasing face id.
    for (const MeshFace& f : faces)
        for (unsigned j = 0; j < 3; ++j)
            ++count[f.adjacentVertices[j]->id];
    for (std::size_t i = 0; i < vertexCount; ++i)
        vertices[i].adjacentFaces.assign(pointerPool.take(count[i]), count[i]);
    // The counts now start again from zero as the next free position in each vertex's list.
    std::fill(count.begin(), count.end(), 0);
    for (MeshFace& f : faces)
        for (unsigned j = 0; j < 3; ++j) {
            const unsigned v = f.adjacentVertices[j]->id;
            vertices[v].adjacentFaces.data()[count[v]++] = &f;
        }

    // Edges from the sorted half-edges.
    std::vector<halfEdge> records;
    records.reserve(3 * faces.size());
    for (const MeshFace& f : faces)
        for (unsigned j = 0; j < 3; ++j) {
            const unsigned p = f.adjacentVertices[j]->id;
            // The remainder wraps the last side back to the first corner: 0-1, 1-2, 2-0.
            const unsigned q = f.adjacentVertices[(j + 1) % 3]->id;
            records.push_back({f.id, std::min(p, q), std::max(p, q)});
        }
    // Sorted by (a, b): bucketed by a, each bucket (a vertex's few
    // neighbours) sorted by b; records of one pair keep no particular order.
    {
        // Counts go one place to the right, so the running sum turns them into start offsets. Two
        // records for vertex 0 and three for vertex 1 give 0, 2, 5: vertex 1 owns positions 2 to
        // 4.
        std::vector<std::size_t> bucket(vertexCount + 1, 0);
        for (const halfEdge& r : records)
            ++bucket[r.a + 1];
        for (std::size_t i = 0; i < vertexCount; ++i)
            bucket[i + 1] += bucket[i];
        std::vector<halfEdge> sorted(records.size());
        // A separate copy moves forward while filling, because the sort below still needs the
        // bucket bounds.
        std::vector<std::size_t> cursor(bucket.begin(), bucket.end() - 1);
        for (const halfEdge& r : records)
            sorted[cursor[r.a]++] = r;
        for (std::size_t i = 0; i < vertexCount; ++i)
            std::sort(sorted.begin() + std::ptrdiff_t(bucket[i]), sorted.begin() + std::ptrdiff_t(bucket[i + 1]),
                [](const halfEdge& l, const halfEdge& r) { return l.b < r.b; });
        records.swap(sorted);
    }
    const auto samePair
        = [&](std::size_t i, std::size_t j) { return records[i].a == records[j].a && records[i].b == records[j].b; };
    std::size_t edgeCount = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Equal pairs are now neighbours, so a record that differs from the one before it starts a
        // new edge.
        if (i == 0 || !samePair(i, i - 1))
            ++edgeCount;
        else if (i >= 2 && samePair(i, i - 2))
            return false; // three or more faces on one vertex pair
    }
    // Counting first lets the edges be allocated once, so the addresses stored in neighbour lists
    // stay good.
    edges.assign(edgeCount, MeshEdge());
    std::size_t e = 0;
    // e moves by one edge per turn, while i moves inside the loop by the one or two records the
    // edge uses up.
    for (std::size_t i = 0; i < records.size(); ++e) {
        MeshEdge& edge = edges[e];
        edge.id = static_cast<unsigned>(e);
        MeshElement** ends = pointerPool.take(2);
        // Vertex 0 of an edge is the one with the smaller id, which fixes the direction in which
        // positions along it are measured.
        ends[0] = &vertices[records[i].a];
        ends[1] = &vertices[records[i].b];
        edge.adjacentVertices.assign(ends, 2);
        const MeshVertex* p = edge.v0();
        const MeshVertex* q = edge.v1();
        const double dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
        // Also catches a face that names a vertex twice: corners 5, 5, 7 produce the pair (5, 5),
        // whose length is 0.
        edge.length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Corner angles come from edge lengths: a zero (or NaN) length has none.
        if (!(edge.length > 0) || !std::isfinite(edge.length))
            return false;
        if (i + 1 < records.size() && samePair(i, i + 1)) {
            MeshElement** two = pointerPool.take(2);
            two[0] = &faces[records[i].face];
            two[1] = &faces[records[i + 1].face];
            edge.adjacentFaces.assign(two, 2);
            i += 2;
        } else {
            MeshElement** one = pointerPool.take(1);
            one[0] = &faces[records[i].face];
            edge.adjacentFaces.assign(one, 1);
            i += 1;
        }
    }

    // Vertex edges, in increasing edge id.
    std::fill(count.begin(), count.end(), 0);
    for (const MeshEdge& edge : edges) {
        ++count[edge.v0()->id];
        ++count[edge.v1()->id];
    }
    for (std::size_t i = 0; i < vertexCount; ++i)
        vertices[i].adjacentEdges.assign(pointerPool.take(count[i]), count[i]);
    std::fill(count.begin(), count.end(), 0);
    for (MeshEdge& edge : edges)
        for (unsigned k = 0; k < 2; ++k) {
            const unsigned v = edge.adjacentVertices[k]->id;
            vertices[v].adjacentEdges.data()[count[v]++] = &edge;
        }

    // Face edges, in increasing edge id.
    std::vector<unsigned> filled(faces.size(), 0);
    // Three slots are enough: faces with a repeated corner were rejected above, so each face has
    // three distinct sides.
    for (MeshFace& f : faces)
        f.adjacentEdges.assign(pointerPool.take(3), 3);
    for (MeshEdge& edge : edges)
        for (unsigned k = 0; k < edge.adjacentFaces.size(); ++k) {
            MeshFace* f = edge.adjacentFaces[k];
            f->adjacentEdges.data()[filled[f->id]++] = &edge;
        }

    // Corner angles and the vertex angle sums.
    std::vector<double> angleSum(vertexCount, 0.0);
    for (MeshFace& f : faces) {
        for (unsigned j = 0; j < 3; ++j) {
            // Side a lies opposite corner j, and the law of cosines gives the angle there. For a =
            // 5 and the others 3 and 4 the cosine is 0, a right angle. It needs the face edges
            // filled in above.
            const double a = f.oppositeEdge(f.adjacentVertices[j])->length;
            const double b = f.oppositeEdge(f.adjacentVertices[(j + 1) % 3])->length;
            const double c = f.oppositeEdge(f.adjacentVertices[(j + 2) % 3])->length;
            // Rounding on very thin triangles can push the value just past 1 or -1, where acos
            // returns NaN.
            const double cosine = std::clamp((b * b + c * c - a * a) / (2.0 * b * c), -1.0, 1.0);
            f.cornerAngles[j] = std::acos(cosine);
        }
        for (unsigned j = 0; j < 3; ++j)
            angleSum[f.adjacentVertices[j]->id] += f.cornerAngles[j];
    }
    // 2 pi in single precision less 1e-5: flat vertices count as saddles.
    const double threshold = 2.0 * static_cast<double>(static_cast<float>(3.14159265358979323846)) - 1e-5;
    // Six corners of 60 degrees sum to 2 pi and pass the threshold; a cube corner with three right
    // angles, about 4.71, does not.
    for (std::size_t i = 0; i < vertexCount; ++i)
        vertices[i].saddleOrBoundary = angleSum[i] > threshold;
    // Runs after the angle test, because boundary vertices are flagged whatever their angle sum.
    for (MeshEdge& edge : edges)
        if (edge.isBoundary()) {
            edge.v0()->saddleOrBoundary = true;
            edge.v1()->saddleOrBoundary = true;
        }
    return true;
}

// Appends without clearing, so callers can gather several points in one list. A null list is
// ignored.
void Mesh::closestVertices(const MeshPoint& point, std::vector<MeshVertex*>* list) const
{
    if (!list)
        return;
    switch (point.type()) {
    case ElementType::VERTEX:
        list->push_back(static_cast<MeshVertex*>(point.element));
        break;
    case ElementType::FACE:
        for (unsigned j = 0; j < 3; ++j)
            list->push_back(point.element->adjacentVertices[j]);
        break;
    case ElementType::EDGE: {
        const MeshEdge* e = static_cast<const MeshEdge*>(point.element);
        list->push_back(e->v0());
        list->push_back(e->v1());
        // Adds the far corner of each adjacent face, so an edge point yields three vertices on a
        // boundary edge and four elsewhere.
        for (unsigned k = 0; k < e->adjacentFaces.size(); ++k)
            list->push_back(e->adjacentFaces[k]->oppositeVertex(e));
        break;
    }
    case ElementType::UNDEFINED:
        break;
    }
}

} // namespace geodesic
