/*
 * Builds the node chain a small 3D view is drawn with. State set by a node holds for the nodes
 * below it until a later one replaces it, so the chain first sets plain states for the background
 * quad and then sets them again for the models. The window overload hooks the window's overlay
 * drawing into its model root, lets the general overload build the chain, and keeps the resulting
 * transform node. Position and size are linked to the rendering context, while the light colours
 * are read once during the build.
 */
#include "app/frame/viewScene.h"

#include "app/frame/applicationSettings.h"
#include "engine/rendering/renderingContext.h"

using namespace VYR;
using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

// The four fields are connected to the context's fields instead of being given their present
// values, so a resized drawing area needs no further call. The zeros passed to set are only
// placeholders until then.
INSTANCING::renderTargetInstance* addFollowingTarget(
    SG::sgController& scene, renderingContext* context, const CORE::color& colour)
{
    auto* target = scene.addRenderTargetStateNode("RENDER_TARGET");
    target->set(0, "", 0, 0, 0, 0, colour, 1.0f, 0, true, true, false, true, true);
    target->x.connect(&context->x, true);
    target->y.connect(&context->y, true);
    target->width.connect(&context->width, true);
    target->height.connect(&context->height, true);
    return target;
}

viewportstate* addFollowingViewport(SG::sgController& scene, renderingContext* context)
{
    auto* viewport = scene.addViewportStateNode("viewport");
    viewport->x.connect(&context->x, true);
    viewport->y.connect(&context->y, true);
    viewport->width.connect(&context->width, true);
    viewport->height.connect(&context->height, true);
    return viewport;
}

viewSceneNodes buildViewScene(
    winInterface& window, renderingContext* context, applicationSettings* settings, SG::node* camera)
{
    window.modelRoot.renderDelegate
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&winInterface::renderOverlay>(&window));
    viewSceneNodes nodes = buildViewScene(window.sceneController, context, settings, camera, window.modelRoot);
    // Null when the build stopped early, so code using modelTransform has to allow for that.
    window.modelTransform = nodes.transform;
    return nodes;
}

viewSceneNodes buildViewScene(SG::sgController& scene, renderingContext* context, applicationSettings* settings,
    SG::node* camera, SG::node& modelRoot)
{
    viewSceneNodes nodes;
    // Leaves before any node is added: the scene keeps its root and every returned pointer is
    // null. Missing settings do not stop the build, as the light has fallback colours.
    if (!context || !camera)
        return nodes;
    auto* viewport = addFollowingViewport(scene, context);
    auto* tra0 = scene.addTransformStateNode("tra0");
    // World, view and projection are all identity for the background, so the quad's coordinates
    // are used directly as clip coordinates, whatever the model camera does.
    tra0->initWorldMatrix(matrix4f());
    auto* orthoCam = scene.addCameraStateNode("orthoCam");
    orthoCam->initViewMatrix(matrix4f());
    orthoCam->initProjectionMatrix(matrix4f());
    auto* lighting0 = scene.addLightingStateNode("lighting0");
    lighting0->set(false, false);
    auto* z0 = scene.addZbufferStateNode("z0");
    z0->set(false, zbufferstate::LEQUAL, false, false);
    auto* alpha0 = scene.addAlphaStateNode("alpha0");
    alpha0->set(false, alphastate::GEQUAL, 0.2f);
    auto* blend0 = scene.addBlendStateNode("blend0");
    blend0->set(false, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);
    auto* colorMaterial0 = scene.addColorMaterialStateNode("colorMaterial0");
    colorMaterial0->set(colorMaterialstate::AMBIENT_AND_DIFFUSE, colorMaterialstate::FRONT_AND_BACK);
    auto* gquad = scene.addGeometryNode("gquad");
    gquad->connectToResourceStorage("bk");
    auto* lighting = scene.addLightingStateNode("lighting");
    // From here the states are for the models; without these nodes the background's settings would
    // carry on into the model pass.
    lighting->set(true, true);
    auto* light0 = scene.addLightStateNode("light0");
    // These are copies, so a later change to the settings does not reach this light by itself.
    const CORE::color ambient = settings ? settings->lightAmbient : CORE::color(150, 150, 150, 255);
    const CORE::color diffuse = settings ? settings->lightDiffuse : CORE::color(200, 200, 200, 255);
    const CORE::color specular = settings ? settings->lightSpecular : CORE::color(0, 0, 0, 255);
    light0->set(0, lightstate::DIRECTIONAL, true, ambient, diffuse, specular, point3f(0, 0, 1), point3f(0, 1, 0), 0.0f,
        180.0f, 1.0f, 0.0f, 0.0f, matrix4f(), matrix4f(), false);
    light0->viewFlag = true;
    auto* alpha = scene.addAlphaStateNode("alpha");
    alpha->set(false, alphastate::GEQUAL, 0.2f);
    auto* blend = scene.addBlendStateNode("blend");
    blend->set(false, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);
    auto* colorMaterial = scene.addColorMaterialStateNode("colorMaterial");
    colorMaterial->set(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    auto* material = scene.addMaterialStateNode("material");
    const CORE::color emissive(0, 0, 0, 0), matAmbient(50, 50, 50, 50), matDiffuse(100, 100, 100, 255),
        matSpecular(32, 32, 32, 255);
    material->set(
        emissive, matAmbient, matDiffuse, matSpecular, 1.0f, emissive, matAmbient, matDiffuse, matSpecular, 1.0f);
    auto* cull = scene.addCullStateNode("cull");
    cull->set(false, cullstate::CCW);
    auto* z = scene.addZbufferStateNode("z");
    auto* pointSize = scene.addPointSizeStateNode("pointSize");
    pointSize->set(1.0f);
    auto* texture = scene.addTextureStateNode("texture");
    texture->enabled = false;
    texture->unit = 0;
    texture->applyMode = INSTANCING::textureInstance::MODULATE;
    texture->wrapS = INSTANCING::textureInstance::CLAMP;
    texture->wrapT = INSTANCING::textureInstance::CLAMP;
    auto* transform = scene.addTransformStateNode("TR");
    // The array order is the drawing order. gquad is entry 8, so entries 1 to 7 apply to the quad
    // and entries 9 to 20 only to what follows it. The camera must come after orthoCam, whose
    // identity matrices it replaces, and the transform comes last so that it moves only the
    // picking and the models.
    SG::node* chain[] = {viewport, tra0, orthoCam, lighting0, z0, alpha0, blend0, colorMaterial0, gquad, lighting,
        light0, alpha, blend, colorMaterial, material, cull, z, pointSize, texture, camera, transform};
    for (size_t i = 1; i < std::size(chain); ++i)
        chain[i]->connect(chain[i - 1], true);
    SG::pickRayNode* pick = scene.addPickRayNode("PICK");
    pick->connect(transform, true);
    SG::shellNode* cube = scene.addShellNode("cube");
    // The shell node keeps only the address, so modelRoot has to outlive the scene's last use of
    // it.
    cube->internalNode = &modelRoot;
    cube->connect(pick, true);
    scene.setRoot(viewport);
    nodes.viewport = viewport;
    nodes.z0 = z0;
    nodes.quad = gquad;
    nodes.material = material;
    nodes.transform = transform;
    return nodes;
}
