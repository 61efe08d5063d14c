// The process-wide hub of the program: the engine's process object (main
// loop, window list) that also owns what every window shares: the interface
// texts of the three languages, the settings, the state manager and the
// title. It gives models their configured look: every window that shows a
// model asks it to apply the material, edge and point colours and the blend
// and cull states before drawing.
//
// The settings and the state manager are created by the concrete application
// (which also holds the open case); until then both pointers are null.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/frame/customLogoNode.h"
#include "engine/windows/application.h"
#include "platform/win/types.h"

namespace VYR::MESH {
class meshInterface;
}
namespace VYR::MESH::EDITING {
class editMeshNode;
}
namespace VYR::RENDERING::RENDERSTATE {
class materialstate;
}

namespace VYR::SYSTEM::INPUT {
class inputEvent;
}

class applicationSettings;
class applicationStateManager;
class orthoWorkSheet;
class winMainInterface;

class applicationInterface : public VYR::SYSTEM::application {
public:
    using meshInterface = VYR::MESH::meshInterface;

    enum LANGUAGE : int { ENGLISH = 0, ITALIAN = 1, SPANISH = 2, LANGUAGE_COUNT = 3 };
    // Room reserved in each text table.
    static constexpr size_t TRANSLATIONS_RESERVED = 1024;

    // instanceName as for the engine application (empty: no single-instance
    // guard). Loads the tables from config/en.xml, it.xml and es.xml beside
    // the executable; a table whose file fails to load stays empty, silently.
    applicationInterface(const std::string& instanceName, const std::string& title);
    // The same with the folder that holds "config/" (ending with '/').
    applicationInterface(const std::string& instanceName, const std::string& title, const std::string& programFolder);
    ~applicationInterface() override;

    // The folder of the running executable, ending with '/'.
    static std::string programFolder();

    // --- texts ------------------------------------------------------------------
    // Appends the texts of file to table language: the "v" attribute of each
    // child of the first top-level "Translations" element in order (empty
    // for a child without one; child N is text N whatever its name). False,
    // the table untouched, when the file does not parse or language is not
    // 0..2. Writes "openTranslations index: L   qty: N" when it found the
    // element.
    bool loadTranslations(const std::string& path, int language);
    // The texts of a language from config/ under programFolder (ending with
    // '/') into table, as loadTranslations reads them, for a box the
    // program shows before it has an application object. False, the table
    // untouched, when the file does not parse or language is not 0..2.
    static bool readTranslations(const std::string& programFolder, int language, std::vector<std::string>& table);
    // Text index of the current language (the settings' language; English
    // without settings). Empty past the end of the table, so a table whose
    // file was missing shows blanks rather than failing.
    const std::string& getText(size_t index) const;
    // The language getText uses: the settings' one when valid, else English.
    int currentLanguage() const;

    // --- model looks ------------------------------------------------------------
    // Each gives mesh a copy of a configured material, the configured edge and
    // point colours, no colour material, and blending (source alpha, one minus
    // source alpha) and back-face culling on or off. Every form needs the
    // settings. The model forms also clear the face-edit render flag
    // (without notification).
    virtual void applyModelMaterial(meshInterface* mesh);
    // Alpha written into the copy's diffuse and specular alphas, also 255;
    // blending and culling only when alpha is not 255.
    virtual void applyModelMaterialAlpha(meshInterface* mesh, unsigned char alpha);
    // The material's own alphas, blending and culling on.
    virtual void applyModelMaterialBlended(meshInterface* mesh);
    virtual void applyDisplayMaterial0(meshInterface* mesh);
    // The opaque form, then alpha 155 with blending and culling.
    virtual void applyDisplayMaterial0Blended(meshInterface* mesh);
    virtual void applyDisplayMaterial1(meshInterface* mesh);
    virtual void applyDisplayMaterial1Blended(meshInterface* mesh);
    virtual void applyDisplayMaterial2(meshInterface* mesh);
    virtual void applyDisplayMaterial3(meshInterface* mesh);
    // With 255 exactly applyDisplayMaterial3; else that alpha, blended.
    virtual void applyDisplayMaterial3Alpha(meshInterface* mesh, unsigned char alpha);
    // The see-through arch: as applyModelMaterialAlpha with the antagonist
    // blend material (clears the face-edit flag too).
    virtual void applyAntagonistMaterialAlpha(meshInterface* mesh, unsigned char alpha);
    // The antagonist material's own alphas, blended; the flags stay.
    virtual void applyAntagonistMaterialBlended(meshInterface* mesh);

    // --- the concrete application's parts ----------------------------------------
    // The main window; null until the program entry built it (and here).
    virtual winMainInterface* getMainWindow() { return nullptr; }
    // Back to the start page with no case; nothing here.
    virtual void resetApplication() { }
    // The main window's background quad rebuilt from the settings' colours;
    // nothing here.
    virtual void refreshBackground() { }
    // The open case; null here.
    virtual orthoWorkSheet* getWorkSheet() { return nullptr; }
    // The upper and lower model of a case, for as long as the call lasts.
    using modelPairHandler
        = std::function<void(VYR::MESH::EDITING::editMeshNode& upper, VYR::MESH::EDITING::editMeshNode& lower)>;
    // Opens a case file the user picks into a case of its own, on the
    // calling thread, leaving the open case as it is: the case-open dialog
    // and boxes over owner, the reader of the file's kind with nextState;
    // then shown gets the two models of that case's current model set,
    // read, whether or not a file was opened. Nothing here.
    virtual void openCaseApart(plat::win::HWND owner, unsigned long nextState, const modelPairHandler& shown);
    // --- the settings file ----------------------------------------------------
    // The box about settings that could not be written.
    static constexpr size_t TEXT_SETTINGS_NOT_SAVED = 376;
    static constexpr size_t TEXT_SETTINGS_THIS_RUN = 377;
    static constexpr size_t TEXT_NO_SETTINGS_FOLDER = 378;
    // Writes the settings to the user's settings file. When that fails, one
    // box over owner says so, where and why (settingsNotSavedText); false
    // then. A file the start left alone (IN_THE_WAY) is not written and
    // brings no box: the start said so. False without settings.
    bool saveSettings(plat::win::HWND owner);
    // The text of that box in the current language (Windows-1252): the
    // settings could not be saved, the file (or that there is no settings
    // folder, for an empty path), the system's reason for error (errno),
    // and that the changes hold for this run only.
    std::string settingsNotSavedText(const std::string& path, int error) const;

    // A web-link item clicked: its link (the item's tooltip, http or https
    // only) opens in the browser.
    void onOpenWebLink(const VYR::SYSTEM::INPUT::inputEvent* event);

    // Building a window ran short of memory: the box the start shows for a
    // limit that leaves too little (memoryAtStart), in the current language.
    void windowRanShortOfMemory(VYR::SYSTEM::winMain* window) override;

    // --- members ----------------------------------------------------------------
    applicationSettings* settings = nullptr;
    applicationStateManager* stateManager = nullptr;
    // The practice logo the work views draw; loaded by the main window.
    customLogoNode logo;
    std::array<std::vector<std::string>, LANGUAGE_COUNT> translations;
    // Caption of every message box of the application.
    std::string title;

protected:
    // The steps every look shares; alpha < 0 writes no alpha.
    void applyMaterial(meshInterface* mesh, const VYR::RENDERING::RENDERSTATE::materialstate& material,
        bool clearFaceEdit, int alpha, bool blendAndCull);
    // Alpha and the blend and cull switches on a mesh that has its material.
    static void setAlphaBlend(meshInterface* mesh, int alpha, bool blendAndCull);
};
