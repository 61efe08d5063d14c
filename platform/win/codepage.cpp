/*
 * Converts between Windows-1252 and UTF-8 one character at a time, with the Unicode code point as
 * the form in between. The table covers bytes 0x80 to 0x9F; the other bytes equal their code
 * points.
 */
#include "platform/win/codepage.h"

namespace plat::win {

namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char32_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178};

// Example: 0x20AC takes the three-byte branch and gives E2 82 AC, from its top 4, middle 6 and low
// 6 bits.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

int cp1252FromCodePoint(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // The table index is the byte's offset from 0x80, so 0x20AC at index 0 gives 0x80. Code points
    // 0x80 to 0x9F themselves are not in the table and give -1.
    for (int i = 0; i < 32; ++i)
        if (high[i] != 0 && high[i] == cp)
            return 0x80 + i;
    return -1;
}

char32_t codePointFromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && high[byte - 0x80] != 0)
        return high[byte - 0x80];
    return byte;
}

char32_t decodeUtf8(std::string_view text, std::size_t& pos)
{
    // The caller must pass pos below text.size(). The first byte is consumed before it is checked,
    // so each call advances and the loop in cp1252FromUtf8 ends even on malformed input.
    const auto b0 = static_cast<unsigned char>(text[pos++]);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks a sequence is not consumed and starts the next character: E2 41
        // decodes as U+FFFD, then 'A'.
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    return cp;
}

std::string cp1252FromUtf8(std::string_view utf8, char replacement)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // U+FFFD has no Windows-1252 byte, so malformed input takes the same replace-or-drop path
        // as an unmappable character.
        const int byte = cp1252FromCodePoint(decodeUtf8(utf8, pos));
        if (byte >= 0)
            out.push_back(static_cast<char>(byte));
        else if (replacement != 0)
            out.push_back(replacement);
    }
    return out;
}

std::string utf8FromCp1252(std::string_view text)
{
    std::string out;
    // Only a starting guess: a byte from 0x80 up grows to two or three bytes, and the string
    // reallocates when there are many.
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text)
        appendUtf8(out, codePointFromCp1252(static_cast<unsigned char>(c)));
    return out;
}

} // namespace plat::win
