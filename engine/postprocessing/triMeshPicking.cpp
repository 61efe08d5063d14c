// Rays, plane sections, back faces and face selection of the triangle mesh.
#include "engine/postprocessing/triMesh.h"

#include "engine/math/point4.h"
#include "engine/rendering/renderer.h"
#include "engine/spatial/intersection.h"
#include "engine/spatial/spatialIndexingInterface.h"

#include <deque>

namespace VYR::MESH::POSTPROCESSING {

// Maps a position to window coordinates: (p, 1) W V P, divided by w unless
// w is 0, then scaled to the viewport size on the render target (no offset,
// y pointing up).
struct triMesh::projectorFunctor {
    // Multiplied once per functor, so testing many faces costs only the per-point work.
    matrix wvp;
    // Held by reference: the viewport must outlive the functor.
    const RENDERING::RENDERSTATE::viewportstate& viewport;

    projectorFunctor(const RENDERING::RENDERSTATE::viewportstate& v, const RENDERING::cameraState& c,
        const RENDERING::transformState& t)
        : wvp(t.world().cV() * c.view().cV() * c.proj().cV())
        , viewport(v)
    {
    }

    void operator()(const point& p, float& x, float& y) const
    {
        // Row vector times matrix, so the translation sits in m[12] to m[15]. Depth is not
        // computed, as only x and y are wanted.
        const float* m = wvp.m;
        float cx = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        float cy = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const float cw = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        if (cw != 0.0f) {
            cx /= cw;
            cy /= cw;
        }
        // Takes -1..1 to 0..size: with a width of 800, cx = 0.5 lands on 600.
        x = float(viewport.computedWidth.cV()) * (cx + 1.0f) / 2.0f;
        y = float(viewport.computedHeight.cV()) * (cy + 1.0f) / 2.0f;
    }
};

// Finds the hit nearest to the ray origin. The outputs hit and face are written only when true is
// returned.
bool triMesh::getRayIntersect(const MATH::ray3<float>& ray, point& hit, unsigned& face)
{
    if (fn() == 0)
        return false;
    ensureFaceTree();
    if (!faceTree || faceTree->getNumElementsIntersectedFromRay(ray) == 0)
        return false;
    std::vector<point> points;
    std::vector<unsigned> faces;
    faceTree->getElementsIntersectedFromRay(ray, points, faces);
    // Each face index is paired with the point at the same position, so fewer points than faces
    // cannot be used.
    if (faces.empty() || points.size() < faces.size())
        return false;
    // Linear search over true distances, so the ray direction need not have unit length. On equal
    // distances the earlier entry wins.
    std::size_t best = 0;
    float bestDistance = (points[0] - ray.origin).length();
    for (std::size_t i = 1; i < faces.size(); ++i) {
        const float d = (points[i] - ray.origin).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    hit = points[best];
    face = faces[best];
    return true;
}

bool triMesh::getRayIntersect(const MATH::ray3<float>& ray, point& hit)
{
    unsigned face = 0;
    return getRayIntersect(ray, hit, face);
}

void triMesh::pickRay(int x, int y, point& origin, point& direction)
{
    // The class prefix selects the transform state; the mesh also has a transform() method.
    RENDERING::renderer::pickRay(x, y, viewport, camera, meshInterface::transform, origin, direction);
}

bool triMesh::getRayIntersect(int x, int y, point& hit)
{
    point origin, direction;
    pickRay(x, y, origin, direction);
    MATH::ray3<float> ray;
    ray.origin = origin;
    ray.direction = direction;
    return getRayIntersect(ray, hit);
}

// Found segments are appended and the list is not cleared. The result tells whether the list holds
// anything at the end, so entries from earlier calls also make it true.
bool triMesh::getPlaneIntersect(const MATH::plane3<float>& plane, std::vector<std::pair<point, point>>& segments)
{
    if (fn() == 0)
        return !segments.empty();
    ensureFaceTree();
    if (!faceTree)
        return !segments.empty();
    std::vector<unsigned> faces;
    // The tree proposes faces; the exact triangle test below decides, and deleted faces are passed
    // over first.
    faceTree->getElementsIntersectedFromPlane(plane, faces);
    MATH::planeTriangleIntersectionDescription<float> d;
    for (unsigned f : faces) {
        if (isFaceDeleted(f))
            continue;
        if (!MATH::intersection<float>::planeTriangle(plane, vPos(f, 0), vPos(f, 1), vPos(f, 2), d))
            continue;
        // Other result types add nothing, so a face contributes at most one segment.
        if (d.type == 2)
            segments.emplace_back(d.points[0], d.points[1]);
    }
    return !segments.empty();
}

// Tests the sign of the projected triangle's doubled area, with y pointing up. Corners (0,0),
// (1,0), (0,1) run counterclockwise and give -1, a front face; swapping the last two gives +1, a
// back face. A triangle seen edge-on gives 0 and counts as front.
bool triMesh::isABackFace(unsigned face, const projectorFunctor& projector) const
{
    float x0, y0, x1, y1, x2, y2;
    projector(vPos(face, 0), x0, y0);
    projector(vPos(face, 1), x1, y1);
    projector(vPos(face, 2), x2, y2);
    return (x0 - x2) * (y0 - y1) - (x0 - x1) * (y0 - y2) > 0.0f;
}

bool triMesh::isABackFace(unsigned face, const RENDERING::RENDERSTATE::viewportstate& v,
    const RENDERING::cameraState& c, const RENDERING::transformState& t)
{
    // Builds the matrix product for a single face; loops should share one projector, as the
    // selection methods do.
    return isABackFace(face, projectorFunctor(v, c, t));
}

// Bit 1 of the face flags is the selection. A mesh without flags has nothing selected.
bool triMesh::isFaceSelected(unsigned f) const { return hasFaceFlags() && faceFlags[f].isFlagSet(1); }

void triMesh::computeFaceFlags() { faceFlags.resize(fn()); }

// Existing flags only gain the selection bit, so their other bits survive. Without flags a new
// array is built with the bit already set.
void triMesh::selectAllFaces()
{
    if (hasFaceFlags()) {
        for (auto& f : faceFlags)
            f.setFlag(1);
        return;
    }
    std::vector<SYSTEM::flags<char>>(fn(), SYSTEM::flags<char>(1)).swap(faceFlags);
}

void triMesh::deselectAllFaces()
{
    if (hasFaceFlags())
        for (auto& f : faceFlags)
            f.clearFlag(1);
}

// Missing flags mean that nothing is selected, so the inverse is to select every face.
void triMesh::invertSelectedFaces()
{
    if (!hasFaceFlags()) {
        selectAllFaces();
        return;
    }
    for (auto& f : faceFlags)
        f.setFlag(1, f.isNotFlagSet(1));
}

namespace {

// Adds to the current selection and clears nothing. The count covers candidates that were already
// selected, so it is not the number of newly selected faces.
unsigned selectCandidates(
    triMesh& mesh, const std::vector<unsigned>& candidates, bool frontOnly, const std::function<bool(unsigned)>& isBack)
{
    unsigned count = 0;
    for (unsigned f : candidates) {
        if (frontOnly && isBack(f))
            continue;
        mesh.fFlags(f).setFlag(1);
        ++count;
    }
    return count;
}

} // namespace

// Must succeed before fFlags() or faceTree is used: it creates the flags that selectCandidates
// writes and the tree that supplies the candidates.
bool triMesh::prepareSelection()
{
    if (!hasFaceFlags())
        computeFaceFlags();
    if (fn() == 0)
        return false;
    ensureFaceTree();
    return faceTree != nullptr;
}

unsigned triMesh::selectFacesWithRect(float x0, float y0, float x1, float y1, bool frontOnly)
{
    if (!prepareSelection())
        return 0;
    const MATH::point4<float> vp(float(viewport.computedX.cV()), float(viewport.computedY.cV()),
        float(viewport.width.cV()), float(viewport.height.cV()));
    std::vector<unsigned> candidates;
    // The tree takes a corner and a size, so x from 10 to 50 is passed as 10 and 40.
    faceTree->getElementsInRect(x0, y0, x1 - x0, y1 - y0, camera.proj().cV(), camera.view().cV(),
        meshInterface::transform.world().cV(), vp, candidates);
    const projectorFunctor projector(viewport, camera, meshInterface::transform);
    return selectCandidates(*this, candidates, frontOnly, [&](unsigned f) { return isABackFace(f, projector); });
}

// The tree query depends on the sphere alone; camera and viewport matter only for dropping back
// faces.
unsigned triMesh::selectFacesWithSphere(const MATH::sphere3<float>& sphere, bool frontOnly)
{
    if (!prepareSelection())
        return 0;
    std::vector<unsigned> candidates;
    faceTree->getElementsInSphere(sphere, candidates);
    const projectorFunctor projector(viewport, camera, meshInterface::transform);
    return selectCandidates(*this, candidates, frontOnly, [&](unsigned f) { return isABackFace(f, projector); });
}

// Visits each connected group of faces once, by breadth-first search over the face neighbours,
// which must have been computed before. If faces 0, 1 and 2 form a strip and 3 stands alone, the
// visitor gets {0, 1, 2} and then {3}. The vector is reused for the next piece, so a visitor that
// wants to keep it must copy or move it out.
void triMesh::forEachPiece(const std::function<void(std::vector<unsigned>& piece)>& visit) const
{
    const unsigned nf = fn();
    std::vector<bool> labelled(nf, false);
    std::vector<unsigned> piece;
    for (unsigned i = 0; i < nf; ++i) {
        if (labelled[i])
            continue;
        labelled[i] = true;
        piece.assign(1, i);
        // The piece is also the work queue. It is walked by index because push_back may reallocate
        // and would invalidate iterators.
        for (std::size_t head = 0; head < piece.size(); ++head) {
            const unsigned f = piece[head];
            const unsigned n = f2fNum(f);
            for (unsigned k = 0; k < n; ++k) {
                const unsigned g = f2f(f, k);
                if (!labelled[g]) {
                    // Labelled when queued, not when processed; otherwise a face reached from two
                    // neighbours would enter the piece twice.
                    labelled[g] = true;
                    piece.push_back(g);
                }
            }
        }
        visit(piece);
    }
}

// Marks the faces of pieces with at most maxFaces faces and returns the number of such pieces.
// Sizes 3, 500 and 12 with a limit of 20 give 2 pieces and 15 marked faces. A mesh without faces
// returns 0 and leaves both outputs untouched.
unsigned triMesh::getIsolatePieces(unsigned maxFaces, std::vector<bool>& marks, unsigned& markedCount)
{
    const unsigned nf = fn();
    if (nf == 0)
        return 0;
    // forEachPiece walks these neighbour lists, so they have to exist first.
    computeFaceFaceTopology();
    marks.assign(nf, false);
    markedCount = 0;
    if (!hasFF())
        return 0;
    unsigned pieces = 0;
    forEachPiece([&](std::vector<unsigned>& piece) {
        if (piece.size() > maxFaces)
            return;
        ++pieces;
        for (unsigned f : piece)
            if (!marks[f]) {
                marks[f] = true;
                ++markedCount;
            }
    });
    return pieces;
}

// Returns the number of pieces, not of faces. Faces selected earlier stay selected.
unsigned triMesh::selectIsolatePieces(unsigned maxFaces)
{
    std::vector<bool> marks;
    unsigned marked = 0;
    const unsigned pieces = getIsolatePieces(maxFaces, marks, marked);
    if (pieces == 0)
        return 0;
    if (!hasFaceFlags())
        computeFaceFlags();
    const unsigned nf = fn();
    for (unsigned f = 0; f < nf; ++f)
        if (marks[f])
            faceFlags[f].setFlag(1);
    return pieces;
}

} // namespace VYR::MESH::POSTPROCESSING
