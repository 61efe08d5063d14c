// Natural order of names: runs of decimal digits compare by value ("scan 9"
// before "scan 10") and letters compare without regard to case; differences
// only in case or in leading zeros decide last, so only byte-identical names
// compare equal. Byte strings, ASCII classes only, no locale.
#pragma once

namespace VYR::SYSTEM {

// Negative when first sorts before second, 0 when the two are byte for byte
// identical, positive when first sorts after. Swapping the arguments flips
// the sign. Bytes compare as signed chars, so 0x80..0xFF sort before the end
// of a string. Both non-null and NUL-terminated; neither is read past its NUL.
// The order is not transitive for names mixing '[' .. '`' with letters of
// both cases: callers that keep a sorted list insert by halving.
int compareNatural(const char* first, const char* second);

} // namespace VYR::SYSTEM
