#include "guiTestSupport.h"

#include "engine/core/xmlDocument.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/treeview.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gui_testing {
namespace {

std::string dataPath(const std::string& name)
{
    return std::string(PLENVUE_SOURCE_DIR) + "/tests/engine/gui/data/" + name;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

using descriptorTest = guiFixture;

// n widgets each inside the one before, ids prefix0, prefix1, ...
std::string nestedWidgets(const std::string& prefix, int n, const std::string& attributes = "")
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"" + prefix + std::to_string(i) + "\"" + attributes + ">";
    for (int i = 0; i < n; ++i)
        text += "</WIDGET>";
    return text;
}

TEST_F(descriptorTest, CanonicalDescriptorReadsAndSavesByteForByte)
{
    const std::string fixture = readAll(dataPath("canonical.aui"));
    ASSERT_FALSE(fixture.empty());
    ASSERT_TRUE(gui->openFromFile(dataPath("canonical.aui"), nullptr, "", false));
    const std::string out = tempPath("canonical_out.aui");
    ASSERT_TRUE(gui->saveToFile(out));
    EXPECT_EQ(readAll(out), fixture);
    // The document shape the writer keeps.
    EXPECT_EQ(fixture.find("<?xml version=\"1.0\" ?>\r\n"), fixture.find("<?xml"));
    EXPECT_NE(fixture.find("<VYR_GUI_PROJECT>"), std::string::npos);
    EXPECT_NE(fixture.find("<WCC_BUTTON_0 Alpha=\"255\" Blue=\"192\" Green=\"192\" Red=\"192\" />"), std::string::npos);
    EXPECT_NE(fixture.find("WCC_CUSTOM_WIDGET_3"), std::string::npos);
    EXPECT_NE(fixture.find("X=\"704.000000\""), std::string::npos);
    // The full-screen title bar's element carries no attributes: reading it
    // makes nothing, and the controller's own bar is written in its place.
    // It used to be left out, so a descriptor holding it did not round-trip.
    EXPECT_NE(fixture.find("    <WIDGET>\r\n        <WIDGET_POSITION"), std::string::npos);
}

TEST_F(descriptorTest, ReadingWithAPrefixUnderAParentAndTwice)
{
    panel* host = gui->addPanel("host", nullptr);
    ASSERT_TRUE(gui->openFromFile(dataPath("canonical.aui"), host, "winInfo_", true));
    widget* top = gui->getWidget("winInfo_gPanel");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getParent(), host);
    widget* nested = gui->getWidget("winInfo_gLabel");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getParent(), top);
    EXPECT_EQ(nested->getCaption(), "Hello");
    EXPECT_EQ(gui->getSeparator("winInfo_gSeparator")->getParent(), top);
    const int count = gui->getWidgetsCount();
    ASSERT_TRUE(gui->openFromFile(dataPath("canonical.aui"), host, "winInfo_", true));
    EXPECT_EQ(gui->getWidgetsCount(), count);
}

TEST_F(descriptorTest, ElementsThatCannotBeUsedAreSkippedWithTheirSubtree)
{
    const std::string text
        = "<!-- c --><?xml version=\"1.0\" ?>"
          "<VYR_GUI_PROJECT>"
          "<MAIN_WINDOW CAPTION=\"x\" />"
          "<WIDGET WIDGET_CLASS=\"24\" WIDGET_ID=\"bad\"><WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"under\" /></WIDGET>"
          "<WIDGET WIDGET_CLASS=\"4\"><WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"under2\" /></WIDGET>"
          "<WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"ok\" WIDGET_ENABLED=\"0\" WIDGET_TOOLTIP=\"tip\" "
          "WIDGET_VALUE_MAX=\"-2147483648\" WIDGET_USE_SCHEMA_COLOR=\"0\"><WIDGET_POSITION X=\"5\" "
          "/><WIDGET_COLOR_NORMAL Red=\"10\" /></WIDGET>"
          "<COLOR_CLASS><WCC_PANEL_3 Red=\"1\" Green=\"2\" Blue=\"3\" Alpha=\"4\" />"
          "<WCC_PANEL_4 Red=\"9\" Green=\"9\" Blue=\"9\" Alpha=\"9\" /></COLOR_CLASS>"
          "</VYR_GUI_PROJECT>";
    ASSERT_TRUE(gui->openFromString(text, nullptr, "", false));
    EXPECT_FALSE(gui->isValid("bad"));
    EXPECT_FALSE(gui->isValid("under"));
    EXPECT_FALSE(gui->isValid("under2"));
    widget* ok = gui->getWidget("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->enabled.cV());
    EXPECT_EQ(ok->getToolTip(), "tip");
    EXPECT_FLOAT_EQ(ok->valueMax.cV(), -2147483648.0f);
    EXPECT_FLOAT_EQ(ok->getPositionMember().x, 5);
    EXPECT_FLOAT_EQ(ok->getPositionMember().y, 0);
    EXPECT_EQ(ok->getColorNormal(), VYR::CORE::color(10, 0, 0, 0));
    EXPECT_EQ(gui->getColor(WCC_PANEL, 3), VYR::CORE::color(1, 2, 3, 4));

    // skipColorTable keeps the table; a wrong root reads nothing.
    ASSERT_TRUE(gui->openFromString("<VYR_GUI_PROJECT><COLOR_CLASS><WCC_PANEL_3 Red=\"7\" Green=\"7\" Blue=\"7\" "
                                    "Alpha=\"7\" /></COLOR_CLASS></VYR_GUI_PROJECT>",
        nullptr, "", true));
    EXPECT_EQ(gui->getColor(WCC_PANEL, 3), VYR::CORE::color(1, 2, 3, 4));
    EXPECT_FALSE(
        gui->openFromString("<OTHER><WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"z\" /></OTHER>", nullptr, "", false));
    EXPECT_FALSE(gui->isValid("z"));
    EXPECT_FALSE(gui->openFromString("<VYR_GUI_PROJECT><WIDGET", nullptr, "", false));
}

// An element read over a widget that exists: a missing tooltip clears the
// one it had, a missing enabled flag leaves the state it had.
TEST_F(descriptorTest, AnElementReadOverAWidgetClearsItsTooltipUnlessItGivesOne)
{
    panel* p = gui->addPanel("p", nullptr);
    p->setToolTip("older");
    p->enabled = false;
    VYR::IO::XML::xmlElement e("WIDGET");
    e.setAttribute("WIDGET_CLASS", 4);
    e.setAttribute("WIDGET_ID", "p");
    ASSERT_TRUE(p->openFromXML(e, ""));
    EXPECT_EQ(p->getToolTip(), "");
    EXPECT_FALSE(p->enabled.cV());
    p->setToolTip("older");
    e.setAttribute("WIDGET_TOOLTIP", "newer");
    ASSERT_TRUE(p->openFromXML(e, ""));
    EXPECT_EQ(p->getToolTip(), "newer");
}

// Integers are read from the front of the text as a stream extracts an int:
// blanks before it and a sign are taken, whatever follows the digits is
// ignored, and a text that does not start with a number (an empty one too)
// or that overflows an int counts as missing. Hand-read values below.
TEST_F(descriptorTest, IntegersAreReadFromTheFrontOfTheTextOrCountAsMissing)
{
    struct row {
        const char* text;
        int value; // -1: counts as missing
    } rows[] = {{"4", 4}, {" 4", 4}, {"\t\n4 ", 4}, {"+4", 4}, {"4xyz", 4}, {"4.9", 4}, {"1e1", 1}, {"0x10", 0},
        {"-0", 0}, {"007", 7}, {"", -1}, {"   ", -1}, {"x4", -1}, {"-", -1}, {"+ 4", -1}, {".5", -1},
        {"2147483648", -1}, {"99999999999", -1}};
    int n = 0;
    for (const row& r : rows) {
        const std::string id = std::string("w").append(std::to_string(n++));
        const std::string klass = std::string("WIDGET_CLASS=\"") + r.text + "\"";
        // At the top level, nested, and as the layout's offset and a flag
        // of a widget that exists.
        const std::string text = "<VYR_GUI_PROJECT><WIDGET " + klass + " WIDGET_ID=\"" + id
            + "\" /><WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"" + id + "host\"><WIDGET " + klass + " WIDGET_ID=\"" + id
            + "in\" /></WIDGET></VYR_GUI_PROJECT>";
        ASSERT_TRUE(gui->openFromString(text, nullptr, "", true)) << r.text;
        for (const std::string& made : {id, id + "in"}) {
            const widget* w = gui->getWidget(made);
            if (r.value < 0) {
                EXPECT_EQ(w, nullptr) << '"' << r.text << "\" " << made;
            } else {
                ASSERT_NE(w, nullptr) << '"' << r.text << "\" " << made;
                EXPECT_EQ(w->getClass(), r.value) << '"' << r.text << "\" " << made;
            }
        }

        panel* p = gui->getPanel(id + "host");
        ASSERT_NE(p, nullptr);
        p->enabled = true;
        VYR::IO::XML::xmlElement e("WIDGET");
        e.setAttribute("WIDGET_ENABLED", r.text);
        VYR::IO::XML::xmlElement("LAYOUT").connect(&e, true)->setAttribute("HORIZONTAL_OFFSET", r.text);
        p->getLayout().setHorizontalAlignment(layout::H_FREE, -5, false);
        ASSERT_TRUE(p->openFromXML(e, ""));
        layout::HORIZONTAL_ALIGNMENT mode{};
        float offset = 0;
        bool percent = false;
        p->getLayout().getHorizontalAlignment(mode, offset, percent);
        EXPECT_EQ(p->enabled.cV(), r.value != 0) << '"' << r.text << '"'; // missing: unchanged, true
        EXPECT_FLOAT_EQ(offset, r.value < 0 ? -5.0f : static_cast<float>(r.value)) << '"' << r.text << '"';
    }
}

TEST_F(descriptorTest, NestingAndSizeLimitsRefuseTheWholeDocument)
{
    const std::string deep = "<VYR_GUI_PROJECT>" + nestedWidgets("d", 64) + "</VYR_GUI_PROJECT>";
    const int before = gui->getWidgetsCount();
    EXPECT_FALSE(gui->openFromString(deep, nullptr, "", false));
    EXPECT_EQ(gui->getWidgetsCount(), before);
    // Stray end tags before the root used to lower the depth below zero and
    // let that much deeper nesting through.
    std::string stray;
    for (int i = 0; i < 200; ++i)
        stray += "</x>";
    stray += "<VYR_GUI_PROJECT>" + nestedWidgets("s", 120) + "</VYR_GUI_PROJECT>";
    EXPECT_FALSE(gui->openFromString(stray, nullptr, "", false));
    EXPECT_EQ(gui->getWidgetsCount(), before);
    // 63 levels of widgets under the root fit.
    const std::string fits
        = "<VYR_GUI_PROJECT>" + nestedWidgets("f", 63, " a='>' ") + "<!-- <a><b><c> --></VYR_GUI_PROJECT>";
    EXPECT_TRUE(gui->openFromString(fits, nullptr, "", false));
    EXPECT_TRUE(gui->isValid("f62"));

    const std::string big = tempPath("big.aui");
    {
        std::ofstream out(big, std::ios::binary);
        out << "<VYR_GUI_PROJECT>";
        out << std::string(guiController::MAX_DESCRIPTOR_BYTES, ' ');
        out << "<WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"huge\" /></VYR_GUI_PROJECT>";
    }
    EXPECT_FALSE(gui->openFromFile(big, nullptr, "", false));
    EXPECT_FALSE(gui->isValid("huge"));
    EXPECT_FALSE(gui->openFromFile(tempPath("missing.aui"), nullptr, "", false));
}

TEST_F(descriptorTest, WidgetValuesKeepTheirDigits)
{
    struct row {
        float v;
        const char* text;
    } rows[] = {{0.5f, "0.5"}, {100.0f, "100"}, {-3.0f, "-3"}, {0.1f, "0.1"}, {-2147483648.0f, "-2147483648"},
        {3e9f, "-2147483648"}, {1.25e-3f, "0.00125"}};
    for (const row& r : rows)
        EXPECT_EQ(widgetValueText(r.v), r.text) << r.v;
    panel* p = gui->addPanel("p", nullptr);
    p->setValues(static_cast<WIDGET_VALUE_TYPE>(0), 0.1f, 0, 1);
    VYR::IO::XML::xmlDocument doc;
    VYR::IO::XML::xmlElement* root = VYR::IO::XML::xmlElement("R").connect(&doc, true);
    p->saveToXML(root);
    gui->erase("p");
    std::string text = "<VYR_GUI_PROJECT>" + std::string(doc.writeTo()) + "</VYR_GUI_PROJECT>";
    text.replace(text.find("<R>"), 3, "");
    text.replace(text.find("</R>"), 4, "");
    ASSERT_TRUE(gui->openFromString(text, nullptr, "", true));
    EXPECT_EQ(gui->getWidget("p")->value.cV(), 0.1f);
}

// Widget values are read from the front of the text as a stream extracts a
// double; a text that does not start with a number (a blank one too), or a
// number that no float holds, leaves the value the widget had.
TEST_F(descriptorTest, WidgetValuesAreReadFromTheFrontOfTheTextOrLeftAlone)
{
    struct row {
        const char* text;
        float value; // 77: left alone
    } rows[] = {{"0.5", 0.5f}, {" -3", -3.0f}, {"12.5px", 12.5f}, {"1e2", 100.0f}, {".25", 0.25f},
        {"-2147483648", -2147483648.0f}, {"", 77.0f}, {"  ", 77.0f}, {"x1", 77.0f}, {"1e39", 77.0f}, {"-1e39", 77.0f},
        {"1e400", 77.0f}, {"nan", 77.0f}};
    panel* p = gui->addPanel("p", nullptr);
    for (const row& r : rows) {
        // Each of the three on its own, so a swapped attribute shows.
        for (const char* name : {"WIDGET_VALUE", "WIDGET_VALUE_MIN", "WIDGET_VALUE_MAX"}) {
            VYR::IO::XML::xmlElement one("WIDGET");
            one.setAttribute(name, r.text);
            p->value = 77;
            p->valueMin = 77;
            p->valueMax = 77;
            ASSERT_TRUE(p->openFromXML(one, ""));
            const float got = std::string(name) == "WIDGET_VALUE" ? p->value.cV()
                : std::string(name) == "WIDGET_VALUE_MIN"         ? p->valueMin.cV()
                                                                  : p->valueMax.cV();
            EXPECT_EQ(got, r.value) << name << " \"" << r.text << '"';
        }
    }
}

// Class attributes that the table gives a value for when they are missing:
// a combo box selects its first entry, a tree view selects single entries
// and an item's icon is 16 pixels, also over a widget that had other ones.
TEST_F(descriptorTest, MissingClassAttributesTakeTheirDefaults)
{
    const std::string text
        = "<VYR_GUI_PROJECT>"
          "<WIDGET WIDGET_CLASS=\"12\" WIDGET_ID=\"plain\">"
          "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"a\" /><WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"b\" />"
          "</WIDGET>"
          "<WIDGET WIDGET_CLASS=\"12\" WIDGET_ID=\"second\" ITEM_SELECT=\"1\">"
          "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"c\" /><WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"d\" />"
          "</WIDGET></VYR_GUI_PROJECT>";
    ASSERT_TRUE(gui->openFromString(text, nullptr, "", true));
    ASSERT_NE(gui->getWidget("plain"), nullptr);
    EXPECT_EQ(static_cast<combobox*>(gui->getWidget("plain"))->getItemSelect(), 0);
    EXPECT_EQ(static_cast<combobox*>(gui->getWidget("second"))->getItemSelect(), 1);

    treeview* tree = gui->addTreeview("tree", nullptr);
    ASSERT_NE(tree, nullptr);
    tree->setSelectionMode(treeview::MULTIPLE);
    VYR::IO::XML::xmlElement e("WIDGET");
    ASSERT_TRUE(tree->openFromXML(e, ""));
    EXPECT_EQ(tree->getSelectionMode(), treeview::SINGLE);
    e.setAttribute("SELECTION_MODE", 2);
    ASSERT_TRUE(tree->openFromXML(e, ""));
    EXPECT_EQ(tree->getSelectionMode(), treeview::MULTIPLE_SUBTREE);

    item* entry = gui->addItem("entry", nullptr);
    ASSERT_NE(entry, nullptr);
    entry->setItemSizeIcon(24);
    ASSERT_TRUE(entry->openFromXML(VYR::IO::XML::xmlElement("WIDGET"), ""));
    EXPECT_EQ(entry->getItemSizeIcon(), 16);
}

// Ids take the prefix at every depth.
TEST_F(descriptorTest, PrefixAtEveryDepth)
{
    ASSERT_TRUE(gui->openFromString(
        "<VYR_GUI_PROJECT>" + nestedWidgets("n", 4) + "</VYR_GUI_PROJECT>", nullptr, "winInfo_", true));
    for (int i = 0; i < 4; ++i) {
        widget* w = gui->getWidget("winInfo_n" + std::to_string(i));
        ASSERT_NE(w, nullptr) << i;
        if (i > 0) {
            EXPECT_EQ(w->getParent(), gui->getWidget("winInfo_n" + std::to_string(i - 1))) << i;
        }
    }
}

// The mask form writes the root widgets whose save mask shares a bit with
// the mask; the form without one writes them all.
TEST_F(descriptorTest, SaveMaskChoosesTheRootWidgets)
{
    gui->addPanel("two", nullptr)->getSaveMask().setFlag(2);
    gui->addPanel("four", nullptr)->getSaveMask().setFlag(4 | 8);
    gui->addPanel("none", nullptr);
    const std::string out = tempPath("mask.aui");
    struct row {
        int mask; // 0: the form without a mask
        bool two, four, none;
    } rows[] = {{0, true, true, true}, {6, true, true, false}, {8, false, true, false}, {1, false, false, false},
        {-1, true, true, false}};
    for (const row& r : rows) {
        ASSERT_TRUE(r.mask ? gui->saveToFile(out, r.mask) : gui->saveToFile(out));
        const std::string text = readAll(out);
        EXPECT_EQ(text.find("WIDGET_ID=\"two\"") != std::string::npos, r.two) << r.mask;
        EXPECT_EQ(text.find("WIDGET_ID=\"four\"") != std::string::npos, r.four) << r.mask;
        EXPECT_EQ(text.find("WIDGET_ID=\"none\"") != std::string::npos, r.none) << r.mask;
        EXPECT_NE(text.find("WCC_CUSTOM_WIDGET_3"), std::string::npos) << r.mask;
    }
}

TEST_F(descriptorTest, ColourTableFilesAndPrivateWidgets)
{
    const std::string path = tempPath("colors.aui");
    gui->setColor(WCC_TEXT, VYR::CORE::color(1, 2, 3, 4), 0);
    ASSERT_TRUE(gui->saveColorTableToFile(path));
    const VYR::CORE::color savedPanel = gui->getColor(WCC_PANEL, 0);
    gui->setColorSchema(0);
    panel* p = gui->addPanel("p", nullptr);
    // A widget with colours of its own takes the table's as well.
    panel* own = gui->addPanel("own", nullptr);
    own->setUseSchemaColor(false);
    own->setColorNormal(VYR::CORE::color(9, 9, 9, 9));
    ASSERT_TRUE(gui->openColorTableFromFile(path));
    EXPECT_EQ(gui->getColor(WCC_TEXT, 0), VYR::CORE::color(1, 2, 3, 4));
    EXPECT_EQ(p->getTextColorNormal(), VYR::CORE::color(1, 2, 3, 4));
    EXPECT_EQ(own->getColorNormal(), savedPanel);
    EXPECT_EQ(own->getTextColorNormal(), VYR::CORE::color(1, 2, 3, 4));
    own->setUseSchemaColor(true);

    panel* inner = gui->addPanel("inner", nullptr);
    inner->connect(p, true);
    inner->getFlags().setFlag(widget::PRIVATE);
    const std::string out = tempPath("private.aui");
    ASSERT_TRUE(gui->saveToFile(out));
    const std::string text = readAll(out);
    EXPECT_NE(text.find("WIDGET_ID=\"p\""), std::string::npos);
    EXPECT_EQ(text.find("WIDGET_ID=\"inner\""), std::string::npos);
    EXPECT_EQ(text.find("WIDGET_COLOR_NORMAL"), std::string::npos);
}

// A fuzzed descriptor gave a size past the range of float, which became an
// infinity and then an int: coordinates past any window are held finite.
TEST_F(descriptorTest, CoordinatesPastAnyWindowAreHeldFinite)
{
    const std::string text = "<VYR_GUI_PROJECT><WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"p\">"
                             "<WIDGET_POSITION X=\"-1e300\" Y=\"nan\" Z=\"0\" />"
                             "<WIDGET_SIZE X=\"120\" Y=\"8e96\" Z=\"1\" /></WIDGET></VYR_GUI_PROJECT>";
    ASSERT_TRUE(gui->openFromString(text, nullptr, "", true));
    widget* w = gui->getWidget("p");
    ASSERT_NE(w, nullptr);
    for (float v : {w->getPositionMember().x, w->getPositionMember().y, w->getSizeMember().x, w->getSizeMember().y})
        EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_EQ(w->getSizeMember().x, 120.0f);
}

} // namespace
} // namespace gui_testing
