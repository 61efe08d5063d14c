#include "app/cases/orthoCaseFile.h"

#include "app/cases/caseInfoFile.h"
#include "app/cases/caseXmlHelpers.h"
#include "app/cases/workSheet.h"
#include "app/frame/memoryRoom.h"
#include "engine/core/ioFile.h"
#include "engine/mesh/em2Measure.h"
#include "engine/system/console.h"
#include "engine/system/outOfMemory.h"
#include "platform/fs/files.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

namespace {

constexpr size_t TEXT_OPENED = 60;
constexpr size_t TEXT_NOT_OPENED = 3;
// The case could not be opened because of the temporary folder; its path
// and the system's reason follow.
constexpr size_t TEXT_TEMPORARY_FOLDER_UNUSABLE = 379;
// Said after TEXT_OPENED when the patient data were left out: their file
// ("info.xml", "c.xml") is larger than extraction::MAX_XML, or cannot be read.
constexpr size_t TEXT_INFORMATION_TOO_LARGE = 380;
constexpr size_t TEXT_INFORMATION_UNREADABLE = 381;
// The case could not be opened for want of memory: an allocation failed,
// or its meshes did not fit the room the address space has left.
constexpr size_t TEXT_NOT_OPENED_NO_MEMORY = 382;

// What went wrong in one open besides the open itself: the temporary
// folder ($TMPDIR, else /tmp) that could not take the case's files and the
// system's reason (error 0 while it took them), why the patient data
// were left out of a case that opens (a text, 0 when they were read), and
// whether memory ran short.
struct openTrouble {
    std::string folder;
    int error = 0;
    size_t information = 0;
    bool memoryShort = false;

    // The first reason is kept and named on the console.
    void note(int why)
    {
        if (error != 0)
            return;
        error = why != 0 ? why : EIO;
        VYR::SYSTEM::consoleLine(
            "openOrthoCaseFile: the temporary folder " + folder + " cannot be used: " + std::strerror(error));
    }
};

// The entries one open extracts: each entry once, each within its bound,
// 4 GiB in all. An entry that declares more than its bound is refused
// before it is inflated, and inflating never goes past the declared size,
// so a small archive cannot cost more memory, disk or time than that. Mesh
// and model entries are measured as they are inflated, before any is
// written, and none may hold more bytes than its mesh costs once open (but
// for MODEL_ALLOWANCE): what an open writes stays within the case's bound.
// The archive is opened once for all of it: its directory is read once,
// and no two entries may inflate the same bytes of it. Names find entries
// without regard to the case of ASCII letters, so the names that find one
// entry stand for one file, under the first of them (spelling).
class extraction {
public:
    // "info.xml" and "c.xml" are a few kilobytes in any real case ("case.xml"
    // has the bound every reader of it has, caseXml::MAX_CASE_BYTES).
    static constexpr std::uint64_t MAX_XML = std::uint64_t(4) << 20;
    // A model file: several times the largest scan a case holds.
    static constexpr std::uint64_t MAX_MODEL = std::uint64_t(256) << 20;
    // What a model file may hold beyond what its mesh costs once open. Every
    // section of a mesh file costs more once read than it takes in the file,
    // and so does every record of a PLY file, but for the headers: an empty
    // mesh's file takes 70 bytes, a PLY header a few hundred. Bytes that
    // cost nothing (undefined tags, a section given again, bytes after the
    // records) take time to inflate and room on disk but no memory; a model
    // with more of them than this is refused as soon as they show.
    static constexpr std::uint64_t MODEL_ALLOWANCE = std::uint64_t(64) << 10;
    // A PLY header lies within the first bytes of its file.
    static constexpr std::size_t MAX_PLY_HEADER = std::size_t(1) << 20;

    extraction(VYR::IO::zipArchive& zip, const std::string& folder, openTrouble& trouble)
        : zip(zip)
        , folder(folder)
        , trouble(trouble)
    {
    }

    // Whether the archive holds every name, none of them empty.
    bool holds(const std::vector<std::string>& names) { return zip.contains(names); }

    // The name `name` stands for in this open: the first name given for the
    // entry it finds (itself when it is the first, or finds none).
    const std::string& spelling(const std::string& name)
    {
        std::size_t index = 0;
        if (!zip.entryIndex(name, index))
            return name;
        return spellings.emplace(index, name).first->second;
    }

    // Where entry `name` is (or would be) extracted.
    std::string pathOf(const std::string& name) { return joinPath(folder, spelling(name)); }

    // Reads entry `name` (a plain name) of at most maxSize bytes and writes
    // it as pathOf(name); an entry already extracted, under whatever name,
    // is not read again.
    bool extract(const std::string& name, std::uint64_t maxSize = MAX_MODEL)
    {
        if (!canBeFileName(name) || !present(name))
            return false;
        const std::string& file = spelling(name);
        if (std::find(done.begin(), done.end(), file) != done.end())
            return true;
        void* data = nullptr;
        std::uint32_t length = 0;
        if (!zip.read(file, data, length, std::min(maxSize, MAX_TOTAL - total)))
            return false;
        total += length;
        const std::string path = joinPath(folder, file);
        // Never over a file that is already there.
        bool ok = total <= MAX_TOTAL;
        if (ok) {
            const plat::fs::createResult created = plat::fs::createExclusiveFile(path);
            const int error = errno;
            if (created != plat::fs::createResult::created) {
                VYR::SYSTEM::consoleLine("openOrthoCaseFile: cannot create \"" + file
                    + "\" in the temporary folder: " + std::strerror(error));
                if (created == plat::fs::createResult::failed)
                    trouble.note(error);
                ok = false;
            }
        }
        if (ok && !plat::fs::replaceFileContents(path, data, length)) {
            // A full disk or a size limit.
            trouble.note(errno);
            ok = false;
        }
        std::free(data);
        if (ok)
            done.push_back(file);
        return ok;
    }

    // Whether the archive's directory declares every entry named (each name
    // once) within MAX_MODEL and all of them within what is left of the
    // total, before anything is inflated.
    bool declaresWithinBounds(const std::vector<std::string>& names)
    {
        std::vector<std::string> seen = done;
        std::uint64_t declared = total;
        for (const std::string& name : names) {
            if (!canBeFileName(name) || !present(name))
                return false;
            if (std::find(seen.begin(), seen.end(), spelling(name)) != seen.end())
                continue;
            seen.push_back(spelling(name));
            std::uint64_t size = 0;
            if (!zip.entrySize(name, size))
                return false;
            declared += size;
            if (size > MAX_MODEL || declared > MAX_TOTAL) {
                VYR::SYSTEM::consoleLine("openOrthoCaseFile: the mesh entries declare more than "
                    + std::to_string(size > MAX_MODEL ? MAX_MODEL : MAX_TOTAL) + " bytes, from \"" + name + "\" on");
                return false;
            }
        }
        return true;
    }

    // caseMeshBudget's least measure of an em2 entry, from the size its
    // directory declares alone: held whole while it is read, and costing at
    // least all but MODEL_ALLOWANCE of it once read, since an entry that
    // holds more than its mesh costs beyond that is refused. A case refused
    // by it would be refused by measureEm2 as well, which inflates what it
    // measures; this inflates nothing.
    bool measureDeclared(
        const std::string& name, std::uint64_t& fileBytes, std::uint64_t& bytes, std::uint64_t& geometry)
    {
        if (!zip.entrySize(name, fileBytes))
            return false;
        bytes = fileBytes > MODEL_ALLOWANCE ? fileBytes - MODEL_ALLOWANCE : 0;
        geometry = 0;
        return true;
    }

    // caseMeshBudget's measure of an em2 entry, inflated piece by piece and
    // never stored: it stops at the first section whose count takes the
    // entry's bytes and mesh past `most`, and refuses the entry as soon as
    // its bytes pass what they cost by more than MODEL_ALLOWANCE. With
    // firstPiece it stops after the first piece, whatever it holds, giving
    // what that shows: a lower bound, since what an entry costs only grows
    // with what follows.
    bool measureEm2(const std::string& name, std::uint64_t most, std::uint64_t& fileBytes, std::uint64_t& bytes,
        std::uint64_t& geometry, bool firstPiece = false)
    {
        if (!zip.entrySize(name, fileBytes))
            return false;
        bytes = geometry = 0;
        // Held whole while it is read: over the bound by its size alone.
        if (fileBytes > most)
            return true;
        VYR::MESH::em2Measure measure(fileBytes);
        measure.refuseBytesBeyondCost(MODEL_ALLOWANCE);
        bool fed = true, over = false, anyPiece = false;
        const bool whole = zip.readInPieces(name, MAX_MODEL, [&](const unsigned char* piece, std::size_t n) {
            anyPiece = true;
            fed = measure.feed(piece, n);
            over = fed && measure.bytes() > most - fileBytes;
            return fed && !over && !firstPiece;
        });
        bytes = measure.bytes();
        geometry = measure.geometryBytes();
        if (!fed) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: refused mesh entry \"" + name + "\"");
            return false;
        }
        // An entry that gave no piece at all could not be read.
        return over || (firstPiece && anyPiece) || (whole && measure.finish());
    }

    // caseMeshBudget's measure of a PLY model entry (the older layout), from
    // its declared size and the header in its first bytes, nothing else
    // inflated. An entry that holds no PLY header costs nothing and is left
    // out of `models`: it is never written, and its mesh stays empty as for
    // a file that cannot be read. False when the entry holds more bytes than
    // its mesh costs, but for MODEL_ALLOWANCE.
    bool measurePly(const std::string& name, std::uint64_t& fileBytes, std::uint64_t& bytes, std::uint64_t& geometry,
        std::vector<std::string>& models)
    {
        fileBytes = bytes = geometry = 0;
        std::uint64_t declared = 0;
        if (!zip.entrySize(name, declared))
            return true;
        if (declared > MAX_MODEL) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: \"" + name + "\" declares " + std::to_string(declared)
                + " bytes, more than a model file's " + std::to_string(MAX_MODEL));
            return false;
        }
        // The first bytes only, or the whole entry when it is shorter.
        std::vector<unsigned char> head;
        zip.readInPieces(name, MAX_MODEL, [&head](const unsigned char* piece, std::size_t n) {
            head.insert(head.end(), piece, piece + std::min(n, MAX_PLY_HEADER - head.size()));
            return head.size() < MAX_PLY_HEADER;
        });
        std::uint64_t height = 0, mesh = 0;
        if (!VYR::MESH::editMesh::plyOpenBytes(head.data(), head.size(), declared, name, height, mesh))
            return true;
        // Held while read: the file and the reader's lists.
        fileBytes = height - mesh;
        bytes = geometry = mesh;
        if (declared > mesh + MODEL_ALLOWANCE) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: \"" + name + "\" holds " + std::to_string(declared)
                + " bytes, more than its model costs open");
            return false;
        }
        models.push_back(name);
        return true;
    }

private:
    // Whether name can be the name of a file in the temporary folder; a
    // line saying why when not.
    static bool canBeFileName(const std::string& name)
    {
        if (!isPlainFileName(name)) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: refused entry name \"" + name + "\"");
            return false;
        }
        if (name.size() > MAX_FILE_NAME) {
            VYR::SYSTEM::consoleLine("openOrthoCaseFile: the entry name \"" + name + "\" has "
                + std::to_string(name.size()) + " bytes, more than a file name may have ("
                + std::to_string(MAX_FILE_NAME) + ")");
            return false;
        }
        return true;
    }

    // Whether the archive holds the entry, not empty; a line when not.
    bool present(const std::string& name)
    {
        std::size_t index = 0;
        if (zip.entryIndex(name, index))
            return true;
        VYR::SYSTEM::consoleLine("openOrthoCaseFile: the archive holds no entry \"" + name + "\" (or it is empty)");
        return false;
    }

    static constexpr std::uint64_t MAX_TOTAL = std::uint64_t(4) << 30;
    // The longest file name the file system takes, in bytes.
    static constexpr std::size_t MAX_FILE_NAME = 255;
    VYR::IO::zipArchive& zip;
    const std::string& folder;
    openTrouble& trouble;
    std::map<std::size_t, std::string> spellings;
    std::vector<std::string> done;
    std::uint64_t total = 0;
};

void successTail(orthoWorkSheet& sheet, unsigned nextState, const openTrouble& trouble)
{
    sheet.host.setProgress(100);
    if (trouble.information != 0)
        sheet.host.showText(TEXT_OPENED, sheet.host.text(trouble.information), caseHost::boxKind::warning);
    else
        sheet.host.showText(TEXT_OPENED);
    sheet.host.enableWindow(true);
    sheet.host.setProgress(100);
    sheet.host.setState(nextState);
}

// Runs read on a worksheet of its own (true when it holds a whole case);
// only then does that case take the place of the one open in sheet. Whatever
// a reader or an allocation throws ends the read as a case that could not
// be read, the temporary files gone with the unwinding; the open case is
// never touched by a read that fails.
template <class Read> void openBeside(orthoWorkSheet& sheet, unsigned nextState, Read read)
{
    sheet.host.enableWindow(false);
    sheet.host.setProgress(1);
    std::unique_ptr<orthoWorkSheet> reading;
    openTrouble trouble;
    bool ok = false;
    try {
        reading = sheet.makeReadingSheet();
        ok = read(*reading, trouble);
    } catch (const std::bad_alloc& e) {
        VYR::SYSTEM::consoleLine(std::string("openOrthoCaseFile: the case could not be read: ") + e.what());
        trouble.memoryShort = true;
    } catch (const std::system_error& e) {
        VYR::SYSTEM::consoleLine(std::string("openOrthoCaseFile: the case could not be read: ") + e.what());
        trouble.memoryShort = VYR::SYSTEM::isOutOfMemory(e);
    } catch (const std::exception& e) {
        VYR::SYSTEM::consoleLine(std::string("openOrthoCaseFile: the case could not be read: ") + e.what());
    } catch (...) {
        VYR::SYSTEM::consoleLine("openOrthoCaseFile: the case could not be read");
    }
    if (!ok) {
        reading.reset();
        if (trouble.error != 0) {
            // The box says that the temporary folder is the reason, and which.
            sheet.host.showText(TEXT_TEMPORARY_FOLDER_UNUSABLE,
                plat::win::cp1252FromUtf8(trouble.folder) + "\n" + std::strerror(trouble.error),
                caseHost::boxKind::warning);
            sheet.host.setProgress(100);
            sheet.host.enableWindow(true);
        } else if (trouble.memoryShort) {
            caseNotOpenedForMemory(sheet);
        } else {
            caseNotOpened(sheet);
        }
        return;
    }
    sheet.host.replaceCase([&] { sheet.takeCase(*reading); });
    // The former case goes with it.
    reading.reset();
    successTail(sheet, nextState, trouble);
}

// The temporary folder's path with its '/', or empty (the trouble noted)
// when it could not be made.
std::string temporaryFolder(const plat::fs::TempDir& temporary, openTrouble& trouble)
{
    trouble.folder = temporary.parent();
    if (temporary.path().empty()) {
        trouble.note(temporary.error());
        return {};
    }
    return temporary.path() + "/";
}

// The patient data of a case that opens, from its information file `name`:
// 0 when they were read, else the text that says why they were left out.
// A file whose parse would not fit the room the address space has left
// (XML_PARSE_BYTES_PER_BYTE) is not parsed, and the open ends for want of
// memory.

bool roomToParse(const std::string& path, openTrouble& trouble)
{
    std::error_code error;
    const std::uint64_t bytes = std::filesystem::file_size(path, error);
    if (error || memoryRoom::fits(bytes * XML_PARSE_BYTES_PER_BYTE))
        return true;
    VYR::SYSTEM::consoleLine(
        "openOrthoCaseFile: not enough memory to read " + path + " (" + std::to_string(bytes) + " bytes)");
    trouble.memoryShort = true;
    return false;
}

// The patient data from entry `name`: 0 when read, else the text that says
// why they were left out; 0 with trouble.memoryShort when the room left
// cannot take the file's parse.
size_t readInformation(
    orthoWorkSheet& sheet, VYR::IO::zipArchive& zip, extraction& entries, const std::string& name, openTrouble& trouble)
{
    std::uint64_t size = 0;
    if (zip.entrySize(name, size) && size > extraction::MAX_XML) {
        VYR::SYSTEM::consoleLine("openOrthoCaseFile: \"" + name + "\" declares " + std::to_string(size)
            + " bytes, more than " + std::to_string(extraction::MAX_XML) + "; the case opens without its patient data");
        return TEXT_INFORMATION_TOO_LARGE;
    }
    if (!entries.extract(name, extraction::MAX_XML))
        return TEXT_INFORMATION_UNREADABLE;
    if (!roomToParse(entries.pathOf(name), trouble))
        return 0;
    return readCaseInfoFile(sheet, entries.pathOf(name)) ? 0 : TEXT_INFORMATION_UNREADABLE;
}

// The current layout into the cleared worksheet.
bool readCurrentLayout(orthoWorkSheet& sheet, VYR::IO::zipArchive& zip, openTrouble& trouble)
{
    plat::fs::TempDir temporary;
    const std::string folder = temporaryFolder(temporary, trouble);
    extraction entries(zip, folder, trouble);
    bool ok = !folder.empty() && entries.extract("case.xml", caseXml::MAX_CASE_BYTES)
        && roomToParse(entries.pathOf("case.xml"), trouble);
    if (ok) {
        sheet.caseInfo[workSheet::CASE_FILE] = "case.xml";
        ok = sheet.openCaseFromFile(entries.pathOf("case.xml"), sheet.host.progress());
    }
    // A mesh names its entry as the first name for that entry did: every
    // mesh file is measured, extracted and read once, the meshes that name
    // it again being copies, however many ways it is spelled.
    for (size_t s = 0; ok && s < sheet.modelSets.size(); ++s)
        for (std::string& name : sheet.modelSets[s]->fileNames)
            name = std::string(entries.spelling(name));
    // Every mesh entry is measured first, from the archive's directory and
    // then from its sections' counts as it is inflated: a case whose meshes
    // would pass the case's bound is refused before anything is written or
    // built. What the directory declares alone refuses a case that must
    // pass the bound, before anything is inflated, so a small archive never
    // inflates much more than its own bytes to be refused. Then the entries
    // are extracted and every set's meshes read, each within what is left;
    // a file named again is copied, not read again.
    const orthoWorkSheet::meshBound bound = sheet.openBound();
    caseMeshBudget budget(bound.bytes);
    std::vector<std::string> names;
    for (size_t s = 0; ok && s < sheet.modelSets.size(); ++s)
        for (const std::string& name : sheet.modelSets[s]->fileNames)
            names.push_back(name);
    // The first piece of every entry comes first: many entries that each fit
    // alone but not together are refused without inflating any further.
    auto measure = [&entries](bool firstPiece) {
        return [&entries, firstPiece](const std::string& name, std::uint64_t most, std::uint64_t& fileBytes,
                   std::uint64_t& bytes, std::uint64_t& geometry) {
            return entries.measureEm2(name, most, fileBytes, bytes, geometry, firstPiece);
        };
    };
    auto declared = [&entries](const std::string& name, std::uint64_t, std::uint64_t& fileBytes, std::uint64_t& bytes,
                        std::uint64_t& geometry) { return entries.measureDeclared(name, fileBytes, bytes, geometry); };
    ok = ok && entries.declaresWithinBounds(names) && budget.fits(names, declared) && budget.fits(names, measure(true))
        && budget.fits(names, measure(false));
    for (size_t k = 0; ok && k < names.size(); ++k)
        ok = entries.extract(names[k]);
    for (size_t s = 0; ok && s < sheet.modelSets.size(); ++s)
        ok = sheet.modelSets[s]->loadFromEm2Files(false, folder, &budget);
    if (budget.exceeded() && bound.byMemory)
        trouble.memoryShort = true;
    if (ok && entries.holds({"info.xml"}))
        trouble.information = readInformation(sheet, zip, entries, "info.xml", trouble);
    return ok && !trouble.memoryShort;
}

// The older layout into the cleared worksheet: "u.m", "l.m" and "c.xml".
bool readLegacyLayout(orthoWorkSheet& sheet, const std::string& archive, VYR::IO::zipArchive& zip, openTrouble& trouble)
{
    plat::fs::TempDir temporary;
    const std::string folder = temporaryFolder(temporary, trouble);
    extraction entries(zip, folder, trouble);
    // Both models are measured in the archive first, from their declared
    // sizes and PLY headers: a case whose models would pass the case's bound
    // is refused before anything is written. An entry without a PLY header
    // is not written at all: its mesh stays empty, as for a file that cannot
    // be read.
    const orthoWorkSheet::meshBound bound = sheet.openBound();
    caseMeshBudget budget(bound.bytes);
    std::vector<std::string> models;
    sheet.host.setProgress(10);
    bool read = !folder.empty()
        && budget.fits({"u.m", "l.m"},
            [&](const std::string& name, std::uint64_t, std::uint64_t& fileBytes, std::uint64_t& bytes,
                std::uint64_t& geometry) { return entries.measurePly(name, fileBytes, bytes, geometry, models); });
    for (size_t k = 0; read && k < models.size(); ++k) {
        sheet.host.setProgress(20.0f + 20.0f * float(k));
        read = entries.extract(models[k], extraction::MAX_MODEL);
    }
    sheet.host.setProgress(50);
    read = read && entries.extract("c.xml", extraction::MAX_XML);
    sheet.host.setProgress(60);
    if (budget.exceeded() && bound.byMemory)
        trouble.memoryShort = true;
    if (!read)
        return false;
    modelSet& set = *sheet.modelSets.front();
    set.setFileName(0, "u.m");
    set.setFileName(1, "l.m");
    set.baseFolder = folder;
    plat::time::SYSTEMTIME created;
    if (sheet.host.fileCreationDate(archive, created))
        set.date = created;
    // A model that cannot be read stays empty; one over the case's bound
    // refuses the case.
    set.loadFromFiles(false, folder, &budget);
    if (budget.exceeded()) {
        trouble.memoryShort = trouble.memoryShort || bound.byMemory;
        return false;
    }
    if (!roomToParse(folder + "c.xml", trouble))
        return false;
    if (!readCaseInfoFile(sheet, folder + "c.xml"))
        trouble.information = TEXT_INFORMATION_UNREADABLE;
    set.setFlag(modelSet::LOCAL_ORIGIN);
    return true;
}

// A FIFO, socket or device would block the reader for ever.
bool isReadableArchive(const std::string& archive)
{
    const std::string why = plat::fs::whyNotRegularFile(archive);
    if (why.empty())
        return true;
    VYR::SYSTEM::consoleLine("openOrthoCaseFile: " + why + ": " + archive);
    return false;
}

} // namespace

void openOrthoCaseFile(orthoWorkSheet& sheet, const std::string& archive, unsigned nextState)
{
    // One open of the archive, its directory read once, serves the look
    // for the older layout's entries and the reading of either layout.
    std::unique_ptr<VYR::IO::zipArchive> zip;
    try {
        if (isReadableArchive(archive))
            zip = std::make_unique<VYR::IO::zipArchive>(archive);
    } catch (const std::exception& e) {
        VYR::SYSTEM::consoleLine(std::string("openOrthoCaseFile: the archive could not be opened: ") + e.what());
    }
    if (zip && zip->contains({"u.m", "l.m", "c.xml"})) {
        openBeside(sheet, nextState,
            [&](orthoWorkSheet& read, openTrouble& trouble) { return readLegacyLayout(read, archive, *zip, trouble); });
        return;
    }
    openBeside(sheet, nextState, [&](orthoWorkSheet& read, openTrouble& trouble) {
        return zip && zip->isOpen() && readCurrentLayout(read, *zip, trouble);
    });
}

void readLegacyOrthoCase(const std::string& archive, orthoWorkSheet& sheet, unsigned nextState)
{
    openBeside(sheet, nextState, [&](orthoWorkSheet& read, openTrouble& trouble) {
        VYR::IO::zipArchive zip(archive);
        return readLegacyLayout(read, archive, zip, trouble);
    });
}

void caseNotOpened(orthoWorkSheet& sheet)
{
    sheet.host.showText(TEXT_NOT_OPENED, caseHost::boxKind::warning);
    sheet.host.setProgress(100);
    sheet.host.enableWindow(true);
}

void caseNotOpenedForMemory(orthoWorkSheet& sheet)
{
    sheet.host.showText(TEXT_NOT_OPENED_NO_MEMORY, caseHost::boxKind::warning);
    sheet.host.setProgress(100);
    sheet.host.enableWindow(true);
}
