// File, path, process and shell helpers of the engine windows: winBase
// inherits them (most are static and serve the whole system). Paths are
// split at '/' and '\\' alike and joined with the separator the arguments
// use ('/' unless they are written with backslashes); a path's root is
// never lost or popped. The member getters return a reference to a result
// string of the object, valid until the next getter writing that string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VYR::SYSTEM {

class winBaseHelpers {
public:
    virtual ~winBaseHelpers() = default;

    // --- path pieces -------------------------------------------------------
    // Extension with its dot ("" without one).
    static void getExtension(const std::string& path, std::string& out);
    const std::string& getExtension(const std::string& path);
    // File name and extension.
    static void getFileNameExtension(const std::string& path, std::string& out);
    const std::string& getFileNameExtension(const std::string& path);
    // File name without extension.
    const std::string& getFileName(const std::string& path);
    // Directory without the drive, with its separators ("\\a\\" of C:\a\b.stl).
    const std::string& getPath(const std::string& path);
    // "C:" or "".
    const std::string& getDrive(const std::string& path);
    // Folder of the running executable, ending in '/'.
    static void getApplicationPath(std::string& out);

    // --- relative and absolute ----------------------------------------------
    const std::string& getRel2AbsPath(const std::string& relative, const std::string& base);
    const std::string& getAbs2RelPath(const std::string& absolute, const std::string& base);

    // --- unique names ---------------------------------------------------------
    // folder + base + a suffix of the local time in lower-case hex (upper
    // case with upperCase) + extension, the first candidate no entry has.
    // With create the name is reserved atomically (an empty 0600 file, or a
    // 0700 folder); a taken candidate moves on to the next. False, with out
    // empty, when no name could be had. folder must end in a separator.
    static bool getUniqueFilename(std::string& out, const std::string& folder, const std::string& base,
        const std::string& extension, bool shortSuffixFirst, bool upperCase, bool create);
    static bool getUniqueFoldername(std::string& out, const std::string& parent, const std::string& base,
        bool shortSuffixFirst, bool upperCase, bool create);
    // The suffix of attempt i (j = i) for the time fields, as listed above.
    static std::string uniqueSuffix(unsigned int attempt, bool shortSuffixFirst, unsigned day, unsigned hour,
        unsigned minute, unsigned second, unsigned millisecond);

    // --- files and folders -------------------------------------------------
    // "dd/mm/yyyy hh:mm" of the creation time (birth time, else last
    // change) in local time; false with out unchanged when missing.
    static bool getFileCreationDate(const std::string& file, std::string& out);
    // That text for a time in nanoseconds since 1970 UTC.
    static std::string formatFileDate(int64_t realtimeNs);
    static bool fileExists(const std::string& path);
    static bool folderExists(const std::string& path);
    // Deletes the folder and its contents; links are removed, not followed.
    static void removeFolder(const char* folder);
    // Deletes the files of folder (ending in a separator) matching filter.
    static void removeAllFilterFile(const std::string& folder, const std::string& filter);
    // The desktop's folder chooser over owner; true with the chosen folder
    // in out, false when nothing was chosen (out unchanged).
    static bool browseFolders(std::uintptr_t owner, std::string& out, const std::string& title);

    // --- processes and shell ------------------------------------------------
    // Starts argv (no shell) in currentDirectory and waits up to waitMs
    // (0xFFFFFFFF: until it ends); true when it started.
    static bool executeProcess(
        const std::vector<std::string>& argv, const std::string& currentDirectory, uint32_t waitMs);
    // The same with a Windows command line, split by its quoting rules.
    static bool executeProcess(const std::string& application, const std::string& commandLine,
        const std::string& currentDirectory, uint32_t waitMs);
    // 0 killed, 602 kill failed, 603 none of that name, 632 bad name.
    static int killProc32ByName(const std::string& name);
    // Opens a new message in the mail program with the attachment and the
    // texts, without waiting for the message to be sent or closed; true
    // unless the mail program could not be started or failed at once.
    // recipientName is not used by the mail program.
    static bool sendMail(const std::string& attachmentPath, const std::string& attachmentName,
        const std::string& subject, const std::string& body, const std::string& address,
        const std::string& recipientName);
    // Hands the file to the printer without waiting for the job; true unless
    // the print program could not be started or failed at once.
    static bool printOut(std::uintptr_t owner, const std::string& file);
    static bool getProcessorInfoFromRegistry(
        uint32_t& mhz, std::string& vendor, std::string& name, std::string& identifier);

private:
    std::string extensionResult, fileNameExtensionResult, fileNameResult, pathResult, driveResult, relAbsResult;
};

} // namespace VYR::SYSTEM
