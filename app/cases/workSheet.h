// The open case: its model sets (the patient's models), the eighteen case
// information strings, the case number, a few published display and loading
// parameters, and the operations that clear, fill, pick in, load, read and
// write the case. orthoWorkSheet is the kind the program creates; the
// application object holds one for the whole run and clears it between
// cases (a cleared worksheet holds exactly one empty orthoModelSet).
//
// Folders: model file names are plain names relative to their set's base
// folder, which is the folder of the "case.xml" they were read from (an
// archive's private extraction folder, or a saved case's folder); a new set
// starts in the program folder.
#pragma once

#include "app/cases/caseHost.h"
#include "app/cases/dB.h"
#include "app/cases/modelSet.h"
#include "engine/system/field.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VYR::IO::XML {
class xmlDocument;
}

class workSheet {
public:
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;
    using point = VYR::MATH::point3<float>;

    // Entries of caseInfo.
    enum CASE_INFO : unsigned {
        CHART_NUMBER = 0,
        PATIENT_SEX = 1,
        SURGERY = 3,
        DOCTOR = 5,
        PATIENT_ID = 8,
        PATIENT = 9,
        PATIENT_ADDRESS = 12,
        PATIENT_CITY = 13,
        PATIENT_COUNTRY = 14,
        CASE_CODE = 15,
        DATE_BORN = 16,
        // "case.xml" after an archive was opened; for a saved case the path of
        // its "case.xml" relative to the saved-cases folder; empty for a new case.
        CASE_FILE = 17,
        CASE_INFO_COUNT = 18,
    };

    workSheet();
    virtual ~workSheet();
    workSheet(const workSheet&) = delete;
    workSheet& operator=(const workSheet&) = delete;

    virtual void setRenderer(VYR::RENDERING::renderer* renderer);
    // clear, then the 16 strings to entries 2..14, 16, 0, 1; entry 15 empty,
    // case number 0; every mesh attached to the main window and settings.
    // True.
    virtual bool newCase(const std::vector<std::string>& info);
    // The same with 17 strings; the 14th (the case file name) is left to the caller.
    virtual bool openCase(const std::vector<std::string>& info);
    // Start the model-load worker on the first model set and return at once.
    // A load that runs short of memory, or whose worker cannot start, ends
    // as a failed one without text 3 and is reported (SYSTEM::reportOutOfMemory).
    virtual void startLoadFromFiles(const std::array<std::vector<std::string>, 3>& lists, unsigned nextState);
    virtual void startLoadFromMeshes(const std::vector<editMeshNode*>& nodes, unsigned nextState);
    // No strings, case number 0, current set 0.
    virtual void clear();
    // Nearest hit at window pixel (x, y) over the current set's visible
    // meshes (selector -1: all; else that mesh, whose index is then always
    // reported). Loads the set first when it is not loaded.
    virtual bool pick(point& hit, unsigned corners[3], point& weights, unsigned& meshIndex, int selector, int x, int y);
    virtual bool pickPoint(point& hit, int selector, int x, int y);
    virtual bool readCaseFromFile(const std::string& path, int& caseId, int& version, std::vector<std::string>& upper,
        std::vector<std::string>& lower);
    virtual bool readCaseListsFromFile(
        const std::string& path, int& caseId, std::vector<std::string>& upper, std::vector<std::string>& lower);
    virtual bool readCaseIdFromFile(const std::string& path, int& caseId);
    virtual void addModelSet();
    virtual bool loadFromFiles(const std::array<std::vector<std::string>, 3>& lists);
    virtual bool loadFromMeshes(const std::vector<editMeshNode*>& nodes);
    // Per-row handler of the case-row query: keeps the highest case number.
    virtual void onCaseRow(const std::string& fileName, int& highest);

    // Links the application (settings, state manager, texts) to the host.
    void setApplication(applicationInterface* application);
    // The saved-cases folder + name.
    std::string getCaseFilePath(const std::string& name) const;

    modelSet& getModelSet(unsigned i) { return *modelSets.at(i); }
    modelSet& getCurrentModelSet() { return *modelSets.at(currentModelSet); }
    // Mesh i of the current set, loaded first when the set is not.
    editMeshNode& getCurrentMesh(unsigned i);
    std::string& getChartNumber() { return caseInfo[CHART_NUMBER]; }
    std::string& getPatientSex() { return caseInfo[PATIENT_SEX]; }
    std::string& getSurgery() { return caseInfo[SURGERY]; }
    std::string& getDoctor() { return caseInfo[DOCTOR]; }
    std::string& getPatient() { return caseInfo[PATIENT]; }
    std::string& getPatientCity() { return caseInfo[PATIENT_CITY]; }
    std::string& getPatientCountry() { return caseInfo[PATIENT_COUNTRY]; }
    std::string& getCaseId() { return caseInfo[CASE_CODE]; }
    std::string& getDateBorn() { return caseInfo[DATE_BORN]; }

    // --- what the views draw -----------------------------------------------------------
    // The lock a view holds while it draws the current set's meshes. Every
    // change of the list of model sets holds it, and the case readers build
    // a case in a worksheet of their own and swap it in whole (under the
    // lock), so a view never meets a set half made or already deleted.
    std::recursive_mutex& renderLock() const { return renderMutex; }
    // Mesh i of the current set, for a view holding renderLock; null when
    // the set has no mesh i.
    editMeshNode* viewModel(unsigned i);

    // Whether the model-load worker is still running.
    bool isLoading() const { return loading.load(); }
    // Waits for the worker (tests pump the main-thread queue meanwhile).
    void joinLoad();

    // The folder new model sets start in (the program folder, with '/').
    std::string programFolder;
    VYR::SYSTEM::field<unsigned long> labelRow;
    VYR::SYSTEM::field<unsigned int> loadFaceLimit;
    VYR::SYSTEM::field<bool> loadKeepLargestPiece;
    // The main window (set by it): owner of the case readers' and the open
    // dialog's boxes, and the window the readers disable while they read.
    plat::win::HWND windowHandle = 0;
    std::array<std::string, CASE_INFO_COUNT> caseInfo;
    // 0..orthoWorkSheet::MAX_CASE_NUMBER ("Id" of "case.xml", an int).
    unsigned caseNumber = 0;
    unsigned currentModelSet = 0;
    std::vector<std::unique_ptr<modelSet>> modelSets;
    unsigned meshesPerSet = 2;
    caseHost host;
    // The patient database store: the host's case rows (caseHost::database)
    // go to it, each time with the worksheet's application, so the cases
    // are registered and numbered in the data folder they are saved in.
    dB database;

protected:
    struct loadJob {
        std::array<std::vector<std::string>, 3> files;
        std::vector<editMeshNode*> nodes;
        unsigned nextState = 0;
    };
    virtual void runLoad(loadJob job);
    void startLoad(loadJob job);
    // The base parts of newCase and openCase: strings in, models attached.
    void fillCaseInfo(const std::vector<std::string>& info, bool withFileName);
    void attachAllModels();

    std::thread loadThread;
    std::atomic<bool> loading{false};
    mutable std::recursive_mutex renderMutex;
};

class orthoWorkSheet : public workSheet {
public:
    static constexpr int CURRENT_VERSION = 2;
    // A case holds at most this many model sets; a file with more is not opened.
    static constexpr size_t MAX_MODEL_SETS = 64;
    // The highest case number: "case.xml" holds it as an int. A file whose
    // "Id" lies outside 0..MAX_CASE_NUMBER is not a case file, and no new
    // case is numbered past it.
    static constexpr int MAX_CASE_NUMBER = std::numeric_limits<int>::max();
    // What the meshes of one opened case may cost in all once they are open
    // and drawn, in bytes (editMesh::openBytes), copies of a shared file
    // included: room for two arches of several million triangles each. A
    // case over it is not opened.
    static constexpr std::uint64_t CASE_MESH_LIMIT = std::uint64_t(3) << 30;
    // What drawing a case takes beyond its meshes' own cost (the renderer's
    // code for drawing models, made at their first frame): measured 3 MB
    // with the release build under Mesa's software renderer.
    static constexpr std::uint64_t CASE_DRAW_BYTES = std::uint64_t(16) << 20;

    orthoWorkSheet();
    ~orthoWorkSheet() override;

    void clear() override;
    void addModelSet() override;
    // A new case numbered after the highest stored one. False, the open case
    // untouched, when that one holds MAX_CASE_NUMBER: no number is left.
    bool newCase(const std::vector<std::string>& info) override;
    // Opens the saved case the 14th string names, its "case.xml" read once.
    // One whose models would cost more than caseMeshLimit once open (by
    // their files' headers) is refused, the open case untouched.
    bool openCase(const std::vector<std::string>& info) override;
    // These three read no case whose "Id" is missing or outside
    // 0..MAX_CASE_NUMBER.
    bool readCaseFromFile(const std::string& path, int& caseId, int& version, std::vector<std::string>& upper,
        std::vector<std::string>& lower) override;
    bool readCaseListsFromFile(const std::string& path, int& caseId, std::vector<std::string>& upper,
        std::vector<std::string>& lower) override;
    bool readCaseIdFromFile(const std::string& path, int& caseId) override;
    // Reads "case.xml" into the worksheet (model sets with names, flags,
    // transforms and tool data; meshes are loaded by the caller). The sets'
    // base folder is the file's folder. False, worksheet cleared, when the
    // file holds more than caseXml::MAX_CASE_BYTES, does not parse, has no
    // "CASE" with an "Id" in 0..MAX_CASE_NUMBER or holds more than
    // MAX_MODEL_SETS model sets.
    virtual bool openCaseFromFile(const std::string& path, VYR::SYSTEM::callBack* progress);
    // The same on a parsed document whose model files lie in folder (ending with '/').
    bool openCaseFromDocument(
        const VYR::IO::XML::xmlDocument& document, const std::string& folder, VYR::SYSTEM::callBack* progress);
    // Saves the case: a new case (no case file, or a bare name such as the
    // "case.xml" of an opened archive) gets a folder in the saved-cases
    // folder and a database row. Model files and "case.xml" are written
    // beside each other as temporaries and renamed only when all are
    // complete; on any failure nothing earlier changes (a new case leaves no
    // folder and no row) and the result is false. "case.xml" is written on
    // one line, and one that would hold more than caseXml::MAX_CASE_BYTES
    // (a case that the readers would refuse) is not written at all.
    virtual bool writeCaseToFile();

    // --- opening a case beside the open one ---------------------------------------------
    // The case readers read a file into a worksheet of their own and let it
    // take the open case's place only once the whole file was read, so a
    // file that cannot be opened leaves the open case, and all that shows
    // it, as it was.
    //
    // An empty worksheet like this one (host, folders, bounds, version) for a
    // reader to fill.
    std::unique_ptr<orthoWorkSheet> makeReadingSheet() const;
    // The case read into `read` (model sets, texts, number, current set,
    // opened-mouth and shown-arch values) becomes this worksheet's; `read`
    // is left with this one's former sets and texts. Holds the render lock;
    // on the main thread, since the fields it sets notify the windows.
    void takeCase(orthoWorkSheet& read);

    orthoModelSet& getOrthoModelSet(unsigned i) { return static_cast<orthoModelSet&>(*modelSets.at(i)); }

    int version = CURRENT_VERSION;
    // The bound the case readers apply, in bytes (tests make it small).
    std::uint64_t caseMeshLimit = CASE_MESH_LIMIT;
    // What an open charges the meshes against: caseMeshLimit, or less when
    // the address space has less room (memoryRoom) for them and their
    // drawing (CASE_DRAW_BYTES); then a case refused for it was refused
    // for want of memory, and the box says so.
    struct meshBound {
        std::uint64_t bytes = 0;
        bool byMemory = false;
    };
    meshBound openBound() const;
    VYR::SYSTEM::field<bool> openedMouth;
    // 0 upper, 1 lower, 2 both ("SHOW_MODEL_MODE").
    VYR::SYSTEM::field<unsigned long> showModelMode;

private:
    // Whether the model files this worksheet's sets name fit caseMeshLimit
    // (measured from their headers, nothing loaded).
    bool savedModelsFit() const;
    bool readCurrentLayout(
        const VYR::IO::XML::xmlElement& caseElement, const std::string& folder, VYR::SYSTEM::callBack* progress);
    bool readLegacyModelSet(const VYR::IO::XML::xmlElement& caseElement, std::string& upper, std::string& lower);
};

// Reads "Mesh0" and "Mesh1" of an older "CASE" element into the lists.
bool readLegacyCaseMeshNames(
    const VYR::IO::XML::xmlElement& caseElement, std::vector<std::string>& upper, std::vector<std::string>& lower);
