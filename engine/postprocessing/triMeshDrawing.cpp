// The triangle mesh's GPU copy and drawing.
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"

namespace VYR::MESH::POSTPROCESSING {

namespace {

using VD = RENDERING::vertexDeclaration;
using RS = RENDERING::RENDERSTATE::renderstate;
// Matches neither shading mode that is drawn, so drawFaces issues no draw call while it is set.
constexpr int NO_SHADING = 2147483647;

} // namespace

// Builds the GPU copy for the current display mode: mode 1 shares vertices through an index
// buffer, mode 0 writes out every face corner on its own. Returns false without a renderer,
// without vertices, or if none of the triangle, line and point flags is set.
bool triMesh::cache()
{
    RENDERING::renderer* r = getRender();
    const SYSTEM::flags<int> flags = renderFlags.cV();
    if (!r || !(flags.isFlagSet(1) || flags.isFlagSet(2) || flags.isFlagSet(4)) || vn() == 0)
        return false;
    discard();
    // Must follow discard, which resets this field. Drawing goes by this stored mode, so it keeps
    // matching the buffers if the display mode changes later.
    cachedShading = int(surfaceDisplayMode.cV());
    const bool withColors = flags.isFlagSet(8);
    std::vector<point> positions, normals;
    std::vector<color> colors;
    const std::vector<point>* pos = &vertexPositions;
    const std::vector<point>* nor = nullptr;
    const std::vector<color>* col = nullptr;
    bool indexed = false;
    if (cachedShading == 1) {
        if (!hasVN())
            computeVertexFaceNormalizedNormals(false);
        // Asked again because the normals may still be missing after the computation; the mesh is
        // then uploaded without them.
        if (hasVN())
            nor = &vertexNormals;
        if (withColors && hasVC())
            col = &vertexColors;
        indexed = !faceIndices.empty();
    } else if (cachedShading == 0) {
        // A vertex shared by two faces needs a different normal in each, so corners cannot be
        // shared here. Two triangles on 4 vertices become 6 positions, drawn without an index
        // buffer.
        if (!hasFN())
            computeVertexFaceNormalizedNormals(false);
        const bool fn_ = hasFN(), vc = withColors && hasVC();
        const std::size_t nf = faceIndices.size() / 3, nv = vertexPositions.size();
        std::vector<bool> used(nv, false);
        positions.reserve(3 * nf);
        for (std::size_t f = 0; f < nf; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = faceIndices[3 * f + k];
                used[v] = true;
                positions.push_back(vertexPositions[v]);
                if (fn_)
                    normals.push_back(faceNormals[f]);
                if (vc)
                    colors.push_back(vertexColors[v]);
            }
        // Vertices on no face go behind the corners, where the point drawing still reaches them.
        // Triangles stop at 3 * nf: with 2 faces and one loose vertex there are 7 positions, of
        // which 6 are drawn as triangles.
        for (std::size_t v = 0; v < nv; ++v)
            if (!used[v]) {
                positions.push_back(vertexPositions[v]);
                if (fn_)
                    normals.push_back(point(0, 0, 0));
                if (vc)
                    colors.push_back(color(0, 0, 0, 255));
            }
        pos = &positions;
        nor = normals.empty() ? nullptr : &normals;
        col = colors.empty() ? nullptr : &colors;
        cachedIndices = unsigned(3 * nf);
    } else
        return true; // other modes draw nothing
    bool ok = true;
    int mask = 0;
    // After the first failure ok stays false and later calls upload nothing. The mask gathers the
    // components for the vertex declaration, from which bindBuffers later tells which buffers to
    // bind.
    auto upload = [&](RENDERING::vertexBuffer& buffer, VD::VERTEX_COMPONENTS c, const void* data, std::size_t n) {
        mask |= int(c);
        ok = ok && buffer.setMaskComponent(int(c))
            && r->cacheVertexBufferElement(&buffer, c, const_cast<void*>(data), unsigned(n));
    };
    upload(positionBuffer, VD::VC_POS3F, pos->data(), pos->size());
    cachedPositions = unsigned(pos->size());
    if (nor)
        upload(normalBuffer, VD::VC_NOR3F, nor->data(), nor->size());
    if (col)
        upload(colorBuffer, VD::VC_COL4B, col->data(), col->size());
    if (ok && indexed) {
        ok = r->cacheIndexBuffer(&indexBuffer, faceIndices.data(), unsigned(faceIndices.size()));
        cachedIndices = unsigned(faceIndices.size());
    }
    ok = ok && vertexDeclaration.setMaskComponent(mask) && r->cacheVertexDeclaration(&vertexDeclaration);
    // Gives back whatever was uploaded before the failure and resets the counts, so no half-built
    // copy is drawn.
    if (!ok)
        discard();
    return ok;
}

// Hands the buffers to the renderer's discard lists and zeroes the counts, which stops drawFaces
// from using them. Without a renderer nothing changes and the result is false.
bool triMesh::discard()
{
    RENDERING::renderer* r = getRender();
    if (!r)
        return false;
    r->addVertexDeclarationToDiscardList(&vertexDeclaration);
    r->addVertexBufferToDiscardList(&positionBuffer);
    r->addVertexBufferToDiscardList(&normalBuffer);
    r->addVertexBufferToDiscardList(&colorBuffer);
    r->addIndexBufferToDiscardList(&indexBuffer);
    cachedPositions = cachedIndices = 0;
    cachedShading = NO_SHADING;
    return true;
}

// The mesh's own renderer comes first; the context's is the fallback, and the result is null if
// there is neither.
RENDERING::renderer* triMesh::drawingRenderer(RENDERING::renderingContext* context)
{
    if (RENDERING::renderer* r = getRender())
        return r;
    return context ? context->getRenderer() : nullptr;
}

// Stores the camera, world matrix and viewport that are current at this moment. render calls it
// first, so they are refreshed even when the mesh itself draws nothing.
void triMesh::updateRenderMatrix(RENDERING::renderingContext* context)
{
    RENDERING::renderer* r = drawingRenderer(context);
    if (!r)
        return;
    camera = r->getCurrentCameraState();
    meshInterface::transform.initWorldMatrix(r->getCurrentTransformState().world().cV());
    viewport = r->getCurrentViewportState();
}

void triMesh::render(RENDERING::renderingContext* context)
{
    updateRenderMatrix(context);
    RENDERING::renderer* r = getRender();
    const SYSTEM::flags<int> flags = renderFlags.cV();
    auto* states = context ? context->getRenderStateStack() : nullptr;
    // The GPU copy is built on the first draw that needs it, and a failed build skips the drawing.
    if (r && states && (flags.isFlagSet(1) || flags.isFlagSet(2) || flags.isFlagSet(4)) && vn() > 0
        && (isCached() || cache())) {
        const bool pushed[4] = {states->pushState(RS::RS_ALPHA, &alphaState, true),
            states->pushState(RS::RS_BLEND, &blendState, true), states->pushState(RS::RS_CULL, &cullState, true),
            states->pushState(RS::RS_POINT_SIZE, &pointSizeState, true)};
        // Lines come after the triangles and points last, so that each is drawn over what came
        // before.
        if (flags.isFlagSet(1))
            renderTriangles(context);
        if (flags.isFlagSet(2))
            renderWireFrame(context);
        if (flags.isFlagSet(4))
            renderPoints(context);
        const RS::RENDER_STATE channels[4] = {RS::RS_ALPHA, RS::RS_BLEND, RS::RS_CULL, RS::RS_POINT_SIZE};
        // Only states that were really pushed are popped; popping after a failed push would take
        // away an entry that belongs to someone else.
        for (int i = 0; i < 4; ++i)
            if (pushed[i])
                states->popState(channels[i], true);
    }
    // Outside the condition, so the base node is rendered even if the mesh was not drawn.
    SG::node::render(context);
}

void triMesh::bindBuffers(RENDERING::renderer* r)
{
    r->setVertexDeclaration(&vertexDeclaration);
    r->setVertexBuffer(&positionBuffer);
    // The declaration lists what the last upload contained. Normals and colours are optional, and
    // their buffers hold nothing for this copy if the component is absent.
    if (vertexDeclaration.isVertexComponent(VD::VC_NOR3F))
        r->setVertexBuffer(&normalBuffer);
    if (vertexDeclaration.isVertexComponent(VD::VC_COL4B))
        r->setVertexBuffer(&colorBuffer);
}

// Draws what the last upload holds: faces added or removed since then show
// only once the copy is rebuilt, and a draw never reads past the buffers.
void triMesh::drawFaces(RENDERING::renderer* r)
{
    bindBuffers(r);
    if (cachedIndices == 0)
        return;
    // Mode 1 draws through the index buffer, while mode 0 has its corners already in drawing order
    // and just needs their number.
    if (cachedShading == 1)
        r->setIndexBuffer(&indexBuffer, RENDERING::renderer::DRAW_TRIANGLES, cachedPositions, cachedIndices);
    else if (cachedShading == 0)
        r->draw(RENDERING::renderer::DRAW_TRIANGLES, 0, cachedIndices);
}

void triMesh::renderTriangles(RENDERING::renderingContext* context)
{
    auto* states = context->getRenderStateStack();
    const bool c = states->pushState(RS::RS_COLOR_MATERIAL, &colorMaterialState, true);
    const bool m = states->pushState(RS::RS_MATERIAL, &meshMaterial, true);
    drawFaces(getRender());
    if (c)
        states->popState(RS::RS_COLOR_MATERIAL, true);
    if (m)
        states->popState(RS::RS_MATERIAL, true);
}

namespace {

// A material of one colour on both sides, for lines and points.
void plainMaterial(RENDERING::RENDERSTATE::materialstate& m, const CORE::color& diffuse)
{
    const CORE::color none(0, 0, 0, 0), ambient(50, 50, 50, 50);
    m.set(none, ambient, diffuse, none, 1.0f, none, ambient, diffuse, none, 1.0f);
}

} // namespace

// Draws the mesh again as lines or points in one plain colour. The fill mode and material are
// locals passed to the state stack by address, so they are popped before the function returns.
void triMesh::renderOverlay(RENDERING::renderingContext* context, bool points)
{
    using fill = RENDERING::RENDERSTATE::wireframestate;
    fill mode(points ? fill::POINTS : fill::LINES);
    RENDERING::RENDERSTATE::materialstate material;
    plainMaterial(material, points ? pointColor.cV() : edgeColor.cV());
    auto* states = context->getRenderStateStack();
    const bool w = states->pushState(RS::RS_WIREFRAME, &mode, true);
    const bool c = states->pushState(RS::RS_COLOR_MATERIAL, &colorMaterialState, true);
    const bool m = states->pushState(RS::RS_MATERIAL, &material, true);
    RENDERING::renderer* r = getRender();
    if (points) {
        bindBuffers(r);
        // Draws every uploaded position without indices, so vertices on no face appear as well. In
        // mode 0 a shared vertex is drawn once per face corner.
        r->draw(RENDERING::renderer::DRAW_POINTS, 0, cachedPositions);
    } else
        drawFaces(r);
    if (w)
        states->popState(RS::RS_WIREFRAME, true);
    if (c)
        states->popState(RS::RS_COLOR_MATERIAL, true);
    if (m)
        states->popState(RS::RS_MATERIAL, true);
}

void triMesh::renderWireFrame(RENDERING::renderingContext* context) { renderOverlay(context, false); }

void triMesh::renderPoints(RENDERING::renderingContext* context) { renderOverlay(context, true); }

} // namespace VYR::MESH::POSTPROCESSING
