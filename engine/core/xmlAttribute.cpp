/*
 * Turns numbers into the text an attribute stores and back. The numeric constructors and setters
 * all end in that text, and the typed queries share one template, so they agree on blanks,
 * leftovers and range. Since only text is kept, a double reads back rounded: 0.12345678 is stored
 * as "0.123457".
 */
#include "engine/core/xmlAttribute.h"

#include <locale>
#include <sstream>

#include "platform/crt/format.h"

namespace VYR::IO::XML {

namespace {

// Stream extraction in the classic locale, then only blanks may follow.
// Nothing extracted: an empty or blank text reads as 0, anything else (also
// a number out of range, which the extraction refuses) fails.
template <class T> bool queryNumber(const std::string& text, T& out)
{
    std::istringstream in(text);
    // A stream starts with the global locale, which might expect a decimal comma or accept digit
    // grouping.
    in.imbue(std::locale::classic());
    // A failed extraction can still store a value, so it goes into a local and out stays
    // untouched.
    T v{};
    in >> v;
    if (in.fail()) {
        if (text.find_first_not_of(" \t\n\v\f\r") != std::string::npos)
            return false;
        out = T{};
        return true;
    }
    in >> std::ws;
    // Tests eof rather than fail, because skipping blanks after "12" has already reached the end
    // may set the fail bit.
    if (!in.eof())
        return false;
    out = v;
    return true;
}

} // namespace

xmlAttribute::xmlAttribute(std::string n, int v) : name(std::move(n)) { setValue(v); }
xmlAttribute::xmlAttribute(std::string n, unsigned int v) : name(std::move(n)) { setValue(v); }
xmlAttribute::xmlAttribute(std::string n, float v) : name(std::move(n)) { setValue(v); }
xmlAttribute::xmlAttribute(std::string n, double v) : name(std::move(n)) { setValue(v); }

void xmlAttribute::cloneTo(xmlAttribute* target) const
{
    target->name = name;
    target->value = value;
}

void xmlAttribute::setValue(int v) { value = std::to_string(v); }
void xmlAttribute::setValue(unsigned int v) { value = std::to_string(v); }
void xmlAttribute::setValue(float v) { setValue(static_cast<double>(v)); }
void xmlAttribute::setValue(double v) { value = plat::crt::format("%g", v); }

bool xmlAttribute::queryIntValue(int& out) const { return queryNumber(value, out); }
bool xmlAttribute::queryLongValue(std::int32_t& out) const { return queryNumber(value, out); }
bool xmlAttribute::queryUnsignedIntValue(unsigned int& out) const { return queryNumber(value, out); }
bool xmlAttribute::queryFloatValue(float& out) const { return queryNumber(value, out); }
bool xmlAttribute::queryDoubleValue(double& out) const { return queryNumber(value, out); }

} // namespace VYR::IO::XML
