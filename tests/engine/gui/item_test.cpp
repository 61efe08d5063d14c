#include "widgetsTestSupport.h"

#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"

#include <fstream>
#include <iterator>

namespace gui_testing {
namespace {

class itemTest : public widgetFixture {
protected:
    item* make(const std::string& caption, const std::string& id = "")
    {
        item* it = gui->addItem(id.empty() ? gui->getUniqueId() : id, nullptr);
        EXPECT_NE(it, nullptr);
        it->setIdFont("F12", true);
        it->setCaptionAutosize(caption, true);
        return it;
    }
    static std::vector<std::string> captions(const item* parent)
    {
        std::vector<std::string> out;
        for (const item* child : parent->getChildItems())
            out.push_back(child->getCaption());
        return out;
    }
};

TEST_F(itemTest, RowLayoutSizesTheItemToItsParts)
{
    item* it = make("abcde"); // 50 x 12
    EXPECT_EQ(it->getClass(), WC_ITEM);
    EXPECT_TRUE(it->setItemSizeIcon(24));
    it->setCheckable(true);
    EXPECT_FLOAT_EQ(it->getWidth(), 16 + 5 + 24 + 5 + 50);
    EXPECT_FLOAT_EQ(it->getHeight(), 24);
    gui->render();
    EXPECT_FLOAT_EQ(it->getCheckBox()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(it->getIconBox()->getPositionX(), 21);
    EXPECT_FLOAT_EQ(it->getCaptionLabel()->getPositionX(), 50);
    EXPECT_FLOAT_EQ(it->getCaptionLabel()->getWidth(), 50);
    // The item background is skin cell (176, 0); its parts move with it.
    EXPECT_FLOAT_EQ(it->getSkinCell().x, 176);
    EXPECT_FLOAT_EQ(it->getSkinCell().y, 0);
    it->setPosition(300, 200);
    gui->render();
    EXPECT_FLOAT_EQ(it->getIconBox()->getAbsolutePos().x, 300 + 21);
    EXPECT_FLOAT_EQ(it->getCheckBox()->getAbsolutePos().x, 300);
    EXPECT_FLOAT_EQ(it->getCaptionLabel()->getAbsolutePos().x, 300 + 50);

    // An empty caption leaves no caption gap.
    item* bare = make("");
    bare->setCheckable(true);
    EXPECT_FLOAT_EQ(bare->getWidth(), 21 + 16);
    gui->render();
    EXPECT_FALSE(bare->getCaptionLabel()->visible.cV());
    // Clearing the caption of a laid-out checkable row measures it again:
    // the check part stays, the caption gap and text go.
    item* cleared = make("abc");
    cleared->setCheckable(true);
    EXPECT_FLOAT_EQ(cleared->getWidth(), 16 + 5 + 16 + 5 + 30);
    cleared->setCaptionAutosize(std::string(), true);
    EXPECT_FLOAT_EQ(cleared->getWidth(), 16 + 5 + 16);

    // With a tree expander the row is 21 wider and at least 16 high; the
    // expander shows only while the item has children.
    item* tree = make("abcde");
    tree->setItemSizeIcon(8);
    EXPECT_FLOAT_EQ(tree->getWidth(), 8 + 5 + 50);
    EXPECT_FLOAT_EQ(tree->getHeight(), 16); // the widget minimum
    panel* expander = gui->addPanel(nullptr);
    expander->connect(tree, true);
    tree->setTreeExpander(expander);
    tree->refresh();
    tree->setCaptionAutosize(std::string("abcde"), true);
    EXPECT_FLOAT_EQ(tree->getWidth(), 21 + 8 + 5 + 50);
    EXPECT_FLOAT_EQ(tree->getHeight(), 16);
    EXPECT_FALSE(expander->visible.cV());
}

// A new caption is measured again, with the 5-pixel gap between the icon
// and the text: 16 + 5 + 10 characters of 10 pixels.
TEST_F(itemTest, ACaptionChangeResizesTheRowWithTheGap)
{
    item* it = make("abc");
    EXPECT_FLOAT_EQ(it->getWidth(), 16 + 5 + 30);
    gui->render();
    it->setCaption(std::string("abcdefghij"), true);
    gui->render();
    EXPECT_FLOAT_EQ(it->getSizeMember().x, 121);
    EXPECT_FLOAT_EQ(it->getWidth(), 121);
}

TEST_F(itemTest, CheckBoxTogglesWithItsCells)
{
    item* it = make("a");
    it->setCheckable(true);
    panel* box = it->getCheckBox();
    EXPECT_TRUE(box->visible.cV());
    EXPECT_FLOAT_EQ(box->getSkinCell().x, 0);
    queue(IN::MOUSE_MOVE_ENTER, box);
    tick();
    EXPECT_FLOAT_EQ(box->getSkinCell().x, 16);
    click(box);
    EXPECT_TRUE(it->checked.cV());
    EXPECT_FLOAT_EQ(box->getSkinCell().x, 48);
    queue(IN::MOUSE_MOVE_LEAVE, box);
    tick();
    EXPECT_FLOAT_EQ(box->getSkinCell().x, 32);
    click(box);
    EXPECT_FALSE(it->checked.cV());
}

TEST_F(itemTest, SelectionAndForcedHighlight)
{
    item* it = make("a");
    it->setItemSelect();
    EXPECT_TRUE(it->isSelected());
    EXPECT_TRUE(it->getCaptionLabel()->getFlags().isFlagSet(widget::FORCED_HIGHLIGHT));
    // The row itself is lit, not only its caption.
    tick(300);
    ASSERT_NE(it->getColorHighlighted(), it->getColorNormal());
    EXPECT_EQ(it->getCurrentColor(), it->getColorHighlighted());
    it->setItemDeSelect();
    EXPECT_FALSE(it->isSelected());
    EXPECT_FALSE(it->getFlags().isFlagSet(widget::FORCED_HIGHLIGHT));

    it->setItemForceHighlighted(true);
    it->setItemDeSelect();
    EXPECT_TRUE(it->isSelected());
    EXPECT_TRUE(it->getFlags().isFlagSet(widget::FORCED_HIGHLIGHT));
    it->setItemForceHighlighted(false);
    EXPECT_FALSE(it->isSelected());
    EXPECT_FALSE(it->getCaptionLabel()->getFlags().isFlagSet(widget::FORCED_HIGHLIGHT));

    // Lit or pressed, the caption keeps the dark normal text on the light
    // item colours, where the table's white text would all but vanish.
    widget* caption = it->getCaptionLabel();
    ASSERT_EQ(caption->getTextColorHighlighted(), gui->getColor(WCC_TEXT, WCS_HIGHLIGHTED));
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed);
        if (pressed)
            caption->doDown();
        else
            caption->doHighlighted();
        tick(300);
        EXPECT_EQ(caption->getCaptionText().textColor.cV(), caption->getTextColorNormal());
        caption->doNormal();
        tick(300);
    }
}

TEST_F(itemTest, ChildOrderMovesSortsAndIndexLookUps)
{
    item* root = make("root");
    std::vector<item*> kids;
    double d = 4;
    for (const char* c : {"b", "B", "a", "ab"}) {
        kids.push_back(make(c));
        kids.back()->userDouble = d--;
        kids.back()->setParentItem(root);
        root->childList().push_back(kids.back());
    }
    item* grandchild = make("z");
    grandchild->setParentItem(kids[0]);
    kids[0]->childList().push_back(grandchild);
    EXPECT_TRUE(root->isMyItemChild(grandchild));
    EXPECT_FALSE(kids[1]->isMyItemChild(grandchild));

    root->sortChildsByCaptionAscending(false);
    EXPECT_EQ(captions(root), (std::vector<std::string>{"B", "a", "ab", "b"}));
    root->sortChildsByCaptionDescending(false);
    EXPECT_EQ(captions(root), (std::vector<std::string>{"b", "ab", "a", "B"}));
    root->sortChildsByUserDoubleAscending(false);
    EXPECT_EQ(captions(root), (std::vector<std::string>{"ab", "a", "B", "b"}));

    EXPECT_EQ(root->getChildItemAtIndex(1), kids[2]);
    EXPECT_EQ(root->getChildItemAtIndex(4), nullptr);
    EXPECT_EQ(root->getChildItemAtIndex(1000), nullptr);

    item* stranger = make("s");
    EXPECT_FALSE(root->moveChildItemBefore(kids[0], stranger));
    EXPECT_EQ(captions(root), (std::vector<std::string>{"ab", "a", "B", "b"}));
    EXPECT_TRUE(root->moveChildItemBefore(kids[0], kids[3])); // b before ab
    EXPECT_EQ(captions(root), (std::vector<std::string>{"b", "ab", "a", "B"}));
    EXPECT_TRUE(root->moveChildItemAfter(kids[3], kids[1])); // ab after B
    EXPECT_EQ(captions(root), (std::vector<std::string>{"b", "a", "B", "ab"}));
    // The moved item need not have been a child.
    EXPECT_TRUE(root->moveChildItemAfter(stranger, kids[0]));
    EXPECT_EQ(root->getItemCount(), 5u);
    EXPECT_EQ(stranger->getParentItem(), root);
    // Moving a grandchild up takes it from its old parent.
    EXPECT_TRUE(root->moveChildItemBefore(grandchild, kids[0]));
    EXPECT_EQ(kids[0]->getItemCount(), 0u);
    EXPECT_EQ(root->getItemCount(), 6u);
}

TEST_F(itemTest, DestroyedItemLeavesNoTreeLinkBehind)
{
    item* root = make("root");
    item* child = make("c");
    item* grandchild = make("g");
    child->setParentItem(root);
    root->childList().push_back(child);
    grandchild->setParentItem(child);
    child->childList().push_back(grandchild);
    gui->erase(child->getId());
    EXPECT_EQ(root->getItemCount(), 0u);
    EXPECT_EQ(grandchild->getParentItem(), nullptr);
}

TEST_F(itemTest, DescriptorAttributesRoundTrip)
{
    item* it = make("x", "it");
    it->setItemSizeIcon(20);
    it->getFlags().setFlag(widget::TREE_OPEN);
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/item.aui";
    ASSERT_TRUE(it->saveToXML(path));
    // A new item is written at the origin, as every widget is.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<WIDGET_POSITION X=\"0.000000\" Y=\"0.000000\" Z=\"0.000000\" />"), std::string::npos);
    ASSERT_TRUE(gui->openFromFile(path, nullptr, "c_", true));
    item* copy = gui->getItem("c_it");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItemSizeIcon(), 20);
    EXPECT_EQ(copy->getItemIcon(), "GUI_NULL_ICON");
    EXPECT_TRUE(copy->getFlags().isFlagSet(widget::TREE_OPEN));
    EXPECT_EQ(copy->getCaption(), "x");
}

// The item used to apply its measured size before clearing CAPTION_DIRTY, so a
// child whose layout reads the item's size measured it again without end.
TEST_F(itemTest, ChildLayoutThatReadsTheItemSizeLoads)
{
    const char* children[] = {
        "<WIDGET WIDGET_CLASS=\"6\" WIDGET_ID=\"c\"><LAYOUT HEIGHT=\"0\" /></WIDGET>",
        "<WIDGET WIDGET_CLASS=\"16\" WIDGET_ID=\"c\" />",
    };
    for (const char* child : children) {
        const std::string text = std::string("<VYR_GUI_PROJECT><WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"it\">"
                                             "<FONT_ISTANCE CAPTION=\"row\" RESOURCE_ID=\"ID_FONT1\" />")
            + child + "</WIDGET></VYR_GUI_PROJECT>";
        ASSERT_TRUE(gui->openFromString(text, nullptr, "", true)) << child;
        item* it = gui->getItem("it");
        ASSERT_NE(it, nullptr);
        ASSERT_TRUE(gui->isValid("c"));
        gui->render();
        EXPECT_GT(it->getWidth(), 0) << child;
        gui->erase("c");
        gui->erase("it");
    }
}

} // namespace
} // namespace gui_testing
