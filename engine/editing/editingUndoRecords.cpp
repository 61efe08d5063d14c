/*
 * Stores snapshots for undo stacks and puts them back. The polyline and sculpt records only hand
 * their data's address to a delegate, which does the restoring, while the face-flag record can
 * also write itself back into its meshes. Sculpt strokes can be merged into an earlier record, and
 * the merge keeps the oldest position of each vertex so that one undo goes back to before the
 * first stroke. Face-flag snapshots are taken by buildFromEditMesh and written by apply, which
 * copes with meshes whose face or vertex count has changed in between.
 */
#include "engine/editing/editingUndoRecords.h"

#include "engine/editing/editMeshNode.h"

#include <algorithm>

namespace VYR::MESH::EDITING {

namespace MODIFIER {

namespace {

// A record without a delegate does nothing here. The payload is the record's own storage, not a
// copy, so what the delegate changes through the pointer stays changed in the record.
void invokeWith(const SYSTEM::sharedPointer<SYSTEM::delegate>& d, void* payload)
{
    if (d)
        d->invoke(payload);
}

} // namespace

polylineUndoRedoRecord::polylineUndoRedoRecord(const polylineDescriptor& source,
    SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate)
    : undoRedoRecordBase(std::move(undoDelegate), std::move(redoDelegate))
{
    polyline = source;
}

void polylineUndoRedoRecord::undo() { invokeWith(undoDelegate, &polyline); }
void polylineUndoRedoRecord::redo() { invokeWith(redoDelegate, &polyline); }

polylineArrayUndoRedoRecord::polylineArrayUndoRedoRecord(const std::vector<polylineDescriptor>& source,
    SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate)
    : undoRedoRecordBase(std::move(undoDelegate), std::move(redoDelegate))
    , polylines(source)
{
}

void polylineArrayUndoRedoRecord::undo() { invokeWith(undoDelegate, &polylines); }
void polylineArrayUndoRedoRecord::redo() { invokeWith(redoDelegate, &polylines); }

unsigned int polylineArrayUndoRedoRecord::getNumBytes() const
{
    // Two polylines of one mesh and three points each count 3468 + 84 + 32 = 3584, so the record
    // answers 16 + 2 * 3584 = 7184.
    unsigned int n = 16;
    for (const polylineDescriptor& p : polylines)
        n += p.getNumBytes();
    return n;
}

sculptUndoRedoRecord::sculptUndoRedoRecord(
    SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate)
    : undoRedoRecordBase(std::move(undoDelegate), std::move(redoDelegate))
{
}

sculptUndoRedoRecord::~sculptUndoRedoRecord()
{
    // The record owns its entries, so a pointer put into the vector must come from new and belong
    // to no other record.
    for (sculptStrokeEntry* e : entries)
        delete e;
}

void sculptUndoRedoRecord::undo() { invokeWith(undoDelegate, &entries); }
void sculptUndoRedoRecord::redo() { invokeWith(redoDelegate, &entries); }

unsigned int sculptUndoRedoRecord::getNumBytes() const
{
    unsigned int n = 16;
    // An entry with 100 vertices and 150 faces adds 1600 + 600 + 44 = 2244.
    for (const sculptStrokeEntry* e : entries)
        n += 16u * static_cast<unsigned>(e->vertices.size()) + 4u * static_cast<unsigned>(e->faces.size()) + 44u;
    return n;
}

bool sculptUndoRedoRecord::conditionToErase(void* key)
{
    std::vector<sculptStrokeEntry*> kept;
    for (sculptStrokeEntry* e : entries) {
        // Only addresses are compared and key is never dereferenced. Survivors keep their order,
        // which mergeStrokeIntoRecord relies on when it pairs entries by index.
        if (static_cast<void*>(e->node) == key)
            delete e;
        else
            kept.push_back(e);
    }
    entries.swap(kept);
    // Also true when the record had no entries to begin with.
    return entries.empty();
}

void mergeFaceEntries(const sculptStrokeEntry& newer, sculptStrokeEntry& top)
{
    // A sorted union: the same set a byte per face of the node would give,
    // without a buffer sized to the node.
    std::vector<unsigned> a = top.faces, b = newer.faces, out;
    // set_union needs both inputs sorted. The copies are sorted, so newer stays untouched: top {7,
    // 2} and newer {2, 5} give {2, 5, 7}.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    // set_union drops a face found in both lists but keeps repeats inside one list, so {3, 3}
    // would survive without this pass.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    top.faces.swap(out);
}

void mergeVertexEntries(const sculptStrokeEntry& newer, sculptStrokeEntry& top)
{
    using pair = std::pair<unsigned, MATH::point3<float>>;
    auto byVertex = [](const pair& x, const pair& y) { return x.first < y.first; };
    std::vector<pair> a = top.vertices, b = newer.vertices, out;
    // Stable, so that of repeated vertices within one list the first stays.
    std::stable_sort(a.begin(), a.end(), byVertex);
    std::stable_sort(b.begin(), b.end(), byVertex);
    out.reserve(a.size() + b.size());
    std::size_t i = 0, j = 0;
    // With top (4, P), (9, Q) and newer (4, R), (6, S) the result is (4, P), (6, S), (9, Q): P
    // goes in first, and R is then skipped because 4 is already last in out.
    while (i < a.size() || j < b.size()) {
        // Top's pair wins a tie: the earlier position is the one to restore.
        const bool takeTop = j == b.size() || (i < a.size() && a[i].first <= b[j].first);
        const pair& p = takeTop ? a[i] : b[j];
        // Both inputs are ascending, so equal vertices arrive one after another and comparing with
        // the last pair is enough to drop repeats.
        if (out.empty() || out.back().first != p.first)
            out.push_back(p);
        (takeTop ? i : j)++;
    }
    top.vertices.swap(out);
}

void mergeStrokeIntoRecord(const sculptUndoRedoRecord& newer, std::vector<sculptStrokeEntry*>& top)
{
    // Entries are paired by index and their nodes are not compared, so both lists must hold the
    // same rows in the same order. With two entries in top and three in newer, 0 and 1 are merged
    // and 2 is copied. It has to be a copy, because newer deletes its own entries when it is
    // destroyed.
    const std::size_t n = std::min(newer.entries.size(), top.size());
    for (std::size_t i = 0; i < n; ++i) {
        mergeFaceEntries(*newer.entries[i], *top[i]);
        mergeVertexEntries(*newer.entries[i], *top[i]);
    }
    // Rows the top record did not know yet are taken as they are.
    for (std::size_t i = n; i < newer.entries.size(); ++i)
        top.push_back(new sculptStrokeEntry(*newer.entries[i]));
}

} // namespace MODIFIER

void editMeshFaceFlagsRecord::buildFromEditMesh(const std::vector<editMeshNode*>& nodes)
{
    // Every slot starts empty, with a null node. Nodes skipped below keep that state, which is how
    // apply knows to pass over them while the indices still match the input list.
    entries.assign(nodes.size(), entry{});
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        editMeshNode* node = nodes[i];
        if (!node || node->fn() == 0)
            continue;
        const editMesh& m = *node->getEditMesh();
        entry& e = entries[i];
        // The flag array may be longer than the face array; only flags that belong to a face are
        // kept. The vertex flags are cut the same way.
        const std::size_t n = std::min<std::size_t>(m.fflag.size(), m.face.size());
        e.faceFlags.assign(m.fflag.begin(), m.fflag.begin() + static_cast<std::ptrdiff_t>(n));
        const std::size_t nv = std::min<std::size_t>(m.vflag.size(), m.vert.size());
        e.vertexSelection.resize(nv);
        for (std::size_t v = 0; v < nv; ++v)
            e.vertexSelection[v] = m.vflag[v] & editMesh::VERTEX_SELECTED;
        e.selectedVertices = m.selectedVertexCount;
        e.selectedFaces = m.selectedFaceCount;
        e.selectedCorners = m.selectedCornerCount;
        e.selectedEdges = m.selectedEdgeCount;
        e.deletedFaces = m.deletedFaceCount;
        e.positionSum = m.selectionPositionSum;
        e.normalSum = m.selectionNormalSum;
        e.node = node;
    }
}

void editMeshFaceFlagsRecord::apply() const
{
    for (const entry& e : entries) {
        if (!e.node)
            continue;
        // Held until the end of this entry's turn, so the flags, counters and cache invalidation
        // all happen under one lock.
        editMeshNode::editLock lock(*e.node);
        editMesh& m = *e.node->getEditMesh();
        // A mesh that lost faces since the snapshot takes only the bytes of
        // the faces it still has.
        const std::size_t n = std::min<std::size_t>(e.faceFlags.size(), m.face.size());
        m.setFaceFlags(static_cast<std::uint32_t>(n), e.faceFlags.data());
        // The selected-vertex counter counts flags: the flags come back with it.
        m.fitVertexFlags();
        for (std::size_t v = 0; v < m.vflag.size(); ++v) {
            // Vertices past the snapshot lose their selection: three saved bytes on a mesh of five
            // vertices leave vertices 3 and 4 unselected. The other bits of each flag keep their
            // present value.
            const unsigned char selected = v < e.vertexSelection.size() ? e.vertexSelection[v] : 0;
            m.vflag[v] = static_cast<unsigned char>((m.vflag[v] & ~editMesh::VERTEX_SELECTED) | selected);
        }
        // Counters and sums are written after the flags, so the snapshot's values stand whatever
        // the calls above did to them.
        m.selectedVertexCount = e.selectedVertices;
        m.selectedFaceCount = e.selectedFaces;
        m.selectedCornerCount = e.selectedCorners;
        m.selectedEdgeCount = e.selectedEdges;
        m.deletedFaceCount = e.deletedFaces;
        m.selectionPositionSum = e.positionSum;
        m.selectionNormalSum = e.normalSum;
        // Restored faces must reappear on the surface, not only in the
        // overlay and the points.
        m.invalidateRenderCaches(true);
    }
}

undoRedoRecordEditMeshFaceFlags::undoRedoRecordEditMeshFaceFlags(const editMeshFaceFlagsRecord& payload)
    : undoRedoRecord(payload)
{
}

undoRedoRecordEditMeshFaceFlags::undoRedoRecordEditMeshFaceFlags(const editMeshFaceFlagsRecord& payload,
    SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate)
    : undoRedoRecord(payload, std::move(undoDelegate), std::move(redoDelegate))
{
}

void undoRedoRecordEditMeshFaceFlags::undo()
{
    // A delegate replaces apply rather than adding to it, so it has to do the whole restore
    // itself.
    if (undoDelegate)
        undoDelegate->invoke(static_cast<void*>(&record));
    else
        record.apply();
}

void undoRedoRecordEditMeshFaceFlags::redo()
{
    if (redoDelegate)
        redoDelegate->invoke(static_cast<void*>(&record));
    else
        record.apply();
}

unsigned int undoRedoRecordEditMeshFaceFlags::getNumBytes() const
{
    unsigned int n = 16;
    // An empty entry still counts 64: one node with 1000 flag bytes and one skipped node give 16 +
    // 1064 + 64 = 1144.
    for (const editMeshFaceFlagsRecord::entry& e : record.entries)
        n += static_cast<unsigned>(e.faceFlags.size()) + 64u;
    return n;
}

} // namespace VYR::MESH::EDITING
