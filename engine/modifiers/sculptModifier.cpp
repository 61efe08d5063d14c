/*
 * Sculpts meshes with a spherical brush: a drag step picks the nearest visible mesh, then moves or
 * smooths its vertices inside the sphere, or selects vertices or faces, and carries the result to
 * a mirror mesh. A step is a fixed chain of passes over the vertex-tree leaves near the hit:
 * vertices, faces, normals, flag clearing, then tree updates. The passes communicate through flag
 * bits on the mesh and through the lists of moved vertices and changed faces, so their order
 * matters. What is gathered between drag enter and drag leave becomes undo records, which a
 * delegate later writes back to the meshes.
 */
#include "engine/modifiers/sculptModifier.h"

#include "engine/editing/editMeshNode.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/spatial/aabbtreeElemWrap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace VYR::MESH::EDITING::MODIFIER {

namespace {

// The two bits can sit on one vertex together (1 | 16 = 17). Both must be clear again when a step
// ends: a vertex that still carries TOUCHED would be skipped by the next step.
constexpr unsigned char TOUCHED = 1;           // vertex and face: touched in this step
constexpr unsigned char NORMAL_REFRESHED = 16; // vertex: normal recomputed in this step
// Shared by the first build of the vertex tree and its later rebuilds, so both give leaves of the
// same kind.
constexpr unsigned LEAF_SIZE = 40;

} // namespace

// Where each element of a tree lies, to refit only the moved elements'
// leaves.
struct sculptModifier::refitCache {
    // Maps an element to the node id of its leaf, -1 when no leaf holds it. The tree's address is
    // kept to notice that a node now has another tree.
    struct leafMap {
        const void* tree = nullptr;
        std::vector<int> leafOf;
    };
    // Kept from step to step, because filling a map walks the whole tree while a refit needs just
    // a few of its leaves.
    std::map<const editMeshNode*, leafMap> faceMaps;

    // Leaf ranges are inclusive: first 4 and last 6 cover three entries of indices. Entries beyond
    // the element count are skipped, so the map is never written out of range.
    template <class Tree> static void index(const Tree& t, leafMap& map)
    {
        map.tree = &t;
        map.leafOf.assign(t.elem ? t.elem->count() : 0, -1);
        for (std::size_t id = 0; id < t.nodes.size(); ++id) {
            const auto& n = t.nodes[id];
            if (!n.isLeaf())
                continue;
            for (std::int32_t k = n.first; k <= n.last; ++k)
                if (t.indices[k] < map.leafOf.size())
                    map.leafOf[t.indices[k]] = static_cast<int>(id);
        }
    }

    // Checks a remembered leaf against the tree as it is now: the id must exist, still be a leaf
    // and still list the element. The scan stays within one leaf, so it is cheap enough to run per
    // element.
    template <class Tree> static bool holds(const Tree& t, int leaf, unsigned element)
    {
        if (leaf < 0 || static_cast<std::size_t>(leaf) >= t.nodes.size())
            return false;
        const auto& n = t.nodes[static_cast<std::size_t>(leaf)];
        for (std::int32_t k = n.first; n.isLeaf() && k <= n.last; ++k)
            if (t.indices[k] == element)
                return true;
        return false;
    }

    // Recomputes the boxes of the leaves holding the elements, then grows
    // the inner boxes over them.
    template <class Tree> static void refit(Tree& t, leafMap& map, const std::vector<unsigned>& elements)
    {
        if (t.nodes.empty() || !t.elem || elements.empty())
            return;
        // The address and the element count catch a replaced tree or a resized mesh. A rebuild
        // that keeps both passes this test and is left to the check per element below.
        bool fresh = map.tree != &t || map.leafOf.size() != t.elem->count();
        if (fresh)
            index(t, map);
        std::vector<int> leaves;
        leaves.reserve(elements.size() / 8 + 1);
        for (unsigned e : elements) {
            if (e >= map.leafOf.size())
                continue;
            // A tree rebuilt since the map was made shows itself here.
            if (!holds(t, map.leafOf[e], e)) {
                // Right after indexing, a miss means that no leaf holds the element, so it is
                // skipped. This also limits indexing to one run per call. Leaves gathered before a
                // re-index stay usable, as each was checked against the current tree.
                if (fresh)
                    continue;
                index(t, map);
                fresh = true;
                if (!holds(t, map.leafOf[e], e))
                    continue;
            }
            leaves.push_back(map.leafOf[e]);
        }
        // Neighbouring elements tend to share a leaf, so ids repeat: 7, 3, 7 becomes 3, 7, and
        // each box is recomputed once.
        std::sort(leaves.begin(), leaves.end());
        leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
        for (int id : leaves) {
            auto& n = t.nodes[static_cast<std::size_t>(id)];
            for (int k = 0; k < 3; ++k) {
                // The old bounds are dropped by turning the box inside out (min above max).
                // Extending the old box instead would let it grow but never shrink after elements
                // moved inwards.
                n.min[k] = 1;
                n.max[k] = -1;
            }
            for (std::int32_t k = n.first; k <= n.last; ++k)
                t.elem->forEachBoundPoint(t.indices[k], [&](const MATH::point3<float>& p) {
                    const float a[3] = {p.x, p.y, p.z};
                    n.extendMaxMinBox(a);
                });
        }
        // Must follow the leaf loop, since the inner boxes are derived from the leaf boxes.
        t.refit();
    }
};

// --- descriptor ----------------------------------------------------------------------------------------------

sculptDescriptor::sculptDescriptor() { undoStack.maxSize = 67108864u; }

namespace {

// A stroke record with copies of its entries; null for another kind.
sculptUndoRedoRecord* copyOfStroke(const SYSTEM::undoRedoRecordBase* record)
{
    // The entries are duplicated so that the two stacks do not share them, while the delegates are
    // shared: a copied record still calls what the source record calls. Null entries are kept as
    // null, which preserves the positions in the list.
    const auto* stroke = dynamic_cast<const sculptUndoRedoRecord*>(record);
    if (!stroke)
        return nullptr;
    auto* copy = new sculptUndoRedoRecord(stroke->undoDelegate, stroke->redoDelegate);
    copy->entries.reserve(stroke->entries.size());
    for (const sculptStrokeEntry* e : stroke->entries)
        copy->entries.push_back(e ? new sculptStrokeEntry(*e) : nullptr);
    return copy;
}

} // namespace

// The default constructor runs first, so the assignment works on a fully built, empty stack.
sculptDescriptor::sculptDescriptor(const sculptDescriptor& other) : sculptDescriptor() { *this = other; }

// Copies the history record by record but the node lists as plain pointers, so both descriptors
// then work on the same meshes. Records that are not strokes are left out of the copy.
sculptDescriptor& sculptDescriptor::operator=(const sculptDescriptor& other)
{
    // Without this test, self-assignment would clear the very stack it is about to read.
    if (this == &other)
        return *this;
    undoStack.clear();
    undoStack.maxSize = other.undoStack.maxSize.cV();
    // Both sides are pushed, so that every record counts against the limit,
    // the undone ones last; those then go back to the redo side in their
    // order (the most recently undone last). Pushing applies no record.
    for (const SYSTEM::undoRedoRecordBase* r : other.undoStack.undoStack)
        if (sculptUndoRedoRecord* copy = copyOfStroke(r))
            undoStack.push(copy);
    std::size_t undone = 0;
    for (const SYSTEM::undoRedoRecordBase* r : other.undoStack.redoStack)
        if (sculptUndoRedoRecord* copy = copyOfStroke(r)) {
            undoStack.push(copy);
            ++undone;
        }
    // With three done and two undone records, five are pushed and the last two move to the redo
    // side. If the size limit left fewer records than were counted, the minimum keeps the iterator
    // below from moving before the beginning.
    undone = std::min(undone, undoStack.undoStack.size());
    const auto firstUndone = undoStack.undoStack.end() - static_cast<std::ptrdiff_t>(undone);
    undoStack.redoStack.assign(firstUndone, undoStack.undoStack.end());
    undoStack.undoStack.erase(firstUndone, undoStack.undoStack.end());
    // The lists were edited directly, past the stack's own push and undo, so its counters have to
    // be set by hand to match.
    undoStack.undoSize = static_cast<unsigned int>(undoStack.undoStack.size());
    undoStack.redoSize = static_cast<unsigned int>(undoStack.redoStack.size());
    referenceNodes = other.referenceNodes;
    sculptNodes = other.sculptNodes;
    mirrorNodes = other.mirrorNodes;
    directionFields = other.directionFields;
    vertexMasks = other.vertexMasks;
    return *this;
}

void sculptDescriptor::clear()
{
    undoStack.clear();
    referenceNodes.clear();
    sculptNodes.clear();
    mirrorNodes.clear();
    directionFields.clear();
    vertexMasks.clear();
}

// --- construction --------------------------------------------------------------------------------------------

sculptModifier::sculptModifier() : manipulator(true), refit(new refitCache)
{
    setName("sculptModifier");
    radiusDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&sculptModifier::onChangeBrushRadius>(this));
    colorDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&sculptModifier::onChangeBrushColor>(this));
    brushRadius.registerEventOnChangeValue(radiusDelegate);
    brushColor.registerEventOnChangeValue(colorDelegate);
    // The brush is drawn see-through, its faces ordered back to front each
    // frame. (Transparent mode alone would only hide the surface.)
    brushNode.renderFlags.V() = SYSTEM::flags<int>(meshInterface::RENDER_FACES | editMeshNode::RENDER_TRANSPARENT);
    // Standard alpha blending: with the brush's alpha of 90 out of 255, about 35 percent of a
    // pixel comes from the brush and 65 percent from the surface behind it.
    brushNode.blendState.set(true, RENDERING::RENDERSTATE::blendstate::SRC_SRC_ALPHA,
        RENDERING::RENDERSTATE::blendstate::DST_ONE_MINUS_SRC_ALPHA);
    directionArrow.visible.connect(&showDirection, true);
    directionArrow.headColor.connect(&directionColor, true);
    directionArrow.bodyColor.connect(&directionColor, true);
    onChangeBrushRadius();
}

sculptModifier::~sculptModifier()
{
    // The delegates point at this object, so they are taken off the fields before it goes away.
    brushRadius.removeEventOnChangeValue(radiusDelegate);
    brushColor.removeEventOnChangeValue(colorDelegate);
    delete refit;
}

// Brings the values derived from the radius up to date, so the per-vertex code needs no division
// and no square root for its inside test. Radius 2 gives inverse 0.5 and square 4. A radius of
// zero or less gives inverse 0 instead of a division by zero.
void sculptModifier::onChangeBrushRadius()
{
    const float r = brushRadius.cV();
    inverseRadius = r > 0 ? 1.0f / r : 0.0f;
    squaredRadius = r * r;
    brushNode.makeSphere(32, 32);
    // Whatever size the shape builder made, the sphere gets radius R.
    editMesh& m = *brushNode.getEditMesh();
    // The largest distance from the origin is measured and scaled to the radius: a sphere built
    // with extent 0.5 is multiplied by 4 for radius 2. An empty or collapsed shape is left alone,
    // which avoids dividing by zero.
    float extent = 0;
    for (const auto& v : m.vert)
        extent = std::max(extent, v.position.length());
    if (extent > 0)
        for (auto& v : m.vert)
            v.position = v.position * (r / extent);
    m.computeNormals();
    m.boundingBoxDirty = true;
    // The sphere was built anew, so its vertices need the brush colour again.
    onChangeBrushColor();
}

void sculptModifier::onChangeBrushColor()
{
    CORE::color c = brushColor.cV();
    // Seen through: the surface under the brush stays visible.
    c.a = 90;
    brushNode.setVertexColor(c);
}

// --- brush arithmetic ------------------------------------------------------------------------------------------

float sculptModifier::smoothStepOpt(float edge, float inverse, float x)
{
    // Rises smoothly from 0 at x = 0 to 1 at x = edge; inverse must be 1 / edge. For edge 2 and x
    // 0.5, t is 0.25 and the result 0.0625 * 2.5 = 0.15625. With an edge of zero or less one of
    // the two early returns applies, so inverse is not read.
    if (x <= 0)
        return 0;
    if (x >= edge)
        return 1;
    const float t = x * inverse;
    return t * t * (3 - 2 * t);
}

// The mirrored curve, falling from 1 at x = 0 to 0 at x = edge: for edge 2, x = 1.5 gives 0.15625.
float sculptModifier::smoothStep(float edge, float inverse, float x) { return smoothStepOpt(edge, inverse, edge - x); }

// The falloff takes the distance left to the rim, so the push is full at the centre and zero at
// the radius. With strength 0.5, weight 1, radius 2 and distance 1, the curve gives 0.5 and the
// magnitude is 0.25. dir is used as given, so its length scales the displacement.
void sculptModifier::getDisplacementVector(
    const point3f& dir, float weight, float distance, float& magnitude, point3f& vector) const
{
    magnitude = strength.cV() * weight;
    if (falloff.cV())
        magnitude *= smoothStepOpt(brushRadius.cV(), inverseRadius, brushRadius.cV() - distance);
    vector = dir * magnitude;
}

// --- picking ----------------------------------------------------------------------------------------------------

namespace {

// The visible row whose surface is hit nearest along its ray (rayOf(node)).
template <class RayOf> int nearestRow(const sculptDescriptor* d, RayOf rayOf, MATH::point3<float>& hit)
{
    // The result is -1 when nothing is hit, and hit is then left unchanged. The comparison is
    // strict, so of two equally near surfaces the lower row wins. Distances are measured from the
    // origin of each node's own ray.
    if (!d)
        return -1;
    int best = -1;
    float nearest = std::numeric_limits<float>::max();
    for (std::size_t row = 0; row < d->sculptNodes.size(); ++row) {
        editMeshNode* n = d->sculptNodes[row];
        if (!n || !n->isVisible())
            continue;
        const MATH::ray3<float> r = rayOf(*n);
        MATH::point3<float> p;
        unsigned face = 0;
        if (!n->getRayIntersect(r, p, face))
            continue;
        const float distance = (p - r.origin).length();
        if (distance < nearest) {
            nearest = distance;
            best = static_cast<int>(row);
            hit = p;
        }
    }
    return best;
}

} // namespace

int sculptModifier::findMesh(const ray& r, point3f& hit)
{
    // Uses one and the same ray for every row, which works before the nodes have been drawn.
    return nearestRow(
        descriptor, [&](editMeshNode&) { return r; }, hit);
}

int sculptModifier::findMesh(int x, int y, point3f& hit)
{
    // Builds a separate ray per node from that node's own view, so the pixel is interpreted the
    // way the node was drawn.
    return nearestRow(
        descriptor,
        [&](editMeshNode& n) {
            ray r;
            n.pickRay(x, y, r.origin, r.direction);
            return r;
        },
        hit);
}

int sculptModifier::findMesh(int x, int y)
{
    point3f hit;
    return findMesh(x, y, hit);
}

// --- one step ----------------------------------------------------------------------------------------------------

template <class Visit> void sculptModifier::forEachCollected(const std::vector<unsigned>& leaves, Visit visit) const
{
    // Visits the vertices of whole leaves, including those outside the brush sphere, so the
    // callers filter by distance or by flag. Needs node to be set and its vertex tree to exist.
    // The ids belong to that tree and lose their meaning once it is rebuilt.
    const auto& t = node->getEditMesh()->vertexTree->tree;
    for (unsigned id : leaves) {
        const auto& n = t.nodes[id];
        for (std::int32_t k = n.first; n.isLeaf() && k <= n.last; ++k)
            visit(t.indices[k]);
    }
}

// Goes from the vertex over its live edges to their faces, so a face with two edges at v is
// visited twice. Visitors must tolerate this, by a flag or by doing something harmless to repeat.
// The vertex-edge adjacency has to be up to date.
template <class Visit> void sculptModifier::forEachFaceAround(editMesh& m, unsigned v, Visit visit) const
{
    const editMesh::vertexRecord& vr = m.vert[v];
    for (unsigned i = 0; i < vr.edgeCount; ++i) {
        const unsigned e = m.ve[vr.firstEdge + i];
        if (!m.isEdgeLive(e))
            continue;
        const editMesh::edgeRecord& er = m.edge[e];
        for (unsigned k = 0; k < er.faceCount(); ++k) {
            const unsigned f = editMesh::entryPolygon(m.ef[er.faceStart() + k]);
            if (f < m.face.size() && m.isFaceLive(f))
                visit(f);
        }
    }
}

// Adds up the normals of the vertices inside the brush, unweighted. It runs before the vertices
// move, so the direction comes from the surface as the step found it.
sculptModifier::point3f sculptModifier::computeAreaNormal(const std::vector<unsigned>& leaves) const
{
    const editMesh& m = *node->getEditMesh();
    point3f sum{0, 0, 0};
    forEachCollected(leaves, [&](unsigned v) {
        if ((m.vert[v].position - centre).dot(m.vert[v].position - centre) < squaredRadius)
            sum = sum + m.vert[v].normal;
    });
    return sum.normalize();
}

// Both ends of each live edge are added, so v itself makes up half of the result. With v at 0 and
// neighbours at 2 and 4 the sum is 6 over 4 entries, giving 1.5, halfway to the neighbours' mean
// of 3. Returns false and leaves average alone when there is no live edge.
bool sculptModifier::vertexNeighbourAverage(editMesh& m, unsigned v, point3f& average) const
{
    point3f sum{0, 0, 0};
    unsigned n = 0;
    const editMesh::vertexRecord& vr = m.vert[v];
    for (unsigned i = 0; i < vr.edgeCount; ++i) {
        const unsigned e = m.ve[vr.firstEdge + i];
        if (!m.isEdgeLive(e))
            continue;
        sum = sum + m.vert[m.edge[e].v0].position + m.vert[m.edge[e].v1].position;
        n += 2;
    }
    if (n == 0)
        return false;
    average = sum * (1.0f / float(n));
    return true;
}

// Applies the operator to the vertices and notes which ones were reached. Operator 3 changes
// nothing here but still needs the marks, because the face pass starts from touched vertices.
void sculptModifier::doOperatorStep1(const std::vector<unsigned>& leaves, unsigned row)
{
    if (!descriptor || !node)
        return;
    editMesh& m = *node->getEditMesh();
    editMesh* mirror = mirrorNode ? mirrorNode->getEditMesh() : nullptr;
    const editMesh* reference = referenceNode ? referenceNode->getEditMesh() : nullptr;
    const std::vector<bool>* mask = row < descriptor->vertexMasks.size() ? descriptor->vertexMasks[row] : nullptr;
    const std::vector<point3f>* field
        = row < descriptor->directionFields.size() ? descriptor->directionFields[row] : nullptr;
    accumulator* acc = recordUndo.cV() && row < strokeRecords.size() ? &strokeRecords[row] : nullptr;
    // The buffers were sized when the drag began. If the mesh has more vertices than that, this
    // row is not recorded, rather than indexing past the end.
    if (acc && acc->vertices.size() < m.vert.size())
        acc = nullptr;
    const unsigned long mode = directionMode.cV();

    forEachCollected(leaves, [&](unsigned v) {
        if (m.vflag[v] & TOUCHED)
            return;
        // A set mask entry protects its vertex. A mask shorter than the mesh leaves the vertices
        // beyond its end open to the brush.
        if (mask && v < mask->size() && (*mask)[v])
            return;
        point3f& pos = m.vert[v].position;
        const float d2 = (pos - centre).dot(pos - centre);
        // A vertex exactly at the radius stays out. The negated form also rejects a distance that
        // is not a number.
        if (!(d2 < squaredRadius))
            return;
        touchedVertices[v] = 1;
        movedVertices.push_back(v);
        // pos refers to the live vertex, so its start position must be saved before the operator
        // changes it. This happens once per stroke, while the end position is overwritten at every
        // step: after three steps, before holds the start and after the third result.
        if (acc && !acc->vertices[v]) {
            acc->vertices[v] = 1;
            ++acc->vertexCount;
            acc->before[v] = pos;
        }
        m.vflag[v] |= TOUCHED;
        const bool hasReference = reference && v < reference->vert.size();
        if (operatorType == 0) {
            // Mode 1 pushes the whole brush area one way; otherwise each vertex follows its own
            // normal. Mode 3 takes the vertex's entry in the direction field and falls back to the
            // normal where the field is missing or too short.
            point3f dir = mode == 1 ? direction : m.vert[v].normal;
            if (mode == 3 && field && v < field->size())
                dir = (*field)[v];
            float magnitude = 0;
            point3f shift;
            getDisplacementVector(dir, 1, std::sqrt(d2), magnitude, shift);
            pos = pos + shift * sign;
            // Without a reference surface there is no band to keep.
            if (limitToBand.cV() && hasReference) {
                // s is the signed height over the reference vertex of the same index, measured
                // along that vertex's normal. With bandMax 1 and a height of 1.3, the vertex is
                // set to the reference position plus dir times 1, which also drops any sideways
                // drift.
                const point3f& rp = reference->vert[v].position;
                const float s = reference->vert[v].normal.dot(pos - rp);
                if (s < bandMin.cV())
                    pos = rp + dir * bandMin.cV();
                else if (s > bandMax.cV())
                    pos = rp + dir * bandMax.cV();
            }
        } else if (operatorType == 1) {
            point3f average;
            // A vertex without a live edge has no neighbours to move to.
            if (vertexNeighbourAverage(m, v, average)) {
                // A factor of 0 leaves the vertex in place and 1 puts it on the average. Positions
                // are updated in place, so a vertex visited later averages over neighbours that
                // may already have moved.
                pos = pos + (average - pos) * smoothFactor.cV();
                if (hasReference) {
                    const point3f& rp = reference->vert[v].position;
                    // Smoothing may not sink below the reference surface: a negative height snaps
                    // the vertex back onto its reference position.
                    if (reference->vert[v].normal.dot(pos - rp) < 0)
                        pos = rp;
                }
            }
        } else if (operatorType == 2) {
            for (editMeshNode* n : {node, mirrorNode}) {
                if (!n || v >= n->vn())
                    continue;
                if (invert)
                    n->deselectVert(v);
                else
                    n->selectVert(v);
            }
        }
        // The final position is copied, not the shift, so the mirror vertex matches exactly
        // whatever it held before.
        if ((operatorType == 0 || operatorType == 1) && mirror && v < mirror->vert.size())
            mirror->vert[v].position = pos;
        if (acc)
            acc->after[v] = pos;
    });
}

// Runs after all vertices of the step have moved, since a face normal depends on every corner;
// computed earlier it would mix old and new positions. The returned count covers the faces handled
// by operator 3 and is zero for the others.
unsigned sculptModifier::doOperatorStep2(const std::vector<unsigned>& leaves, unsigned row)
{
    editMesh& m = *node->getEditMesh();
    editMesh* mirror = mirrorNode ? mirrorNode->getEditMesh() : nullptr;
    accumulator* acc = recordUndo.cV() && row < strokeRecords.size() ? &strokeRecords[row] : nullptr;
    if (acc && acc->faces.size() < m.face.size())
        acc = nullptr;
    unsigned changed = 0;
    forEachCollected(leaves, [&](unsigned v) {
        if (!(m.vflag[v] & TOUCHED))
            return;
        forEachFaceAround(m, v, [&](unsigned f) {
            // Faces are reached through several vertices and edges; the flag makes sure each is
            // handled, listed and counted once per step.
            if (m.fflag[f] & TOUCHED)
                return;
            if (operatorType == 0 || operatorType == 1) {
                m.recomputeFaceNormal(f);
                if (mirror && f < mirror->face.size())
                    mirror->face[f].normal = m.face[f].normal;
            } else if (operatorType == 3) {
                for (editMesh* e : {&m, mirror}) {
                    if (!e || f >= e->face.size())
                        continue;
                    if (invert)
                        e->deselectFace(f);
                    else
                        e->selectFace(f);
                }
                ++changed;
            }
            m.fflag[f] |= TOUCHED;
            touchedFaces[f] = 1;
            changedFaces.push_back(f);
            if (acc && !acc->faces[f]) {
                acc->faces[f] = 1;
                ++acc->faceCount;
            }
        });
    });
    return changed;
}

// Follows the face pass, so that vertex normals are refreshed from finished face normals. It
// covers every corner of the faces around touched vertices, including corners just outside the
// brush whose normals turned as well. The face flags are cleared on the way, while the vertices
// keep TOUCHED because the next pass finds its faces by it.
void sculptModifier::clearFlagsAndUpdateVertexNormals(const std::vector<unsigned>& leaves)
{
    editMesh& m = *node->getEditMesh();
    editMesh* mirror = mirrorNode ? mirrorNode->getEditMesh() : nullptr;
    forEachCollected(leaves, [&](unsigned v) {
        if (!(m.vflag[v] & TOUCHED))
            return;
        forEachFaceAround(m, v, [&](unsigned f) {
            const editMesh::polygonRecord& p = m.face[f];
            for (unsigned c = 0; c < p.cornerCount; ++c) {
                const unsigned u = m.fv[p.firstCorner + c].vertex;
                // Stops a vertex shared by many faces from being recomputed for each of them.
                if (m.vflag[u] & NORMAL_REFRESHED)
                    continue;
                m.vflag[u] |= NORMAL_REFRESHED;
                if (operatorType == 0 || operatorType == 1) {
                    m.recomputeVertexNormal(u);
                    if (mirror && u < mirror->vert.size())
                        mirror->vert[u].normal = m.vert[u].normal;
                }
            }
            m.fflag[f] &= static_cast<unsigned char>(~TOUCHED);
        });
    });
}

// Clears the refreshed bit on the face corners. It is a pass of its own because clearing the bit
// while normals are still being refreshed would let shared vertices be recomputed again and again.
void sculptModifier::clearFaceFlag0(const std::vector<unsigned>& leaves)
{
    editMesh& m = *node->getEditMesh();
    forEachCollected(leaves, [&](unsigned v) {
        if (!(m.vflag[v] & TOUCHED))
            return;
        forEachFaceAround(m, v, [&](unsigned f) {
            const editMesh::polygonRecord& p = m.face[f];
            for (unsigned c = 0; c < p.cornerCount; ++c)
                m.vflag[m.fv[p.firstCorner + c].vertex] &= static_cast<unsigned char>(~NORMAL_REFRESHED);
        });
    });
}

// Has to be the last pass, as the earlier ones recognise their vertices by TOUCHED.
void sculptModifier::clearVertexFlagModifier(const std::vector<unsigned>& leaves)
{
    editMesh& m = *node->getEditMesh();
    forEachCollected(leaves, [&](unsigned v) { m.vflag[v] &= static_cast<unsigned char>(~TOUCHED); });
}

// Brings a node's trees in line with the moved vertices and changed faces. A tree already marked
// dirty is left alone unless a rebuild of the vertex tree is asked for. The index lists come from
// the sculpted mesh and serve the mirror too, so both meshes must number their elements alike.
void sculptModifier::refitTrees(editMeshNode* n, bool rebuildVertexTree)
{
    if (!n)
        return;
    editMesh& m = *n->getEditMesh();
    if (rebuildVertexTree || !m.vertexTree) {
        n->computeVABBTree(LEAF_SIZE);
    } else if (!m.vertexTreeDirty && !movedVertices.empty()) {
        // The vertices only moved: the tree is refitted, not rebuilt.
        n->verticesMoved(movedVertices);
        n->updateVABBTree();
    }
    if (m.faceTree && !m.faceTreeDirty)
        refitCache::refit(m.faceTree->tree, refit->faceMaps[n], changedFaces);
    m.boundingBoxDirty = true;
}

// Just remembers the ray; the brush is placed when the next frame is rendered.
void sculptModifier::onMouseMove(int x, int y, ray& r)
{
    mouseKnown = true;
    mouseRay = r;
}

void sculptModifier::onMouseDragEnter(int x, int y, ray& r)
{
    mouseKnown = true;
    mouseRay = r;
    if (!descriptor || !recordUndo.cV())
        return;
    // One accumulator per row, with buffers sized to the mesh as it is now. A row without a node
    // keeps empty buffers, which holds its place so that rows and records share an index.
    strokeRecords.assign(descriptor->sculptNodes.size(), accumulator{});
    for (std::size_t row = 0; row < descriptor->sculptNodes.size(); ++row) {
        const editMeshNode* n = descriptor->sculptNodes[row];
        if (!n)
            continue;
        accumulator& a = strokeRecords[row];
        a.faces.assign(n->fn(), 0);
        a.vertices.assign(n->vn(), 0);
        a.before.assign(n->vn(), point3f{0, 0, 0});
        a.after.assign(n->vn(), point3f{0, 0, 0});
    }
}

// Performs one complete brush step. A ray that hits no visible mesh ends it before any geometry is
// touched, and the stroke goes on with the next drag event.
void sculptModifier::onMouseDrag(int x, int y, ray& r)
{
    mouseKnown = true;
    mouseRay = r;
    if (!descriptor)
        return;
    // Each row is picked through its own view when it has been drawn.
    bool drawn = true;
    // It is all or nothing: one missing or not yet drawn node makes every row use the given ray,
    // so the distances compared come from the same kind of ray.
    for (const editMeshNode* n : descriptor->sculptNodes)
        drawn = drawn && n && n->hasDrawn();
    point3f hit;
    const int row = drawn ? findMesh(x, y, hit) : findMesh(r, hit);
    if (row < 0)
        return;
    unsigned maxFaces = 0, maxVertices = 0;
    for (const editMeshNode* n : descriptor->sculptNodes)
        if (n) {
            maxFaces = std::max(maxFaces, n->fn());
            maxVertices = std::max(maxVertices, n->vn());
        }
    touchedFaces.assign(maxFaces, 0);
    touchedVertices.assign(maxVertices, 0);
    // The reference and mirror lists may be shorter than the list of sculpted nodes; a missing row
    // simply gives null. The sculpted node itself is not null here, since the picking found it.
    const auto at = [&](const std::vector<editMeshNode*>& v) {
        return static_cast<std::size_t>(row) < v.size() ? v[static_cast<std::size_t>(row)] : nullptr;
    };
    referenceNode = at(descriptor->referenceNodes);
    node = at(descriptor->sculptNodes);
    mirrorNode = at(descriptor->mirrorNodes);
    sign = invert ? -1.0f : 1.0f;

    ray pick = r;
    if (drawn)
        node->pickRay(x, y, pick.origin, pick.direction);
    unsigned face = 0;
    // Picks once more on the chosen node, because the brush needs the face as well and centre is
    // what the passes measure from.
    if (!node->getRayIntersect(pick, centre, face))
        return;
    strokeActive = true;
    editMesh& m = *node->getEditMesh();
    // The passes index the flag arrays and walk the adjacency without checking them, so both are
    // prepared first.
    m.fitFlagArrays();
    m.ensureVertexEdgeAdjacency();
    if (mirrorNode)
        mirrorNode->getEditMesh()->fitFlagArrays();
    if (!node->hasVertexSpatial())
        node->computeVABBTree(LEAF_SIZE);
    std::vector<unsigned> leaves;
    // Yields candidate leaves; the exact distance test is made per vertex in the first pass.
    m.vertexTree->tree.collectLeavesInSphere(centre, brushRadius.cV(), leaves);
    directionArrow.origin = centre;
    directionArrow.defaultExtent = directionLength.cV();
    if (directionMode.cV() == 1 && operatorType == 0) {
        direction = computeAreaNormal(leaves);
        directionArrow.direction = direction;
    } else {
        // No brush direction: each vertex takes its own, or none is used;
        // the arrow shows the normal of the face under the mouse.
        direction = point3f{0, 0, 0};
        directionArrow.direction = face < m.face.size() ? m.face[face].normal : direction;
    }

    movedVertices.clear();
    changedFaces.clear();
    const unsigned rowIndex = static_cast<unsigned>(row);
    // The order is fixed: each pass relies on the flags its predecessors set or left standing, and
    // the trees come last because the leaf ids refer to the vertex tree as it was when they were
    // collected.
    doOperatorStep1(leaves, rowIndex);
    const unsigned selected = doOperatorStep2(leaves, rowIndex);
    clearFlagsAndUpdateVertexNormals(leaves);
    clearFaceFlag0(leaves);
    clearVertexFlagModifier(leaves);

    if (operatorType == 0 || operatorType == 1) {
        // The sculpted node gets a new vertex tree, while the mirror's existing one is refitted in
        // place.
        refitTrees(node, true);
        if (mirrorNode)
            refitTrees(mirrorNode, false);
    } else if (selected > 0 && !m.keepRenderCaches.cV()) {
        // A face selection leaves the geometry as it was, so marking the overlay cache for
        // redrawing is enough.
        m.renderCacheValid[editMesh::CACHE_OVERLAY] = false;
    }
    if (refreshFaces.cV() && !changedFaces.empty()) {
        m.markFaceListDirty(changedFaces);
        if (mirrorNode)
            mirrorNode->getEditMesh()->markFaceListDirty(changedFaces);
    }
}

// Turns the stroke into undo records. A record holds positions to put back, not differences, so
// the same delegate serves undo and redo. A stroke that touched nothing pushes nothing.
void sculptModifier::onMouseDragLeave(int x, int y, ray& r)
{
    if (!descriptor)
        return;
    strokeActive = false;
    bool any = false;
    for (const accumulator& a : strokeRecords)
        any = any || a.faceCount > 0 || a.vertexCount > 0;
    if (recordUndo.cV() && any) {
        SYSTEM::sharedPointer<SYSTEM::delegate> apply(
            SYSTEM::delegate1::fromMethod<&sculptModifier::delegateUndoRedo>(this));
        auto* before = new sculptUndoRedoRecord(apply, apply);
        auto* after = new sculptUndoRedoRecord(apply, apply);
        for (std::size_t row = 0; row < strokeRecords.size(); ++row) {
            const accumulator& a = strokeRecords[row];
            auto* b = new sculptStrokeEntry;
            b->referenceNode = row < descriptor->referenceNodes.size() ? descriptor->referenceNodes[row] : nullptr;
            b->node = row < descriptor->sculptNodes.size() ? descriptor->sculptNodes[row] : nullptr;
            b->mirrorNode = row < descriptor->mirrorNodes.size() ? descriptor->mirrorNodes[row] : nullptr;
            for (unsigned f = 0; f < a.faces.size(); ++f)
                if (a.faces[f])
                    b->faces.push_back(f);
            // Copied while the vertex list is still empty: the two entries share nodes and faces,
            // then receive the start and the end positions respectively.
            auto* e = new sculptStrokeEntry(*b);
            for (unsigned v = 0; v < a.vertices.size(); ++v)
                if (a.vertices[v]) {
                    b->vertices.emplace_back(v, a.before[v]);
                    e->vertices.emplace_back(v, a.after[v]);
                }
            before->entries.push_back(b);
            after->entries.push_back(e);
        }
        SYSTEM::undoRedoStack& stack = descriptor->undoStack;
        // The first stroke pushes its before and its after record. A later one merges its before
        // state into the record on top and pushes just its after record, so two strokes give three
        // records, not four. A top record of another kind counts as none.
        auto* top = dynamic_cast<sculptUndoRedoRecord*>(stack.getTopRecord());
        if (!top) {
            stack.push(before);
        } else {
            mergeStrokeIntoRecord(*before, top->entries);
            // The merged record is never handed to the stack, so it is freed here.
            delete before;
        }
        stack.push(after);
    }
    // With the accumulators gone, a further drag leave without a new drag enter finds nothing to
    // push.
    strokeRecords.clear();
    strokeRecords.shrink_to_fit();
}

// Writes recorded positions back and repairs normals and trees. The positions are absolute, so
// applying a record twice gives the same result as once. It reuses the node pointers and lists of
// the drag step, which are overwritten here. Entries without a node are skipped.
void sculptModifier::delegateUndoRedo(std::vector<sculptStrokeEntry*>* entries)
{
    if (!entries)
        return;
    for (sculptStrokeEntry* entry : *entries) {
        if (!entry || !entry->node)
            continue;
        referenceNode = entry->referenceNode;
        node = entry->node;
        mirrorNode = entry->mirrorNode;
        editMesh& m = *node->getEditMesh();
        editMesh* mirror = mirrorNode ? mirrorNode->getEditMesh() : nullptr;
        touchedVertices.assign(m.vert.size(), 0);
        touchedFaces.assign(m.face.size(), 0);
        movedVertices.clear();
        changedFaces.clear();
        m.fitFlagArrays();
        m.ensureVertexEdgeAdjacency();
        // A node that lost elements since the stroke takes what it still has.
        for (const auto& [v, p] : entry->vertices) {
            if (v >= m.vert.size())
                continue;
            m.vert[v].position = p;
            if (mirror && v < mirror->vert.size())
                mirror->vert[v].position = p;
            touchedVertices[v] = 1;
            movedVertices.push_back(v);
        }
        for (unsigned f : entry->faces) {
            if (f >= m.face.size())
                continue;
            // Runs after all positions are back and before the vertex normals, the same order as
            // in a brush step.
            m.recomputeFaceNormal(f);
            if (mirror && f < mirror->face.size())
                mirror->face[f].normal = m.face[f].normal;
            touchedFaces[f] = 1;
            changedFaces.push_back(f);
        }
        for (unsigned v : movedVertices) {
            m.recomputeVertexNormal(v);
            if (mirror && v < mirror->vert.size())
                mirror->vert[v].normal = m.vert[v].normal;
        }
        // The stroke turned the normals of every corner of its faces, those
        // just outside the brush too: they turn back with the faces.
        for (unsigned f : changedFaces) {
            const editMesh::polygonRecord& p = m.face[f];
            for (unsigned c = 0; c < p.cornerCount; ++c) {
                const unsigned u = m.fv[p.firstCorner + c].vertex;
                // The touched marks set above keep moved vertices, and corners shared by several
                // faces, from being recomputed again.
                if (u >= touchedVertices.size() || touchedVertices[u])
                    continue;
                touchedVertices[u] = 1;
                m.recomputeVertexNormal(u);
                if (mirror && u < mirror->vert.size())
                    mirror->vert[u].normal = m.vert[u].normal;
            }
        }
        // A record without moved vertices leaves the trees as they are.
        if (!movedVertices.empty()) {
            refitTrees(node, true);
            if (mirrorNode)
                refitTrees(mirrorNode, false);
        }
        if (refreshFaces.cV() && !changedFaces.empty()) {
            m.markFaceListDirty(changedFaces);
            if (mirror)
                mirror->markFaceListDirty(changedFaces);
        }
    }
    // Called once after all entries, so a listener sees the finished state.
    if (onUndoRedo)
        onUndoRedo->invoke();
}

// --- drawing -------------------------------------------------------------------------------------------------------

void sculptModifier::render(RENDERING::renderingContext* ctx)
{
    // Draws the brush sphere where the last known mouse ray meets a sculpted surface. Nothing more
    // is drawn before the first mouse event, while input is disabled, or when the ray misses.
    manipulator::render(ctx);
    if (!ctx || !ctx->getTransformStack() || !inputEnabled.cV() || !visible.cV() || !mouseKnown)
        return;
    point3f under;
    if (findMesh(mouseRay, under) < 0)
        return;
    // Drawn before the transform is pushed: the arrow's origin is already the brush centre, and
    // the translation would shift it a second time.
    if (strokeActive)
        directionArrow.render(ctx);
    RENDERING::transformState at;
    matrix4f current;
    ctx->getTransformStack()->getCurrentTransformState(current);
    // The translation comes first in the product, so the sphere is moved to the hit point and then
    // follows the current transform.
    at.initWorldMatrix(matrix4f::getTranslate(under) * current);
    ctx->getTransformStack()->pushTransformState(at, true);
    brushNode.render(ctx);
    // Balances the push above, so that whatever is drawn next is not shifted along with the brush.
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING::MODIFIER
