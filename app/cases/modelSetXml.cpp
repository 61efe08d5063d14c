#include "app/cases/modelSetXml.h"

#include "app/cases/caseHost.h"
#include "app/cases/caseXmlHelpers.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"
#include "engine/system/winBaseHelpers.h"
#include "platform/time/clock.h"

#include <array>
#include <cctype>

using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

namespace {

void setValue(VYR::SYSTEM::callBack* progress, float v)
{
    if (progress != nullptr)
        progress->setValue(v);
}

void incrementOf(VYR::SYSTEM::callBack* progress, float v)
{
    if (progress != nullptr)
        progress->incrementOf(v);
}

std::string folderWithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

// Whether loading reads a file of this name as PLY (".ply", ".tmp", ".m").
bool readsAsPly(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".PLY" || extension == ".TMP" || extension == ".M";
}

// Arch polyline j from its element, added to the points it has. An arch
// longer than the arch tool ever writes keeps its first points: each handle
// of the tool costs a model of its own, so a longer one would not open.
// Returns how many points were left out.
size_t readArch(orthoModelSet& set, unsigned j, xmlElement& element)
{
    auto& arch = set.archLines[j];
    arch.openFromXML(element);
    const size_t count = arch.controlPoints.size();
    if (count <= orthoModelSet::MAX_ARCH_POINTS)
        return 0;
    arch.controlPoints.resize(orthoModelSet::MAX_ARCH_POINTS);
    if (arch.currentControlPoint.cV() >= orthoModelSet::MAX_ARCH_POINTS)
        arch.currentControlPoint = arch.NONE;
    return count - orthoModelSet::MAX_ARCH_POINTS;
}

// The arches that left points out give back the room of those points, and
// one console line tells of them, however many elements gave them:
// "MeasurementArch of Mesh0: 3000 points, the first 256 kept", the second
// arch's after a "; " on the same line.
void endLongArches(orthoModelSet& set, const std::array<size_t, 2>& leftOut)
{
    std::string line;
    for (unsigned j = 0; j < 2; ++j) {
        if (leftOut[j] == 0)
            continue;
        set.archLines[j].controlPoints.shrink_to_fit();
        if (!line.empty())
            line += "; ";
        line += "MeasurementArch of Mesh" + std::to_string(j) + ": "
            + std::to_string(leftOut[j] + orthoModelSet::MAX_ARCH_POINTS) + " points, the first "
            + std::to_string(orthoModelSet::MAX_ARCH_POINTS) + " kept";
    }
    if (!line.empty())
        VYR::SYSTEM::consoleLine(line);
}

void ensureLoaded(orthoModelSet& set)
{
    if (!set.hasFlag(modelSet::LOADED))
        set.loadFromFiles(false, folderWithSlash(set.baseFolder));
}

// The progress of one read. A value reaches the callback only when it is not
// the one shown, the date's step only the first time, and each mesh's share
// only as it grows: a read reports at most 159 values however many elements
// it holds (each report lays out the progress bar on the main thread).
class readProgress {
public:
    explicit readProgress(VYR::SYSTEM::callBack* progress) : progress(progress) { }
    void show(float v)
    {
        if (progress != nullptr && v != shown) {
            progress->setValue(v);
            shown = v;
        }
    }
    void dateRead()
    {
        if (!dateShown) {
            dateShown = true;
            show(20);
        }
    }
    void meshPart(size_t mesh, float v)
    {
        if (v > meshShown[mesh]) {
            meshShown[mesh] = v;
            show(v);
        }
    }

private:
    VYR::SYSTEM::callBack* progress;
    float shown = -1;
    bool dateShown = false;
    std::array<float, 2> meshShown{0, 0};
};

} // namespace

// --- reading ---------------------------------------------------------------------------------------------------

bool readModelSetDate(orthoModelSet& set, const xmlElement& date)
{
    set.date = plat::time::localTime();
    VYR::MATH::point3<int> dmy(0, 0, 0);
    if (dmy.openFromXML(const_cast<xmlElement&>(date), "Day", "Month", "Year")) {
        // A day outside the calendar is no date (all fields 0), shown as an
        // empty field; cut to 16 bits it would pass for another day.
        plat::time::SYSTEMTIME t;
        if (!plat::time::isCalendarDate(dmy.x, dmy.y, dmy.z)) {
            set.date = t;
            return true;
        }
        t.wDay = static_cast<uint16_t>(dmy.x);
        t.wMonth = static_cast<uint16_t>(dmy.y);
        t.wYear = static_cast<uint16_t>(dmy.z);
        set.date = t;
        return true;
    }
    // The first model file's creation time, looked up where the file lies.
    if (!set.fileNames[0].empty() && isPlainFileName(set.fileNames[0]) && set.host != nullptr) {
        plat::time::SYSTEMTIME t;
        if (set.host->fileCreationDate(joinPath(set.baseFolder, set.fileNames[0]), t))
            set.date = t;
    }
    return true;
}

bool readModelSetXml(orthoModelSet& set, const xmlElement& element, VYR::SYSTEM::callBack* callback)
{
    readProgress progress(callback);
    progress.show(10);
    std::array<size_t, 2> archPointsLeftOut{0, 0};
    int value = 0;
    if (element.queryIntValue("LocalOrigo", value) && value == 1)
        set.setFlag(modelSet::LOCAL_ORIGIN);
    if (element.queryIntValue("VirtualBase", value) && value == 1) {
        set.setFlag(modelSet::VIRTUAL_BASE);
        set.openedMouthUpper.setIdentity();
        set.openedMouthLower.setIdentity();
    }
    for (const xmlElement* child : caseXml::childElements(element)) {
        if (child->getValue() == "Date") {
            readModelSetDate(set, *child);
            progress.dateRead();
            continue;
        }
        if (child->getValue() != "Meshes")
            continue;
        const std::vector<xmlElement*> meshElements = caseXml::childElements(*child);
        for (size_t j = 0; j < meshElements.size(); ++j) {
            const xmlElement& meshElement = *meshElements[j];
            if (meshElement.getValue() == "Sections") {
                set.sections.reset();
                set.sections.openFromXML(meshElement);
                continue;
            }
            // A set holds two meshes: "Mesh2" and above have no place to go.
            if (j >= 2 || meshElement.getValue() != "Mesh" + std::to_string(j))
                continue;
            set.fileNames[j] = meshElement.getAttributeValue("MeshFilename");
            const std::vector<xmlElement*> parts = caseXml::childElements(meshElement);
            const size_t c = parts.size();
            for (size_t n = 0; n < c; ++n) {
                progress.meshPart(j, 20.0f + float((n + 1) * 78 / c));
                xmlElement& part = *parts[n];
                const std::string& name = part.getValue();
                if (name == "MeasurementTeeth")
                    set.teeth.openFromXML(static_cast<unsigned>(j), part);
                else if (name == "MeasurementArch")
                    archPointsLeftOut[j] += readArch(set, static_cast<unsigned>(j), part);
                else if (name == "OpendMouthUpperTransform")
                    set.openedMouthUpper.openFromXML(part, nullptr);
                else if (name == "OpendMouthLowerTransform")
                    set.openedMouthLower.openFromXML(part, nullptr);
            }
        }
    }
    endLongArches(set, archPointsLeftOut);
    progress.show(100);
    return true;
}

// --- writing ---------------------------------------------------------------------------------------------------

bool writeModelSetDate(const orthoModelSet& set, xmlNode* parent)
{
    const VYR::MATH::point3<int> dmy(set.date.wDay, set.date.wMonth, set.date.wYear);
    return dmy.saveToXML(parent, "Date", "Day", "Month", "Year");
}

bool writeModelSetXml(const orthoModelSet& set, xmlNode* parent, const std::string& name,
    const std::array<std::string, 2>& names, VYR::SYSTEM::callBack* progress)
{
    setValue(progress, 10);
    xmlElement* element = xmlElement(name).connect(parent, true);
    if (element == nullptr)
        return false;
    element->setAttribute("LocalOrigo", set.hasFlag(modelSet::LOCAL_ORIGIN) ? 1 : 0);
    element->setAttribute("VirtualBase", set.hasFlag(modelSet::VIRTUAL_BASE) ? 1 : 0);
    writeModelSetDate(set, element);
    xmlElement* meshesElement = xmlElement("Meshes").connect(element, true);
    for (unsigned i = 0; i < 2; ++i) {
        incrementOf(progress, 40);
        xmlElement* meshElement = xmlElement("Mesh" + std::to_string(i)).connect(meshesElement, true);
        if (set.hasFlag(modelSet::VIRTUAL_BASE)) {
            if (i == 0)
                set.openedMouthUpper.saveToXML(meshElement, "OpendMouthUpperTransform", nullptr);
            else
                set.openedMouthLower.saveToXML(meshElement, "OpendMouthLowerTransform", nullptr);
        }
        meshElement->setAttribute("MeshFilename", names[i]);
        set.teeth.saveToXML(i, meshElement, "MeasurementTeeth");
        set.archLines[i].saveToXML(meshElement, "MeasurementArch");
    }
    set.sections.saveToXML(meshesElement, "Sections");
    incrementOf(progress, 100);
    return true;
}

bool writeModelSetMeshes(orthoModelSet& set, const std::string& folder, stagedFiles& staged,
    std::array<std::string, 2>& names, VYR::SYSTEM::callBack* progress)
{
    ensureLoaded(set);
    const std::string base = folderWithSlash(folder);
    for (unsigned i = 0; i < 2; ++i) {
        // Its file holds data that was never read: writing the empty mesh
        // would put it over that data.
        if (set.isUnreadable(i)) {
            VYR::SYSTEM::consoleLine("writeModelSetMeshes: \"" + set.fileNames[i] + "\" was not read, not saved over");
            return false;
        }
        std::string name = set.fileNames[i];
        bool reserved = false;
        // The mesh is written as PLY: a name that would not read back as PLY,
        // or that this save already gave another mesh, gets a new one.
        if (!isPlainFileName(name) || !readsAsPly(name) || staged.isStaged(base + name)) {
            setValue(progress, 1);
            std::string path;
            if (!VYR::SYSTEM::winBaseHelpers::getUniqueFilename(
                    path, base, "orthm" + std::to_string(i), ".m", true, true, true))
                return false;
            name = path.substr(base.size());
            reserved = true;
        }
        const std::string temporary = staged.stage(base + name, reserved);
        if (temporary.empty()) {
            if (reserved)
                std::remove((base + name).c_str());
            return false;
        }
        if (!set.mesh(i).writePlyToFile(temporary, false, true, nullptr))
            return false;
        names[i] = name;
    }
    incrementOf(progress, 100);
    return true;
}

bool writeModelSetMeshesEm2(orthoModelSet& set, std::array<std::string, 2>& names, VYR::SYSTEM::callBack* progress)
{
    setValue(progress, 1);
    const std::string base = folderWithSlash(set.baseFolder);
    for (unsigned i = 0; i < 2; ++i) {
        incrementOf(progress, 45);
        std::string path;
        if (!VYR::SYSTEM::winBaseHelpers::getUniqueFilename(
                path, base, "orth_m" + std::to_string(i), ".m", true, true, false))
            return false;
        ensureLoaded(set);
        if (!set.mesh(i).writeEm2ToFile(path, false, false, nullptr))
            return false;
        names[i] = path.substr(base.size());
    }
    incrementOf(progress, 100);
    return true;
}

// --- orthoModelSet's XML operations ----------------------------------------------------------------------------

bool orthoModelSet::openFromXML(const xmlElement& element, VYR::SYSTEM::callBack* progress)
{
    reset();
    return readModelSetXml(*this, element, progress);
}

bool orthoModelSet::saveToXML(xmlNode* parent, const std::string& name, VYR::SYSTEM::callBack* progress)
{
    stagedFiles staged;
    std::array<std::string, 2> names;
    if (!writeModelSetMeshes(*this, baseFolder, staged, names, progress) || !staged.commit())
        return false;
    fileNames[0] = names[0];
    fileNames[1] = names[1];
    const bool ok = writeModelSetXml(*this, parent, name, names, progress);
    if (ok)
        deletePendingFiles();
    return ok;
}

bool orthoModelSet::saveToXMLWithNewFiles(
    xmlNode* parent, const std::string& name, std::vector<std::string>& names, VYR::SYSTEM::callBack* progress)
{
    std::array<std::string, 2> written;
    if (!writeModelSetMeshesEm2(*this, written, progress))
        return false;
    names.assign(written.begin(), written.end());
    return writeModelSetXml(*this, parent, name, written, progress);
}
