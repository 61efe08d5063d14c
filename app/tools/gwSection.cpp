/*
 * Draws the models, their outlines and the section plane for the 3D half of the tool, all from
 * data the container owns. Each render refits the models' box and hands the result to the model
 * transform before the scene is drawn. renderOverlay reads the opacity and the grid switch from
 * the tool window's widgets on every call, so nothing here has to be told when they change.
 * Without a container or its tool window the overlay draws nothing.
 */
#include "app/tools/gwSection.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/gwSectionMain.h"
#include "app/tools/gwWizardContainerSection.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/slider.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/simpleStates.h"

#include <cmath>

using namespace VYR;
using matrix4f = MATH::matrix4<float>;
namespace RS = RENDERING::RENDERSTATE;

gwSection::gwSection(CAM::trackballNode* trackball, SYSTEM::winBase* owner, gwWizardContainerSection* container)
    : gwAppWindowInterface(trackball, owner)
    , container(container)
{
}

bool gwSection::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    if (SG::shellNode* logo = sceneController.getShellNode("customLogoNode"))
        logo->internalNode = nullptr;
    // The delegate is bound to the tool window itself, so sectionMain has to be set before this
    // runs; otherwise no wheel callback is registered here.
    if (container && container->sectionMain) {
        auto wheel
            = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwSectionMain::onMouseWheel>(container->sectionMain);
        registerInputEventCallBack(SYSTEM::INPUT::MOUSE_WHEEL, wheel);
    }
    reset();
    return true;
}

void gwSection::render()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    // Starting from a null box on each draw keeps the extents of removed or moved models out of
    // the fit.
    box.setNull();
    if (container)
        for (const toolModelList::model& m : container->models.models)
            box.add(m->computedBoundingBoxRef(false));
    if (modelTransform)
        modelTransform->world() = fitTransform(box, 0.5f);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwSection::activate()
{
    gwAppWindowInterface::activate();
    // Only x is read back, which takes the scale to be equal on all axes.
    if (camera)
        camera->setScaleFactor(camera->getScaleFactor().x);
    reset();
}

void gwSection::renderOverlay()
{
    if (!container || !container->sectionMain || !application)
        return;
    gwSectionMain* main = container->sectionMain;
    RENDERING::renderingContext* ctx = getRenderingContext();
    // Rounding decides the branch below: 254.6 becomes 255 and draws opaque, 0.4 becomes 0 and
    // leaves the outlines alone. Without a slider the models are opaque.
    const int alpha = main->alphaSlider ? static_cast<int>(std::lround(main->alphaSlider->value.cV())) : 255;
    const bool grid = main->showGrid && main->showGrid->checked.cV();
    auto& outlines = container->section.sectionMeshes;
    auto& models = container->models.models;
    auto plane = [&] {
        if (grid)
            container->section.workMesh0.render(ctx);
    };
    // Outlines pair with models by position in their lists; a model beyond the end of the outline
    // list is drawn without one.
    auto outline = [&](size_t i) {
        if (i < outlines.size())
            std::next(outlines.begin(), static_cast<long>(i))->render(ctx);
    };
    if (alpha >= 255) {
        for (size_t i = 0; i < models.size(); ++i) {
            application->applyModelMaterial(models[i].get());
            models[i]->render(ctx);
            outline(i);
        }
        plane();
    } else if (alpha > 0) {
        // The state also spans the models, so drawing order decides what covers what. The stack is
        // given the address of this local, so it has to be popped before the block ends.
        RS::zbufferstate noDepth(false, RS::zbufferstate::LEQUAL, false, false);
        RENDERING::RENDERSTATE::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
        const bool pushed = states && states->pushState(RS::renderstate::RS_ZBUFFER, &noDepth, true);
        plane();
        for (size_t i = 0; i < models.size(); ++i) {
            // This branch only sees 1 to 254, so the narrowing cast loses nothing.
            application->applyModelMaterialAlpha(models[i].get(), static_cast<unsigned char>(alpha));
            models[i]->render(ctx);
            outline(i);
        }
        plane();
        // Popping after a failed push would take away a state that was not pushed here.
        if (pushed)
            states->popState(RS::renderstate::RS_ZBUFFER, true);
    } else {
        for (size_t i = 0; i < models.size(); ++i)
            outline(i);
        plane();
    }
}
