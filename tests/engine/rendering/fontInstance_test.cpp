// Font instances over a font storage with 6-pixel advances (Arial 12 is 16
// pixels high): fitting and cutting, layout only when dirty, binding, and
// the "FONT_ISTANCE" form.
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/rendering/fontInstance.h"
#include "tests/engine/rendering/fixedFace.h"

#include <gtest/gtest.h>

namespace {

using VYR::GUI::font;
using VYR::RENDERING::INSTANCING::fontInstance;

class FontInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        installed = font::getFaceLoader();
        font::setFaceLoader(&testing_support::fixedFace::load);
        ASSERT_EQ(fonts.addFont("F", "Arial", 12, false, false), "F");
    }
    void TearDown() override { font::setFaceLoader(installed); }

    // An instance on "F" laid out in a box 60 pixels wide (ten characters).
    fontInstance laidOut(const std::string& caption, font::TEXT_CUT_TYPE cut, int height = 20)
    {
        fontInstance i(&fonts);
        EXPECT_TRUE(i.setCaption(caption, "F"));
        i.setCutTextType(cut);
        i.setTextRect(10, 20, 60, height);
        i.render(nullptr);
        return i;
    }

    font::faceLoader installed = nullptr;
    VYR::CORE::fontStorage fonts{nullptr};
};

TEST_F(FontInstance, cutTypesShortenAndKeepWhatTheyLeaveOut)
{
    struct row {
        font::TEXT_CUT_TYPE cut;
        const char* drawn;
        const char* left;
    };
    const row rows[] = {
        {font::CUT_START, "...o world", "Hell"},
        {font::CUT_END, "Hello w...", "orld"},
        {font::CUT_START_WORD, "... world", "Hello"},
        {font::CUT_END_WORD, "Hello ...", "world"},
    };
    for (const row& r : rows) {
        const fontInstance i = laidOut("Hello world", r.cut);
        EXPECT_EQ(i.getRenderCaption(), r.drawn) << r.cut;
        EXPECT_EQ(i.getCutCaption(), r.left) << r.cut;
        EXPECT_FALSE(i.isDirty());
    }
    // A caption that fits is drawn whole, centred by default.
    const fontInstance fits = laidOut("Hello", font::CUT_END);
    EXPECT_EQ(fits.getRenderCaption(), "Hello");
    EXPECT_TRUE(fits.getCutCaption().empty());
    EXPECT_EQ(fits.getTextWidth(), 30);
    EXPECT_EQ(fits.getOffsetX(), 60 / 2 - 30 / 2);
    EXPECT_EQ(fits.getOffsetY(), 20 / 2 - 16 / 2);
    // Without a box of its own the text is placed in 200 x 32.
    fontInstance unboxed(&fonts);
    ASSERT_TRUE(unboxed.setCaption("Hello", "F"));
    unboxed.render(nullptr);
    EXPECT_EQ(unboxed.getOffsetX(), 200 / 2 - 30 / 2);
    EXPECT_EQ(unboxed.getOffsetY(), 32 / 2 - 16 / 2);
    // A box lower than the pixel height draws nothing and leaves out all.
    const fontInstance low = laidOut("Hello", font::CUT_END, 15);
    EXPECT_TRUE(low.getRenderCaption().empty());
    EXPECT_EQ(low.getCutCaption(), "Hello");
    // Changing the alignment moves the text at the next layout only.
    fontInstance moved = laidOut("Hello", font::CUT_END);
    moved.setHorizontalAlign(font::ALIGN_RIGHT);
    EXPECT_TRUE(moved.isDirty());
    moved.render(nullptr, 5, 5);
    EXPECT_EQ(moved.getOffsetX(), 30);
    EXPECT_EQ(moved.getRenderCaption(), "Hello");
    // The same box again asks for no layout; a new append string or cut is
    // laid out at the next render.
    fontInstance cut = laidOut("Hello world", font::CUT_END);
    cut.setTextRect(10, 20, 60, 20);
    EXPECT_FALSE(cut.isDirty());
    cut.setAppendString("~");
    EXPECT_TRUE(cut.isDirty());
    cut.render(nullptr);
    EXPECT_EQ(cut.getRenderCaption(), "Hello wor~");
    cut.setCutTextType(font::CUT_START);
    EXPECT_TRUE(cut.isDirty());
    cut.render(nullptr);
    EXPECT_EQ(cut.getRenderCaption(), "~llo world");
}

TEST_F(FontInstance, bindingByIdByDescriptionAndCopies)
{
    fontInstance i(&fonts);
    EXPECT_FALSE(i.setCaption("x", "MISSING"));
    EXPECT_TRUE(i.isNull());
    EXPECT_TRUE(i.getResourceId().empty());
    // An equal font under another id: bound to the stored one.
    EXPECT_TRUE(i.setCaption("x", "OTHER", "Arial", 12, false, false));
    EXPECT_EQ(i.getResourceId(), "F");
    EXPECT_FALSE(fonts.isValid("OTHER"));
    EXPECT_TRUE(i.setCaption("x", "Arial", 9, true, false));
    EXPECT_NE(i.getResourceId(), "F");
    ASSERT_NE(i.getFont(), nullptr);
    EXPECT_TRUE(i.getFont()->isBold());
    EXPECT_FALSE(i.setCaption("y", "Arial", 0, false, false));
    EXPECT_EQ(i.getCaption(), "x");
    // A copy is bound to the same font; an erased font unbinds both.
    const fontInstance copy(i);
    EXPECT_EQ(copy.getFont(), i.getFont());
    const std::string id = i.getResourceId();
    EXPECT_TRUE(fonts.erase(id));
    EXPECT_TRUE(i.getResourceId().empty());
    EXPECT_TRUE(copy.getResourceId().empty());
    fontInstance unbound(nullptr);
    EXPECT_FALSE(unbound.setCaption("x", "F"));
}

TEST_F(FontInstance, theDescriptorElementRoundTrips)
{
    fontInstance i(&fonts);
    ASSERT_TRUE(i.setCaption("Hi", "F"));
    i.setTextRect(1, 2, 300, 40);
    i.textColor = VYR::CORE::color(1, 2, 3, 4);
    VYR::IO::XML::xmlDocument doc;
    ASSERT_TRUE(i.saveToXML(&doc, "FONT_ISTANCE"));
    const std::string written = doc.writeTo();
    // The whole element: attributes sorted by name, then the rectangle as
    // reals with six decimals, then the colour.
    EXPECT_NE(written.find(R"(<FONT_ISTANCE APPEND="..." CAPTION="Hi" CUT_TYPE="1" FONT_BOLD="0" FONT_ITALIC="0" )"
                           R"(FONT_NAME="Arial" FONT_SIZE="12" HORIZONTAL_ALIGNMENT="1" RESOURCE_ID="F" )"
                           R"(VERTICAL_ALIGNMENT="1">)"
                           R"(<TEXT_RECT W="40.000000" X="1.000000" Y="2.000000" Z="300.000000" />)"
                           R"(<COLOR Alpha="4" Blue="3" Green="2" Red="1" />)"
                           R"(</FONT_ISTANCE>)"),
        std::string::npos)
        << written;

    // Read back: the same font, rectangle and colour; no "APPEND" is empty.
    VYR::IO::XML::xmlDocument in;
    ASSERT_TRUE(
        in.readFrom(R"(<FONT_ISTANCE CAPTION="Hi" RESOURCE_ID="F" HORIZONTAL_ALIGNMENT="2">)"
                    R"(<TEXT_RECT X="1.9" Y="2" Z="300" W="40" /><COLOR Red="1" Green="2" Blue="3" Alpha="4" />)"
                    R"(</FONT_ISTANCE>)"));
    fontInstance back(&fonts);
    // The colour is a field: a follower reads it, and reading the element
    // stores it without telling anyone.
    VYR::SYSTEM::field<VYR::CORE::color> follower(&back.textColor, true);
    int heard = 0;
    struct counter {
        int* n;
        void changed() { ++*n; }
    } count{&heard};
    follower.registerEventOnChangeValue(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
        VYR::SYSTEM::delegate::fromMethod<&counter::changed>(&count)));
    ASSERT_TRUE(back.openFromXML(*static_cast<const VYR::IO::XML::xmlElement*>(in.findNode("FONT_ISTANCE"))));
    EXPECT_EQ(follower.cV(), VYR::CORE::color(1, 2, 3, 4));
    EXPECT_EQ(heard, 0);
    back.textColor = VYR::CORE::color(5, 6, 7, 8);
    EXPECT_EQ(heard, 1);
    back.textColor = VYR::CORE::color(1, 2, 3, 4);
    EXPECT_EQ(back.getResourceId(), "F");
    EXPECT_EQ(back.getCaption(), "Hi");
    EXPECT_EQ(back.getAppendString(), "");
    EXPECT_EQ(back.getHorizontalAlign(), font::ALIGN_RIGHT);
    EXPECT_EQ(back.getVerticalAlign(), font::ALIGN_VCENTER);
    EXPECT_EQ(back.getTextRect().x, 1);
    EXPECT_EQ(back.getTextRect().z, 300);
    EXPECT_EQ(back.textColor.cV(), VYR::CORE::color(1, 2, 3, 4));

    // Numbers that name no alignment or cut type leave the values alone.
    VYR::IO::XML::xmlDocument odd;
    ASSERT_TRUE(odd.readFrom(R"(<FONT_ISTANCE CAPTION="Hi" RESOURCE_ID="F" HORIZONTAL_ALIGNMENT="5" )"
                             R"(VERTICAL_ALIGNMENT="-1" CUT_TYPE="4" />)"));
    ASSERT_TRUE(back.openFromXML(*static_cast<const VYR::IO::XML::xmlElement*>(odd.findNode("FONT_ISTANCE"))));
    EXPECT_EQ(back.getHorizontalAlign(), font::ALIGN_RIGHT);
    EXPECT_EQ(back.getVerticalAlign(), font::ALIGN_VCENTER);
    EXPECT_EQ(back.getCutTextType(), font::CUT_END);

    // An id the storage lacks registers the described font under it.
    VYR::IO::XML::xmlDocument fresh;
    ASSERT_TRUE(fresh.readFrom(R"(<FONT_ISTANCE CAPTION="Hi" RESOURCE_ID="NEW" FONT_NAME="Arial" FONT_SIZE="10" )"
                               R"(FONT_BOLD="1" />)"));
    fontInstance described(&fonts);
    ASSERT_TRUE(described.openFromXML(*static_cast<const VYR::IO::XML::xmlElement*>(fresh.findNode("FONT_ISTANCE"))));
    EXPECT_EQ(described.getResourceId(), "NEW");
    ASSERT_NE(described.getFont(), nullptr);
    EXPECT_EQ(described.getFont()->getFontName(), "Arial");
    EXPECT_EQ(described.getFont()->getFontSize(), 10);
    EXPECT_TRUE(described.getFont()->isBold());
    EXPECT_FALSE(described.getFont()->isItalic());

    // Unbound: an empty id and no font attributes.
    fontInstance none(&fonts);
    VYR::IO::XML::xmlDocument out;
    ASSERT_TRUE(none.saveToXML(&out, "FONT_ISTANCE"));
    const std::string bare = out.writeTo();
    EXPECT_NE(bare.find(R"(RESOURCE_ID="")"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("FONT_NAME"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("FONT_SIZE"), std::string::npos) << bare;
}

} // namespace
