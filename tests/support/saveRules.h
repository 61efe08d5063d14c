// What a save over an existing file must keep, checked for any writer with
// real files: a writer is a function that writes its file at a path (more
// than 64 bytes of it) and says whether it did. The checks run as a user
// other than root (the test's own user, or, when the test runs as root, a
// child process that has given up root for "nobody"), and as root where the
// test is root:
// - a new file gets what the system gives one (0666 less the umask; a
//   writer of patients' files may make them private instead);
// - a file the user may not write (0444, the user's own, in a folder the
//   user may write) is not replaced behind the user's back;
// - a file the user may write in a folder the user may not write is saved;
// - a file with a second hard link: both names show the new bytes;
// - the same two under the file-size limit: the old bytes stay in every
//   name;
// - a link: the file it names is saved and the link stays a link (or, for
//   a writer that must never leave its folder, the save is refused, the
//   link stays and the file it names keeps its bytes);
// - a folder at the path stays an empty folder;
// - another user's file keeps its owner, group and permission bits (root
//   saving over a user's file; "nobody" saving over a file of root's that
//   it may write);
// and nothing is ever left beside the file. Each failure is one line.
#pragma once

#include "tests/support/childProcess.h"
#include "tests/support/fileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testSupport {

using saveWriter = std::function<bool(const std::string& path)>;

// What a writer does with a link in its file's place: save the file it
// names (every save the user asks for), or refuse it (a writer that must
// never leave its folder, such as an archive's extraction).
enum class linkAtPath { followed, refused };

namespace saveRulesDetail {

namespace fs = std::filesystem;

// The user the checks run as when the test is root.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

inline std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline struct stat statOf(const fs::path& file)
{
    struct stat st { };
    ::lstat(file.c_str(), &st);
    return st;
}

inline std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// A folder of its own for one check, with the file "old" bytes in it.
inline fs::path fixture(const fs::path& base, const std::string& name, const std::string& file, mode_t mode)
{
    const fs::path folder = base / name;
    fs::create_directories(folder);
    std::ofstream(folder / file, std::ios::binary) << "old bytes";
    ::chmod((folder / file).c_str(), mode);
    return folder;
}

class checks {
public:
    checks(const saveWriter& save, const std::string& extension, mode_t newFileMode, linkAtPath links)
        : save(save)
        , name("f" + extension)
        , newFileMode(newFileMode)
        , links(links)
    {
    }

    // The checks of any user but root, in folders under base.
    void asUser(const fs::path& base)
    {
        const mode_t mask = ::umask(027);
        {
            const fs::path folder = base / "new";
            fs::create_directories(folder);
            expect(save((folder / name).string()), "a new file is not saved");
            expect((statOf(folder / name).st_mode & 07777) == newFileMode, "a new file does not get its mode");
            onlyTheFile(folder, "a new file");
        }
        ::umask(mask);
        {
            const fs::path folder = fixture(base, "readOnly", name, 0444);
            expect(!save((folder / name).string()), "a read-only file is saved over");
            expect(slurp(folder / name) == "old bytes", "a read-only file changed");
            expect((statOf(folder / name).st_mode & 07777) == 0444, "a read-only file lost its permission bits");
            onlyTheFile(folder, "a read-only file");
        }
        {
            const fs::path folder = fixture(base, "lockedFolder", name, 0640);
            ::chmod(folder.c_str(), 0555);
            expect(save((folder / name).string()), "a writable file in a folder the user may not write is not saved");
            expect(slurp(folder / name) != "old bytes", "a file in a locked folder kept its old bytes");
            expect((statOf(folder / name).st_mode & 07777) == 0640, "a file in a locked folder lost its bits");
            onlyTheFile(folder, "a file in a locked folder");
            // Under the file-size limit the old bytes stay.
            const std::string before = slurp(folder / name);
            expect(!limited((folder / name).string()), "a save past the size limit succeeds in a locked folder");
            expect(slurp(folder / name) == before, "a save past the size limit changed a file in a locked folder");
            ::chmod(folder.c_str(), 0755);
        }
        {
            const fs::path folder = fixture(base, "hardLink", name, 0640);
            fs::create_hard_link(folder / name, folder / "second");
            const ino_t inode = statOf(folder / name).st_ino;
            expect(!limited((folder / name).string()), "a save past the size limit succeeds over a hard link");
            expect(slurp(folder / name) == "old bytes" && slurp(folder / "second") == "old bytes",
                "a save past the size limit changed a hard-linked file");
            expect(save((folder / name).string()), "a file with a second hard link is not saved");
            expect(slurp(folder / name) != "old bytes", "a hard-linked file kept its old bytes");
            expect(slurp(folder / "second") == slurp(folder / name), "the second hard link kept the old bytes");
            expect(statOf(folder / name).st_ino == inode && statOf(folder / name).st_nlink == 2,
                "the hard link was broken");
            expect(entries(folder).size() == 2, "something is left beside a hard-linked file");
        }
        {
            const fs::path folder = fixture(base, "link", "real", 0640);
            fs::create_symlink("real", folder / name);
            if (links == linkAtPath::followed) {
                expect(save((folder / name).string()), "a save through a link fails");
                expect(slurp(folder / "real") != "old bytes", "the file a link names kept its old bytes");
            } else {
                expect(!save((folder / name).string()), "a save through a link is not refused");
                expect(slurp(folder / "real") == "old bytes", "the file a link names changed");
            }
            expect(fs::is_symlink(folder / name), "the link is not a link any more");
            expect((statOf(folder / "real").st_mode & 07777) == 0640, "the file a link names lost its bits");
            expect(entries(folder).size() == 2, "something is left beside the file a link names");
        }
        {
            const fs::path folder = base / "folder";
            fs::create_directories(folder / name);
            expect(!save((folder / name).string()), "a folder is saved over");
            expect(fs::is_directory(folder / name) && entries(folder / name).empty(), "a folder at the path changed");
            expect(entries(folder).size() == 1, "something is left beside a folder at the path");
        }
    }

    // Root saving over another user's file: its owner, group and bits stay.
    void asRoot(const fs::path& base)
    {
        const fs::path folder = fixture(base, "othersFile", name, 0640);
        ::chown((folder / name).c_str(), NOBODY, NOGROUP);
        expect(save((folder / name).string()), "root cannot save over a user's file");
        const struct stat st = statOf(folder / name);
        expect(slurp(folder / name) != "old bytes", "root's save kept a user's old bytes");
        expect(st.st_uid == NOBODY && st.st_gid == NOGROUP, "root's save took a user's file for root");
        expect((st.st_mode & 07777) == 0640, "root's save changed the permission bits of a user's file");
        onlyTheFile(folder, "root's save over a user's file");
    }

    // "nobody" saving over a file of root's that it may write, in a folder
    // of its own (made by root before).
    void overRootsFile(const fs::path& folder)
    {
        expect(save((folder / name).string()), "a user cannot save over root's file it may write");
        const struct stat st = statOf(folder / name);
        expect(slurp(folder / name) != "old bytes", "a user's save kept root's old bytes");
        expect(st.st_uid == 0 && st.st_gid == 0, "a user's save took root's file for the user");
        expect((st.st_mode & 07777) == 0666, "a user's save changed the bits of root's file");
        onlyTheFile(folder, "a user's save over root's file");
    }

    std::string failures;

private:
    bool limited(const std::string& path)
    {
        const plat::testing::fileSizeLimit fullDisk(64);
        return save(path);
    }
    void expect(bool holds, const char* what)
    {
        if (!holds)
            failures += std::string(what) + " (" + name + ")\n";
    }
    void onlyTheFile(const fs::path& folder, const char* what)
    {
        const std::vector<std::string> left = entries(folder);
        if (left.size() != 1)
            failures += std::string("something is left beside ") + what + " (" + name
                + "): " + (left.empty() ? std::string("nothing at all") : left.back()) + "\n";
    }

    saveWriter save;
    std::string name;
    mode_t newFileMode;
    linkAtPath links;
};

} // namespace saveRulesDetail

// Whether the test runs as root (and the owner checks run too).
inline bool runsAsRoot() { return ::geteuid() == 0; }

// A folder under /tmp for checks that a user other than root runs ("nobody"
// cannot reach the tests' own folders, which are private to their user),
// removed with everything in it, whoever made it and whatever its bits.
class sharedFolder {
public:
    sharedFolder()
    {
        char pattern[] = "/tmp/plenvue-saves-XXXXXX";
        if (::mkdtemp(pattern)) {
            path_ = pattern;
            ::chmod(pattern, 0755);
        }
    }
    ~sharedFolder()
    {
        namespace fs = std::filesystem;
        if (path_.empty())
            return;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(path_, ec))
            if (e.is_directory(ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    sharedFolder(const sharedFolder&) = delete;
    sharedFolder& operator=(const sharedFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs body with the folder `folder` as a user other than root: in this
// process when the test is not root; else the folder is given to "nobody"
// and body runs in a child process that has given up root for "nobody",
// with TMPDIR at a folder "tmp" in it.
// Returns what body returns (its failures, one a line).
inline std::string asUserOtherThanRoot(
    const std::filesystem::path& folder, const std::function<std::string(const std::filesystem::path&)>& body)
{
    using namespace saveRulesDetail;
    if (!runsAsRoot())
        return body(folder);
    ::chown(folder.c_str(), NOBODY, NOGROUP);
    std::string heard;
    childProcess child([&](childProcess& parent) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(NOGROUP, NOGROUP, NOGROUP) != 0
            || ::setresuid(NOBODY, NOBODY, NOBODY) != 0)
            return 2;
        // A temporary folder of its own: the test's is private to root.
        const std::filesystem::path temporary = folder / "tmp";
        std::filesystem::create_directories(temporary);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        for (char c : body(folder))
            parent.say(c);
        return 0;
    });
    for (char c; (c = child.hear()) != 0;)
        heard += c;
    if (child.join() != 0)
        heard += "the child that gave up root failed\n";
    return heard;
}

// The mode a new file gets under the umask the checks set (027).
constexpr mode_t NEW_FILE_MODE = 0640;

// Every failure of the checks above for a writer whose files end in
// extension, one a line; empty when none. newFileMode: the permission bits
// the writer gives a new file; links: what it does with a link.
inline std::string saveRuleFailures(const saveWriter& save, const std::string& extension,
    mode_t newFileMode = NEW_FILE_MODE, linkAtPath links = linkAtPath::followed)
{
    namespace fs = std::filesystem;
    using namespace saveRulesDetail;
    const sharedFolder base;
    if (base.path().empty())
        return "no folder for the checks\n";
    std::string failures;
    fs::path rootsFile;
    if (runsAsRoot()) {
        checks root(save, extension, newFileMode, links);
        root.asRoot(base.path() / "root");
        failures = root.failures;
        // Root's file that "nobody" may write, in a folder of "nobody"'s.
        rootsFile = fixture(base.path() / "user", "rootsFile", "f" + extension, 0666);
        ::chown(rootsFile.c_str(), NOBODY, NOGROUP);
    }
    fs::create_directories(base.path() / "user");
    failures += asUserOtherThanRoot(base.path() / "user", [&](const fs::path& folder) {
        checks user(save, extension, newFileMode, links);
        user.asUser(folder);
        if (!rootsFile.empty())
            user.overRootsFile(rootsFile);
        return user.failures;
    });
    return failures;
}

} // namespace testSupport
