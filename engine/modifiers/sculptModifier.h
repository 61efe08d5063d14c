// A brush that reshapes edit meshes under the mouse. While the user drags,
// every vertex inside a sphere around the surface point under the mouse is
// pushed along a direction (operator 0), smoothed towards its neighbours
// (1), or selected (2: vertices, 3: faces), with a smooth falloff to the
// brush rim, an optional band around a reference surface the displacement
// may not leave, frozen vertices, and undo stroke by stroke.
//
// The meshes, their reference and mirror meshes and the undo stack belong
// to a sculptDescriptor; the index of a mesh in sculptNodes is its row. A
// stroke runs from drag enter through the drag steps (one brush step each)
// to drag leave, which pushes the undo records: the first stroke on an
// empty stack pushes its before and after records, every later stroke
// merges its before state into the record on top and pushes its after
// record, so one undo takes back one stroke.
//
// After each displacement or smoothing step, and after an undo or redo,
// the sculpted mesh's vertex tree is rebuilt (leaf size 40); its face tree,
// through which every pick goes, and the mirror's trees are refitted over
// the moved elements' leaves.
//
// Main thread only; no window of the program creates one.
#pragma once

#include "engine/editing/editingUndoRecords.h"
#include "engine/manipulators/globalManipulatorArrow.h"
#include "engine/manipulators/manipulator.h"
#include "engine/system/undoRedoStack.h"

#include <vector>

namespace VYR::MESH::EDITING::MODIFIER {

struct sculptDescriptor {
    // The stack's limit is 64 MiB.
    sculptDescriptor();
    virtual ~sculptDescriptor() = default;
    // A copy holds the same rows and an undo history of its own: a copy of
    // every stroke record on either side (the same nodes, positions and
    // delegates), under the same limit. Records of other kinds, which only
    // whoever pushed them could copy, are left out; a disposer is not
    // copied, the copy deletes its own records.
    sculptDescriptor(const sculptDescriptor& other);
    sculptDescriptor& operator=(const sculptDescriptor& other);

    // Empties the stack and the five vectors.
    void clear();
    // Nothing: the rows stay as they are.
    void erase(editMeshNode*) { }

    SYSTEM::undoRedoStack undoStack;
    // Per row: the reference surface (may be null) the band of the
    // displacement and the floor of smoothing are measured from, the
    // sculpted mesh, a mesh (may be null) that receives a copy of every
    // change, per-vertex directions for direction mode 3 and per-vertex
    // freeze bits (both may be null). None is owned.
    std::vector<editMeshNode*> referenceNodes;
    std::vector<editMeshNode*> sculptNodes;
    std::vector<editMeshNode*> mirrorNodes;
    std::vector<const std::vector<MATH::point3<float>>*> directionFields;
    std::vector<const std::vector<bool>*> vertexMasks;
};

class sculptModifier : public MANIPULATOR::manipulator {
public:
    using point3f = MATH::point3<float>;

    sculptModifier();
    ~sculptModifier() override;
    sculptModifier(const sculptModifier&) = delete;
    sculptModifier& operator=(const sculptModifier&) = delete;

    void setSculptDescriptor(sculptDescriptor* d) { descriptor = d; }
    sculptDescriptor* getSculptDescriptor() const { return descriptor; }
    void setRender(RENDERING::renderer* r) { renderer_ = r; }

    // The visible row whose surface under window point (x, y) is nearest,
    // each row picked through its own view of the last draw; -1 for none.
    int findMesh(int x, int y, point3f& hit);
    int findMesh(int x, int y);
    // The same along one ray.
    int findMesh(const ray& r, point3f& hit);

    // 0 at or below 0, 1 at or above edge, else t²(3 - 2t) for t = x/edge.
    static float smoothStepOpt(float edge, float inverse, float x);
    // smoothStepOpt of edge - x: 1 at the centre, 0 at the rim.
    static float smoothStep(float edge, float inverse, float x);
    // magnitude = strength · weight (times the falloff of the distance
    // from the centre when falloff); vector = direction · magnitude.
    void getDisplacementVector(
        const point3f& direction, float weight, float distance, float& magnitude, point3f& vector) const;

    void onMouseMove(int x, int y, ray& r) override;
    void onMouseDragEnter(int x, int y, ray& r) override;
    // One brush step.
    void onMouseDrag(int x, int y, ray& r) override;
    // Closes the stroke: the undo records.
    void onMouseDragLeave(int x, int y, ray& r) override;
    void render(RENDERING::renderingContext* ctx) override;

    // Applies a stroke record's positions (the undo and redo delegate).
    void delegateUndoRedo(std::vector<sculptStrokeEntry*>* entries);

    // Brush centre and direction of the last step; the direction is the
    // area normal under the brush in direction mode 1 with operator 0, else
    // (0, 0, 0).
    const point3f& getBrushCentre() const { return centre; }
    const point3f& getBrushDirection() const { return direction; }
    const MANIPULATOR::globalManipulatorArrow& getDirectionArrow() const { return directionArrow; }
    bool isStrokeActive() const { return strokeActive; }

    // --- settings ---------------------------------------------------------------------------
    // Non-zero: displacement inwards; the selection operators deselect.
    int invert = 0;
    // 0 displace, 1 smooth, 2 select vertices, 3 select faces.
    int operatorType = 0;
    SYSTEM::field<bool> refreshFaces{true};
    SYSTEM::field<float> brushRadius{0.15f};
    SYSTEM::field<float> strength{0.005f};
    SYSTEM::field<float> smoothFactor{1.0f};
    SYSTEM::field<bool> falloff{true};
    SYSTEM::field<unsigned long> directionMode{1};
    SYSTEM::field<bool> limitToBand{false};
    SYSTEM::field<float> bandMin{0.0f};
    SYSTEM::field<float> bandMax{0.05f};
    SYSTEM::field<CORE::color> brushColor{CORE::color(160, 160, 255, 255)};
    SYSTEM::field<bool> showDirection{true};
    SYSTEM::field<CORE::color> directionColor{CORE::color(255, 0, 0, 255)};
    SYSTEM::field<float> directionLength{1.0f};
    SYSTEM::field<bool> recordUndo{true};
    // Run after every undo or redo of a stroke.
    SYSTEM::sharedPointer<SYSTEM::delegate> onUndoRedo;

    void onChangeBrushRadius();
    void onChangeBrushColor();

private:
    struct accumulator {
        unsigned faceCount = 0, vertexCount = 0;
        std::vector<unsigned char> faces, vertices;
        std::vector<point3f> before, after;
    };
    struct refitCache;

    // The five passes of one step over the vertices of the collected leaves.
    void doOperatorStep1(const std::vector<unsigned>& leaves, unsigned row);
    unsigned doOperatorStep2(const std::vector<unsigned>& leaves, unsigned row);
    void clearFlagsAndUpdateVertexNormals(const std::vector<unsigned>& leaves);
    void clearFaceFlag0(const std::vector<unsigned>& leaves);
    void clearVertexFlagModifier(const std::vector<unsigned>& leaves);
    point3f computeAreaNormal(const std::vector<unsigned>& leaves) const;
    // Mean of the end points of v's live edges; false without one.
    bool vertexNeighbourAverage(editMesh& m, unsigned v, point3f& average) const;
    template <class Visit> void forEachCollected(const std::vector<unsigned>& leaves, Visit visit) const;
    template <class Visit> void forEachFaceAround(editMesh& m, unsigned v, Visit visit) const;
    // The node's trees follow the moved vertices and faces: the vertex tree
    // rebuilt or refitted, the face tree refitted.
    void refitTrees(editMeshNode* n, bool rebuildVertexTree);

    // The row being sculpted.
    editMeshNode* referenceNode = nullptr;
    editMeshNode* node = nullptr;
    editMeshNode* mirrorNode = nullptr;
    float sign = 1;
    point3f centre{0, 0, 0};
    point3f direction{0, 0, 0};
    std::vector<unsigned char> touchedFaces, touchedVertices;
    std::vector<unsigned> movedVertices, changedFaces;
    sculptDescriptor* descriptor = nullptr;
    float inverseRadius = 1, squaredRadius = 0;
    editMeshNode brushNode;
    // Shows the displacement direction from the brush centre while a stroke
    // runs; its visibility follows showDirection, its colours directionColor.
    MANIPULATOR::globalManipulatorArrow directionArrow{
        point3f(0, 0, 0), point3f(0, 0, 1), 1.0f, CORE::color(0, 255, 0, 255)};
    bool strokeActive = false;
    std::vector<accumulator> strokeRecords;
    refitCache* refit;
    RENDERING::renderer* renderer_ = nullptr;
    // The last mouse position's ray, where the brush is shown.
    bool mouseKnown = false;
    ray mouseRay;
    SYSTEM::sharedPointer<SYSTEM::delegate> radiusDelegate, colorDelegate;
};

} // namespace VYR::MESH::EDITING::MODIFIER
