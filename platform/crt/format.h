// printf-style number and text formatting that writes the same bytes as the
// Windows runtime the system's files were first written with: the exponent of
// an e, E, g or G conversion has at least three digits ("1e+006",
// "2.500000e-005"). Every writer whose text must match those files (XML
// typed attributes, ASCII STL, ...) formats through here; readers accept both
// exponent forms. Independent of the process locale: the decimal separator is
// always '.'.
#pragma once

#include <cstdarg>
#include <string>

namespace plat::crt {

// The text printf(fmt, ...) would print, with three-digit exponents. Supports
// the C99 conversions (d i u o x X c s p e E f F g G a A n %) with flags,
// width, precision, '*' and the length modifiers hh h l ll j z t L.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

} // namespace plat::crt
