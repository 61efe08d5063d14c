// Text inside the system is single-byte Windows-1252; SDL, window titles,
// boxes and zenity speak UTF-8. These convert at those edges.
#pragma once

#include <string>
#include <string_view>

namespace plat::win {

// The Windows-1252 byte of a Unicode code point; -1 when it has none.
int cp1252FromCodePoint(char32_t cp);
// The code point of a Windows-1252 byte (unassigned bytes map to themselves).
char32_t codePointFromCp1252(unsigned char byte);

// UTF-8 to Windows-1252; characters without a byte become `replacement`,
// or are dropped when it is 0. Malformed sequences count as one character.
std::string cp1252FromUtf8(std::string_view utf8, char replacement = '?');
std::string utf8FromCp1252(std::string_view text);

// Decodes one UTF-8 character at text[pos], advancing pos; U+FFFD on error.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);

} // namespace plat::win
