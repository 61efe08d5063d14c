// Files written as one step: each new content goes to a temporary file beside
// the file it replaces, and only when every file is complete are they put in
// place, in the order staged. A file that already has the name is kept aside
// until all are in place, so a failure at any point puts every earlier file
// back; discarding removes the temporaries (and names reserved for new
// files). A failed save therefore leaves every earlier file as it was. Each
// file follows the rules of every save (plat::fs::planSave): a name that is a
// link writes the file it names and stays a link, a file the user may not
// write refuses the stage, and a file keeps its permission bits, owner,
// group and hard links (one that a rename could not keep them for, or in a
// folder the user may not write, is written over in place, its new and old
// bytes kept aside, in a private temporary folder when its own takes no
// file, until all are in place). New files are private to their user (0600):
// they hold patients' data. From the first stage to the commit or discard,
// the step is a write the end of the process waits for, so that it never
// stops half way.
#pragma once

#include "platform/fs/files.h"
#include "platform/fs/writes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class stagedFiles {
public:
    stagedFiles() = default;
    // Discards what was not committed.
    ~stagedFiles();
    stagedFiles(const stagedFiles&) = delete;
    stagedFiles& operator=(const stagedFiles&) = delete;

    // A new empty temporary beside the file finalPath names, to take its
    // place; empty (errno the reason) when the file may not be written or no
    // temporary could be made. reservedFinal: finalPath was created empty by
    // the caller to reserve the name and goes with a discard.
    std::string stage(const std::string& finalPath, bool reservedFinal = false);
    // Puts every temporary in place, in order; false at the first failure,
    // with every earlier file back as it was and the temporaries removed.
    bool commit();
    // Removes every temporary and reserved name; nothing is replaced.
    void discard();
    bool empty() const { return files.empty(); }
    // Whether finalPath is already staged in this step.
    bool isStaged(const std::string& finalPath) const;

    // Fault injection for tests: while set, a stage whose final path the
    // predicate refuses fails as if no temporary could be made.
    static void setStageFault(std::function<bool(const std::string& finalPath)> refuse);

private:
    struct file {
        std::string temporary;
        std::string final;
        // How the file final names is written, its links followed.
        plat::fs::savePlan plan;
        bool reserved = false;
        // The old file under a second name (a hard link) while the new one
        // is renamed in, or a copy of its bytes while it is written over.
        std::string backup;
        bool inPlace = false;
    };
    // A new empty file beside target; when the folder takes none and the
    // file is written over in place (elsewhere), in a private folder.
    std::string spareBeside(const std::string& target, bool elsewhere);
    // Puts f in place; false when it could not be.
    bool place(file& f);
    // Puts back the old file f replaced (or removes the new one).
    void putBack(file& f);
    std::vector<file> files;
    std::optional<plat::fs::TempDir> spare;
    std::optional<plat::fs::writeInProgress> writing;
};
