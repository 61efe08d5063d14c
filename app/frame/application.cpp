/*
 * Builds and tears down the concrete application: it creates the settings and state manager the
 * base class only points to, hands itself to the work sheet and the engine, and settles the data
 * folders and the settings file before the constructor returns. The main window may be absent, so
 * resetting and refreshing the background test for it first. The destructor closes the two
 * auxiliary windows before it releases the objects they may rely on.
 */
#include "app/frame/application.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/findCaptionName.h"
#include "app/frame/win1.h"
#include "engine/core/meshStorage.h"
#include "engine/mesh/mesh.h"
#include "engine/rendering/renderingContext.h"

#include <sys/stat.h>

#include <filesystem>

using namespace VYR;

namespace {

// The folder, made for this user alone when it is missing; failures are
// left to the code that later writes there.
void makeFolder(const std::string& path)
{
    // The error_code overloads report through error instead of throwing, so a folder that cannot
    // be made does not end the constructor below.
    std::error_code error;
    if (path.empty() || std::filesystem::is_directory(path, error))
        return;
    std::filesystem::create_directories(path, error);
    ::chmod(path.c_str(), 0700);
}

} // namespace

std::string application::getApplicationTitle(const std::string& folder)
{
    std::string name;
    findCaptionName(name, folder);
    return name.empty() ? std::string(DEFAULT_TITLE) : name;
}

application::application(const std::string& instanceName, const std::string& title)
    : application(instanceName, title, applicationInterface::programFolder())
{
}

application::application(const std::string& instanceName, const std::string& title, const std::string& folder)
    : applicationInterface(instanceName, title, folder)
    , cadEngine(this)
    , programFolder(folder)
{
    workSheet.programFolder = folder;
    workSheet.setApplication(this);
    settings = new applicationSettings();
    stateManager = new applicationStateManager();
    // The data folders of the default settings exist before the file is read.
    makeFolder(settings->dataFolder);
    // makeFolder sets the mode of the last folder in a path only, and leaves an existing one as it
    // is. Making the data folder by its own call first is what gives it mode 0700 too.
    makeFolder(settings->dataFolder + "/" + settings->caseSubFolder);
    stateManager->application = this;
    // Read, then written again at once: from the first start on the file
    // exists in its current form whenever the settings folder is writable.
    const std::string path = applicationSettings::settingsFilePath(programFolder);
    settings->resetDefaults();
    settings->load(path);
    settings->save(path);
}

application::~application()
{
    closeAboutWindow();
    closeSettingsWindow();
    delete stateManager;
    stateManager = nullptr;
    delete settings;
    // Members and the base class are destroyed after this body; with the pointer null,
    // currentLanguage falls back to English instead of reading a deleted object.
    settings = nullptr;
}

winMainInterface* application::getMainWindow() { return mainWindow; }

void application::resetApplication()
{
    winMainInterface* main = getMainWindow();
    if (main)
        main->reset();
    workSheet.clear();
    if (main)
        main->reset();
    stateManager->resetState();
    settings->resetDisplay();
    if (main) {
        main->selectSmoothShading();
        main->toggleShowFaces();
        main->selectParallelProjection();
    }
}

void application::refreshBackground()
{
    winMainInterface* main = getMainWindow();
    RENDERING::renderingContext* context = main ? main->getRenderingContext() : nullptr;
    CORE::meshStorage* meshes = context ? context->getMeshStorage() : nullptr;
    if (!meshes)
        return;
    if (!meshes->isValid("bk"))
        return;
    auto& server = meshes->getEntry("bk");
    MESH::mesh* quad = server.get() ? server->getSharedResource().get() : nullptr;
    if (!quad)
        return;
    quad->discard();
    const MESH::mesh::point4f corners[4] = {{-1, 1, 0, 0}, {-1, -1, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}};
    // Colours pair with corners by position: the corners at y = 1 take backgroundColor0 and those
    // at y = -1 take backgroundColor1, so both arrays must be reordered together.
    const CORE::color colours[4] = {
        settings->backgroundColor0, settings->backgroundColor1, settings->backgroundColor1, settings->backgroundColor0};
    quad->makeQuad(corners, colours);
}

void application::closeSettingsWindow()
{
    // Deleting null does nothing, so this may run with no window open.
    delete settingsWindow;
    settingsWindow = nullptr;
}

void application::closeAboutWindow()
{
    delete aboutWindow;
    aboutWindow = nullptr;
}
