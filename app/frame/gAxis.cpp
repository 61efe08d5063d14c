/*
 * Builds a small scene of six lit arrow meshes and three caption labels, and draws it inside the
 * rectangle of the window's own rendering context. initScene creates one node per render state,
 * links the nodes into a single chain, hangs the meshes below its last node and makes its first
 * node the root. The trackball's rotation and view are connected rather than copied once, so the
 * arrows follow it without further calls. On each render the anchors are projected through the
 * same two matrices to place the captions, and only then is the scene drawn.
 */
#include "app/frame/gAxis.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/math/matrix4.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/trackballNode.h"

#include <algorithm>
#include <memory>

using namespace VYR;
using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;
using MESH::POSTPROCESSING::triMesh;

const CORE::color gAxis::CAPTION_COLOURS[3] = {{255, 0, 0, 255}, {0, 198, 0, 255}, {0, 0, 255, 255}};
// The mirror matrix takes no part in the captions' projection, so the sign is set here: the X
// head, placed at 0.6, is mirrored to 0.6 * -0.9 = -0.54, on the same side as -0.8.
const point3f gAxis::ANCHORS[3] = {{-0.8f, 0, 0}, {0, 0.8f, 0}, {0, 0, 0.8f}};
const CORE::color gAxis::ARROW_GREY(160, 160, 160, 255);

namespace {

// The scene's mirror: x as the fitted views show it.
const matrix4f MIRROR = matrix4f::getScale(-0.9f, 0.9f, 0.9f);

// The orthographic projection of the gizmo's camera.
matrix4f gizmoProjection() { return matrix4f::getOrthoLH(-1, 1, -1, 1, -5, 5); }

// One arrow part: a unit cone or cylinder along direction, scaled, then
// moved; flat shaded, grey in vertex colours and material alike.
std::unique_ptr<triMesh> arrowPart(
    renderer* r, bool head, const point3f& direction, const point3f& scale, const point3f& translation)
{
    auto mesh = std::make_unique<triMesh>();
    mesh->setRender(r);
    if (head)
        mesh->makeCone(16, direction.x, direction.y, direction.z);
    else
        mesh->makeCylinder(1, 16, direction.x, direction.y, direction.z);
    // The scale has to act before the move. The other way round, a head's offset of 0.6 would
    // itself be scaled by 0.35 and end at 0.21, inside the shaft.
    mesh->transform(matrix4f::getScale(scale.x, scale.y, scale.z) * matrix4f::getTranslate(translation));
    mesh->surfaceDisplayMode = 0;
    mesh->renderFlags = SYSTEM::flags<int>(1 | 8);
    const CORE::color none(0, 0, 0, 255);
    mesh->meshMaterial.set(
        none, gAxis::ARROW_GREY, gAxis::ARROW_GREY, none, 1.0f, none, gAxis::ARROW_GREY, gAxis::ARROW_GREY, none, 1.0f);
    mesh->setVertexColor(gAxis::ARROW_GREY);
    // Ambient and diffuse are taken from the vertex colours, so the grey set on the line above is
    // what the lights act on.
    mesh->colorMaterialState.set(colorMaterialstate::AMBIENT_AND_DIFFUSE, colorMaterialstate::FRONT_AND_BACK);
    return mesh;
}

} // namespace

gAxis::gAxis(SYSTEM::winBase* host, CAM::trackballNode* camera) : gWinInterface(camera, host) { shown = true; }

gAxis::~gAxis() = default;

bool gAxis::initScene()
{
    // Without a context there is nothing to link the target and viewport to, so this gives up
    // before a node is added.
    renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    setDesktopColorNormal(CORE::color(0, 0, 0, 0));
    showOnlyClientArea(true);
    SG::sgController& scene = sceneController;
    applicationSettings* settings = application ? application->settings : nullptr;

    // Depth only is cleared, inside the gizmo's own rectangle.
    auto* target = scene.addRenderTargetStateNode("RENDER_TARGET");
    target->set(0, "", 0, 0, 0, 0, CORE::color(0, 0, 0, 0), 1.0f, 0, false, true, false, true, true);
    // Position and size are linked to the context's fields, here and for the viewport below, so
    // both rectangles follow when the window is moved or resized.
    target->x.connect(&context->x, true);
    target->y.connect(&context->y, true);
    target->width.connect(&context->width, true);
    target->height.connect(&context->height, true);
    auto* viewport = scene.addViewportStateNode("viewport");
    viewport->x.connect(&context->x, true);
    viewport->y.connect(&context->y, true);
    viewport->width.connect(&context->width, true);
    viewport->height.connect(&context->height, true);

    auto* scaleMat = scene.addTransformStateNode("scaleMat");
    scaleMat->initWorldMatrix(MIRROR);
    // The owner's rotation, applied after the mirror as in the fitted views.
    auto* trackRot = scene.addTransformStateNode("TRACK_ROT");
    auto* orthoCam = scene.addCameraStateNode("orthoCam");
    orthoCam->initProjectionMatrix(gizmoProjection());
    orthoCam->initViewMatrix(camera ? camera->view().cV() : matrix4f());
    // Without a trackball the rotation and view keep their starting values and the gizmo stands
    // still. With one, the current matrix is copied and then linked, so the camera must outlive
    // these links.
    if (camera) {
        trackRot->world() = camera->rotationMatrix.cV();
        trackRot->world().connect(&camera->rotationMatrix, true);
        orthoCam->view().connect(&camera->view(), true);
    }
    auto* z = scene.addZbufferStateNode("z");
    auto* lighting = scene.addLightingStateNode("lighting");
    lighting->set(true, true);
    auto* light0 = scene.addLightStateNode("light0");
    // The settings are read once, here; a light colour changed later does not reach this node. The
    // fixed greys serve when there is no application or no settings.
    const CORE::color ambient = settings ? settings->lightAmbient : CORE::color(90, 90, 90, 255);
    const CORE::color diffuse = settings ? settings->lightDiffuse : CORE::color(170, 170, 170, 255);
    const CORE::color specular = settings ? settings->lightSpecular : CORE::color(16, 16, 16, 255);
    light0->set(0, lightstate::DIRECTIONAL, true, ambient, diffuse, specular, point3f(0, 0, 1), point3f(0, 1, 0), 0.0f,
        180.0f, 1.0f, 0.0f, 0.0f, matrix4f(), matrix4f(), false);
    auto* alpha = scene.addAlphaStateNode("alpha");
    alpha->set(false, alphastate::GEQUAL, 0.2f);
    auto* blend = scene.addBlendStateNode("blend");
    blend->set(false, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);
    auto* cull = scene.addCullStateNode("cull");
    cull->set(false, cullstate::CCW);
    auto* texture = scene.addTextureStateNode("texture");
    // The arrows get their colour from material and vertices alone, so texturing is switched off
    // for everything below this node.
    texture->enabled = false;
    texture->unit = 0;
    texture->applyMode = INSTANCING::textureInstance::MODULATE;
    texture->wrapS = INSTANCING::textureInstance::CLAMP;
    texture->wrapT = INSTANCING::textureInstance::CLAMP;
    auto* colorMaterial = scene.addColorMaterialStateNode("colorMaterial");
    colorMaterial->set(colorMaterialstate::AMBIENT_AND_DIFFUSE, colorMaterialstate::FRONT_AND_BACK);

    if (!loadGui())
        return false;

    // Heads (cones) and shafts (cylinders) along each axis; a caption per axis.
    static const char* const names[3][2] = {{"A0_C0", "A0_CY"}, {"A1_C0", "A1_CY"}, {"A2_C0", "A2_CY"}};
    GUI::guiController* gui = getController();
    renderer* r = context->getRenderer();
    for (int i = 0; i < 3; ++i) {
        point3f direction(0, 0, 0), headScale(0.12f, 0.12f, 0.12f), shaftScale(0.025f, 0.025f, 0.025f), headAt(0, 0, 0),
            shaftAt(0, 0, 0);
        // Only component i differs from the defaults, which turns one set of numbers into three
        // arrows. For i = 1 the direction is (0, 1, 0), the head's scale (0.12, 0.35, 0.12) and
        // its place (0, 0.6, 0).
        direction[i] = 1;
        headScale[i] = 0.35f;
        shaftScale[i] = 0.5f;
        headAt[i] = 0.6f;
        shaftAt[i] = 0.25f;
        // The mesh is handed over to the scene and only a plain pointer is kept. The cast gives
        // null if the node that comes back is not a triMesh, which is why the parts are tested
        // before they are connected below.
        axes[i][0]
            = dynamic_cast<triMesh*>(scene.addNode(arrowPart(r, true, direction, headScale, headAt), names[i][0]));
        axes[i][1]
            = dynamic_cast<triMesh*>(scene.addNode(arrowPart(r, false, direction, shaftScale, shaftAt), names[i][1]));
        // With no GUI controller the arrows are still built; the caption pointers stay null and
        // render skips them.
        if (gui) {
            GUI::label* caption = gui->addLabel(gui->getUniqueId(), this);
            if (caption) {
                caption->setCaptionAutosize(CAPTIONS[i], true);
                caption->setTextColorNormal(CAPTION_COLOURS[i]);
                caption->visible.connect(&shown, true);
                // Mouse input that hits a caption is passed to the gizmo's window, so the labels
                // do not take it for themselves.
                caption->setRedirect(this);
            }
            captions[i] = caption;
        }
    }

    // Order matters: each node becomes the child of the one before it, so a state set early holds
    // for everything after it. The mirror stands ahead of the rotation, and the target comes first
    // because it is the root.
    SG::node* chain[] = {target, viewport, scaleMat, trackRot, orthoCam, z, lighting, light0, alpha, blend, cull,
        texture, colorMaterial};
    for (size_t i = 1; i < std::size(chain); ++i)
        chain[i]->connect(chain[i - 1], true);
    // Hanging the parts below the last state node puts all six under the whole chain.
    for (auto& axis : axes)
        for (triMesh* part : axis)
            if (part)
                part->connect(colorMaterial, true);
    scene.setRoot(target);

    if (gui)
        gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    return true;
}

point3f gAxis::anchorPixel(int axis) const
{
    // The axis must be 0, 1 or 2, as it indexes ANCHORS unchecked. The cast is there because this
    // const method needs the context getter.
    const renderingContext* context = const_cast<gAxis*>(this)->getRenderingContext();
    const int w = context ? context->width.cV() : SIZE, h = context ? context->height.cV() : SIZE;
    const matrix4f rotation = camera ? camera->rotationMatrix.cV() : matrix4f();
    const matrix4f view = camera ? camera->view().cV() : matrix4f();
    // The viewport starts at 0, 0 and not at the context's x and y, so the result is relative to
    // the gizmo. With identity rotation and view and a size of 128, the Y anchor at 0.8 lands at x
    // = 64, y = (0.8 + 1) / 2 * 128 = 115.2.
    viewportstate viewport(0, 0, w, h, false, viewportstate::VIEWPORT_FREE);
    point3f out;
    renderer::project(rotation, view, gizmoProjection(), viewport, ANCHORS[axis], out);
    return out;
}

void gAxis::render()
{
    if (!shown.cV())
        return;
    const renderingContext* context = getRenderingContext();
    const float w = context ? static_cast<float>(context->width.cV()) : SIZE;
    const float h = context ? static_cast<float>(context->height.cV()) : SIZE;
    for (int i = 0; i < 3; ++i)
        if (GUI::label* caption = captions[i]) {
            // Centred on the tip, but kept whole inside the gizmo: at the
            // owner's right edge a caption past it would be cut off.
            const point3f at = anchorPixel(i);
            const float cw = caption->getWidth(), ch = caption->getHeight();
            // A caption 50 wide with its anchor at x = 115.2 would start at 90.2 and run past 128,
            // so it is moved back to 78. The inner max keeps the upper bound from falling below
            // the lower one, which std::clamp does not allow; a caption wider than the window
            // starts at 0.
            const float x = std::clamp(at.x - cw / 2, 0.0f, std::max(0.0f, w - cw));
            const float y = std::clamp(at.y - ch / 2, 0.0f, std::max(0.0f, h - ch));
            caption->setPosition(x, y);
        }
    // The root is null until initScene has set it, so a render before that draws nothing.
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}
