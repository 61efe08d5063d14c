// Builds ZIP archives byte by byte for the tests, so that every header field
// (declared sizes, CRC, name, attributes) can be set to a lie.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zipFixture {

struct entry {
    std::string name;
    std::string data; // the bytes as they should inflate
    bool deflate = false;
    // Overrides of what the headers declare; -1 keeps the truth.
    std::int64_t declaredSize = -1;
    std::int64_t declaredCrc = -1;
    std::int64_t cutPayloadTo = -1; // store only this many payload bytes
    std::uint32_t externalAttributes = 0;
    std::uint16_t madeBy = 20; // high byte 3: made on Unix
    // When 0 or more: no bytes of its own, its directory record points at
    // the header and data of that earlier entry (whose name must be as long).
    int sharesWith = -1;
    // Sizes (and, in the directory record, the offset) written as 0xFFFFFFFF,
    // their real values in a ZIP64 extra field, as Python's zipfile writes
    // them for entries past 4 GiB: the field's values in the order size,
    // compressed size, offset.
    bool zip64 = false;
    // More bytes of the directory record's extra field, after any ZIP64 one.
    std::string extra{};
};

inline void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void put64(std::string& out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline std::string rawDeflate(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string build(const std::vector<entry>& entries)
{
    std::string out, central;
    std::vector<std::uint32_t> offsets;
    for (const auto& e : entries) {
        const entry& source = e.sharesWith >= 0 ? entries[static_cast<std::size_t>(e.sharesWith)] : e;
        std::string payload = source.deflate ? rawDeflate(source.data) : source.data;
        const auto crc = source.declaredCrc >= 0
            ? static_cast<std::uint32_t>(source.declaredCrc)
            : static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(source.data.data()), static_cast<uInt>(source.data.size())));
        const std::uint64_t size64
            = source.declaredSize >= 0 ? static_cast<std::uint64_t>(source.declaredSize) : source.data.size();
        const auto size = static_cast<std::uint32_t>(size64);
        const auto compressed = static_cast<std::uint32_t>(payload.size());
        if (source.cutPayloadTo >= 0)
            payload.resize(static_cast<std::size_t>(source.cutPayloadTo));
        const auto offset = e.sharesWith >= 0 ? offsets[static_cast<std::size_t>(e.sharesWith)]
                                              : static_cast<std::uint32_t>(out.size());
        offsets.push_back(offset);
        const std::uint16_t method = source.deflate ? 8 : 0;
        const std::uint32_t mark = 0xFFFFFFFF;
        std::string localExtra, centralExtra;
        if (e.zip64) {
            put16(localExtra, 1);
            put16(localExtra, 16);
            put64(localExtra, size64);
            put64(localExtra, compressed);
            put16(centralExtra, 1);
            put16(centralExtra, 24);
            put64(centralExtra, size64);
            put64(centralExtra, compressed);
            put64(centralExtra, offset);
        }
        centralExtra += e.extra;

        if (e.sharesWith < 0) {
            put32(out, 0x04034b50);
            put16(out, e.zip64 ? 45 : 20);
            put16(out, 0);
            put16(out, method);
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, e.zip64 ? mark : compressed);
            put32(out, e.zip64 ? mark : size);
            put16(out, static_cast<std::uint32_t>(e.name.size()));
            put16(out, static_cast<std::uint32_t>(localExtra.size()));
            out += e.name;
            out += localExtra;
            out += payload;
        }

        put32(central, 0x02014b50);
        put16(central, e.madeBy);
        put16(central, e.zip64 ? 45 : 20);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, e.zip64 ? mark : compressed);
        put32(central, e.zip64 ? mark : size);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, static_cast<std::uint32_t>(centralExtra.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.externalAttributes);
        put32(central, e.zip64 ? mark : offset);
        central += e.name;
        central += centralExtra;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// The end of a ZIP64 archive placed at offset `at` (not 0: minizip takes
// 0 for "no ZIP64 record"): the ZIP64 end record, its locator, then a
// classic end record whose counts and offsets point to them.
inline std::string zip64End(
    std::uint64_t entries, std::uint64_t centralSize, std::uint64_t centralOffset, std::uint64_t at)
{
    std::string out;
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries);
    put64(out, entries);
    put64(out, centralSize);
    put64(out, centralOffset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, at);
    put32(out, 1);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(out, 0);
    return out;
}

} // namespace zipFixture
