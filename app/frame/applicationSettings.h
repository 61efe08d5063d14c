// The user's preferences and the display switches every view shares: the
// interface language, the data folder, the tooth numbering, the background
// gradient, the materials and colours given to models, the light colours and
// the surface-reconstruction block. Kept in "application.settings.xml" in
// the user's settings folder (settingsFilePath). The application owns one
// object for the whole run; the language window builds a short-lived one to
// change the file.
#pragma once

#include <string>

#include "engine/core/color.h"
#include "engine/rendering/lightingStates.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"

class applicationSettingsInterface {
public:
    using color = VYR::CORE::color;
    using materialstate = VYR::RENDERING::RENDERSTATE::materialstate;

    // Render flags of displayRenderFlags.
    enum RENDER_FLAG : int {
        RENDER_FACES = 1,
        RENDER_EDGES = 2,
        RENDER_POINTS = 4,
        // Set by the face-edit tool, cleared when the model material is applied.
        RENDER_FACE_EDIT = 32,
    };

    // Every member at its default; the data folder is the user's data folder.
    applicationSettingsInterface();
    virtual ~applicationSettingsInterface() = default;
    applicationSettingsInterface(const applicationSettingsInterface&) = delete;
    applicationSettingsInterface& operator=(const applicationSettingsInterface&) = delete;

    // Language, background, model and display materials, edge, point and
    // light colours to their defaults, then the trackball shown. The data
    // folder and the display switches are not touched.
    virtual void resetDefaults();
    // Ambient 0, diffuse 120 grey, specular white, shininess 20, back = front.
    virtual void setDefaultMaterial(materialstate& material);
    // As setDefaultMaterial with the given diffuse colour on both faces.
    virtual void setMaterialColor(materialstate& material, const color& diffuse);
    virtual void showTrackball();
    // Toggles one of RENDER_FLAG; when faces, edges and points are all off
    // afterwards, faces come back. No notification: models read the flags
    // when they next draw.
    virtual void toggleRenderFlag(int flag);
    // Trackball shown, flat shading, faces on.
    virtual void resetDisplay();
    // The interface keeps no file: both answer true and do nothing.
    virtual bool load(const std::string& path) { return true; }
    virtual bool save(const std::string& path) { return true; }

    // 0 FDI, 1 Universal; anything else read from a file is stored as 0.
    VYR::SYSTEM::field<unsigned long> crownNumeration;
    // Translation table: 0 English, 1 Italian, 2 Spanish.
    int language = 0;
    // Top and bottom edge of every view's background gradient.
    color backgroundColor0;
    color backgroundColor1;
    materialstate modelMaterial;
    // Two tinted materials that tell two models apart, then grey and salmon.
    materialstate displayMaterial0;
    materialstate displayMaterial1;
    materialstate displayMaterial2;
    materialstate displayMaterial3;
    color lightAmbient;
    color lightDiffuse;
    color lightSpecular;
    color modelEdgeColor;
    color modelPointColor;
    // The shared display switches; never written to the file.
    VYR::SYSTEM::field<bool> trackballVisible;
    // 0 flat, 1 smooth.
    VYR::SYSTEM::field<unsigned long> displayShading;
    VYR::SYSTEM::field<VYR::SYSTEM::flags<int>> displayRenderFlags;
    // Cases lie in dataFolder/caseSubFolder/<case name>.
    std::string dataFolder;
    std::string caseSubFolder;
};

class applicationSettings : public applicationSettingsInterface {
public:
    // The file's name in the settings folder and beside the executable.
    static constexpr const char* FILE_NAME = "application.settings.xml";

    applicationSettings();

    // The settings file of this user. When it is missing, a copy of the file
    // beside the executable (programFolder, ending with '/') seeds it; the
    // settings folder is created when needed. Empty when the user has no
    // settings folder.
    static std::string settingsFilePath(const std::string& programFolder);
    // The language the file at path names (0..2), or -1 when the file cannot
    // be read, has no "settings" element or names no language in 0..2: the
    // user has not chosen one yet.
    static int storedLanguage(const std::string& path);
    // Moves a settings file that cannot be read (it does not parse, the XML
    // reader refuses it, or it holds no "settings" element) out of the way
    // before anything writes a new one: renamed beside itself to
    // "<name>.unreadable", or "<name>.unreadable.1", ".2", ... when that is
    // taken, so no earlier copy is replaced. Returns the new path; empty
    // when there is no file, when it reads (a missing or unknown language
    // included), or when it could not be moved.
    static std::string setAsideUnreadable(const std::string& path);

    // The interface's defaults, then crown numbering 0, the two blend
    // materials and the reconstruction block.
    void resetDefaults() override;
    void showTrackball() override;
    // Only shows the trackball again: shading and render flags stay.
    void resetDisplay() override;
    // Starts from the defaults, then takes what the file holds. False, with
    // every value at its default, when the file cannot be read or has no
    // "settings" element. A language outside 0..2 and a crown numbering
    // other than 0 or 1 load as 0; the data folder is taken only when it
    // names an existing folder, and a stored Windows path (drive letter)
    // stands for the user's data folder.
    bool load(const std::string& path) override;
    // Writes the whole file (through a temporary file); false when it
    // cannot be written.
    bool save(const std::string& path) override;

    materialstate materialBlendAntagonist;
    materialstate materialBlendBase;
    // Surface-reconstruction parameters, only read and written.
    int oppDepth = 9;
    float oppAccuracy = 0.6f;
    bool oppRefine = true;
    int oppSamplesPerNode = 1;
};
