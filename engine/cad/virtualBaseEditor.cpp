// The virtual-base editor's wiring: mouse routing to its children, the
// change handlers that rebuild a base, the trial that accepts or restores a
// shape change, and carrying accepted changes over to the other arch.
#include "engine/cad/baseBorderJoin.h"
#include "engine/cad/baseOutline.h"
#include "engine/cad/baseShapeEditing.h"
#include "engine/cad/virtualBaseComputation.h"

#include <algorithm>
#include <cmath>

namespace VYR::ORTHOENGINE {

using VYR::MATH::matrix4;
using VYR::SYSTEM::delegate;
using VYR::SYSTEM::fieldBase;

namespace {

// Turns a member function, named at compile time, into the handler type that
// registerEventOnChangeValue takes. Method is a template argument, so binding a new handler needs
// no adapter function, only a member function that takes no arguments.
template <auto Method> fieldBase::handlerPointer bind(virtualBaseComputation* c)
{
    return fieldBase::handlerPointer(delegate::fromMethod<Method>(c));
}

// Copies matrix and geometry together, since vertex positions mean nothing without the matrix they
// belong to. The destination keeps its own edit mesh object and only its contents are replaced, so
// pointers to the node, such as the one in polyline.meshes, stay valid. Neither node may lack an
// edit mesh.
void copyNode(editMeshNode& to, const editMeshNode& from)
{
    to.setTransformMatrix(from.getTransformMatrix());
    to.getEditMesh()->assignGeometry(*from.getEditMesh());
}

// Flags of a loaded loop: the first half of the joined mesh's vertex count.
std::vector<std::uint32_t> firstHalfFlags(std::size_t count, std::size_t vertexCount)
{
    std::vector<std::uint32_t> flags(count, 0);
    // The min keeps the fill inside the vector when the loop is shorter than half the mesh. With
    // 20 points and 28 vertices the first 14 flags are 1 and the last 6 are 0; with 5 points and
    // 28 vertices all 5 are 1.
    std::fill_n(flags.begin(), std::min(count, vertexCount / 2), 1u);
    return flags;
}

} // namespace

// --- loading borders and handles ---------------------------------------------------------

void loadBorderPolyline(virtualBaseComputation&, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& flags, const std::vector<std::uint32_t>& faces, polylineDescriptor& polyline,
    editMeshNode& mesh, virtualBaseBorderModifier& modifier, std::uint32_t tracked)
{
    // Receives the position of the tracked point within the merged loop. From here on k is used
    // instead of tracked, because an index into points need not match an index into kept once
    // points have been merged.
    std::uint32_t k = 0;
    const auto kept = mergeBorderLoop(points, flags, faces, modifier.minPointDistance.cV(), tracked, k);
    // The modifier is cleared before the points are replaced and given the polyline again only
    // when the list is complete. The flags are sized after clear(), one per kept point, so that
    // pointFlags[j] and controlPoints[j] describe the same point.
    modifier.clear();
    polyline.clear();
    polyline.controlPoints.resize(kept.size());
    modifier.pointFlags.assign(kept.size(), {});
    // An emptied loop has no current point.
    const unsigned current = kept.empty() ? polylineDescriptor::NONE : k;
    for (std::size_t j = 0; j < kept.size(); ++j) {
        if (kept[j].flagged)
            modifier.pointFlags[j].flags |= virtualBaseBorderModifier::VERTICAL_ONLY;
        auto& cp = polyline.controlPoints[j];
        cp.faceIndex = kept[j].face;
        cp.position = kept[j].point;
        // Index into polyline.meshes, which is given exactly one entry below, so 0 is the only
        // valid value.
        cp.meshIndex = 0;
        polyline.currentControlPoint = current;
    }
    polyline.meshes.assign(1, &mesh);
    modifier.handleRadius.V() = 1.0f;
    modifier.visible.V() = true;
    modifier.inputEnabled.V() = true;
    modifier.set(&polyline);
    // Written again after set(), so the chosen point is current whatever set() leaves in this
    // field.
    polyline.currentControlPoint = current;
}

// Shows one arrow per point, in order. Handles are first hidden and disabled, so those left over
// from a longer list do not stay clickable: with six points and seven handles the seventh stays
// hidden. Points beyond the number of handles are ignored. The points must be in the model frame,
// as handleAxis is.
void placeOutlineWidgets(const std::vector<point3f>& points, virtualBaseBorderModifier& modifier)
{
    for (auto& h : modifier.borderHandles) {
        h->visible = false;
        h->active = false;
        h->inputEnabled = false;
    }
    const std::size_t n = std::min(points.size(), modifier.borderHandles.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto& h = *modifier.borderHandles[i];
        h.init(points[i], modifier.handleAxis * 10.0f);
        h.visible = true;
        h.inputEnabled = true;
    }
}

// Refreshes the shape handles from a descriptor that has just been filled, and does nothing if
// either pointer is null. The 8 is passed as the selected handle: the outline has seven points, 0
// to 6, so it matches none of them. The same 8 stands for no selection in revert and
// applyOutlineHandle.
void loadShapeModifier(virtualBaseComputation& c, virtualBaseShapeModifier* modifier, const baseDescriptor* d)
{
    if (!modifier || !d)
        return;
    modifier->baseFrame = c.baseFrame;
    modifier->handleRadius.V() = 2.0f;
    modifier->loadFromOutline(*d, 8);
    modifier->inputEnabled = true;
    modifier->visible = true;
}

void loadShapeModifierChecked(virtualBaseComputation& c, virtualBaseShapeModifier* modifier, const baseDescriptor* d)
{
    if (modifier && d)
        loadShapeModifier(c, modifier, d);
}

// The descriptor filled from its parameter set and built into the target.
void virtualBaseComputation::fillAndBuildBase(bool up)
{
    // The cast gives both branches the common type baseDescriptor&, so d refers to the member
    // itself. The two descriptors have different derived types, and without the cast the
    // conditional would not compile. The target is not tested here; callers must have checked it
    // for null.
    baseDescriptor& d = up ? static_cast<baseDescriptor&>(upDescriptor) : downDescriptor;
    editMeshNode* target = up ? upTargetMesh : downTargetMesh;
    if (up) {
        fillUpperDescriptor(*this, d);
        buildUpperBaseSolid(*this, d, target);
    } else {
        fillLowerDescriptor(*this, d);
        buildLowerBaseSolid(*this, d, target);
    }
}

// --- setting up --------------------------------------------------------------------------

void virtualBaseComputation::setCheckPoints(
    const editMeshNode& upperArch, const editMeshNode& lowerArch, std::size_t maxPoints)
{
    // Keeps at most maxPoints vertices by taking one in every step, rounding the step up. For 1000
    // vertices and a maximum of 300, step is (1000 + 299) / 300 = 4, which keeps 250; rounding
    // down would give 3 and keep 334. A maximum of 0 counts as 1, and an empty mesh gives an empty
    // list. The points are stored in the base frame, where the outline checks use them.
    auto thin = [&](const editMeshNode& arch, std::vector<point3f>& out) {
        out.clear();
        const auto& vert = arch.getEditMesh()->vert;
        const std::size_t most = std::max<std::size_t>(1, maxPoints);
        const std::size_t step = std::max<std::size_t>(1, (vert.size() + most - 1) / most);
        const matrix4<float> toArchModel = arch.getTransformMatrix();
        for (std::size_t i = 0; i < vert.size(); i += step)
            out.push_back(toBase(vert[i].position * toArchModel));
    };
    thin(upperArch, upCheckPoints);
    thin(lowerArch, downCheckPoints);
}

// Brings both sides to a first complete state. The order matters: the axes are needed when handles
// are placed, the solid must exist before border points can be put on its walls, and rebuildBase
// needs those border points to join the solid to them. A side without a target or a border is
// skipped.
void virtualBaseComputation::start()
{
    // Each border's axis points from its base towards the arches.
    upBorderModifier->handleAxis = directionToModel({0, 0, -1});
    downBorderModifier->handleAxis = directionToModel({0, 0, 1});
    upBorderModifier->axisOrigin = downBorderModifier->axisOrigin = toModel({0, 0, 0});
    for (bool up : {true, false}) {
        baseDescriptor& d = up ? static_cast<baseDescriptor&>(upDescriptor) : downDescriptor;
        editMeshNode* target = up ? upTargetMesh : downTargetMesh;
        polylineDescriptor* border = up ? upBorderPolyline : downBorderPolyline;
        if (!target || !border)
            continue;
        fillAndBuildBase(up);
        editMeshNode& joined = up ? upJoinedMesh : downJoinedMesh;
        copyNode(joined, *target);
        // Takes the copy from the base frame to the model frame and then resets the node's matrix,
        // so the frame is not applied a second time. The border's control points are in the model
        // frame too and refer to this mesh.
        joined.transform(baseFrame);
        joined.setTransformMatrix(matrix4<float>());
        // One border point in the middle of each side wall's open edge, 13
        // from the occlusal plane on the base's side (within the margin).
        const auto& vert = target->getEditMesh()->vert;
        const std::uint32_t n = static_cast<std::uint32_t>(vert.size() / 2);
        const float z = limitBorderHeight(up ? 13.0f : -13.0f, d.heightOffset);
        border->clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            // The open ring is the second half of the vertices, n to 2n - 1, and the modulo closes
            // it: with n = 7 and i = 6 the edge runs from vertex 13 back to vertex 7. The height
            // is replaced afterwards, so only x and y of the midpoint count.
            point3f mid = (vert[n + i].position + vert[n + (i + 1) % n].position) * 0.5f;
            mid.z = z;
            border->controlPoints.emplace_back(toModel(mid), i, 0u);
        }
        border->meshes.assign(1, &joined);
        virtualBaseBorderModifier& modifier = up ? *upBorderModifier : *downBorderModifier;
        modifier.set(border);
        modifier.pointFlags.assign(border->controlPoints.size(), {});
        rebuildBase(up);
    }
    loadShapeModifier(*this, upShapeModifier.get(), &upDescriptor);
    loadShapeModifier(*this, downShapeModifier.get(), &downDescriptor);
    // Saves the finished state of both sides, so that a first trial that fails already has
    // something to restore. It has to come after the rebuilds above.
    commit(true);
    commit(false);
    placeHeightHandles(*this);
}

// --- mouse routing -----------------------------------------------------------------------

void virtualBaseComputation::onMouseMove(int x, int y, ray& r)
{
    for (manipulatorWidget* w : childWidgets())
        if (auto* m = dynamic_cast<manipulator*>(w))
            m->onMouseMove(x, y, r);
}

// Decides which child owns the drag. Children 0 to 3 take it if the ray hits them, and the first
// hit wins. Children 4 and 5 are border modifiers, which must process the press before
// selectedHandle tells whether they took it. Later children receive the press but never become the
// owner, so the loop goes on past them. The order of childWidgets() is therefore part of the
// behaviour.
void virtualBaseComputation::onMouseDragEnter(int x, int y, ray& r)
{
    activeChild = nullptr;
    activeChildIndex = 666;
    const auto children = childWidgets();
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* m = dynamic_cast<manipulator*>(children[i]);
        if (!m)
            continue;
        if (i <= 3) {
            std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint> hits;
            // The hit test gets a copy, so whatever it does to the ray does not reach the handler
            // called with r.
            ray copy = r;
            m->intersectRay(copy, hits);
            if (!hits.empty()) {
                m->onMouseDragEnter(x, y, r);
                activeChild = m;
            }
        } else if (i <= 5) {
            if (auto* border = dynamic_cast<virtualBaseBorderModifier*>(m)) {
                border->onMouseDragEnter(x, y, r);
                if (border->selectedHandle.cV() != -1)
                    activeChild = m;
            }
        } else {
            m->onMouseDragEnter(x, y, r);
        }
        if (activeChild) {
            activeChildIndex = static_cast<std::int32_t>(i);
            return;
        }
    }
}

void virtualBaseComputation::onMouseDrag(int x, int y, ray& r)
{
    // An owner found on drag enter gets the movement alone, so other handles under the cursor do
    // not react. Without an owner the movement goes to the manipulators among the children, which
    // is how children after index 5 are served.
    if (activeChild) {
        activeChild->onMouseDrag(x, y, r);
        return;
    }
    for (manipulatorWidget* w : childWidgets())
        if (auto* m = dynamic_cast<manipulator*>(w))
            m->onMouseDrag(x, y, r);
}

// Sent to the manipulators among the children and not just to the owner, because several may have
// received the press. activeChild is not cleared here; the next onMouseDragEnter does that.
void virtualBaseComputation::onMouseDragLeave(int x, int y, ray& r)
{
    for (manipulatorWidget* w : childWidgets())
        if (auto* m = dynamic_cast<manipulator*>(w))
            m->onMouseDragLeave(x, y, r);
}

void virtualBaseComputation::onMouseDoubleClick(int x, int y, ray& r)
{
    for (manipulatorWidget* w : childWidgets())
        if (auto* m = dynamic_cast<manipulator*>(w))
            m->onMouseDoubleClick(x, y, r);
}

void virtualBaseComputation::registerCallbacks(SYSTEM::winBase* win)
{
    manipulator::registerCallbacks(win);
    watchChildren();
}

// Connects the children's fields to the handlers that react to them. The watching flag lets this
// run once only, however often registerCallbacks is called, so a change is not handled twice. The
// child widgets must exist by then, as they are used without a null check.
void virtualBaseComputation::watchChildren()
{
    if (watching)
        return;
    watching = true;
    upHeightHandle->translationStep.registerEventOnChangeValue(bind<&virtualBaseComputation::onUpHandleMoved>(this));
    downHeightHandle->translationStep.registerEventOnChangeValue(
        bind<&virtualBaseComputation::onDownHandleMoved>(this));
    upShapeModifier->dragState.registerEventOnChangeValue(bind<&virtualBaseComputation::onUpPolylineChanged>(this));
    upShapeModifier->activeProfileHandle.registerEventOnChangeValue(
        bind<&virtualBaseComputation::onUpProfileChanged>(this));
    downShapeModifier->dragState.registerEventOnChangeValue(bind<&virtualBaseComputation::onDownPolylineChanged>(this));
    downShapeModifier->activeProfileHandle.registerEventOnChangeValue(
        bind<&virtualBaseComputation::onDownProfileChanged>(this));
    // A drag, an edit of the polyline and a change in the number of points lead to the same
    // rebuild; rebuildBase reads the first two fields again to decide whether the control points
    // are replaced.
    for (auto* f :
        {&upBorderModifier->dragState, &upBorderModifier->polylineEditState, &upBorderModifier->pointCountNotice})
        f->registerEventOnChangeValue(bind<&virtualBaseComputation::rebuildUpBase>(this));
    upBorderModifier->selectedHandle.registerEventOnChangeValue(
        bind<&virtualBaseComputation::onUpBaseOptionChanged>(this));
    downBorderModifier->selectedHandle.registerEventOnChangeValue(
        bind<&virtualBaseComputation::onDownBaseOptionChanged>(this));
    for (auto* f :
        {&downBorderModifier->dragState, &downBorderModifier->polylineEditState, &downBorderModifier->pointCountNotice})
        f->registerEventOnChangeValue(bind<&virtualBaseComputation::rebuildDownBase>(this));
    baseDistance.registerEventOnChangeValue(bind<&virtualBaseComputation::onBaseDistanceChanged>(this));
}

// --- shape trials --------------------------------------------------------------------------

void virtualBaseComputation::onPolylineChanged(bool up)
{
    if (closing)
        return;
    // The sign of dragState picks the action: a negative value saves the current state as the one
    // to return to, a positive value tries the dragged shape, and 0 does nothing.
    const int state = (up ? upShapeModifier : downShapeModifier)->dragState.cV();
    if (state < 0)
        commit(up);
    else if (state > 0)
        trial(up, false);
}

void virtualBaseComputation::onProfileChanged(bool up)
{
    if (!closing && (up ? upShapeModifier : downShapeModifier)->activeProfileHandle.cV() != -1)
        trial(up, true);
}

void virtualBaseComputation::onUpPolylineChanged() { onPolylineChanged(true); }

void virtualBaseComputation::onDownPolylineChanged() { onPolylineChanged(false); }

void virtualBaseComputation::onUpProfileChanged() { onProfileChanged(true); }

void virtualBaseComputation::onDownProfileChanged() { onProfileChanged(false); }

// Applies a dragged handle, then accepts or undoes it. The new shape must pass on its own side,
// against points from both arches, and its mirrored values must pass on the other side. Only then
// is it committed and carried over. The old parameters are read first, because applying the handle
// overwrites them.
void virtualBaseComputation::trial(bool up, bool profile)
{
    baseShapeParameters& own = up ? upParameters : downParameters;
    baseShapeParameters& other = up ? downParameters : upParameters;
    baseDescriptor& descriptor = up ? static_cast<baseDescriptor&>(upDescriptor) : downDescriptor;
    const float remembered[4]
        = {own.backWidth.cV(), own.rearSideDepth.cV(), own.midSideDepth.cV(), own.backOffset.cV()};
    const bool ok = profile ? applyProfileHandle(up) : applyOutlineHandle(up);
    const bool changed = remembered[0] != own.backWidth.cV() || remembered[1] != own.rearSideDepth.cV()
        || remembered[2] != own.midSideDepth.cV() || remembered[3] != own.backOffset.cV();
    std::vector<point3f> points = upCheckPoints;
    points.insert(points.end(), downCheckPoints.begin(), downCheckPoints.end());
    bool inside = up ? checkUpperOutline(descriptor, *this, points) : checkLowerOutline(descriptor, *this, points);
    if (ok && inside) {
        // The other arch must still hold its arch with the carried values.
        baseShapeParameters probe;
        own.copyMirroredTo(probe);
        // Without the link the other side keeps its own mid-side depth, so the probe must use that
        // value too. Otherwise it would test a shape that is not the one built below.
        if (!linkMidSideDepth.cV())
            probe.midSideDepth.V() = other.midSideDepth.cV();
        baseDescriptor trialDescriptor;
        trialDescriptor.backWidth = 100;
        trialDescriptor.backOffset = -20;
        trialDescriptor.rearSideDepth = 20;
        trialDescriptor.midSideDepth = 60;
        trialDescriptor.heightOffset = 0;
        trialDescriptor.fixedHalfHeight = 35;
        const baseDescriptor& otherDescriptor = up ? static_cast<baseDescriptor&>(downDescriptor) : upDescriptor;
        // The probe works on a temporary descriptor and only reads the angles of the real one, so
        // a refused shape leaves the other side's descriptor as it was.
        trialDescriptor.frontAngle = otherDescriptor.frontAngle;
        trialDescriptor.midSideAngle = otherDescriptor.midSideAngle;
        trialDescriptor.rearSideAngle = otherDescriptor.rearSideAngle;
        inside = up ? probeLowerBase(probe, trialDescriptor) : probeUpperBase(probe, trialDescriptor);
        // Committing within the drag means a later refused step goes back to the last accepted
        // shape, not to the one at the start of the drag.
        if (inside)
            commit(up);
    }
    // Reached also when the handle itself was accepted but the other arch refused the mirrored
    // values. By then this side has been rebuilt, so parameters, meshes, border and handles all
    // have to be put back.
    if (!ok || !inside) {
        revert(up, remembered);
        return;
    }
    // An accepted step that left the four values as they were gives the other side nothing new, so
    // its rebuild is skipped.
    if (!changed)
        return;
    other.backWidth.V() = own.backWidth.cV();
    other.rearSideDepth.V() = own.rearSideDepth.cV();
    other.backOffset.V() = own.backOffset.cV();
    if (linkMidSideDepth.cV())
        other.midSideDepth.V() = own.midSideDepth.cV();
    if (up) {
        rebuildDownSide(true);
        loadShapeModifier(*this, downShapeModifier.get(), &downDescriptor);
    } else {
        rebuildUpSide(true);
        loadShapeModifier(*this, upShapeModifier.get(), &upDescriptor);
    }
}

// Takes the snapshot that revert restores: border, target mesh, joined mesh, outline, flags and
// point positions. The four shape parameters are not included; trial holds them in its remembered
// array. A null border or target is skipped, and without a border the saved positions and faces
// become empty.
void virtualBaseComputation::commit(bool up)
{
    polylineDescriptor* border = up ? upBorderPolyline : downBorderPolyline;
    editMeshNode* target = up ? upTargetMesh : downTargetMesh;
    if (border)
        (up ? upSavedPolyline : downSavedPolyline) = *border;
    if (target)
        copyNode(up ? upTargetMeshSaved : downTargetMeshSaved, *target);
    copyNode(up ? upJoinedMeshSaved : downJoinedMeshSaved, up ? upJoinedMesh : downJoinedMesh);
    (up ? upSavedOutline : downSavedOutline) = up ? upDescriptor.outline : downDescriptor.outline;
    (up ? upSavedBorderFlags : downSavedBorderFlags) = up ? upBorderFlags : downBorderFlags;
    std::vector<unsigned> faces;
    auto& positions = up ? upSavedPointPositions : downSavedPointPositions;
    positions.clear();
    if (border)
        border->getControlPointPositions(positions, faces);
    (up ? upSavedPointFaces : downSavedPointFaces).assign(faces.begin(), faces.end());
}

// Undoes a refused trial. The order matters: the parameters come first because the descriptor is
// filled from them, and the joined mesh is restored before the border that refers to it is loaded.
// The values in remembered must be in the order trial stores them: back width, rear side depth,
// mid-side depth, back offset.
void virtualBaseComputation::revert(bool up, const float remembered[4])
{
    baseShapeParameters& own = up ? upParameters : downParameters;
    own.backWidth.V() = remembered[0];
    own.rearSideDepth.V() = remembered[1];
    own.midSideDepth.V() = remembered[2];
    own.backOffset.V() = remembered[3];
    polylineDescriptor* border = up ? upBorderPolyline : downBorderPolyline;
    if (border)
        *border = up ? upSavedPolyline : downSavedPolyline;
    baseDescriptor& descriptor = up ? static_cast<baseDescriptor&>(upDescriptor) : downDescriptor;
    if (up)
        fillUpperDescriptor(*this, descriptor);
    else
        fillLowerDescriptor(*this, descriptor);
    // Must follow the fill, so that the saved outline has the last word over whatever the fill put
    // there.
    descriptor.outline = up ? upSavedOutline : downSavedOutline;
    if (editMeshNode* target = up ? upTargetMesh : downTargetMesh)
        copyNode(*target, up ? upTargetMeshSaved : downTargetMeshSaved);
    copyNode(up ? upJoinedMesh : downJoinedMesh, up ? upJoinedMeshSaved : downJoinedMeshSaved);
    if (border)
        loadBorderPolyline(*this, up ? upSavedPointPositions : downSavedPointPositions,
            up ? upSavedBorderFlags : downSavedBorderFlags, up ? upSavedPointFaces : downSavedPointFaces, *border,
            up ? upJoinedMesh : downJoinedMesh, up ? *upBorderModifier : *downBorderModifier, 0);
    virtualBaseShapeModifier& shape = up ? *upShapeModifier : *downShapeModifier;
    // The selection is read before the reload and passed back in, so the handle being dragged
    // stays selected after a refused step.
    const unsigned selected = shape.outlinePolyline.current();
    shape.loadFromStoredOutline(descriptor, selected == polylineDescriptor::NONE ? 8 : static_cast<int>(selected));
}

// Tests a set of parameters without touching the real base: the descriptor belongs to the caller
// and the solid goes into scratch. That node is shared with probeLowerBase and refitBase, so its
// contents must not be relied on across calls.
bool virtualBaseComputation::probeUpperBase(baseShapeParameters& trialParameters, baseDescriptor& trialDescriptor)
{
    fillUpperDescriptor(*this, trialDescriptor, trialParameters);
    const bool skipUp = upHandleSkip, skipDown = downHandleSkip;
    upHandleSkip = downHandleSkip = true; // a probe leaves the handles alone
    buildUpperBaseSolid(*this, trialDescriptor, &scratch);
    // Puts back the earlier values instead of writing false, so a caller that had already set the
    // flags finds them unchanged.
    upHandleSkip = skipUp;
    downHandleSkip = skipDown;
    if (!baseProfileAnglesUsable(trialDescriptor))
        return false;
    std::vector<point3f> points = upCheckPoints;
    points.insert(points.end(), downCheckPoints.begin(), downCheckPoints.end());
    return checkUpperOutline(trialDescriptor, *this, points);
}

// Lower counterpart of probeUpperBase; a change to the steps of one normally belongs in the other.
// A trial on the upper side comes through here with mirrored values, and one on the lower side
// with its own.
bool virtualBaseComputation::probeLowerBase(baseShapeParameters& trialParameters, baseDescriptor& trialDescriptor)
{
    fillLowerDescriptor(*this, trialDescriptor, trialParameters);
    const bool skipUp = upHandleSkip, skipDown = downHandleSkip;
    upHandleSkip = downHandleSkip = true;
    buildLowerBaseSolid(*this, trialDescriptor, &scratch);
    upHandleSkip = skipUp;
    downHandleSkip = skipDown;
    if (!baseProfileAnglesUsable(trialDescriptor))
        return false;
    std::vector<point3f> points = upCheckPoints;
    points.insert(points.end(), downCheckPoints.begin(), downCheckPoints.end());
    return checkLowerOutline(trialDescriptor, *this, points);
}

// Turns the position of the current outline handle into new shape parameters. The positions are
// converted to the base frame, outlineHandleParameters works on a copy of the four values, and a
// probe tests the result. The real parameters are written only after that, so a refusal here just
// reloads the handles. On success this side is already rebuilt when the method returns.
bool virtualBaseComputation::applyOutlineHandle(bool up)
{
    virtualBaseShapeModifier& shape = up ? *upShapeModifier : *downShapeModifier;
    baseShapeParameters& own = up ? upParameters : downParameters;
    baseDescriptor& descriptor = up ? static_cast<baseDescriptor&>(upDescriptor) : downDescriptor;
    const auto& cps = shape.outlinePolyline.controlPoints;
    const unsigned current = shape.outlinePolyline.current();
    const int k = current == polylineDescriptor::NONE ? -1 : static_cast<int>(current);
    std::array<point3f, 7> h{};
    for (std::size_t i = 0; i < 7 && i < cps.size(); ++i)
        h[i] = toBase(cps[i].position);
    outlineParameters p{own.backWidth.cV(), own.backOffset.cV(), own.rearSideDepth.cV(), own.midSideDepth.cV()};
    bool accepted = cps.size() == 7 && outlineHandleParameters(k, h, descriptor, p);
    if (accepted) {
        baseShapeParameters trialParameters(own);
        trialParameters.backWidth.V() = p.backWidth;
        trialParameters.backOffset.V() = p.backOffset;
        trialParameters.rearSideDepth.V() = p.rearSideDepth;
        trialParameters.midSideDepth.V() = p.midSideDepth;
        if (up) {
            // A copy of the full derived type, so the probe can refill it while the real
            // descriptor still describes the accepted shape.
            upBaseDescriptor trialDescriptor = upDescriptor;
            accepted = probeUpperBase(trialParameters, trialDescriptor);
        } else {
            downBaseDescriptor trialDescriptor = downDescriptor;
            accepted = probeLowerBase(trialParameters, trialDescriptor);
        }
    }
    if (!accepted) {
        shape.loadFromStoredOutline(descriptor, k < 0 ? 8 : k);
        return false;
    }
    own.backWidth.V() = p.backWidth;
    own.backOffset.V() = p.backOffset;
    own.rearSideDepth.V() = p.rearSideDepth;
    own.midSideDepth.V() = p.midSideDepth;
    // These adjustments come before the rebuild, which works on this same descriptor. The size
    // test guards the fixed indices, since the outline may hold fewer points than the seven
    // handles.
    if (k == 0 && descriptor.outline.size() == 7) {
        descriptor.outline[0].x = descriptor.outline[0].z = 0;
    } else if ((k == 3 || k == 4) && descriptor.outline.size() == 7) {
        descriptor.outline[3].y = h[static_cast<std::size_t>(k)].y;
    } else if (k != 0) {
        shape.outlinePolyline.currentControlPoint = static_cast<unsigned>(k);
    }
    if (up)
        rebuildUpSide(true);
    else
        rebuildDownSide(true);
    if (k == 3 || k == 4)
        shape.outlinePolyline.currentControlPoint = static_cast<unsigned>(k);
    // Puts the handles back on the outline as built, which may differ from where the mouse left
    // them, and keeps handle k selected so the drag can go on.
    shape.loadFromOutline(descriptor, k);
    return true;
}

// Treats a profile handle as if the outline handle it belongs to had been dragged. Profile handles
// 0 to 5 map to outline handles 1 to 6, and 6 and 7 are second handles for 3 and 4. So 2 and 6
// both drive outline handle 3. Other indices return false, which makes trial revert.
bool virtualBaseComputation::applyProfileHandle(bool up)
{
    virtualBaseShapeModifier& shape = up ? *upShapeModifier : *downShapeModifier;
    const int p = shape.activeProfileHandle.cV();
    int outlineHandle;
    if (p >= 0 && p <= 5)
        outlineHandle = p + 1;
    else if (p == 6)
        outlineHandle = 3;
    else if (p == 7)
        outlineHandle = 4;
    else
        return false;
    shape.outlinePolyline.currentControlPoint = static_cast<unsigned>(outlineHandle);
    auto& cps = shape.outlinePolyline.controlPoints;
    // The outline point is moved to the origin of the profile handle's last arrow, because
    // applyOutlineHandle reads its input from these control points.
    if (static_cast<std::size_t>(outlineHandle) < cps.size())
        cps[static_cast<std::size_t>(outlineHandle)].position
            = shape.profileHandles[static_cast<std::size_t>(p)]->arrows.back()->origin.cV();
    return applyOutlineHandle(up);
}

// --- rebuilding ------------------------------------------------------------------------------

void virtualBaseComputation::onBaseDistanceChanged()
{
    if (closing)
        return;
    if (rebuildSuspended || !upBorderPolyline || !downBorderPolyline)
        return;
    // The border points are not carried here, so outside flat mode they enter the join where they
    // stand. The shape handles are reloaded last, from the descriptors the two rebuilds have just
    // filled.
    rebuildUpSide(false);
    rebuildDownSide(false);
    loadShapeModifier(*this, upShapeModifier.get(), &upDescriptor);
    loadShapeModifier(*this, downShapeModifier.get(), &downDescriptor);
}

std::vector<point3f> virtualBaseComputation::borderHandlePoints(bool up) const
{
    std::vector<point3f> points;
    const editMeshNode* target = up ? upTargetMesh : downTargetMesh;
    if (!target)
        return points;
    const auto& vert = target->getEditMesh()->vert;
    // The prism's open ring: 7..13 above; below, the rounded outline's
    // corners 1..6, which follow its 2s + 6 ring vertices.
    const std::size_t first = up ? 7 : 6 + 2 * arcSampleCount;
    // If arcSampleCount were 4, the lower ring would have 10 vertices, its open ring would be 10
    // to 19, and first = 6 + 8 = 14 would give corners 14 to 19. rebuildBase reaches the same
    // vertices by another route, so the two must stay in step.
    const std::size_t count = up ? 7 : 6;
    for (std::size_t i = first; i < first + count && i < vert.size(); ++i)
        points.push_back(toModel(vert[i].position));
    return points;
}

// Rebuilds one side after its parameters changed, either with a flat border or by joining the
// solid to the existing border points. The descriptor is filled even when there is no target, so
// it still follows the parameters. With carry set, the border points first move along with the
// changed walls.
void virtualBaseComputation::refitBase(bool up, bool carry)
{
    baseDescriptor& d = up ? static_cast<baseDescriptor&>(upDescriptor) : downDescriptor;
    editMeshNode* target = up ? upTargetMesh : downTargetMesh;
    editMeshNode& joined = up ? upJoinedMesh : downJoinedMesh;
    polylineDescriptor* border = up ? upBorderPolyline : downBorderPolyline;
    virtualBaseBorderModifier& modifier = up ? *upBorderModifier : *downBorderModifier;
    const float dz = up ? -1.0f : 1.0f;
    if (up)
        fillUpperDescriptor(*this, d);
    else
        fillLowerDescriptor(*this, d);
    if (!target)
        return;
    if (up)
        buildUpperBaseSolid(*this, d, target);
    else
        buildLowerBaseSolid(*this, d, target);
    if (!border)
        return;
    if (flatBorder) {
        std::vector<point3f> points;
        std::vector<std::uint32_t> faces;
        copyNode(joined, *target);
        // The open end flat, 13 from the occlusal plane on the base's side.
        flattenBaseBorder(joined, -13.0f * dz, points, faces);
        joined.transform(baseFrame);
        joined.setTransformMatrix(matrix4<float>());
        for (auto& p : points)
            p = toModel(p);
        loadBorderPolyline(
            *this, points, firstHalfFlags(points.size(), joined.vn()), faces, *border, joined, modifier, 0);
        return;
    }
    copyNode(scratch, *target);
    scratch.transform(baseFrame);
    if (carry) {
        // Carrying needs the old and the new shape at once: joined still holds the old mesh, and
        // scratch holds the new solid in the model frame. That is why joined is overwritten only
        // after this block.
        std::vector<point3f> carried;
        carryBorderPoints(*border, joined, scratch, carried);
        for (std::size_t i = 0; i < carried.size() && i < border->controlPoints.size(); ++i) {
            // Only x and z are taken over. In the model frame y is the height, so the border keeps
            // the height it had while following the walls sideways.
            border->controlPoints[i].position.x = carried[i].x;
            border->controlPoints[i].position.z = carried[i].z;
        }
    }
    copyNode(joined, *target);
    std::vector<point3f> points, loopPoints;
    std::vector<std::uint32_t> faces, loopFaces, loopVertices;
    std::vector<std::int32_t> vertexOfPoint;
    for (const auto& cp : border->controlPoints) {
        points.push_back(toBase(cp.position));
        faces.push_back(cp.faceIndex);
    }
    joinBaseToBorder(*target, points, faces, 0, 0, dz, loopPoints, loopFaces, "", loopVertices, vertexOfPoint);
    joined.transform(baseFrame);
    joined.setTransformMatrix(matrix4<float>());
    for (auto& p : loopPoints)
        p = toModel(p);
    loadBorderPolyline(
        *this, loopPoints, firstHalfFlags(loopPoints.size(), joined.vn()), loopFaces, *border, joined, modifier, 0);
}

void virtualBaseComputation::rebuildSide(bool up, bool carry)
{
    // The refit has to come first: it loads the point flags that are copied next and rebuilds the
    // target that borderHandlePoints reads. The copied flags are what commit saves and revert
    // loads again.
    refitBase(up, carry);
    auto& flags = up ? upBorderFlags : downBorderFlags;
    flags.clear();
    for (const auto& f : (up ? upBorderModifier : downBorderModifier)->pointFlags)
        flags.push_back(f.flags & 1u);
    placeOutlineWidgets(borderHandlePoints(up), up ? *upBorderModifier : *downBorderModifier);
}

void virtualBaseComputation::rebuildUpSide(bool carry) { rebuildSide(true, carry); }

void virtualBaseComputation::rebuildDownSide(bool carry) { rebuildSide(false, carry); }

void virtualBaseComputation::rebuildUpBase() { rebuildBase(true); }

void virtualBaseComputation::rebuildDownBase() { rebuildBase(false); }

// Rebuilds one side after its border changed. The plain solid is built anew first, so the join
// starts from the prism and not from the result of the previous join. The vertex numbers used
// below rely on that.
void virtualBaseComputation::rebuildBase(bool up)
{
    if (closing)
        return;
    editMeshNode* target = up ? upTargetMesh : downTargetMesh;
    polylineDescriptor* border = up ? upBorderPolyline : downBorderPolyline;
    virtualBaseBorderModifier& modifier = up ? *upBorderModifier : *downBorderModifier;
    if (!target || !border)
        return;
    fillAndBuildBase(up);
    std::vector<point3f> points, loopPoints;
    std::vector<std::uint32_t> faces, loopFaces, loopVertices;
    std::vector<std::int32_t> vertexOfPoint;
    for (const auto& cp : border->controlPoints) {
        points.push_back(toBase(cp.position));
        faces.push_back(cp.faceIndex);
    }
    joinBaseToBorder(*target, points, faces, 0, 0, up ? -1.0f : 1.0f, loopPoints, loopFaces, up ? "up" : "down",
        loopVertices, vertexOfPoint);
    // The corners: the open ring of the prism as built, n .. 2n - 1.
    const std::uint32_t n = up ? 7u : 6u + arcSampleCount;
    std::vector<std::uint32_t> loopFlags;
    // With n = 7, loop vertex 9 is a corner and gets 1, while vertex 15 lies beyond the prism's
    // own 14 vertices and gets 0. loadBorderPolyline restricts flagged points to vertical
    // movement.
    for (std::uint32_t v : loopVertices)
        loopFlags.push_back(v >= n && v < 2 * n ? 1u : 0u);
    // The control points are replaced only when dragState is above 1 or polylineEditState is -1.
    // With dragState 1 and edit state 0 they stay untouched, so the points being worked on are not
    // exchanged in the middle of it, while the solid and the arrows still follow.
    if (!(modifier.dragState.cV() <= 1 && modifier.polylineEditState.cV() != -1)) {
        for (auto& p : loopPoints)
            p = toModel(p);
        // Finds the current point again in the new loop through its vertex. If point 2 is current,
        // vertexOfPoint[2] is 16 and the loop is 7, 8, 16, 9, then tracked is 2. Without a current
        // point, or if its vertex is negative or not in the loop, the first point is used.
        std::uint32_t tracked = 0;
        const unsigned current = border->current();
        if (current != polylineDescriptor::NONE && current < vertexOfPoint.size()) {
            const auto at = std::find(
                loopVertices.begin(), loopVertices.end(), static_cast<std::uint32_t>(vertexOfPoint[current]));
            if (vertexOfPoint[current] >= 0 && at != loopVertices.end())
                tracked = static_cast<std::uint32_t>(at - loopVertices.begin());
        }
        loadBorderPolyline(
            *this, loopPoints, loopFlags, loopFaces, *border, up ? upJoinedMesh : downJoinedMesh, modifier, tracked);
        auto& flags = up ? upBorderFlags : downBorderFlags;
        flags.clear();
        for (const auto& f : modifier.pointFlags)
            flags.push_back(f.flags & 1u);
    }
    std::vector<point3f> corners;
    const auto& vert = target->getEditMesh()->vert;
    for (std::uint32_t v = n; v < 2 * n && v < vert.size(); ++v)
        corners.push_back(toModel(vert[v].position));
    if (!up) {
        // The six handles on the rounded outline's corners 1..6.
        const std::size_t skip = arcSampleCount;
        // The min keeps the erase within the list if the mesh has fewer vertices than expected.
        // With arcSampleCount 4, corners would hold vertices 10 to 19 and lose the first four.
        corners.erase(corners.begin(), corners.begin() + static_cast<std::ptrdiff_t>(std::min(skip, corners.size())));
    }
    placeOutlineWidgets(corners, modifier);
}

void virtualBaseComputation::onUpBaseOptionChanged() { onBaseOptionChanged(true); }

void virtualBaseComputation::onDownBaseOptionChanged() { onBaseOptionChanged(false); }

// Moves a whole border by the step of its selected arrow and, when the sides are linked, the other
// border by the opposite step. The limits are checked for both sides before anything moves, so a
// refused step leaves both borders where they were.
void virtualBaseComputation::onBaseOptionChanged(bool up)
{
    if (closing)
        return;
    virtualBaseBorderModifier& modifier = up ? *upBorderModifier : *downBorderModifier;
    const int index = modifier.selectedHandle.cV();
    if (index < 0 || static_cast<std::size_t>(index) >= modifier.borderHandles.size())
        return;
    arrowManipulator& handle = *modifier.borderHandles[static_cast<std::size_t>(index)];
    const float sign = up ? 1.0f : -1.0f;
    // For a base distance of 60 the limit is 30 - 13 = 17. The upper border must then stay at or
    // below y = 17 and the lower one at or above -17, which the sign turns into the same
    // comparison. A side without points passes.
    const float limit = baseDistance.cV() * 0.5f - 13.0f;
    const point3f d = handle.translationStep.cV();
    polylineDescriptor* own = up ? upBorderPolyline : downBorderPolyline;
    polylineDescriptor* other = up ? downBorderPolyline : upBorderPolyline;
    // The dragged side's border moves by d and, when linked, the other side's
    // by -d; each must stay within the limit, the lower one mirrored.
    bool fits = true;
    if (own)
        for (const auto& cp : own->controlPoints)
            fits = fits && sign * (cp.position.y + d.y) <= limit;
    if (linkMidSideDepth.cV() && other)
        for (const auto& cp : other->controlPoints)
            fits = fits && -sign * (cp.position.y - d.y) <= limit;
    if (!fits) {
        // Back onto its corner of the base.
        editMeshNode* solid = up ? upSolidMesh : downSolidMesh;
        const auto vertex = static_cast<std::uint32_t>(index) + 7;
        if (solid && vertex < solid->vn())
            handle.init(toModel(solid->getEditMesh()->getVertexPosition(vertex)), handle.getDirection());
        return;
    }
    // Shifts one side's solid, border points and arrows together. The handle numbered skip is left
    // out; -1 matches none, so that side's arrows all move.
    auto moveSide = [&](bool side, const point3f& by, int skip) {
        editMeshNode* solid = side ? upSolidMesh : downSolidMesh;
        polylineDescriptor* border = side ? upBorderPolyline : downBorderPolyline;
        virtualBaseBorderModifier& m = side ? *upBorderModifier : *downBorderModifier;
        if (solid) {
            std::vector<std::uint32_t> rim;
            // With the full set of faces selected, the boundary loops are the open edge of the
            // solid, so only the rim moves and the closed end stays. The solid is in the base
            // frame, where height is z, hence the model's y step is added to z.
            solid->selectAllFaces();
            solid->getEditMesh()->getSelectionBoundaryLoops(rim);
            for (std::uint32_t v : rim)
                solid->getEditMesh()->getVertexPosition(v).z += by.y;
            solid->deselectAllFaces();
        }
        if (border) {
            // As in loadBorderPolyline, the modifier is cleared while the points change and then
            // given the border again, so it is set up from the moved positions.
            m.clear();
            for (auto& cp : border->controlPoints)
                cp.position = cp.position + by;
            m.set(border);
        }
        for (std::size_t i = 0; i < m.borderHandles.size(); ++i) {
            if (static_cast<int>(i) == skip)
                continue;
            auto& h = *m.borderHandles[i];
            h.init(h.getOrigin() + by, h.getDirection());
        }
    };
    // d was copied from the handle earlier, so setting up the arrows again cannot change the step
    // between the two calls. The dragged arrow is skipped on its own side because it is the source
    // of the step.
    if (linkMidSideDepth.cV())
        moveSide(!up, -d, -1);
    moveSide(up, d, index);
}

} // namespace VYR::ORTHOENGINE
