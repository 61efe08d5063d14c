// The records editing operations push on an undo stack: a polyline snapshot,
// a snapshot of several polylines, the face flags and selection counters of
// edit meshes, and the vertex positions of a sculpt stroke. On the stack the
// top record is the current state, so both undo and redo of a record mean
// "make this record's state current".
//
// getNumBytes answers fixed estimates that the undo stacks count against
// their byte limits (the same figures on every platform).
#pragma once

#include "engine/editing/polylineDescriptor.h"
#include "engine/math/point3.h"
#include "engine/system/undoRedoRecord.h"

#include <utility>
#include <vector>

namespace VYR::MESH::EDITING {

class editMeshNode;

namespace MODIFIER {

// A polyline; undo and redo hand the delegate the stored polyline's address.
class polylineUndoRedoRecord : public SYSTEM::undoRedoRecordBase {
public:
    polylineUndoRedoRecord(const polylineDescriptor& polyline, SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate,
        SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate);
    void undo() override;
    void redo() override;
    // 3468 per mesh, 28 per point, 32.
    unsigned int getNumBytes() const override { return polyline.getNumBytes(); }
    const polylineDescriptor& getPolyline() const { return polyline; }

private:
    polylineDescriptor polyline;
};

// Several polylines; undo and redo hand the delegate the vector's address.
class polylineArrayUndoRedoRecord : public SYSTEM::undoRedoRecordBase {
public:
    polylineArrayUndoRedoRecord(const std::vector<polylineDescriptor>& polylines,
        SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate);
    void undo() override;
    void redo() override;
    // 16 plus every polyline's own figure.
    unsigned int getNumBytes() const override;
    const polylineDescriptor& getPolyline(unsigned i) const { return polylines[i]; }
    unsigned size() const { return static_cast<unsigned>(polylines.size()); }

    std::vector<polylineDescriptor> polylines;
};

// One sculpted row of a stroke: its three nodes, the (vertex, position)
// pairs and the touched faces, both ascending after a merge.
struct sculptStrokeEntry {
    editMeshNode* referenceNode = nullptr;
    editMeshNode* node = nullptr;
    editMeshNode* mirrorNode = nullptr;
    std::vector<std::pair<unsigned, MATH::point3<float>>> vertices;
    std::vector<unsigned> faces;
};

// The vertex positions of every row of a stroke; undo and redo hand the
// delegate the entry vector's address (std::vector<sculptStrokeEntry*>*).
class sculptUndoRedoRecord : public SYSTEM::undoRedoRecordBase {
public:
    sculptUndoRedoRecord(
        SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate);
    ~sculptUndoRedoRecord() override;
    sculptUndoRedoRecord(const sculptUndoRedoRecord&) = delete;
    sculptUndoRedoRecord& operator=(const sculptUndoRedoRecord&) = delete;
    void undo() override;
    void redo() override;
    // 16 plus, per entry, 16 per vertex, 4 per face and 44.
    unsigned int getNumBytes() const override;
    // Deletes the entries whose sculpted node is key; true when none is left.
    bool conditionToErase(void* key) override;

    std::vector<sculptStrokeEntry*> entries;
};

// Merges newer's entries into top's, entry by entry (the same rows in the
// same order): faces and vertices become the union, ascending, and where
// both hold a vertex top's position is kept.
void mergeStrokeIntoRecord(const sculptUndoRedoRecord& newer, std::vector<sculptStrokeEntry*>& top);
void mergeFaceEntries(const sculptStrokeEntry& newer, sculptStrokeEntry& top);
void mergeVertexEntries(const sculptStrokeEntry& newer, sculptStrokeEntry& top);

} // namespace MODIFIER

// The face flags and selection counters of a list of edit-mesh nodes.
class editMeshFaceFlagsRecord {
public:
    struct entry {
        std::vector<unsigned char> faceFlags;
        // The selected bit of every vertex, one byte each.
        std::vector<unsigned char> vertexSelection;
        unsigned selectedVertices = 0;
        unsigned selectedFaces = 0;
        unsigned selectedCorners = 0;
        unsigned selectedEdges = 0;
        unsigned deletedFaces = 0;
        MATH::point3<float> positionSum{0, 0, 0};
        MATH::point3<float> normalSum{0, 0, 0};
        editMeshNode* node = nullptr;
    };

    editMeshFaceFlagsRecord() = default;
    explicit editMeshFaceFlagsRecord(const std::vector<editMeshNode*>& nodes) { buildFromEditMesh(nodes); }
    virtual ~editMeshFaceFlagsRecord() = default;

    // One entry per node, in order; a node without faces gives an empty
    // entry (no node, nothing to restore).
    void buildFromEditMesh(const std::vector<editMeshNode*>& nodes);
    // Writes every entry back into its node: face flags, the vertices'
    // selected bits, counters and sums; the
    // node's drawing caches are marked stale unless its cache lock is on.
    void apply() const;

    std::vector<entry> entries;
};

class undoRedoRecordEditMeshFaceFlags : public SYSTEM::undoRedoRecord<editMeshFaceFlagsRecord> {
public:
    undoRedoRecordEditMeshFaceFlags() = default;
    explicit undoRedoRecordEditMeshFaceFlags(const editMeshFaceFlagsRecord& payload);
    undoRedoRecordEditMeshFaceFlags(const editMeshFaceFlagsRecord& payload,
        SYSTEM::sharedPointer<SYSTEM::delegate> undoDelegate, SYSTEM::sharedPointer<SYSTEM::delegate> redoDelegate);
    undoRedoRecordEditMeshFaceFlags(const undoRedoRecordEditMeshFaceFlags&) = default;

    // With a delegate: the delegate gets the payload's address; without one
    // the payload is applied.
    void undo() override;
    void redo() override;
    // 16 plus, per entry, its flag bytes and 64.
    unsigned int getNumBytes() const override;
};

} // namespace VYR::MESH::EDITING
