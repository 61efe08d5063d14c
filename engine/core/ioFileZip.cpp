// ZIP operations of ioFile. Archives are written through minizip's zip
// layer; they are read here, over zlib's inflate, from a file or a block of
// memory. An open reads the end record and then the central directory once,
// in a few large reads, parsing its records and their extra fields from
// memory (a ZIP64 extra field gives the real sizes and offset), into a table
// of its entries; names are found there by their ASCII upper-case form in
// constant time. Every extraction is checked: declared size under the cap,
// its compressed bytes shared with no other entry read from the same open
// archive, exactly that many bytes inflated, CRC equal.
#include "engine/core/ioFile.h"

#include "engine/system/console.h"

#include "engine/system/callBack.h"
#include "platform/fs/files.h"
#include "platform/fs/writes.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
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

// --- an archive's bytes ---------------------------------------------------

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t le32(const unsigned char* p) { return le16(p) | static_cast<std::uint32_t>(le16(p + 2)) << 16; }

std::uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

// The bytes of an archive: a file read at offsets, or a block in memory.
class archiveBytes {
public:
    archiveBytes() = default;
    ~archiveBytes() { close(); }
    archiveBytes(const archiveBytes&) = delete;
    archiveBytes& operator=(const archiveBytes&) = delete;

    bool openFile(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st { };
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0)
            return false;
        size_ = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    void openMemory(const void* bytes, std::uint64_t size)
    {
        block_ = static_cast<const unsigned char*>(bytes);
        size_ = size;
    }

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::uint64_t size() const { return size_; }

    // Up to n bytes from offset into `into`: how many came, fewer only at
    // the end of the archive or on an error.
    std::size_t read(std::uint64_t offset, void* into, std::size_t n)
    {
        if (offset >= size_)
            return 0;
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        if (block_) {
            std::memcpy(into, block_ + offset, n);
            return n;
        }
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, static_cast<char*>(into) + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    }

private:
    int fd_ = -1;
    const unsigned char* block_ = nullptr;
    std::uint64_t size_ = 0;
};

// A stretch of an archive taken from the front a record at a time, read a
// mebibyte at a time: each byte is read once, whatever the records hold.
class sequentialBytes {
public:
    sequentialBytes(archiveBytes& bytes, std::uint64_t start, std::uint64_t size)
        : bytes_(bytes)
        , next_(start)
        , left_(size)
    {
    }

    // The next n bytes, valid until the next call; none when the stretch or
    // the archive ends first.
    const unsigned char* take(std::size_t n)
    {
        if (window_.size() - at_ < n) {
            window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(at_));
            at_ = 0;
            const std::size_t missing = n - window_.size();
            if (missing > left_)
                return nullptr;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, std::max(missing, chunk)));
            const std::size_t kept = window_.size();
            window_.resize(kept + want);
            const std::size_t got = bytes_.read(next_, window_.data() + kept, want);
            window_.resize(kept + got);
            next_ += got;
            left_ -= got;
            if (got < missing)
                return nullptr;
        }
        const unsigned char* p = window_.data() + at_;
        at_ += n;
        return p;
    }

private:
    static constexpr std::size_t chunk = std::size_t(1) << 20;
    archiveBytes& bytes_;
    std::uint64_t next_;
    std::uint64_t left_;
    std::vector<unsigned char> window_;
    std::size_t at_ = 0;
};

// --- reading ----------------------------------------------------------------

// One record of the central directory.
struct entryInfo {
    std::string name;
    // Its place in the directory.
    std::size_t index = 0;
    std::uint16_t madeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeader = 0;
};

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t recordSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t endSize = 22, zip64EndSize = 56, zip64LocatorSize = 20, recordSize = 46, localSize = 30;
constexpr std::uint32_t zip64Mark = 0xFFFFFFFF;

// Where the central directory lies and how many records it declares.
struct directoryPlace {
    std::uint64_t entries = 0;
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    // Bytes in front of the archive proper (a self-extracting stub): the
    // directory's offsets count from there.
    std::uint64_t base = 0;
};

// Finds the end record and the ZIP64 end record its locator points at, if
// any. False when the bytes are not a single-volume archive. The end record
// is the one nearest the end whose comment reaches exactly the last byte:
// a signature inside the real record's comment is passed over unless its
// own comment length says it ends the file, and bytes after the comment
// leave no end record at all.
bool findDirectory(archiveBytes& bytes, directoryPlace& place)
{
    const std::uint64_t size = bytes.size();
    if (size < endSize)
        return false;
    const auto tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, endSize + 0xFFFF));
    std::vector<unsigned char> end(tail);
    if (bytes.read(size - tail, end.data(), tail) != tail)
        return false;
    std::size_t at = tail - endSize + 1;
    do {
        if (at == 0)
            return false;
        --at;
    } while (le32(&end[at]) != endSignature || at + endSize + le16(&end[at + 20]) != tail);
    const unsigned char* e = &end[at];
    std::uint64_t position = size - tail + at;
    std::uint64_t entriesHere = le16(e + 8), entries = le16(e + 10), directorySize = le32(e + 12),
                  directoryOffset = le32(e + 16);
    std::uint32_t disk = le16(e + 4), directoryDisk = le16(e + 6);

    unsigned char locator[zip64LocatorSize];
    unsigned char record[zip64EndSize];
    if (position >= zip64LocatorSize
        && bytes.read(position - zip64LocatorSize, locator, zip64LocatorSize) == zip64LocatorSize
        && le32(locator) == zip64LocatorSignature && le32(locator + 4) == 0 && le32(locator + 16) == 1
        && bytes.read(le64(locator + 8), record, zip64EndSize) == zip64EndSize && le32(record) == zip64EndSignature) {
        position = le64(locator + 8);
        disk = le32(record + 16);
        directoryDisk = le32(record + 20);
        entriesHere = le64(record + 24);
        entries = le64(record + 32);
        directorySize = le64(record + 40);
        directoryOffset = le64(record + 48);
    }
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || directorySize > position
        || directoryOffset > position - directorySize)
        return false;
    place.entries = entries;
    place.size = directorySize;
    place.start = position - directorySize;
    place.base = place.start - directoryOffset;
    return true;
}

// The sizes and offset a ZIP64 extra field gives, for each of them the
// record marks as too large for its own field.
void readZip64Field(const unsigned char* extra, std::size_t length, entryInfo& entry)
{
    for (std::size_t at = 0; length - at >= 4;) {
        const std::uint16_t id = le16(extra + at), fieldLength = le16(extra + at + 2);
        at += 4;
        if (fieldLength > length - at)
            return;
        if (id == 0x0001) {
            const unsigned char* p = extra + at;
            std::size_t left = fieldLength;
            for (std::uint64_t* value : {&entry.size, &entry.compressedSize, &entry.localHeader}) {
                if (*value != zip64Mark)
                    continue;
                if (left < 8)
                    return;
                *value = le64(p);
                p += 8;
                left -= 8;
            }
            return;
        }
        at += fieldLength;
    }
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The form names are compared in: ASCII letters upper-cased, other bytes kept.
std::string nameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = asciiUpper(c);
    return key;
}

bool isSymbolicLink(const entryInfo& entry)
{
    // Made on Unix (high byte of "version made by" 3): mode in the high word.
    return (entry.madeBy >> 8) == 3 && ((entry.externalAttributes >> 16) & 0170000) == 0120000;
}

// An entry's data inflated (or copied, when stored) a piece at a time, its
// CRC taken on the way.
class entryData {
public:
    entryData(archiveBytes& bytes, std::uint64_t start, std::uint64_t compressed, bool deflated)
        : bytes_(bytes)
        , next_(start)
        , left_(compressed)
        , deflated_(deflated)
    {
        if (deflated_) {
            input_.resize(std::size_t(1) << 16);
            ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
        }
    }
    ~entryData()
    {
        if (deflated_ && ready_)
            inflateEnd(&z_);
    }
    entryData(const entryData&) = delete;
    entryData& operator=(const entryData&) = delete;

    // Up to n bytes into `into`: how many came; 0 when the data ended or is
    // broken.
    std::size_t read(unsigned char* into, std::size_t n)
    {
        n = std::min<std::size_t>(n, UINT_MAX);
        std::size_t got = 0;
        if (!deflated_) {
            got = bytes_.read(next_, into, static_cast<std::size_t>(std::min<std::uint64_t>(n, left_)));
            next_ += got;
            left_ -= got;
        } else if (ready_) {
            z_.next_out = into;
            z_.avail_out = static_cast<uInt>(n);
            while (z_.avail_out > 0 && !ended_) {
                if (z_.avail_in == 0) {
                    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), left_));
                    const std::size_t came = want ? bytes_.read(next_, input_.data(), want) : 0;
                    if (came == 0)
                        break;
                    next_ += came;
                    left_ -= came;
                    z_.next_in = input_.data();
                    z_.avail_in = static_cast<uInt>(came);
                }
                const int r = inflate(&z_, Z_NO_FLUSH);
                if (r == Z_STREAM_END)
                    ended_ = true;
                else if (r != Z_OK)
                    break;
            }
            got = n - z_.avail_out;
        }
        crc_ = crc32(crc_, into, static_cast<uInt>(got));
        return got;
    }

    std::uint32_t crc() const { return static_cast<std::uint32_t>(crc_); }

private:
    archiveBytes& bytes_;
    std::uint64_t next_;
    std::uint64_t left_;
    bool deflated_;
    bool ready_ = false;
    bool ended_ = false;
    z_stream z_{};
    std::vector<unsigned char> input_;
    uLong crc_ = crc32(0, nullptr, 0);
};

// An open archive: its directory read once at the open. Closed by close()
// or by the destructor.
class zipReader {
public:
    explicit zipReader(std::string label) : label_(std::move(label)) { }
    zipReader(const zipReader&) = delete;
    zipReader& operator=(const zipReader&) = delete;

    bool openFile(const std::string& path) { return bytes_.openFile(path) && readDirectory(); }

    bool openMemory(const void* bytes, std::uint32_t size)
    {
        if (!bytes || size == 0)
            return false;
        bytes_.openMemory(bytes, size);
        return readDirectory();
    }

    bool close()
    {
        bytes_.close();
        return true;
    }

    // The stored names in directory order; false when the directory could
    // not be read to its last record.
    bool names(std::vector<std::string>& out) const
    {
        if (!complete_)
            return false;
        for (const entryInfo& e : directory_)
            out.push_back(e.name);
        return true;
    }

    // The first entry whose name matches; false when none. The records
    // found at the open, up to the first that could not be read, are
    // looked at.
    bool locate(const std::string& name, entryInfo& found) const
    {
        if (name.size() >= maxNameLength)
            return false;
        const auto hit = byName_.find(nameKey(name));
        if (hit == byName_.end())
            return false;
        found = directory_[hit->second];
        return true;
    }

    // Whether the entry declares at most limit bytes (and the cap); a line
    // when not.
    bool admits(const entryInfo& entry, std::uint64_t limit)
    {
        const std::uint64_t size = entry.size;
        const std::uint64_t cap = std::min(limit, ioFile::getMaxEntrySize());
        if (size <= cap)
            return true;
        logLine(label_,
            "entry " + entry.name + " declares " + std::to_string(size) + " bytes, above the cap of "
                + std::to_string(cap));
        return false;
    }

    // Extracts the entry into a new zero-filled block, checked against its
    // declared size (at most limit) and CRC.
    bool extract(const entryInfo& entry, void*& data, std::uint32_t& length,
        std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
    {
        const std::uint64_t size = entry.size;
        std::uint64_t start = 0;
        if (!admits(entry, limit) || !dataStart(entry, start))
            return false;
        auto* block = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size), 1));
        if (!block && size != 0) {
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
        if (!inflate(entry, start, whole)) {
            std::free(block);
            return false;
        }
        data = block;
        length = static_cast<std::uint32_t>(size);
        return true;
    }

    // The entry a piece at a time into `piece`, through one buffer.
    bool stream(const entryInfo& entry, std::uint64_t limit,
        const std::function<bool(const unsigned char*, std::size_t)>& piece)
    {
        std::uint64_t start = 0;
        if (!admits(entry, limit) || !dataStart(entry, start))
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
        return inflate(entry, start, pieces);
    }

private:
    // Reads the end record and then every record of the directory, in one
    // pass over its bytes.
    bool readDirectory()
    {
        directoryPlace place;
        if (!findDirectory(bytes_, place)) {
            logLine(label_, "not a readable ZIP archive");
            return false;
        }
        if (place.entries > maxEntries) {
            logLine(label_, "more than " + std::to_string(maxEntries) + " entries");
            return false;
        }
        base_ = place.base;
        try {
            readRecords(place);
        } catch (const std::bad_alloc&) {
            logLine(label_, "out of memory for its directory");
            return false;
        }
        return true;
    }

    // Every record of the directory, up to the first that cannot be read.
    void readRecords(const directoryPlace& place)
    {
        sequentialBytes records(bytes_, place.start, place.size);
        directory_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(place.entries, place.size / recordSize)));
        for (std::uint64_t i = 0; i < place.entries; ++i) {
            const unsigned char* r = records.take(recordSize);
            if (!r || le32(r) != recordSignature)
                return;
            entryInfo entry;
            entry.index = directory_.size();
            entry.madeBy = le16(r + 4);
            entry.flags = le16(r + 8);
            entry.method = le16(r + 10);
            entry.crc = le32(r + 16);
            entry.compressedSize = le32(r + 20);
            entry.size = le32(r + 24);
            const std::size_t nameLength = le16(r + 28), extraLength = le16(r + 30), commentLength = le16(r + 32);
            entry.externalAttributes = le32(r + 38);
            entry.localHeader = le32(r + 42);
            const unsigned char* rest = records.take(nameLength + extraLength + commentLength);
            if (!rest)
                return;
            entry.name.assign(reinterpret_cast<const char*>(rest), nameLength);
            readZip64Field(rest + nameLength, extraLength, entry);
            if (entry.name.size() < maxNameLength)
                byName_.emplace(nameKey(entry.name), directory_.size());
            directory_.push_back(std::move(entry));
        }
        complete_ = true;
    }

    // Where the entry's data starts, from its local header, once its bytes
    // are claimed for it; false, with a line, when the header is not one or
    // another entry read before claimed any of its bytes.
    bool dataStart(const entryInfo& entry, std::uint64_t& start)
    {
        unsigned char local[localSize];
        const std::uint64_t header = base_ + entry.localHeader;
        const bool known = entry.method == 0 || entry.method == Z_DEFLATED;
        if (entry.localHeader > bytes_.size() || header < base_ || !known || (entry.flags & 1) != 0
            || bytes_.read(header, local, localSize) != localSize || le32(local) != localSignature
            || le16(local + 8) != entry.method) {
            logLine(label_, "entry " + entry.name + " cannot be opened (method or header)");
            return false;
        }
        start = header + localSize + le16(local + 26) + le16(local + 28);
        // Entries whose records point into the same bytes would let a small
        // archive inflate to any size: what one open archive inflates stays
        // within what its bytes can hold.
        const std::uint64_t end
            = start + std::min(entry.compressedSize, std::numeric_limits<std::uint64_t>::max() - start);
        std::size_t other = 0;
        if (!claimBytes(entry.index, start, std::min(end, bytes_.size()), other)) {
            logLine(label_, "entry " + entry.name + " shares its bytes with entry " + directory_[other].name);
            return false;
        }
        return true;
    }

    // Inflates the entry from its data's start, checked against its declared
    // size and CRC: sink.room(got, n) gives where the next at most n bytes
    // go (setting n), sink.take(bytes, n) takes them and returns false to
    // stop there. True when every byte came.
    template <class Sink> bool inflate(const entryInfo& entry, std::uint64_t start, Sink& sink)
    {
        entryData data(bytes_, start, entry.compressedSize, entry.method == Z_DEFLATED);
        const std::uint64_t size = entry.size;
        std::uint64_t got = 0;
        while (got < size) {
            std::size_t room = 0;
            unsigned char* into = sink.room(got, room);
            const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - got, room));
            const std::size_t n = data.read(into, chunk);
            if (n == 0)
                break;
            got += n;
            if (!sink.take(into, n))
                return false;
        }
        // Never more than the declared size is inflated.
        if (got != size || data.crc() != entry.crc) {
            logLine(
                label_, "entry " + entry.name + (got != size ? " is truncated or corrupt" : " fails its CRC check"));
            return false;
        }
        return true;
    }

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

    std::string label_;
    archiveBytes bytes_;
    std::uint64_t base_ = 0;
    // The directory, read at the open, and where each name's first entry
    // lies in it.
    std::vector<entryInfo> directory_;
    bool complete_ = false;
    std::unordered_map<std::string, std::size_t> byName_;
    // The bytes each entry inflated so far reads: start -> (end, entry).
    std::map<std::uint64_t, std::pair<std::uint64_t, std::size_t>> claimed_;
};

// The core of readFromZipFile and readFromMemoryZipFile on an open archive.
bool readEntry(zipReader& zip, const std::string& name, void*& data, std::uint32_t& length,
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
{
    entryInfo entry;
    if (!zip.locate(name, entry) || entry.size == 0)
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
// below it is opened without following links, and a link in the file's
// place is refused. The file is saved as any file the program writes
// (plat::fs::fileReplacement): a write that fails keeps the file there.
bool writeBelow(const std::string& folder, const std::string& name, const void* data, std::uint32_t length)
{
    if (length == 0 || !data)
        return false;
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
    plat::fs::fileReplacement file(dir, leaf);
    ::close(dir);
    return file.write(data, length) && file.commit();
}

void report(VYR::SYSTEM::callBack* progress, float percent)
{
    if (progress)
        progress->setValue(percent);
}

// minizip's file operations on a descriptor that stays open (the temporary
// of a file replacement): the archive is written there and put in place
// only when it is whole. error keeps the reason of the first write that
// failed.
struct descriptorStream {
    int fd = -1;
    int error = 0;
};

voidpf ZCALLBACK openDescriptor(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readDescriptor(voidpf, voidpf stream, void* buffer, uLong size)
{
    const ssize_t n = ::read(static_cast<descriptorStream*>(stream)->fd, buffer, size);
    return n > 0 ? static_cast<uLong>(n) : 0;
}

uLong ZCALLBACK writeDescriptor(voidpf, voidpf stream, const void* buffer, uLong size)
{
    auto* s = static_cast<descriptorStream*>(stream);
    const auto* bytes = static_cast<const char*>(buffer);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::write(s->fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (s->error == 0)
                s->error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

ZPOS64_T ZCALLBACK tellDescriptor(voidpf, voidpf stream)
{
    const off_t at = ::lseek(static_cast<descriptorStream*>(stream)->fd, 0, SEEK_CUR);
    return at < 0 ? ZPOS64_T(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK seekDescriptor(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
        : origin == ZLIB_FILEFUNC_SEEK_END              ? SEEK_END
                                                        : SEEK_SET;
    return ::lseek(static_cast<descriptorStream*>(stream)->fd, static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}

// The descriptor stays with its owner.
int ZCALLBACK closeDescriptor(voidpf, voidpf) { return 0; }

int ZCALLBACK descriptorError(voidpf, voidpf stream) { return static_cast<descriptorStream*>(stream)->error; }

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
    if (!zip.openFile(archive) || !zip.locate(entry, found) || found.size == 0)
        return false;
    size = found.size;
    return zip.close();
}

bool ioFile::readFromZipFileInPieces(const std::string& archive, const std::string& entry, std::uint64_t maxSize,
    const std::function<bool(const unsigned char* bytes, std::size_t n)>& piece)
{
    zipReader zip(archive);
    entryInfo found;
    if (!zip.openFile(archive) || !zip.locate(entry, found) || found.size == 0)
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
        if (!zip.locate(name, entry) || entry.size == 0)
            return false;
    }
    return zip.close();
}

bool ioFile::exportAllFromZipFile(
    const std::string& archive, const std::string& folder, std::vector<std::string>& names)
{
    zipReader zip(archive);
    if (!zip.openFile(archive) || !zip.names(names))
        return false;
    std::uint64_t total = 0;
    for (const auto& name : names) {
        if (!safeEntryName(name)) {
            logLine(archive, "entry name refused: " + name);
            return false;
        }
        entryInfo entry;
        if (!zip.locate(name, entry) || entry.size == 0)
            return false;
        if (isSymbolicLink(entry)) {
            logLine(archive, "symbolic link entry refused: " + name);
            return false;
        }
        total += entry.size;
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
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.size == 0)
        return false;
    size = found.size;
    return true;
}

bool zipArchive::entryIndex(const std::string& entry, std::size_t& index)
{
    entryInfo found;
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.size == 0)
        return false;
    index = found.index;
    return true;
}

bool zipArchive::contains(const std::vector<std::string>& names)
{
    if (!reader_->open)
        return false;
    entryInfo found;
    return std::all_of(names.begin(), names.end(),
        [&](const std::string& name) { return reader_->zip.locate(name, found) && found.size != 0; });
}

bool zipArchive::read(const std::string& entry, void*& data, std::uint32_t& length, std::uint64_t maxSize)
{
    entryInfo found;
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.size == 0)
        return false;
    return reader_->zip.extract(found, data, length, maxSize);
}

bool zipArchive::readInPieces(const std::string& entry, std::uint64_t maxSize,
    const std::function<bool(const unsigned char* bytes, std::size_t n)>& piece)
{
    entryInfo found;
    if (!reader_->open || !reader_->zip.locate(entry, found) || found.size == 0)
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
    // Saved as one step: the archive takes the file's place only when it is
    // whole, so a failed write keeps the old one.
    plat::fs::fileReplacement file(archive);
    descriptorStream stream{file.descriptor(), 0};
    zlib_filefunc64_def functions{openDescriptor, readDescriptor, writeDescriptor, tellDescriptor, seekDescriptor,
        closeDescriptor, descriptorError, &stream};
    zipFile zip = file.isOpen() ? zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &functions) : nullptr;
    bool ok = zip != nullptr;
    const std::size_t n = names.size();
    for (std::size_t i = 0; ok && i < n; ++i) {
        report(progress, static_cast<float>(static_cast<double>(i + 1) * 99.0 / static_cast<double>(n)));
        ok = addFile(zip, names[i], sources[i]);
    }
    if (zip && zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    if (!ok)
        file.abandon(stream.error);
    ok = ok && file.commit();
    if (!ok) {
        const int error = file.error();
        VYR::SYSTEM::consoleLine("ioFile: " + archive + ": the archive could not be written"
            + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
        errno = error;
    }
    report(progress, 100.0f);
    return ok;
}

} // namespace VYR::IO
