/*
 * Turns the component arrays and corner indices of a mesh into GPU buffers, draws them, and
 * computes normals and tangent frames. render calls cache when the vertex buffer is not cached;
 * cache has createBuffer merge the corners, uploads the declared components and lets detail level
 * 0 upload its indices. The declaration decides which components take part, so the setters empty
 * the mesh before they change it. The normal functions write CPU data only, which reaches the GPU
 * through a later cache.
 */
#include "engine/mesh/mesh.h"

#include "engine/rendering/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VYR::MESH {

using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;

// Parallel flat arrays: entry k of each filled array belongs to GPU vertex k. A component without
// a slot leaves its array empty.
struct mesh::gpuArrays {
    std::vector<float> position, normal, tangent, binormal, texture[5];
    std::vector<std::uint8_t> colour;
};

mesh::mesh() : vertexData(this), faceData(this) { }

mesh::mesh(VYR::RENDERING::renderer* r) : resourceBase(r), vertexData(this), faceData(this) { }

// The delegated constructor has built the containers by the time the setter clears them. A refused
// mask leaves the default declaration in place.
mesh::mesh(VYR::RENDERING::renderer* r, int mask) : mesh(r) { setVertexDeclarationMaskComponent(mask); }

mesh::mesh(VYR::RENDERING::renderer* r, const vertexDeclaration& d) : mesh(r) { setVertexDeclaration(d); }

// The containers are built with this mesh as their owner argument, not with the one copied from.
mesh::mesh(const mesh& other)
    : resourceBase(other)
    , vertexData(other.vertexData, this)
    , faceData(other.faceData, this)
    , box(other.box)
    , declaration(other.declaration)
{
}

mesh& mesh::operator=(const mesh& other)
{
    if (this != &other) {
        // Must come before the base assignment and the new declaration, so that the old buffers
        // are queued with the renderer and declaration they were cached under.
        clear();
        resourceBase::operator=(other);
        vertexData = other.vertexData;
        faceData = other.faceData;
        box = other.box;
        declaration = other.declaration;
        levels.clear();
    }
    return *this;
}

mesh::~mesh()
{
    // Queues the GPU copies while the members still exist. In a destructor the call resolves to
    // mesh::clear, even when the object was of a derived class.
    clear();
    levels.clear();
}

bool mesh::setVertexDeclaration(const vertexDeclaration& d)
{
    if (!d.isValid())
        return false;
    clear();
    declaration.setMaskComponent(d.getMaskComponent());
    return true;
}

bool mesh::setVertexDeclarationMaskComponent(int mask)
{
    // The mask is tried on a local declaration first, so a refusal leaves both the data and the
    // declaration as they were.
    vertexDeclaration checked;
    if (!checked.setMaskComponent(mask) || !checked.isValid())
        return false;
    clear();
    declaration = checked;
    return true;
}

bool mesh::isCached() const
{
    const auto* r = getRender();
    // Only the vertex buffer is asked. cache uploads it before the indices and discards the whole
    // set if the indices are refused.
    return r && r->isCachedVertexBuffer(&gpuVertices);
}

bool mesh::discard()
{
    auto* r = getRender();
    if (!r)
        return false;
    r->addVertexDeclarationToDiscardList(&declaration);
    r->addVertexBufferToDiscardList(&gpuVertices);
    // The level objects stay; only their buffers are queued, and the next cache reuses level 0.
    for (auto& level : levels)
        level->discard();
    return true;
}

bool mesh::clear()
{
    discard();
    box.setNull();
    vertexData.clear();
    faceData.clear();
    return true;
}

// Gives each distinct tuple of corner indices one vertex and returns the vertex count. Indices are
// compared, not values, so equal positions stored twice stay two vertices. A quad with faces (0,
// 2, 1) and (0, 3, 2), whose components all use the corner number as index, has six corners but
// four vertices: corners 0, 2, 1, 3 become vertices 0, 1, 2, 3, and the index list is 0, 1, 2, 0,
// 3, 1.
unsigned mesh::createBuffer(gpuArrays& out, std::vector<std::uint32_t>& indices) const
{
    const unsigned faces = faceData.fn();
    const std::size_t corners = std::size_t(faces) * 3;
    out = gpuArrays{};
    indices.clear();
    indices.reserve(corners);

    int slot[faceContainer::MI_COUNT];
    faceData.getMaskSlots(slot);
    // Source arrays and widths (floats) of the nine float components.
    const VC components[9] = {declaration.whichVertexComponentPOS(), VC::VC_NOR3F, VC::VC_TAN3F, VC::VC_BIN3F,
        declaration.whichVertexComponentTC0(), declaration.whichVertexComponentTC1(),
        declaration.whichVertexComponentTC2(), declaration.whichVertexComponentTC3(),
        declaration.whichVertexComponentTC4()};
    std::vector<float>* outputs[9] = {&out.position, &out.normal, &out.tangent, &out.binormal, &out.texture[0],
        &out.texture[1], &out.texture[2], &out.texture[3], &out.texture[4]};
    const float* sources[9] = {};
    unsigned widths[9] = {};
    unsigned sizes[9] = {};
    for (int i = 0; i < 9; ++i) {
        // A negative slot marks a component the faces do not carry. Its width stays 0, and the
        // copy loop below skips it by that.
        if (slot[i] < 0)
            continue;
        unsigned values = 0, bytes = 0;
        vertexDeclaration::getComponentSize(components[i], values, bytes);
        sources[i] = static_cast<const float*>(vertexData.getVertexComponentsData(components[i]));
        widths[i] = values;
        sizes[i] = vertexData.getVertexComponentsSize(components[i]);
        outputs[i]->reserve(corners * values);
    }
    const color* colours = slot[faceContainer::MI_COL] >= 0 ? vertexData.col4bData().data() : nullptr;
    const unsigned colourCount = vertexData.getCol4bSize();
    if (colours)
        out.colour.reserve(corners * 4);

    // Open addressing over the tuples seen so far; vertex numbers follow
    // first use. Capacity: a power of two above twice the corner count.
    std::size_t capacity = 16;
    // At most half the table can fill, so a probe is sure to meet a free entry and end. A box of
    // 12 faces has 36 corners, needs 72 and gets 128.
    while (capacity < corners * 2)
        capacity <<= 1;
    struct entry {
        std::uint32_t key[faceContainer::MI_COUNT];
        std::uint32_t vertex;
    };
    std::vector<entry> table(capacity);
    std::vector<std::uint8_t> used(capacity, 0);
    unsigned count = 0;
    std::uint32_t key[faceContainer::MI_COUNT];
    for (unsigned f = 0; f < faces; ++f) {
        for (unsigned c = 0; c < 3; ++c) {
            const std::uint32_t* raw = faceData.cornerIndices(f, c);
            std::uint64_t hash = 1469598103934665603ull;
            for (int i = 0; i < faceContainer::MI_COUNT; ++i) {
                // Missing components all get the same filler, so they never keep two tuples apart.
                key[i] = slot[i] < 0 ? 0xFFFFFFFFu : raw[slot[i]];
                hash = (hash ^ key[i]) * 1099511628211ull;
            }
            // The mask keeps only the low bits, so higher bits are folded into them first. It
            // works as a remainder because capacity is a power of two.
            std::size_t at = std::size_t(hash ^ (hash >> 29)) & (capacity - 1);
            // Linear probing with wrap-around: it stops at the same tuple or at a free entry. The
            // full key is compared, since different tuples can share a hash.
            while (used[at] && std::memcmp(table[at].key, key, sizeof key) != 0)
                at = (at + 1) & (capacity - 1);
            if (used[at]) {
                indices.push_back(table[at].vertex);
                continue;
            }
            used[at] = 1;
            std::memcpy(table[at].key, key, sizeof key);
            table[at].vertex = count;
            // Indices past an array's end (a caller's slip) read zeros.
            for (int i = 0; i < 9; ++i) {
                if (!widths[i])
                    continue;
                // Either branch appends exactly widths[i] floats. This keeps the arrays in step,
                // so that vertex k starts at k * widths[i] in each of them.
                if (key[i] < sizes[i]) {
                    const float* v = sources[i] + std::size_t(key[i]) * widths[i];
                    outputs[i]->insert(outputs[i]->end(), v, v + widths[i]);
                } else {
                    outputs[i]->insert(outputs[i]->end(), widths[i], 0.0f);
                }
            }
            if (colours) {
                // An index past the colours takes a default colour, so that four bytes are still
                // added for the vertex. They go out in the order color holds them in memory.
                const color k
                    = key[faceContainer::MI_COL] < colourCount ? colours[key[faceContainer::MI_COL]] : color();
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(&k);
                out.colour.insert(out.colour.end(), bytes, bytes + 4);
            }
            indices.push_back(count++);
        }
    }
    return count;
}

bool mesh::cache()
{
    auto* r = getRender();
    if (!r)
        return false;
    // Queues the former GPU copy before the same buffer objects are filled again.
    discard();
    if (!gpuVertices.setMaskComponent(declaration.getMaskComponent()))
        return false;
    if (levels.empty())
        levels.push_back(std::make_unique<lodGeometry>(r));
    lodGeometry& level = *levels[0];
    level.faceCount = faceData.fn();
    // These arrays live only until cache returns, and the pointers given to the renderer below are
    // good no longer than that.
    gpuArrays arrays;
    gpuVertexCount = createBuffer(arrays, level.triangles);

    bool ok = r->cacheVertexDeclaration(&declaration);
    // Once an upload is refused, ok stays false and the remaining calls do nothing. Components
    // outside the declaration are skipped without counting as a failure.
    auto upload = [&](unsigned component, void* data) {
        if (ok && component != VC::VC_NONE && declaration.isVertexComponent(static_cast<VC>(component)))
            ok = r->cacheVertexBufferElement(&gpuVertices, component, data, gpuVertexCount);
    };
    upload(declaration.whichVertexComponentPOS(), arrays.position.data());
    upload(VC::VC_COL4B, arrays.colour.data());
    upload(VC::VC_NOR3F, arrays.normal.data());
    upload(VC::VC_BIN3F, arrays.binormal.data());
    upload(VC::VC_TAN3F, arrays.tangent.data());
    upload(declaration.whichVertexComponentTC0(), arrays.texture[0].data());
    upload(declaration.whichVertexComponentTC1(), arrays.texture[1].data());
    upload(declaration.whichVertexComponentTC2(), arrays.texture[2].data());
    upload(declaration.whichVertexComponentTC3(), arrays.texture[3].data());
    upload(declaration.whichVertexComponentTC4(), arrays.texture[4].data());
    if (ok)
        ok = level.cache();
    // Parts uploaded before the refusal are queued too, so no half-built copy is kept.
    if (!ok)
        discard();
    return ok;
}

void mesh::render()
{
    auto* r = getRender();
    // The order matters: the first cache creates level 0, so the level can be checked only after
    // it.
    if (!r || (!isCached() && !cache()) || drawLevel >= levels.size())
        return;
    const lodGeometry& level = *levels[drawLevel];
    // The draw count is the size of the CPU index list, 36 for 12 triangles, so that list has to
    // outlive the upload.
    if (!level.hasStrips())
        r->renderIndexedGeometry(&declaration, &gpuVertices, &level.triangleBuffer,
            VYR::RENDERING::renderer::DRAW_TRIANGLES, static_cast<unsigned>(level.triangles.size()));
    else
        r->renderIndexedGeometry(&declaration, &gpuVertices, level.stripBuffers.data(),
            static_cast<unsigned>(level.stripBuffers.size()), VYR::RENDERING::renderer::DRAW_TRIANGLE_STRIP,
            level.stripLengths.data());
}

void mesh::computeFaceNormal(
    const point2f& p0, const point2f& p1, const point2f& p2, point3f& n, bool normalize, bool flip)
{
    // The z value is twice the signed area, positive for counter-clockwise corners: (0,0), (1,0),
    // (0,1) give 1 * 1 - 0 * 0 = 1.
    const point2f a(p1.x - p0.x, p1.y - p0.y), b(p2.x - p0.x, p2.y - p0.y);
    n = point3f(0, 0, a.x * b.y - a.y * b.x);
    if (flip)
        n = -n;
    if (normalize)
        n.normalize();
}

void mesh::computeFaceNormal(
    const point3f& p0, const point3f& p1, const point3f& p2, point3f& n, bool normalize, bool flip)
{
    // Without normalising, the length is twice the triangle's area, so larger faces weigh more
    // when normals are summed.
    n = (p1 - p0).cross(p2 - p0);
    if (flip)
        n = -n;
    if (normalize)
        n.normalize();
}

void mesh::computeFaceNormal(
    const point4f& p0, const point4f& p1, const point4f& p2, point3f& n, bool normalize, bool flip)
{
    // w is dropped, not divided by.
    computeFaceNormal(
        point3f(p0.x, p0.y, p0.z), point3f(p1.x, p1.y, p1.z), point3f(p2.x, p2.y, p2.z), n, normalize, flip);
}

// Reads a position of any declared width as three floats, with z = 0 for the 2D form. On an index
// past the array or no position component it returns false and leaves p alone.
bool mesh::positionOf(unsigned index, point3f& p) const
{
    switch (declaration.whichVertexComponentPOS()) {
    case VC::VC_POS2F:
        if (index >= vertexData.getPos2fSize())
            return false;
        p = point3f(vertexData.getPos2f(index).x, vertexData.getPos2f(index).y, 0);
        return true;
    case VC::VC_POS3F:
        if (index >= vertexData.getPos3fSize())
            return false;
        p = vertexData.getPos3f(index);
        return true;
    case VC::VC_POS4F: {
        if (index >= vertexData.getPos4fSize())
            return false;
        const point4f& q = vertexData.getPos4f(index);
        p = point3f(q.x, q.y, q.z);
        return true;
    }
    default:
        return false;
    }
}

// Returns the face normal and also stores it in the face. When a corner's position is missing it
// returns zero and leaves the stored normal as it was.
mesh::point3f mesh::computeFaceNormal(unsigned face, bool normalize, bool flip)
{
    const unsigned component = declaration.whichVertexComponentPOS();
    point3f n(0, 0, 0);
    if (component == VC::VC_NONE)
        return n;
    const unsigned i0 = faceData.get(face, 0, component), i1 = faceData.get(face, 1, component),
                   i2 = faceData.get(face, 2, component);
    if (component == VC::VC_POS2F) {
        if (std::max({i0, i1, i2}) >= vertexData.getPos2fSize())
            return n;
        computeFaceNormal(
            vertexData.getPos2f(i0), vertexData.getPos2f(i1), vertexData.getPos2f(i2), n, normalize, flip);
    } else {
        point3f p0, p1, p2;
        if (!positionOf(i0, p0) || !positionOf(i1, p1) || !positionOf(i2, p2))
            return n;
        computeFaceNormal(p0, p1, p2, n, normalize, flip);
    }
    faceData.getNormal(face) = n;
    return n;
}

void mesh::computeFaceVertexNormal(bool normalize, bool flip)
{
    if (!declaration.isVertexComponent(VC::VC_NOR3F))
        return;
    const unsigned count = vertexData.getNor3fSize();
    // The elements serve as sums below, so values from an earlier run must go first.
    for (unsigned i = 0; i < count; ++i)
        vertexData.getNor3f(i) = point3f(0, 0, 0);
    for (unsigned f = 0; f < faceData.fn(); ++f) {
        const point3f n = computeFaceNormal(f, normalize, flip);
        for (unsigned c = 0; c < 3; ++c) {
            // Added once per corner: a face naming one element at all three corners counts three
            // times there. With normalize, (0,0,1) and (1,0,0) sum to (1,0,1) and end near (0.707,
            // 0, 0.707).
            const unsigned i = faceData.get(f, c, VC::VC_NOR3F);
            if (i < count)
                vertexData.getNor3f(i) += n;
        }
    }
    if (normalize)
        for (unsigned i = 0; i < count; ++i)
            vertexData.getNor3f(i).normalize();
}

void mesh::computeTBNMatrix(
    const point3f p[3], const point2f t[3], point3f& tangent, point3f& binormal, point3f& normal)
{
    computeTBNMatrix(p[0], p[1], p[2], t[0], t[1], t[2], tangent, binormal, normal);
}

void mesh::computeTBNMatrix(const point3f& p0, const point3f& p1, const point3f& p2, const point2f& t0,
    const point2f& t1, const point2f& t2, point3f& tangent, point3f& binormal, point3f& normal)
{
    const point3f e1 = p1 - p0, e2 = p2 - p0;
    const float s1 = t1.x - t0.x, v1 = t1.y - t0.y, s2 = t2.x - t0.x, v2 = t2.y - t0.y;
    const float det = s1 * v2 - s2 * v1;
    // A small determinant means the texture triangle has almost no area, and dividing by it would
    // blow up the result. Steps of 0.005 in u and v give 0.000025 and take this branch.
    if (det == 0.0f || std::fabs(det) < 0.0001f) {
        tangent = point3f(1, 0, 0);
        binormal = point3f(0, 1, 0);
        normal = point3f(0, 0, 1);
        return;
    }
    // Solves e1 = s1 T + v1 B and e2 = s2 T + v2 B, so T and B are the position change per unit of
    // u and of v. With e1 = (1,0,0), e2 = (0,1,0) and coordinates (0,0), (2,0), (0,1), det is 2
    // and T is (0.5, 0, 0).
    const point3f T = (e1 * v2 - e2 * v1) / det;
    const point3f B = (e2 * s1 - e1 * s2) / det;
    const point3f N = T.cross(B);
    // The triple product T . (B x N); as N is T x B, it equals the squared length of N.
    const float D = T.x * (B.y * N.z - B.z * N.y) - T.y * (B.x * N.z - B.z * N.x) + T.z * (B.x * N.y - B.y * N.x);
    const float k = 1.0f / D;
    const point3f bn = B.cross(N), nt = N.cross(T), tb = T.cross(B);
    tangent = point3f(k * bn.x, -k * nt.x, k * tb.x);
    binormal = point3f(-k * bn.y, k * nt.y, -k * tb.y);
    normal = point3f(k * bn.z, -k * nt.z, k * tb.z);
    tangent.normalize();
    binormal.normalize();
    normal.normalize();
}

} // namespace VYR::MESH
