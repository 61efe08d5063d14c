/*
 * Keeps the program's settings: defaults first, then whatever a stored XML file supplies over
 * them, and a fresh document at each save. Reading is split in two, a bounded fetch of the bytes
 * and a parse into a storedFile that records how the file was found. That state decides what
 * follows: an unreadable file is renamed at the start if possible, and one that could not be moved
 * is remembered by load so that save refuses to overwrite it. A data folder that is temporarily
 * missing is likewise carried from load to save.
 */
#include "app/frame/applicationSettings.h"

#include "engine/core/xmlDocument.h"
#include "engine/system/console.h"
#include "platform/fs/folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VYR;
using IO::XML::xmlDocument;
using IO::XML::xmlElement;
using IO::XML::xmlNode;

namespace {

using color = CORE::color;
using materialstate = RENDERING::RENDERSTATE::materialstate;

// saveColor and loadColor pass these names in the same order, which is what lets one read what the
// other wrote. Changing a name would make that channel read as 0 from files already stored.
const char* const channelNames[4] = {"Red", "Green", "Blue", "Alpha"};

// Only the front face is set; the back keeps its values unless copyFrontToBack or the caller
// follows up.
void setFront(materialstate& m, const color& ambient, const color& diffuse, const color& specular, float shininess)
{
    m.frontAmbient = ambient;
    m.frontDiffuse = diffuse;
    m.frontSpecular = specular;
    m.frontShininess = shininess;
}

void copyFrontToBack(materialstate& m)
{
    m.backAmbient = m.frontAmbient.cV();
    m.backDiffuse = m.frontDiffuse.cV();
    m.backSpecular = m.frontSpecular.cV();
    m.backShininess = m.frontShininess.cV();
}

// A see-through material: the same colours on both faces, back shininess 0.
void setBlendMaterial(materialstate& m, const color& colour)
{
    setFront(m, color(0, 0, 0, 0), colour, colour, 20.0f);
    m.backAmbient = color(0, 0, 0, 0);
    m.backDiffuse = colour;
    m.backSpecular = colour;
    m.backShininess = 0.0f;
}

void saveColor(xmlNode* parent, const char* name, const color& c)
{
    c.saveToXML(parent, name, channelNames[0], channelNames[1], channelNames[2], channelNames[3]);
}

// A missing channel reads as 0.
void loadColor(const xmlElement& e, color& c)
{
    c = color(0, 0, 0, 0);
    c.openFromXML(e, channelNames[0], channelNames[1], channelNames[2], channelNames[3]);
}

bool hasDriveLetter(const std::string& path)
{
    // The length test comes first so that index 1 exists: "C:\Data" and "d:" match, "C" and
    // "/home/data" do not.
    return path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool isFolder(const std::string& path)
{
    // With the error_code overload a path that cannot be examined counts as no folder instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Renames from to to unless to exists, in one step: 0, or the errno.
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    // The flag makes the existence check and the rename one operation, so a file that appears
    // under the new name in the meantime is not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes can mean that the flag or the call is not supported, which the fallback
    // covers. Anything else is final here, including EEXIST, which tells readAtStart to try
    // another name.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second link, which fails when the
    // name exists, then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

// ABSENT and REFUSED must stay apart: the first is an ordinary first start with defaults, the
// second marks a file that exists and may deserve keeping.
enum class bytesRead { ABSENT, READ, REFUSED };

// The bytes of the settings file at path. Only a regular file is opened: a
// FIFO would wait for a writer that never comes, a device gives bytes
// without end. REFUSED (one console line) when something else stands there,
// when it is larger than the cap or cannot be read, memory included.
bytesRead readSettingsBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    struct stat entry { };
    if (path.empty())
        return bytesRead::ABSENT;
    // lstat looks at the entry itself, so a link whose target is missing can be told apart from no
    // entry at all. ENOTDIR means part of the path is not a folder, hence no file either.
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return bytesRead::ABSENT;
        SYSTEM::consoleLine("settings: " + path + " cannot be examined: " + std::strerror(errno));
        return bytesRead::REFUSED;
    }
    constexpr std::size_t cap = applicationSettings::MAX_FILE_SIZE;
    struct stat target { };
    if (::stat(path.c_str(), &target) != 0) {
        // A link to a file not made yet: nothing to read, as on a first
        // start, and the first save makes the file it names, as every save
        // through a link does.
        if (S_ISLNK(entry.st_mode) && errno == ENOENT)
            return bytesRead::ABSENT;
        SYSTEM::consoleLine("settings: " + path + " cannot be followed: " + std::strerror(errno));
        return bytesRead::REFUSED;
    }
    if (!S_ISREG(target.st_mode)) {
        SYSTEM::consoleLine("settings: " + path + " is no regular file");
        return bytesRead::REFUSED;
    }
    // A file of exactly the cap passes; one byte more is refused before anything is read.
    if (static_cast<std::uintmax_t>(target.st_size) > cap) {
        SYSTEM::consoleLine("settings: " + path + " is larger than " + std::to_string(cap) + " bytes");
        return bytesRead::REFUSED;
    }
    // Should a FIFO take the file's place between the look above and the
    // open, O_NONBLOCK still lets the open return, and the check below
    // refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        SYSTEM::consoleLine("settings: " + path + " cannot be opened: " + std::strerror(errno));
        return bytesRead::REFUSED;
    }
    bytesRead result = bytesRead::READ;
    struct stat opened { };
    // fstat examines the descriptor already open, so the answer concerns the very file that is
    // read next, whatever the path names by then.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        SYSTEM::consoleLine("settings: " + path + " is no regular file");
        result = bytesRead::REFUSED;
    }
    // Growing the string can throw. Catching that here lets control reach the close below, so the
    // descriptor is not leaked.
    try {
        // The file may grow while it is read: the cap holds for what is read.
        char block[65536];
        // A refusal by the check above skips the loop altogether, and one inside it ends the loop.
        while (result == bytesRead::READ) {
            const ssize_t n = ::read(fd, block, sizeof block);
            // A signal interrupted the read before any data arrived; that is no error, so the read
            // is repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                SYSTEM::consoleLine("settings: " + path + " cannot be read: " + std::strerror(errno));
                result = bytesRead::REFUSED;
            } else if (n == 0)
                break;
            else if (bytes.size() + static_cast<std::size_t>(n) > cap) {
                // The sum is tested before the block is appended, so bytes never grows beyond the
                // cap.
                SYSTEM::consoleLine("settings: " + path + " is larger than " + std::to_string(cap) + " bytes");
                result = bytesRead::REFUSED;
            } else
                bytes.append(block, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        SYSTEM::consoleLine("settings: " + path + " cannot be read: out of memory");
        result = bytesRead::REFUSED;
    }
    ::close(fd);
    // Part of a file must not pass for the whole, so a refused read hands back nothing.
    if (result != bytesRead::READ)
        bytes.clear();
    return result;
}

} // namespace

applicationSettingsInterface::applicationSettingsInterface()
    : backgroundColor0(179, 209, 237, 255)
    , backgroundColor1(255, 255, 255, 255)
    , dataFolder(plat::fs::dataFolder())
    , caseSubFolder("OrthoData")
{
    // These fields, like the data folder, are not part of this class's resetDefaults, so the
    // constructor gives them their first values.
    displayShading = 1;
    displayRenderFlags.V().setFlag(RENDER_FACES);
    crownNumeration = 0;
    applicationSettingsInterface::resetDefaults();
}

void applicationSettingsInterface::resetDefaults()
{
    // The data folder is deliberately absent from this list: load resets first and relies on the
    // current folder as the fallback when the file names none that exists.
    language = 0;
    backgroundColor0 = color(179, 209, 237, 255);
    backgroundColor1 = color(255, 255, 255, 255);
    setDefaultMaterial(modelMaterial);
    modelEdgeColor = color(50, 50, 50, 255);
    modelPointColor = color(200, 200, 50, 255);
    lightAmbient = color(90, 90, 90, 255);
    lightDiffuse = color(170, 170, 170, 255);
    lightSpecular = color(16, 16, 16, 255);
    const color none(0, 0, 0, 0);
    setFront(displayMaterial0, none, color(85, 66, 60, 255), color(255, 200, 200, 255), 20.0f);
    setFront(displayMaterial1, none, color(66, 85, 60, 255), color(200, 255, 200, 255), 20.0f);
    setFront(displayMaterial2, none, color(200, 200, 200, 255), color(200, 200, 200, 255), 20.0f);
    // The copy takes the front values as they are now, so it must follow setFront. Materials 2 and
    // 3 look alike on both faces, while 0 and 1 get only their front set here.
    copyFrontToBack(displayMaterial2);
    setFront(displayMaterial3, none, color(202, 144, 144, 255), color(202, 144, 144, 255), 20.0f);
    copyFrontToBack(displayMaterial3);
    showTrackball();
}

void applicationSettingsInterface::setDefaultMaterial(materialstate& material)
{
    setMaterialColor(material, color(120, 120, 120, 255));
}

void applicationSettingsInterface::setMaterialColor(materialstate& material, const color& diffuse)
{
    // Only the diffuse colour varies; every material made here shares zero ambient, white specular
    // and shininess 20 on both faces.
    setFront(material, color(0, 0, 0, 0), diffuse, color(255, 255, 255, 255), 20.0f);
    copyFrontToBack(material);
}

void applicationSettingsInterface::showTrackball() { trackballVisible = true; }

void applicationSettingsInterface::toggleRenderFlag(int flag)
{
    SYSTEM::flags<int>& flags = displayRenderFlags.V();
    flags.setFlag(flag, !flags.isFlagSet(flag));
    if (!flags.isFlagSet(RENDER_FACES | RENDER_EDGES | RENDER_POINTS))
        flags.setFlag(RENDER_FACES);
}

void applicationSettingsInterface::resetDisplay()
{
    showTrackball();
    displayShading = 0;
    displayRenderFlags.V().setFlag(RENDER_FACES);
}

// The base constructor has already run and chosen the data folder; this adds the defaults that
// only this class has.
applicationSettings::applicationSettings() { applicationSettings::resetDefaults(); }

std::string applicationSettings::settingsFilePath(const std::string& programFolder)
{
    const std::string folder = plat::fs::configFolder();
    // An empty path is a valid answer that later steps handle: reading treats it as an absent
    // file, and save reports ENOENT.
    if (folder.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = std::filesystem::path(folder) / FILE_NAME;
    // A settings file beside the program serves as a seed, copied only while the user has none.
    // From then on the user's copy is the one read and written, and later changes to the seed have
    // no effect on it.
    if (!std::filesystem::exists(file, error)) {
        const std::filesystem::path seed = std::filesystem::path(programFolder) / FILE_NAME;
        if (std::filesystem::is_regular_file(seed, error))
            std::filesystem::copy_file(seed, file, error);
    }
    return file.string();
}

applicationSettings::storedFile applicationSettings::read(const std::string& path)
{
    storedFile file;
    file.path = path;
    std::string bytes;
    // Nothing on disk is changed by reading; moving an unreadable file away is left to
    // readAtStart.
    switch (readSettingsBytes(path, bytes)) {
    case bytesRead::ABSENT:
        return file;
    case bytesRead::REFUSED:
        file.found = storedFile::state::UNREADABLE;
        return file;
    case bytesRead::READ:
        break;
    }
    // Set before parsing, so every early return and an allocation failure leave the right state
    // behind. It turns to READ only once the settings element has been found.
    file.found = storedFile::state::UNREADABLE;
    try {
        auto document = std::make_shared<xmlDocument>();
        if (!document->readFromFileBytes(std::move(bytes), path))
            return file;
        auto* root = dynamic_cast<xmlElement*>(document->findNode("settings"));
        if (!root) {
            SYSTEM::consoleLine("settings: " + path + " holds no settings element");
            return file;
        }
        // The language is noted separately from the document, and only when it is 0, 1 or 2. A
        // stored 7 leaves the storedFile's initial value, and load accepts it by range again.
        int value = -1;
        if (root->queryIntValue("Language", value) && value >= 0 && value <= 2)
            file.language = value;
        file.found = storedFile::state::READ;
        file.document = std::move(document);
    } catch (const std::bad_alloc&) {
        SYSTEM::consoleLine("settings: " + path + " cannot be read: out of memory");
    }
    return file;
}

applicationSettings::storedFile applicationSettings::readAtStart(const std::string& path)
{
    storedFile file = read(path);
    if (file.found != storedFile::state::UNREADABLE)
        return file;
    // Bounded: a folder holding a thousand earlier copies gets no more.
    for (int n = 0; n < 1000; ++n) {
        // The names tried are path.unreadable, then path.unreadable.1 and so on up to
        // path.unreadable.999, so earlier copies are kept.
        std::string aside = path + ".unreadable";
        if (n > 0)
            aside.append(".").append(std::to_string(n));
        const int result = renameWithoutReplacing(path, aside);
        if (result == 0) {
            SYSTEM::consoleLine("settings: " + path + " could not be read; kept as " + aside);
            // The original name is free again, so save may write a new file there.
            file.found = storedFile::state::SET_ASIDE;
            file.keptAs = aside;
            return file;
        }
        // Only a taken name is worth another round; a read-only folder, for instance, would fail
        // the same way for each name.
        if (result != EEXIST) {
            SYSTEM::consoleLine("settings: " + path + " could not be read nor moved aside: " + std::strerror(result)
                + "; it is not written this run");
            // The unreadable file still holds the settings path. load copies this path into
            // fileNotToWrite, and save then leaves the file alone.
            file.found = storedFile::state::IN_THE_WAY;
            return file;
        }
    }
    SYSTEM::consoleLine(
        "settings: " + path + " could not be read; no free name to keep it under, so it is not written this run");
    file.found = storedFile::state::IN_THE_WAY;
    return file;
}

void applicationSettings::resetDefaults()
{
    applicationSettingsInterface::resetDefaults();
    language = 0;
    backgroundColor0 = color(179, 209, 237, 255);
    backgroundColor1 = color(255, 255, 255, 255);
    crownNumeration = 0;
    setDefaultMaterial(modelMaterial);
    // The two blend materials carry alpha 155 in their colours, so the blended looks can use the
    // material's own alpha without passing one.
    setBlendMaterial(materialBlendBase, color(128, 200, 255, 155));
    setBlendMaterial(materialBlendAntagonist, color(255, 200, 128, 155));
    modelEdgeColor = color(50, 50, 50, 255);
    modelPointColor = color(200, 200, 50, 255);
    lightAmbient = color(90, 90, 90, 255);
    lightDiffuse = color(170, 170, 170, 255);
    lightSpecular = color(16, 16, 16, 255);
    oppDepth = 9;
    oppAccuracy = 0.6f;
    oppRefine = true;
    oppSamplesPerNode = 1;
    showTrackball();
}

void applicationSettings::showTrackball() { trackballVisible = true; }

// This form restores only the trackball, where the base form also sets the shading and the face
// flag.
void applicationSettings::resetDisplay() { showTrackball(); }

bool applicationSettings::load(const std::string& path) { return load(read(path)); }

bool applicationSettings::load(const storedFile& file)
{
    // Starting from the defaults keeps values of an earlier load from surviving where the new file
    // is silent. The remembered folders are cleared for the same reason.
    resetDefaults();
    missingDataFolder.clear();
    folderInPlaceOfMissing.clear();
    // Assigned on every load, so a later load that finds the file in another state lifts the write
    // ban.
    fileNotToWrite = file.found == storedFile::state::IN_THE_WAY ? file.path : std::string();
    const bool loaded = file.found == storedFile::state::READ && file.document && loadDocument(*file.document);
    // This has to follow loadDocument, which sets the language itself. It also applies a language
    // found in file when no document could be loaded.
    if (file.language >= 0 && file.language <= 2)
        language = file.language;
    return loaded;
}

bool applicationSettings::loadDocument(xmlDocument& document)
{
    auto* root = dynamic_cast<xmlElement*>(document.findNode("settings"));
    if (!root) {
        resetDefaults();
        return false;
    }

    language = 0;
    // One variable serves several queries below, so each use depends on its own query succeeding;
    // otherwise a stored language of 1 could pass for a numbering scheme.
    int value = 0;
    if (root->queryIntValue("Language", value) && value >= 0 && value <= 2)
        language = value;

    const std::string folder
        = root->isAttribute("BrivantFolderData") ? root->getAttributeValue("BrivantFolderData") : "";
    if (folder.empty())
        SYSTEM::consoleLine("no brivantFolderData default: " + dataFolder);
    else {
        // Folders stored by Windows installations stand for this user's own.
        const bool windowsFolder = hasDriveLetter(folder);
        // A stored "D:\Cases" is replaced by this user's data folder, whereas "/srv/cases" is
        // tried as written.
        const std::string candidate = windowsFolder ? plat::fs::dataFolder() : folder;
        if (!candidate.empty() && isFolder(candidate)) {
            dataFolder = candidate;
            SYSTEM::consoleLine("brivantFolderData exists: " + dataFolder);
        } else {
            SYSTEM::consoleLine("brivantFolderData no exists default: " + dataFolder);
            // A share or disk not mounted yet: the user's choice outlives
            // this run.
            if (!windowsFolder) {
                // Both folders are kept so that save can tell whether the user has since chosen
                // another one. A Windows path is not remembered, so the next save stores the
                // folder in use instead.
                missingDataFolder = folder;
                folderInPlaceOfMissing = dataFolder;
            }
        }
    }

    // The tooth table has two schemes only.
    crownNumeration = 0;
    // Only 1 selects the second scheme; 0, 2 or a negative number all give 0.
    if (root->queryIntValue("CrownNumeration", value))
        crownNumeration = (value == 1) ? 1ul : 0ul;

    const xmlElement* light = nullptr;
    // Elements are matched by name, so their order in the file does not matter and unknown ones
    // are skipped. When a colour appears twice, the later one wins.
    for (SYSTEM::linker* slave : root->getSlaves()) {
        auto* child = dynamic_cast<xmlElement*>(slave);
        if (!child)
            continue;
        const std::string& name = child->getValue();
        if (name == "COLOR_BK0")
            loadColor(*child, backgroundColor0);
        else if (name == "COLOR_BK1")
            loadColor(*child, backgroundColor1);
        else if (name == "EdgeColor")
            loadColor(*child, modelEdgeColor);
        else if (name == "PointColor")
            loadColor(*child, modelPointColor);
        else if (name == "MATERIAL")
            modelMaterial.openFromXML(*child);
        else if (name == "MATERIAL_BLEND_ANTAGONIST")
            materialBlendAntagonist.openFromXML(*child);
        else if (name == "MATERIAL_BLEND_BASE")
            materialBlendBase.openFromXML(*child);
        else if (name == "OPP") {
            child->queryIntValue("Depth", oppDepth);
            child->queryFloatValue("Accuracy", oppAccuracy);
            // Saved as 0 or 1, but any nonzero number reads as true.
            if (child->queryIntValue("Refine", value))
                oppRefine = value != 0;
            child->queryIntValue("SamplePerNode", oppSamplesPerNode);
        } else if (name == "LIGHT")
            light = child;
    }
    // Only the last LIGHT element was remembered, so the children of an earlier one are not read.
    if (light) {
        for (SYSTEM::linker* slave : light->getSlaves()) {
            auto* child = dynamic_cast<xmlElement*>(slave);
            if (!child)
                continue;
            const std::string& name = child->getValue();
            if (name == "LightAmbient")
                loadColor(*child, lightAmbient);
            else if (name == "LightDiffuse")
                loadColor(*child, lightDiffuse);
            else if (name == "LightSpecular")
                loadColor(*child, lightSpecular);
        }
    }
    return true;
}

bool applicationSettings::save(const std::string& path)
{
    // Cleared before the first return, because saveSettings shows its box only for a nonzero value
    // and must not see the error of an earlier save.
    saveError = 0;
    if (!fileNotToWrite.empty() && path == fileNotToWrite) {
        SYSTEM::consoleLine("settings: " + path + " could not be read nor moved aside; not written");
        return false;
    }
    // The document is built from the fields alone, so elements in the old file that this class
    // does not know are not carried over. Each name written below must match the one loadDocument
    // compares.
    xmlDocument document;
    // The declaration must come first for a strict XML reader to take the file.
    IO::XML::xmlDeclaration("1.0", "", "").connect(&document, true);
    IO::XML::xmlComment("Settings").connect(&document, true);
    // The temporary element ends with this statement; further work goes through the pointer that
    // connect returns.
    xmlElement* root = xmlElement("settings").connect(&document, true);
    if (!root)
        return false;
    root->setAttribute("Language", language);
    // Suppose the file named /mnt/share, which was not mounted, and /home/u/data stood in. While
    // dataFolder is still /home/u/data, /mnt/share is written back; once the user picks another
    // folder, that one is stored.
    const bool folderStillMissing = !missingDataFolder.empty() && dataFolder == folderInPlaceOfMissing;
    root->setAttribute("BrivantFolderData", folderStillMissing ? missingDataFolder : dataFolder);
    root->setAttribute("CrownNumeration", static_cast<int>(crownNumeration.cV()));
    saveColor(root, "COLOR_BK0", backgroundColor0);
    saveColor(root, "COLOR_BK1", backgroundColor1);
    modelMaterial.saveToXML(root, "MATERIAL");
    materialBlendAntagonist.saveToXML(root, "MATERIAL_BLEND_ANTAGONIST");
    materialBlendBase.saveToXML(root, "MATERIAL_BLEND_BASE");
    xmlElement* light = xmlElement("LIGHT").connect(root, true);
    saveColor(light, "LightAmbient", lightAmbient);
    saveColor(light, "LightDiffuse", lightDiffuse);
    saveColor(light, "LightSpecular", lightSpecular);
    saveColor(root, "EdgeColor", modelEdgeColor);
    saveColor(root, "PointColor", modelPointColor);
    xmlElement* opp = xmlElement("OPP").connect(root, true);
    opp->setAttribute("Depth", oppDepth);
    opp->setAttribute("Accuracy", oppAccuracy);
    opp->setAttribute("Refine", oppRefine ? 1 : 0);
    opp->setAttribute("SamplePerNode", oppSamplesPerNode);
    // Library calls set errno on failure but do not clear it on success, so an old value could
    // otherwise pass for the reason. An empty path gives ENOENT, and a failure that left errno at
    // 0 gives EIO, so a failed write always ends with a nonzero saveError.
    errno = 0;
    if (document.writeToFile(path))
        return true;
    // No settings folder at all: as for a folder that is not there.
    saveError = path.empty() ? ENOENT : errno != 0 ? errno : EIO;
    return false;
}
