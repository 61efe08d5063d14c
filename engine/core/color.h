// The engine's one colour value: four unsigned bytes red, green, blue, alpha,
// in this order in memory (a little-endian 32-bit word 0xAABBGGRR). Vertex,
// clear, text, material and widget colours are all `color`s. Arithmetic wraps
// modulo 256 and never saturates (200 * 2.0 is 144). Plain value, no virtual
// operations, copied freely.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace VYR::MATH {
template <class T> class point3;
template <class T> class point4;
} // namespace VYR::MATH

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::CORE {

class color {
public:
    // Layout of raw pixel memory read by `from` and the memory constructors.
    enum COLOR_TYPE {
        COLOR_RGB = 0,  // three bytes red, green, blue; alpha becomes 0
        COLOR_RGBA = 1, // four bytes red, green, blue, alpha
        COLOR_BGR = 2,  // three bytes blue, green, red; alpha becomes 0
        COLOR_BGRA = 3, // four bytes blue, green, red, alpha
    };
    // Packed code 0xRRGGBBAA: red in the top byte, alpha in the low one.
    using COLOR_CODE = std::uint32_t;

    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 0;

    // --- construction and assignment ---------------------------------------
    color() = default; // 0, 0, 0, 0: transparent black
    color(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {
    }
    explicit color(COLOR_CODE code) { fromColorCode(code); }
    // Reads 3 or 4 bytes of raw memory in the given layout; an unknown layout
    // leaves the colour 0, 0, 0, 0.
    color(const void* memory, COLOR_TYPE type) { from(memory, type); }
    color(const unsigned char* memory, COLOR_TYPE type) { from(memory, type); }

    color& fromColorCode(COLOR_CODE code);
    // Unknown layouts leave the colour unchanged.
    color& from(const void* memory, COLOR_TYPE type);
    // Three-byte forms set alpha to 0, not 255.
    color& fromRGB(const unsigned char* p);
    color& fromBGR(const unsigned char* p);
    color& fromBGRA(const unsigned char* p);
    color& fromRGBA(const unsigned char* p);
    color& operator=(const unsigned char* rgba) { return fromRGBA(rgba); }

    // Channel i: 0 red, 1 green, 2 blue, 3 alpha (i < 4).
    unsigned char& operator[](unsigned i);
    unsigned char operator[](unsigned i) const;

    // --- arithmetic, per channel, low 8 bits --------------------------------
    // truncate(channel * f) toward zero.
    color& operator*=(float f);
    color operator*(float f) const { return color(*this) *= f; }
    color& operator*=(unsigned char k);
    color operator*(unsigned char k) const { return color(*this) *= k; }
    // truncate(channel / f).
    color operator/(float f) const;
    color operator+(const color& o) const;
    color operator-(const color& o) const;

    // Each channel c becomes truncate(c + (o - c) * t); returns *this.
    color& lerp(const color& o, float t);
    // Each channel of out becomes truncate(t * b + (1 - t) * a); returns out.
    static color& lerp(const color& a, const color& b, float t, color& out);

    // --- comparison: all four bytes; order by red, green, blue, alpha ------
    bool operator==(const color& o) const { return compareArrays(o) == 0; }
    bool operator!=(const color& o) const { return compareArrays(o) != 0; }
    bool operator<(const color& o) const { return compareArrays(o) < 0; }
    bool operator<=(const color& o) const { return compareArrays(o) <= 0; }
    bool operator>(const color& o) const { return compareArrays(o) > 0; }
    bool operator>=(const color& o) const { return compareArrays(o) >= 0; }

    // --- conversion: channels times 1/255 -----------------------------------
    VYR::MATH::point4<float> toPoint4f() const;
    VYR::MATH::point3<float> toPoint3f() const;

    // --- generation and ramps -----------------------------------------------
    // Colour of item i out of n (0 <= i < n): distinct hues spread so that
    // neighbouring indices get distant hues (bit reversal for powers of two),
    // with saturation s and value v in 0..1; alpha 255. Deterministic.
    static color generateRandomColor(int n, int i, float s, float v);
    // Fixed ramp over descending thresholds t0 >= t1 >= t2 >= t3: yellow to
    // red on (t1, t0], green on [t2, t1], cyan to blue on [t3, t2], opaque
    // black elsewhere. Returns out.
    static color& colorRamp(float t0, float t1, float t2, float t3, float v, color& out);
    // Piecewise-linear ramp: colours[k] at ascending breakpoints[k]; every
    // interval is half-open [b_k, b_k+1) except the last, which is closed.
    // Values outside (or NaN, or fewer than two stops or colours) give
    // outside. Returns out.
    static color& colorCustomizeRamp(
        std::span<const float> breakpoints, std::span<const color> colours, float x, color& out, const color& outside);

    // --- XML form ------------------------------------------------------------
    // Reads four integer attributes of e (low 8 bits each); true only when
    // all four exist and read as integers. A channel whose attribute fails
    // keeps its value.
    bool openFromXML(const VYR::IO::XML::xmlElement& e, const std::string& red, const std::string& green,
        const std::string& blue, const std::string& alpha);
    // Appends an element named name with the four channels as integer
    // attributes as the last child of parent; false only for a null parent.
    bool saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name, const std::string& red,
        const std::string& green, const std::string& blue, const std::string& alpha) const;

private:
    // -1, 0 or 1 comparing red, then green, blue and alpha as unsigned bytes.
    int compareArrays(const color& o) const;
};

static_assert(sizeof(color) == 4, "a colour is four bytes, copied as a 32-bit word");

} // namespace VYR::CORE
