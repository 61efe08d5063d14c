/*
 * Runs the settings window: the user edits copies of the background colours, the model material,
 * the crown numeration and the language, and the copies reach applicationSettings when OK is
 * clicked. takeSettings has to fill the colour and material copies before initScene, because
 * loadGui ends by painting the swatches and the preview from them. After that, a click changes a
 * copy and refreshPreview passes it on to the swatches and to the preview, a small scene with a
 * turning sphere and cylinder over a gradient. The window acts as a modal one: placeNear disables
 * the owner window and windowIsClosing gives control back to it.
 */
#include "app/frame/winSettings.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/viewScene.h"
#include "app/frame/winLanguage.h"
#include "engine/storages/meshStorage.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/system/updateContext.h"
#include "platform/dialog/dialog.h"
#include "platform/window/window.h"

using namespace VYR;
using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using GUI::layout;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;
using point4f = MATH::point4<float>;

namespace {

constexpr int SETTINGS_ICON = 1000;
// Used in three places: the upper corners of the preview's first gradient, the clear colour of the
// settings window's own target, and the top background colour that the restore item brings back.
const CORE::color defaultTop(179, 209, 237, 255);
const CORE::color white(255, 255, 255, 255);

// The quad of the gradient: top-left, bottom-left, bottom-right, top-right.
const point4f quadCorners[4] = {{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}};

// Stretches a widget over its parent, centred. The 0 beside W_FILL and HT_FILL is an amount added
// to the filled size; loadGui passes a negative one for the tabs to leave a strip free.
void fill(GUI::widget* w)
{
    layout& l = w->getLayout();
    l.setWidthSizeLayout(layout::W_FILL, 0, false);
    l.setHeightSizeLayout(layout::HT_FILL, 0, false);
    l.setHorizontalAlignment(layout::H_CENTER, 0, false);
    l.setVerticalAlignment(layout::V_CENTER, 0, false);
}

// A shape drawn smooth, faces only.
template <class MAKE> void buildShape(MESH::EDITING::editMeshNode& node, renderer* r, MAKE make)
{
    node.setRender(r);
    make(node);
    node.surfaceDisplayMode = MESH::meshInterface::MESH_SHADING_SMOOTH;
    node.renderFlags = SYSTEM::flags<int>(MESH::meshInterface::RENDER_FACES);
}

} // namespace

// --- the preview ------------------------------------------------------------------

winSettingsPreview::winSettingsPreview(SYSTEM::winBase* owner)
    : window(owner)
    , sceneController(static_cast<SYSTEM::winBase*>(this))
{
}

winSettingsPreview::~winSettingsPreview()
{
    // The scene graph goes first: its target was connected to the raw pointer of noTexture, so
    // freeing noTexture earlier would leave the graph with a dangling node.
    sceneController.discard();
    noTexture.reset();
}

// Builds the preview's scene: a following target holding the view scene, whose model node calls
// back into this class. Fails when the context has no mesh storage or the gradient quad can't be
// loaded; nothing else has been set up by then.
bool winSettingsPreview::initScene()
{
    renderingContext* context = getRenderingContext();
    CORE::meshStorage* meshes = context ? context->getMeshStorage() : nullptr;
    // One colour per corner in the order of quadCorners, so entries 0 and 3 are the top edge and 1
    // and 2 the bottom edge. The quad is stored as "bk", the key by which setLook finds it again.
    const CORE::color colours[4] = {defaultTop, white, white, defaultTop};
    if (!meshes
        || !meshes->loadQuad(vertexDeclaration::VC_POS3F | vertexDeclaration::VC_COL4B, "bk", quadCorners, colours))
        return false;
    SG::sgController& scene = sceneController;
    auto* target = addFollowingTarget(scene, context, CORE::color(0, 0, 0, 255));
    camera = scene.addCameraStateNode("cam");
    applicationSettings* settings = application ? application->settings : nullptr;
    // The two shapes are members, not graph nodes. This delegate draws them when the graph renders
    // modelRoot, so they take the transform and states set up above that node.
    modelRoot.renderDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&winSettingsPreview::updatePreviewNode>(this));
    const viewSceneNodes nodes = buildViewScene(scene, context, settings, camera, modelRoot);
    // Kept because draw writes a new world matrix into this node for each frame; until it is set,
    // draw returns early.
    transform = nodes.transform;
    nodes.viewport->connect(target, true);
    scene.setRoot(target);
    // The GUI leaves its skin bound: the scene starts without a texture.
    noTexture = std::make_unique<INSTANCING::textureInstance>(context->getTextureStorage());
    noTexture->enabled = false;
    target->connect(noTexture.get(), true);

    showOnlyClientArea(true);
    // The scene shows through the client area.
    setDesktopColorNormal(CORE::color(0, 0, 0, 0));
    // The eye sits 0.85 from the origin and the view matrix stays fixed; the motion comes from the
    // model's matrix in draw.
    camera->initViewMatrix(matrix4f::getLookAtLH(point3f(0, 0, 0.85f), point3f(0, 0, 0), point3f(0, 1, 0)));
    renderer* r = context->getRenderer();
    buildShape(previewSphere, r, [](MESH::EDITING::editMeshNode& m) { m.makeSphere(64, 64); });
    buildShape(previewCylinder, r, [](MESH::EDITING::editMeshNode& m) { m.makeCylinder(64, 64, 0, 1, 0); });
    return true;
}

// Shows new colours and a new material. The quad's mesh is emptied and rebuilt in place, so
// whatever shares the "bk" resource sees the new gradient without being connected again. While the
// quad doesn't exist yet, the materials are still taken over.
void winSettingsPreview::setLook(const CORE::color& top, const CORE::color& bottom, const materialstate& material)
{
    renderingContext* context = getRenderingContext();
    CORE::meshStorage* meshes = context ? context->getMeshStorage() : nullptr;
    if (meshes && meshes->isValid("bk")) {
        MESH::mesh* quad = meshes->getEntry("bk")->getSharedResource().get();
        const CORE::color colours[4] = {top, bottom, bottom, top};
        // The old corners are dropped first; makeQuad then fills the same mesh object instead of a
        // new one.
        quad->discard();
        quad->makeQuad(quadCorners, colours);
    }
    previewSphere.meshMaterial = material;
    previewCylinder.meshMaterial = material;
}

// Prepares one frame: projection, rotation and the model's matrix. The shapes themselves are drawn
// later, through updatePreviewNode. Does nothing until initScene has supplied the camera and the
// transform.
void winSettingsPreview::draw()
{
    renderingContext* context = getRenderingContext();
    if (!context || !camera || !transform)
        return;
    const int width = context->width.cV(), height = context->height.cV();
    // A widget laid out with height 0 gets the aspect 1 instead of a division by zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    camera->initProjectionMatrix(matrix4f::getPerspectiveLHDeg(45.0f, aspect, 0.01f, 20.0f));
    const SYSTEM::updateContext* clock = getUpdateContext();
    // The clock's total divided by 1000 is used directly as an angle in radians: a total of 3000
    // gives 3 rad, and a full turn takes about 6283 clock units. Taking the angle from the total
    // time keeps the speed independent of the frame rate.
    const float seconds = clock ? static_cast<float>(clock->totalTime.cV()) / 1000.0f : 0.0f;
    previewRotation = matrix4f::getRotateRad(seconds, point3f(0, 0, -1));
    // One box around both shapes, so they are scaled together and keep their relative sizes.
    MATH::axisAlignedBox3<float> box;
    box.add(previewSphere.computedBoundingBoxRef(false));
    box.add(previewCylinder.computedBoundingBoxRef(false));
    float d = (box.maximum - box.minimum).length();
    // Written as a negated test so that a NaN length is caught as well as 0; either would spoil
    // the division by d below.
    if (!(d > 0))
        d = 1.0f;
    const point3f centre = (box.minimum + box.maximum) * 0.5f;
    // The factor 0.6 / d brings the box's diagonal to 0.6 whatever size the shapes have: a
    // diagonal of 3 gives the factor 0.2. The minus sign on x mirrors the model left to right. The
    // fixed 30 degree tilt shows the shapes at an angle.
    transform->world() = previewRotation * matrix4f::getRotateDeg(30.0f, point3f(1, 0, 0))
        * matrix4f::getTranslate(-centre) * matrix4f::getScale(-0.6f / d, 0.6f / d, 0.6f / d);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV() && noTexture)
        noTexture->render(context);
    // Asking for the next frame from within this one keeps the rotation going. With the host
    // window hidden no request is made, so the preview doesn't keep rendering unseen.
    SYSTEM::winBase* host = getWindow();
    if (host && host->getWindowShowMode() != SYSTEM::winBase::WINDOW_SHOW_HIDDEN)
        refresh();
}

// Called through modelRoot's render delegate while the scene is being drawn, not from draw.
void winSettingsPreview::updatePreviewNode()
{
    renderingContext* context = getRenderingContext();
    previewSphere.render(context);
    previewCylinder.render(context);
}

// --- the window -------------------------------------------------------------------

winSettings::winSettings(applicationInterface* app, const SYSTEM::sharedPointer<SYSTEM::delegate>& closing)
    : winMainInterface("")
{
    // Stored before anything else because the caption, the texts, the settings and the main window
    // are all reached through it; the other methods accept a null one.
    application = app;
    setHIcon(plat::window::loadIconResource(SETTINGS_ICON));
    setOnClose(closing);
    showButtonMinimized(false);
    showButtonRestore(false);
    setResizable(false);
    updateStyle();
    setSize(WIDTH, HEIGHT);
}

winSettings::~winSettings() = default;

// Fills the editing copies from the settings and sets the values that the restore items go back
// to. Without settings only the two default background colours are set and the editing copies stay
// as they were.
void winSettings::takeSettings()
{
    defaultBackground0 = defaultTop;
    defaultBackground1 = white;
    applicationSettings* settings = application ? application->settings : nullptr;
    if (!settings)
        return;
    // defaultMaterial, handed over here, is what onDefaultClick later puts back for the model.
    settings->setDefaultMaterial(defaultMaterial);
    editBackground0 = settings->backgroundColor0;
    editBackground1 = settings->backgroundColor1;
    editMaterial = settings->modelMaterial;
}

// Sets up the target, then the widgets, and shows the window last, so a missing resource ends in
// false before anything appears on the screen or the owner is disabled.
bool winSettings::initScene()
{
    // A provisional caption: applyLanguage, called from loadGui, replaces it with the text of the
    // current language.
    setCaption(application ? application->title : std::string());
    renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    sceneController.setRoot(addFollowingTarget(sceneController, context, defaultTop));
    if (!loadGui())
        return false;
    getGui()->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    // Needs the widgets from loadGui, since it also checks the language button. Without a main
    // window the window's own rectangle serves as the place to centre on.
    if (main)
        placeNear(main->getPositionX(), main->getPositionY(), main->getWidth(), main->getHeight());
    else
        placeNear(getPositionX(), getPositionY(), getWidth(), getHeight());
    return true;
}

// Loads the layout, looks up its widgets by id, arranges them into three tab pages, adds the
// preview and connects the clicks. Returns false when a resource or one of the tested widgets is
// missing; the members found up to then keep their pointers.
bool winSettings::loadGui()
{
    GUI::guiController* gui = getGui();
    renderingContext* context = getRenderingContext();
    if (!gui || !context || !context->getTextureStorage()
        || !context->getTextureStorage()->loadTextureResourceFromResourceFileZip(
            "winSettingsRes.zip", "zip", "winSettings.arc"))
        return false;
    if (!gui->openFromResource("winSettings.aui", "aui", nullptr, "", true))
        return false;
    mainPanel = gui->addPanel(nullptr);
    commandGroup = gui->getWidgetgroup("gWidgetgroupCommand");
    okItem = gui->getItem("gOK");
    cancelItem = gui->getItem("gCancel");
    colorPanel = gui->getPanel("gPanelColor");
    previewBox = gui->getPicturebox("gPictureboxColorPreview");
    colorGroup = gui->getWidgetgroup("gWidgetgroupColor");
    // The index 0, 1, 2 means upper background, lower background and model in all four colour
    // arrays. Ids are put together from it, such as "gPanelColorBk0" for the first swatch, while
    // the restore items count from 1: index 0 is "gColorItemDefault1".
    const char* rows[3] = {"Bk0", "Bk1", "Model"};
    for (int i = 0; i < 3; ++i) {
        colorRows[i] = gui->getWidgetgroup(std::string("gWidgetgroupColor") + rows[i]);
        swatches[i] = gui->getPanel(std::string("gPanelColor") + rows[i]);
        colorLabels[i] = gui->getLabel(std::string("gLabelColor") + rows[i]);
        defaultItems[i] = gui->getItem("gColorItemDefault" + std::to_string(i + 1));
    }
    numerationPanel = gui->getPanel("gPanelNumeration");
    numerationGroup = gui->getWidgetgroup("gWidgetgroupNumeration");
    numeration0 = gui->getRadiobutton("gRadiobuttonNum0");
    numeration1 = gui->getRadiobutton("gRadiobuttonNum1");
    languagePanel = gui->getPanel("gPanelLang");
    languageGroup = gui->getWidgetgroup("gWidgetgroupLang");
    // This order fixes the index of languageButtons: 0 English, 1 Spanish, 2 Italian. It differs
    // from the language codes in the settings, so placeNear and onOk translate between the two.
    const char* languages[3][2] = {{"Eng", "Eng"}, {"Es", "Es"}, {"Ita", "Ita"}};
    for (int i = 0; i < 3; ++i) {
        languageRows[i] = gui->getWidgetgroup(std::string("gWidgetgroup") + languages[i][0]);
        languageButtons[i] = gui->getRadiobutton(std::string("gRadiobutton") + languages[i][1]);
    }
    // The code below uses these widgets without testing them again, so a layout that lacks one has
    // to end here.
    for (GUI::widget* w : std::initializer_list<GUI::widget*>{commandGroup, okItem, cancelItem, colorPanel, previewBox,
             colorGroup, numerationPanel, numerationGroup, numeration0, numeration1, languagePanel, languageGroup})
        if (!w)
            return false;
    for (int i = 0; i < 3; ++i)
        if (!colorRows[i] || !swatches[i] || !colorLabels[i] || !defaultItems[i] || !languageRows[i]
            || !languageButtons[i])
            return false;

    const auto none = GUI::WIDGET_SHADOW(3);
    for (GUI::widget* w : {static_cast<GUI::widget*>(colorRows[0]), static_cast<GUI::widget*>(colorRows[1]),
             static_cast<GUI::widget*>(colorRows[2]), static_cast<GUI::widget*>(colorGroup),
             static_cast<GUI::widget*>(commandGroup)})
        w->setShadow(none);
    // Must come before the tabs are laid out, because their height is derived from this group's
    // height.
    commandGroup->autosize();
    commandGroup->connect(mainPanel, true);
    commandGroup->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    commandGroup->getLayout().setVerticalAlignment(layout::V_BOTTOM, 0, false);
    mainPanel->setShadow(GUI::WIDGET_SHADOW(2));
    fill(mainPanel);
    mainPanel->gradient = 45;
    numerationGroup->setShadow(none);

    tabs = gui->addTab(nullptr);
    tabs->connect(mainPanel, true);
    layout& tl = tabs->getLayout();
    tl.setWidthSizeLayout(layout::W_FILL, 0, false);
    tl.setHorizontalAlignment(layout::H_CENTER, 0, false);
    // Leaves the bottom strip to the OK and Cancel items plus a gap of 10: with a command group 40
    // high, the tabs fill the panel less 50.
    tl.setHeightSizeLayout(layout::HT_FILL, -(commandGroup->getHeight() + 10), false);
    tl.setVerticalAlignment(layout::V_TOP, 0, false);
    const char* icons[3] = {"RES_COLOR16", "RES_123_16", "RES_WORLD_LANGUAGE16"};
    // Page order: colours, numeration, language. The caption numbers in applyLanguage follow the
    // same order.
    GUI::panel* pages[3] = {colorPanel, numerationPanel, languagePanel};
    for (unsigned i = 0; i < 3; ++i) {
        tabs->addTab("", icons[i], "", 16);
        tabs->addWidgetToTab(i, pages[i]);
        if (GUI::panel* page = tabs->getPanelTab(i)) {
            page->setShadow(none);
            page->gradient = 45;
        }
        pages[i]->setShadow(none);
        fill(pages[i]);
    }
    for (GUI::widget* w : {static_cast<GUI::widget*>(languageGroup), static_cast<GUI::widget*>(languageRows[0]),
             static_cast<GUI::widget*>(languageRows[1]), static_cast<GUI::widget*>(languageRows[2])})
        w->setShadow(none);
    // A starting state; placeNear replaces it with the language from the settings.
    languageButtons[0]->checked = true;
    languageButtons[1]->checked = false;
    languageButtons[2]->checked = false;

    auto* made = new winSettingsPreview(static_cast<SYSTEM::winBase*>(this));
    // Has to be set before the preview's initScene runs, which reads the settings through it.
    made->application = application;
    // The GUI takes ownership of the widget; the member preview is a plain pointer for later calls
    // and must not be deleted here.
    preview = static_cast<winSettingsPreview*>(gui->addWidget(std::unique_ptr<GUI::widget>(made), nullptr));
    if (!preview)
        return false;
    preview->connect(previewBox, true);
    fill(preview);
    gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);

    const SYSTEM::INPUT::EVENT_TYPE click = SYSTEM::INPUT::MOUSE_LEFT_CLICK;
    auto choose = inputEventDelegate::fromMethod<&winSettings::onChooseColor>(this);
    auto restore = inputEventDelegate::fromMethod<&winSettings::onDefaultClick>(this);
    auto ok = inputEventDelegate::fromMethod<&winSettings::onOk>(this);
    auto cancel = inputEventDelegate::fromMethod<&winSettings::onCancel>(this);
    auto radio = inputEventDelegate::fromMethod<&winSettings::onRadioSelect>(this);
    // The widgets of a row share one handler, which tells them apart by the event's widget.
    for (int i = 0; i < 3; ++i) {
        swatches[i]->registerInputEventCallBack(click, choose);
        defaultItems[i]->registerInputEventCallBack(click, restore);
        languageButtons[i]->registerInputEventCallBack(click, radio);
    }
    okItem->registerInputEventCallBack(click, ok);
    cancelItem->registerInputEventCallBack(click, cancel);
    tabs->value = 0.0f;
    tabs->currentTab = 0;

    // Both calls need the widgets that were looked up and created above, so they come at the end.
    applyLanguage();
    refreshPreview();
    // A nonzero numeration selects the second button and 0 or missing settings the first; onOk
    // stores it back as 0 or 1.
    const bool universal = application && application->settings && application->settings->crownNumeration.cV() != 0;
    (universal ? numeration1 : numeration0)->checked = true;
    return true;
}

// Puts the current language's texts on the widgets and fits their sizes to them. Can be called
// before loadGui, when okItem is still null, and then does nothing.
void winSettings::applyLanguage()
{
    if (!application || !okItem)
        return;
    auto text = [this](size_t i) { return application->getText(i); };
    setCaption(text(87));
    okItem->setToolTip("Ok");
    okItem->setCaption("", true);
    cancelItem->setCaption("", true);
    cancelItem->setToolTip(text(2));
    const int labels[3] = {72, 73, 74};
    for (int i = 0; i < 3; ++i) {
        colorLabels[i]->setCaptionAutosize(text(labels[i]), true);
        defaultItems[i]->setToolTip(text(TEXT_RESTORE_DEFAULT));
        // After the label, because the row's size depends on the caption's width, which changes
        // with the language.
        colorRows[i]->autosize();
    }
    numeration0->setCaptionAutosize(text(78), true);
    numeration1->setCaptionAutosize(text(79), true);
    // Text numbers by button index (English, Spanish, Italian), not by language code.
    const int languages[3] = {49, 50, 48};
    for (int i = 0; i < 3; ++i) {
        languageButtons[i]->setCaptionAutosize(text(languages[i]), true);
        languageButtons[i]->refresh();
        languageRows[i]->autosize();
    }
    const int pages[3] = {76, 77, 46};
    for (unsigned i = 0; i < 3; ++i)
        if (GUI::item* head = tabs->getItemTab(i))
            head->setCaptionAutosize(text(pages[i]), true);
    tabs->refresh();
}

// Checks the button of the stored language, disables the owner and shows the window centred on the
// given rectangle, normally the main window's.
void winSettings::placeNear(float x, float y, float w, float h)
{
    for (GUI::radiobutton* b : languageButtons)
        if (b)
            b->checked = false;
    // Without settings, or with a code outside 0 to 2, no button is checked. Example: code 1
    // (Italian) gives button 2.
    const int language = application && application->settings ? application->settings->language : -1;
    // The buttons are English, Spanish, Italian; the languages 0, 1, 2 are
    // English, Italian, Spanish.
    const int button = language == 0 ? 0 : language == 1 ? 2 : language == 2 ? 1 : -1;
    if (button >= 0 && languageButtons[button])
        languageButtons[button]->checked = true;
    // Keeps the user from working in the owner while the settings are open. It must be undone when
    // the window closes, or the owner would stay dead to input.
    if (ownerWindowHandle)
        plat::window::enableWindow(ownerWindowHandle, false);
    if (getHWnd())
        plat::window::setForegroundWindow(getHWnd());
    setSize(WIDTH, HEIGHT);
    const plat::win::POINT screen = plat::window::screenSize();
    int left = 0, top = 0;
    centreOnScreen(x, y, w, h, static_cast<int>(WIDTH), static_cast<int>(HEIGHT), screen.x, screen.y, left, top);
    setPosition(static_cast<float>(left), static_cast<float>(top));
    // Shown after size and position are set, so the window doesn't appear elsewhere first and then
    // jump.
    setWindowShowMode(WINDOW_SHOW_NORMAL);
}

// The counterpart of the disabling in placeNear. The flag passed in is left unchanged.
void winSettings::windowIsClosing(bool&) { returnToOwner(); }

// Carries the editing copies to the screen; called after each change of a colour. Before loadGui
// there are no swatches and it returns.
void winSettings::refreshPreview()
{
    if (!swatches[0])
        return;
    swatches[0]->setColorNormal(editBackground0.cV());
    swatches[1]->setColorNormal(editBackground1.cV());
    // The swatch stands for the whole material by its front diffuse colour; the preview gets the
    // complete material.
    swatches[2]->setColorNormal(editMaterial.frontDiffuse.cV());
    if (preview)
        preview->setLook(editBackground0.cV(), editBackground1.cV(), editMaterial);
}

// The colour dialog's custom colours, shared by all settings windows. Being static, they outlive
// the window and last until the program ends, and Cancel doesn't take them back.
std::array<std::uint32_t, 16>& winSettings::customColors()
{
    static std::array<std::uint32_t, 16> colours{};
    return colours;
}

// Lets the user pick a colour for the clicked swatch. The swatch's shown colour is the dialog's
// starting value, which is why refreshPreview must keep the swatches in step with the copies.
void winSettings::onChooseColor(const inputEvent* event)
{
    GUI::widget* swatch = event ? event->widget : nullptr;
    if (!swatch)
        return;
    // Blocks input to this window while the colour dialog is open. There is no return between here
    // and the enabling below, so the window is usable again whether or not a colour was chosen.
    if (getHWnd())
        plat::window::enableWindow(getHWnd(), false);
    plat::dialog::ColorRequest request;
    const CORE::color current = swatch->getColorNormal();
    // Packed with red in the lowest byte: 179, 209, 237 becomes 0xEDD1B3. Alpha has no place in
    // the request, so the colour read back below is given 255.
    request.color = static_cast<std::uint32_t>(current.r) | (static_cast<std::uint32_t>(current.g) << 8)
        | (static_cast<std::uint32_t>(current.b) << 16);
    request.custom = customColors();
    const bool chosen = plat::dialog::chooseColor(request);
    // Stored even when the dialog was cancelled, so custom colours defined there aren't lost.
    customColors() = request.custom;
    if (chosen) {
        const CORE::color c(static_cast<unsigned char>(request.color & 0xff),
            static_cast<unsigned char>((request.color >> 8) & 0xff),
            static_cast<unsigned char>((request.color >> 16) & 0xff), 255);
        // The backgrounds are plain colours, but the model's colour has to be worked into a
        // material, which the settings object does; without settings a choice for the model
        // changes nothing.
        if (swatch == swatches[0])
            editBackground0 = c;
        else if (swatch == swatches[1])
            editBackground1 = c;
        else if (swatch == swatches[2] && application && application->settings)
            application->settings->setMaterialColor(editMaterial, c);
    }
    if (getHWnd())
        plat::window::enableWindow(getHWnd(), true);
    refreshPreview();
}

// Restores one row in the editing copies; the stored settings change on OK, so Cancel still
// discards a restore.
void winSettings::onDefaultClick(const inputEvent* event)
{
    GUI::widget* clicked = event ? event->widget : nullptr;
    if (clicked == defaultItems[0])
        editBackground0 = defaultBackground0.cV();
    else if (clicked == defaultItems[1])
        editBackground1 = defaultBackground1.cV();
    else if (clicked == defaultItems[2])
        editMaterial = defaultMaterial;
    refreshPreview();
}

// Makes the three language buttons exclusive by checking the clicked one and clearing the others.
// The numeration buttons aren't connected to this handler.
void winSettings::onRadioSelect(const inputEvent* event)
{
    GUI::widget* clicked = event ? event->widget : nullptr;
    for (GUI::radiobutton* b : languageButtons)
        if (b)
            b->checked = b == clicked;
}

// Copies the edited values into the settings, applies and saves them, then closes. Without
// settings it just closes.
void winSettings::onOk(const inputEvent*)
{
    applicationSettings* settings = application ? application->settings : nullptr;
    if (settings) {
        settings->backgroundColor0 = editBackground0.cV();
        settings->backgroundColor1 = editBackground1.cV();
        settings->modelMaterial = editMaterial;
        // With neither button checked the stored numeration is left alone.
        if (numeration0->checked.cV())
            settings->crownNumeration = 0;
        else if (numeration1->checked.cV())
            settings->crownNumeration = 1;
        // The reverse of the mapping in placeNear: button 1 (Spanish) gives code 2 and button 2
        // (Italian) gives code 1. With no button checked it falls back to 0, English.
        const int language = languageButtons[0]->checked.cV() ? 0
            : languageButtons[1]->checked.cV()                ? 2
            : languageButtons[2]->checked.cV()                ? 1
                                                              : 0;
        // One save for all of it: one box when it fails.
        settings->language = language;
        // The new language is already in the settings at this point. This window isn't given new
        // texts, as it is about to close.
        if (winMainInterface* main = application->getMainWindow())
            main->applyLanguage();
        // Runs while this window still exists, since its handle is passed along.
        application->saveSettings(getHWnd());
        application->refreshBackground();
    }
    closeWindow();
}

// Nothing has to be undone, because the edits were made on copies.
void winSettings::onCancel(const inputEvent*) { closeWindow(); }
