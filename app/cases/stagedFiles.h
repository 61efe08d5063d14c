// Files written as one step: each new content goes to a temporary file (0600)
// beside its final name, and only when every file is complete are they put
// in place, in the order staged. A file that already has the name is kept
// aside until all are in place, so a failure at any point puts every earlier
// file back; discarding removes the temporaries (and names reserved for new
// files). A failed save therefore leaves every earlier file as it was. From
// the first stage to the commit or discard, the step is a write the end of
// the process waits for, so that it never stops half way.
#pragma once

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

    // A new empty temporary beside finalPath, to be renamed over it; empty
    // when none could be made. reservedFinal: finalPath was created empty by
    // the caller to reserve the name and goes with a discard.
    std::string stage(const std::string& finalPath, bool reservedFinal = false);
    // Puts every temporary in place, in order; false at the first failure,
    // with every earlier file back as it was and the temporaries removed.
    bool commit();
    // Removes every temporary and reserved name; nothing is renamed.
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
        bool reserved = false;
        std::string backup;
    };
    std::vector<file> files;
    std::optional<plat::fs::writeInProgress> writing;
};
