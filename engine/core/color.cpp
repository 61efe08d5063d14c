/*
 * Converts, mixes and generates four-byte colours. Float results headed for a channel pass through
 * lowByte, which truncates and wraps instead of clamping, while the integer operators wrap through
 * their cast to a byte. Channel loops use operator[], which views the object as four consecutive
 * bytes. The ramps choose an interval first and leave any mixing to blend and the static lerp.
 */
#include "engine/core/color.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/core/xmlElement.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

namespace VYR::CORE {

namespace {

// truncate(x) toward zero, low 8 bits. Values no 32-bit integer holds (and
// NaN) give the x86 "integer indefinite" 0x80000000, whose low byte is 0.
unsigned char lowByte(float x)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too;
    // converting such values to an integer would be undefined.
    if (!(x > -2147483648.0f && x < 2147483648.0f))
        return 0;
    // Going through a signed integer makes negatives wrap: -1.5 becomes -1 and then 255, and 300.7
    // becomes 300 and then 44.
    return static_cast<unsigned char>(static_cast<std::int32_t>(x));
}

} // namespace

color& color::fromColorCode(COLOR_CODE code)
{
    r = static_cast<unsigned char>(code >> 24);
    g = static_cast<unsigned char>(code >> 16);
    b = static_cast<unsigned char>(code >> 8);
    a = static_cast<unsigned char>(code);
    return *this;
}

color& color::from(const void* memory, COLOR_TYPE type)
{
    const auto* p = static_cast<const unsigned char*>(memory);
    switch (type) {
    case COLOR_RGB:
        return fromRGB(p);
    case COLOR_RGBA:
        return fromRGBA(p);
    case COLOR_BGR:
        return fromBGR(p);
    case COLOR_BGRA:
        return fromBGRA(p);
    }
    return *this;
}

// In these four readers the temporary takes all its bytes before the assignment, so p may point
// into this very colour.
color& color::fromRGB(const unsigned char* p) { return *this = color(p[0], p[1], p[2], 0); }

color& color::fromBGR(const unsigned char* p) { return *this = color(p[2], p[1], p[0], 0); }

color& color::fromBGRA(const unsigned char* p) { return *this = color(p[2], p[1], p[0], p[3]); }

color& color::fromRGBA(const unsigned char* p) { return *this = color(p[0], p[1], p[2], p[3]); }

unsigned char& color::operator[](unsigned i)
{
    assert(i < 4);
    // Relies on r, g, b and a being declared in this order without padding; reordering the fields
    // would change every loop over channels.
    return reinterpret_cast<unsigned char*>(this)[i];
}

unsigned char color::operator[](unsigned i) const
{
    assert(i < 4);
    return reinterpret_cast<const unsigned char*>(this)[i];
}

color& color::operator*=(float f)
{
    for (unsigned i = 0; i < 4; ++i)
        (*this)[i] = lowByte(static_cast<float>((*this)[i]) * f);
    return *this;
}

color& color::operator*=(unsigned char k)
{
    // A plain integer product, not scaled by 255: 200 times 2 is 400, stored as 144.
    for (unsigned i = 0; i < 4; ++i)
        (*this)[i] = static_cast<unsigned char>((*this)[i] * k);
    return *this;
}

color color::operator/(float f) const
{
    color out;
    // Dividing by 0 gives infinity or NaN, which lowByte turns into 0, so the whole colour becomes
    // 0.
    for (unsigned i = 0; i < 4; ++i)
        out[i] = lowByte(static_cast<float>((*this)[i]) / f);
    return out;
}

color color::operator+(const color& o) const
{
    color out;
    for (unsigned i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((*this)[i] + o[i]);
    return out;
}

color color::operator-(const color& o) const
{
    color out;
    for (unsigned i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((*this)[i] - o[i]);
    return out;
}

color& color::lerp(const color& o, float t)
{
    // t is not limited to 0..1: from 200 towards 250 with t = 2 the result is 300, stored as 44.
    for (unsigned i = 0; i < 4; ++i) {
        const float c = static_cast<float>((*this)[i]);
        (*this)[i] = lowByte(c + (static_cast<float>(o[i]) - c) * t);
    }
    return *this;
}

color& color::lerp(const color& a, const color& b, float t, color& out)
{
    // Each channel is read from a and b before it is written, so out may be the same object as
    // either.
    for (unsigned i = 0; i < 4; ++i)
        out[i] = lowByte(t * static_cast<float>(b[i]) + (1.0f - t) * static_cast<float>(a[i]));
    return out;
}

VYR::MATH::point4<float> color::toPoint4f() const
{
    const float k = 1.0f / 255.0f;
    return VYR::MATH::point4<float>(r * k, g * k, b * k, a * k);
}

VYR::MATH::point3<float> color::toPoint3f() const
{
    const float k = 1.0f / 255.0f;
    return VYR::MATH::point3<float>(r * k, g * k, b * k);
}

int color::compareArrays(const color& o) const
{
    // The first differing channel decides, so alpha counts only when red, green and blue are
    // equal.
    for (unsigned i = 0; i < 4; ++i) {
        if ((*this)[i] != o[i])
            return (*this)[i] < o[i] ? -1 : 1;
    }
    return 0;
}

color color::generateRandomColor(int n, int i, float s, float v)
{
    // Walk the halvings of [0, n) that lead to i; each step that takes the
    // upper half adds its weight to sum, so sum is i with its "bits" mirrored.
    int e = n;
    int sum = 0;
    // For n = 8 and i = 1 the first two steps take the lower half and the third the upper, so sum
    // is 4 and the hue 0.5; item 0 has hue 0.
    for (int step = 1; step < n; step *= 2) {
        if (2 * i < e) {
            e = (e + 1) >> 1;
        } else {
            // The lower half gets the extra item of an odd range, so the upper one starts at (e +
            // 1) >> 1 and i is rebased to it before e shrinks.
            i -= (e + 1) >> 1;
            sum += step;
            e >>= 1;
        }
    }
    float h = n > 0 ? static_cast<float>(sum) / static_cast<float>(n) : 0.0f;
    // Hue 1 is the same as hue 0, but would reach the default sector below with f = 0 and give
    // magenta instead of red.
    if (h == 1.0f)
        h = 0.0f;

    if (s == 0.0f) {
        const unsigned char grey = lowByte(v * 255.0f);
        return color(grey, grey, grey, 255);
    }
    // The hue circle has six sectors; k is the sector and f the position in it. p is the lowest
    // channel level, q falls and t rises across the sector. With s = v = 1 and h = 0.25, h6 is
    // 1.5, so k = 1 and q = 0.5, giving 127, 255, 0.
    const float h6 = h * 6.0f;
    int k = static_cast<int>(std::floor(h6));
    const float f = h6 - static_cast<float>(k);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    float red, green, blue;
    switch (k) {
    case 0:
        red = v;
        green = t;
        blue = p;
        break;
    case 1:
        red = q;
        green = v;
        blue = p;
        break;
    case 2:
        red = p;
        green = v;
        blue = t;
        break;
    case 3:
        red = p;
        green = q;
        blue = v;
        break;
    case 4:
        red = t;
        green = p;
        blue = v;
        break;
    default:
        red = v;
        green = p;
        blue = q;
        break;
    }
    return color(lowByte(red * 255.0f), lowByte(green * 255.0f), lowByte(blue * 255.0f), 255);
}

namespace {

// Blend from `low` at lo to `high` at hi. A zero-width interval (lo == hi,
// reached only by a closed interval with x on it) takes its first colour
// rather than blending by 0/0.
color& blend(const color& low, const color& high, float lo, float hi, float x, color& out)
{
    if (hi == lo) {
        out = low;
        return out;
    }
    return color::lerp(low, high, (x - lo) / (hi - lo), out);
}

} // namespace

color& color::colorRamp(float t0, float t1, float t2, float t3, float v, color& out)
{
    static const color yellow(255, 255, 0, 255);
    static const color red(255, 0, 0, 255);
    static const color green(0, 255, 0, 255);
    static const color cyan(0, 255, 255, 255);
    static const color blue(0, 0, 255, 255);
    // Tested with t1 excluded, so v == t1 falls through to green. With t1 = 3, t0 = 4 and v = 3.5
    // the weight is 0.5 and the result 255, 127, 0.
    if (t1 < v && v <= t0)
        return blend(yellow, red, t1, t0, v, out);
    if (t2 <= v && v <= t1) {
        out = green;
        return out;
    }
    // v == t2 has already returned green, so blue is approached but not reached here. NaN fails
    // all three tests and ends up black.
    if (t3 <= v && v <= t2)
        return blend(cyan, blue, t3, t2, v, out);
    out = color(0, 0, 0, 255);
    return out;
}

color& color::colorCustomizeRamp(
    std::span<const float> breakpoints, std::span<const color> colours, float x, color& out, const color& outside)
{
    const std::size_t n = breakpoints.size();
    // Also protects the n - 2 below, which would wrap around for an unsigned n under 2.
    if (n < 2 || colours.size() < n) {
        out = outside;
        return out;
    }
    // Stops before the last interval, which is handled separately to include its end. Two equal
    // inner breakpoints make an empty interval that is skipped, giving a hard step: with stops 0,
    // 10, 10, 20, x = 10 yields colours[2].
    for (std::size_t k = 0; k + 2 < n; ++k) {
        if (breakpoints[k] <= x && x < breakpoints[k + 1])
            return blend(colours[k], colours[k + 1], breakpoints[k], breakpoints[k + 1], x, out);
    }
    if (breakpoints[n - 2] <= x && x <= breakpoints[n - 1])
        return blend(colours[n - 2], colours[n - 1], breakpoints[n - 2], breakpoints[n - 1], x, out);
    out = outside;
    return out;
}

bool color::openFromXML(const VYR::IO::XML::xmlElement& e, const std::string& red, const std::string& green,
    const std::string& blue, const std::string& alpha)
{
    const std::string* names[4] = {&red, &green, &blue, &alpha};
    bool all = true;
    // A failed attribute does not end the loop, so later channels are still read and the colour
    // may be partly updated when false is returned. A value of 300 is stored as 44.
    for (unsigned i = 0; i < 4; ++i) {
        int v = 0;
        if (e.queryIntValue(*names[i], v))
            (*this)[i] = static_cast<unsigned char>(v);
        else
            all = false;
    }
    return all;
}

bool color::saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name, const std::string& red,
    const std::string& green, const std::string& blue, const std::string& alpha) const
{
    // Reading the element back with openFromXML needs the same four attribute names.
    VYR::IO::XML::xmlElement e(name);
    e.setAttribute(red, static_cast<int>(r));
    e.setAttribute(green, static_cast<int>(g));
    e.setAttribute(blue, static_cast<int>(b));
    e.setAttribute(alpha, static_cast<int>(a));
    return e.connect(parent, true) != nullptr;
}

} // namespace VYR::CORE
