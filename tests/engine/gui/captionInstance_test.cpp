// Captions bind to the window's font storage: a font already stored under
// another id is reused and bound under that id, and a descriptor that gives
// no usable size registers no font.
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/captionInstance.h"
#include "tests/engine/gui/guiTestSupport.h"

#include <gtest/gtest.h>

namespace gui_testing {
namespace {

const VYR::IO::XML::xmlElement& element(const VYR::IO::XML::xmlDocument& doc)
{
    const auto* e = static_cast<const VYR::IO::XML::xmlElement*>(doc.findNode("FONT_ISTANCE"));
    EXPECT_NE(e, nullptr);
    return *e;
}

class captionInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { font::setFaceLoader(&loadFixedFace); }
    void TearDown() override { font::setFaceLoader(nullptr); }

    VYR::CORE::fontStorage fonts{nullptr};
};

TEST_F(captionInstanceTest, anEqualFontUnderAnotherIdIsReusedAndBound)
{
    ASSERT_EQ(fonts.addFont("F9", "Arial", 9, false, false), "F9");
    captionInstance c(&fonts);
    EXPECT_TRUE(c.setCaption("hello", "WANTED", "Arial", 9, false, false));
    EXPECT_EQ(c.getResourceId(), "F9");
    ASSERT_NE(c.getFont(), nullptr);
    EXPECT_FALSE(fonts.isValid("WANTED"));
    // A new face registers under the id asked for; a generated id otherwise.
    EXPECT_TRUE(c.setCaption("hello", "BOLD", "Arial", 9, true, false));
    EXPECT_EQ(c.getResourceId(), "BOLD");
    EXPECT_TRUE(c.setCaption("hello", "Arial", 9, false, false));
    EXPECT_EQ(c.getResourceId(), "F9");
    EXPECT_TRUE(c.setCaption("hello", "Arial", 14, false, true));
    EXPECT_EQ(c.getResourceId().rfind("RESOURCE", 0), 0u);
    // Size 0 makes no font and changes nothing.
    EXPECT_FALSE(c.setCaption("other", "ZERO", "Arial", 0, false, false));
    EXPECT_EQ(c.getCaption(), "hello");
    EXPECT_FALSE(fonts.isValid("ZERO"));
}

TEST_F(captionInstanceTest, descriptorsWithoutAUsableSizeRegisterNoFont)
{
    struct row {
        const char* attributes;
        bool registered;
        bool bold;
    };
    const row rows[] = {
        {R"(FONT_NAME="Arial")", false, false},
        {R"(FONT_NAME="Arial" FONT_SIZE="big")", false, false},
        {R"(FONT_NAME="Arial" FONT_SIZE="0")", false, false},
        {R"(FONT_NAME="Arial" FONT_SIZE="11")", true, false},
        {R"(FONT_NAME="Arial" FONT_SIZE="12" FONT_BOLD="1" FONT_ITALIC="x")", true, true},
    };
    int n = 0;
    for (const row& r : rows) {
        const std::string id = "NEW" + std::to_string(n++);
        const std::string text = "<FONT_ISTANCE RESOURCE_ID=\"" + id + "\" CAPTION=\"hi\" " + r.attributes + " />";
        VYR::IO::XML::xmlDocument doc;
        ASSERT_TRUE(doc.readFrom(text)) << text;
        captionInstance c(&fonts);
        ASSERT_TRUE(c.openFromXML(element(doc)));
        EXPECT_EQ(fonts.isValid(id), r.registered) << r.attributes;
        if (!r.registered)
            continue;
        const font* f = c.getFont();
        ASSERT_NE(f, nullptr) << r.attributes;
        EXPECT_EQ(f->isBold(), r.bold);
        EXPECT_FALSE(f->isItalic());
    }
    // Reading an equal font under a new id binds to the stored one.
    VYR::IO::XML::xmlDocument doc;
    ASSERT_TRUE(doc.readFrom(R"(<FONT_ISTANCE RESOURCE_ID="SAME" FONT_NAME="Arial" FONT_SIZE="11" />)"));
    captionInstance c(&fonts);
    ASSERT_TRUE(c.openFromXML(element(doc)));
    EXPECT_EQ(c.getResourceId(), "NEW3");
    EXPECT_FALSE(fonts.isValid("SAME"));
}

} // namespace
} // namespace gui_testing
