// File and folder operations that must be safe on folders other users or
// programs can write: exclusive creation that never follows a link, and a
// tree removal that removes links instead of following them.
#pragma once

#include <cstddef>
#include <string>

namespace plat::fs {

enum class createResult { created, exists, failed };

// Creates an empty file (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600) and closes
// it; exists when anything, a link included, has that name.
createResult createExclusiveFile(const std::string& path);
// Creates a folder (0700); exists when anything has that name.
createResult createExclusiveFolder(const std::string& path);

// Whether anything (a dangling link too) has that name.
bool pathExists(const std::string& path);
// stat succeeds (files and folders).
bool statExists(const std::string& path);
// A regular file (links followed): no folder, FIFO, socket or device, whose
// opening or reading could block for ever.
bool isRegularFile(const std::string& path);

// Removes folder and everything in it. Links are removed, never followed;
// a folder that is itself a link is left alone. Entries that cannot be
// removed stay; returns whether the folder is gone.
bool removeTree(const std::string& folder);

// Replaces the contents of a file as one step: the bytes go to a new file
// beside it, which is flushed and then renamed over the old one, so a failed
// or interrupted write leaves the old file as it was. A file that existed
// keeps its permission bits; a new one gets 0666 less the umask. False (and
// nothing changed) when any step fails.
bool replaceFileContents(const std::string& path, const void* data, std::size_t size);

// A private temporary folder: mkdtemp("$TMPDIR/plenvue-XXXXXX"), 0700,
// removed with its contents by the destructor, or by
// removeTemporaryFolders when the process ends first.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Removes every TempDir folder that still exists: the process is ending
// without the threads that hold them unwinding (their files may hold
// patients' data). Any thread.
void removeTemporaryFolders();

} // namespace plat::fs
