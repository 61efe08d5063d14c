// The program's process object: the application interface plus the open
// case, the CAD engine, the settings and the state manager it creates, and
// the main, settings and about windows it knows. The program entry builds
// exactly one for the run, after the language window (when it is needed)
// has written the user's choice into the settings file.
#pragma once

#include <string>

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/cases/workSheet.h"
#include "app/frame/openCaseView.h"
#include "engine/cad/orthoCadEngine.h"

class win1;

// The frame's windows read the open case through this view of the
// worksheet: the current model set's arches and the case's texts.
class workSheetCaseView : public openCaseView {
public:
    explicit workSheetCaseView(orthoWorkSheet& sheet) : sheet(sheet) { }
    std::unique_lock<std::recursive_mutex> lockModels() override
    {
        return std::unique_lock<std::recursive_mutex>(sheet.renderLock());
    }
    VYR::MESH::EDITING::editMeshNode* getModel(int arch) override;
    caseInformation getCaseInformation() override;

private:
    orthoWorkSheet& sheet;
};

class application : public applicationInterface {
public:
    // The title without a caption file.
    static constexpr const char* DEFAULT_TITLE = "Brivant 3D Plenvue Viewer";
    // The name of the program folder's first "*.caption" file, or the
    // default title when there is none or its name is empty.
    static std::string getApplicationTitle(const std::string& programFolder);

    // The translations and the settings file from the folder of the running
    // executable.
    application(const std::string& instanceName, const std::string& title);
    // The same with another program folder (ending with '/'). The settings
    // come from settingsFile when given (the file as the program entry read
    // it at start, not read again), else from the user's settings file.
    application(const std::string& instanceName, const std::string& title, const std::string& programFolder,
        const applicationSettings::storedFile* settingsFile = nullptr);
    ~application() override;

    winMainInterface* getMainWindow() override;
    // The main window reset before and after the case is emptied, state
    // 1000, the trackball shown again, the shading, faces and projection
    // items made to show the settings.
    void resetApplication() override;
    // The main window's "bk" quad rebuilt: COLOR_BK0 at the top edge,
    // COLOR_BK1 at the bottom.
    void refreshBackground() override;
    orthoWorkSheet* getWorkSheet() override { return &workSheet; }
    // A case file opened beside the open case (openCaseApart of the case-open command).
    void openCaseApart(plat::win::HWND owner, unsigned long nextState, const modelPairHandler& shown) override;

    // Close delegates of the settings and about windows: the window is
    // destroyed and its pointer cleared.
    void closeSettingsWindow();
    void closeAboutWindow();

    // The folder the program files come from (ending with '/').
    const std::string& getProgramFolder() const { return programFolder; }

    // Shown when another program holds the patient database locked.
    static constexpr int TEXT_DATABASE_LOCKED = 367;
    // The box about a data folder the settings name that is not there.
    static constexpr int TEXT_DATA_FOLDER_MISSING = 373;
    static constexpr int TEXT_DATA_FOLDER_USED = 374;
    static constexpr int TEXT_DATA_FOLDER_KEPT = 375;
    // The text of the box saying that the data folder the settings name was
    // not found and which folder this run uses instead, in the settings'
    // language (Windows-1252); empty when the settings' folder was there.
    std::string missingDataFolderText() const;
    // The settings could not be written at start: the text of the box that
    // says so once (settingsNotSavedText); empty when they were written, or
    // held back from a file the start already reported.
    std::string settingsNotSaved;

    win1* mainWindow = nullptr;
    winMainInterface* aboutWindow = nullptr;
    winMainInterface* settingsWindow = nullptr;
    // The open case; its patient database store registers the cases it
    // saves and numbers new ones.
    orthoWorkSheet workSheet;
    VYR::ORTHOENGINE::orthoCadEngine cadEngine;
    // The open case as the frame's windows see it.
    workSheetCaseView caseView{workSheet};

private:
    std::string programFolder;
};
