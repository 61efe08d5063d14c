// ZIP operations of ioFile over minizip (zlib's contrib unzip and zip). The
// library has no memory I/O, so archives in memory are read through our own
// file functions over the block. An open archive's central directory is
// walked once (bounded by the entry cap) into a table of its entries, and
// names are found there by their ASCII upper-case form in constant time;
// every extraction is checked: declared size under the cap, its compressed
// bytes shared with no other entry read from the same open archive, exactly
// that many bytes inflated, CRC equal.
#include "engine/core/ioFile.h"

#include "engine/system/console.h"

#include "engine/system/callBack.h"
#include "platform/fs/writes.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VYR::IO {

namespace {

constexpr std::uint64_t defaultMaxEntrySize = 1ull << 30;
constexpr std::uint64_t maxArchiveTotal = 4ull << 30;
constexpr std::uint64_t maxEntries = 65536;
constexpr std::size_t maxNameLength = 256; // lookups of this length or more match nothing
constexpr std::size_t maxWrittenNameLength = 519;

std::atomic<std::uint64_t> maxEntrySize{defaultMaxEntrySize};

void logLine(const std::string& archive, const std::string& reason)
{
    VYR::SYSTEM::consoleLine("ioFile: " + archive + ": " + reason);
}

// --- minizip file functions over a block of memory -----------------------

struct memoryStream {
    const unsigned char* bytes;
    std::uint64_t size;
    std::uint64_t position;
};

voidpf ZCALLBACK memoryOpen(voidpf, const void* stream, int mode)
{
    // Read only: the "file name" handed to unzOpen2_64 is the stream itself.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return const_cast<void*>(stream);
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* s = static_cast<memoryStream*>(stream);
    const std::uint64_t left = s->position < s->size ? s->size - s->position : 0;
    const std::uint64_t n = size < left ? size : left;
    if (n)
        std::memcpy(buffer, s->bytes + s->position, static_cast<std::size_t>(n));
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) { return static_cast<memoryStream*>(stream)->position; }

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<memoryStream*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = s->size;
        break;
    default:
        return -1;
    }
    // minizip passes negative offsets from the end as wrapped unsigned values.
    const std::uint64_t target = base + offset;
    if (target > s->size)
        return -1;
    s->position = target;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf) { return 0; }

int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// --- reading ----------------------------------------------------------------

struct entryInfo {
    unz_file_info64 info;
    std::string name;
    // Its place in the directory, in order and for minizip.
    std::size_t index = 0;
    unz64_file_pos at{};
};

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The form names are compared in: ASCII letters upper-cased, other bytes kept.
std::string nameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = asciiUpper(c);
    return key;
}

bool isSymbolicLink(const unz_file_info64& info)
{
    // Made on Unix (high byte of "version made by" 3): mode in the high word.
    return (info.version >> 8) == 3 && ((info.external_fa >> 16) & 0170000) == 0120000;
}

// An open archive: closed by close() (whose result counts) or by the
// destructor.
class zipReader {
public:
    explicit zipReader(std::string label) : label_(std::move(label)) { }
    ~zipReader()
    {
        if (handle_)
            unzClose(handle_);
    }
    zipReader(const zipReader&) = delete;
    zipReader& operator=(const zipReader&) = delete;

    bool openFile(const std::string& path)
    {
        handle_ = unzOpen64(path.c_str());
        return checkOpened();
    }

    bool openMemory(const void* bytes, std::uint32_t size)
    {
        if (!bytes || size == 0)
            return false;
        stream_ = {static_cast<const unsigned char*>(bytes), size, 0};
        zlib_filefunc64_def functions{};
        functions.zopen64_file = memoryOpen;
        functions.zread_file = memoryRead;
        functions.zwrite_file = memoryWrite;
        functions.ztell64_file = memoryTell;
        functions.zseek64_file = memorySeek;
        functions.zclose_file = memoryClose;
        functions.zerror_file = memoryError;
        functions.opaque = nullptr;
        handle_ = unzOpen2_64(&stream_, &functions);
        return checkOpened();
    }

    bool close()
    {
        const int result = unzClose(handle_);
        handle_ = nullptr;
        return result == UNZ_OK;
    }

    // Visits the entries in directory order until `visit` returns false;
    // false when the directory cannot be walked.
    template <class F> bool forEachEntry(F visit)
    {
        int status = unzGoToFirstFile(handle_);
        for (std::uint64_t i = 0; status == UNZ_OK && i < maxEntries; ++i) {
            entryInfo entry;
            char name[maxWrittenNameLength + 1];
            if (unzGetCurrentFileInfo64(handle_, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
                || unzGetFilePos64(handle_, &entry.at) != UNZ_OK)
                return false;
            entry.index = static_cast<std::size_t>(i);
            // A longer stored name is cut at the buffer; its real length
            // decides the comparisons.
            const std::size_t stored = entry.info.size_filename;
            entry.name.assign(name, stored < sizeof name ? stored : sizeof name - 1);
            if (stored >= sizeof name)
                entry.name.append(stored - entry.name.size(), '\0');
            if (!visit(entry))
                return true;
            status = unzGoToNextFile(handle_);
        }
        return status == UNZ_END_OF_LIST_OF_FILE || status == UNZ_OK;
    }

    // Makes the first entry whose name matches current; false when none.
    // The directory is read on the first look-up, up to the first record
    // that cannot be read; every look-up after it costs the same whatever
    // the number of entries.
    bool locate(const std::string& name, entryInfo& found)
    {
        if (name.size() >= maxNameLength)
            return false;
        if (!indexed_) {
            indexed_ = true;
            forEachEntry([this](const entryInfo& e) {
                byName_.emplace(nameKey(e.name), directory_.size());
                directory_.push_back(e);
                return true;
            });
        }
        const auto hit = byName_.find(nameKey(name));
        if (hit == byName_.end())
            return false;
        const entryInfo& entry = directory_[hit->second];
        if (unzGoToFilePos64(handle_, &entry.at) != UNZ_OK)
            return false;
        found = entry;
        return true;
    }

    // Whether the entry declares at most limit bytes (and the cap); a line
    // when not.
    bool admits(const entryInfo& entry, std::uint64_t limit)
    {
        const std::uint64_t size = entry.info.uncompressed_size;
        const std::uint64_t cap = std::min(limit, ioFile::getMaxEntrySize());
        if (size <= cap)
            return true;
        logLine(label_,
            "entry " + entry.name + " declares " + std::to_string(size) + " bytes, above the cap of "
                + std::to_string(cap));
        return false;
    }

    bool openCurrent(const entryInfo& entry)
    {
        if (unzOpenCurrentFile(handle_) != UNZ_OK) {
            logLine(label_, "entry " + entry.name + " cannot be opened (method or header)");
            return false;
        }
        // Entries whose records point into the same bytes would let a small
        // archive inflate to any size: what one open archive inflates stays
        // within what its bytes can hold.
        const std::uint64_t start = unzGetCurrentFileZStreamPos64(handle_);
        const std::uint64_t compressed = entry.info.compressed_size;
        const std::uint64_t end = start + std::min(compressed, std::numeric_limits<std::uint64_t>::max() - start);
        std::size_t other = 0;
        if (!claimBytes(entry.index, start, end, other)) {
            unzCloseCurrentFile(handle_);
            logLine(label_, "entry " + entry.name + " shares its bytes with entry " + directory_[other].name);
            return false;
        }
        return true;
    }

    // Inflates the opened current entry, checked against its declared size
    // and CRC: sink.room(got, n) gives where the next at most n bytes go
    // (setting n), sink.take(bytes, n) takes them and returns false to stop
    // there. True when every byte came.
    template <class Sink> bool inflateCurrent(const entryInfo& entry, Sink& sink)
    {
        const std::uint64_t size = entry.info.uncompressed_size;
        std::uint64_t got = 0;
        int n = 0;
        while (got < size) {
            std::size_t room = 0;
            unsigned char* into = sink.room(got, room);
            const std::uint64_t chunk = std::min<std::uint64_t>(size - got, room);
            n = unzReadCurrentFile(handle_, into, static_cast<unsigned>(chunk));
            if (n <= 0)
                break;
            got += static_cast<std::uint64_t>(n);
            if (!sink.take(into, static_cast<std::size_t>(n))) {
                unzCloseCurrentFile(handle_);
                return false;
            }
        }
        // minizip never inflates past the declared size: one more byte must
        // give nothing, and the count must match.
        unsigned char extra = 0;
        const bool exact = n >= 0 && got == size && unzReadCurrentFile(handle_, &extra, 1) == 0;
        const int closed = unzCloseCurrentFile(handle_);
        if (!exact || closed != UNZ_OK) {
            logLine(label_,
                "entry " + entry.name
                    + (closed == UNZ_CRCERROR ? " fails its CRC check"
                            : !exact          ? " is truncated or corrupt"
                                              : " cannot be closed"));
            return false;
        }
        return true;
    }

    // Extracts the current entry into a new zero-filled block, checked
    // against its declared size (at most limit) and CRC.
    bool extract(const entryInfo& entry, void*& data, std::uint32_t& length,
        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
    {
        const std::uint64_t size = entry.info.uncompressed_size;
        if (!admits(entry, limit) || !openCurrent(entry))
            return false;
        auto* block = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size), 1));
        if (!block) {
            unzCloseCurrentFile(handle_);
            logLine(label_, "out of memory for entry " + entry.name);
            return false;
        }
        struct {
            unsigned char* block;
            unsigned char* room(std::uint64_t got, std::size_t& n)
            {
                n = std::size_t(1) << 30;
                return block + got;
            }
            bool take(const unsigned char*, std::size_t) { return true; }
        } whole{block};
        if (!inflateCurrent(entry, whole)) {
            std::free(block);
            return false;
        }
        data = block;
        length = static_cast<std::uint32_t>(size);
        return true;
    }

    // The current entry a piece at a time into `piece`, through one buffer.
    bool stream(const entryInfo& entry, std::uint64_t limit,
        const std::function<bool(const unsigned char*, std::size_t)>& piece)
    {
        if (!admits(entry, limit) || !openCurrent(entry))
            return false;
        struct {
            std::vector<unsigned char> buffer = std::vector<unsigned char>(std::size_t(1) << 20);
            const std::function<bool(const unsigned char*, std::size_t)>& piece;
            unsigned char* room(std::uint64_t, std::size_t& n)
            {
                n = buffer.size();
                return buffer.data();
            }
            bool take(const unsigned char* bytes, std::size_t n) { return piece(bytes, n); }
        } pieces{.piece = piece};
        return inflateCurrent(entry, pieces);
    }

private:
    // Notes that entry `index` reads the bytes [start, end) of the archive;
    // false, with the other entry, when another entry read before reads
    // any of them.
    bool claimBytes(std::size_t index, std::uint64_t start, std::uint64_t end, std::size_t& other)
    {
        if (start >= end)
            return true;
        // The claims never overlap: only the one before start and the first
        // after it can reach into [start, end).
        auto next = claimed_.upper_bound(start);
        if (next != claimed_.begin()) {
            const auto before = std::prev(next);
            if (before->second.first > start) {
                other = before->second.second;
                return other == index;
            }
        }
        if (next != claimed_.end() && next->first < end) {
            other = next->second.second;
            return false;
        }
        claimed_.emplace(start, std::make_pair(end, index));
        return true;
    }

    bool checkOpened()
    {
        if (!handle_) {
            logLine(label_, "not a readable ZIP archive");
            return false;
        }
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK || global.number_entry > maxEntries) {
            logLine(label_, "more than " + std::to_string(maxEntries) + " entries");
            unzClose(handle_);
            handle_ = nullptr;
            return false;
        }
        return true;
    }

    std::string label_;
    unzFile handle_ = nullptr;
    memoryStream stream_{};
    // The directory, read once, and where each name's first entry lies in it.
    bool indexed_ = false;
    std::vector<entryInfo> directory_;
    std::unordered_map<std::string, std::size_t> byName_;
    // The bytes each entry inflated so far reads: start -> (end, entry).
    std::map<std::uint64_t, std::pair<std::uint64_t, std::size_t>> claimed_;
};

// The core of readFromZipFile and readFromMemoryZipFile on an open archive.
bool readEntry(zipReader& zip, const std::string& name, void*& data, std::uint32_t& length,
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
{
    entryInfo entry;
    if (!zip.locate(name, entry) || entry.info.uncompressed_size == 0)
        return false;
    void* block = nullptr;
    std::uint32_t size = 0;
    if (!zip.extract(entry, block, size, limit))
        return false;
    if (!zip.close()) {
        std::free(block);
        return false;
    }
    data = block;
    length = size;
    return true;
}

// --- extraction to disk -----------------------------------------------------

// Whether an entry name may become a path under the target folder.
bool safeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // drive letter
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F)
                return false; // NUL and control characters
            if (c != '/' && c != '\\')
                continue;
        }
        if (name.compare(start, i - start, "..") == 0 && i - start == 2)
            return false;
        start = i + 1;
    }
    return true;
}

// Writes the block as folder/name without leaving the folder: every folder
// below it is opened without following links, and so is the file.
bool writeBelow(const std::string& folder, const std::string& name, const void* data, std::uint32_t length)
{
    if (length == 0 || !data)
        return false;
    // Written in place: the end of the process waits for the whole entry.
    const plat::fs::writeInProgress writing;
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == ".")
            continue;
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        if (next < 0)
            return false;
        dir = next;
    }
    const std::string leaf = path.substr(start);
    if (leaf.empty() || leaf == ".") {
        ::close(dir);
        return false;
    }
    const int fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    ::close(dir);
    if (fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    std::size_t left = length;
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

void report(VYR::SYSTEM::callBack* progress, float percent)
{
    if (progress)
        progress->setValue(percent);
}

// Adds one file from disk under `name`, streamed in chunks.
bool addFile(zipFile zip, const std::string& name, const std::string& source)
{
    if (name.empty() || name.size() > maxWrittenNameLength)
        return false;
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string stored = name;
    for (char& c : stored)
        if (c == '\\')
            c = '/';
    zip_fileinfo info{};
    std::tm local{};
    const std::time_t modified = st.st_mtime;
    if (::localtime_r(&modified, &local)) {
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    const int zip64 = static_cast<std::uint64_t>(st.st_size) >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip64(
            zip, stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64)
        != ZIP_OK) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    static constexpr std::size_t chunkSize = 1 << 16;
    unsigned char chunk[chunkSize];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, chunkSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (zipWriteInFileInZip(zip, chunk, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

} // namespace

void ioFile::setMaxEntrySize(std::uint64_t bytes) { maxEntrySize = bytes < 0xFFFFFFFFu ? bytes : 0xFFFFFFFFu; }

std::uint64_t ioFile::getMaxEntrySize() { return maxEntrySize; }

bool ioFile::readFromZipFile(const std::string& archive, const std::string& entry, void*& data, std::uint32_t& length)
{
    zipReader zip(archive);
    return zip.openFile(archive) && readEntry(zip, entry, data, length);
}

bool ioFile::readFromZipFile(
    const std::string& archive, const std::string& entry, void*& data, std::uint32_t& length, std::uint64_t maxSize)
{
    zipReader zip(archive);
    return zip.openFile(archive) && readEntry(zip, entry, data, length, maxSize);
}

bool ioFile::readFromMemoryZipFile(
    const void* archive, std::uint32_t archiveLength, const std::string& entry, void*& data, std::uint32_t& length)
{
    zipReader zip("archive in memory");
    return zip.openMemory(archive, archiveLength) && readEntry(zip, entry, data, length);
}

bool ioFile::zipEntrySize(const std::string& archive, const std::string& entry, std::uint64_t& size)
{
    zipReader zip(archive);
    entryInfo found;
    if (!zip.openFile(archive) || !zip.locate(entry, found) || found.info.uncompressed_size == 0)
        return false;
    size = found.info.uncompressed_size;
    return zip.close();
}

bool ioFile::readFromZipFileInPieces(const std::string& archive, const std::string& entry, std::uint64_t maxSize,
    const std::function<bool(const unsigned char* bytes, std::size_t n)>& piece)
{
    zipReader zip(archive);
    entryInfo found;
    if (!zip.openFile(archive) || !zip.locate(entry, found) || found.info.uncompressed_size == 0)
        return false;
    return zip.stream(found, maxSize, piece) && zip.close();
}

bool ioFile::findFromZipFile(const std::string& archive, const std::vector<std::string>& names)
{
    zipReader zip(archive);
    if (!zip.openFile(archive))
        return false;
    for (const auto& name : names) {
        entryInfo entry;
        if (!zip.locate(name, entry) || entry.info.uncompressed_size == 0)
            return false;
    }
    return zip.close();
}

bool ioFile::exportAllFromZipFile(
    const std::string& archive, const std::string& folder, std::vector<std::string>& names)
{
    std::vector<std::string> stored;
    {
        zipReader zip(archive);
        if (!zip.openFile(archive))
            return false;
        if (!zip.forEachEntry([&](const entryInfo& e) {
                stored.push_back(e.name);
                return true;
            }))
            return false;
        if (!zip.close())
            return false;
    }
    names.insert(names.end(), stored.begin(), stored.end());

    zipReader zip(archive);
    if (!zip.openFile(archive))
        return false;
    std::uint64_t total = 0;
    for (const auto& name : names) {
        if (!safeEntryName(name)) {
            logLine(archive, "entry name refused: " + name);
            return false;
        }
        entryInfo entry;
        if (!zip.locate(name, entry) || entry.info.uncompressed_size == 0)
            return false;
        if (isSymbolicLink(entry.info)) {
            logLine(archive, "symbolic link entry refused: " + name);
            return false;
        }
        total += entry.info.uncompressed_size;
        if (total > maxArchiveTotal) {
            logLine(archive, "more than 4 GiB to extract");
            return false;
        }
        void* block = nullptr;
        std::uint32_t length = 0;
        if (!zip.extract(entry, block, length))
            return false;
        const bool written = writeBelow(folder, name, block, length);
        std::free(block);
        if (!written) {
            logLine(archive, "cannot write entry " + name + " under " + folder);
            return false;
        }
    }
    return zip.close();
}

struct zipArchive::reader {
    explicit reader(const std::string& path) : zip(path) { open = zip.openFile(path); }
    zipReader zip;
    bool open = false;
};

zipArchive::zipArchive(const std::string& path) : reader_(std::make_unique<reader>(path)) { }

zipArchive::~zipArchive() = default;

bool zipArchive::isOpen() const { return reader_->open; }

bool zipArchive::entrySize(const std::string& entry, std::uint64_t& size)
{
    entryInfo found;
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.info.uncompressed_size == 0)
        return false;
    size = found.info.uncompressed_size;
    return true;
}

bool zipArchive::contains(const std::vector<std::string>& names)
{
    if (!reader_->open)
        return false;
    entryInfo found;
    return std::all_of(names.begin(), names.end(),
        [&](const std::string& name) { return reader_->zip.locate(name, found) && found.info.uncompressed_size != 0; });
}

bool zipArchive::read(const std::string& entry, void*& data, std::uint32_t& length, std::uint64_t maxSize)
{
    entryInfo found;
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.info.uncompressed_size == 0)
        return false;
    return reader_->zip.extract(found, data, length, maxSize);
}

bool zipArchive::readInPieces(const std::string& entry, std::uint64_t maxSize,
    const std::function<bool(const unsigned char* bytes, std::size_t n)>& piece)
{
    entryInfo found;
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.info.uncompressed_size == 0)
        return false;
    return reader_->zip.stream(found, maxSize, piece);
}

bool ioFile::writeToZipFile(const std::string& archive, const std::vector<std::string>& names,
    const std::vector<std::string>& sources, VYR::SYSTEM::callBack* progress)
{
    report(progress, 1.0f);
    if (names.size() != sources.size()) {
        report(progress, 100.0f);
        return false;
    }
    // The archive is written in place: the end of the process waits for
    // its directory.
    const plat::fs::writeInProgress writing;
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    bool ok = zip != nullptr;
    const std::size_t n = names.size();
    for (std::size_t i = 0; ok && i < n; ++i) {
        report(progress, static_cast<float>(static_cast<double>(i + 1) * 99.0 / static_cast<double>(n)));
        ok = addFile(zip, names[i], sources[i]);
    }
    if (zip && zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    report(progress, 100.0f);
    return ok;
}

} // namespace VYR::IO
