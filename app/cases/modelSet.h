// A model set: one group of meshes of the open case, each an edit-mesh node,
// with the file each is loaded from (relative to the set's base folder), the
// set's flags and date and the files to delete after the next save.
// orthoModelSet is the dental pair the program uses: mesh 0 the upper arch,
// mesh 1 the lower, with the arch lines, tooth measurements, sections and
// the two opened-mouth transforms. The worksheet owns its sets.
//
// Loading: loadModel reads one file by extension (.stl; .ply, .tmp, .m);
// loadFromEm2Files reads every mesh as em2 and fails at the first bad file;
// loadFromFiles reads by extension and always ends LOADED (an unreadable
// file leaves its mesh empty, marked unreadable, and is reported). A set
// whose LOADED flag is clear loads itself from baseFolder the first time it
// is transformed, picked or asked for a mesh. A mesh marked unreadable is
// never saved: its file holds data the program did not read.
#pragma once

#include "app/cases/measurementTeethData.h"
#include "app/cases/sectionData.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/math/matrix4.h"
#include "platform/time/clock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class caseHost;

// What reading one case may cost: its meshes, read or copied, stay within a
// total in bytes of memory once they are open and drawn
// (editMesh::openBytes: every list a reader builds, and what drawing and
// picking build from them), a file being read counting too while it is.
// A file that several meshes name is read once and copied for the others.
// The nodes it has filled by reading must outlive it.
class caseMeshBudget {
public:
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;

    explicit caseMeshBudget(std::uint64_t limit) : left(limit) { }

    // How fits measures one file: its size (fileBytes), what it costs once
    // read (bytes) and what a copy of it costs (geometry). It may stop as
    // soon as fileBytes + bytes pass `most`, giving what it saw by then.
    // False when the file cannot be read or is malformed.
    using measurer = std::function<bool(const std::string& name, std::uint64_t most, std::uint64_t& fileBytes,
        std::uint64_t& bytes, std::uint64_t& geometry)>;
    // Whether reading the files named in this order (a name given again
    // being a copy) fits what is left, from what each file holds and
    // without building anything: each file's bytes and mesh while it is
    // read, then its mesh, then a copy's geometry for each later naming.
    // False when one cannot be read or they do not fit (noted as exceeded).
    bool fits(const std::vector<std::string>& names, const measurer& measure);
    // The same for the model files modelSet::loadModel reads (PLY by its
    // header, STL by its facet count), named by their paths; a file that
    // cannot be read costs nothing, as it stays an empty mesh.
    bool fitsModelFiles(const std::vector<std::string>& paths);

    // Fills node with the em2 file at path: a copy of the mesh read from the
    // same path before, else a read refused before building above what is
    // left. False, the node empty, when it cannot be read or does not fit.
    bool readEm2(editMeshNode& node, const std::string& path);
    // The same for a PLY file (no copies); a file that does not fit is
    // refused before it is read, and noted.
    bool readPly(editMeshNode& node, const std::string& path);
    std::uint64_t remaining() const { return left; }
    // Whether a mesh was refused for want of room.
    bool exceeded() const { return overBound; }

private:
    bool refuse(editMeshNode& node, const std::string& path, std::uint64_t bytes);

    std::uint64_t left;
    bool overBound = false;
    std::vector<std::pair<std::string, const editMeshNode*>> read;
};

class modelSet {
public:
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;
    using matrix = VYR::MATH::matrix4<float>;

    enum MODEL_SET_FLAGS : int {
        // The meshes hold the contents of their files.
        LOADED = 1,
        // The two opened-mouth transforms are valid ("VirtualBase").
        VIRTUAL_BASE = 4,
        // A local origin is set ("LocalOrigo").
        LOCAL_ORIGIN = 8,
    };

    modelSet(unsigned meshCount, const std::string& baseFolder, const caseHost* host = nullptr);
    virtual ~modelSet();
    modelSet(const modelSet&) = delete;
    modelSet& operator=(const modelSet&) = delete;

    // Empty names and meshes, flags 0, date now, nothing pending.
    virtual void reset();
    // Clears LOADED, then reads mesh i from folder + fileNames[i] (plain
    // concatenation) as em2, through budget when one is given; false at the
    // first unreadable file, unsafe name or mesh over the budget (the meshes
    // before stay loaded, LOADED stays clear).
    virtual bool loadFromEm2Files(bool clean, const std::string& folder, caseMeshBudget* budget = nullptr);
    // As above by extension; meshes without a name are skipped, an unreadable
    // file leaves its mesh empty and marked unreadable, with a console line.
    // Always ends LOADED; false when a file could not be read. Through a
    // budget only PLY files are read, and a file over it is not read at all.
    virtual bool loadFromFiles(bool clean, const std::string& folder, caseMeshBudget* budget = nullptr);
    // Whether mesh i's file could not be read by the last loadFromFiles.
    bool isUnreadable(unsigned i) const { return i < unreadable.size() && unreadable[i]; }
    // Loads first when LOADED is clear; every vertex becomes vertex x m.
    virtual void transform(const matrix& m);
    // ".STL" as STL, ".PLY", ".TMP", ".M" as PLY (extension upper-cased);
    // false, the node untouched, for anything else.
    virtual bool loadModel(editMeshNode* node, const std::string& path);

    void setFileName(unsigned i, const std::string& name);
    void setRenderer(VYR::RENDERING::renderer* renderer);
    // Deletes baseFolder/name for every pending plain name; errors ignored.
    void deletePendingFiles();

    // --- the model-load worker's steps ---------------------------------------------
    // Builds mesh i (i < min(mesh count, 3)) from the files of lists[i]
    // merged, then prepares it; false (set reset, text 3) when a file cannot
    // be read or has no face.
    bool loadMeshesFromFiles(
        const std::array<std::vector<std::string>, 3>& lists, unsigned faceLimit, bool keepLargestPiece);
    // The same from ready nodes; false (text 3) when fewer nodes than meshes to fill.
    bool loadMeshesFromNodes(const std::vector<editMeshNode*>& nodes, unsigned faceLimit, bool keepLargestPiece);
    // Merges sources into mesh i, keeps the main piece, decimates above
    // faceLimit, cleans and fills small holes.
    void prepareLoadedMesh(
        unsigned i, const std::vector<editMeshNode*>& sources, unsigned faceLimit, bool keepLargestPiece);
    // Fills holes of at most 40 boundary vertices by triangulation, else of
    // at most 80 fully, at most 8 fills in all.
    void fillSmallHoles(editMeshNode& m);
    // The end of a load given up for want of memory: the set reset, progress
    // 100, BUSY cleared, as a failed load without its text (the user is told
    // of the memory instead).
    void giveUpLoad();

    // --- access ------------------------------------------------------------------------
    unsigned meshCount() const { return count; }
    editMeshNode& mesh(unsigned i) { return *meshes[i]; }
    const editMeshNode& mesh(unsigned i) const { return *meshes[i]; }
    bool hasFlag(int flag) const { return (flags & flag) != 0; }
    void setFlag(int flag) { flags |= flag; }
    void clearFlag(int flag) { flags &= ~flag; }

    const caseHost* host = nullptr;
    std::string baseFolder;
    int flags = 0;
    std::vector<std::string> fileNames;
    std::vector<std::unique_ptr<editMeshNode>> meshes;
    plat::time::SYSTEMTIME date;
    std::vector<std::string> pendingDeletion;

protected:
    // The cleaning pass of the loaders.
    static void cleanLoaded(editMeshNode& m);
    // loadModel, through budget when one is given.
    static bool readModel(editMeshNode& node, const std::string& path, caseMeshBudget* budget);

private:
    unsigned count;
    std::vector<bool> unreadable;
    // The ends of the worker's load step: reset and text 3, or loaded and styled.
    void failLoad();
    bool finishLoad();
};

class orthoModelSet : public modelSet {
public:
    explicit orthoModelSet(const std::string& baseFolder, const caseHost* host = nullptr);
    ~orthoModelSet() override;

    // Also empties the arch lines, measurements and sections; both
    // opened-mouth transforms to identity.
    void reset() override;
    // Also moves the arch lines and tooth measurements; with VIRTUAL_BASE
    // both opened-mouth transforms become m x transform.
    void transform(const matrix& m) override;

    // --- XML (the model-set element of "case.xml") --------------------------------------------
    // reset, then the element; always true.
    virtual bool openFromXML(const VYR::IO::XML::xmlElement& element, VYR::SYSTEM::callBack* progress);
    // Writes the mesh files, then the element; deletes the pending files
    // on success.
    virtual bool saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name, VYR::SYSTEM::callBack* progress);
    // The meshes as em2 under new unique names "ORTH_M<i>..." in the base
    // folder, given to the element and returned in names; fileNames stay.
    virtual bool saveToXMLWithNewFiles(VYR::IO::XML::xmlNode* parent, const std::string& name,
        std::vector<std::string>& names, VYR::SYSTEM::callBack* progress);

    // The arch lines of the upper (0) and lower (1) mesh. The arch tool
    // places at most MAX_ARCH_POINTS points on one, as the general measures
    // tool does on its polyline, and a case is read with no more.
    static constexpr unsigned MAX_ARCH_POINTS = 256;
    std::array<VYR::MESH::EDITING::MODIFIER::polylineDescriptor, 2> archLines;
    measurementTeethData teeth;
    sectionData sections;
    matrix openedMouthUpper;
    matrix openedMouthLower;
};
