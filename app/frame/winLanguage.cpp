/*
 * Runs two small fixed-size windows, one to choose the language and one about the application.
 * Both follow the same path: the constructor sets up the frame, then initScene makes a scene that
 * only clears the background, loads pictures and layout, sets the skin and finally places and
 * shows the window. A missing picture, layout or widget makes initScene return false before the
 * window is shown. The language choice leaves through the settings file and chosenLanguage. The
 * about window disables its owner while it is open and returns to it on closing.
 */
#include "app/frame/winLanguage.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/viewScene.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "platform/res/res.h"
#include "platform/shell/desktop.h"
#include "platform/window/window.h"

using namespace VYR;
using GUI::layout;
using SYSTEM::INPUT::inputEventDelegate;

namespace {

constexpr int PROGRAM_ICON = 1000;

// A scene that only clears the window to colour.
void clearingScene(winInterface& window, RENDERING::renderingContext* context, const CORE::color& colour)
{
    window.sceneController.setRoot(addFollowingTarget(window.sceneController, context, colour));
}

// Textures (file, id) of a ZIP resource, each with filter 2, priority 1,
// kept cached; false at the first that fails.
bool loadPictures(RENDERING::renderingContext* context, const char* archive,
    std::initializer_list<std::pair<const char*, const char*>> pictures)
{
    // A null context gives null storage, so the test below covers both.
    CORE::textureStorage* textures = context ? context->getTextureStorage() : nullptr;
    const plat::res::handle zip = plat::res::find(archive, "zip");
    if (!textures || !zip)
        return false;
    // Pictures loaded before the failing one stay in the storage; the caller only learns that the
    // set is incomplete.
    for (const auto& [file, id] : pictures)
        if (!textures->loadTextureFromZipFileInMemory(plat::res::data(zip), plat::res::size(zip), file, id,
                TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR, 1.0f, CORE::SRS_KEEP_CACHED, false))
            return false;
    return true;
}

void skin(GUI::guiController* gui)
{
    if (gui)
        gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
}

} // namespace

// Centres a w by h window on an area, then pushes it back inside the screen. With x = 1500, areaW
// = 800, w = 400 and screenW = 1920, left is first 1900 - 200 = 1700; its right edge at 2100 is
// past the screen, so left becomes 1520. The vertical direction works the same way.
void centreOnScreen(
    float x, float y, float areaW, float areaH, int w, int h, int screenW, int screenH, int& left, int& top)
{
    left = static_cast<int>(x + areaW * 0.5f) - w / 2;
    if (left < 0)
        left = 0;
    if (left + w > screenW)
        left = screenW - w;
    top = static_cast<int>(y + areaH * 0.5f) - h / 2;
    if (top < 0)
        top = 0;
    if (top + h > screenH)
        top = screenH - h;
}

// --- language ---------------------------------------------------------------------

winLanguage::winLanguage() : winMainInterface("")
{
    setHIcon(plat::window::loadIconResource(PROGRAM_ICON));
    showButtonMinimized(false);
    showButtonRestore(false);
    showButtonClose(false);
    setResizable(false);
    // Called once, after the button and resize flags it has to take into account.
    updateStyle();
    setSize(WIDTH, HEIGHT);
}

winLanguage::~winLanguage() = default;

bool winLanguage::initScene()
{
    // application may be null here, and the caption is then empty.
    setCaption(application ? application->title : std::string());
    RENDERING::renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    clearingScene(*this, context, CORE::color(0, 0, 0, 255));
    if (!loadGui())
        return false;
    skin(getGui());
    // Comes last because it shows the window, which by now has its scene, widgets and skin.
    activate();
    return true;
}

void winLanguage::activate()
{
    setSize(WIDTH, HEIGHT);
    const plat::win::POINT screen = plat::window::screenSize();
    // Read back after setSize, so the centring uses the size the window really has. The halving is
    // done in integers to land on whole pixels: a width of 500 on a 1920 screen gives 710.
    const int w = static_cast<int>(getWidth()), h = static_cast<int>(getHeight());
    setPosition(static_cast<float>((screen.x - w) / 2), static_cast<float>((screen.y - h) / 2));
    setWindowShowMode(WINDOW_SHOW_NORMAL);
    if (getHWnd())
        plat::window::setForegroundWindow(getHWnd());
}

bool winLanguage::loadGui()
{
    GUI::guiController* gui = getGui();
    // The pictures go into the storage before the layout is opened, so their ids already exist
    // when the widgets are made.
    if (!gui
        || !loadPictures(getRenderingContext(), "img.zip",
            {{"worldLanguage64.png", "RES_WORLD_LANGUAGE64"}, {"it.png", "RES_LANG_IT"}, {"gb.png", "RES_LANG_EN"},
                {"es.png", "RES_LANG_ES"}}))
        return false;
    if (!gui->openFromResource("winLanguage.aui", "aui", nullptr, "", true))
        return false;
    panel = gui->getPanel("gPanel");
    itemEN = gui->getItem("gItemEN");
    itemES = gui->getItem("gItemES");
    itemIT = gui->getItem("gItemIT");
    // Checked together here, so the code below and the click handler can use the pointers without
    // further tests.
    if (!panel || !itemEN || !itemES || !itemIT)
        return false;
    layout& l = panel->getLayout();
    l.setWidthSizeLayout(layout::W_FILL, 0, false);
    l.setHeightSizeLayout(layout::HT_FILL, 0, false);
    l.setHorizontalAlignment(layout::H_CENTER, 0, false);
    l.setVerticalAlignment(layout::V_CENTER, 0, false);
    panel->gradient = 45;
    // One handler serves the three items and tells them apart by the widget in the event.
    auto select = inputEventDelegate::fromMethod<&winLanguage::onLanguageSelect>(this);
    for (GUI::item* it : {itemEN, itemIT, itemES})
        it->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, select);
    return true;
}

void winLanguage::onLanguageSelect(const inputEvent* event)
{
    GUI::widget* clicked = event ? event->widget : nullptr;
    // Italian is 1 and Spanish 2; the English item, or an event without a widget, gives 0.
    const int language = clicked == itemIT ? 1 : clicked == itemES ? 2 : 0;
    // The file to write is chosen in order: that of the stored settings, then settingsPath, then
    // the default file in the program folder.
    const std::string path = storedSettings ? storedSettings->path
        : settingsPath.empty() ? applicationSettings::settingsFilePath(applicationInterface::programFolder())
                               : settingsPath;
    applicationSettings settings;
    // Defaults go in first, so the object holds usable values even where loading supplies none.
    settings.resetDefaults();
    if (storedSettings)
        settings.load(*storedSettings);
    else
        settings.load(path);
    // Set after loading, which could otherwise put the old language back. The other settings are
    // saved again as they were loaded.
    settings.language = language;
    // A file that cannot be written is reported once, at start, when the
    // application object writes the settings again right after.
    settings.save(path);
    // Set before closing, so code that reacts to the close can already read the choice.
    chosenLanguage = language;
    closeWindow();
}

// --- about ------------------------------------------------------------------------

winAbout::winAbout(applicationInterface* app, const SYSTEM::sharedPointer<SYSTEM::delegate>& closing)
    : winMainInterface("")
{
    application = app;
    setHIcon(plat::window::loadIconResource(PROGRAM_ICON));
    setOnClose(closing);
    showButtonMinimized(false);
    showButtonRestore(false);
    setResizable(false);
    updateStyle();
    setSize(WIDTH, HEIGHT);
}

winAbout::~winAbout() = default;

bool winAbout::initScene()
{
    setCaption(application ? application->title : std::string());
    RENDERING::renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    clearingScene(*this, context, CORE::color(179, 209, 237, 255));
    if (!loadGui())
        return false;
    skin(getGui());
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    // Centred on the main window when there is one, otherwise on this window's own present area.
    if (main)
        placeNear(main->getPositionX(), main->getPositionY(), main->getWidth(), main->getHeight());
    else
        placeNear(getPositionX(), getPositionY(), getWidth(), getHeight());
    return true;
}

bool winAbout::loadGui()
{
    GUI::guiController* gui = getGui();
    RENDERING::renderingContext* context = getRenderingContext();
    // The pictures come from two archives, and both must load before the layout is opened.
    if (!gui
        || !loadPictures(context, "img.zip", {{"aboutBackGround.png", "RES_IMG_BK"}, {"VYR.Logo.png", "RES_VYR_LOGO"}})
        || !loadPictures(context, "appImg.zip", {{"application.about.icon.png", "RES_APP_LOGO"}}))
        return false;
    if (!gui->openFromResource("winAbout.aui", "aui", nullptr, "", true))
        return false;
    background = gui->getPicturebox("gPicturebox");
    links[0] = gui->getItem("gItem0");
    links[1] = gui->getItem("gItem1");
    versionLabel = gui->getLabel("gLabelVersion");
    nameLabel = gui->getLabel("gLabelName");
    noticeLabel = gui->getLabel("gLabelCopyright");
    iconPicture = gui->getPicturebox("gPic");
    logoPicture = gui->getPicturebox("gPicVyr");
    if (!background || !links[0] || !links[1] || !versionLabel || !nameLabel || !noticeLabel || !iconPicture
        || !logoPicture)
        return false;
    // The background picture fills the whole window, so the links are kept above it to stay
    // visible and clickable.
    for (GUI::item* link : links)
        link->setTopMost(true);
    layout& l = background->getLayout();
    l.setWidthSizeLayout(layout::W_FILL, 0, false);
    l.setHeightSizeLayout(layout::HT_FILL, 0, false);
    l.setHorizontalAlignment(layout::H_RIGHT, 0, false);
    l.setVerticalAlignment(layout::V_BOTTOM, 0, false);
    // These names must match the ids given to loadPictures above.
    background->setPicture("RES_IMG_BK");
    logoPicture->setPicture("RES_VYR_LOGO");
    iconPicture->setPicture("RES_APP_LOGO");
    // Needs the picture set first, as the size is taken from it.
    iconPicture->autosize();
    iconPicture->getLayout().setHorizontalAlignment(layout::H_LEFT, 50, false);
    iconPicture->getLayout().setVerticalAlignment(layout::V_CENTER, 25, false);
    nameLabel->setCaption(application ? application->title : std::string(), true);
    versionLabel->setCaption(std::string("Build ") + VERSION, true);
    noticeLabel->setCaption("Plenvue and VYR3D, by the Plenvue developers", true);
    auto open = inputEventDelegate::fromMethod<&winAbout::onWebLink>(this);
    for (GUI::item* link : links)
        link->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, open);
    return true;
}

// Makes the window modal to its owner and shows it centred on the given area. initScene calls it
// only after everything has loaded, so a failed start never leaves the owner disabled.
// returnToOwner is its counterpart on closing.
void winAbout::placeNear(float x, float y, float w, float h)
{
    if (ownerWindowHandle)
        plat::window::enableWindow(ownerWindowHandle, false);
    if (getHWnd())
        plat::window::setForegroundWindow(getHWnd());
    setSize(WIDTH, HEIGHT);
    const plat::win::POINT screen = plat::window::screenSize();
    int left = 0, top = 0;
    centreOnScreen(x, y, w, h, static_cast<int>(WIDTH), static_cast<int>(HEIGHT), screen.x, screen.y, left, top);
    setPosition(static_cast<float>(left), static_cast<float>(top));
    setWindowShowMode(WINDOW_SHOW_NORMAL);
}

void winAbout::onWebLink(const inputEvent* event)
{
    // Only the first item opens the first address; the second item, and an event that is null,
    // lead to the other one.
    const bool first = event && event->widget == links[0];
    plat::shell::openUrl(LINKS[first ? 0 : 1]);
}

// The flag passed in is left as it came, so this handler does not itself change whether the window
// closes.
void winAbout::windowIsClosing(bool&) { returnToOwner(); }
