// Integer attributes of GUI descriptors. They are read as a stream extracts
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

} // namespace VYR::GUI
