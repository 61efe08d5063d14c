// File and folder operations that must be safe on folders other users or
// programs can write: exclusive creation that never follows a link, a tree
// removal that removes links instead of following them, and saves over a
// file that keep what the user has in it until the new one is whole.
#pragma once

#include "platform/fs/writes.h"

#include <cstddef>
#include <optional>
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

// Saving over a file keeps what users of desktop programs expect of a save
// (docs/using.md, "Saving over a file"):
// - A path that is a link (or a chain of links) stands for the file it
//   names, which is written in its own folder; the link stays.
// - No file there: a new one, with what the system gives a new file (0666
//   less the umask).
// - A folder, or a file the user may not write (a read-only file, another
//   user's file): refused with the system's reason (EISDIR, EACCES...),
//   nothing changed.
// - A plain file: the new bytes go to a temporary beside it, which takes the
//   old file's permission bits, owner and group and is renamed over it at
//   the end, so a failed or interrupted write leaves it byte for byte as it
//   was and nothing beside it.
// - In place, when a rename could not keep what the file is: a file with
//   further hard links, a file in a folder the user may not write, a file
//   whose owner or group the user cannot give a new file; likewise a device
//   or FIFO. The new bytes are gathered in memory first and room for them
//   is taken before any old byte changes, so a full disk or the file-size
//   limit still keeps the old file. Only an error after that (a failing
//   disk, a file system that cannot set room aside) can leave it partly new.

// How a save to a path goes, decided before anything is written.
struct savePlan {
    enum class way { refused, create, replace, inPlace };
    way how = way::refused;
    // Why it is refused (errno).
    int error = 0;
    // The path with its links followed: the file that is written.
    std::string target;
    // The file there now (replace, inPlace): permission bits, owner, group.
    bool exists = false;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};
savePlan planSave(const std::string& path);

// Gives a new file made beside plan.target (descriptor fd) the old file's
// owner, group and permission bits. False with errno when it cannot: EPERM
// when the user cannot give a file that owner or group, and the file is
// then to be written in place.
bool takeOldAttributes(int fd, const savePlan& plan);

// Writes the whole content of descriptor `from` over the file target in
// place and cuts it to that length; room for a longer content is taken
// first, so a full disk or the file-size limit fails before any byte of the
// old file changes. False with the reason in error.
bool overwriteInPlace(int from, const std::string& target, int& error);

// A file saved as one step, by the rules above: what is written goes to a
// temporary (beside the file, or in memory when it is written in place at
// the end), and commit puts it in place; a failed or interrupted write, or
// a replacement dropped before its commit, leaves the old file as it was
// and no temporary behind. error() is the errno of the step that failed (0
// while none has).
class fileReplacement {
public:
    // holdProcessEnd: the end of the process waits while it is open. A long
    // write (a recording) passes false: only its commit holds the end up,
    // and a process that ends first removes its temporary.
    explicit fileReplacement(const std::string& path, bool holdProcessEnd = true);
    // The file `name` (one name, no '/') in the folder open as descriptor
    // `folder`, saved by the rules above but for links, for writers that must
    // never leave that folder (an archive's entries): the folder is the one
    // the descriptor holds, whatever its path names by then, and a link in
    // the file's place is refused (ELOOP), never followed. The descriptor
    // stays the caller's.
    fileReplacement(int folder, const std::string& name, bool holdProcessEnd = true);
    // Uncommitted: the temporary goes, the old file stays.
    ~fileReplacement();
    fileReplacement(const fileReplacement&) = delete;
    fileReplacement& operator=(const fileReplacement&) = delete;

    // Whether the temporary was made; every other call fails when not.
    bool isOpen() const { return fd_ >= 0; }
    // The temporary, open for reading and writing (-1 when not open). A
    // writer that needs its own descriptor duplicates it; what it writes
    // must be closed before commit. Its length at commit is the file's.
    int descriptor() const { return fd_; }
    // Appends size bytes.
    bool write(const void* data, std::size_t size);
    // Flushes the temporary and puts it in place. False, the old file as it
    // was (but for the one case above) and the temporary gone, when a step
    // fails.
    bool commit();
    // A write failed outside this object (an encoder's own): the temporary
    // goes at once, with error as the reason.
    void abandon(int error);
    int error() const { return error_; }
    // The file that is replaced: the path with its links followed (the
    // name, for a file in an open folder).
    const std::string& target() const { return target_; }

private:
    void start(savePlan plan);
    // The temporary's path for removeTemporaries.
    std::string livePath() const;

    std::optional<writeInProgress> writing_;
    // The folder target_ and temp_ are taken in: AT_FDCWD, or a descriptor
    // of this object's own.
    int folder_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
    bool inPlace_ = false;
};

// One fileReplacement holding these bytes. False (and nothing changed) when
// any step fails; errno then tells why.
bool replaceFileContents(const std::string& path, const void* data, std::size_t size);

// A new empty file beside target, made as a plain creation would make it
// (0666 less the umask) under a name "." + target's name + "." + six
// letters that nothing had; its descriptor (read and write), or -1 with
// errno. temp receives the name.
int createBeside(const std::string& target, std::string& temp);

// A private temporary folder: mkdtemp("$TMPDIR/plenvue-XXXXXX"), 0700,
// removed with its contents by the destructor, or by
// removeTemporaries when the process ends first.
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

// Removes every TempDir folder and every temporary of an uncommitted
// fileReplacement that still exists: the process is ending without the
// threads that hold them unwinding (their files may hold patients' data).
// Any thread.
void removeTemporaries();

} // namespace plat::fs
