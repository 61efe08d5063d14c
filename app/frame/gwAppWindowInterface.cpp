/*
 * Builds the scene that tool and view windows draw in, and ties it to a camera and the keyboard.
 * buildScene creates the nodes, links them into one chain in which a state holds for what hangs
 * below it, calls the virtual loadGui, then sets up the trackball and registers the key handlers.
 * The camera may belong to another window: activate points it at this window's rendering context,
 * and cameraWatch clears this window's pointers to it when it ends. Key releases reach both
 * onKeyUp and onUndoRedoKey.
 */
#include "app/frame/gwAppWindowInterface.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/gAxis.h"
#include "app/frame/winMainInterface.h"
#include "engine/gui/guiController.h"
#include "engine/math/matrix4.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"
#include "engine/system/inputEvent.h"

using namespace VYR;
using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

gwAppWindowInterface::gwAppWindowInterface(CAM::trackballNode* camera, SYSTEM::winBase* owner)
    : gWinInterface(camera, owner)
{
}

gwAppWindowInterface::~gwAppWindowInterface()
{
    // A shared trackball that follows this window lets go of its context,
    // which goes with the window; one that went with its owner is not read.
    if (camera && camera->getRenderingContext() == getRenderingContext())
        camera->setRenderingContext(nullptr);
    // The flag is set only at the end of a complete build, so a start page or a failed build has
    // nothing to withdraw. The delegates were not kept; they are made again from the same methods
    // and object.
    if (keysRegistered) {
        auto undoRedo = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwAppWindowInterface::onUndoRedoKey>(this);
        auto keys = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwAppWindowInterface::onKeyUp>(this);
        unRegisterInputEventCallBack(SYSTEM::INPUT::KEY_UP, undoRedo);
        unRegisterInputEventCallBack(SYSTEM::INPUT::KEY_UP, keys);
    }
}

// Returns false without a rendering context or when loadGui fails. Nodes added before a failed
// loadGui stay in the scene, but the trackball is not set up and no key handler is registered.
bool gwAppWindowInterface::buildScene(bool startPage)
{
    renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    SG::sgController& scene = sceneController;
    // Null without an application; the lights then take the fixed colours below and the
    // manipulator's visibility is not linked to a setting.
    applicationSettings* settings = application ? application->settings : nullptr;

    // The target and viewport follow the window's drawing area.
    auto* target = scene.addRenderTargetStateNode("RENDER_TARGET");
    target->set(0, "", 0, 0, 0, 0, CORE::color(0, 0, 0, 255), 1.0f, 0, true, true, false, true, true);
    target->x.connect(&context->x, true);
    target->y.connect(&context->y, true);
    target->width.connect(&context->width, true);
    target->height.connect(&context->height, true);
    auto* viewport = scene.addViewportStateNode("viewport");
    viewport->x.connect(&context->x, true);
    viewport->y.connect(&context->y, true);
    viewport->width.connect(&context->width, true);
    viewport->height.connect(&context->height, true);

    // Background and logo: identity camera, no lighting or depth.
    auto* tra0 = scene.addTransformStateNode("tra0");
    tra0->initWorldMatrix(matrix4f());
    auto* orthoCam = scene.addCameraStateNode("orthoCam");
    orthoCam->initViewMatrix(matrix4f());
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

    // The camera: a shell around a shared one, a plain camera state, or a
    // trackball of the window's own.
    SG::node* cam = nullptr;
    // The order decides: the start page wins over a passed camera, and a passed camera over
    // usePlainCamera. In the plain case the camera member stays null, which later skips both the
    // gizmo and the trackball set-up.
    if (startPage) {
        cam = scene.addCameraStateNode("cam");
    } else if (camera) {
        SG::shellNode* shell = scene.addShellNode("cam");
        shell->internalNode = camera;
        camera->registerEventToWidget(this);
        cameraShell = shell;
        // Only a borrowed camera is watched, because it can end before this window does. The
        // trackball made in the last branch belongs to this window's own scene.
        borrowedCamera.connect(camera, true);
        cam = shell;
    } else if (usePlainCamera) {
        cam = scene.addCameraStateNode("cam");
    } else {
        // Kept in the same member as a borrowed camera, so the set-up below, activate and the
        // gizmo treat both alike.
        camera = scene.addTrackballNode("cam");
        cam = camera;
    }

    auto* texture = scene.addTextureStateNode("texture");
    texture->enabled = false;
    texture->unit = 0;
    texture->applyMode = INSTANCING::textureInstance::MODULATE;
    texture->wrapS = INSTANCING::textureInstance::CLAMP;
    texture->wrapT = INSTANCING::textureInstance::CLAMP;
    auto* z = scene.addZbufferStateNode("z");
    auto* lighting = scene.addLightingStateNode("lighting");
    lighting->set(true, true);
    auto* light0 = scene.addLightStateNode("light0");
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
    const CORE::color emissive(0, 0, 0, 0), matAmbient(50, 50, 50, 50), matSpecular(32, 32, 32, 255);
    const CORE::color frontDiffuse = startPage ? CORE::color(220, 220, 220, 255) : CORE::color(100, 100, 100, 255);
    const CORE::color backDiffuse = startPage ? CORE::color(25, 25, 25, 255) : CORE::color(100, 100, 100, 255);
    material->set(
        emissive, matAmbient, frontDiffuse, matSpecular, 1.0f, emissive, matAmbient, backDiffuse, matSpecular, 1.0f);
    auto* cull = scene.addCullStateNode("cull");
    cull->set(false, cullstate::CCW);
    auto* pointSize = scene.addPointSizeStateNode("pointSize");
    pointSize->set(1.0f);
    modelTransform = scene.addTransformStateNode("TR");

    // The application's one logo, drawn through a shell of this scene.
    SG::shellNode* logo = scene.addShellNode("customLogoNode");
    // Only a pointer to the application's node is stored, so several windows can show the same
    // logo; without an application the shell stays empty.
    if (application)
        logo->internalNode = &application->logo;

    SG::pickRayNode* pick = nullptr;
    // The order is what makes the picture right. The quad and the logo come after the states
    // ending in 0 and before lighting and cam, so they are drawn unlit with the identity camera.
    // The states after the logo replace those values for the models, and cam stands directly
    // before TR so that both apply to whatever is linked below them.
    SG::node* chain[] = {target, viewport, tra0, orthoCam, lighting0, z0, alpha0, blend0, colorMaterial0, gquad, logo,
        lighting, light0, alpha, blend, colorMaterial, material, cull, z, pointSize, texture, cam, modelTransform};
    // Starts at 1 because the target is the root and has no parent. For example, at i = 9 gquad is
    // linked under colorMaterial0, and at i = 10 the logo is linked under gquad.
    for (size_t i = 1; i < std::size(chain); ++i)
        chain[i]->connect(chain[i - 1], true);
    pick = scene.addPickRayNode("PICK");
    pick->connect(modelTransform, true);
    scene.setRoot(target);
    if (startPage) {
        showOnlyClientArea(true);
        return loadGui();
    }

    // The overlay draws whenever the model root does, under camera and "TR".
    modelRoot.renderDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&winInterface::renderOverlay>(static_cast<winInterface*>(this)));
    // The scene owns its nodes and modelRoot is the window's own: "cube" is
    // a shell that runs it, so children added to either draw after the
    // overlay.
    SG::shellNode* cube = scene.addShellNode("cube");
    cube->internalNode = &modelRoot;

    cube->connect(pick, true);

    showOnlyClientArea(true);
    // Virtual, so a subclass's version runs here: the scene is already linked, but the trackball
    // does not have its start view yet.
    if (!loadGui())
        return false;

    // This also runs for a borrowed camera, so building a window on a shared trackball puts the
    // view back to the start for the other windows that use it.
    if (camera) {
        camera->reset();
        // The eye starts 3 units in front of the origin on the negative z axis with y up; the left
        // preset is applied at the end, after the reset and the limits.
        camera->initViewMatrix(matrix4f::getLookAtLH(point3f(0, 0, -3), point3f(0, 0, 0), point3f(0, 1, 0)));
        camera->resetTranslationVector();
        camera->trackballRadius = 0.8f;
        camera->rotateWith(0);
        camera->panWith(2);
        camera->minScaleFactor = 0.1f;
        camera->maxScaleFactor = 560.0f;
        if (settings)
            camera->manipulatorVisible.connect(&settings->trackballVisible, true);
        camera->manipulatorColor = CORE::color(0, 255, 0, 255);
        setViewPreset(VIEW_LEFT, false);
    }

    auto undoRedo = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwAppWindowInterface::onUndoRedoKey>(this);
    auto keys = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwAppWindowInterface::onKeyUp>(this);
    // Both handlers listen to the same event, so a release runs through each of them. Z and Y have
    // no case in onKeyUp, so undo and redo do not trigger a toolbar shortcut as well.
    registerInputEventCallBack(SYSTEM::INPUT::KEY_UP, undoRedo);
    registerInputEventCallBack(SYSTEM::INPUT::KEY_UP, keys);
    keysRegistered = true;

    reset();
    return true;
}

// The base call takes the link down first, then the window drops its pointers. The master needs no
// test, since the borrowed camera is the only one this object is connected to.
void gwAppWindowInterface::cameraWatch::disconnect(linker* master, bool notify)
{
    linker::disconnect(master, notify);
    window.forgetCamera();
}

// Three places hold the pointer: the member, the shell in the scene and the gizmo. All must be
// cleared together, or the next draw could follow a camera that no longer exists. The shell and
// the gizmo are tested because either may not have been created.
void gwAppWindowInterface::forgetCamera()
{
    camera = nullptr;
    if (cameraShell)
        cameraShell->internalNode = nullptr;
    if (axisGizmo)
        axisGizmo->camera = nullptr;
}

void gwAppWindowInterface::activate()
{
    // A shared camera holds one context at a time, that of the window activated last. If A and
    // then B are activated, it holds B's: destroying A leaves it alone, while destroying B sets it
    // to null.
    if (camera)
        camera->setRenderingContext(getRenderingContext());
    visible = true;
    visible.touch();
}

bool gwAppWindowInterface::loadGui()
{
    // A window without a trackball has nothing for the gizmo to show, so this counts as success; a
    // false result would make buildScene fail.
    if (!camera)
        return true;
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    auto gizmo = std::make_unique<gAxis>(static_cast<SYSTEM::winBase*>(this), camera);
    gizmo->application = application;
    // The controller takes ownership and the local pointer is empty afterwards, so the application
    // is set before the move and the returned pointer is the one to use. It is kept without
    // ownership so that forgetCamera can reach the gizmo.
    gAxis* added = static_cast<gAxis*>(gui->addWidget(std::move(gizmo), this));
    if (!added)
        return false;
    axisGizmo = added;
    axisGizmo->setSize(128, 128);
    axisGizmo->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    axisGizmo->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, 0, false);
    // Called last, once the size and both alignments are set, so the gizmo is placed from its
    // final values.
    axisGizmo->sizePositionChanged();
    return true;
}

// The main window holds the state of the toolbar items, so without an application or a main window
// no shortcut acts.
void gwAppWindowInterface::onKeyUp(const inputEvent* event)
{
    if (!event || !application)
        return;
    winMainInterface* main = application->getMainWindow();
    if (!main)
        return;
    switch (event->key) {
    case KEY_PAGE_UP:
        if (main->isMagnifyOutEnabled())
            magnifyStep(true);
        break;
    case KEY_PAGE_DOWN:
        if (main->isMagnifyInEnabled())
            magnifyStep(false);
        break;
    case KEY_O:
        // The test guards only this window's own projection; the main window is told of the choice
        // either way. With the item disabled, releasing O skips setProjection but still calls
        // selectParallelProjection. P works the same way with true.
        if (main->isParallelProjectionEnabled())
            setProjection(false);
        main->selectParallelProjection();
        break;
    case KEY_P:
        if (main->isPerspectiveProjectionEnabled())
            setProjection(true);
        main->selectPerspectiveProjection();
        break;
    case KEY_R:
        if (main->isTrackballResetEnabled())
            resetView();
        break;
    case KEY_E:
        // This and the shading and point keys below change nothing in this window directly; they
        // only pass the request to the main window.
        main->toggleShowEdges();
        break;
    case KEY_F:
        main->selectFlatShading();
        break;
    case KEY_S:
        main->selectSmoothShading();
        break;
    case KEY_V:
        main->toggleShowPoints();
        break;
    default:
        break;
    }
}

void gwAppWindowInterface::onUndoRedoKey(const inputEvent* event)
{
    if (!event)
        return;
    SYSTEM::INPUT::inputContext* input = getInputContext();
    // Control is read from the input context as it stands now, not from the event, so it must
    // still be down when the letter is released: letting go of Control before Z undoes nothing.
    // Without an input context it counts as not pressed.
    const bool control = input && input->keys[KEY_CONTROL].cV();
    if (!control)
        return;
    if (event->key == KEY_Z)
        undo(nullptr);
    else if (event->key == KEY_Y)
        redo(nullptr);
}
