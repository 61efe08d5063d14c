/*
 * Pins the exact byte results of four-channel colour arithmetic, memory layouts, ordering, ramps,
 * XML storage and use inside fields and engines. Many expectations compare whole colours, through
 * isColor or through color's own equality, so a channel that is off by one fails a test. The
 * recurring rule is that a computed channel is cut toward zero and keeps its low 8 bits, without
 * clamping. The ramp and hue tests run tables of inputs, while the field and engine tests set a
 * source value and read it back from the object that depends on it.
 */
#include "engine/core/color.h"
#include "engine/core/colorField.h"
#include "engine/core/xml.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using VYR::CORE::color;

namespace {

::testing::AssertionResult isColor(const color& c, int r, int g, int b, int a)
{
    // The expected channels are ints, so an expectation outside 0 to 255 cannot match by wrapping;
    // a test has to state the byte that is stored.
    if (c.r == r && c.g == g && c.b == b && c.a == a)
        return ::testing::AssertionSuccess();
    // The casts print the channels as numbers; streamed as unsigned char they would come out as
    // characters.
    return ::testing::AssertionFailure() << "got (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", "
                                         << int(c.a) << "), expected (" << r << ", " << g << ", " << b << ", " << a
                                         << ")";
}

} // namespace

TEST(color, arithmeticWrapsAndNeverSaturates)
{
    // One colour covers both cases: doubled, 200 becomes 400 and wraps to 144, and 255 becomes 510
    // and wraps to 254, while 10 and 0 stay in range.
    const color c(200, 10, 0, 255);
    EXPECT_TRUE(isColor(c * 2.0f, 144, 20, 0, 254));
    // Sums keep the low byte: 200 + 100 = 300 gives 44, 10 + 250 = 260 gives 4 and 255 + 1 = 256
    // gives 0.
    EXPECT_TRUE(isColor(c + color(100, 250, 1, 1), 44, 4, 1, 0));
    // Differences below zero wrap from the top: 0 - 1 gives 255 and 5 - 10 = -5 gives 251.
    EXPECT_TRUE(isColor(color(0, 5, 0, 0) - color(1, 10, 0, 0), 255, 251, 0, 0));
    EXPECT_TRUE(isColor(c * static_cast<unsigned char>(3), 88, 30, 0, 253));
    EXPECT_TRUE(isColor(c / 3.0f, 66, 3, 0, 85));
    // Truncation toward zero, also for negative products.
    EXPECT_TRUE(isColor(color(3, 1, 0, 0) * -0.5f, 255, 0, 0, 0));
    // Out-of-range products give the x86 "integer indefinite", low byte 0.
    EXPECT_TRUE(isColor(c / 0.0f, 0, 0, 0, 0));

    color d = c;
    d *= 2.0f;
    EXPECT_TRUE(isColor(d, 144, 20, 0, 254));
    EXPECT_TRUE(isColor(c, 200, 10, 0, 255)) << "the two-operand forms leave the operand alone";
}

TEST(color, memoryLayoutsAndCodes)
{
    // The layouts without alpha must yield 0 for it instead of picking up the fourth byte; the BGR
    // ones exchange the first and third byte.
    const unsigned char bytes[] = {1, 2, 3, 4};
    EXPECT_TRUE(isColor(color(bytes, color::COLOR_RGB), 1, 2, 3, 0));
    EXPECT_TRUE(isColor(color(bytes, color::COLOR_RGBA), 1, 2, 3, 4));
    EXPECT_TRUE(isColor(color(bytes, color::COLOR_BGR), 3, 2, 1, 0));
    EXPECT_TRUE(isColor(color(static_cast<const void*>(bytes), color::COLOR_BGRA), 3, 2, 1, 4));
    // Starting from 9s instead of a default colour makes a stray write to a channel visible.
    color kept(9, 9, 9, 9);
    kept.from(bytes, static_cast<color::COLOR_TYPE>(7));
    EXPECT_TRUE(isColor(kept, 9, 9, 9, 9)) << "an unknown layout changes nothing";

    const unsigned char rgb[] = {10, 20, 30};
    EXPECT_TRUE(isColor(color().fromRGB(rgb), 10, 20, 30, 0));
    // The packed form takes red from the top byte, the reverse of the little-endian word read from
    // memory further down.
    EXPECT_TRUE(isColor(color(0x11223344u), 0x11, 0x22, 0x33, 0x44));

    // In memory: red, green, blue, alpha; a little-endian word 0xAABBGGRR.
    const color c(0x11, 0x22, 0x33, 0x44);
    // Copying with memcpy inspects the object's bytes without breaking the aliasing rules.
    std::uint32_t word;
    std::memcpy(&word, &c, 4);
    EXPECT_EQ(word, 0x44332211u);
    EXPECT_EQ(c[0], 0x11);
    EXPECT_EQ(c[3], 0x44);
}

TEST(color, interpolationTruncates)
{
    // Half of 255 is 127.5, which is cut to 127. The member form below shows the same for a
    // falling channel: 255 to 0 and 0 to 255 both end at 127.
    const color a(0, 0, 0, 0), b(255, 100, 10, 255);
    color out;
    EXPECT_EQ(color::lerp(a, b, 0.0f, out), a);
    EXPECT_EQ(color::lerp(a, b, 1.0f, out), b);
    EXPECT_TRUE(isColor(color::lerp(a, b, 0.5f, out), 127, 50, 5, 127));
    EXPECT_TRUE(isColor(color(255, 0, 100, 0).lerp(color(0, 255, 0, 0), 0.5f), 127, 127, 50, 0));
}

TEST(color, ordersByRedFirst)
{
    // Red outranks the rest, so one step of red beats a full green; alpha decides between colours
    // that are equal in the other three.
    EXPECT_GT(color(1, 0, 0, 0), color(0, 255, 0, 0));
    EXPECT_LT(color(1, 2, 3, 4), color(1, 2, 3, 5));
    EXPECT_LE(color(1, 2, 3, 4), color(1, 2, 3, 4));
    EXPECT_FALSE(color(1, 2, 3, 5) <= color(1, 2, 3, 4));
    EXPECT_NE(color(1, 2, 3, 4), color(1, 2, 3, 0));
    // As signed bytes 200 would be -56 and sort below 100.
    EXPECT_GE(color(200, 0, 0, 0), color(100, 255, 255, 255)) << "channels compare unsigned";
}

TEST(color, generatedColoursSpreadHues)
{
    // n = 4: hues 0, 0.5, 0.25, 0.75.
    EXPECT_TRUE(isColor(color::generateRandomColor(4, 0, 1, 1), 255, 0, 0, 255));
    // Hue 0.5 is three sixths of the circle, cyan. Hue 0.25 is 1.5 sixths, half-way from yellow to
    // green, so its red is 127.5 cut to 127.
    EXPECT_TRUE(isColor(color::generateRandomColor(4, 1, 1, 1), 0, 255, 255, 255));
    EXPECT_TRUE(isColor(color::generateRandomColor(4, 2, 1, 1), 127, 255, 0, 255));
    EXPECT_TRUE(isColor(color::generateRandomColor(4, 3, 1, 1), 127, 0, 255, 255));
    // Zero saturation: grey at value v.
    EXPECT_TRUE(isColor(color::generateRandomColor(4, 3, 0, 0.5f), 127, 127, 127, 255));

    // The index permutation: bit reversal for n = 8, and still a permutation
    // for n = 5. Each item gets the hue sum/n of its permuted index sum.
    const auto fullHue = [](float h) {
        // An independent hue conversion at full saturation and value: k picks the sixth of the
        // circle, f rises and q falls within it. For h = 0.125, h6 is 0.75, so k = 0 and f = 0.75,
        // which gives (255, 191, 0). h must stay in 0 to below 1, since h = 1 would make k = 6 and
        // index past the table.
        const float h6 = h * 6.0f;
        const int k = static_cast<int>(std::floor(h6));
        const float f = h6 - static_cast<float>(k);
        const float q = 1.0f - f;
        const float rgb[6][3] = {{1, f, 0}, {q, 1, 0}, {0, 1, f}, {0, q, 1}, {f, 0, 1}, {1, 0, q}};
        return color(static_cast<unsigned char>(rgb[k][0] * 255.0f), static_cast<unsigned char>(rgb[k][1] * 255.0f),
            static_cast<unsigned char>(rgb[k][2] * 255.0f), 255);
    };
    // The row for n = 5 is the row for n = 8 with 5, 6 and 7 left out, which keeps it a
    // permutation.
    const struct {
        int n;
        std::vector<int> permuted;
    } permutations[] = {
        {8, {0, 4, 2, 6, 1, 5, 3, 7}},
        {5, {0, 4, 2, 1, 3}},
        {1, {0}},
    };
    // A row needs n entries, since i indexes it unchecked, and values below n, which keep the hue
    // under 1 as fullHue requires.
    for (const auto& p : permutations)
        for (int i = 0; i < p.n; ++i)
            EXPECT_EQ(color::generateRandomColor(p.n, i, 1, 1),
                fullHue(static_cast<float>(p.permuted[static_cast<std::size_t>(i)]) / static_cast<float>(p.n)))
                << "n " << p.n << " i " << i;
}

TEST(color, fixedRampBands)
{
    color out;
    // Thresholds 3, 2, 1, 0 make the bands one unit wide, so the fraction of v is the blend
    // weight: 2.5 lies half-way between yellow at 2 and red at 3, and green 127.5 is cut to 127.
    // Values beyond either end give opaque black.
    const struct {
        float v;
        color expected;
    } cases[] = {
        {4.0f, color(0, 0, 0, 255)},     // above t0
        {3.0f, color(255, 0, 0, 255)},   // t0: red
        {2.5f, color(255, 127, 0, 255)}, // halfway yellow to red
        {2.0f, color(0, 255, 0, 255)},   // t1 belongs to the green band
        {1.0f, color(0, 255, 0, 255)},   // so does t2
        {0.5f, color(0, 127, 255, 255)}, // halfway cyan to blue
        {0.0f, color(0, 255, 255, 255)}, // t3: cyan
        {-1.0f, color(0, 0, 0, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(color::colorRamp(3, 2, 1, 0, c.v, out), c.expected) << c.v;
    // The green band wins on its edges, so a zero-width cyan-blue band is
    // reached only with thresholds out of order; it then takes its first
    // colour instead of blending by 0/0.
    EXPECT_EQ(color::colorRamp(3, 2, 1, 1, 1.0f, out), color(0, 255, 0, 255));
    // Here t1 = 0 lies below t2 = 1, so v = 1 misses the green band and reaches the cyan-blue band
    // that runs from 1 to 1.
    EXPECT_EQ(color::colorRamp(0, 0, 1, 1, 1.0f, out), color(0, 255, 255, 255));
}

TEST(color, customRampClosesOnlyTheLastInterval)
{
    const color red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const color outside(0, 0, 0, 255);
    color out;
    const std::vector<float> two = {0.0f, 1.0f};
    const std::vector<color> twoColours = {red, green};
    EXPECT_EQ(color::colorCustomizeRamp(two, twoColours, 1.0f, out, outside), green);
    EXPECT_EQ(color::colorCustomizeRamp(two, twoColours, 1.0001f, out, outside), outside);
    EXPECT_EQ(color::colorCustomizeRamp(two, twoColours, -0.0001f, out, outside), outside);
    EXPECT_EQ(color::colorCustomizeRamp(two, twoColours, 0.5f, out, outside), color(127, 127, 0, 255));
    // Comparisons with NaN are false, so no interval takes it.
    EXPECT_EQ(
        color::colorCustomizeRamp(two, twoColours, std::numeric_limits<float>::quiet_NaN(), out, outside), outside);

    const std::vector<float> three = {0.0f, 1.0f, 2.0f};
    const std::vector<color> threeColours = {red, green, blue};
    EXPECT_EQ(color::colorCustomizeRamp(three, threeColours, 1.0f, out, outside), green)
        << "the first interval is half-open, the last one starts at 1";
    EXPECT_EQ(color::colorCustomizeRamp(three, threeColours, 2.0f, out, outside), blue);
    const std::vector<float> four = {0.0f, 1.0f, 2.0f, 3.0f};
    const std::vector<color> fourStops = {red, green, blue, red};
    EXPECT_EQ(color::colorCustomizeRamp(four, fourStops, 1.5f, out, outside), color(0, 127, 127, 255))
        << "a middle interval";

    // Repeated stops: the half-open interval of zero width never matches; a
    // closed last one of zero width gives its first colour, not 0/0.
    const std::vector<float> repeated = {0.0f, 1.0f, 1.0f, 1.0f};
    // For v = 1 the intervals 0 to 1 and 1 to 1 are half-open and refuse it, so the closed last
    // one answers with its first colour, blue. The call passes (1, 2, 3, 4) as fallback because
    // the last stop already has the usual fallback colour, and the two could not be told apart.
    const std::vector<color> fourColours = {red, green, blue, outside};
    EXPECT_EQ(color::colorCustomizeRamp(repeated, fourColours, 1.0f, out, color(1, 2, 3, 4)), blue);

    // Too few stops or colours: outside.
    EXPECT_EQ(color::colorCustomizeRamp(std::vector<float>{0.0f}, twoColours, 0.0f, out, outside), outside);
    // Three stops need three colours: the call is refused even though 0.5 lies between two stops
    // that have theirs.
    EXPECT_EQ(color::colorCustomizeRamp(three, twoColours, 0.5f, out, outside), outside);
}

TEST(color, xmlFormUsesTheCallersNamesAndLowBytes)
{
    using namespace VYR::IO::XML;
    xmlDocument doc;
    // The temporary element dies at the end of this statement, so the test continues with the
    // pointer that connect returns.
    xmlElement* root = xmlElement("ROOT").connect(&doc, true);
    ASSERT_TRUE(color(1, 2, 3, 4).saveToXML(root, "COLOR", "Red", "Green", "Blue", "Alpha"));
    EXPECT_FALSE(color().saveToXML(nullptr, "COLOR", "Red", "Green", "Blue", "Alpha"));
    const auto* e = static_cast<const xmlElement*>(root->findNode("COLOR"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(doc.writeTo(), "<ROOT><COLOR Alpha=\"4\" Blue=\"3\" Green=\"2\" Red=\"1\" /></ROOT>");

    color c;
    EXPECT_TRUE(c.openFromXML(*e, "Red", "Green", "Blue", "Alpha"));
    EXPECT_EQ(c, color(1, 2, 3, 4));

    // 300 = 256 + 44 is stored as 44 and -1 as 255; the text 7 parses and x does not. One failed
    // channel makes the call return false, yet the readable ones are still stored.
    xmlElement odd("C");
    odd.setAttribute("r", 300);
    odd.setAttribute("g", -1);
    odd.setAttribute("b", "7");
    odd.setAttribute("a", "x");
    color d(9, 9, 9, 9);
    EXPECT_FALSE(d.openFromXML(odd, "r", "g", "b", "a")) << "alpha does not read as an integer";
    EXPECT_EQ(d, color(44, 255, 7, 9)) << "low 8 bits; the failed channel keeps its value";
    EXPECT_FALSE(d.openFromXML(odd, "r", "g", "b", "missing"));
}

TEST(color, toPointsScaleByOne255th)
{
    const color c(255, 0, 51, 102);
    const auto p = c.toPoint4f();
    // The exact comparisons rely on multiplying by this rounded reciprocal; dividing by 255 can
    // differ in the last bit.
    const float k = 1.0f / 255.0f;
    EXPECT_EQ(p.x, 255 * k);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 51 * k);
    EXPECT_EQ(p.w, 102 * k);
    const auto q = c.toPoint3f();
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.z, p.z);
}

TEST(color, aColourFieldNotifiesItsFollowers)
{
    VYR::SYSTEM::field<color> master;
    VYR::SYSTEM::field<color> follower;
    EXPECT_EQ(master.cV(), color()) << "a new colour field holds transparent black";
    ASSERT_NE(follower.connect(&master, true), nullptr);
    master = color(1, 2, 3, 4);
    EXPECT_EQ(follower.cV(), color(1, 2, 3, 4));
    EXPECT_EQ(static_cast<color>(follower), color(1, 2, 3, 4));
}

// A computed colour: an engine whose computation copies its input "IN".
struct colorEngineOwner {
    void compute(VYR::SYSTEM::engine<color>* e)
    {
        // The cast is unchecked, so the entry named IN has to be a field<color>.
        e->V() = static_cast<VYR::SYSTEM::field<color>*>(e->getEntry("IN"))->cV();
    }
};

TEST(color, aColourEngineComputesFromItsInput)
{
    // The delegate holds the addresses of owner and e, and e is linked to input. Declaring e last
    // destroys it first, while the other two still exist.
    colorEngineOwner owner;
    VYR::SYSTEM::field<color> input;
    VYR::SYSTEM::engine<color> e;
    EXPECT_EQ(e.cV(), color());
    e.computeDelegate = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
        VYR::SYSTEM::delegate1::fromMethod<&colorEngineOwner::compute>(&owner, &e));
    ASSERT_TRUE(e.addEntry("IN", &input));
    // Nothing calls compute explicitly: the assignment and the read after it must be enough to
    // bring the new input through.
    input = color(5, 6, 7, 8);
    EXPECT_EQ(e.cV(), color(5, 6, 7, 8));
}
