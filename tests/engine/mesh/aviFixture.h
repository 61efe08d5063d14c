// Builds AVI files chunk by chunk for the reader's tests and fuzz seeds, so
// that every size, count and format field can be set to a lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace aviFixture {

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

inline std::string chunk(const char* id, const std::string& data, std::int64_t size = -1)
{
    std::string out(id, 4);
    put32(out, size < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(size));
    out += data;
    if (data.size() & 1)
        out.push_back('\0');
    return out;
}

inline std::string list(const char* type, const std::string& data)
{
    return chunk("LIST", std::string(type, 4) + data);
}

inline std::string strh(const char* type, const char* handler, std::uint32_t scale, std::uint32_t rate,
    std::uint32_t length, int w = 0, int h = 0)
{
    std::string s(type, 4);
    s += std::string(handler, 4);
    put32(s, 0), put16(s, 0), put16(s, 0), put32(s, 0);
    put32(s, scale), put32(s, rate), put32(s, 0), put32(s, length), put32(s, 0), put32(s, 0xFFFFFFFF), put32(s, 0);
    put16(s, 0), put16(s, 0), put16(s, static_cast<std::uint32_t>(w)), put16(s, static_cast<std::uint32_t>(h));
    return chunk("strh", s);
}

inline std::string bitmapHeader(int w, int h, int bits, std::uint32_t compression = 0, std::uint32_t colours = 0)
{
    std::string s;
    put32(s, 40), put32(s, static_cast<std::uint32_t>(w)), put32(s, static_cast<std::uint32_t>(h));
    put16(s, 1), put16(s, static_cast<std::uint32_t>(bits)), put32(s, compression), put32(s, 0);
    put32(s, 0), put32(s, 0), put32(s, colours), put32(s, 0);
    return s;
}

// block: bytes a sample frame, 0 for whole bytes of the bits per channel.
inline std::string waveFormat(std::uint16_t tag, int channels, int rate, int bits, int block = 0)
{
    if (block == 0)
        block = channels * ((bits + 7) / 8);
    std::string s;
    put16(s, tag), put16(s, static_cast<std::uint32_t>(channels)), put32(s, static_cast<std::uint32_t>(rate));
    put32(s, static_cast<std::uint32_t>(rate * block)), put16(s, static_cast<std::uint32_t>(block));
    put16(s, static_cast<std::uint32_t>(bits)), put16(s, 0);
    return s;
}

struct stream {
    std::string strl; // the whole 'strl' list
};

// RIFF AVI with the given stream lists and 'movi' chunks; with an 'idx1'
// (offsets from the 'movi' fourcc) unless index is false.
inline std::string file(const std::vector<std::string>& strls, const std::vector<std::string>& movi, bool index = true)
{
    std::string avih;
    for (int i = 0; i < 14; ++i)
        put32(avih, 0);
    std::string hdrl = chunk("avih", avih);
    for (const auto& s : strls)
        hdrl += s;
    std::string moviData, idx;
    for (const auto& c : movi) {
        const std::uint32_t offset = static_cast<std::uint32_t>(4 + moviData.size());
        idx += c.substr(0, 4);
        put32(idx, 0x10), put32(idx, offset);
        put32(idx,
            static_cast<std::uint32_t>(static_cast<unsigned char>(c[4]) | (static_cast<unsigned char>(c[5]) << 8)
                | (static_cast<unsigned char>(c[6]) << 16) | (static_cast<unsigned char>(c[7]) << 24)));
        moviData += c;
    }
    std::string body = std::string("AVI ") + list("hdrl", hdrl) + list("movi", moviData);
    if (index)
        body += chunk("idx1", idx);
    return chunk("RIFF", body);
}

// A video stream list of w x h frames at bits per pixel (8 adds a grey palette).
inline std::string videoList(
    int w, int h, int bits, std::uint32_t scale, std::uint32_t rate, std::uint32_t compression = 0)
{
    std::string format = bitmapHeader(w, h, bits, compression, bits == 8 ? 256 : 0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            format += std::string{static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), 0};
    return list("strl", strh("vids", compression ? "MJPG" : "DIB ", scale, rate, 0) + chunk("strf", format));
}

inline std::string audioList(std::uint16_t tag, int channels, int rate, int bits, int block = 0)
{
    if (block == 0)
        block = channels * ((bits + 7) / 8);
    return list("strl",
        strh("auds", "\0\0\0\0", static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(rate * block), 0)
            + chunk("strf", waveFormat(tag, channels, rate, bits, block)));
}

} // namespace aviFixture
