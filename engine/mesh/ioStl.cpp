// STL readers and writers; see ioStl.h for the rules every reader keeps.
#include "engine/mesh/ioStl.h"

#include "engine/mesh/meshFileIo.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace VYR::IO::STL {

using MESH::FILEIO::progressRule;

class stlFileStream {
public:
    explicit stlFileStream(const std::string& path) : path(path), file(path, false) { }
    std::string path;
    // Facets go straight to the temporary, which takes the file's place at
    // close; only that holds up the end of the process.
    plat::fs::fileReplacement file;
};

namespace {

constexpr std::size_t HEADER = 84;
constexpr std::size_t FACET = 50;

void logRefusal(const std::string& source, const std::string& reason)
{
    SYSTEM::consoleLine("ioStl: " + source + ": " + reason);
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// For a number that from_chars found beyond float range: whether it is too
// large rather than too small. Its first significant digit stands for
// 10^lead; with the exponent added that power is far above 0 for one and
// far below for the other.
bool beyondLargest(const char* b, const char* e)
{
    auto digit = [&](const char* q) { return q < e && *q >= '0' && *q <= '9'; };
    const char* q = b;
    if (q < e && *q == '-')
        ++q;
    while (digit(q) && *q == '0')
        ++q;
    long lead = -1;
    for (; digit(q); ++q)
        ++lead;
    if (q < e && *q == '.') {
        ++q;
        if (lead < 0)
            for (; digit(q) && *q == '0'; ++q)
                --lead;
        while (digit(q))
            ++q;
    }
    long exponent = 0;
    if (q < e && (*q == 'e' || *q == 'E')) {
        ++q;
        const bool negative = q < e && *q == '-';
        if (q < e && (*q == '-' || *q == '+'))
            ++q;
        // The text is at most 128 characters: saturate far beyond it.
        for (; digit(q); ++q)
            exponent = std::min(exponent * 10 + (*q - '0'), 1000000L);
        if (negative)
            exponent = -exponent;
    }
    return lead + exponent > 0;
}

// A cursor over ASCII STL text that tracks the line for messages.
class textCursor {
public:
    textCursor(const unsigned char* d, std::size_t n) : p(d), end(d + n) { }

    void skipSpace()
    {
        while (p < end && isSpace(*p)) {
            if (*p == '\n')
                ++line;
            ++p;
        }
    }
    void skipLine()
    {
        while (p < end && *p != '\n')
            ++p;
        if (p < end) {
            ++p;
            ++line;
        }
    }
    bool atEnd()
    {
        skipSpace();
        return p >= end;
    }
    // The next word compared without regard to ASCII case.
    bool word(const char* expected)
    {
        skipSpace();
        const unsigned char* q = p;
        for (; *expected; ++expected, ++q)
            if (q >= end || lower(*q) != static_cast<unsigned char>(*expected))
                return false;
        if (q < end && !isSpace(*q))
            return false;
        p = q;
        return true;
    }
    // A number in C-locale form; a leading '+' and 2- or 3-digit exponents
    // are accepted.
    bool number(float& out)
    {
        skipSpace();
        const unsigned char* q = p;
        if (q < end && *q == '+')
            ++q;
        const char* b = reinterpret_cast<const char*>(q);
        // A number is a short word: bound the range handed to from_chars,
        // whose cost may grow with the range it is given.
        const char* e = reinterpret_cast<const char*>(end - q > 128 ? q + 128 : end);
        const auto r = std::from_chars(b, e, out);
        if (r.ec == std::errc::result_out_of_range) {
            // Beyond float range, read as the C library reads it: an
            // infinity when too large, a zero when too small, with the sign.
            const float size = beyondLargest(b, r.ptr) ? HUGE_VALF : 0.0f;
            out = *b == '-' ? -size : size;
        } else if (r.ec != std::errc()) {
            return false;
        }
        const auto* stop = reinterpret_cast<const unsigned char*>(r.ptr);
        if (stop < end && !isSpace(*stop))
            return false;
        p = stop;
        return true;
    }

    const unsigned char* p;
    const unsigned char* end;
    std::size_t line = 1;
};

bool parseFacetNormalLine(textCursor& c)
{
    float n[3];
    return c.word("facet") && c.word("normal") && c.number(n[0]) && c.number(n[1]) && c.number(n[2]);
}

// Sink of read facets: twelve floats (normal, then three vertices).
struct facetSink {
    virtual ~facetSink() = default;
    virtual void reserve(std::size_t facets) = 0;
    virtual void add(const float* twelve) = 0;
    virtual void rollback() = 0;
    // After the last facet of an accepted file.
    virtual void finish() { }
};

struct pointSink final : facetSink {
    ioStl::points& v;
    ioStl::points& n;
    std::size_t v0, n0;
    pointSink(ioStl::points& vv, ioStl::points& nn) : v(vv), n(nn), v0(vv.size()), n0(nn.size()) { }
    void reserve(std::size_t facets) override
    {
        v.reserve(v0 + 3 * facets);
        n.reserve(n0 + facets);
    }
    void add(const float* f) override
    {
        n.emplace_back(f[0], f[1], f[2]);
        v.emplace_back(f[3], f[4], f[5]);
        v.emplace_back(f[6], f[7], f[8]);
        v.emplace_back(f[9], f[10], f[11]);
    }
    void rollback() override
    {
        v.resize(v0);
        n.resize(n0);
    }
};

struct flatSink final : facetSink {
    std::vector<float>& v;
    std::vector<float>& n;
    std::size_t v0, n0;
    flatSink(std::vector<float>& vv, std::vector<float>& nn) : v(vv), n(nn), v0(vv.size()), n0(nn.size()) { }
    void reserve(std::size_t facets) override
    {
        v.reserve(v0 + 9 * facets);
        n.reserve(n0 + 3 * facets);
    }
    void add(const float* f) override
    {
        n.insert(n.end(), f, f + 3);
        v.insert(v.end(), f + 3, f + 12);
    }
    void rollback() override
    {
        v.resize(v0);
        n.resize(n0);
    }
};

// Welds the corners as they come: the first corner with a position's twelve
// bytes adds it to the points, every later one reuses its index (bit-exact,
// so 0.0 and -0.0 stay apart and NaNs of one pattern meet). The table holds
// only indices into the points, whose bytes are the keys: a quarter of the
// memory a table of positions would take, and the points a corner meets
// were mostly added by the facets just before. Corners are hashed a batch
// ahead of their probes so the table's cache misses overlap. It starts at
// about a slot a facet and doubles at half full: never larger than twice the
// points found, which the file bounds.
class weldSink final : public facetSink {
public:
    weldSink(ioStl::points& vv, std::vector<std::uint32_t>& ii) : v(vv), idx(ii), v0(vv.size()), i0(ii.size()) { }
    void reserve(std::size_t facets) override
    {
        idx.reserve(i0 + 3 * facets);
        // Typical closed scans have about half as many points as facets.
        v.reserve(v0 + facets / 2 + 16);
        std::size_t size = 64;
        while (size < facets)
            size <<= 1;
        resize(size);
    }
    void add(const float* f) override
    {
        std::memcpy(pending + 9 * pendingCount, f + 3, 9 * sizeof(float));
        if (++pendingCount == BATCH)
            flush();
    }
    void finish() override { flush(); }
    void rollback() override
    {
        v.resize(v0);
        idx.resize(i0);
        pendingCount = 0;
    }

private:
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    static constexpr std::size_t BATCH = 32;

    static std::uint64_t hashOf(const std::uint32_t* b)
    {
        std::uint64_t h = (std::uint64_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(b[1]) * 0xC2B2AE3D27D4EB4Full)
            ^ (std::uint64_t(b[2]) * 0x165667B19E3779F9ull);
        h ^= h >> 32;
        return h * 0xD6E8FEB86659FD93ull;
    }

    // The bytes of point i as three words.
    void bitsOf(std::uint32_t i, std::uint32_t* b) const { std::memcpy(b, &v[i], 3 * sizeof(float)); }

    void resize(std::size_t size)
    {
        std::vector<std::uint32_t> old;
        old.swap(table);
        table.assign(size, EMPTY);
        mask = size - 1;
        shift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --shift;
        std::uint32_t b[3];
        for (const std::uint32_t i : old) {
            if (i == EMPTY)
                continue;
            bitsOf(i, b);
            *probe(b, hashOf(b)) = i;
        }
    }

    // The slot holding the index of these bits, or the empty slot where it goes.
    std::uint32_t* probe(const std::uint32_t* b, std::uint64_t h)
    {
        std::size_t at = std::size_t(h >> shift);
        for (;;) {
            std::uint32_t& s = table[at];
            if (s == EMPTY)
                return &s;
            std::uint32_t k[3];
            bitsOf(s, k);
            if (k[0] == b[0] && k[1] == b[1] && k[2] == b[2])
                return &s;
            at = (at + 1) & mask;
        }
    }

    void flush()
    {
        if (table.empty())
            resize(64);
        const std::size_t corners = 3 * pendingCount;
        std::uint32_t bits[3 * 3 * BATCH];
        std::memcpy(bits, pending, corners * 3 * sizeof(float));
        std::uint64_t hashes[3 * BATCH];
        for (std::size_t c = 0; c < corners; ++c) {
            hashes[c] = hashOf(bits + 3 * c);
            __builtin_prefetch(&table[std::size_t(hashes[c] >> shift)]);
        }
        for (std::size_t c = 0; c < corners; ++c) {
            std::uint32_t* s = probe(bits + 3 * c, hashes[c]);
            if (*s == EMPTY) {
                const std::uint32_t index = static_cast<std::uint32_t>(v.size());
                *s = index;
                MATH::point3<float> p;
                std::memcpy(&p.x, bits + 3 * c, sizeof(float));
                std::memcpy(&p.y, bits + 3 * c + 1, sizeof(float));
                std::memcpy(&p.z, bits + 3 * c + 2, sizeof(float));
                v.push_back(p);
                idx.push_back(index);
                // Half full: double. The rest of the batch keeps its hashes;
                // only its prefetches were for the smaller table.
                if (2 * (v.size() - v0) > table.size())
                    resize(2 * table.size());
            } else {
                idx.push_back(*s);
            }
        }
        pendingCount = 0;
    }

    ioStl::points& v;
    std::vector<std::uint32_t>& idx;
    std::size_t v0, i0;
    std::vector<std::uint32_t> table;
    std::size_t mask = 0;
    unsigned shift = 64;
    float pending[9 * BATCH];
    std::size_t pendingCount = 0;
};

struct countSink final : facetSink {
    std::size_t count = 0;
    void reserve(std::size_t) override { }
    void add(const float*) override { ++count; }
    void rollback() override { count = 0; }
};

bool readBinary(
    const unsigned char* data, std::size_t size, facetSink& sink, progressRule& progress, std::string& reason)
{
    if (size < HEADER) {
        reason = "binary file shorter than its 84-byte header";
        return false;
    }
    const std::uint64_t n = MESH::FILEIO::loadU32(data + 80);
    if (HEADER + FACET * n > size) {
        reason = "binary facet count " + std::to_string(n) + " needs " + std::to_string(HEADER + FACET * n)
            + " bytes, the file has " + std::to_string(size);
        return false;
    }
    sink.reserve(static_cast<std::size_t>(n));
    const unsigned char* p = data + HEADER;
    float f[12];
    for (std::uint64_t i = 0; i < n; ++i, p += FACET) {
        progress.step(i, n);
        std::memcpy(f, p, sizeof f);
        sink.add(f);
    }
    return true;
}

// Counts "endfacet" words, an upper bound of the facets the text holds, so
// the output is reserved once and the progress has a denominator.
std::size_t countFacetEnds(const unsigned char* data, std::size_t size)
{
    static const char key[] = "endfacet";
    std::size_t count = 0;
    // A plain scan: memmem would be checked over the whole rest of the file
    // on every call by the sanitizers' interceptors.
    for (std::size_t i = 0; i + 8 <= size; ++i)
        if (data[i] == 'e' && std::memcmp(data + i, key, 8) == 0) {
            ++count;
            i += 7;
        }
    return count;
}

bool readAscii(
    const unsigned char* data, std::size_t size, facetSink& sink, progressRule& progress, std::string& reason)
{
    textCursor c(data, size);
    c.skipLine(); // "solid name"
    const std::size_t expected = countFacetEnds(data, size);
    sink.reserve(expected);
    std::size_t i = 0;
    bool closed = false; // an "endsolid" was read
    float f[12];
    for (;;) {
        if (c.atEnd()) {
            // A file may end without "endsolid", but text with neither a
            // facet nor an "endsolid" is no model: a header cut short, or not
            // STL at all.
            if (i == 0 && !closed) {
                reason = "no facet and no endsolid: cut short or not an STL file";
                return false;
            }
            return true;
        }
        if (c.word("endsolid")) {
            closed = true;
            c.skipLine();
            // Some writers put several solids in one file.
            if (c.atEnd())
                return true;
            if (!c.word("solid")) {
                reason = "line " + std::to_string(c.line) + ": text after endsolid";
                return false;
            }
            c.skipLine();
            continue;
        }
        progress.step(i, expected > i ? expected : i + 1);
        const std::size_t line = c.line;
        const bool ok = c.word("facet") && c.word("normal") && c.number(f[0]) && c.number(f[1]) && c.number(f[2])
            && c.word("outer") && c.word("loop") && c.word("vertex") && c.number(f[3]) && c.number(f[4])
            && c.number(f[5]) && c.word("vertex") && c.number(f[6]) && c.number(f[7]) && c.number(f[8])
            && c.word("vertex") && c.number(f[9]) && c.number(f[10]) && c.number(f[11]) && c.word("endloop")
            && c.word("endfacet");
        if (!ok) {
            reason = c.p >= c.end ? "facet starting on line " + std::to_string(line) + " is cut short"
                                  : "malformed facet on line " + std::to_string(c.line);
            return false;
        }
        sink.add(f);
        ++i;
    }
}

bool readAny(
    const unsigned char* data, std::size_t size, facetSink& sink, SYSTEM::callBack* cb, const std::string& source)
{
    progressRule progress(cb);
    progress.set(1);
    std::string reason = "empty file";
    const bool binary = ioStl::probe(data, size) == ioStl::STL_BINARY;
    const bool ok = size != 0
        && (binary ? readBinary(data, size, sink, progress, reason) : readAscii(data, size, sink, progress, reason));
    if (ok) {
        sink.finish();
    } else {
        sink.rollback();
        logRefusal(source, reason);
    }
    progress.set(100);
    return ok;
}

// A binary file whose size is exactly 84 + 50 n (what probe takes for
// binary before anything else) read a block of facets at a time, as
// readBinary reads it from memory: the file never has to be held whole.
// Anything else is read whole and handed to readAny.
bool readFile(const std::string& path, facetSink& sink, SYSTEM::callBack* cb)
{
    std::uint64_t size = 0;
    std::string reason;
    const int fd = MESH::FILEIO::openRegularFile(path, size, reason);
    if (fd < 0) {
        logRefusal(path, reason);
        return false;
    }
    unsigned char header[HEADER];
    if (size < HEADER || !MESH::FILEIO::readFully(fd, header, HEADER)
        || HEADER + FACET * std::uint64_t(MESH::FILEIO::loadU32(header + 80)) != size) {
        ::close(fd);
        std::vector<unsigned char> bytes;
        if (!MESH::FILEIO::readWholeFile(path, bytes, reason)) {
            logRefusal(path, reason);
            return false;
        }
        return readAny(bytes.data(), bytes.size(), sink, cb, path);
    }

    const std::uint64_t n = MESH::FILEIO::loadU32(header + 80);
    progressRule progress(cb);
    progress.set(1);
    sink.reserve(static_cast<std::size_t>(n));
    // A block stays in the cache while its facets are handed on.
    constexpr std::size_t BLOCK = 4096;
    std::vector<unsigned char> block(BLOCK * FACET);
    float f[12];
    bool ok = true;
    for (std::uint64_t i = 0; i < n && ok;) {
        const std::size_t count = static_cast<std::size_t>(n - i < BLOCK ? n - i : BLOCK);
        ok = MESH::FILEIO::readFully(fd, block.data(), count * FACET);
        for (const unsigned char* p = block.data(); ok && p < block.data() + count * FACET; p += FACET, ++i) {
            progress.step(i, n);
            std::memcpy(f, p, sizeof f);
            sink.add(f);
        }
    }
    ::close(fd);
    if (ok) {
        sink.finish();
    } else {
        sink.rollback();
        logRefusal(path, "read error");
    }
    progress.set(100);
    return ok;
}

// "%13e" of the float widened to double, in the C locale whatever the
// process locale is.
void appendE13(std::string& out, float value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::scientific, 6);
    const std::size_t len = static_cast<std::size_t>(r.ptr - buf);
    if (len < 13)
        out.append(13 - len, ' ');
    out.append(buf, len);
}

struct facetSource {
    // Normal and three vertices of facet f.
    virtual void get(std::size_t f, float* twelve) const = 0;
    virtual ~facetSource() = default;
};

void encodeFacets(
    std::string& out, std::size_t n, const facetSource& src, bool binary, progressRule& progress, bool header)
{
    float f[12];
    if (binary) {
        if (header) {
            out.append(80, ' ');
            const std::uint32_t count = static_cast<std::uint32_t>(n);
            out.append(reinterpret_cast<const char*>(&count), 4);
        }
        out.reserve(out.size() + n * FACET);
        for (std::size_t i = 0; i < n; ++i) {
            progress.step(i, n);
            src.get(i, f);
            out.append(reinterpret_cast<const char*>(f), sizeof f);
            out.append(2, '\0');
        }
        return;
    }
    out += "solid\n";
    out.reserve(out.size() + n * 260);
    for (std::size_t i = 0; i < n; ++i) {
        progress.step(i, n);
        src.get(i, f);
        out += "  facet normal ";
        appendE13(out, f[0]);
        out += ' ';
        appendE13(out, f[1]);
        out += ' ';
        appendE13(out, f[2]);
        out += "\n    outer loop\n";
        for (int v = 0; v < 3; ++v) {
            out += "      vertex  ";
            appendE13(out, f[3 + 3 * v]);
            out += ' ';
            appendE13(out, f[4 + 3 * v]);
            out += ' ';
            appendE13(out, f[5 + 3 * v]);
            out += '\n';
        }
        out += "    endloop\n  endfacet\n";
    }
    out += "endsolid\n";
}

struct indexedSource final : facetSource {
    const ioStl::points& v;
    const std::vector<std::uint32_t>& idx;
    const ioStl::points& n;
    indexedSource(const ioStl::points& vv, const std::vector<std::uint32_t>& ii, const ioStl::points& nn)
        : v(vv)
        , idx(ii)
        , n(nn)
    {
    }
    void get(std::size_t f, float* o) const override
    {
        const auto put = [&](int at, const MATH::point3<float>& p) {
            o[at] = p.x;
            o[at + 1] = p.y;
            o[at + 2] = p.z;
        };
        put(0, n[f]);
        put(3, v[idx[3 * f]]);
        put(6, v[idx[3 * f + 1]]);
        put(9, v[idx[3 * f + 2]]);
    }
};

struct flatSource final : facetSource {
    const std::vector<float>& v;
    const std::vector<float>& n;
    flatSource(const std::vector<float>& vv, const std::vector<float>& nn) : v(vv), n(nn) { }
    void get(std::size_t f, float* o) const override
    {
        std::memcpy(o, n.data() + 3 * f, 3 * sizeof(float));
        std::memcpy(o + 3, v.data() + 9 * f, 9 * sizeof(float));
    }
};

// Checks the indexed lists before anything is written.
bool checkIndexed(const ioStl::points& vertices, const std::vector<std::uint32_t>& indices,
    const ioStl::points& normals, std::string& reason)
{
    const std::size_t n = indices.size() / 3;
    if (normals.size() < n) {
        reason = std::to_string(n) + " facets but " + std::to_string(normals.size()) + " normals";
        return false;
    }
    for (std::size_t i = 0; i < 3 * n; ++i) {
        if (indices[i] >= vertices.size()) {
            reason = "index " + std::to_string(indices[i]) + " past " + std::to_string(vertices.size()) + " points";
            return false;
        }
    }
    return true;
}

bool saveText(const std::string& path, const std::string& image, progressRule& progress)
{
    std::string reason;
    const bool ok = MESH::FILEIO::writeFileAtomically(path, image, reason);
    if (!ok)
        logRefusal(path, reason);
    progress.set(100);
    return ok;
}

} // namespace

ioStl::STL_KIND ioStl::probe(const unsigned char* data, std::size_t size)
{
    if (size >= HEADER) {
        const std::uint64_t n = MESH::FILEIO::loadU32(data + 80);
        if (HEADER + FACET * n == size)
            return STL_BINARY;
    }
    textCursor c(data, size);
    if (c.word("solid")) {
        c.skipLine();
        if (parseFacetNormalLine(c))
            return STL_ASCII;
    }
    for (std::size_t i = HEADER; i < HEADER + 128 && i < size; ++i)
        if (data[i] >= 128)
            return STL_BINARY;
    return STL_ASCII;
}

bool ioStl::readStlFromMemory(const unsigned char* data, std::size_t size, points& vertices, points& normals,
    SYSTEM::callBack* progress, const std::string& source)
{
    pointSink sink(vertices, normals);
    return readAny(data, size, sink, progress, source);
}

bool ioStl::readStlFromFile(const std::string& path, points& vertices, points& normals, SYSTEM::callBack* progress)
{
    pointSink sink(vertices, normals);
    return readFile(path, sink, progress);
}

bool ioStl::readStlFromFile(
    const std::string& path, std::vector<float>& vertices, std::vector<float>& normals, SYSTEM::callBack* progress)
{
    flatSink sink(vertices, normals);
    return readFile(path, sink, progress);
}

bool ioStl::readWeldedStlFromMemory(const unsigned char* data, std::size_t size, points& vertices,
    std::vector<std::uint32_t>& indices, SYSTEM::callBack* progress, const std::string& source)
{
    weldSink sink(vertices, indices);
    return readAny(data, size, sink, progress, source);
}

bool ioStl::readWeldedStlFromFile(
    const std::string& path, points& vertices, std::vector<std::uint32_t>& indices, SYSTEM::callBack* progress)
{
    weldSink sink(vertices, indices);
    return readFile(path, sink, progress);
}

bool ioStl::readStlInfoFromFile(const std::string& path, unsigned& vertexCount, unsigned& faceCount)
{
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!MESH::FILEIO::readWholeFile(path, bytes, reason)) {
        logRefusal(path, reason);
        return false;
    }
    std::uint64_t n = 0;
    if (bytes.empty()) {
        logRefusal(path, "empty file");
        return false;
    }
    if (probe(bytes.data(), bytes.size()) == STL_BINARY) {
        if (bytes.size() < HEADER) {
            logRefusal(path, "binary file shorter than its 84-byte header");
            return false;
        }
        n = MESH::FILEIO::loadU32(bytes.data() + 80);
        if (HEADER + FACET * n > bytes.size()) {
            logRefusal(path, "binary facet count " + std::to_string(n) + " does not fit the file");
            return false;
        }
    } else {
        countSink sink;
        progressRule none(nullptr);
        if (!readAscii(bytes.data(), bytes.size(), sink, none, reason)) {
            logRefusal(path, reason);
            return false;
        }
        n = sink.count;
    }
    if (3 * n > UINT32_MAX) {
        logRefusal(path, "too many facets");
        return false;
    }
    faceCount = static_cast<unsigned>(n);
    vertexCount = static_cast<unsigned>(3 * n);
    return true;
}

bool ioStl::encodeStl(std::string& out, const points& vertices, const std::vector<std::uint32_t>& indices,
    const points& normals, bool binary, SYSTEM::callBack* cb)
{
    std::string reason;
    if (!checkIndexed(vertices, indices, normals, reason))
        return false;
    progressRule progress(cb);
    encodeFacets(out, indices.size() / 3, indexedSource(vertices, indices, normals), binary, progress, true);
    return true;
}

bool ioStl::writeStlToFile(const std::string& path, const points& vertices, const std::vector<std::uint32_t>& indices,
    const points& normals, bool binary, SYSTEM::callBack* cb)
{
    progressRule progress(cb);
    progress.set(1);
    std::string reason;
    if (!checkIndexed(vertices, indices, normals, reason)) {
        logRefusal(path, reason);
        progress.set(100);
        return false;
    }
    std::string image;
    encodeFacets(image, indices.size() / 3, indexedSource(vertices, indices, normals), binary, progress, true);
    return saveText(path, image, progress);
}

bool ioStl::writeStlToFile(const std::string& path, const std::vector<float>& vertices,
    const std::vector<float>& normals, bool binary, SYSTEM::callBack* cb)
{
    progressRule progress(cb);
    progress.set(1);
    const std::size_t n = vertices.size() / 9;
    if (normals.size() < 3 * n) {
        logRefusal(path, std::to_string(n) + " facets but " + std::to_string(normals.size() / 3) + " normals");
        progress.set(100);
        return false;
    }
    std::string image;
    encodeFacets(image, n, flatSource(vertices, normals), binary, progress, true);
    return saveText(path, image, progress);
}

stlFileStream* ioStl::writeStlHeaderToFile(const std::string& path, unsigned count)
{
    auto stream = std::make_unique<stlFileStream>(path);
    std::vector<unsigned char> header(80, ' ');
    MESH::FILEIO::appendU32(header, count);
    // An unwritable folder or a file the user may not write fails here, as
    // opening the file would; nothing is made under the file's name yet.
    if (!stream->file.write(header.data(), header.size())) {
        logRefusal(path, std::strerror(stream->file.error()));
        return nullptr;
    }
    return stream.release();
}

bool ioStl::addDataToFile(stlFileStream* stream, const points& vertices, const std::vector<std::uint32_t>& indices,
    const points& normals, SYSTEM::callBack* cb)
{
    progressRule progress(cb);
    progress.set(1);
    std::string reason;
    if (!stream || !checkIndexed(vertices, indices, normals, reason)) {
        if (stream)
            logRefusal(stream->path, reason);
        progress.set(100);
        return false;
    }
    std::string image;
    encodeFacets(image, indices.size() / 3, indexedSource(vertices, indices, normals), true, progress, false);
    progress.set(100);
    if (!stream->file.write(image.data(), image.size())) {
        logRefusal(stream->path, std::strerror(stream->file.error()));
        return false;
    }
    return true;
}

bool ioStl::closeFile(stlFileStream* stream)
{
    if (!stream)
        return false;
    std::unique_ptr<stlFileStream> owned(stream);
    if (!owned->file.commit()) {
        logRefusal(owned->path, std::strerror(owned->file.error()));
        return false;
    }
    return true;
}

} // namespace VYR::IO::STL
