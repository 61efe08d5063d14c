/*
 * Converts between date strings and numbers; writing checks the ranges of the parts, while parsing
 * checks the length and that each part is an integer.
 */
#include "app/frame/isoDate.h"

#include "platform/time/clock.h"

#include <sstream>

bool formatIsoDate(unsigned day, unsigned month, unsigned year, std::string& out)
{
    out.clear();
    const unsigned currentYear = plat::time::localTime().wYear;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > currentYear)
        return false;
    out = std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + (day < 10 ? "-0" : "-")
        + std::to_string(day);
    return true;
}

namespace {

bool readPart(const std::string& text, int& out)
{
    out = 0;
    std::istringstream stream(text);
    int value = 0;
    if (!(stream >> value))
        return false;
    // Characters left after the number reject the part: in "2024-1-005" the month part is "1-", so
    // parsing fails.
    if (stream.peek() != std::char_traits<char>::eof())
        return false;
    out = value;
    return true;
}

} // namespace

bool parseIsoDate(const std::string& text, int& year, int& month, int& day)
{
    if (text.size() != 10)
        return false;
    // Reading stops at the first bad part, leaving the later outputs as the caller had them.
    return readPart(text.substr(0, 4), year) && readPart(text.substr(5, 2), month) && readPart(text.substr(8, 2), day);
}
