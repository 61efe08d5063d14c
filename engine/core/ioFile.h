// Whole files and ZIP entries in and out of memory: the one place through
// which texture packs, images, GUI descriptors and case files read their
// bytes. Static operations without state; each returns true on success.
//
// Blocks handed out by the read operations are allocated with malloc,
// zero-filled before the data goes in, and belong to the caller, who frees
// them with free. Blocks of readFromResource are the executable's own static
// bytes: never free them, never write to them. On failure no block is handed
// out and the outputs keep what they held.
//
// ZIP entries are looked up by name without regard to the case of the ASCII
// letters (other bytes must be equal; a name of 256 bytes or more matches
// nothing); an entry of size 0 (empty file or folder) counts as missing.
// Archives come from mail and USB sticks, so reading is guarded: at most
// 65 536 entries; an entry declared larger than getMaxEntrySize() is refused
// before anything is allocated; the bytes inflated must be exactly the
// declared size and match the stored CRC; no two entries read from one open
// archive may inflate the same bytes of it, so what it gives stays in
// proportion to its own size. Extraction to disk refuses unsafe names (see
// exportAllFromZipFile). Each refusal writes one console line. An archive's
// directory is read once per open, in a few large reads, at a cost in
// proportion to its bytes (extra fields included); names are then found in
// constant time. ZIP64 archives are read, their records' real sizes taken
// from the ZIP64 extra field.
#pragma once

#include "platform/res/res.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::IO {

class ioFile {
public:
    // Files. readFromFile opens the path binary or in text mode; in text
    // mode each CR of a CR LF pair is dropped, the length output stays the
    // file's length and the tail of the block stays zero.
    static bool readFromFile(const std::string& path, void*& data, std::uint32_t& length, bool binary);
    // Saved as one step (plat::fs::replaceFileContents): a file already
    // there is replaced only when the user may write it, keeps its
    // permission bits, owner, group, hard links and the link that names it,
    // and stays as it was when the write fails. False, with a console line
    // and errno at the system's reason, when it cannot be written.
    // Text mode: each LF is written as CR LF.
    static bool writeToFile(const std::string& path, const std::string& text);
    // False at once for an empty path, no block or a length of 0 (no file is
    // created).
    static bool writeToFile(const std::string& path, const void* const& data, std::uint32_t length);

    // A resource of the executable found with plat::res::find; the module
    // handle is not used. The block is static and stays valid for good.
    static bool readFromResource(plat::res::handle resource, void* module, void*& data, std::uint32_t& length);

    // One entry of a ZIP archive on disk or in memory.
    static bool readFromZipFile(
        const std::string& archive, const std::string& entry, void*& data, std::uint32_t& length);
    // The same, refusing (before anything is allocated or inflated) an
    // entry that declares more than maxSize bytes; inflating never goes
    // past the declared size.
    static bool readFromZipFile(const std::string& archive, const std::string& entry, void*& data,
        std::uint32_t& length, std::uint64_t maxSize);
    static bool readFromMemoryZipFile(
        const void* archive, std::uint32_t archiveLength, const std::string& entry, void*& data, std::uint32_t& length);

    // The size entry `entry` declares in the archive's directory, read
    // without inflating anything; false when it is missing or empty.
    static bool zipEntrySize(const std::string& archive, const std::string& entry, std::uint64_t& size);
    // Inflates the entry a piece at a time, each piece handed to `piece`
    // (which returns false to stop there), holding nothing else: a caller
    // can measure an entry without storing it. Refused as readFromZipFile
    // does; true only when every declared byte came and the CRC matched.
    static bool readFromZipFileInPieces(const std::string& archive, const std::string& entry, std::uint64_t maxSize,
        const std::function<bool(const unsigned char* bytes, std::size_t n)>& piece);

    // True when every name of the list is present and not empty (also for
    // an empty list).
    static bool findFromZipFile(const std::string& archive, const std::vector<std::string>& names);

    // Appends the archive's entry names to `names` (keeping what the caller
    // put there first) and writes every listed entry as a file under
    // `folder`, "\\" read as "/". An entry inside a sub-folder needs that
    // sub-folder to exist; folder entries fail. Names that are empty,
    // absolute, with a drive, a ".." part, NUL or a control character, and
    // symbolic-link entries, are refused; nothing is ever written outside
    // `folder` and no symbolic link is followed below it. Each file is saved
    // as writeToFile saves one (a file already there is replaced only when
    // the user may write it, keeps its permission bits, owner, group and
    // hard links, and stays as it was when the write fails), but for a link
    // in its place, which is refused. Stops at the first failure; files
    // already written stay. At most 4 GiB in all.
    static bool exportAllFromZipFile(
        const std::string& archive, const std::string& folder, std::vector<std::string>& names);

    // Creates an archive of the source files, entry i under names[i] ("\\"
    // stored as "/", at most 519 characters). Progress: 1 at the start,
    // (i + 1) * 99 / n before entry i, 100 at the end. Lists of different
    // lengths report 100 and create nothing. Saved as one step, as
    // writeToFile saves: a failed write (errno the system's reason, or 0 for
    // a source that cannot be read) keeps the file that was there.
    static bool writeToZipFile(const std::string& archive, const std::vector<std::string>& names,
        const std::vector<std::string>& sources, VYR::SYSTEM::callBack* progress = nullptr);

    // The largest declared entry size a ZIP read accepts (default 1 GiB,
    // never above 4 GiB - 1 since lengths are 32-bit).
    static void setMaxEntrySize(std::uint64_t bytes);
    static std::uint64_t getMaxEntrySize();
};

// An archive on disk opened once for many look-ups and reads, as a reader of
// a whole case needs: its directory is read once, so each look-up costs the
// same whatever the number of entries in front of it, and entries that
// share their bytes with one read before are refused. Each operation does
// what ioFile's of the same kind does.
class zipArchive {
public:
    // Opens the archive; isOpen() tells whether it could be.
    explicit zipArchive(const std::string& path);
    ~zipArchive();
    zipArchive(const zipArchive&) = delete;
    zipArchive& operator=(const zipArchive&) = delete;

    bool isOpen() const;
    // As ioFile::zipEntrySize.
    bool entrySize(const std::string& entry, std::uint64_t& size);
    // The place in the directory of the entry `entry` finds (present and not
    // empty): names that find one entry give one place.
    bool entryIndex(const std::string& entry, std::size_t& index);
    // As ioFile::findFromZipFile.
    bool contains(const std::vector<std::string>& names);
    // As ioFile::readFromZipFile with a largest size.
    bool read(const std::string& entry, void*& data, std::uint32_t& length, std::uint64_t maxSize);
    // As ioFile::readFromZipFileInPieces.
    bool readInPieces(const std::string& entry, std::uint64_t maxSize,
        const std::function<bool(const unsigned char* bytes, std::size_t n)>& piece);

private:
    struct reader;
    std::unique_ptr<reader> reader_;
};

} // namespace VYR::IO
