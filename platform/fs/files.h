// File and folder operations that must be safe on folders other users or
// programs can write: exclusive creation that never follows a link, and a
// tree removal that removes links instead of following them.
#pragma once

#include "platform/fs/writes.h"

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
// The same, with why not: "" for a regular file, "not a regular file" for
// anything else there, or the system's reason it cannot be looked at (no
// such file, a name longer than the system allows, no permission...).
std::string whyNotRegularFile(const std::string& path);

// Removes folder and everything in it. Links are removed, never followed;
// a folder that is itself a link is left alone. Entries that cannot be
// removed stay; returns whether the folder is gone.
bool removeTree(const std::string& folder);

// A file replaced as one step: what is written goes to a new file beside
// it, which commit flushes and renames over the old one, so a failed or
// interrupted write, or a replacement dropped before its commit, leaves the
// old file byte for byte as it was and no temporary behind. A path that is
// a link (or a chain of links) stands for the file it points to: that file
// is replaced, in its own folder, and the link stays. A file that existed
// keeps its permission bits; a new one gets 0666 less the umask. The end of
// the process waits while one is open. error() is the errno of the step
// that failed (0 while none has).
class fileReplacement {
public:
    explicit fileReplacement(const std::string& path);
    // Uncommitted: the temporary goes, the old file stays.
    ~fileReplacement();
    fileReplacement(const fileReplacement&) = delete;
    fileReplacement& operator=(const fileReplacement&) = delete;

    // Whether the temporary was made; every other call fails when not.
    bool isOpen() const { return fd_ >= 0; }
    // The temporary, open for writing (-1 when not open). A writer that
    // needs its own descriptor duplicates it; what it writes must be
    // closed before commit.
    int descriptor() const { return fd_; }
    // Appends size bytes.
    bool write(const void* data, std::size_t size);
    // Flushes the temporary and renames it over the file. False, the old
    // file as it was and the temporary gone, when a step fails.
    bool commit();
    // A write failed outside this object (an encoder's own): the temporary
    // goes at once, with error as the reason.
    void abandon(int error);
    int error() const { return error_; }
    // The file that is replaced: the path with its links followed.
    const std::string& target() const { return target_; }

private:
    writeInProgress writing_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
};

// One fileReplacement holding these bytes. False (and nothing changed) when
// any step fails; errno then tells why.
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
    // The folder it is made in ($TMPDIR, else /tmp).
    const std::string& parent() const { return parent_; }
    // Why it could not be made (errno); 0 when it was.
    int error() const { return error_; }

private:
    std::string parent_;
    std::string path_;
    int error_ = 0;
};

// Removes every TempDir folder that still exists: the process is ending
// without the threads that hold them unwinding (their files may hold
// patients' data). Any thread.
void removeTemporaryFolders();

} // namespace plat::fs
