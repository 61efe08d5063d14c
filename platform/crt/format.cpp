/*
 * Walks a printf format string, copies the plain text and hands one conversion at a time to
 * snprintf, each with its single argument. A conversion is first taken apart into flags, width,
 * precision and length, with any '*' read from the arguments, and then rebuilt with plain numbers.
 * Floating values take a longer way: they are converted without width, their exponent is widened,
 * and only then are they padded. The whole run happens under a thread-local "C" locale, and
 * arguments must be read in exactly the order and type the format names.
 */
#include "platform/crt/format.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace plat::crt {

namespace {

// Formats one complete printf conversion into out.
template <typename T> void appendOne(std::string& out, const char* spec, T value)
{
    // Most results fit here and need no allocation. snprintf returns the full length without the
    // terminator, so 127 characters fit and 128 already take the second pass.
    char small[128];
    const int n = std::snprintf(small, sizeof small, spec, value);
    // A failed conversion adds nothing to the output.
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    // One byte more for the terminator snprintf writes; the append below leaves it out.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec, value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// glibc writes at least two exponent digits, the Windows runtime three.
void widenExponent(std::string& text)
{
    // "1e+06" has two digits after the sign, so one zero goes in: "1e+006". "1e+100" stays as it
    // is, as does text without an exponent, such as "0.5" or "inf".
    const std::size_t e = text.find_last_of("eE");
    if (e == std::string::npos || e + 1 >= text.size())
        return;
    const std::size_t digits = e + 2; // past the sign
    if (text[e + 1] != '+' && text[e + 1] != '-')
        return;
    // Counts to the end of the text, so this must run before pad: trailing blanks would pass for
    // digits.
    const std::size_t count = text.size() - digits;
    if (count < 3)
        text.insert(digits, 3 - count, '0');
}

// Pads a converted floating value to width the way printf does.
void pad(std::string& text, int width, bool left, bool zeros)
{
    if (width <= 0 || text.size() >= static_cast<std::size_t>(width))
        return;
    const std::size_t fill = static_cast<std::size_t>(width) - text.size();
    // Left alignment wins over the zero flag, as in printf.
    if (left) {
        text.append(fill, ' ');
        return;
    }
    // "inf" and "nan" contain an i or n, which no converted number does; they are padded with
    // blanks even when zeros were asked for.
    const bool finite = text.find_first_of("iInN") == std::string::npos;
    if (zeros && finite) {
        // Zeros go behind the sign and a hex prefix: "-1.5" in width 8 becomes "-00001.5", and
        // "0x1p+0" in width 10 becomes "0x00001p+0".
        std::size_t at = 0;
        if (at < text.size() && (text[at] == '-' || text[at] == '+' || text[at] == ' '))
            ++at;
        if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
            at += 2;
        text.insert(at, fill, '0');
        return;
    }
    text.insert(0, fill, ' ');
}

// Makes the calling thread print in the classic "C" locale while it lives.
class classicLocale {
public:
    classicLocale()
    {
        // Created once, on first use, and shared by all threads for the rest of the run. uselocale
        // switches the calling thread only, so other threads keep their locale.
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        previous_ = c ? ::uselocale(c) : static_cast<locale_t>(0);
    }
    ~classicLocale()
    {
        // Null when the locale could not be created; nothing was switched then, so nothing is put
        // back.
        if (previous_)
            ::uselocale(previous_);
    }
    // A copy would restore the previous locale a second time, possibly while another object still
    // needs "C".
    classicLocale(const classicLocale&) = delete;
    classicLocale& operator=(const classicLocale&) = delete;

private:
    locale_t previous_;
};

} // namespace

std::string vformat(const char* fmt, va_list args)
{
    classicLocale classic;
    va_list ap;
    // Arguments are read from a copy, so the caller's list is not advanced and remains the
    // caller's to end.
    va_copy(ap, args);
    std::string out;
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        // Kept so that an incomplete or unknown conversion can be printed from its '%' on.
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Flags.
        std::string flags;
        bool left = false;
        bool zeros = false;
        // The test for the end comes first because strchr also finds the terminating zero.
        while (*p && std::strchr("-+ #0'", *p)) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zeros = true;
            flags += *p++;
        }
        // Width.
        int width = -1;
        if (*p == '*') {
            width = va_arg(ap, int);
            // A negative '*' width means left alignment in its absolute value: -6 acts like
            // "%-6d".
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9')
                width = width * 10 + (*p++ - '0');
        }
        // Precision.
        int precision = -1;
        if (*p == '.') {
            ++p;
            // A point without digits means precision 0, while -1 stands for none given. A negative
            // '*' precision stays negative and so counts as none too.
            precision = 0;
            if (*p == '*') {
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    precision = precision * 10 + (*p++ - '0');
            }
        }
        // Length modifier.
        std::string length;
        while (*p && std::strchr("hljztLq", *p))
            length += *p++;
        const char conv = *p;
        if (!conv) {
            out.append(start); // a lone '%' at the end: printed as it stands
            break;
        }
        ++p;

        // Rebuild the conversion with width and precision resolved.
        std::string spec = "%" + flags;
        // Needed when the alignment came from a negative '*' width, since flags then holds no '-'.
        if (left && flags.find('-') == std::string::npos)
            spec += '-';
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);
        spec += length;
        spec += conv;

        switch (conv) {
        case 'd':
        case 'i':
            // char and short arguments are promoted to int in a variadic call, so they are read as
            // int; the hh or h kept in spec makes snprintf narrow them.
            if (length == "hh")
                appendOne(out, spec.c_str(), va_arg(ap, int));
            else if (length == "h")
                appendOne(out, spec.c_str(), va_arg(ap, int));
            else if (length == "l")
                appendOne(out, spec.c_str(), va_arg(ap, long));
            else if (length == "ll" || length == "q")
                appendOne(out, spec.c_str(), va_arg(ap, long long));
            else if (length == "j")
                appendOne(out, spec.c_str(), va_arg(ap, intmax_t));
            else if (length == "z")
                appendOne(out, spec.c_str(), va_arg(ap, std::ptrdiff_t));
            else if (length == "t")
                appendOne(out, spec.c_str(), va_arg(ap, std::ptrdiff_t));
            else
                appendOne(out, spec.c_str(), va_arg(ap, int));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (length == "l")
                appendOne(out, spec.c_str(), va_arg(ap, unsigned long));
            else if (length == "ll" || length == "q")
                appendOne(out, spec.c_str(), va_arg(ap, unsigned long long));
            else if (length == "j")
                appendOne(out, spec.c_str(), va_arg(ap, uintmax_t));
            else if (length == "z")
                appendOne(out, spec.c_str(), va_arg(ap, std::size_t));
            else if (length == "t")
                appendOne(out, spec.c_str(), va_arg(ap, std::size_t));
            else
                appendOne(out, spec.c_str(), va_arg(ap, unsigned int));
            break;
        case 'c':
            if (length == "l")
                appendOne(out, spec.c_str(), va_arg(ap, wint_t));
            else
                appendOne(out, spec.c_str(), va_arg(ap, int));
            break;
        case 's':
            if (length == "l")
                appendOne(out, spec.c_str(), va_arg(ap, const wchar_t*));
            else
                appendOne(out, spec.c_str(), va_arg(ap, const char*));
            break;
        case 'p':
            appendOne(out, spec.c_str(), va_arg(ap, void*));
            break;
        // The count is that of the finished text, widened exponents and padding included: after
        // "%g" with 1e6 it is 6, for "1e+006".
        case 'n':
            // Stores the count written so far.
            if (length == "hh")
                *va_arg(ap, signed char*) = static_cast<signed char>(out.size());
            else if (length == "h")
                *va_arg(ap, short*) = static_cast<short>(out.size());
            else if (length == "l")
                *va_arg(ap, long*) = static_cast<long>(out.size());
            else if (length == "ll" || length == "q")
                *va_arg(ap, long long*) = static_cast<long long>(out.size());
            else if (length == "z")
                *va_arg(ap, std::size_t*) = out.size();
            else
                *va_arg(ap, int*) = static_cast<int>(out.size());
            break;
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'f':
        case 'F':
        case 'a':
        case 'A': {
            // Converted without width, so that the exponent can grow before
            // the field is padded ("%13e" is 13 characters with 3 digits).
            std::string bare = "%";
            // '-' and '0' concern padding alone and are left to pad; the other flags change the
            // number's own text and must stay.
            for (char f : flags)
                if (f != '-' && f != '0')
                    bare += f;
            if (precision >= 0)
                bare += "." + std::to_string(precision);
            bare += length;
            bare += conv;
            std::string text;
            if (length == "L")
                appendOne(text, bare.c_str(), va_arg(ap, long double));
            else
                appendOne(text, bare.c_str(), va_arg(ap, double));
            // f has no exponent, and that of a starts with p, so both are left alone.
            if (conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G')
                widenExponent(text);
            // "%10.2e" with 1500 gives "1.50e+03", then "1.50e+003", then one blank in front to
            // reach 10. Padding first would have made it 11 characters.
            pad(text, width, left, zeros);
            out += text;
            break;
        }
        // No argument is read here, so the next conversion takes the one that would have been
        // meant for this.
        default:
            // Unknown conversion: printed as it stands, like glibc does.
            out.append(start, static_cast<std::size_t>(p - start));
            break;
        }
    }
    va_end(ap);
    return out;
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

} // namespace plat::crt
