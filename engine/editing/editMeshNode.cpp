// The edit-mesh node: construction and copies, display modes, the render
// pass and its state, GPU release, the render mutex, element building,
// normals and boxes.
#include "engine/editing/editMeshNode.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "engine/spatial/aabbtreeElemWrap.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace VYR::MESH::EDITING {

namespace RS = RENDERING::RENDERSTATE;
using point = MATH::point3<float>;

namespace {

// Timeout that editLock hands to the mutex. render passes 0 instead, because it skips the mesh
// rather than wait for a worker.
constexpr std::uint32_t WAIT_FOREVER = 0xFFFFFFFFu;

// Display colour slots of the mesh (see editMeshDrawing.cpp).
constexpr unsigned OVERLAY_COLOR = 1, WIRE_COLOR = 2, POINT_COLOR = 4, FACE_MODE_WIRE_COLOR = 6, CURRENT_WIRE_COLOR = 9;

// Exact match of all four channels, alpha included. The colour checks use it to raise
// edgeColorsChanged on a real change and not in every frame.
bool sameColor(const CORE::color& a, const CORE::color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// --- projector and lock ------------------------------------------------------------------

editMeshNode::projectorFunctor::projectorFunctor(
    const RS::viewportstate& vp, const RENDERING::cameraState& cam, const RENDERING::transformState& tr)
    : projection(cam.proj().cV())
    , view(cam.view().cV())
    , world(tr.world().cV())
    , viewport(float(vp.computedX.cV()), float(vp.computedY.cV()), float(vp.computedWidth.cV()),
          float(vp.computedHeight.cV()))
    , screen(projection, view, world, viewport)
{
}

// x and y are handed straight to the projection whatever the outcome, so a caller must look at the
// result before using them.
bool editMeshNode::projectorFunctor::project(const point& p, float& x, float& y) const
{
    float depth = 0;
    return screen.project(p, x, y, depth) > 0.0f;
}

// Locks nest on one thread: clear and buildPrimitive hold one while replaceMesh takes another on
// the same node. The mutex must therefore let its owner enter again, and every nested wait needs
// its own release.
editMeshNode::editLock::editLock(const editMeshNode& node) : lock(node.renderMutex()) { lock.wait(WAIT_FOREVER); }

editMeshNode::editLock::~editLock() { lock.release(); }

// --- construction -----------------------------------------------------------------------------

editMeshNode::editMeshNode() : mutex_(std::make_unique<SYSTEM::mutex>(true)) { construct(); }

editMeshNode::editMeshNode(RENDERING::renderer* renderer)
    : meshInterface(renderer)
    , mutex_(std::make_unique<SYSTEM::mutex>(true))
{
    construct();
}

// Setup shared by the constructors. The wire colour slots are filled from the node's fields here,
// so the mesh has usable colours before the first checkDisplayMode.
void editMeshNode::construct()
{
    setType(1);
    faceSelectionColor.V() = CORE::color(0, 0, 0, 0);
    mesh.displayColors[WIRE_COLOR] = edgeColor.cV();
    if (!sameColor(mesh.displayColors[CURRENT_WIRE_COLOR], edgeColor.cV())) {
        mesh.displayColors[CURRENT_WIRE_COLOR] = edgeColor.cV();
        mesh.edgeColorsChanged = true;
    }
    mesh.displayColors[FACE_MODE_WIRE_COLOR] = faceModeWireColor;
    previousShading = surfaceDisplayMode.cV();
    // The delegate is bound to this very object, which is why copyMembers leaves colorDelegate
    // alone: a copied one would call back into the source node.
    colorDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&editMeshNode::faceSelectionColorValueChangeDelegate>(this));
    faceSelectionColor.registerEventOnChangeValue(colorDelegate);
}

// A copy gets its own mutex and its own delegate. The drawn flag is not copied either, so a fresh
// copy counts as undrawn until its first render.
editMeshNode::editMeshNode(const editMeshNode& other)
    : editableObject(other)
    , meshInterface(other)
    , mutex_(std::make_unique<SYSTEM::mutex>(true))
{
    // Must run before copyMembers: it writes defaults such as previousShading and the wire colour
    // slots, which would otherwise overwrite the copied values.
    construct();
    copyMembers(other);
}

editMeshNode& editMeshNode::operator=(const editMeshNode& other)
{
    // Without this test a self-assignment would release the GPU data and copy the members onto
    // themselves.
    if (this == &other)
        return *this;
    // copyMembers locks the source as well, so both mutexes are held during the copy, this node's
    // first.
    editLock guard(*this);
    editableObject::operator=(other);
    meshInterface::operator=(other);
    // Has to come before copyMembers, which overwrites the mesh that the GPU data belongs to.
    releaseGpuUnlocked();
    copyMembers(other);
    return *this;
}

// Copies the mesh, the display switches and the topology lists. The mutex, the drawn flag and the
// colour delegate belong to the individual node and stay as they are; a new data member has to be
// added here by hand or copies will lose it.
void editMeshNode::copyMembers(const editMeshNode& other)
{
    // Keeps a worker from changing the source halfway through the copy. In an assignment the
    // caller already holds the target's lock.
    editLock source(other);
    faceSelectionColor.V() = other.faceSelectionColor.cV();
    faceSelectionColor.touch();
    for (int i = 0; i < 4; ++i)
        indexLists[i] = other.indexLists[i];
    mesh = other.mesh;
    meshName = other.meshName;
    selectedFaces = other.selectedFaces;
    for (int i = 0; i < 4; ++i)
        centers[i] = other.centers[i];
    treeBoxesVisible = other.treeBoxesVisible;
    facePoints = other.facePoints;
    edgePoints = other.edgePoints;
    vertexWireframe = other.vertexWireframe;
    faceWireframe = other.faceWireframe;
    objectPoints = other.objectPoints;
    objectWireframe = other.objectWireframe;
    objectSelected = other.objectSelected;
    xRayMode = other.xRayMode;
    transparentMode = other.transparentMode;
    faceNormalsPresent = other.faceNormalsPresent;
    vertexColorsPresent = other.vertexColorsPresent;
    vertexNormalsPresent = other.vertexNormalsPresent;
    displayMode = other.displayMode;
    ffList = other.ffList;
    ffStart = other.ffStart;
    ffCount = other.ffCount;
    previousShading = other.previousShading;
    faceModeWireColor = other.faceModeWireColor;
    pickMode = other.pickMode;
}

editMeshNode::~editMeshNode()
{
    // Runs while the mesh and the mutex still exist. In a destructor the virtual call resolves to
    // this class's own discard, and for a node that was never drawn it returns without locking.
    discard();
    // The delegate calls a method of this node, so it must be unregistered before the node is
    // gone.
    faceSelectionColor.removeEventOnChangeValue(colorDelegate);
}

// --- display modes ----------------------------------------------------------------------------------

void editMeshNode::rearm(bool& meshSwitch, bool on, unsigned cache)
{
    // Only the step from off to on marks the cache stale: false to true clears the valid bit,
    // while true to true or true to false leaves it alone. keepRenderCaches suppresses the rebuild
    // but not the switch.
    if (!meshSwitch && on && !mesh.keepRenderCaches.cV())
        mesh.renderCacheValid[cache] = false;
    meshSwitch = on;
}

void editMeshNode::resetCaches(bool overlayToo) { mesh.invalidateRenderCaches(overlayToo); }

// Writes the render flags and the mesh switches together. checkRenderFlags compares the two at the
// next draw, and finding them equal it does not throw the caches away a second time.
void editMeshNode::applyMode(EDIT_MESH_DISPLAY_MODE mode, bool points, bool wireframe)
{
    displayMode = mode;
    SYSTEM::flags<int>& f = renderFlags.V();
    f.setFlag(RENDER_POINTS, points);
    rearm(mesh.pointsDrawn, points, editMesh::CACHE_POINTS);
    f.setFlag(RENDER_EDGES, wireframe);
    rearm(mesh.edgesDrawn, wireframe, editMesh::CACHE_EDGES);
}

void editMeshNode::enableObjectModeDisplay() { applyMode(DISPLAY_OBJECT, objectPoints, objectWireframe); }
void editMeshNode::enableFaceModeDisplay() { applyMode(DISPLAY_FACE, facePoints, faceWireframe); }
// Points cannot be switched off in vertex mode, just as edges cannot in edge mode below; those are
// the elements being edited. The other switch of each mode remains the user's choice.
void editMeshNode::enableVertexModeDisplay() { applyMode(DISPLAY_VERTEX, true, vertexWireframe); }
void editMeshNode::enableEdgeModeDisplay() { applyMode(DISPLAY_EDGE, edgePoints, true); }

void editMeshNode::setDisplayMode(EDIT_MESH_DISPLAY_MODE mode)
{
    switch (mode) {
    case DISPLAY_OBJECT:
        enableObjectModeDisplay();
        break;
    case DISPLAY_FACE:
        enableFaceModeDisplay();
        break;
    case DISPLAY_VERTEX:
        enableVertexModeDisplay();
        break;
    case DISPLAY_EDGE:
        enableEdgeModeDisplay();
        break;
    // A value outside the enum leaves the mode, the flags and the caches untouched.
    default:
        break;
    }
}

// Stores the switch for the current mode, then applies that mode again so it takes effect. Every
// mode remembers its own setting: points turned on in face mode do not appear in object mode.
void editMeshNode::enablePointDisplay(bool on)
{
    switch (displayMode) {
    case DISPLAY_OBJECT:
        objectPoints = on;
        break;
    case DISPLAY_FACE:
        facePoints = on;
        break;
    case DISPLAY_EDGE:
        edgePoints = on;
        break;
    // Vertex mode has no point switch to store, so the call does nothing there.
    default:
        return;
    }
    setDisplayMode(displayMode);
}

void editMeshNode::enableWireframeDisplay(bool on)
{
    switch (displayMode) {
    case DISPLAY_OBJECT:
        objectWireframe = on;
        break;
    case DISPLAY_FACE:
        faceWireframe = on;
        break;
    case DISPLAY_VERTEX:
        vertexWireframe = on;
        break;
    // Edge mode draws its edges regardless, so there is no switch to store.
    default:
        return;
    }
    setDisplayMode(displayMode);
}

bool editMeshNode::isPointDisplayEnabled() const
{
    // Joins the switches of all modes, not just the current one: with objectPoints on, the answer
    // is true in face mode too, whatever facePoints says.
    return displayMode == DISPLAY_VERTEX || facePoints || edgePoints || objectPoints;
}

bool editMeshNode::isWireframeDisplayEnabled() const
{
    return displayMode == DISPLAY_EDGE || vertexWireframe || faceWireframe || objectWireframe;
}

void editMeshNode::setSurfaceDisplayMode(MESH_SHADING shading)
{
    // Recorded on every call, so setting the same shading twice makes previousShading equal to the
    // current one.
    previousShading = surfaceDisplayMode.cV();
    surfaceDisplayMode.V() = shading;
    // Points, edges and both surface caches are rebuilt after a shading change. The overlay cache
    // is not among them.
    if (shading != previousShading && !mesh.keepRenderCaches.cV()) {
        mesh.renderCacheValid[editMesh::CACHE_POINTS] = false;
        mesh.renderCacheValid[editMesh::CACHE_EDGES] = false;
        mesh.renderCacheValid[editMesh::CACHE_SURFACE_SELECTION] = false;
        mesh.renderCacheValid[editMesh::CACHE_SURFACE] = false;
    }
}

void editMeshNode::enableSmoothSurfaceDisplay()
{
    setSurfaceDisplayMode(MESH_SHADING_SMOOTH);
    surfaceDisplayMode.touch();
}

void editMeshNode::enableFlatSurfaceDisplay()
{
    setSurfaceDisplayMode(MESH_SHADING_FLAT);
    surfaceDisplayMode.touch();
}

void editMeshNode::activateCulling(bool on) { cullState.enabled.setValue(on); }

bool editMeshNode::isCullingActive() const { return cullState.enabled.cV(); }

// Separate from the RENDER_TRANSPARENT flag, which draws a depth-sorted copy: this mode stops the
// surface from being drawn. checkRenderFlags tests transparentMode again, so the surface stays off
// at later draws.
void editMeshNode::activateTransparentMode(bool on)
{
    transparentMode = on;
    mesh.surfaceDrawn = !on;
}

// Keeps the field and the mesh's overlay slot equal. A change of the field itself arrives here
// through the delegate, which passes the field's own value.
void editMeshNode::setFaceSelectionColor(const CORE::color& c)
{
    faceSelectionColor.V() = c;
    mesh.displayColors[OVERLAY_COLOR] = c;
}

void editMeshNode::faceSelectionColorValueChangeDelegate() { setFaceSelectionColor(faceSelectionColor.cV()); }

// The material is cloned into the node's own state because render pushes the address of
// meshMaterial onto the state stack.
void editMeshNode::setMaterial(const RS::materialstate& material) { material.clone(&meshMaterial); }

void editMeshNode::setDefaultMaterial()
{
    const CORE::color ambient(0, 0, 0, 50), diffuse(150, 150, 150, 155), specular(150, 150, 150, 155),
        emissive(0, 0, 0, 127);
    meshMaterial.set(emissive, ambient, diffuse, specular, 0, emissive, ambient, diffuse, specular, 0);
}

bool editMeshNode::invalidateRenderData()
{
    resetCaches(true);
    return true;
}

// Settles the current wire colour for the display mode before a draw and raises edgeColorsChanged
// when it differs from the last one. The caller holds the render mutex.
void editMeshNode::checkDisplayMode()
{
    // The edge switch itself is left to checkRenderFlags, which follows in
    // the same frame and sets it from the edges flag: switching it here by
    // the mode's wireframe switch first would, whenever the two differ (the
    // edges flag set directly, as the program's display settings do),
    // turn it off and on again and rebuild every edge chunk in every frame.
    CORE::color& current = mesh.displayColors[CURRENT_WIRE_COLOR];
    switch (displayMode) {
    case DISPLAY_OBJECT:
        // Of the cases here, this one alone rereads the edgeColor field; edge mode below takes the
        // slot as it stands.
        mesh.displayColors[WIRE_COLOR] = edgeColor.cV();
        if (!sameColor(current, mesh.displayColors[WIRE_COLOR])) {
            current = mesh.displayColors[WIRE_COLOR];
            mesh.edgeColorsChanged = true;
        }
        break;
    case DISPLAY_FACE:
    case DISPLAY_VERTEX: {
        // With the mode's wireframe off the current colour is left alone, so no edge recolouring
        // is requested for edges this mode does not ask for.
        const bool wire = displayMode == DISPLAY_FACE ? faceWireframe : vertexWireframe;
        const CORE::color& faceWire = mesh.displayColors[FACE_MODE_WIRE_COLOR];
        if (wire && !sameColor(current, faceWire)) {
            current = faceWire;
            mesh.edgeColorsChanged = true;
        }
        break;
    }
    case DISPLAY_EDGE:
        if (!sameColor(current, mesh.displayColors[WIRE_COLOR])) {
            current = mesh.displayColors[WIRE_COLOR];
            mesh.edgeColorsChanged = true;
        }
        break;
    }
}

// Carries the node's flags, point colour and shading over to the mesh before a draw. Flags may be
// set directly without going through applyMode, and this is where such a change takes effect.
void editMeshNode::checkRenderFlags()
{
    const SYSTEM::flags<int> f = renderFlags.cV();
    mesh.surfaceDrawn = f.isFlagSet(RENDER_FACES) && !transparentMode;
    rearm(mesh.edgesDrawn, f.isFlagSet(RENDER_EDGES), editMesh::CACHE_EDGES);
    rearm(mesh.pointsDrawn, f.isFlagSet(RENDER_POINTS), editMesh::CACHE_POINTS);
    const bool overlay = f.isFlagSet(RENDER_SELECTION_OVERLAY);
    // Unlike rearm, this marks the cache stale in both directions, when the overlay goes off as
    // well as on.
    if (overlay != mesh.selectionOverlayDrawn) {
        mesh.selectionOverlayDrawn = overlay;
        if (!mesh.keepRenderCaches.cV())
            mesh.renderCacheValid[editMesh::CACHE_OVERLAY] = false;
    }
    if (f.isFlagSet(RENDER_POINTS))
        mesh.displayColors[POINT_COLOR] = pointColor.cV();
    checkMeshShading();
    const unsigned long mode = surfaceDisplayMode.cV();
    // hasFN is also false for a mesh without faces, so an empty mesh gets here at every draw. The
    // call is cheap then: after the first time the presence flags are set and, without force, it
    // recomputes nothing.
    if ((mode == 0 || mode == 1) && !hasFN())
        computeVertexFaceNormalizedNormals(false);
}

void editMeshNode::checkMeshShading()
{
    const bool smooth = surfaceDisplayMode.cV() == MESH_SHADING_SMOOTH;
    if (!mesh.keepRenderCaches.cV()) {
        if (smooth && !mesh.smoothShading)
            mesh.renderCacheValid[editMesh::CACHE_SURFACE_SELECTION] = false;
        if (!smooth && mesh.smoothShading)
            mesh.renderCacheValid[editMesh::CACHE_SURFACE] = false;
    }
    // Written last, because the two tests above compare the new shading with that of the previous
    // draw to find which surface cache is stale.
    mesh.smoothShading = smooth;
}

// --- drawing -----------------------------------------------------------------------------------------

void editMeshNode::updateRenderMatrix(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (!r)
        return;
    const MATH::matrix4<float> world = getTransformMatrix() * r->getCurrentTransformState().world().cV();
    RENDERING::transformState captured;
    captured.initWorldMatrix(world);
    meshInterface::transform = captured;
    // Camera and viewport are kept for use after this call: meshDepthOrdering finds the eye from
    // them together with the transform stored above.
    camera = r->getCurrentCameraState();
    viewport = r->getCurrentViewportState();
}

void editMeshNode::render(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    // Without a renderer or a transform stack nothing of this node can be drawn, but the base
    // class's pass still runs.
    if (!r || !ctx->getTransformStack()) {
        SG::node::render(ctx);
        return;
    }
    updateRenderMatrix(ctx);
    RENDERING::transformStack* transforms = ctx->getTransformStack();
    // Pushed before the visibility test and popped after the base class's render, so that pass
    // runs under this node's transform even when the mesh itself is hidden.
    transforms->pushTransformState(meshInterface::transform, true);
    if (!disabled.cV() && isVisible() && renderFlags.cV().getMask() != 0) {
        RS::renderStateStack* states = ctx->getRenderStateStack();
        // Remembers which pushes succeeded. Only those are popped afterwards; popping a refused
        // one would remove a state that somebody else pushed.
        struct entry {
            int channel;
            RS::renderstate* state;
            bool pushed;
        } entries[6] = {{RS::renderstate::RS_COLOR_MATERIAL, &colorMaterialState, false},
            {RS::renderstate::RS_MATERIAL, &meshMaterial, false}, {RS::renderstate::RS_ALPHA, &alphaState, false},
            {RS::renderstate::RS_BLEND, &blendState, false}, {RS::renderstate::RS_CULL, &cullState, false},
            {RS::renderstate::RS_POINT_SIZE, &pointSizeState, false}};
        for (entry& e : entries)
            e.pushed = states && states->pushState(e.channel, e.state, true);
        // Set before the mutex is tried, so it is true even when a worker kept the mesh from this
        // frame. discard and releaseGpuUnlocked rely on it to tell whether there may be GPU data
        // at all.
        drawn = true;
        // A worker holding the mesh keeps it from this frame; the main loop
        // never waits for it.
        if (mutex_->wait(0) == 0) {
            // A node drawn without a renderer of its own hands its GPU data
            // back to the one that drew it.
            if (!getRender())
                setRender(r);
            // What a draw builds besides the mesh's own caches (normals, the
            // depth-ordered copy) runs short of memory like them: the mesh
            // is given up until it changes, and the lock goes back.
            try {
                if (!mesh.renderOutOfMemory)
                    renderLockedMesh(ctx);
            } catch (const std::bad_alloc&) {
                mesh.dropRenderCachesOutOfMemory(r);
            }
            // Pairs with the wait above. An editLock would not do here, since its constructor
            // waits until the worker has finished.
            mutex_->release();
        }
        for (int channel : {RS::renderstate::RS_MATERIAL, RS::renderstate::RS_COLOR_MATERIAL, RS::renderstate::RS_ALPHA,
                 RS::renderstate::RS_BLEND, RS::renderstate::RS_CULL, RS::renderstate::RS_POINT_SIZE})
            for (entry& e : entries)
                if (e.channel == channel && e.pushed)
                    states->popState(channel, true);
    }
    SG::node::render(ctx);
    transforms->popTransformState(true);
}

void editMeshNode::renderLockedMesh(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx->getRenderer();
    // A locked mesh, or one that keeps its caches, is drawn with the settings it already has: the
    // checks could mark its caches stale.
    if (!mesh.renderLocked.cV() && !mesh.keepRenderCaches.cV()) {
        checkDisplayMode();
        checkRenderFlags();
    }
    // The sorted copy depends on the eye position, so it is built anew for each such draw: all
    // vertices and live faces are copied and the faces sorted.
    if (renderFlags.cV().isFlagSet(RENDER_TRANSPARENT)) {
        editMeshNode ordered(r);
        meshDepthOrdering(ctx, ordered);
        ordered.checkDisplayMode();
        ordered.checkRenderFlags();
        ordered.mesh.render(ctx);
        // The copy's GPU buffers have to go back here. Its own drawn flag is still false because
        // its render was not called, so the discard in its destructor returns at once and would
        // release nothing.
        if (!ordered.mesh.renderLocked.cV()) {
            ordered.mesh.discardRequested = true;
            ordered.mesh.releaseGpuBuffers(r);
        }
        // Carried over to the lasting mesh, because the copy dies here and the next frame would
        // run out of memory in the same way.
        if (ordered.mesh.renderOutOfMemory)
            mesh.renderOutOfMemory = true;
    } else {
        mesh.render(ctx);
    }
}

void editMeshNode::meshDepthOrdering(RENDERING::renderingContext* ctx, editMeshNode& out)
{
    point eye, direction;
    RENDERING::renderer::pickRay(ctx->x.cV(), ctx->y.cV(), viewport, camera, meshInterface::transform, eye, direction);
    struct record {
        std::uint32_t face;
        float distance;
    };
    std::vector<record> records;
    records.reserve(mesh.face.size());
    for (std::uint32_t f = 0; f < mesh.face.size(); ++f) {
        // The squared distance is enough for ordering and saves a root: centres 3 and 5 away give
        // 9 and 25, so the second is drawn first. Faces at equal distance come in no fixed order.
        const point c = mesh.getFaceCenter(f) - eye;
        records.push_back({f, c.dot(c)});
    }
    std::sort(records.begin(), records.end(), [](const record& a, const record& b) { return a.distance > b.distance; });
    editMesh& o = out.mesh;
    o.vert.reserve(mesh.vert.size());
    o.face.reserve(mesh.face.size());
    o.fv.reserve(mesh.fv.size());
    // Vertices are copied in order, deleted ones included, so that an index names the same vertex
    // in both meshes.
    for (const editMesh::vertexRecord& v : mesh.vert) {
        editMesh::vertexRecord& n = o.addVertex(v.position);
        n.normal = v.normal;
        n.color = v.color;
    }
    // The flag array can be shorter than the face array, so it is fitted before the loop indexes
    // it by face.
    mesh.fitFlagArrays();
    for (const record& rec : records) {
        if (rec.face >= mesh.face.size() || (mesh.fflag[rec.face] & editMesh::FACE_DELETED))
            continue;
        o.copyPolygonFrom(mesh, rec.face);
    }
    o.fitFlagArrays();
    SYSTEM::flags<int> f = renderFlags.cV();
    f.clearFlag(RENDER_TRANSPARENT);
    out.renderFlags.V() = f;
    out.surfaceDisplayMode.V() = surfaceDisplayMode.cV();
    meshMaterial.clone(&out.meshMaterial);
    colorMaterialState.clone(&out.colorMaterialState);
    out.edgeColor.setValue(edgeColor.cV());
    out.pointColor.setValue(pointColor.cV());
    alphaState.clone(&out.alphaState);
    blendState.clone(&out.blendState);
    cullState.clone(&out.cullState);
    out.cullState.enabled.touch();
    pointSizeState.clone(&out.pointSizeState);
    // Its normals are the source's.
    out.faceNormalsPresent = out.vertexNormalsPresent = true;
}

// --- GPU release and mesh replacement ---------------------------------------------------------------

void editMeshNode::releaseGpuUnlocked()
{
    // The caller must hold the render mutex. There is nothing to hand back without a renderer or
    // before the first draw, and a render-locked mesh keeps its buffers.
    if (!getRender() || !drawn || mesh.renderLocked.cV())
        return;
    const bool wasVisible = mesh.visible;
    mesh.visible = false;
    mesh.discardRequested = true;
    mesh.releaseGpuBuffers(getRender());
    mesh.releaseRequested = true;
    // Hiding the mesh was just for the release; the visibility set by the user comes back.
    mesh.visible = wasVisible;
}

bool editMeshNode::discard()
{
    // Tested before locking, so a node that was never drawn does not wait for a worker.
    if (!drawn)
        return false;
    editLock guard(*this);
    // Tested under the lock because render may set the renderer while holding it.
    if (!getRender())
        return false;
    releaseGpuUnlocked();
    resetCaches(true);
    return true;
}

void editMeshNode::replaceMesh(editMesh& fresh)
{
    editLock guard(*this);
    // Comes before the swap, while the buffers still match the geometry they were made from.
    releaseGpuUnlocked();
    // The old geometry ends up in fresh and is freed with the caller's variable.
    mesh.swapGeometry(fresh);
    resetCaches(true);
    // From here on, everything derived from the old geometry is dropped: neighbour lists, boxes,
    // trees and normals. Their indices and extents would refer to faces and vertices that are
    // gone.
    clearFaceFaceTopology();
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    clearSpatialIndexing();
    faceNormalsPresent = vertexNormalsPresent = false;
}

// --- building ----------------------------------------------------------------------------------------

void editMeshNode::facesReserve(unsigned n)
{
    mesh.face.reserve(n);
    // Reserves for triangles, three corners a face; quads make the array grow further. The
    // widening avoids 32-bit overflow: 2,000,000,000 faces need 6,000,000,000 corners, more than
    // an unsigned can hold.
    mesh.fv.reserve(std::size_t(n) * 3);
}

unsigned editMeshNode::addVertex(const point& p)
{
    editLock guard(*this);
    mesh.addVertex(p);
    mesh.vertexTreeDirty = mesh.faceTreeDirty = true;
    faceNormalsPresent = vertexNormalsPresent = false;
    // The new vertex is the last one, so its index is the count less one: the first vertex gets 0,
    // the fourth gets 3.
    return mesh.vertexCount() - 1;
}

void editMeshNode::addTriFace(unsigned a, unsigned b, unsigned c)
{
    editLock guard(*this);
    // A face may only name vertices that exist: every pass that walks the
    // corners indexes the vertex arrays with them.
    const std::uint32_t n = mesh.vertexCount();
    // With three vertices the valid indices are 0 to 2, so a face naming 3 is dropped without
    // notice. Vertices must be added before the faces that use them.
    if (a >= n || b >= n || c >= n)
        return;
    mesh.addTriangle(a, b, c, true);
    mesh.faceTreeDirty = true;
    faceNormalsPresent = vertexNormalsPresent = false;
}

void editMeshNode::addQuadFace(unsigned a, unsigned b, unsigned c, unsigned d)
{
    editLock guard(*this);
    const std::uint32_t n = mesh.vertexCount();
    if (a >= n || b >= n || c >= n || d >= n)
        return;
    mesh.addQuad(a, b, c, d, true);
    mesh.faceTreeDirty = true;
}

bool editMeshNode::clear()
{
    editLock guard(*this);
    editMesh empty;
    replaceMesh(empty);
    meshMatrix.V() = MATH::matrix4<float>();
    // replaceMesh resets the normal flags but not this one, so it is cleared here.
    vertexColorsPresent = false;
    return true;
}

// --- normals, colours and boxes ------------------------------------------------------------------------

void editMeshNode::computeNormals() { mesh.computeNormals(); }

// Leaves the normals at their summed, area-weighted lengths; the normalized variant below goes on
// to scale them to one. Face normals come first because the vertex normals are accumulated from
// them.
void editMeshNode::computeVertexFaceNormals(bool force)
{
    if (force || !faceNormalsPresent || !vertexNormalsPresent) {
        editLock guard(*this);
        clearAxisAlignedBoundingBoxRef();
        clearAxisAlignedBoundingBoxVert();
        mesh.computeFaceAreaNormals();
        mesh.accumulateVertexNormals();
        // The boxes were cleared above, so this measures them again even without force.
        computedBoundingBoxRef(false);
        computedBoundingBoxVert(false);
        resetCaches(false);
    }
    // Both normal routines share these flags. Once one has run, calling the other without force
    // changes nothing, and the normals keep the lengths they have.
    faceNormalsPresent = vertexNormalsPresent = true;
}

void editMeshNode::computeVertexFaceNormalizedNormals(bool force)
{
    if (force || !faceNormalsPresent || !vertexNormalsPresent) {
        editLock guard(*this);
        clearAxisAlignedBoundingBoxRef();
        clearAxisAlignedBoundingBoxVert();
        // Area-weighted sums, then unit vertex and face normals.
        mesh.computeFaceAreaNormals();
        mesh.accumulateVertexNormals();
        // Scaling has to wait until the sums are done, since the lengths of the face normals are
        // the weights. A sum of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8); a zero sum, as
        // for a vertex without faces, stays zero instead of being divided by zero.
        for (editMesh::vertexRecord& v : mesh.vert) {
            const float len = std::sqrt(v.normal.dot(v.normal));
            if (len > 0.0f)
                v.normal *= 1.0f / len;
        }
        for (std::size_t f = 0; f < mesh.face.size(); ++f) {
            if (mesh.fflag[f] & editMesh::FACE_DELETED)
                continue;
            point& n = mesh.face[f].normal;
            const float len = std::sqrt(n.dot(n));
            if (len > 0.0f)
                n *= 1.0f / len;
        }
        computedBoundingBoxRef(false);
        computedBoundingBoxVert(false);
        resetCaches(false);
    }
    faceNormalsPresent = vertexNormalsPresent = true;
}

void editMeshNode::setVertexColor(const CORE::color& c)
{
    editLock guard(*this);
    mesh.setVertexColor(c);
    vertexColorsPresent = true;
}

// Reversing the corners turns the winding of the faces. Without flipNormals the stored normals
// keep their old direction, and as the presence flags stay set, no later draw recomputes them.
void editMeshNode::reverseFaceOrder(bool flipNormals)
{
    editLock guard(*this);
    mesh.reverseFaceCorners();
    if (flipNormals) {
        mesh.flipFaceNormals();
        mesh.flipVertexNormals();
    }
    resetCaches(false);
}

// A null box doubles as the mark for not computed, so clearing it is what makes the next
// computedBoundingBoxRef measure again.
void editMeshNode::clearAxisAlignedBoundingBoxRef() { boundingBoxRef.V().setNull(); }

void editMeshNode::clearAxisAlignedBoundingBoxVert() { boundingBoxVert.V().setNull(); }

// Encloses the vertices that live faces refer to, whereas computedBoundingBoxVert takes every live
// vertex. A stray vertex at (100, 0, 0) that no face uses stretches that box but not this one.
// Without live faces the box stays null and is measured again at each call.
meshInterface::box& editMeshNode::computedBoundingBoxRef(bool force)
{
    box& b = boundingBoxRef.V();
    if (!b.isNull() && !force)
        return b;
    b.setNull();
    mesh.fitFlagArrays();
    for (std::size_t f = 0; f < mesh.face.size(); ++f) {
        if (mesh.fflag[f] & editMesh::FACE_DELETED)
            continue;
        const editMesh::polygonRecord& p = mesh.face[f];
        for (std::uint32_t k = 0; k < p.cornerCount; ++k)
            b.add(mesh.vert[mesh.fv[p.firstCorner + k].vertex].position);
    }
    return b;
}

meshInterface::box& editMeshNode::computedBoundingBoxVert(bool force)
{
    box& b = boundingBoxVert.V();
    if (!b.isNull() && !force)
        return b;
    b.setNull();
    mesh.fitFlagArrays();
    for (std::size_t v = 0; v < mesh.vert.size(); ++v)
        if (!(mesh.vflag[v] & editMesh::VERTEX_DELETED))
            b.add(mesh.vert[v].position);
    return b;
}

// Updates the mesh's own box, which is separate from the node's two boxes.
void editMeshNode::computeBBox() { mesh.updateBoundingBox(); }

// --- shapes ---------------------------------------------------------------------------------------------------

void editMeshNode::makeQuad(const MATH::plane3<float>& plane, float s)
{
    // For normal (0, 0, 1), d = 2 and s = 1 the axes are x and y, the centre is (0, 0, 2) and the
    // corners run (-1, -1, 2), (1, -1, 2), (1, 1, 2), (-1, 1, 2). So s is half the side. A zero
    // normal leaves u, v and the centre zero, and all corners fall on the origin.
    point n = plane.normal;
    const float len = std::sqrt(n.dot(n));
    if (len > 0.0f)
        n *= 1.0f / len;
    point u{1, 0, 0}, v{0, 1, 0};
    if (!(n.x == 0.0f && n.y == 0.0f && n.z == 1.0f)) {
        // u lies along n x z; a normal along z (such as -z) has no such axis
        // and takes n x y instead.
        u = n.cross(point{0, 0, 1});
        if (!(u.dot(u) > 0.0f))
            u = n.cross(point{0, 1, 0});
        const float lu = std::sqrt(u.dot(u));
        if (lu > 0.0f)
            u *= 1.0f / lu;
        // Taken as n x u so that u x v points along n, which makes the corners run
        // counterclockwise seen from the normal's side. Normal (1, 0, 0) gives u = (0, -1, 0) and
        // v = (0, 0, -1).
        v = n.cross(u);
        const float lv = std::sqrt(v.dot(v));
        if (lv > 0.0f)
            v *= 1.0f / lv;
    }
    const point c = n * plane.d;
    makeQuad(c - u * s - v * s, c + u * s - v * s, c + u * s + v * s, c - u * s + v * s);
}

void editMeshNode::makeQuad(const point& a, const point& b, const point& c, const point& d)
{
    buildPrimitive([&](editMesh& m) { m.makeQuad(a, b, c, d); });
}

void editMeshNode::makeCube()
{
    buildPrimitive([](editMesh& m) { m.makeCube(); });
}

void editMeshNode::makeSphere(unsigned slices, unsigned stacks)
{
    buildPrimitive([&](editMesh& m) { m.makeSphere(slices, stacks); });
}

void editMeshNode::makeCone(unsigned slices, float dx, float dy, float dz)
{
    buildPrimitive([&](editMesh& m) { m.makeCone(slices, point{dx, dy, dz}); });
}

void editMeshNode::makeCylinder(unsigned a, unsigned b, float dx, float dy, float dz)
{
    buildPrimitive([&](editMesh& m) {
        // The node's second count is the builder's segment count.
        m.makeCylinder(b, a);
        // The first box serves to find the centre. Neither keeps these values: replaceMesh clears
        // both, and the normals pass then measures the finished shape.
        box& ref = boundingBoxRef.V();
        box& vertBox = boundingBoxVert.V();
        ref.setNull();
        vertBox.setNull();
        for (const editMesh::vertexRecord& v : m.vert) {
            ref.add(v.position);
            vertBox.add(v.position);
        }
        const point centre = ref.getCenter();
        // Centring comes before the turn, so that the cylinder rotates about its own middle. One
        // reaching from y = 0 to y = 2 then spans -1 to 1.
        for (editMesh::vertexRecord& v : m.vert)
            v.position -= centre;
        point d{dx, dy, dz};
        // The vector sets only the direction of the axis, not the length: (0, 0, 5) turns the
        // cylinder just as (0, 0, 1) does. A zero vector leaves it standing along y.
        if (d.length() > 0.0f) {
            d.normalize();
            MATH::quaternion<float> q;
            q.align(point{0.0f, 1.0f, 0.0f}, d);
            MATH::matrix3<float> r;
            q.toRotationMatrix(r);
            // The inverse of a rotation is its transpose, which is the form needed when the
            // position stands on the left of the product.
            const MATH::matrix3<float> turn = r.inverse();
            for (editMesh::vertexRecord& v : m.vert)
                v.position = v.position * turn;
        }
        // The vertices were moved by writing to them directly, so the box has to be marked stale
        // before the update.
        m.boundingBoxDirty = true;
        m.updateBoundingBox();
    });
}

// Common path of the shape makers. The lock is held from the first swap to the last, so a draw
// cannot meet the mesh while its records are out in shape.
void editMeshNode::buildPrimitive(const std::function<void(editMesh&)>& build)
{
    editLock guard(*this);
    // The builders start from the mesh's own records (some keep colours or
    // flag bytes), so the shape is built on them and swapped back in.
    editMesh shape;
    shape.swapGeometry(mesh);
    build(shape);
    replaceMesh(shape);
    // No force is needed, because replaceMesh has just cleared both presence flags.
    computeVertexFaceNormalizedNormals(false);
}

// --- slots of the libraries above --------------------------------------------------------------------------------

namespace {
// The slot is built on the first call, so a library can install its function from a static
// initialiser without depending on the order in which units start.
decimator& decimatorSlot()
{
    static decimator slot;
    return slot;
}
} // namespace

void setDecimator(decimator d) { decimatorSlot() = std::move(d); }
// Returns the slot itself and not a copy, so a held reference sees whatever is installed later.
const decimator& getDecimator() { return decimatorSlot(); }

namespace {
// Same pattern as decimatorSlot. The slot keeps this code free of a direct call into the library
// that supplies the extractor.
faceExtractor& faceExtractorSlot()
{
    static faceExtractor slot;
    return slot;
}
} // namespace

void setFaceExtractor(faceExtractor e) { faceExtractorSlot() = std::move(e); }
const faceExtractor& getFaceExtractor() { return faceExtractorSlot(); }

} // namespace VYR::MESH::EDITING
