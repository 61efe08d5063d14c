// Numeric attributes of GUI descriptors. They are read as a stream extracts
// a 32-bit int from the front of the text: leading blanks skipped, a sign
// allowed, and whatever follows the digits ignored ("12px" reads 12, "0x10"
// reads 0). A text that does not start with a number (an empty or blank one
// too) or a number outside the int range counts as missing. Flags are such
// integers, any value but 0 meaning true.
#pragma once

namespace VYR::IO::XML {
class xmlElement;
}

namespace VYR::GUI {

// The integer attribute `name` of e into out; false, out untouched, when it
// is missing or counts as missing.
bool queryDescriptorInt(const IO::XML::xmlElement& e, const char* name, int& out);

// A widget value (WIDGET_VALUE, WIDGET_VALUE_MIN, WIDGET_VALUE_MAX): read
// from the front of the text as a stream extracts a double, by the same
// rules as the integers, and stored as a float. A text that does not start
// with a number, or a number past the range of float, counts as missing:
// false, out untouched.
bool queryDescriptorValue(const IO::XML::xmlElement& e, const char* name, float& out);

} // namespace VYR::GUI
