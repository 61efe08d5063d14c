// Files written as one step: each new content goes to a temporary file beside
// its final name, and only when every file is complete are they renamed over
// their names, in the order staged. Discarding removes the temporaries (and
// names reserved for new files), so a failed save leaves every earlier file
// as it was.
#pragma once

#include <string>
#include <vector>

class stagedFiles {
public:
    stagedFiles() = default;
    // Discards what was not committed.
    ~stagedFiles();
    stagedFiles(const stagedFiles&) = delete;
    stagedFiles& operator=(const stagedFiles&) = delete;

    // A new empty temporary (0600) beside finalPath, to be renamed over it;
    // empty when none could be made. reservedFinal: finalPath was created
    // empty by the caller to reserve the name and goes with a discard.
    std::string stage(const std::string& finalPath, bool reservedFinal = false);
    // Renames every temporary over its name, in order; false at the first
    // failure (the rest are discarded).
    bool commit();
    // Removes every temporary and reserved name; nothing is renamed.
    void discard();
    bool empty() const { return files.empty(); }

private:
    struct file {
        std::string temporary;
        std::string final;
        bool reserved = false;
    };
    std::vector<file> files;
};
