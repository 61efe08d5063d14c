/*
 * Shows the section outlines face on and measures on them. When an edit ends, measureModifier
 * calls snapPointToSection, which moves the last point onto an outline or removes it;
 * renderOverlay then takes the segment ends from the line or the construction meshes and places
 * the value panels over them. The modifier works on the member measure, which is detached before
 * its points or meshes are replaced and attached again afterwards. The construction is not
 * refreshed by drawing, so a new section must be followed by resetMeasure or setMeasure while the
 * mode is on.
 */
#include "app/tools/gwSection2D.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/gwSectionMain.h"
#include "app/tools/gwWizardContainerSection.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"

#include <cmath>

using namespace VYR;
using GUI::layout;
using MESH::EDITING::MODIFIER::polylineDescriptor;
using matrix4f = MATH::matrix4<float>;
using point = sectionGeometry::point;

namespace {
const CORE::color VALUE_PANEL_COLOUR(255, 255, 225, 255);
} // namespace

gwSection2D::gwSection2D(SYSTEM::winBase* owner, gwWizardContainerSection* container)
    : gwAppWindowInterface(nullptr, owner)
    , overbiteOverjetMode(false)
    , container(container)
{
}

gwSection2D::~gwSection2D()
{
    // These two panels follow a field that is a member of this window, so the links are cut before
    // the field goes. The length panel was never linked. The pointers are null if initScene
    // stopped early.
    for (GUI::panel* p : {valuePanels[0], valuePanels[1]})
        if (p)
            p->visible.disconnect(&overbiteOverjetMode);
    // Members are destroyed in reverse order, so measure goes before the modifier; detaching here
    // keeps the modifier from holding a pointer to a destroyed line.
    measureModifier.set(nullptr);
}

bool gwSection2D::initScene()
{
    if (!buildScene(false))
        return false;
    if (SG::shellNode* logo = sceneController.getShellNode("customLogoNode"))
        logo->internalNode = nullptr;
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    const std::string prefix = "gwSection2D_";
    if (!gui->openFromResource("gwSection2D.aui", "aui", this, prefix, true))
        return false;
    toolsGroup = gui->getWidgetgroup(prefix + "gWidgetgroupTools");
    resetItem = gui->getItem(prefix + "gReset");
    if (!toolsGroup || !resetItem)
        return false;
    toolsGroup->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    toolsGroup->getLayout().setVerticalAlignment(layout::V_TOP, 0, false);
    toolsGroup->setShadow(GUI::WIDGET_SHADOW(3));
    // Linked to the window's own field, so the tool group appears and disappears with the view.
    toolsGroup->visible.connect(&visible, true);

    for (int i = 0; i < 3; ++i) {
        GUI::panel* p = gui->addPanel(this);
        GUI::label* l = gui->addLabel(this);
        if (!p || !l)
            return false;
        l->connect(p, true);
        p->setColorNormal(VALUE_PANEL_COLOUR);
        p->setShadow(GUI::WIDGET_SHADOW(2));
        p->visible = false;
        // Label redirects to panel and panel to this window, so a value lying over the drawing
        // does not keep input from the view beneath it.
        l->setRedirect(p);
        p->setRedirect(this);
        l->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
        l->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
        valuePanels[i] = p;
        valueLabels[i] = l;
    }
    // Only the construction values follow the mode. The length panel is left out because
    // renderOverlay sets its visibility from the number of points.
    for (int i : {PANEL_OVERBITE, PANEL_OVERJET})
        valuePanels[i]->visible.connect(&overbiteOverjetMode, true);

    measureModifier.inputEnabled = true;
    measureModifier.addWhileDragging = false;
    measureModifier.showOcclusion = false;
    measureModifier.handleRadius = HANDLE_RADIUS;
    measureModifier.minPointDistance = 0.001f;
    // Cleared first, so the two combinations added next are the only ones that edit the line.
    measureModifier.clearManipWith();
    measureModifier.manipWith(
        MESH::EDITING::MANIPULATOR::manipulator::LEFT | MESH::EDITING::MANIPULATOR::manipulator::LEFT_SHIFT);
    measureModifier.registerCallbacks(this);
    finishedDelegate
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&gwSection2D::snapPointToSection>(this));
    measureModifier.onManipulationEnd = finishedDelegate;

    // The main window's trackball switch does not reach this view.
    if (camera) {
        camera->manipulatorVisible.disconnectFromAllMaster();
        camera->manipulatorVisible = false;
    }
    // Through resetMeasure this attaches the measuring line, so it comes after the modifier has
    // been configured.
    reset();
    auto click = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwSection2D::onResetViewClick>(this);
    resetItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, click);
    return true;
}

void gwSection2D::applyLanguage()
{
    if (application && resetItem)
        resetItem->setToolTip(application->getText(TEXT_RESET_VIEW));
    if (toolsGroup)
        toolsGroup->autosize();
}

// Built anew from an empty box on each call, so a changed model list needs no notice; without
// models the box stays as constructed.
sectionGeometry::box gwSection2D::modelsBox()
{
    sectionGeometry::box b;
    if (container)
        for (const toolModelList::model& m : container->models.models)
            b.add(m->computedBoundingBoxRef(false));
    return b;
}

void gwSection2D::render()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    const sectionGeometry::box b = modelsBox();
    if (modelTransform)
        modelTransform->world()
            = container ? sectionGeometry::planeFitTransform(b, container->section.plane) : fitTransform(b, 0.5f);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwSection2D::activate()
{
    gwAppWindowInterface::activate();
    if (camera)
        camera->setScaleFactor(camera->getScaleFactor().x);
    // Activating therefore drops the measuring line and leaves the overbite/overjet mode.
    reset();
}

void gwSection2D::reset()
{
    gwAppWindowInterface::reset();
    // Switched off before resetMeasure, which would otherwise compute the construction again.
    overbiteOverjetMode = false;
    resetMeasure();
}

void gwSection2D::setOverbiteOverjetMode(bool on)
{
    // Setting the field also shows or hides the two linked panels. Switching off leaves the meshes
    // filled, as renderOverlay ignores them then and switching on computes them again.
    overbiteOverjetMode = on;
    if (on)
        computeOverbiteOverjet();
    refresh();
}

void gwSection2D::resetMeasure()
{
    // Detached while the lists are emptied, so the modifier does not work on a half-changed line.
    measureModifier.set(nullptr);
    measure.meshes.clear();
    measure.controlPoints.clear();
    measure.currentControlPoint = polylineDescriptor::NONE;
    if (container)
        measure.meshes.push_back(&container->section.workMesh1);
    measureModifier.set(&measure);
    if (overbiteOverjetMode.cV())
        computeOverbiteOverjet();
    refresh();
}

void gwSection2D::setMeasure(const polylineDescriptor& line)
{
    measureModifier.set(nullptr);
    measure = line;
    // The copy brings the source line's mesh list with it; it is replaced by this container's
    // plane node, the surface the points are picked on.
    measure.meshes.clear();
    if (container)
        measure.meshes.push_back(&container->section.workMesh1);
    measure.updateControlPoint();
    measureModifier.set(&measure);
    if (overbiteOverjetMode.cV())
        computeOverbiteOverjet();
    refresh();
}

void gwSection2D::snapPointToSection()
{
    // Without outlines there is nothing to snap to, and the point stays where it was placed.
    if (!container || container->section.contourMeshes.empty() || measureModifier.get() != &measure
        || measure.controlPoints.empty())
        return;
    // With points A, B and a new current point C, the size is 3 and the index 2: only C is kept,
    // becomes point 0 and is then snapped like a first point. If no point is current, the last one
    // is kept.
    if (measure.controlPoints.size() > 2) {
        // A third point starts a new measurement from itself.
        const unsigned current = measure.current() != polylineDescriptor::NONE
            ? measure.current()
            : static_cast<unsigned>(measure.controlPoints.size() - 1);
        polylineDescriptor::polylineControlPoint kept = measure.controlPoints[current];
        // The copied point must not carry the old handle into the new line, since the modifier is
        // cleared in between.
        kept.handleMesh = nullptr;
        measureModifier.set(nullptr);
        measure.controlPoints.clear();
        measureModifier.clear();
        measure.controlPoints.push_back(kept);
        measure.currentControlPoint = 0;
        measureModifier.set(&measure);
    }
    const unsigned last = static_cast<unsigned>(measure.controlPoints.size() - 1);
    point nearest;
    float distance = 0;
    // A point exactly at SNAP_DISTANCE still snaps; one farther away, or with no nearest point
    // found, is removed.
    const bool found = sectionGeometry::nearestOutlinePoint(
        container->section.contourMeshes, measure.controlPoints[last].position, nearest, distance);
    if (found && distance <= sectionGeometry::SNAP_DISTANCE)
        measureModifier.moveControlPoint(last, nearest);
    else
        measureModifier.removeControlPoint(last);
    refresh();
}

void gwSection2D::computeOverbiteOverjet()
{
    // Emptying all six meshes keeps an earlier section's values from lingering: renderOverlay
    // finds no segment in them and blanks the captions.
    auto clearAll = [&] {
        for (auto& m : overbiteMeshes)
            m.clear();
        for (auto& m : overjetMeshes)
            m.clear();
    };
    if (!container || container->section.contourMeshes.size() < 2) {
        clearAll();
        return;
    }
    const auto& outlines = container->section.contourMeshes;
    const sectionGeometry::incisalConstruction c
        = sectionGeometry::computeIncisalConstruction(outlines.front(), *std::next(outlines.begin()));
    if (!c.valid) {
        clearAll();
        return;
    }
    RENDERING::renderingContext* ctx = getRenderingContext();
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    // Segments 0 to 2 belong to the overbite and 3 to 5 to the overjet. The last round stores
    // segments 2 and 5, whose lengths are the displayed values.
    for (int i = 0; i < 3; ++i) {
        sectionGeometry::fillSegment(overbiteMeshes[i], r, c.segments[i].first, c.segments[i].second);
        sectionGeometry::fillSegment(overjetMeshes[i], r, c.segments[3 + i].first, c.segments[3 + i].second);
    }
}

// The caption is set first because the panel's size comes from the label's. A label of 40 by 12
// gives a panel of 60 by 22; with the segment's middle projected to (200, 100) it is placed at
// (170, 89), centred on that point. The length is taken from the unprojected ends, so zooming does
// not change it.
void gwSection2D::placeValue(int index, bool exists, const point& p0, const point& p1)
{
    GUI::panel* p = valuePanels[index];
    GUI::label* l = valueLabels[index];
    if (!p || !l)
        return;
    captions[index] = exists ? sectionGeometry::formatMillimetres((p0 - p1).length()) : std::string();
    l->setCaptionAutosize(captions[index], true);
    p->setSize(l->getWidth() + 20, l->getHeight() + 10);
    point at(0, 0, 0);
    RENDERING::renderingContext* ctx = getRenderingContext();
    if (exists && ctx && ctx->getRenderer())
        ctx->getRenderer()->project((p0 + p1) * 0.5f, at);
    p->setPosition(at.x - p->getWidth() / 2, at.y - p->getHeight() / 2);
}

void gwSection2D::renderOverlay()
{
    if (!container || !container->sectionMain)
        return;
    RENDERING::renderingContext* ctx = getRenderingContext();
    gwSectionMain* main = container->sectionMain;
    sectionData& section = container->section;
    if (main->showGrid && main->showGrid->checked.cV())
        section.workMesh1.render(ctx);
    else
        // The measuring line picks on the square, drawn or not.
        section.workMesh1.updateRenderMatrix(ctx);
    for (auto& outline : section.contourMeshes)
        outline.draw(ctx);
    if (overbiteOverjetMode.cV()) {
        for (auto& m : overjetMeshes)
            m.draw(ctx);
        // The ends are read back from the mesh's first two vertices; a cleared mesh has fewer and
        // counts as no segment.
        const auto segmentOf = [](MESH::EDITING::editMeshNode& m, point& a, point& b) {
            if (m.vn() < 2)
                return false;
            a = m.vPos(0);
            b = m.vPos(1);
            return true;
        };
        point a, b;
        bool exists = segmentOf(overbiteMeshes[2], a, b);
        placeValue(PANEL_OVERBITE, exists, a, b);
        exists = segmentOf(overjetMeshes[2], a, b);
        placeValue(PANEL_OVERJET, exists, a, b);
    }
    measureModifier.render(ctx);
    // Checked on every draw, so the length hides with a single point and also while a third one is
    // held, until snapPointToSection cuts the line back.
    const bool twoPoints = measure.controlPoints.size() == 2;
    if (valuePanels[PANEL_LENGTH]) {
        valuePanels[PANEL_LENGTH]->visible = twoPoints;
        if (twoPoints)
            placeValue(PANEL_LENGTH, true, measure.controlPoints[0].position, measure.controlPoints[1].position);
    }
}
