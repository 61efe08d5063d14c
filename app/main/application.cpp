/*
 * Sets up what a run of the program needs and tears it down again: the constructor creates the
 * settings and the state manager, makes the default data folders, and reads and rewrites the
 * settings file around the open case held in workSheet. The windows then reach settings, state and
 * case through this object. resetApplication brings them back to an empty start, refreshBackground
 * carries the settings' two colours into the main window's quad, and the close functions drop a
 * secondary window once it has closed.
 */
#include "app/main/application.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/findCaptionName.h"
#include "app/main/caseOpen.h"
#include "app/main/win1.h"
#include "engine/storages/meshStorage.h"
#include "engine/gui/guiController.h"
#include "engine/mesh/mesh.h"
#include "engine/rendering/renderingContext.h"
#include "platform/dialog/dialog.h"
#include "platform/win/codepage.h"
#include "platform/win/messageBox.h"

#include <sys/stat.h>

#include <filesystem>

using namespace VYR;

namespace {

// The folder, made for this user alone when it is missing; failures are
// left to the code that later writes there.
void makeFolder(const std::string& path)
{
    std::error_code error;
    // A folder that is already there returns here and keeps its permissions; the error_code
    // overloads report a failure without throwing, so the start goes on.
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

application::application(const std::string& instanceName, const std::string& title, const std::string& folder,
    const applicationSettings::storedFile* settingsFile)
    : applicationInterface(instanceName, title, folder)
    , cadEngine(this)
    , programFolder(folder)
{
    workSheet.programFolder = folder;
    workSheet.setApplication(this);
    // Another program holding "db.dat": the action's changes did not happen.
    workSheet.database.onLocked = [this] {
        // mainWindow stays null until it is set from outside this constructor; a lock met before
        // that gives a box without an owner.
        plat::dialog::messageBox(mainWindow ? mainWindow->getHWnd() : 0, getText(TEXT_DATABASE_LOCKED), this->title,
            plat::win::MB_ICONWARNING);
    };
    settings = new applicationSettings();
    stateManager = new applicationStateManager();
    // The data folders of the default settings exist before the file is read.
    makeFolder(settings->dataFolder);
    // The order matters for the permissions: create_directories would also make the data folder as
    // a parent of this one, but makeFolder sets 0700 on the last folder only, and a later call
    // would find the parent existing and skip it.
    makeFolder(settings->dataFolder + "/" + settings->caseSubFolder);
    stateManager->application = this;
    // Read, then written again at once: from the first start on the file
    // exists in its current form whenever the settings folder is writable.
    const std::string path = applicationSettings::settingsFilePath(programFolder);
    // The defaults come first, so a value that loading leaves untouched is still defined when save
    // writes the file back.
    settings->resetDefaults();
    if (settingsFile)
        settings->load(*settingsFile);
    else
        settings->load(path);
    // A save that returns false with saveError 0 leaves settingsNotSaved empty, so that case asks
    // for no box.
    if (!settings->save(path) && settings->saveError != 0)
        settingsNotSaved = settingsNotSavedText(path, settings->saveError);
}

std::string application::missingDataFolderText() const
{
    if (!settings || settings->missingDataFolder.empty())
        return {};
    // Only the two folder paths are converted from UTF-8; the texts from getText are joined as
    // they come.
    return getText(TEXT_DATA_FOLDER_MISSING) + "\n" + plat::win::cp1252FromUtf8(settings->missingDataFolder) + "\n"
        + getText(TEXT_DATA_FOLDER_USED) + "\n" + plat::win::cp1252FromUtf8(settings->dataFolder) + "\n"
        + getText(TEXT_DATA_FOLDER_KEPT);
}

VYR::MESH::EDITING::editMeshNode* workSheetCaseView::getModel(int arch)
{
    // The sign is tested before the cast, because -1 would turn into a huge unsigned index.
    return arch < 0 ? nullptr : sheet.viewModel(static_cast<unsigned>(arch));
}

caseInformation workSheetCaseView::getCaseInformation()
{
    caseInformation info;
    info.surgery = sheet.getSurgery();
    info.doctor = sheet.getDoctor();
    info.chartNumber = sheet.getChartNumber();
    info.patient = sheet.getPatient();
    info.patientSex = sheet.getPatientSex();
    info.patientCity = sheet.getPatientCity();
    info.patientCountry = sheet.getPatientCountry();
    info.caseId = sheet.getCaseId();
    info.birthDate = sheet.getDateBorn();
    // The date belongs to the current model set; without any set, day, month and year keep the
    // initial values of caseInformation.
    if (!sheet.modelSets.empty()) {
        const plat::time::SYSTEMTIME& date = sheet.getCurrentModelSet().date;
        info.day = date.wDay;
        info.month = date.wMonth;
        info.year = date.wYear;
    }
    return info;
}

application::~application()
{
    // The windows go first, while the state manager and settings they can reach through this
    // object still exist. workSheet and cadEngine are members and are destroyed only after this
    // body. mainWindow is not deleted here.
    delete aboutWindow;
    aboutWindow = nullptr;
    delete settingsWindow;
    settingsWindow = nullptr;
    delete stateManager;
    stateManager = nullptr;
    delete settings;
    settings = nullptr;
}

winMainInterface* application::getMainWindow() { return mainWindow; }

void application::openCaseApart(plat::win::HWND owner, unsigned long nextState, const modelPairHandler& shown)
{
    ::openCaseApart(this, owner, nextState, shown);
}

void application::resetApplication()
{
    winMainInterface* main = getMainWindow();
    if (main)
        main->reset();
    workSheet.clear();
    if (main)
        main->reset();
    stateManager->resetState();
    // The display settings are reset before the three calls below, which bring the main window's
    // items in line with them.
    settings->resetDisplay();
    if (main) {
        main->selectSmoothShading();
        main->toggleShowFaces();
        main->selectParallelProjection();
    }
}

// Does nothing while the main window, its rendering context or the "bk" entry is absent, so it can
// be called before the scene has been built.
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
    // The corners run top left, bottom left, bottom right, top right and span -1 to 1 on both
    // axes. Colours pair with them by index, hence the order 0, 1, 1, 0 for a gradient from top to
    // bottom.
    const MESH::mesh::point4f corners[4] = {{-1, 1, 0, 0}, {-1, -1, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}};
    const CORE::color colours[4] = {
        settings->backgroundColor0, settings->backgroundColor1, settings->backgroundColor1, settings->backgroundColor0};
    quad->makeQuad(corners, colours);
}

namespace {

// The engine runs a window's close delegate from inside the window's own
// erasure: the window is deleted at the next pass, not under its own call.
void deleteLater(winMainInterface*& window, winMainInterface* main)
{
    // The caller's pointer is cleared at once, so a second call finds null and returns. The posted
    // function captures the local copy, since window is a reference to the field that is null by
    // then.
    winMainInterface* closed = window;
    window = nullptr;
    if (!closed)
        return;
    if (VYR::GUI::guiController* gui = main ? main->getGui() : nullptr)
        gui->post([closed] { delete closed; });
    else
        delete closed;
}

} // namespace

void application::closeSettingsWindow() { deleteLater(settingsWindow, getMainWindow()); }

void application::closeAboutWindow() { deleteLater(aboutWindow, getMainWindow()); }
