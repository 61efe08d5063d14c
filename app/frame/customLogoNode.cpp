/*
 * Draws the picture logo.png as a flat overlay in the top right corner of a view, at its own pixel
 * size. loadCustomLogo has to succeed first: it loads the texture, takes the quad's size from it
 * and caches the vertex, index and declaration data with the renderer. render then draws that quad
 * under its own camera, placement and render states, and takes them off the stacks again before
 * the base node renders. logoLoaded links the two: while it is false, only the base rendering
 * runs.
 */
#include "app/frame/customLogoNode.h"

#include "app/frame/applicationInterface.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/transformState.h"

#include <filesystem>

using namespace VYR;
using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using matrix4f = MATH::matrix4<float>;

namespace {

constexpr int LOGO_COMPONENTS = vertexDeclaration::VC_POS2F | vertexDeclaration::VC_COL4B | vertexDeclaration::VC_TC02F;
constexpr int TEXTURE_CHANNEL = 40;

} // namespace

bool customLogoNode::loadCustomLogo(renderingContext* ctx)
{
    return loadCustomLogo(ctx, applicationInterface::programFolder());
}

bool customLogoNode::loadCustomLogo(renderingContext* ctx, const std::string& folder)
{
    // Cleared before anything can fail, so a failed reload also stops render from drawing the logo
    // of an earlier load.
    logoLoaded = false;
    CORE::textureStorage* storage = ctx ? ctx->getTextureStorage() : nullptr;
    renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (!storage || !r)
        return false;
    const std::string path = (std::filesystem::path(folder) / "logo.png").string();
    if (!storage->loadTextureFromFile(path, TEXTURE_ID, TEXTURE::FILTER_NEAREST, 1.0f, CORE::SRS_KEEP_CACHED))
        return false;

    auto texture = std::make_unique<INSTANCING::textureInstance>(storage);
    texture->connectToResourceStorage(TEXTURE_ID);
    const TEXTURE::texture* picture = texture->getTexture();
    if (!picture)
        return false;
    // The picture's size in pixels becomes the quad's size in view units; with the pixel
    // projection in render, one texel covers one pixel.
    logoWidth = static_cast<float>(picture->getWidth());
    logoHeight = static_cast<float>(picture->getHeight());
    texture->enabled = true;
    texture->unit = 0;
    texture->applyMode = INSTANCING::textureInstance::MODULATE;
    logoTexture = std::move(texture);

    // Corners from the top left, counter-clockwise; texture row 0 is the
    // bottom of the picture.
    const float w = logoWidth;
    const float h = logoHeight;
    float positions[8] = {0, h, 0, 0, w, 0, w, h};
    float textureCoordinates[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    unsigned char colours[16];
    // Opaque white: MODULATE multiplies the texture by the vertex colour, so the picture keeps its
    // own colours and alpha.
    std::fill(std::begin(colours), std::end(colours), static_cast<unsigned char>(255));
    // Two triangles sharing the diagonal from top left (0) to bottom right (2); both run clockwise
    // on screen, the reverse of the corner order.
    unsigned int indices[6] = {0, 3, 2, 2, 1, 0};
    logoDeclaration.setMaskComponent(LOGO_COMPONENTS);
    logoVertices.setMaskComponent(LOGO_COMPONENTS);
    r->cacheVertexBufferElement(&logoVertices, vertexDeclaration::VC_POS2F, positions, 4);
    r->cacheVertexBufferElement(&logoVertices, vertexDeclaration::VC_TC02F, textureCoordinates, 4);
    r->cacheVertexBufferElement(&logoVertices, vertexDeclaration::VC_COL4B, colours, 4);
    r->cacheIndexBuffer(&logoIndices, indices, 6);
    r->cacheVertexDeclaration(&logoDeclaration);
    // Set last, once the texture is held and the buffers are cached, since render relies on all of
    // them.
    logoLoaded = true;
    return true;
}

void customLogoNode::render(renderingContext* ctx)
{
    renderer* r = ctx ? ctx->getRenderer() : nullptr;
    transformStack* transforms = ctx ? ctx->getTransformStack() : nullptr;
    cameraStack* cameras = ctx ? ctx->getCameraStack() : nullptr;
    renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    if (!logoLoaded || !r || !transforms || !cameras || !states) {
        node::render(ctx);
        return;
    }
    const float width = static_cast<float>(ctx->width.cV());
    const float height = static_cast<float>(ctx->height.cV());

    // Screen pixels, origin bottom left; the quad's corner at the view's.
    cameraState camera;
    camera.initViewMatrix(matrix4f());
    camera.initProjectionMatrix(matrix4f::getOrthoLH(0.0f, width, 0.0f, height, 0.0f, 1.0f));
    transformState placement;
    // In a view of 800 by 600, a logo of 200 by 50 is moved to (600, 550), so its top right corner
    // meets (800, 600). A logo larger than the view gets a negative offset and loses its left or
    // bottom part.
    placement.initWorldMatrix(matrix4f::getTranslate(width - logoWidth, height - logoHeight, 0.0f));
    lightingstate lighting;
    lighting.set(false, false);
    zbufferstate depth;
    depth.set(false, zbufferstate::LEQUAL, false, false);
    materialstate material;
    alphastate alpha;
    alpha.set(false, alphastate::GEQUAL, 0.2f);
    blendstate blend;
    // Weights the picture by its alpha over what is already drawn: at alpha 0.25 a pixel keeps
    // three quarters of the background.
    blend.set(true, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);

    states->pushState(renderstate::RS_ZBUFFER, &depth, true);
    transforms->pushTransformState(placement, true);
    cameras->pushCameraState(&camera, true);
    states->pushState(renderstate::RS_LIGHTING, &lighting, true);
    states->pushState(renderstate::RS_MATERIAL, &material, true);
    states->pushState(TEXTURE_CHANNEL, logoTexture.get(), true);
    states->pushState(renderstate::RS_ALPHA, &alpha, true);
    states->pushState(renderstate::RS_BLEND, &blend, true);
    r->renderIndexedGeometry(&logoDeclaration, &logoVertices, &logoIndices, renderer::DRAW_TRIANGLES, 6);
    // Every push above needs its pop here, the camera, the transform and the six states alike; one
    // left out would carry the logo's settings into node::render and whatever is drawn next.
    cameras->popCameraState(true);
    transforms->popTransformState(true);
    states->popState(renderstate::RS_ZBUFFER, true);
    states->popState(renderstate::RS_LIGHTING, true);
    states->popState(renderstate::RS_MATERIAL, true);
    states->popState(TEXTURE_CHANNEL, true);
    states->popState(renderstate::RS_ALPHA, true);
    states->popState(renderstate::RS_BLEND, true);

    node::render(ctx);
}
