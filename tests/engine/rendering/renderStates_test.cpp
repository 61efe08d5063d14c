/*
 * Checks which values render states start with, how they pass them on through constructors, clone,
 * copy, set and XML, and what reaches a renderer once they are put in force. The plain state,
 * material and light tests work on bare objects and compare fields with written-out numbers. The
 * viewport and texture tests go through a renderingContext, whose state stack passes states to a
 * recordingRenderer that notes requests as text, such as "viewport 0 152 1280 720". Timing matters
 * there: a clipping state is cut to the viewport the renderer holds at the push, and the
 * recorder's last texture changes again when the state is restored, so values are set before and
 * read during the right call.
 */
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/viewportStates.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>
#include <utility>

namespace {

using namespace VYR::RENDERING;
using namespace VYR::RENDERING::RENDERSTATE;
using testing_support::recordingRenderer;
using VYR::CORE::color;
using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;

// Counts the notifications of one field.
struct counter {
    int count = 0;
    void touched() { ++count; }
    // The delegate is bound to this object's address, so a counter has to stay in place for as
    // long as the watched field can still change. One counter may watch several fields, but they
    // would then share a single total.
    template <class F> void watch(F& f)
    {
        f.registerEventOnChangeValue(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&counter::touched>(this)));
    }
};

TEST(simpleStates, defaultsAndValueConstructors)
{
    const alphastate alpha;
    EXPECT_FALSE(alpha.enabled);
    // The plain number pins the stored value itself, so renumbering the constants shows here even
    // where the names in the code stay the same.
    EXPECT_EQ(alpha.alphaFunc, 7);
    const blendstate blend;
    EXPECT_EQ(blend.srcBlend, 4);
    EXPECT_EQ(blend.dstBlend, 5);
    const cullstate cull;
    EXPECT_FALSE(cull.enabled);
    EXPECT_EQ(cull.frontFace, 0);
    EXPECT_TRUE(colorbufferstate().colorWrite);
    EXPECT_EQ(pointSizestate().pointSize, 1.0f);
    EXPECT_EQ(pointSizestate(4.5f).pointSize, 4.5f);
    EXPECT_EQ(wireframestate().fillMode, 0);

    // ALPHA_FUNC 2 is equal while DEPTH_FUNC 2 is less or equal.
    EXPECT_EQ(alphastate::EQUAL, 2);
    EXPECT_EQ(alphastate::LEQUAL, 3);
    // LEQUAL and EQUAL trade places between the two types, so a number taken from an alphaFunc and
    // put into a depthFunc selects a different comparison.
    EXPECT_EQ(zbufferstate::LEQUAL, 2);
    EXPECT_EQ(zbufferstate::EQUAL, 3);

    const zbufferstate depth;
    EXPECT_TRUE(depth.enabled);
    EXPECT_EQ(depth.depthFunc, zbufferstate::LEQUAL);
    EXPECT_TRUE(depth.depthWrite);
    EXPECT_FALSE(depth.clearOnApply);
    EXPECT_EQ(depth.depthNear, 0.0f);
    EXPECT_EQ(depth.depthFar, 1.0f);
    // The arguments are enabled, depthFunc, depthWrite and clearOnApply. There is no argument for
    // the depth range, so near and far have to come out as 0 and 1 just as in the default state.
    const zbufferstate built(true, zbufferstate::LEQUAL, false, false);
    EXPECT_FALSE(built.depthWrite);
    EXPECT_EQ(built.depthNear, 0.0f);
    EXPECT_EQ(built.depthFar, 1.0f);

    const fogState fog;
    EXPECT_FALSE(fog.enabled);
    EXPECT_EQ(fog.fogMode, fogState::LINEAR);
    EXPECT_EQ(fog.fogColor, color(100, 100, 100, 255));
    EXPECT_EQ(fog.fogStart, 0.0f);
    EXPECT_EQ(fog.fogEnd, 1.0f);
    EXPECT_FLOAT_EQ(fog.fogDensity, 0.35f);

    const clipPlanestate plane;
    EXPECT_FALSE(plane.enabled);
    EXPECT_EQ(plane.plane, 0);
    EXPECT_EQ(plane.d, 0.0f);
    // The plane a x + b y + c z + d = 0 keeps its coefficients in order.
    const clipPlanestate coefficients(true, clipPlanestate::PLANE2, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ((std::vector<float>{coefficients.a, coefficients.b, coefficients.c, coefficients.d}),
        (std::vector<float>{1, 2, 3, 4}));
}

// clone is checked against a target holding defaults, then set is checked for two things: it
// leaves fields it has no argument for, and it notifies once per call even when the value stays
// equal.
TEST(simpleStates, cloneCopiesEverySettingAndSetNotifiesEvenWithoutChange)
{
    // Density comes before start and end in the argument list: 0.5 is fogDensity, 2 is fogStart
    // and 9 is fogEnd. All three are floats, so the compiler accepts them in a wrong order without
    // a word.
    const fogState source(true, fogState::NICEST, fogState::EXP2, color(1, 2, 3, 4), 0.5f, 2.0f, 9.0f);
    fogState target;
    source.clone(&target);
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.fogType, fogState::NICEST);
    EXPECT_EQ(target.fogMode, fogState::EXP2);
    EXPECT_EQ(target.fogColor, color(1, 2, 3, 4));
    EXPECT_EQ(target.fogDensity, 0.5f);
    EXPECT_EQ(target.fogStart, 2.0f);
    EXPECT_EQ(target.fogEnd, 9.0f);

    // Only depthNear is moved from its default of 0, so the 0.25 found in the copy can have come
    // from nowhere but clone.
    zbufferstate ranged;
    ranged.depthNear = 0.25f;
    zbufferstate copy;
    ranged.clone(&copy);
    EXPECT_EQ(copy.depthNear, 0.25f);
    copy.set(true, zbufferstate::LESS, true, false);
    EXPECT_EQ(copy.depthNear, 0.25f); // set leaves the range alone

    cullstate cull;
    counter heard;
    heard.watch(cull.enabled);
    // enabled is already false, and both calls write false again, yet the counter reaches 2. A
    // listener therefore cannot take a notification as proof that the value differs. frontFace is
    // written by the same calls but is not watched, so it adds nothing to the count.
    cull.set(false, cullstate::CCW);
    cull.set(false, cullstate::CCW);
    EXPECT_EQ(heard.count, 2);
}

// The value constructor, clone and copy each carry every setting, with
// values unlike each other and unlike the defaults so that a swapped or
// dropped one shows; the renderer's copy of a state is made by clone.
TEST(simpleStates, valueConstructorCloneAndCopyKeepEachSettingInItsPlace)
{
    // Builds the other three objects from one state and runs the same checks on all four, the
    // original included, so that a fault in the value constructor shows separately from one in
    // clone, copy or assignment. The state type needs a default constructor, as two of the objects
    // start out empty.
    auto same = [](const auto& made, auto expect) {
        using state = std::decay_t<decltype(made)>;
        // cloned and assigned hold defaults at this point. A setting that clone or assignment
        // leaves out keeps its default and fails the check that follows.
        state cloned, copied(made), assigned;
        made.clone(&cloned);
        assigned = made;
        // The list holds pointers because a list of states would copy each of them once more, and
        // the checks would then look at copies of the objects under test.
        for (const state* s : std::initializer_list<const state*>{&made, &cloned, &copied, &assigned})
            expect(*s);
    };
    same(alphastate(true, alphastate::GREATER, 0.25f), [](const alphastate& s) {
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.alphaFunc, alphastate::GREATER);
        EXPECT_EQ(s.alphaRef, 0.25f);
    });
    // Source and destination factors are both ints in the state, so each is given its own
    // constant; exchanging them would fail both checks.
    same(blendstate(true, blendstate::SRC_DST_COLOR, blendstate::DST_ONE_MINUS_SRC_COLOR), [](const blendstate& s) {
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.srcBlend, blendstate::SRC_DST_COLOR);
        EXPECT_EQ(s.dstBlend, blendstate::DST_ONE_MINUS_SRC_COLOR);
    });
    same(cullstate(true, cullstate::CW), [](const cullstate& s) {
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.frontFace, cullstate::CW);
    });
    same(colorbufferstate(false), [](const colorbufferstate& s) { EXPECT_FALSE(s.colorWrite); });
    same(wireframestate(wireframestate::POINTS),
        [](const wireframestate& s) { EXPECT_EQ(s.fillMode, wireframestate::POINTS); });
    same(pointSizestate(3.5f), [](const pointSizestate& s) { EXPECT_EQ(s.pointSize, 3.5f); });
    same(clipPlanestate(true, clipPlanestate::PLANE4, 1.0f, 2.0f, 3.0f, 4.0f), [](const clipPlanestate& s) {
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.plane, clipPlanestate::PLANE4);
        EXPECT_EQ((std::vector<float>{s.a, s.b, s.c, s.d}), (std::vector<float>{1, 2, 3, 4}));
    });
    // The range has no constructor argument, so it is written field by field before the copies are
    // made. 0.25 and 0.75 differ from the defaults 0 and 1 and from each other, which shows a lost
    // range as well as an exchanged one.
    zbufferstate depth(false, zbufferstate::GEQUAL, false, true);
    depth.depthNear = 0.25f;
    depth.depthFar = 0.75f;
    same(depth, [](const zbufferstate& s) {
        EXPECT_FALSE(s.enabled);
        EXPECT_EQ(s.depthFunc, zbufferstate::GEQUAL);
        EXPECT_FALSE(s.depthWrite);
        EXPECT_TRUE(s.clearOnApply);
        EXPECT_EQ(s.depthNear, 0.25f);
        EXPECT_EQ(s.depthFar, 0.75f);
    });
    same(fogState(true, fogState::NICEST, fogState::EXP, color(1, 2, 3, 4), 0.5f, 2.0f, 9.0f), [](const fogState& s) {
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.fogType, fogState::NICEST);
        EXPECT_EQ(s.fogMode, fogState::EXP);
        EXPECT_EQ(s.fogColor, color(1, 2, 3, 4));
        EXPECT_EQ((std::vector<float>{s.fogDensity, s.fogStart, s.fogEnd}), (std::vector<float>{0.5f, 2.0f, 9.0f}));
    });
}

// Starts from the default colours, applies presets to one side or both, and ends with numbers that
// name no preset.
TEST(materialstate, defaultsAndPresets)
{
    materialstate m;
    EXPECT_EQ(m.frontEmissive.cV(), color(10, 10, 10, 10));
    EXPECT_EQ(m.frontAmbient.cV(), color(50, 50, 50, 50));
    EXPECT_EQ(m.backDiffuse.cV(), color(150, 150, 150, 255));
    EXPECT_EQ(m.backSpecular.cV(), color(255, 255, 255, 255));

    m.setFrontMaterialType(materialstate::EMERALD);
    // A preset writes all four channels of the emissive colour, taking it from 10, 10, 10, 10 to
    // zero with alpha 0, while the ambient, diffuse and specular colours get alpha 255.
    EXPECT_EQ(m.frontEmissive.cV(), color(0, 0, 0, 0));
    EXPECT_EQ(m.frontAmbient.cV(), color(5, 44, 5, 255));
    EXPECT_EQ(m.frontDiffuse.cV(), color(19, 156, 19, 255));
    EXPECT_EQ(m.frontSpecular.cV(), color(161, 185, 161, 255));
    // Shininess is a fraction of 128: 0.6 × 128 = 76.8 here, and 0.4 × 128 = 51.2 for silver
    // further down.
    EXPECT_FLOAT_EQ(m.frontShininess, 76.8f);
    EXPECT_EQ(m.backAmbient.cV(), color(50, 50, 50, 50)); // the back stays

    materialstate silver;
    silver.setFrontAndBackMaterialType(materialstate::SILVER);
    // The loops run over pointers to the fields, so the front and back of one material are held to
    // the same number and neither side can be left at its default.
    for (auto* side : {&silver.frontAmbient, &silver.backAmbient})
        EXPECT_EQ(side->cV(), color(49, 49, 49, 255));
    for (auto* side : {&silver.frontDiffuse, &silver.backDiffuse, &silver.frontSpecular, &silver.backSpecular})
        EXPECT_EQ(side->cV(), color(129, 129, 129, 255));
    EXPECT_EQ(silver.backEmissive.cV(), color(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(silver.backShininess, 51.2f);

    materialstate plastic;
    plastic.setFrontMaterialType(materialstate::RED_PLASTIC);
    EXPECT_EQ(plastic.frontDiffuse.cV().r, 127); // 0.5 × 255 truncated

    // A preset outside the table changes nothing.
    materialstate untouched;
    // The table has 24 rows, numbered 0 to 23, so 24 is the first number past its end and -1 the
    // first below it. Both bounds have to be tested before a row is read. The casts are needed
    // because no enumerator has these values.
    untouched.setFrontAndBackMaterialType(static_cast<materialstate::MATERIAL_TYPE>(24));
    untouched.setFrontMaterialType(static_cast<materialstate::MATERIAL_TYPE>(-1));
    EXPECT_EQ(untouched.frontAmbient.cV(), color(50, 50, 50, 50));
}

// Each preset's highlight has the tint its name gives it: grey for the
// neutral ones, and the two channels a colour leaves out equal.
TEST(materialstate, presetHighlightsKeepTheirTint)
{
    // Each name says which channels must be equal, not which are bright.
    enum tint { grey, redAndGreen, greenAndBlue, redAndBlue };
    // Obsidian, turquoise, brass, bronze, copper and gold are not listed; their highlights are
    // checked by number in the table test that follows. A new preset with a plain tint can be
    // added here as one more pair.
    const std::pair<materialstate::MATERIAL_TYPE, tint> cases[]
        = {{materialstate::JADE, grey}, {materialstate::PEARL, grey}, {materialstate::CHROME, grey},
            {materialstate::SILVER, grey}, {materialstate::BLACK_PLASTIC, grey}, {materialstate::CYAN_PLASTIC, grey},
            {materialstate::WHITE_PLASTIC, grey}, {materialstate::BLACK_RUBBER, grey},
            {materialstate::WHITE_RUBBER, grey}, {materialstate::YELLOW_PLASTIC, redAndGreen},
            {materialstate::YELLOW_RUBBER, redAndGreen}, {materialstate::RUBY, greenAndBlue},
            {materialstate::RED_PLASTIC, greenAndBlue}, {materialstate::RED_RUBBER, greenAndBlue},
            {materialstate::CYAN_RUBBER, greenAndBlue}, {materialstate::EMERALD, redAndBlue},
            {materialstate::GREEN_PLASTIC, redAndBlue}, {materialstate::GREEN_RUBBER, redAndBlue}};
    for (const auto& [type, kind] : cases) {
        materialstate m;
        m.setFrontMaterialType(type);
        const color s = m.frontSpecular.cV();
        // Adds the preset's number to a failure message, since the same few checks run for each
        // pair.
        SCOPED_TRACE(type);
        switch (kind) {
        case grey:
            EXPECT_TRUE(s.r == s.g && s.g == s.b);
            break;
        case redAndGreen:
            EXPECT_EQ(s.r, s.g);
            break;
        // This holds for reds and for cyan alike: ruby's highlight is 185, 159, 159 and cyan
        // rubber's is 10, 178, 178. Equal green and blue is the whole condition, so the check does
        // not tell the two directions apart.
        case greenAndBlue:
            EXPECT_EQ(s.g, s.b);
            break;
        case redAndBlue:
            EXPECT_EQ(s.r, s.b);
            break;
        }
    }
}

// Every preset against the published OpenGL material table: fractions of
// 255 truncated, shininess a fraction of 128, in the order of the enum.
TEST(materialstate, presetsFollowThePublishedTable)
{
    // A row has no alpha, because the three colours it lists all get 255, and no emissive colour.
    // One row serves both sides of a material.
    struct preset {
        int ambient[3], diffuse[3], specular[3];
        float shininess;
    };
    const preset table[] = {
        {{5, 44, 5}, {19, 156, 19}, {161, 185, 161}, 76.8000f},     // emerald
        {{34, 56, 40}, {137, 226, 160}, {80, 80, 80}, 12.8000f},    // jade
        {{13, 12, 16}, {46, 43, 57}, {84, 83, 88}, 38.4000f},       // obsidian
        {{63, 52, 52}, {255, 211, 211}, {75, 75, 75}, 11.2640f},    // pearl
        {{44, 2, 2}, {156, 10, 10}, {185, 159, 159}, 76.8000f},     // ruby
        {{25, 47, 44}, {100, 189, 176}, {75, 78, 78}, 12.8000f},    // turquoise
        {{84, 56, 7}, {198, 144, 28}, {253, 239, 205}, 27.8974f},   // brass
        {{54, 32, 13}, {182, 109, 46}, {100, 69, 42}, 25.6000f},    // bronze
        {{63, 63, 63}, {102, 102, 102}, {197, 197, 197}, 76.8000f}, // chrome
        {{48, 18, 5}, {179, 68, 21}, {65, 35, 21}, 12.8000f},       // copper
        {{63, 50, 18}, {191, 154, 57}, {160, 141, 93}, 51.2000f},   // gold
        {{49, 49, 49}, {129, 129, 129}, {129, 129, 129}, 51.2000f}, // silver
        {{0, 0, 0}, {2, 2, 2}, {127, 127, 127}, 32.0000f},          // blackPlastic
        {{0, 25, 15}, {0, 129, 129}, {127, 127, 127}, 32.0000f},    // cyanPlastic
        {{0, 0, 0}, {25, 89, 25}, {114, 140, 114}, 32.0000f},       // greenPlastic
        {{0, 0, 0}, {127, 0, 0}, {178, 153, 153}, 32.0000f},        // redPlastic
        {{0, 0, 0}, {140, 140, 140}, {178, 178, 178}, 32.0000f},    // whitePlastic
        {{0, 0, 0}, {127, 127, 0}, {153, 153, 127}, 32.0000f},      // yellowPlastic
        {{5, 5, 5}, {2, 2, 2}, {102, 102, 102}, 10.0000f},          // blackRubber
        {{0, 12, 12}, {102, 127, 127}, {10, 178, 178}, 10.0000f},   // cyanRubber
        {{0, 12, 0}, {102, 127, 102}, {10, 178, 10}, 10.0000f},     // greenRubber
        {{12, 0, 0}, {127, 102, 102}, {178, 10, 10}, 10.0000f},     // redRubber
        {{12, 12, 12}, {127, 127, 127}, {178, 178, 178}, 10.0000f}, // whiteRubber
        {{12, 12, 0}, {127, 127, 102}, {178, 178, 10}, 10.0000f},   // yellowRubber
    };
    // The loop uses the preset's number as row index, so a preset added without a row would read
    // past the table. This stops the build instead. It compares counts alone; rows in a wrong
    // order are found by the values.
    static_assert(std::size(table) == materialstate::MATERIAL_TYPE_COUNT);
    for (int type = 0; type < materialstate::MATERIAL_TYPE_COUNT; ++type) {
        SCOPED_TRACE(type);
        const preset& p = table[type];
        materialstate m;
        m.setFrontAndBackMaterialType(static_cast<materialstate::MATERIAL_TYPE>(type));
        // Taking the array by reference keeps its length of three in the type, so an array of
        // another size does not compile.
        const auto rgb = [](const int(&c)[3]) { return color(c[0], c[1], c[2], 255); };
        EXPECT_EQ(m.frontAmbient.cV(), rgb(p.ambient));
        EXPECT_EQ(m.frontDiffuse.cV(), rgb(p.diffuse));
        EXPECT_EQ(m.frontSpecular.cV(), rgb(p.specular));
        // The rows give shininess to four decimals, as in 27.8974 for brass, so the comparison
        // allows a difference of that size. Colours are whole numbers and must match exactly.
        EXPECT_NEAR(m.frontShininess, p.shininess, 1e-4f);
        EXPECT_EQ(m.backDiffuse.cV(), rgb(p.diffuse));
        EXPECT_NEAR(m.backShininess, p.shininess, 1e-4f);
    }
}

// The first half compares the written text as a whole, the second reads an element that holds one
// usable colour and two lookalikes.
TEST(materialstate, writesTheGoldenElementAndReadsOnlyWhatIsThere)
{
    xmlDocument doc;
    const materialstate m;
    ASSERT_TRUE(m.saveToXML(&doc, "MATERIAL"));
    // Attributes come out in alphabetical order, so Alpha precedes Red and BackShininess precedes
    // FrontShininess, while child elements keep the order in which they are written, front before
    // back. The comparison is on the exact text: a change in spacing, or in how a shininess of
    // zero is printed, fails it too.
    EXPECT_EQ(doc.writeTo(),
        "<MATERIAL BackShininess=\"0\" FrontShininess=\"0\">"
        "<FrontEmissive Alpha=\"10\" Blue=\"10\" Green=\"10\" Red=\"10\" />"
        "<FrontAmbient Alpha=\"50\" Blue=\"50\" Green=\"50\" Red=\"50\" />"
        "<FrontDiffuse Alpha=\"255\" Blue=\"150\" Green=\"150\" Red=\"150\" />"
        "<FrontSpecular Alpha=\"255\" Blue=\"255\" Green=\"255\" Red=\"255\" />"
        "<BackEmissive Alpha=\"10\" Blue=\"10\" Green=\"10\" Red=\"10\" />"
        "<BackAmbient Alpha=\"50\" Blue=\"50\" Green=\"50\" Red=\"50\" />"
        "<BackDiffuse Alpha=\"255\" Blue=\"150\" Green=\"150\" Red=\"150\" />"
        "<BackSpecular Alpha=\"255\" Blue=\"255\" Green=\"255\" Red=\"255\" />"
        "</MATERIAL>");

    xmlDocument in;
    // Child names must match whole and in case. "frontambient" differs in case and "FrontAmbientX"
    // is longer, so neither may reach frontAmbient; their 9s would show up there if one did.
    ASSERT_TRUE(in.readFrom("<M><BackSpecular Red=\"1\" Green=\"2\" Blue=\"3\" Alpha=\"4\"/>"
                            "<frontambient Red=\"9\" Green=\"9\" Blue=\"9\" Alpha=\"9\"/>"
                            "<FrontAmbientX Red=\"9\" Green=\"9\" Blue=\"9\" Alpha=\"9\"/></M>"));
    // The root is handed out through a more general type. The cast gives null for an empty
    // document or for a first node that is no element, and the assertion ends the test before the
    // pointer is used.
    auto* element = dynamic_cast<xmlElement*>(in.getFrontSlave());
    ASSERT_NE(element, nullptr);
    materialstate read;
    // The default is 0, so 12 tells a shininess that was kept from one that was reset because its
    // attribute is absent.
    read.frontShininess = 12.0f;
    counter heard;
    heard.watch(read.backSpecular);
    // True although seven of the eight colours and both shininess attributes are absent: a missing
    // part keeps its value and does not make the reading fail.
    EXPECT_TRUE(read.openFromXML(*element));
    EXPECT_EQ(read.backSpecular.cV(), color(1, 2, 3, 4));
    EXPECT_EQ(heard.count, 0); // colours read from XML do not notify
    EXPECT_EQ(read.frontAmbient.cV(), color(50, 50, 50, 50));
    EXPECT_EQ(read.frontShininess, 12.0f);
}

// Checks a light's defaults, then the long constructor, then the defaults of the two related
// states.
TEST(lightstate, defaultsAndChannel)
{
    const lightstate light;
    EXPECT_FALSE(light.enabled);
    EXPECT_EQ(light.lightType, lightstate::DIRECTIONAL);
    EXPECT_EQ(light.direction, VYR::MATH::point3<float>(0, 0, 1));
    EXPECT_EQ(light.ambient, color(150, 150, 150, 255));
    EXPECT_EQ(light.diffuse, color(200, 200, 200, 255));
    EXPECT_EQ(light.specular, color(0, 0, 0, 255));
    EXPECT_EQ(light.spotCutoff, 180.0f);
    EXPECT_EQ(light.constantAttenuation, 1.0f);
    EXPECT_EQ(light.positionMatrix.cV(), VYR::MATH::matrix4<float>::IDENTITY());
    // The default matrix is the identity, so a translation shows whether the constructor stored
    // what it was given.
    const auto shifted = VYR::MATH::matrix4<float>::getTranslate(1, 2, 3);
    // The order is number, type, enabled, ambient, diffuse, specular, direction, position,
    // exponent, cutoff, the constant, linear and quadratic attenuation, position matrix, direction
    // matrix and view flag. Direction stands before position and both are points, so exchanging
    // them compiles; (0, -1, 0) and (4, 5, 6) tell them apart.
    const lightstate spot(3, lightstate::POSITIONAL, true, color(1, 2, 3, 4), color(5, 6, 7, 8), color(9, 10, 11, 12),
        VYR::MATH::point3<float>(0, -1, 0), VYR::MATH::point3<float>(4, 5, 6), 8.0f, 30.0f, 2.0f, 0.5f, 0.25f, shifted,
        shifted, true);
    EXPECT_EQ(spot.lightSource, 3u);
    EXPECT_EQ(spot.lightType, lightstate::POSITIONAL);
    EXPECT_EQ((std::vector<color>{spot.ambient, spot.diffuse, spot.specular}),
        (std::vector<color>{color(1, 2, 3, 4), color(5, 6, 7, 8), color(9, 10, 11, 12)}));
    EXPECT_EQ(spot.direction, VYR::MATH::point3<float>(0, -1, 0));
    EXPECT_EQ(spot.position, VYR::MATH::point3<float>(4, 5, 6));
    EXPECT_EQ((std::vector<float>{spot.spotExponent, spot.spotCutoff, spot.constantAttenuation, spot.linearAttenuation,
                  spot.quadraticAttenuation}),
        (std::vector<float>{8, 30, 2, 0.5f, 0.25f}));
    EXPECT_EQ(spot.positionMatrix.cV(), shifted);
    EXPECT_EQ(spot.directionMatrix.cV(), shifted);
    EXPECT_TRUE(spot.viewFlag);

    const colorMaterialstate material;
    EXPECT_EQ(material.colorMaterial, colorMaterialstate::AMBIENT_AND_DIFFUSE);
    EXPECT_EQ(material.faceMaterial, colorMaterialstate::FRONT_AND_BACK);
    // lightingstate starts enabled while a lightstate starts disabled, so a default scene state
    // does not switch on a light by itself.
    EXPECT_TRUE(lightingstate().enabled);
    EXPECT_FALSE(lightingstate().twoSided);
}

// Follows rectangles from the requested numbers to the computed ones and to the text the renderer
// records, first for 16:9 bands, then for clipping, then for scissors.
TEST(viewportstate, bandsClippingAndClamps)
{
    recordingRenderer r;
    renderingContext context(&r, nullptr);
    // Pushes a state and takes it off again, so each check starts from the same stack depth. The
    // result is the push's answer whether the state was sent. The checks on calls.back() count on
    // the pop adding no call of its own.
    auto push = [&](auto& state, int channel) {
        const bool sent = context.getRenderStateStack()->pushState(channel, &state, true);
        context.getRenderStateStack()->popState(channel, false);
        return sent;
    };

    // 1280 × 9 / 16 = 720 rows are used, and the 1024 - 720 = 304 left over are split evenly,
    // which puts the band at y = 152.
    viewportstate band(0, 0, 1280, 1024, false, viewportstate::VIEWPORT_16_9);
    EXPECT_TRUE(push(band, renderstate::RS_VIEWPORT));
    EXPECT_EQ(r.calls.back(), "viewport 0 152 1280 720");
    // 1000 × 9 / 16 = 562.5 becomes 563. One row of the 564 remains, too little to shift the band,
    // so computedY stays 0.
    viewportstate narrow(0, 0, 1000, 564, false, viewportstate::VIEWPORT_16_9);
    push(narrow, renderstate::RS_VIEWPORT);
    EXPECT_EQ(narrow.computedHeight, 563);
    EXPECT_EQ(narrow.computedY, 0);

    struct clipCase {
        int x, y;
        bool sent;
        const char* expected;
    };
    // The current viewport spans 100 to 300 on both axes and each request is 200 wide and high.
    // From x = 50 it spans 50 to 250 and is cut to 100 to 250, width 150; from y = 150 it spans
    // 150 to 350 and is cut to height 150. At x = 300 nothing is left but it is still sent with
    // width 0, while 301 lies past the edge and is refused.
    const clipCase cases[] = {
        {50, 150, true, "viewport 100 150 150 150"}, {301, 150, false, nullptr},
        {300, 150, true, "viewport 300 150 0 150"},
        {-300, 150, true, "viewport 100 150 0 150"}, // wholly left: width clamped to 0
    };
    for (const auto& c : cases) {
        // Set anew for each case, so that a rectangle sent by an earlier case cannot be the one
        // this case is clipped to.
        r.viewport.set(100, 100, 200, 200, false, viewportstate::VIEWPORT_FREE);
        r.calls.clear();
        viewportstate clipping(c.x, c.y, 200, 200, true, viewportstate::VIEWPORT_FREE);
        EXPECT_EQ(push(clipping, renderstate::RS_VIEWPORT), c.sent) << c.x;
        // expected is null for a refused case and must not be compared with a string, so that
        // branch checks that no call was made at all.
        if (c.sent)
            EXPECT_EQ(r.calls.back(), c.expected);
        else
            EXPECT_TRUE(r.calls.empty());
    }

    // An assigned copy clips to the current viewport as its original does.
    r.viewport.set(100, 100, 200, 200, false, viewportstate::VIEWPORT_FREE);
    viewportstate assigned;
    assigned = viewportstate(50, 150, 200, 200, true, viewportstate::VIEWPORT_FREE);
    EXPECT_TRUE(push(assigned, renderstate::RS_VIEWPORT));
    EXPECT_EQ(r.calls.back(), "viewport 100 150 150 150");

    // Reaching past the window's lower left corner: cut there, the far
    // edges stay at 90.
    scissorstate negative(-10, -10, 100, 100, true, false);
    EXPECT_TRUE(push(negative, renderstate::RS_SCISSOR));
    EXPECT_EQ(r.calls.back(), "scissor 0 0 90 90");
    scissorstate beyond(-20, 0, 10, 10, true, false);
    r.calls.clear();
    // The rectangle spans -20 to -10 and ends left of the window. Unlike a viewport lying wholly
    // to the left, it is not sent with width 0 but refused.
    EXPECT_FALSE(push(beyond, renderstate::RS_SCISSOR));
    EXPECT_TRUE(r.calls.empty());
    scissorstate thin(0, 0, -1, 10, true, false);
    r.calls.clear();
    // A negative width is raised to 0 in the computed field, and the empty scissor is then refused
    // as well.
    EXPECT_FALSE(push(thin, renderstate::RS_SCISSOR));
    EXPECT_EQ(thin.computedWidth, 0);
    EXPECT_TRUE(r.calls.empty());

    EXPECT_FLOAT_EQ(viewportstate().getAspectRatio(), 1.3333334f);
    viewportstate indexed(1, 2, 3, 4, false, viewportstate::VIEWPORT_FREE);
    indexed.computedY = 7;
    // Comparing addresses shows that the index operator gives a reference to the field and not a
    // copy, so writing through it changes the state.
    EXPECT_EQ(&indexed[5], &indexed.computedY);
    EXPECT_EQ(indexed[5], 7);
    VYR::MATH::point4<int> requested;
    // negative was pushed above and computed as 0, 0, 90, 90, but toPoint4i still gives the
    // rectangle that was asked for.
    negative.toPoint4i(requested);
    EXPECT_EQ(requested, VYR::MATH::point4<int>(-10, -10, 100, 100));
}

TEST(renderTargetInstance, setTakesXWidthYHeightAndTheLinkedStatesFollow)
{
    INSTANCING::renderTargetInstance target;
    EXPECT_FALSE(target.clearColorBuffer);
    EXPECT_FALSE(target.clearDepthBuffer);
    EXPECT_FALSE(target.clearStencilBuffer);
    EXPECT_EQ(target.width, 320);
    EXPECT_EQ(target.height, 300);
    EXPECT_EQ(target.clearColor.cV(), color(150, 150, 150, 0));
    EXPECT_TRUE(target.scissor.enabled);

    // Width comes second and y third: 10, 200, 20, 100 means x = 10, width = 200, y = 20, height =
    // 100. Passing x, y, width, height in the usual order compiles and gives a different
    // rectangle.
    target.set(0, "", 10, 200, 20, 100, color(1, 2, 3, 4), 1.0f, 0, true, true, false, true, true);
    EXPECT_EQ(target.x, 10);
    EXPECT_EQ(target.y, 20);
    EXPECT_EQ(target.width, 200);
    EXPECT_EQ(target.height, 100);
    for (auto* requested : {&target.viewport[0], &target.scissor[0]})
        EXPECT_EQ(*requested, 10);
    EXPECT_EQ(target.viewport.y, 20);
    EXPECT_EQ(target.viewport.width, 200);
    EXPECT_EQ(target.scissor.height, 100);

    INSTANCING::renderTargetInstance copy(target);
    EXPECT_EQ(copy.viewport.width, 200);
    // The viewport and scissor follow the fields of the instance they belong to. A copy must link
    // its own pair anew; links taken over unchanged would leave copy.viewport at 200 here or tie
    // it to the original.
    copy.width = 50;
    EXPECT_EQ(copy.viewport.width, 50);
    EXPECT_EQ(target.viewport.width, 200);
}

TEST(textureInstance, aUnitOneInstanceUsesChannel41AndRestoresTheUnit)
{
    recordingRenderer r;
    renderingContext context(&r, nullptr);
    INSTANCING::textureInstance t(nullptr);
    using TI = INSTANCING::textureInstance;
    // After the two combine functions come three colour sources, three alpha sources, three colour
    // operands, three alpha operands and the two scales. The eight empty braces stand for the
    // operands and scales and give zero.
    t.set(true, 1, "", TI::MODULATE, TI::REPEAT, TI::REPEAT, color(), TI::CF_REPLACE, TI::CF_REPLACE,
        TI::SRC_PRIMARY_COLOR, TI::SRC_CONSTANT, TI::SRC_PREVIOUS, TI::SRC_PREVIOUS, TI::SRC_CONSTANT,
        TI::SRC_PRIMARY_COLOR, {}, {}, {}, {}, {}, {}, {}, {});
    // A child that looks at the stack and the renderer while its parent is rendering, the one
    // moment at which the parent's texture state is in force.
    struct probe : VYR::SG::node {
        std::size_t depth = 0;
        renderingContext* c = nullptr;
        const recordingRenderer* r = nullptr;
        std::vector<int> sources; // rgb 0 to 2, then alpha 0 to 2, as the renderer got them
        void render(renderingContext*) override
        {
            depth = c->getRenderStateStack()->getDepth(41);
            // The values are copied out now because lastTexture is overwritten when the unit is
            // restored; after the render call it already shows a disabled texture.
            for (const auto* side : {r->lastTexture.sourceRgb, r->lastTexture.sourceAlpha})
                for (int i = 0; i < 3; ++i)
                    sources.push_back(side[i]);
        }
    } leaf;
    leaf.c = &context;
    leaf.r = &r;
    leaf.connect(&t, true);
    t.render(&context);
    EXPECT_EQ(leaf.depth, 2u);
    // Primary colour, constant and previous are 1, 2 and 3. The alpha side was given them
    // backwards, so exchanging the two sides or reversing one shows up.
    EXPECT_EQ(leaf.sources, (std::vector<int>{1, 2, 3, 3, 2, 1}));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"texture 1 on", "texture 1 off"}));
    EXPECT_FALSE(r.lastTexture.enabled);

    // A copy applies the texture the same way.
    const TI copy(t);
    EXPECT_EQ(copy.applyMode, TI::MODULATE);
    EXPECT_EQ(copy.wrapS, TI::REPEAT);
    EXPECT_EQ(copy.wrapT, TI::REPEAT);
    EXPECT_EQ(copy.sourceRgb[1], TI::SRC_CONSTANT);
}

// clone hands another instance every setting, the texture matrix included,
// while that instance keeps its own binding; the renderer remembers each
// unit's state and the target in force this way.
TEST(textureInstance, cloneCopiesTheSettingsAndTheMatrixButNotTheBinding)
{
    using TI = INSTANCING::textureInstance;
    VYR::CORE::textureStorage textures{nullptr};
    // Two textures are needed so that source and target each have a binding of their own and a
    // binding carried over by clone can be seen.
    for (const char* id : {"a", "b"})
        ASSERT_TRUE(
            textures.loadEmptyTexture(4, 4, 24, id, VYR::TEXTURE::FILTER_NEAREST, 1.0f, VYR::CORE::SRS_KEEP_CACHED));
    TI source(&textures);
    source.set(true, 3, "a", TI::COMBINE, TI::REPEAT, TI::CLAMP_TO_EDGE, color(1, 2, 3, 4), TI::CF_ADD, TI::CF_SUBTRACT,
        TI::SRC_PRIMARY_COLOR, TI::SRC_CONSTANT, TI::SRC_PREVIOUS, TI::SRC_PREVIOUS, TI::SRC_CONSTANT,
        TI::SRC_PRIMARY_COLOR, TI::OP_ONE_MINUS_SRC_COLOR, TI::OP_SRC_ALPHA, TI::OP_ONE_MINUS_SRC_ALPHA,
        TI::OP_ONE_MINUS_SRC_ALPHA, TI::OP_SRC_ALPHA, TI::OP_ONE_MINUS_SRC_COLOR, TI::SCALE_2, TI::SCALE_4);
    const auto matrix = VYR::MATH::matrix4<float>::getTranslate(0.5f, 0.25f, 0);
    source.textureTransform.world() = matrix;
    TI target(&textures);
    // The target starts out different in the settings checked below: disabled, unit 0, other wrap
    // and apply modes. Whatever clone leaves out keeps one of these values.
    target.set(false, 0, "b", TI::REPLACE, TI::CLAMP, TI::CLAMP, color(), TI::CF_REPLACE, TI::CF_REPLACE, {}, {}, {},
        {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    source.clone(&target);
    EXPECT_EQ(target.textureTransform.world().cV(), matrix);
    EXPECT_TRUE(target.enabled);
    EXPECT_EQ(target.unit, 3);
    EXPECT_EQ(target.wrapS, TI::REPEAT);
    EXPECT_EQ(target.wrapT, TI::CLAMP_TO_EDGE);
    EXPECT_EQ(target.applyMode, TI::COMBINE);
    EXPECT_EQ(target.envColor, color(1, 2, 3, 4));
    EXPECT_EQ((std::vector<int>{target.combineRgb, target.combineAlpha, target.scaleRgb, target.scaleAlpha}),
        (std::vector<int>{TI::CF_ADD, TI::CF_SUBTRACT, TI::SCALE_2, TI::SCALE_4}));
    std::vector<int> combine;
    // Each side is a pointer to three ints. The six colour and alpha sources go in first and the
    // six operands after them, which is the order of the expected twelve numbers.
    for (const auto* side : {target.sourceRgb, target.sourceAlpha})
        combine.insert(combine.end(), side, side + 3);
    for (const auto* side : {target.operandRgb, target.operandAlpha})
        combine.insert(combine.end(), side, side + 3);
    EXPECT_EQ(combine, (std::vector<int>{1, 2, 3, 3, 2, 1, 1, 2, 3, 3, 2, 1}));
    EXPECT_EQ(target.getResourceId(), "b");
    // The id and the texture behind it are checked separately, since the two must go on naming the
    // same entry.
    EXPECT_EQ(target.getTexture(), textures.getEntry("b")->getSharedResource().get());

    INSTANCING::renderTargetInstance window, kept;
    window.set(1, "", 10, 200, 20, 100, color(1, 2, 3, 4), 0.5f, 7, true, false, true, false, true);
    window.clone(&kept);
    // Unlike a texture's binding, the target number does go along with clone.
    EXPECT_EQ(kept.getTarget(), 1);
    EXPECT_EQ((std::vector<int>{kept.x, kept.y, kept.width, kept.height, kept.clearStencil}),
        (std::vector<int>{10, 20, 200, 100, 7}));
    EXPECT_EQ(kept.clearColor.cV(), color(1, 2, 3, 4));
    EXPECT_EQ(kept.clearDepth, 0.5f);
    // The flags alternate, so exchanging two neighbours changes the list.
    EXPECT_EQ((std::vector<bool>{kept.clearColorBuffer, kept.clearDepthBuffer, kept.clearStencilBuffer, kept.depthWrite,
                  kept.colorWrite}),
        (std::vector<bool>{true, false, true, false, true}));
    // Its own viewport and scissor follow its fields.
    EXPECT_EQ((std::vector<int>{kept.viewport.x, kept.viewport.y, kept.viewport.width, kept.viewport.height}),
        (std::vector<int>{10, 20, 200, 100}));
    EXPECT_EQ(kept.scissor.width, 200);
}

} // namespace
