// "case.xml": the case number ("Id"), the format version ("Version", 2) and
// one model-set element per set under "ModelSets"; older files (no version,
// or below 2) name the two meshes in "Mesh0" and "Mesh1" of "CASE" itself.
// Reading, writing, and the new-case and open-saved-case operations.
#include "app/cases/caseFolders.h"
#include "app/cases/caseXmlHelpers.h"
#include "app/cases/modelSetXml.h"
#include "app/cases/workSheet.h"
#include "app/frame/memoryRoom.h"
#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"
#include "platform/fs/writes.h"

#include <cassert>

using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const xmlElement* caseElementOf(const xmlDocument& document) { return caseXml::childElement(document, "CASE"); }

// The case number, "Id": an int of 0..MAX_CASE_NUMBER. A negative one, cast
// to the worksheet's unsigned number, would become one no case ever had
// (-5 as 4294967291); one past the int range does not parse.
bool readCaseNumber(const xmlElement& caseElement, int& number)
{
    int id = 0;
    if (!caseElement.queryIntValue("Id", id))
        return false;
    if (id < 0 || id > orthoWorkSheet::MAX_CASE_NUMBER) {
        VYR::SYSTEM::consoleLine("case.xml: the case number " + std::to_string(id) + " is out of range");
        return false;
    }
    number = id;
    return true;
}

} // namespace

bool readLegacyCaseMeshNames(
    const xmlElement& caseElement, std::vector<std::string>& upper, std::vector<std::string>& lower)
{
    const std::string& mesh0 = caseElement.getAttributeValue("Mesh0");
    if (mesh0.empty())
        return false;
    upper.push_back(mesh0);
    const std::string& mesh1 = caseElement.getAttributeValue("Mesh1");
    if (mesh1.empty())
        return false;
    lower.push_back(mesh1);
    return true;
}

bool orthoWorkSheet::readLegacyModelSet(const xmlElement& caseElement, std::string& upper, std::string& lower)
{
    upper = caseElement.getAttributeValue("Mesh0");
    lower = caseElement.getAttributeValue("Mesh1");
    return !upper.empty() && !lower.empty();
}

bool orthoWorkSheet::readCurrentLayout(
    const xmlElement& caseElement, const std::string& folder, VYR::SYSTEM::callBack* progress)
{
    const std::vector<xmlElement*> elements = caseXml::modelSetElements(caseElement);
    if (elements.size() > MAX_MODEL_SETS) {
        VYR::SYSTEM::consoleLine("case.xml: " + std::to_string(elements.size()) + " model sets, more than "
            + std::to_string(MAX_MODEL_SETS));
        clear();
        return false;
    }
    bool first = true;
    for (const xmlElement* element : elements) {
        if (!first)
            addModelSet();
        modelSet& target = first ? *modelSets.front() : *modelSets.back();
        target.baseFolder = folder;
        first = false;
        static_cast<orthoModelSet&>(target).openFromXML(*element, progress);
    }
    return true;
}

bool orthoWorkSheet::openCaseFromFile(const std::string& path, VYR::SYSTEM::callBack* progress)
{
    xmlDocument document;
    if (!caseXml::readCaseDocument(path, document)) {
        clear();
        return false;
    }
    // Model file names are relative to the folder holding this file.
    return openCaseFromDocument(document, folderOf(path), progress);
}

bool orthoWorkSheet::openCaseFromDocument(
    const xmlDocument& document, const std::string& folder, VYR::SYSTEM::callBack* progress)
{
    const xmlElement* caseElement = caseElementOf(document);
    int id = 0;
    caseNumber = 0;
    if (caseElement == nullptr || !readCaseNumber(*caseElement, id)) {
        clear();
        return false;
    }
    caseNumber = static_cast<unsigned>(id);
    int fileVersion = 0;
    if (caseElement->queryIntValue("Version", fileVersion) && fileVersion >= version)
        return readCurrentLayout(*caseElement, folder, progress);

    modelSet& set = *modelSets.front();
    set.baseFolder = folder;
    std::string upper, lower;
    if (!readLegacyModelSet(*caseElement, upper, lower) || !isPlainFileName(upper) || !isPlainFileName(lower)) {
        clear();
        return false;
    }
    set.setFileName(0, upper);
    set.setFileName(1, lower);
    for (const std::string& name : {upper, lower}) {
        plat::time::SYSTEMTIME t;
        if (!plat::fs::statExists(folder + name))
            return false;
        if (host.fileCreationDate(folder + name, t))
            set.date = t;
    }
    return true;
}

bool orthoWorkSheet::readCaseFromFile(const std::string& path, int& caseId, int& fileVersion,
    std::vector<std::string>& upper, std::vector<std::string>& lower)
{
    xmlDocument document;
    if (!caseXml::readCaseDocument(path, document))
        return false;
    const xmlElement* caseElement = caseElementOf(document);
    if (caseElement == nullptr)
        return false;
    caseId = 0;
    if (!readCaseNumber(*caseElement, caseId))
        return false;
    int local = 0;
    if (!caseElement->queryIntValue("Version", local) || local < version) {
        fileVersion = 1;
        return readLegacyCaseMeshNames(*caseElement, upper, lower);
    }
    fileVersion = local;
    const std::vector<xmlElement*> sets = caseXml::modelSetElements(*caseElement);
    if (!sets.empty()) {
        orthoModelSet scratch(folderOf(path));
        readModelSetXml(scratch, *sets.front(), nullptr);
        upper.push_back(scratch.fileNames[0]);
        lower.push_back(scratch.fileNames[1]);
    }
    return true;
}

bool orthoWorkSheet::readCaseListsFromFile(
    const std::string& path, int& caseId, std::vector<std::string>& upper, std::vector<std::string>& lower)
{
    int scratch = 0;
    return readCaseFromFile(path, caseId, scratch, upper, lower);
}

bool orthoWorkSheet::readCaseIdFromFile(const std::string& path, int& caseId)
{
    std::vector<std::string> upper, lower;
    return readCaseListsFromFile(path, caseId, upper, lower);
}

bool orthoWorkSheet::newCase(const std::vector<std::string>& info)
{
    // The stored cases are read before the open one is cleared: with the
    // last number taken, the open case stays.
    int highest = 0;
    if (host.database.selectAllCases)
        host.database.selectAllCases([&](const std::string& fileName) { onCaseRow(fileName, highest); });
    if (highest >= MAX_CASE_NUMBER) {
        VYR::SYSTEM::consoleLine("newCase: a stored case holds the highest case number, " + std::to_string(highest));
        return false;
    }
    workSheet::newCase(info);
    caseNumber = static_cast<unsigned>(highest + 1);
    caseInfo[CASE_CODE] = formatCaseCode(caseNumber);
    caseInfo[CASE_FILE].clear();
    return true;
}

orthoWorkSheet::meshBound orthoWorkSheet::openBound() const
{
    const std::uint64_t room = memoryRoom::left();
    const std::uint64_t forMeshes = room > CASE_DRAW_BYTES ? room - CASE_DRAW_BYTES : 0;
    if (forMeshes < caseMeshLimit)
        return {forMeshes, true};
    return {caseMeshLimit, false};
}

bool orthoWorkSheet::savedModelsFit() const
{
    std::vector<std::string> paths;
    for (const auto& set : modelSets)
        for (const std::string& name : set->fileNames)
            if (isPlainFileName(name))
                paths.push_back(joinPath(set->baseFolder, name));
    caseMeshBudget budget(openBound().bytes);
    return budget.fitsModelFiles(paths);
}

bool orthoWorkSheet::openCase(const std::vector<std::string>& info)
{
    const std::string saved = info.size() > 13 ? info[13] : std::string();
    // The case file name comes from the database: it must stay inside the
    // saved-cases folder.
    const size_t slash = saved.find('/');
    const bool plain = slash != std::string::npos && isPlainFileName(saved.substr(0, slash))
        && saved.substr(slash + 1) == "case.xml";
    if (!plain) {
        clear();
        return false;
    }
    // The case is read once, into a worksheet of its own. The models are
    // loaded when first shown: a case whose models would pass the bound is
    // refused now, the open case untouched; otherwise the case read takes
    // the open one's place.
    const std::unique_ptr<orthoWorkSheet> read = makeReadingSheet();
    read->fillCaseInfo(info, true);
    read->caseInfo[CASE_FILE] = saved;
    if (!read->openCaseFromFile(getCaseFilePath(saved), host.progress())) {
        clear();
        return false;
    }
    if (!read->savedModelsFit())
        return false;
    read->caseInfo[CASE_FILE] = saved;
    read->caseInfo[CASE_CODE] = formatCaseCode(read->caseNumber);
    takeCase(*read);
    return true;
}

bool orthoWorkSheet::writeCaseToFile()
{
    // The files, the database row of a new case and the removal of the
    // files replaced are one save: the end of the process waits for all of
    // it, so that no case folder is left without its row.
    const plat::fs::writeInProgress writing;
    // A case file name without a folder part (the "case.xml" of an opened
    // archive) is not a saved case: saving it makes a new one.
    const std::string current = caseInfo[CASE_FILE];
    const bool isNew = current.find('/') == std::string::npos;
    caseFolder created;
    std::string target;
    if (isNew) {
        if (!createCaseFolder(host.savedCasesFolder(), caseInfo[CASE_CODE], created)) {
            VYR::SYSTEM::consoleLine("writeCaseToFile: no case folder could be made");
            return false;
        }
        target = created.casePath;
    } else {
        target = getCaseFilePath(current);
    }
    const std::string folder = folderOf(target);
    auto fail = [&](const char* reason) {
        VYR::SYSTEM::consoleLine(std::string("writeCaseToFile: ") + reason + ": " + target);
        if (isNew)
            plat::fs::removeTree(created.folder);
        return false;
    };

    xmlDocument document;
    VYR::IO::XML::xmlComment(host.title() + " - Case").connect(&document, true);
    VYR::IO::XML::xmlDeclaration("1.0", caseXml::ENCODING, "").connect(&document, true);
    xmlElement* root = xmlElement("CASE").connect(&document, true);
    assert(caseNumber <= static_cast<unsigned>(MAX_CASE_NUMBER));
    root->setAttribute("Id", static_cast<int>(caseNumber));
    root->setAttribute("Version", version);
    xmlElement* sets = xmlElement("ModelSets").connect(root, true);

    std::vector<std::array<std::string, 2>> names(modelSets.size());
    {
        stagedFiles staged;
        for (size_t n = 0; n < modelSets.size(); ++n) {
            orthoModelSet& set = getOrthoModelSet(static_cast<unsigned>(n));
            if (!writeModelSetMeshes(set, folder, staged, names[n], host.progress()))
                return fail("a model file could not be written");
            writeModelSetXml(set, sets, "ModelSet" + std::to_string(n), names[n], host.progress());
        }
        // On one line: indentation and line ends would make a case read at
        // the bound larger than the bound once saved, and it would not open
        // again; a case that grew past the bound is not saved at all.
        const std::string& text = document.writeCompact();
        if (text.empty())
            return fail("case.xml nests too deep to be written");
        if (text.size() > caseXml::MAX_CASE_BYTES) {
            VYR::SYSTEM::consoleLine("writeCaseToFile: case.xml would hold " + std::to_string(text.size())
                + " bytes, more than the " + std::to_string(caseXml::MAX_CASE_BYTES) + " a case is read with");
            return fail("case.xml would not open again");
        }
        const std::string temporary = staged.stage(target);
        if (temporary.empty() || !plat::fs::replaceFileContents(temporary, text.data(), text.size()))
            return fail("case.xml could not be written");
        if (!staged.commit())
            return fail("the written files could not be put in place");
    }
    if (isNew) {
        if (!host.database.addCase || !host.database.addCase(created.fileName, caseInfo[PATIENT_ID]))
            return fail("the database row could not be added");
        caseInfo[CASE_FILE] = created.fileName;
    }
    for (size_t n = 0; n < modelSets.size(); ++n) {
        modelSet& set = *modelSets[n];
        set.fileNames[0] = names[n][0];
        set.fileNames[1] = names[n][1];
        set.baseFolder = folder;
        set.deletePendingFiles();
    }
    return true;
}
