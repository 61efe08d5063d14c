/*
 * Shows one or more meshes in a small window with a trackball camera and a toolbar that fades
 * while the mouse is elsewhere. initScene builds the scene and camera, then the toolbar; the load
 * methods empty the window and refill models and modelNames, the two lists other code reads to see
 * what is loaded. Toolbar clicks and keys end in the same few methods, which change the camera or
 * the display settings of the models present. The load-models variant adds a text label that
 * stands in for a missing model.
 */
#include "app/frame/gwPreview.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/viewPresets.h"
#include "app/frame/viewScene.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace VYR;
using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using MESH::EDITING::editMeshNode;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

namespace {

// Toolbar ids in TOOLBAR_ITEM order, then the separators.
constexpr const char* itemIds[gwPreview::ITEM_COUNT]
    = {"gwPreviewMagnifyIn", "gwPreviewMagnifyOut", "gwPreviewTrackballHideShow", "gwPreviewTrackballReset",
        "gwPreviewParallelProj", "gwPreviewPerspProj", "gwPreviewMeshShadingSmooth", "gwPreviewMeshShadingFlat",
        "gwPreviewRenderFlagsShowFaces", "gwPreviewRenderFlagsShowEdge", "gwPreviewRenderFlagsShowPoints"};
constexpr const char* separatorIds[4]
    = {"gwPreviewseparator11", "gwPreviewseparator12", "gwPreviewseparator16", "gwPreviewseparator22"};
// Tooltip texts in TOOLBAR_ITEM order.
constexpr int tooltipTexts[gwPreview::ITEM_COUNT] = {29, 30, 32, 31, 22, 23, 25, 24, 26, 27, 28};

// Windows virtual-key codes, compared with event->key or used as an index into the input context's
// keys. Letter keys have the code of their capital letter, which is why onKeyUp can compare with
// 'E' or 'Z'.
constexpr int KEY_CONTROL = 17, KEY_PAGE_UP = 0x21, KEY_PAGE_DOWN = 0x22;

// Reads back the number loadGui stored in the clicked item. Without an event or widget it yields
// 0, which the handlers take as parallel projection, magnify in, flat shading or the faces flag.
int clickedItemValue(const SYSTEM::INPUT::inputEvent* event)
{
    return event && event->widget ? static_cast<int>(event->widget->value.cV()) : 0;
}

// These wrappers give the readers one signature, so that loadOne and readerFor can pass them
// around as plain function pointers.
bool readStl(editMeshNode& node, const std::string& file) { return node.readStlFromFile(file, true, nullptr); }
bool readPly(editMeshNode& node, const std::string& file) { return node.readPlyFromFile(file, nullptr); }
bool readEm2(editMeshNode& node, const std::string& file) { return node.readEm2FromFile(file, nullptr); }

// The reader for a file's upper-cased extension; null for any other.
bool (*readerFor(const std::string& file))(editMeshNode&, const std::string&)
{
    // The dot must come after the last slash: in "a.b/scan" the dot belongs to the folder, so the
    // file has no extension and no reader.
    const size_t dot = file.find_last_of('.');
    const size_t slash = file.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    std::string ext = file.substr(dot);
    // The unsigned char parameter matters, because toupper is undefined for negative values, which
    // plain char can hold for non-ASCII letters.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    if (ext == ".STL")
        return &readStl;
    // ".TMP" and ".M" files go to the PLY reader too.
    if (ext == ".PLY" || ext == ".TMP" || ext == ".M")
        return &readPly;
    if (ext == ".EM2")
        return &readEm2;
    return nullptr;
}

} // namespace

// The name is the prefix loadGui puts before each toolbar id, so several previews in one GUI need
// different names to find their own widgets.
gwPreview::gwPreview(SYSTEM::winBase* owner, const std::string& name) : gWinInterface(nullptr, owner), name(name) { }

// The key callback is removed only if loadGui got as far as registering it. Inside a destructor
// the call to clear runs gwPreview's own version, never that of a derived class.
gwPreview::~gwPreview()
{
    if (keysRegistered) {
        auto keys = inputEventDelegate::fromMethod<&gwPreview::onKeyUp>(this);
        unRegisterInputEventCallBack(SYSTEM::INPUT::KEY_UP, keys);
    }
    clear();
}

// Returns false without a rendering context, before anything is created. The camera node has to
// exist before buildViewScene, which receives it, and the toolbar is loaded before the camera is
// configured, so a failed loadGui leaves the camera without its limits and start view.
bool gwPreview::initScene()
{
    renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    applicationSettings* settings = application ? application->settings : nullptr;
    camera = sceneController.addTrackballNode("cam");
    viewSceneNodes nodes = buildViewScene(*this, context, settings, camera);
    // The background pass writes no depth.
    nodes.z0->set(false, zbufferstate::LEQUAL, false, true);

    showOnlyClientArea(true);
    if (!loadGui())
        return false;
    if (camera) {
        camera->reset();
        camera->trackballRadius = 0.8f;
        camera->rotateWith(0);
        camera->panWith(2);
        camera->minScaleFactor = 0.1f;
        camera->maxScaleFactor = 560.0f;
        // Follows the application setting instead of a value of its own, so the toolbar button has
        // only to change the setting, and previews sharing the settings change together.
        if (settings)
            camera->manipulatorVisible.connect(&settings->trackballVisible, true);
        camera->manipulatorColor = CORE::color(0, 255, 0, 255);
        camera->setScaleFactor(PRESET_SCALE);
    }
    // Runs after the general setup because it adds the start view to the plain reset; the preview
    // then opens in parallel projection.
    resetCamera();
    setProjection(false);
    fadeToolbar();
    return true;
}

void gwPreview::resetCamera()
{
    if (!camera)
        return;
    camera->reset();
    // The eye stands 3 units from the origin on the negative x axis and looks along positive x,
    // with y up.
    camera->initViewMatrix(matrix4f::getLookAtLH(point3f(-3, 0, 0), point3f(0, 0, 0), point3f(0, 1, 0)));
    camera->resetTranslationVector();
    camera->setScaleFactor(PRESET_SCALE);
}

// tooltipTexts and items share the TOOLBAR_ITEM order, so index i picks matching entries. The null
// checks let this run before loadGui has found the toolbar.
void gwPreview::applyLanguage()
{
    if (application)
        for (int i = 0; i < ITEM_COUNT; ++i)
            if (items[i])
                items[i]->setToolTip(application->getText(tooltipTexts[i]));
    if (toolbar) {
        toolbar->setColorNormal(CORE::color(0, 0, 0, FADED_ALPHA));
        toolbar->autosize();
        toolbar->refresh();
    }
    fadeToolbar();
}

// A missing or disabled root skips the work but still reports success.
bool gwPreview::update()
{
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->update(getRenderingContext(), getUpdateContext());
    return true;
}

void gwPreview::render()
{
    // Applies the current mode again on every frame, without switching it.
    setProjection(isPerspective());
    // The fit is computed from one box around all models, so the parts of a scan keep their size
    // and position relative to each other. It is redone each frame and therefore follows any load
    // or clear without further calls.
    MESH::meshInterface::box all;
    for (editMeshNode& model : models)
        all.add(model.computedBoundingBoxRef(false));
    if (modelTransform)
        modelTransform->world() = fitTransform(all, 0.5f);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwPreview::reset()
{
    clear();
    if (camera) {
        camera->reset();
        camera->setScaleFactor(PRESET_SCALE);
    }
}

// Value 1 belongs to the perspective item and 0 to the parallel one.
void gwPreview::onProjectionClick(const inputEvent* event) { setProjection(clickedItemValue(event) != 0); }

// Value 1 belongs to the magnify-out item, so true steps outwards; onKeyUp uses the same meaning.
void gwPreview::onMagnifyClick(const inputEvent* event) { magnifyStep(clickedItemValue(event) != 0); }

void gwPreview::onResetViewClick(const inputEvent*) { resetView(); }

// Needs the toolbar and all of its items, since the code below uses them unchecked; separators may
// be missing. Callbacks are registered after the checks, so a failed load leaves none behind.
bool gwPreview::loadGui()
{
    GUI::guiController* gui = getController();
    if (!gui || !gui->openFromResource("winPreview.aui", "aui", this, name, true))
        return false;
    toolbar = gui->getWidgetgroup(name + "gwPreviewToolbar");
    for (int i = 0; i < ITEM_COUNT; ++i)
        items[i] = gui->getItem(name + itemIds[i]);
    for (int i = 0; i < 4; ++i)
        separators[i] = gui->getSeparator(name + separatorIds[i]);
    if (!toolbar || std::find(std::begin(items), std::end(items), nullptr) != std::end(items))
        return false;
    toolbar->gradient = 45;
    gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    toolbar->setColorNormal(CORE::color(0, 0, 0, FADED_ALPHA));
    for (GUI::item* it : items)
        it->setRedirect(toolbar);
    for (GUI::separator* s : separators)
        if (s)
            s->setRedirect(toolbar);
    auto enter = inputEventDelegate::fromMethod<&gwPreview::showToolbar>(this);
    auto leave = inputEventDelegate::fromMethod<&gwPreview::fadeToolbar>(this);
    toolbar->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE_ENTER, enter);
    toolbar->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE_LEAVE, leave);

    // The numbers the click handlers read through clickedItemValue, letting two or three items
    // share one handler. The trackball items are absent because their handlers ignore the event.
    const struct {
        TOOLBAR_ITEM item;
        int value;
    } values[] = {{PARALLEL_PROJ, 0}, {PERSPECT_PROJ, 1}, {MAGNIFY_IN, 0}, {MAGNIFY_OUT, 1}, {SHADING_SMOOTH, 1},
        {SHADING_FLAT, 0}, {SHOW_FACES, 0}, {SHOW_EDGES, 1}, {SHOW_POINTS, 2}};
    for (const auto& v : values)
        items[v.item]->value = static_cast<float>(v.value);
    auto projection = inputEventDelegate::fromMethod<&gwPreview::onProjectionClick>(this);
    auto magnify = inputEventDelegate::fromMethod<&gwPreview::onMagnifyClick>(this);
    auto resetView = inputEventDelegate::fromMethod<&gwPreview::onResetViewClick>(this);
    auto trackball = inputEventDelegate::fromMethod<&gwPreview::onTrackballHideShowClick>(this);
    auto shading = inputEventDelegate::fromMethod<&gwPreview::onShadingClick>(this);
    auto flags = inputEventDelegate::fromMethod<&gwPreview::onRenderFlagClick>(this);
    const SYSTEM::INPUT::EVENT_TYPE click = SYSTEM::INPUT::MOUSE_LEFT_CLICK;
    items[PARALLEL_PROJ]->registerInputEventCallBack(click, projection);
    items[PERSPECT_PROJ]->registerInputEventCallBack(click, projection);
    items[MAGNIFY_IN]->registerInputEventCallBack(click, magnify);
    items[MAGNIFY_OUT]->registerInputEventCallBack(click, magnify);
    items[TRACKBALL_RESET]->registerInputEventCallBack(click, resetView);
    items[TRACKBALL_HIDE_SHOW]->registerInputEventCallBack(click, trackball);
    items[SHADING_SMOOTH]->registerInputEventCallBack(click, shading);
    items[SHADING_FLAT]->registerInputEventCallBack(click, shading);
    for (TOOLBAR_ITEM f : {SHOW_FACES, SHOW_EDGES, SHOW_POINTS})
        items[f]->registerInputEventCallBack(click, flags);
    auto keys = inputEventDelegate::fromMethod<&gwPreview::onKeyUp>(this);
    registerInputEventCallBack(SYSTEM::INPUT::KEY_UP, keys);
    // Tells the destructor that there is a key callback to remove.
    keysRegistered = true;

    fadeToolbar();
    applyLanguage();
    return true;
}

// The models are drawn here, while render prepares the transform and passes on the scene graph.
void gwPreview::renderOverlay()
{
    for (editMeshNode& model : models)
        model.render(getRenderingContext());
}

// Empties both lists together, so that no name outlives its model. Pointers and references to the
// models, such as those onNext hands out, are invalid afterwards.
void gwPreview::clear()
{
    for (editMeshNode& model : models)
        model.clear();
    models.clear();
    modelNames.clear();
}

editMeshNode& gwPreview::newModel()
{
    models.emplace_back();
    return models.back();
}

// Gives a model the window's renderer, or null without a context, and the application's material.
// It also sets smooth shading with faces only, so display choices made for earlier models do not
// carry over to a new one.
void gwPreview::prepare(editMeshNode& model)
{
    renderingContext* context = getRenderingContext();
    model.setRender(context ? context->getRenderer() : nullptr);
    if (application)
        application->applyModelMaterial(&model);
    model.surfaceDisplayMode = MESH::meshInterface::MESH_SHADING_SMOOTH;
    SYSTEM::flags<int> faces;
    faces.setFlag(MESH::meshInterface::RENDER_FACES);
    model.renderFlags = faces;
}

// Replaces the content with one copied model and reports success even for a null node, which
// leaves a single empty model.
bool gwPreview::setModelCopy(editMeshNode* node)
{
    clear();
    editMeshNode& model = newModel();
    if (node) {
        model = *node;
        model.setTransformMatrix(node->getTransformMatrix());
    }
    // Comes after the assignment, so that the renderer, material and display settings of this
    // window are the ones that remain.
    prepare(model);
    // An empty name keeps the list as long as models and marks a model that has no file;
    // gwLoadModelsForm::onNext tests for it.
    modelNames.emplace_back();
    return true;
}

// Replaces the content with a single file. The old models are gone even if reading fails, and
// since the name is recorded only on success, an empty modelNames then shows that nothing was
// loaded.
bool gwPreview::loadOne(const std::string& file, bool (*reader)(editMeshNode&, const std::string&))
{
    clear();
    editMeshNode& model = newModel();
    prepare(model);
    const bool loaded = reader(model, file);
    if (loaded)
        modelNames.push_back(file);
    return loaded;
}

bool gwPreview::loadStl(const std::string& file) { return loadOne(file, &readStl); }

bool gwPreview::loadPly(const std::string& file) { return loadOne(file, &readPly); }

bool gwPreview::loadEm2(const std::string& file) { return loadOne(file, &readEm2); }

// Loads the files as separate models and carries on after a failure, so the remaining files are
// still read. The result is true only if there was at least one file and each was read.
bool gwPreview::loadModelFiles(const std::vector<std::string>& files)
{
    clear();
    bool all = !files.empty();
    for (const std::string& file : files) {
        editMeshNode& model = newModel();
        // Recorded before reading and whatever the outcome, so that name i always belongs to model
        // i.
        modelNames.push_back(file);
        prepare(model);
        auto reader = readerFor(file);
        if (!reader || !reader(model, file))
            all = false;
        // prepare applied the material before the read; repeating it afterwards makes the
        // application's material the last one set.
        if (application)
            application->applyModelMaterial(&model);
    }
    return all;
}

// Just the icons and separators take the given alpha; the toolbar background stays at FADED_ALPHA
// in both states.
void gwPreview::setToolbarAlpha(unsigned char alpha)
{
    if (toolbar)
        toolbar->setColorNormal(CORE::color(0, 0, 0, FADED_ALPHA));
    const CORE::color icon(255, 255, 255, alpha);
    for (GUI::item* it : items)
        if (it)
            it->setIconColorNormal(icon);
    for (GUI::separator* s : separators)
        if (s)
            s->setColorNormal(icon);
}

void gwPreview::showToolbar(const inputEvent*) { setToolbarAlpha(255); }

void gwPreview::fadeToolbar(const inputEvent*) { setToolbarAlpha(FADED_ALPHA); }

// Changes the setting, not the camera: manipulatorVisible was connected to it in initScene and
// follows.
void gwPreview::onTrackballHideShowClick(const inputEvent*)
{
    if (application && application->settings)
        application->settings->trackballVisible = !application->settings->trackballVisible.cV();
}

void gwPreview::onShadingClick(const inputEvent* event) { setShading(clickedItemValue(event)); }

void gwPreview::onRenderFlagClick(const inputEvent* event)
{
    switch (clickedItemValue(event)) {
    case 1:
        toggleRenderFlag(MESH::meshInterface::RENDER_EDGES);
        break;
    case 2:
        toggleRenderFlag(MESH::meshInterface::RENDER_POINTS);
        break;
    default:
        toggleRenderFlag(MESH::meshInterface::RENDER_FACES);
        break;
    }
}

// Takes 1 for smooth and 0 for flat. It reaches the models present now; those loaded later start
// smooth through prepare.
void gwPreview::setShading(int mode)
{
    for (editMeshNode& model : models)
        model.surfaceDisplayMode = static_cast<unsigned long>(mode);
}

// Flips one flag per model but does not let a model vanish: with only edges shown, switching edges
// off turns faces on, and switching faces off when they are alone leaves them on.
void gwPreview::toggleRenderFlag(int bit)
{
    const int shown
        = MESH::meshInterface::RENDER_FACES | MESH::meshInterface::RENDER_EDGES | MESH::meshInterface::RENDER_POINTS;
    for (editMeshNode& model : models) {
        SYSTEM::flags<int> f = model.renderFlags.cV();
        // Works on a copy, so the field is written once with the final flags and does not pass
        // through a state with nothing shown.
        f.setFlag(bit, !f.isFlagSet(bit));
        if ((f.getMask() & shown) == 0)
            f.setFlag(MESH::meshInterface::RENDER_FACES);
        model.renderFlags = f;
    }
}

void gwPreview::onKeyUp(const inputEvent* event)
{
    if (!event)
        return;
    // A key works only while its toolbar item exists and is enabled, so disabling an item also
    // disables its shortcut.
    auto enabled = [this](TOOLBAR_ITEM i) { return items[i] && items[i]->enabled.cV(); };
    switch (event->key) {
    // Page Up matches the magnify-out button and Page Down the magnify-in one.
    case KEY_PAGE_UP:
        if (enabled(MAGNIFY_OUT))
            magnifyStep(true);
        break;
    case KEY_PAGE_DOWN:
        if (enabled(MAGNIFY_IN))
            magnifyStep(false);
        break;
    case 'E':
        if (enabled(SHOW_EDGES))
            toggleRenderFlag(MESH::meshInterface::RENDER_EDGES);
        break;
    case 'F':
        if (enabled(SHADING_FLAT))
            setShading(0);
        break;
    case 'O':
        if (enabled(PARALLEL_PROJ))
            setProjection(false);
        break;
    case 'P':
        if (enabled(PERSPECT_PROJ))
            setProjection(true);
        break;
    case 'R':
        if (enabled(TRACKBALL_RESET))
            resetView();
        break;
    case 'S':
        if (enabled(SHADING_SMOOTH))
            setShading(1);
        break;
    case 'V':
        if (enabled(SHOW_POINTS))
            toggleRenderFlag(MESH::meshInterface::RENDER_POINTS);
        break;
    case 'Y':
    case 'Z': {
        SYSTEM::INPUT::inputContext* input = getInputContext();
        // Ctrl has to be still down when the letter is released, because this handler runs on key
        // up. Undo and redo have no toolbar item, so no enabled state is asked for.
        if (input && input->keys[KEY_CONTROL].cV()) {
            if (event->key == 'Y')
                redo();
            else
                undo();
        }
        break;
    }
    default:
        break;
    }
}

// --- the load-models form's preview --------------------------------------------

bool gwLoadModelPreview::loadGui()
{
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    // Created before the base class loads the toolbar, and left without text:
    // gwLoadModelsForm::applyLanguage supplies the caption for the slot.
    placeholder = gui->addLabel(this);
    placeholder->setRedirect(this);
    placeholder->setCaption("", "ID_FONT_LM", "Arial", 24, true, false, true);
    GUI::layout& l = placeholder->getLayout();
    l.setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
    l.setHorizontalAlignment(GUI::layout::H_CENTER, 0, false);
    l.setHeightSizeLayout(GUI::layout::HT_HALF, 0, false);
    l.setVerticalAlignment(GUI::layout::V_CENTER, 0, false);
    return gwPreview::loadGui();
}

void gwLoadModelPreview::applyLanguage()
{
    gwPreview::applyLanguage();
    fadeToolbar();
}

// The label comes back whenever the models go. It is null until loadGui has run, hence the check.
void gwLoadModelPreview::clear()
{
    gwPreview::clear();
    if (placeholder)
        placeholder->visible = true;
}

// Sets the label either way, so a failed load after a good one shows it again, and returns its
// argument so the overrides can pass the result straight on.
bool gwLoadModelPreview::showPlaceholderUnless(bool loaded)
{
    if (placeholder)
        placeholder->visible = !loaded;
    return loaded;
}

bool gwLoadModelPreview::setModelCopy(editMeshNode* node)
{
    return showPlaceholderUnless(gwPreview::setModelCopy(node));
}

bool gwLoadModelPreview::loadStl(const std::string& file) { return showPlaceholderUnless(gwPreview::loadStl(file)); }

// The label disappears only if every file was read; an empty list keeps it in view.
bool gwLoadModelPreview::loadModelFiles(const std::vector<std::string>& files)
{
    return showPlaceholderUnless(gwPreview::loadModelFiles(files));
}

bool gwLoadModelPreview::loadPly(const std::string& file) { return showPlaceholderUnless(gwPreview::loadPly(file)); }
