// The editing undo records on a real undo stack: sizes the stack counts,
// restoring face flags and counters, the stroke merge and erasing by node.
#include "engine/editing/editingUndoRecords.h"

#include "engine/editing/editMeshNode.h"
#include "engine/system/undoRedoStack.h"

#include <gtest/gtest.h>

using namespace VYR::MESH::EDITING;
using namespace VYR::MESH::EDITING::MODIFIER;
using VYR::SYSTEM::delegate;
using VYR::SYSTEM::delegate1;
using VYR::SYSTEM::sharedPointer;
using P = VYR::MATH::point3<float>;

namespace {

// A strip of n triangles.
void strip(editMeshNode& node, unsigned n)
{
    // Points zigzag between y = 0 and y = 1: (0,0), (0,1), (1,0), (1,1) and so on. Triangle i
    // takes points i to i + 2, so n triangles need n + 2 points and neighbours i and i + 1 share
    // the edge between points i + 1 and i + 2. The winding alternates along the strip.
    std::vector<P> points;
    std::vector<std::uint32_t> tris;
    for (unsigned i = 0; i < n + 2; ++i)
        points.push_back({float(i / 2), float(i % 2), 0});
    for (unsigned i = 0; i < n; ++i)
        tris.insert(tris.end(), {i, i + 1, i + 2});
    node.getEditMesh()->buildFromTriangles(points, tris);
    node.getEditMesh()->computeEdges();
    node.getEditMesh()->ensureVertexEdgeAdjacency();
}

// Keeps each pointer a delegate passes, in call order, so a test can check both how often it ran
// and which object it was given.
struct receiver {
    std::vector<void*> seen;
    void take(void* p) { seen.push_back(p); }
};

sharedPointer<delegate> to(receiver& r) { return sharedPointer<delegate>(delegate1::fromMethod<&receiver::take>(&r)); }

} // namespace

TEST(editingUndoRecords, sizesFollowTheFixedFigures)
{
    editMeshNode a, b, empty;
    strip(a, 100);
    polylineDescriptor d;
    // Only a has geometry; b stays an empty mesh, so the expected size also covers a listed node
    // without faces.
    d.meshes = {&a, &b};
    d.controlPoints.resize(5);
    EXPECT_EQ(polylineUndoRedoRecord(d, {}, {}).getNumBytes(), 7108u);
    EXPECT_EQ(polylineArrayUndoRedoRecord({}, {}, {}).getNumBytes(), 16u);
    // An array record adds its descriptors' sizes to its own 16: the filled one gives 7108 and the
    // default one 32.
    EXPECT_EQ(polylineArrayUndoRedoRecord({d, polylineDescriptor()}, {}, {}).getNumBytes(), 16u + 7108u + 32u);
    EXPECT_EQ(sculptUndoRedoRecord({}, {}).getNumBytes(), 16u);
    a.getEditMesh()->fitFlagArrays();
    EXPECT_EQ(undoRedoRecordEditMeshFaceFlags(editMeshFaceFlagsRecord({&a, &empty})).getNumBytes(), 244u);

    sculptUndoRedoRecord s({}, {});
    s.entries.push_back(new sculptStrokeEntry{nullptr, &a, nullptr, {{1, P{}}, {2, P{}}}, {7}});
    // Two pairs of a 4-byte index and three floats take 32 bytes and the one face index 4. With 44
    // for the entry and the 16 of an empty record that makes 96.
    EXPECT_EQ(s.getNumBytes(), 16u + 32u + 4u + 44u);
}

TEST(editingUndoRecords, polylineRecordsHandTheirCopyToTheDelegates)
{
    receiver undone, redone;
    polylineDescriptor d;
    d.controlPoints.resize(2);
    d.currentControlPoint = 1;
    polylineUndoRedoRecord r(d, to(undone), to(redone));
    // Emptying the caller's descriptor before undo shows that the record works from its own copy,
    // which still has two control points.
    d.controlPoints.clear();
    r.undo();
    r.redo();
    ASSERT_EQ(undone.seen.size(), 1u);
    ASSERT_EQ(redone.seen.size(), 1u);
    // The delegate receives the address of the record's stored descriptor as an untyped pointer,
    // so the cast must name that exact type and the pointer is good only as long as r lives.
    auto* stored = static_cast<polylineDescriptor*>(undone.seen[0]);
    EXPECT_EQ(stored->controlPoints.size(), 2u);
    EXPECT_EQ(stored->currentControlPoint.cV(), 1u);
    EXPECT_EQ(redone.seen[0], undone.seen[0]);

    polylineArrayUndoRedoRecord arr({d, d}, to(undone), {});
    arr.undo();
    arr.redo(); // no redo delegate: nothing
    EXPECT_EQ(undone.seen.back(), &arr.polylines);
    EXPECT_EQ(redone.seen.size(), 1u);
}

TEST(editingUndoRecords, undoingAFaceDeletionRestoresFlagsAndCountersExactly)
{
    editMeshNode node;
    strip(node, 6);
    VYR::MESH::editMesh& m = *node.getEditMesh();
    m.computeNormals();
    m.selectFace(1);
    m.selectFace(2);
    // Faces 1 and 2 have the vertices 1, 2, 3 and 2, 3, 4, so the edge from 2 to 3 is the one they
    // share.
    const std::uint32_t inner = m.findEdge(2, 3);
    m.selectEdge(inner);
    VYR::SYSTEM::undoRedoStack stack;
    // A record captures the state at the moment it is built. One is pushed before the deletion and
    // one after it, so undo returns to the first and redo to the second.
    stack.push(new undoRedoRecordEditMeshFaceFlags(editMeshFaceFlagsRecord({&node})));
    const std::vector<unsigned char> flags = m.fflag, vertexFlags = m.vflag;
    const auto vertices = m.selectedVertexCount, faces = m.selectedFaceCount, corners = m.selectedCornerCount;
    const auto edges = m.selectedEdgeCount;
    const P sum = m.selectionPositionSum, normals = m.selectionNormalSum;
    // These guard the test itself: equal edge and face counts would hide a mix-up of the two
    // counters, and a zero normal sum would match one that was merely cleared.
    ASSERT_NE(edges, faces);
    ASSERT_NE(normals, P(0, 0, 0));

    EXPECT_EQ(m.eraseSelectedFaces(), 2u);
    // Changes the edge selection as well, so that undo has an edge counter to bring back besides
    // the face state.
    m.deselectEdge(inner);
    stack.push(new undoRedoRecordEditMeshFaceFlags(editMeshFaceFlagsRecord({&node})));
    EXPECT_EQ(m.deletedFaceCount, 2u);
    const std::vector<unsigned char> deletedFlags = m.fflag;
    const auto facesAfter = m.selectedFaceCount, edgesAfter = m.selectedEdgeCount;
    ASSERT_TRUE(stack.undo());
    EXPECT_EQ(m.fflag, flags);
    EXPECT_EQ(m.selectedEdgeCount, edges);
    EXPECT_EQ(m.selectionNormalSum, normals);
    EXPECT_EQ(m.selectedVertexCount, vertices);
    EXPECT_EQ(m.selectedFaceCount, faces);
    EXPECT_EQ(m.selectedCornerCount, corners);
    EXPECT_EQ(m.deletedFaceCount, 0u);
    EXPECT_EQ(m.selectionPositionSum, sum);
    // Faces have reappeared, so the cached surface must be marked stale or the next draw would
    // still show them missing.
    EXPECT_FALSE(m.renderCacheValid[VYR::MESH::editMesh::CACHE_SURFACE]);
    // The vertices carry their selected flags again, so the counter keeps
    // following them.
    EXPECT_EQ(m.vflag, vertexFlags);
    ASSERT_TRUE(stack.redo());
    EXPECT_EQ(m.deletedFaceCount, 2u);
    EXPECT_TRUE(node.isFaceDeleted(1));
    EXPECT_EQ(m.fflag, deletedFlags);
    EXPECT_EQ(m.selectedFaceCount, facesAfter);
    EXPECT_EQ(m.selectedEdgeCount, edgesAfter);
    ASSERT_TRUE(stack.undo());
    // Deselecting the two restored faces must bring both counters to exactly zero, which works
    // only if the restored flags and counters agree.
    m.deselectFace(1);
    m.deselectFace(2);
    EXPECT_EQ(m.selectedFaceCount, 0u);
    EXPECT_EQ(m.selectedVertexCount, 0u);
}

TEST(editingUndoRecords, mergeKeepsTheEarlierPositionAndUnitesSorted)
{
    // Repeats within one list count once: the first position, the face once.
    sculptStrokeEntry top{nullptr, nullptr, nullptr, {{5, P{5, 0, 0}}, {2, P{2, 0, 0}}, {2, P{-9, 0, 0}}}, {9, 3, 9}};
    sculptUndoRedoRecord newer({}, {});
    newer.entries.push_back(
        new sculptStrokeEntry{nullptr, nullptr, nullptr, {{2, P{-2, 0, 0}}, {7, P{7, 0, 0}}}, {3, 4}});
    // Two rows the top record lacks: both are taken as they are, in order.
    newer.entries.push_back(new sculptStrokeEntry{nullptr, nullptr, nullptr, {{1, P{1, 1, 1}}}, {}});
    newer.entries.push_back(new sculptStrokeEntry{nullptr, nullptr, nullptr, {{4, P{4, 4, 4}}}, {6}});
    // The merge works on a heap copy of top, and the loop at the end deletes whatever the list
    // holds by then.
    std::vector<sculptStrokeEntry*> entries{new sculptStrokeEntry(top)};
    // Entries are paired by their place in the list: all nodes here are null, yet the later rows
    // stay separate and are appended.
    mergeStrokeIntoRecord(newer, entries);
    ASSERT_EQ(entries.size(), 3u);
    // Vertex 2 occurs in both strokes and keeps (2,0,0), the first position in the earlier one,
    // not (-2,0,0) from the newer. Vertex 7 is new and joins, and the result is sorted by index.
    // Faces 9, 3, 9 and 3, 4 likewise become 3, 4, 9.
    const std::vector<std::pair<unsigned, P>> want{{2, P{2, 0, 0}}, {5, P{5, 0, 0}}, {7, P{7, 0, 0}}};
    EXPECT_EQ(entries[0]->vertices, want);
    EXPECT_EQ(entries[0]->faces, (std::vector<unsigned>{3, 4, 9}));
    EXPECT_EQ(entries[1]->vertices, (std::vector<std::pair<unsigned, P>>{{1, P{1, 1, 1}}}));
    EXPECT_EQ(entries[2]->vertices, (std::vector<std::pair<unsigned, P>>{{4, P{4, 4, 4}}}));
    EXPECT_EQ(entries[2]->faces, std::vector<unsigned>{6});
    for (auto* e : entries)
        delete e;
}

TEST(editingUndoRecords, conditionToEraseDropsOnlyTheKeyedNode)
{
    editMeshNode a, b;
    sculptUndoRedoRecord r({}, {});
    r.entries.push_back(new sculptStrokeEntry{nullptr, &a, nullptr, {}, {}});
    r.entries.push_back(new sculptStrokeEntry{nullptr, &b, nullptr, {}, {}});
    editMeshNode other;
    // The result tells whether the record has become empty, not whether something was removed: an
    // unknown node leaves both entries, and removing a leaves one, so both calls return false.
    // Removing b, the last, returns true.
    EXPECT_FALSE(r.conditionToErase(&other));
    EXPECT_EQ(r.entries.size(), 2u);
    EXPECT_FALSE(r.conditionToErase(&a));
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0]->node, &b);
    EXPECT_TRUE(r.conditionToErase(&b));
    sculptUndoRedoRecord empty({}, {});
    EXPECT_TRUE(empty.conditionToErase(&a));
}
