// Base bodies of the mesh element interface.
#include "engine/mesh/meshInterface.h"

#include "engine/spatial/spatialIndexingInterface.h"
#include "engine/system/console.h"

#include <algorithm>
#include <atomic>

namespace VYR::MESH {

namespace {

// One smoother shared by all meshes. Being atomic, it can be installed on one thread while another
// starts smoothing.
std::atomic<meshInterface::taubinSmoother> installedSmoother{nullptr};

MATH::axisAlignedBox3<float> emptyBox()
{
    MATH::axisAlignedBox3<float> b;
    b.setNull();
    return b;
}

} // namespace

void meshInterface::setTaubinSmoother(taubinSmoother smoother) { installedSmoother = smoother; }

// Both boxes start null. The renderer constructor delegates here, so these defaults hold for it
// too; cullState, the view states and meshMatrix are not set here and keep what their own
// constructors give.
meshInterface::meshInterface()
    : boundingBoxRef(emptyBox())
    , boundingBoxVert(emptyBox())
    , surfaceDisplayMode(MESH_SHADING_SMOOTH)
    , renderFlags(SYSTEM::flags<int>(RENDER_FACES))
    , edgeColor(CORE::color(100, 100, 100, 255))
    , pointColor(CORE::color(255, 255, 0, 255))
{
    using CORE::color;
    using namespace RENDERING::RENDERSTATE;
    const color emissive(0, 0, 0, 0), ambient(50, 50, 50, 50), specular(32, 32, 32, 255);
    // The first five arguments describe the front side, the last five the back.
    meshMaterial.set(emissive, ambient, color(86, 220, 255, 255), specular, 1.0f, emissive, ambient,
        color(255, 255, 175, 255), specular, 1.0f);
    colorMaterialState.set(colorMaterialstate::AMBIENT, colorMaterialstate::FRONT_AND_BACK);
    alphaState.set(false, alphastate::ALWAYS, 0.0f);
    blendState.set(false, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);
    pointSizeState.set(1.0f);
}

// Shared by the copy constructor and the assignment. Each clone call writes into this object's
// existing state, so the members must already be constructed. A state member added to the class
// has to be added here as well, or copies will lack it.
void meshInterface::copyStates(const meshInterface& o)
{
    o.meshMaterial.clone(&meshMaterial);
    o.colorMaterialState.clone(&colorMaterialState);
    o.alphaState.clone(&alphaState);
    o.blendState.clone(&blendState);
    o.cullState.clone(&cullState);
    o.pointSizeState.clone(&pointSizeState);
    o.viewport.clone(&viewport);
    camera = o.camera;
    transform = o.transform;
}

meshInterface::meshInterface(RENDERING::renderer* renderer) : meshInterface() { renderer_ = renderer; }

// Copies the current field values and the render states, not the elements, which belong to the
// implementer. The renderer pointer is shared with the source, and this class never deletes it.
meshInterface::meshInterface(const meshInterface& o)
    : meshMatrix(o.meshMatrix.cV())
    , boundingBoxRef(o.boundingBoxRef.cV())
    , boundingBoxVert(o.boundingBoxVert.cV())
    , surfaceDisplayMode(o.surfaceDisplayMode.cV())
    , renderFlags(o.renderFlags.cV())
    , edgeColor(o.edgeColor.cV())
    , pointColor(o.pointColor.cV())
    , renderer_(o.renderer_)
{
    copyStates(o);
}

meshInterface& meshInterface::operator=(const meshInterface& o)
{
    if (this == &o)
        return *this;
    meshMatrix.setValue(o.meshMatrix.cV());
    boundingBoxRef.setValue(o.boundingBoxRef.cV());
    boundingBoxVert.setValue(o.boundingBoxVert.cV());
    surfaceDisplayMode.setValue(o.surfaceDisplayMode.cV());
    renderFlags.setValue(o.renderFlags.cV());
    edgeColor.setValue(o.edgeColor.cV());
    pointColor.setValue(o.pointColor.cV());
    copyStates(o);
    renderer_ = o.renderer_;
    return *this;
}

meshInterface::~meshInterface() = default;

void meshInterface::taubinSmoothing(unsigned iterations, float lambda, float mu)
{
    // The pointer is loaded once, so the test and the call use the same smoother even if another
    // is installed in between. The false and null arguments mean the whole mesh, without progress.
    if (const taubinSmoother s = installedSmoother.load())
        s(this, iterations, lambda, mu, false, nullptr);
}

void meshInterface::importFromMeshInterface(const meshInterface* source)
{
    clear();
    const unsigned nv = source->vn();
    vertexReserve(nv);
    // Deleted vertices are copied too, so the source's face indices can be passed on below without
    // remapping.
    for (unsigned i = 0; i < nv; ++i)
        addVertex(source->vPos(i));
    const unsigned nf = source->fn();
    facesReserve(nf);
    for (unsigned i = 0; i < nf; ++i)
        addTriFace(source->fV0(i), source->fV1(i), source->fV2(i));
}

// Output is one (key, count) pair per distinct side in ascending key order, the smaller vertex
// index in the key's upper 32 bits. Triangles (0,1,2) and (2,1,3) give side 1-2 a count of 2 and
// the other four sides a count of 1.
void meshInterface::countSides(std::vector<std::pair<std::uint64_t, unsigned>>& sides) const
{
    // Sorting packed (smaller, larger) keys counts the sides without a map
    // node per side.
    std::vector<std::uint64_t> keys;
    const unsigned nf = fn();
    for (unsigned i = 0; i < nf; ++i) {
        if (isFaceDeleted(i))
            continue;
        const unsigned n = f2vNum(i);
        for (unsigned j = 0; j < n; ++j) {
            const std::uint64_t a = fV(i, j);
            const std::uint64_t b = fV(i, (j + 1) % n);
            // Ordering the two ends makes both directions of a side equal: 5 to 2 and 2 to 5 both
            // become 2 << 32 | 5. The operands are 64-bit, so the shift loses nothing.
            keys.push_back(a < b ? (a << 32 | b) : (b << 32 | a));
        }
    }
    std::sort(keys.begin(), keys.end());
    sides.clear();
    for (std::size_t k = 0; k < keys.size();) {
        // Equal keys are adjacent after the sort, so the length of the run from k to e is the
        // number of uses of that side.
        std::size_t e = k;
        while (e < keys.size() && keys[e] == keys[k])
            ++e;
        sides.emplace_back(keys[k], static_cast<unsigned>(e - k));
        k = e;
    }
}

void meshInterface::markBorderVertex(std::vector<bool>& marks) const
{
    marks.assign(vn(), false);
    std::vector<std::pair<std::uint64_t, unsigned>> sides;
    countSides(sides);
    for (const auto& [key, count] : sides) {
        // A side used once is open; one used by three or more faces is not treated as border.
        if (count != 1)
            continue;
        const auto a = static_cast<std::size_t>(key >> 32);
        const auto b = static_cast<std::size_t>(key & 0xFFFFFFFFu);
        // Corner indices come from the faces unchecked, so an end beyond the vertex count is
        // skipped rather than written outside marks.
        if (a < marks.size())
            marks[a] = true;
        if (b < marks.size())
            marks[b] = true;
    }
}

void meshInterface::markBoundaryVertex(std::vector<unsigned char>& marks) const
{
    std::vector<bool> border;
    // Goes through the virtual call, so an implementer that overrides markBorderVertex changes
    // this result and selectBorderVerdex too.
    markBorderVertex(border);
    marks.assign(border.size(), 0);
    for (std::size_t i = 0; i < border.size(); ++i)
        marks[i] = border[i] ? 1 : 0;
}

// Adds to the present selection; vertices already selected stay so.
void meshInterface::selectBorderVerdex()
{
    std::vector<bool> marks;
    markBorderVertex(marks);
    for (unsigned i = 0; i < marks.size(); ++i)
        if (marks[i] && !isVertexDeleted(i))
            selectVert(i);
}

// Moves vertices along their stored normals, so vertex normals must be present beforehand. The
// shift is distance times the normal's length, and a negative distance moves against the normal.
void meshInterface::inflate(float distance, bool selectedOnly)
{
    const unsigned nv = vn();
    for (unsigned i = 0; i < nv; ++i) {
        if (isVertexDeleted(i))
            continue;
        if (selectedOnly && !isVertexSelected(i))
            continue;
        const point n = vNor(i);
        point& p = vPos(i);
        p.x += distance * n.x;
        p.y += distance * n.y;
        p.z += distance * n.z;
    }
    // Boxes, normals and spatial indexes were derived from the old positions, so all are dropped.
    // Normals are needed again before another inflate.
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    clearFaceNormal();
    clearVertexNormal();
    clearSpatialIndexing();
}

// Averages over face sides, not distinct edges: a side shared by two faces counts twice. A unit
// square split into two triangles gives (4 + 2 * 1.414) / 6, about 1.14.
float meshInterface::computeAverageLengthEdge() const
{
    const unsigned nf = fn();
    if (nf == 0)
        return 0.0f;
    double sum = 0;
    std::uint64_t count = 0;
    for (unsigned i = 0; i < nf; ++i) {
        if (isFaceDeleted(i))
            continue;
        const unsigned n = f2vNum(i);
        for (unsigned j = 0; j < n; ++j) {
            sum += (vPos(fV(i, (j + 1) % n)) - vPos(fV(i, j))).length();
            ++count;
        }
    }
    // Faces may exist yet all be deleted, which leaves count at zero.
    return count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count));
}

bool meshInterface::getClosestPoint(const point& p, float maxDistance, float& distance, point& closest, unsigned& face)
{
    if (fn() == 0)
        return false;
    // An existing tree is reused as it is, so code that moves vertices must call
    // clearSpatialIndexing, as inflate does, or the answer will reflect old positions.
    if (!hasFaceSpatial())
        computeFABBTree(DEFAULT_FACE_TREE_LEAF_SIZE);
    spatial* index = getFaceSpatial();
    if (!index)
        return false;
    return index->getClosestPoint(p, maxDistance, distance, closest, face);
}

} // namespace VYR::MESH
