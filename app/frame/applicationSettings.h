// The user's preferences and the display switches every view shares: the
// interface language, the data folder, the tooth numbering, the background
// gradient, the materials and colours given to models, the light colours and
// the surface-reconstruction block. Kept in "application.settings.xml" in
// the user's settings folder (settingsFilePath). The application owns one
// object for the whole run; the language window builds a short-lived one to
// change the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/rendering/lightingStates.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"

namespace VYR::IO::XML {
class xmlDocument;
}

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
    // The largest settings file read (bytes); the program writes under 3 KB.
    static constexpr std::size_t MAX_FILE_SIZE = 2u << 20;

    // The settings file as found at start, read once: the program entry, the
    // language window and the application object all take it from here, so
    // whatever the file costs to read is paid once.
    struct storedFile {
        enum class state {
            // Nothing in the file's place, or a link to a file not made yet
            // (which the first save makes): a first start.
            ABSENT,
            // A file that reads and holds a "settings" element: document.
            READ,
            // Something that cannot be read, still in its place: a file that
            // does not parse or holds no "settings" element, one larger than
            // MAX_FILE_SIZE, or no regular file at all (a folder, a FIFO, a
            // device, a socket, a link to one of them or one that cannot be
            // followed).
            UNREADABLE,
            // Such a thing moved aside to keptAs.
            SET_ASIDE,
            // Such a thing that could not be moved aside: it is never written
            // over this run, which goes on with the defaults.
            IN_THE_WAY,
        };
        state found = state::ABSENT;
        std::string path;
        std::string keptAs;
        // READ: the parsed file.
        std::shared_ptr<VYR::IO::XML::xmlDocument> document;
        // The language the file names (0..2), or the one chosen since it was
        // read; -1 while the user has chosen none.
        int language = -1;
    };

    applicationSettings();

    // The settings file of this user. When it is missing, a copy of the file
    // beside the executable (programFolder, ending with '/') seeds it; the
    // settings folder is created when needed. Empty when the user has no
    // settings folder.
    static std::string settingsFilePath(const std::string& programFolder);
    // Reads the settings file at path once, without waiting on anything in
    // its place: only a regular file (a link to one included) of at most
    // MAX_FILE_SIZE bytes is opened, and running out of memory while it is
    // read or parsed counts as unreadable. Nothing is moved or written.
    static storedFile read(const std::string& path);
    // read, then what cannot be read is moved out of the way before anything
    // writes a new file: renamed beside itself (a link, not what it points
    // at; a folder too) to "<name>.unreadable", or "<name>.unreadable.1", ".2",
    // ... ".999" when that is taken, so no earlier copy is replaced; SET_ASIDE
    // with the new path. When it cannot be renamed or every name is taken:
    // IN_THE_WAY.
    static storedFile readAtStart(const std::string& path);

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
    // names an existing folder (else missingDataFolder keeps it), and a
    // stored Windows path (drive letter) stands for the user's data folder.
    bool load(const std::string& path) override;
    // The same from a file already read; its language, when set, is taken
    // over the one the document names. A file IN_THE_WAY is never saved
    // over by this object.
    bool load(const storedFile& file);
    // Writes the whole file (through a temporary file, beside the file a
    // link names); false when it cannot be written or is the file
    // IN_THE_WAY that load was given, and the old file stays as it was.
    // saveError tells why. While dataFolder is the folder used in place of
    // missingDataFolder, missingDataFolder is the one written.
    bool save(const std::string& path) override;
    // Why the last save failed: the system's error (errno), or 0 when it
    // wrote the file or held back on purpose (the file IN_THE_WAY, which
    // the start has reported).
    int saveError = 0;

    materialstate materialBlendAntagonist;
    materialstate materialBlendBase;
    // Surface-reconstruction parameters, only read and written.
    int oppDepth = 9;
    float oppAccuracy = 0.6f;
    bool oppRefine = true;
    int oppSamplesPerNode = 1;
    // The data folder the file names when it did not exist as the file was
    // loaded (a network share or disk not mounted yet); dataFolder then
    // keeps its folder for this run. Empty when there is none.
    std::string missingDataFolder;

private:
    // The folder dataFolder held in place of missingDataFolder.
    std::string folderInPlaceOfMissing;
    // The file that must not be written over (IN_THE_WAY); empty for none.
    std::string fileNotToWrite;

    bool loadDocument(VYR::IO::XML::xmlDocument& document);
};
