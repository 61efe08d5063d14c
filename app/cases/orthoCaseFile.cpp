#include "app/cases/orthoCaseFile.h"

#include "app/cases/caseInfoFile.h"
#include "app/cases/workSheet.h"
#include "engine/core/ioFile.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

using VYR::IO::ioFile;

namespace {

constexpr size_t TEXT_OPENED = 60;
constexpr size_t TEXT_NOT_OPENED = 3;

// The entries one open extracts: each name once, each within its bound,
// 4 GiB in all. An entry that declares more than its bound is refused
// before it is inflated, and inflating never goes past the declared size,
// so a small archive cannot cost more memory, disk or time than that.
class extraction {
public:
    // "case.xml", "info.xml" and "c.xml" are a few kilobytes in any real case.
    static constexpr std::uint64_t MAX_XML = std::uint64_t(4) << 20;
    // A model file: several times the largest scan a case holds.
    static constexpr std::uint64_t MAX_MODEL = std::uint64_t(256) << 20;

    extraction(const std::string& archive, const std::string& folder) : archive(archive), folder(folder) { }

    // Reads entry `name` (a plain name) of at most maxSize bytes and writes
    // it as folder/name; an entry already extracted is not read again.
    bool extract(const std::string& name, std::uint64_t maxSize = MAX_MODEL)
    {
        if (!isPlainFileName(name)) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: refused entry name \"" + name + "\"");
            return false;
        }
        if (std::find(done.begin(), done.end(), name) != done.end())
            return true;
        void* data = nullptr;
        std::uint32_t length = 0;
        if (!ioFile::readFromZipFile(archive, name, data, length, std::min(maxSize, MAX_TOTAL - total)))
            return false;
        total += length;
        const std::string path = joinPath(folder, name);
        // Never over a file that is already there.
        bool ok = total <= MAX_TOTAL && plat::fs::createExclusiveFile(path) == plat::fs::createResult::created;
        ok = ok && plat::fs::replaceFileContents(path, data, length);
        std::free(data);
        if (ok)
            done.push_back(name);
        return ok;
    }

private:
    static constexpr std::uint64_t MAX_TOTAL = std::uint64_t(4) << 30;
    const std::string& archive;
    const std::string& folder;
    std::vector<std::string> done;
    std::uint64_t total = 0;
};

void successTail(orthoWorkSheet& sheet, unsigned nextState)
{
    sheet.host.setProgress(100);
    sheet.host.showText(TEXT_OPENED);
    sheet.host.enableWindow(true);
    sheet.host.setProgress(100);
    sheet.host.setState(nextState);
}

// Runs read (which fills the cleared worksheet; true when it holds a case)
// with the sets hidden from the views. Whatever a reader or an allocation
// throws ends the read as a case that could not be read: the worksheet is
// cleared, and the temporary files went with the unwinding.
template <class Read> bool readGuarded(orthoWorkSheet& sheet, Read read)
{
    workSheet::caseBuild building(sheet);
    bool ok = false;
    try {
        sheet.clear();
        ok = read();
    } catch (const std::exception& e) {
        VYR::SYSTEM::consoleLine(std::string("openOrthoCaseFile: the case could not be read: ") + e.what());
    } catch (...) {
        VYR::SYSTEM::consoleLine("openOrthoCaseFile: the case could not be read");
    }
    if (!ok)
        sheet.clear();
    return ok;
}

// The current layout into the cleared worksheet.
bool readCurrentLayout(orthoWorkSheet& sheet, const std::string& archive)
{
    plat::fs::TempDir temporary;
    const std::string folder = temporary.path().empty() ? std::string() : temporary.path() + "/";
    extraction entries(archive, folder);
    bool ok = !folder.empty() && entries.extract("case.xml", extraction::MAX_XML);
    if (ok) {
        sheet.caseInfo[workSheet::CASE_FILE] = "case.xml";
        ok = sheet.openCaseFromFile(folder + "case.xml", sheet.host.progress());
    }
    // Every set's meshes are read while their files exist, all of them
    // within the case's bound; a file named again is copied, not read again.
    caseMeshBudget budget(sheet.caseMeshLimit);
    for (size_t s = 0; ok && s < sheet.modelSets.size(); ++s) {
        modelSet& set = *sheet.modelSets[s];
        for (const std::string& name : set.fileNames)
            ok = ok && entries.extract(name);
        ok = ok && set.loadFromEm2Files(false, folder, &budget);
    }
    if (ok && ioFile::findFromZipFile(archive, {"info.xml"}) && entries.extract("info.xml", extraction::MAX_XML))
        readCaseInfoFile(sheet, folder + "info.xml");
    return ok;
}

} // namespace

void openOrthoCaseFile(orthoWorkSheet& sheet, const std::string& archive, unsigned nextState)
{
    sheet.host.enableWindow(false);
    sheet.host.setProgress(1);
    bool legacy = false;
    const bool ok = readGuarded(sheet, [&] {
        // A FIFO, socket or device would block the reader for ever.
        if (!plat::fs::isRegularFile(archive)) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: not a regular file: " + archive);
            return false;
        }
        legacy = ioFile::findFromZipFile(archive, {"u.m", "l.m", "c.xml"});
        return legacy || readCurrentLayout(sheet, archive);
    });
    if (legacy) {
        readLegacyOrthoCase(archive, sheet, nextState);
        return;
    }
    if (!ok) {
        caseNotOpened(sheet);
        return;
    }
    successTail(sheet, nextState);
}

void readLegacyOrthoCase(const std::string& archive, orthoWorkSheet& sheet, unsigned nextState)
{
    sheet.host.enableWindow(false);
    sheet.host.setProgress(1);
    const bool ok = readGuarded(sheet, [&] {
        plat::fs::TempDir temporary;
        const std::string folder = temporary.path().empty() ? std::string() : temporary.path() + "/";
        bool read = !folder.empty();
        extraction entries(archive, folder);
        const char* names[3] = {"u.m", "l.m", "c.xml"};
        for (int k = 0; read && k < 3; ++k) {
            sheet.host.setProgress(10.0f + 20.0f * float(k));
            read = entries.extract(names[k], k == 2 ? extraction::MAX_XML : extraction::MAX_MODEL);
            sheet.host.setProgress(20.0f + 20.0f * float(k));
        }
        if (!read)
            return false;
        modelSet& set = *sheet.modelSets.front();
        set.setFileName(0, "u.m");
        set.setFileName(1, "l.m");
        set.baseFolder = folder;
        plat::time::SYSTEMTIME created;
        if (sheet.host.fileCreationDate(archive, created))
            set.date = created;
        set.loadFromFiles(false, folder);
        readCaseInfoFile(sheet, folder + "c.xml");
        set.setFlag(modelSet::LOCAL_ORIGIN);
        return true;
    });
    if (!ok) {
        caseNotOpened(sheet);
        return;
    }
    successTail(sheet, nextState);
}

void caseNotOpened(orthoWorkSheet& sheet)
{
    {
        workSheet::caseBuild building(sheet);
        sheet.clear();
    }
    sheet.host.showText(TEXT_NOT_OPENED);
    sheet.host.setProgress(100);
    sheet.host.enableWindow(true);
}
