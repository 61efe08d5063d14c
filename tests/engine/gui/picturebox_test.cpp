/*
 * Checks a picturebox by what it hands to the renderer. Each test creates the box through gui, and
 * most then render a frame and read back what wp recorded: the quads, keyed by widget id, and a
 * log of draw steps in call order. Switches on wp, such as its texture table, its render type and
 * whether it accepts grids, are set before the call that depends on them. The last test goes
 * through XML instead, reading a box from a descriptor, saving it and loading it again.
 */
#include "widgetsTestSupport.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/picturebox.h"

#include <algorithm>

namespace gui_testing {
namespace {

using pictureboxTest = widgetFixture;

TEST_F(pictureboxTest, DefaultsQuadIndicesAndSkinCellCoordinates)
{
    picturebox* pb = gui->addPicturebox("pb", nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->getClass(), WC_PICTUREBOX);
    EXPECT_FLOAT_EQ(pb->getWidth(), 50);
    EXPECT_FLOAT_EQ(pb->getHeight(), 50);
    EXPECT_EQ(pb->getMargin(), widget::point4f(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(pb->getMinSize().x, 2);
    EXPECT_FLOAT_EQ(pb->getMinSize().y, 2);
    // A size below the minimum is raised to it, so a width of 1 comes out as 2.
    pb->setSize(1, 1);
    EXPECT_FLOAT_EQ(pb->getWidth(), 2);

    // Two triangles, 3-1-0 and 2-3-0, share the diagonal from lower left to upper right. With y
    // growing upwards both wind clockwise.
    const std::uint16_t expected[6] = {3, 1, 0, 2, 3, 0};
    EXPECT_TRUE(std::equal(expected, expected + 6, quadGeometry::indices));

    pb->setRect2D(10, 20, 30, 40);
    pb->showSkinCell(0, 16);
    gui->render();
    // The lookup throws if no quad was recorded under this id, which fails the test before any
    // coordinate is compared.
    const quadGeometry& q = wp->quads.at("pb");
    // Vertices lower-left, lower-right, upper-left, upper-right.
    const float uv[8] = {0, 0.0625f, 0.0625f, 0.0625f, 0, 0.125f, 0.0625f, 0.125f};
    const float xy[8] = {10, 20, 40, 20, 10, 60, 40, 60};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(q.texCoords[i], uv[i]) << i;
        EXPECT_FLOAT_EQ(q.positions[i], xy[i]) << i;
    }
    // Skin-cell drawing binds no texture of its own.
    EXPECT_EQ(
        std::count_if(wp->log.begin(), wp->log.end(), [](const std::string& s) { return s.find("mode") != s.npos; }),
        0);

    // Back to the whole texture.
    pb->showTexture("GUI_NULL_ICON");
    gui->render();
    const float whole[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(wp->quads.at("pb").texCoords[i], whole[i]) << i;
}

TEST_F(pictureboxTest, TextureIsBoundAroundTheQuadAndTheDelegateRunsAfterIt)
{
    struct counter {
        int calls = 0;
        std::vector<std::string>* log = nullptr;
        void run()
        {
            ++calls;
            // Writing to the renderer's own log makes the delegate's turn comparable with the draw
            // steps.
            log->push_back("delegate");
        }
    } c{0, &wp->log};
    picturebox* pb = gui->addPicturebox("pb", nullptr);
    EXPECT_TRUE(pb->setPicture("GUI_NULL_ICON"));
    pb->setPictureEnabled(true);
    pb->drawDelegate
        = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(VYR::SYSTEM::delegate::fromMethod<&counter::run>(&c));
    gui->render();
    // Gives the index of the first matching entry, or the log's length when there is none.
    auto at = [&](const std::string& s) { return std::find(wp->log.begin(), wp->log.end(), s) - wp->log.begin(); };
    EXPECT_LT(at("push 40 GUI_NULL_ICON mode 2"), at("quad pb"));
    EXPECT_LT(at("quad pb"), at("pop 40"));
    // Two places after the quad leaves one entry between them, for the pop: the delegate runs once
    // the texture is released.
    EXPECT_EQ(wp->log[at("quad pb") + 2], "delegate");
    EXPECT_EQ(c.calls, 1);
    gui->render();
    EXPECT_EQ(c.calls, 2);
}

TEST_F(pictureboxTest, AutosizeFollowsTheBoundTexture)
{
    wp->textures["wide"] = {64, 32};
    picturebox* pb = gui->addPicturebox("pb", nullptr);
    pb->autosize();
    EXPECT_FLOAT_EQ(pb->getWidth(), 50);
    EXPECT_FALSE(pb->setPicture("missing"));
    // With no texture bound, or after a failed setPicture, autosize has nothing to follow and the
    // default 50 stays.
    pb->autosize();
    EXPECT_FLOAT_EQ(pb->getWidth(), 50);
    EXPECT_TRUE(pb->setPicture("wide"));
    pb->autosize();
    EXPECT_FLOAT_EQ(pb->getWidth(), 64);
    EXPECT_FLOAT_EQ(pb->getHeight(), 32);
}

TEST_F(pictureboxTest, RenderTypeOneShiftsHalfAPixelAndSwapsRedAndBlue)
{
    wp->renderType = 1;
    picturebox* pb = gui->addPicturebox("pb", nullptr);
    pb->setRect2D(10, 20, 30, 40);
    pb->setColorNormal(VYR::CORE::color(10, 20, 30, 40));
    tick(300);
    gui->render();
    const quadGeometry& q = wp->quads.at("pb");
    // Half a pixel comes off both axes: the left edge 10 becomes 9.5, and the top edge 20 + 40 =
    // 60 becomes 59.5.
    EXPECT_FLOAT_EQ(q.positions[0], 9.5f);
    EXPECT_FLOAT_EQ(q.positions[7], 59.5f);
    EXPECT_EQ(q.colors[0], 30);
    EXPECT_EQ(q.colors[1], 20);
    EXPECT_EQ(q.colors[2], 10);
    EXPECT_EQ(q.colors[3], 40);
}

TEST_F(pictureboxTest, RefusedQuadIsNeverDrawnNorRetried)
{
    wp->acceptGrids = false;
    picturebox* pb = gui->addPicturebox("pb", nullptr);
    gui->render();
    wp->acceptGrids = true;
    gui->render();
    // The refusal is remembered: accepting grids again does not bring the quad back. Since cached
    // stays false too, that flag alone does not tell a refused quad from one not yet built.
    EXPECT_EQ(wp->quads.count("pb"), 0u);
    EXPECT_FALSE(pb->getQuad().cached);
}

TEST_F(pictureboxTest, DescriptorIconTextureBindsAndUnbinds)
{
    ASSERT_TRUE(gui->openFromString("<VYR_GUI_PROJECT>"
                                    "<WIDGET WIDGET_CLASS=\"5\" WIDGET_ID=\"a\" ICON_TEXTURE=\"GUI_NULL_ICON\" />"
                                    "<WIDGET WIDGET_CLASS=\"5\" WIDGET_ID=\"b\" ICON_TEXTURE=\"\" />"
                                    "</VYR_GUI_PROJECT>",
        nullptr, "", true));
    picturebox* a = gui->getPicturebox("a");
    picturebox* b = gui->getPicturebox("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getPictureId(), "GUI_NULL_ICON");
    EXPECT_TRUE(a->isPictureEnabled());
    EXPECT_EQ(b->getPictureId(), "");
    EXPECT_FALSE(b->isPictureEnabled());

    // getenv may return null, from which no std::string can be built, so the fallback is chosen
    // first.
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/pb.aui";
    ASSERT_TRUE(a->saveToXML(path));
    // The prefix turns the saved id a into copy_a, keeping the copy apart from the box still
    // alive.
    ASSERT_TRUE(gui->openFromFile(path, nullptr, "copy_", true));
    ASSERT_NE(gui->getPicturebox("copy_a"), nullptr);
    EXPECT_EQ(gui->getPicturebox("copy_a")->getPictureId(), "GUI_NULL_ICON");

    // Read again without the attribute, the bound picture is let go.
    ASSERT_TRUE(a->openFromXML(VYR::IO::XML::xmlElement("WIDGET"), ""));
    EXPECT_EQ(a->getPictureId(), "");
    EXPECT_FALSE(a->isPictureEnabled());
}

} // namespace
} // namespace gui_testing
