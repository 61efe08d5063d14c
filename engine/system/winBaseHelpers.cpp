/*
 * Thin wrappers over the platform layer for paths, files, dialogs and processes, plus a search for
 * unused names. The member getters store their answer in a string of the object, while the static
 * ones write to an out parameter or return a value. Both unique-name calls run the same loop,
 * which builds a candidate from uniqueSuffix and tests or creates it, then moves on while the name
 * is taken.
 */
#include "engine/system/winBaseHelpers.h"

#include "platform/dialog/dialog.h"
#include "platform/fs/files.h"
#include "platform/fs/find.h"
#include "platform/fs/folders.h"
#include "platform/fs/paths.h"
#include "platform/proc/proc.h"
#include "platform/shell/desktop.h"
#include "platform/shell/spawn.h"
#include "platform/time/clock.h"

#include <cstdio>
#include <unistd.h>

namespace VYR::SYSTEM {

namespace {

// Attempts before a unique name is given up.
constexpr unsigned int maxUniqueAttempts = 100000;

// No zero padding, so the pieces vary in length: 5 gives "5" and 31 gives "1f".
std::string hex(unsigned v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", v);
    return buffer;
}

// Changes the ASCII letters a to z only; other bytes, such as those of accented letters in UTF-8,
// stay as they are.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// The shared search behind files and folders. A folder candidate ignores extension, and each round
// differs from the last only through the attempt number i.
bool uniqueName(std::string& out, const std::string& folder, const std::string& base, const std::string& extension,
    bool shortFirst, bool upperCase, bool create, bool isFolder)
{
    // Emptied before the inputs are read, so out must not be the same string as folder, base or
    // extension.
    out.clear();
    // Read once, so that all attempts share one time and the growing attempt number makes the
    // names differ.
    const plat::time::SYSTEMTIME t = plat::time::localTime();
    for (unsigned int i = 0; i < maxUniqueAttempts; ++i) {
        std::string stem = base
            + winBaseHelpers::uniqueSuffix(i, shortFirst, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        // Only base and suffix are raised; folder and extension keep their case, which matters
        // where file names are case-sensitive.
        if (upperCase)
            stem = upper(stem);
        const std::string candidate = folder + stem + (isFolder ? std::string() : extension);
        if (!create) {
            // Nothing is reserved on this branch: the name was free when probed, and a caller that
            // needs to own it passes create.
            if (!plat::fs::pathExists(candidate)) {
                out = candidate;
                return true;
            }
            continue;
        }
        const auto r = isFolder ? plat::fs::createExclusiveFolder(candidate) : plat::fs::createExclusiveFile(candidate);
        if (r == plat::fs::createResult::created) {
            out = candidate;
            return true;
        }
        // A failure other than a taken name ends the search at once, as out is still empty and
        // further names are not tried.
        if (r == plat::fs::createResult::failed)
            return false;
    }
    return false;
}

} // namespace

void winBaseHelpers::getExtension(const std::string& path, std::string& out)
{
    out = plat::fs::splitPath(path).extension;
}

const std::string& winBaseHelpers::getExtension(const std::string& path)
{
    getExtension(path, extensionResult);
    return extensionResult;
}

void winBaseHelpers::getFileNameExtension(const std::string& path, std::string& out)
{
    const auto pieces = plat::fs::splitPath(path);
    out = pieces.name + pieces.extension;
}

const std::string& winBaseHelpers::getFileNameExtension(const std::string& path)
{
    getFileNameExtension(path, fileNameExtensionResult);
    return fileNameExtensionResult;
}

const std::string& winBaseHelpers::getFileName(const std::string& path)
{
    fileNameResult = plat::fs::splitPath(path).name;
    return fileNameResult;
}

const std::string& winBaseHelpers::getPath(const std::string& path)
{
    pathResult = plat::fs::splitPath(path).directory;
    return pathResult;
}

const std::string& winBaseHelpers::getDrive(const std::string& path)
{
    driveResult = plat::fs::splitPath(path).drive;
    return driveResult;
}

void winBaseHelpers::getApplicationPath(std::string& out)
{
    const std::string exe = plat::fs::executablePath();
    const size_t slash = exe.find_last_of('/');
    // Keeps the slash, so a file name can be appended directly: "/opt/app/tool" gives "/opt/app/".
    out = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

const std::string& winBaseHelpers::getRel2AbsPath(const std::string& relative, const std::string& base)
{
    // This result string is shared with getAbs2RelPath, so a call to either one overwrites what
    // the other returned. Copy the first result before asking for the second.
    relAbsResult = plat::fs::rel2Abs(relative, base, plat::fs::separatorOf(base, relative));
    return relAbsResult;
}

const std::string& winBaseHelpers::getAbs2RelPath(const std::string& absolute, const std::string& base)
{
    relAbsResult = plat::fs::abs2Rel(absolute, base, plat::fs::separatorOf(base, absolute));
    return relAbsResult;
}

std::string winBaseHelpers::uniqueSuffix(
    unsigned int i, bool shortFirst, unsigned day, unsigned hour, unsigned minute, unsigned second, unsigned ms)
{
    // Day 15, 10:30:45 and 500 ms give f, a, 1e, 2d and 1f4, joined as "fa1e2d1f4". Without
    // shortFirst, attempt 0 uses that text and attempt 1 appends its number: "fa1e2d1f41".
    const std::string full = hex(day) + hex(hour) + hex(minute) + hex(second) + hex(ms);
    if (!shortFirst)
        return i == 0 ? full : full + hex(i);
    // Short forms come first and grow only while names are taken. For the same time the attempts
    // run "2d", "1f4", "2d1f4", "1e2d1f4", "a1e2d1f4" and "fa1e2d1f4"; from attempt 6 on the
    // number is appended, giving "fa1e2d1f46".
    switch (i) {
    case 0:
        return hex(second);
    case 1:
        return hex(ms);
    case 2:
        return hex(second) + hex(ms);
    case 3:
        return hex(minute) + hex(second) + hex(ms);
    case 4:
        return hex(hour) + hex(minute) + hex(second) + hex(ms);
    case 5:
        return full;
    default:
        return full + hex(i);
    }
}

bool winBaseHelpers::getUniqueFilename(std::string& out, const std::string& folder, const std::string& base,
    const std::string& extension, bool shortSuffixFirst, bool upperCase, bool create)
{
    return uniqueName(out, folder, base, extension, shortSuffixFirst, upperCase, create, false);
}

bool winBaseHelpers::getUniqueFoldername(std::string& out, const std::string& parent, const std::string& base,
    bool shortSuffixFirst, bool upperCase, bool create)
{
    return uniqueName(out, parent, base, std::string(), shortSuffixFirst, upperCase, create, true);
}

bool winBaseHelpers::getFileCreationDate(const std::string& file, std::string& out)
{
    plat::fs::FindData data;
    if (!plat::fs::findData(file, data))
        return false;
    out = formatFileDate(data.creationTime);
    return true;
}

std::string winBaseHelpers::formatFileDate(int64_t realtimeNs)
{
    const plat::time::SYSTEMTIME t = plat::time::toLocalTime(realtimeNs);
    char buffer[40];
    // Day comes before month, and all but the year are padded to two digits: 5 March 2024 at 9:07
    // gives "05/03/2024 09:07".
    std::snprintf(buffer, sizeof buffer, "%02u/%02u/%u %02u:%02u", unsigned(t.wDay), unsigned(t.wMonth),
        unsigned(t.wYear), unsigned(t.wHour), unsigned(t.wMinute));
    return buffer;
}

bool winBaseHelpers::fileExists(const std::string& path) { return plat::fs::statExists(path); }

bool winBaseHelpers::folderExists(const std::string& path) { return plat::fs::statExists(path); }

void winBaseHelpers::removeFolder(const char* folder)
{
    // A null or empty name does nothing, so an unset path never reaches the recursive delete.
    if (folder && *folder)
        plat::fs::removeTree(folder);
}

void winBaseHelpers::removeAllFilterFile(const std::string& folder, const std::string& filter)
{
    // A link is removed even if it carries the directory attribute, because unlink takes away the
    // link and not its target. Real subfolders are kept. The name is appended to folder as it
    // stands, hence the required separator, and a file that cannot be deleted is passed over
    // silently.
    for (const plat::fs::FindData& e : plat::fs::list(folder, filter))
        if (e.isLink || !(e.attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY))
            ::unlink((folder + e.fileName).c_str());
}

bool winBaseHelpers::browseFolders(std::uintptr_t owner, std::string& out, const std::string& title)
{
    std::string chosen;
    if (!plat::dialog::browseFolder(owner, title, chosen))
        return false;
    out = chosen;
    return true;
}

bool winBaseHelpers::executeProcess(
    const std::vector<std::string>& argv, const std::string& currentDirectory, uint32_t waitMs)
{
    plat::shell::Child child = plat::shell::spawn(argv, currentDirectory);
    if (!child.started())
        return false;
    // A waitMs of 0 returns right after the start.
    if (waitMs != 0)
        child.wait(waitMs);
    return true; // whether or not it ended in time
}

bool winBaseHelpers::executeProcess(const std::string& application, const std::string& commandLine,
    const std::string& currentDirectory, uint32_t waitMs)
{
    std::vector<std::string> argv = plat::shell::splitCommandLine(commandLine);
    if (!application.empty()) {
        // application takes the place of the first word, so commandLine must begin with a program
        // name: "a.exe -x" with application "/usr/bin/tool" runs "/usr/bin/tool -x". An empty
        // command line runs application without arguments.
        if (argv.empty())
            argv.push_back(application);
        else
            argv[0] = application;
    }
    return executeProcess(argv, currentDirectory, waitMs);
}

int winBaseHelpers::killProc32ByName(const std::string& name) { return plat::proc::killByName(name); }

bool winBaseHelpers::sendMail(const std::string& attachmentPath, const std::string&, const std::string& subject,
    const std::string& body, const std::string& address, const std::string&)
{
    return plat::shell::sendMail(attachmentPath, subject, body, address);
}

bool winBaseHelpers::printOut(std::uintptr_t, const std::string& file) { return plat::shell::printFile(file); }

bool winBaseHelpers::getProcessorInfoFromRegistry(
    uint32_t& mhz, std::string& vendor, std::string& name, std::string& identifier)
{
    plat::proc::cpuInfo info;
    const bool ok = plat::proc::readCpuInfo(info);
    // The outputs are overwritten even when the read fails, so callers must check the result
    // before using them.
    mhz = info.mhz;
    vendor = info.vendor;
    name = info.name;
    identifier = info.identifier;
    return ok;
}

} // namespace VYR::SYSTEM
