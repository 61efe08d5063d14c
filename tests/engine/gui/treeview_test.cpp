#include "widgetsTestSupport.h"

#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/treeview.h"

#include <algorithm>

namespace gui_testing {
namespace {

class treeviewTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        tree = gui->addTreeview("tree", nullptr);
        ASSERT_NE(tree, nullptr);
        edit = gui->addLabel("edit", nullptr);
        edit->setIdFont("F12", false);
        tree->setRenameEdit(edit);
        events.listen(tree, {IN::ITEM_SELECT});
    }
    item* add(const std::string& caption, item* parent = nullptr)
    {
        const int at = tree->attachItem(parent, caption);
        EXPECT_GE(at, 0);
        item* it = static_cast<item*>(tree->getWidget(at));
        it->setIdFont("F12", true);
        return it;
    }
    void setKeys(bool ctrl, bool shift)
    {
        input->keys[treeview::VK_CONTROL] = ctrl;
        input->keys[treeview::VK_SHIFT] = shift;
    }
    // Captions of the selection, sorted.
    std::vector<std::string> selection() const
    {
        std::vector<std::string> out;
        for (const item* it : tree->getSelectedItems())
            out.push_back(it->getCaption());
        std::sort(out.begin(), out.end());
        return out;
    }
    static int itemCount(const listwidget* l)
    {
        int n = 0;
        for (int i = 0; i < l->getWidgetsCount(); ++i)
            n += l->getWidget(i)->getClass() == WC_ITEM;
        return n;
    }
    treeview* tree = nullptr;
    widget* edit = nullptr;
    eventLog events;
};

TEST_F(treeviewTest, EmptyTreeShowsNoBarsAndFillsTheView)
{
    EXPECT_EQ(tree->getClass(), WC_TREEVIEW);
    EXPECT_FLOAT_EQ(tree->getWidth(), 200);
    EXPECT_FLOAT_EQ(tree->getHeight(), 100);
    gui->render();
    EXPECT_FALSE(tree->getHScrollBar()->visible.cV());
    EXPECT_FALSE(tree->getVScrollBar()->visible.cV());
    EXPECT_FLOAT_EQ(tree->getViewPanel()->getWidth(), 190);
    EXPECT_FLOAT_EQ(tree->getViewPanel()->getHeight(), 90);
}

TEST_F(treeviewTest, ScrollBarsFollowTheContent)
{
    // 5 rows of 16: fits in 100.
    std::vector<item*> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(add("row" + std::to_string(i)));
    gui->render();
    EXPECT_FALSE(tree->getVScrollBar()->visible.cV());
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getHeight(), 80);
    EXPECT_FLOAT_EQ(rows[1]->getPositionY(), tree->getContentPanel()->getHeight() - 32);

    for (int i = 5; i < 10; ++i)
        rows.push_back(add("row" + std::to_string(i)));
    gui->render();
    scrollbar* v = tree->getVScrollBar();
    EXPECT_TRUE(v->visible.cV());
    EXPECT_FLOAT_EQ(v->value.cV(), 1);
    EXPECT_FALSE(tree->getHScrollBar()->visible.cV());
    EXPECT_FLOAT_EQ(tree->getViewPanel()->getWidth(), 170);
    // The top shows at value 1; scrolling to 0 shows the bottom.
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getPositionY() + 160, tree->getViewPanel()->getHeight());
    v->value = 0;
    gui->render();
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getPositionY(), 0);
    // A bar that stays visible keeps its value across layouts; the wheel moves it.
    add("more");
    gui->render();
    EXPECT_FLOAT_EQ(v->value.cV(), 0);
    wheel(tree, 1);
    EXPECT_GT(v->value.cV(), 0);

    // Content as wide as the view shows no horizontal bar; wider does.
    item* wide = add(std::string(30, 'w')); // 300 + icon
    gui->render();
    EXPECT_TRUE(tree->getHScrollBar()->visible.cV());
    EXPECT_FLOAT_EQ(tree->getHScrollBar()->value.cV(), 0);
    EXPECT_FLOAT_EQ(tree->getViewPanel()->getHeight(), 70);
    EXPECT_FLOAT_EQ(tree->getHScrollBar()->getWidth(), 190 - 16);
    // Its thumb takes the share of the content in view.
    const float shown = tree->getViewPanel()->getWidth() / tree->getContentPanel()->getWidth();
    ASSERT_LT(shown, 1);
    EXPECT_FLOAT_EQ(tree->getHScrollBar()->getScrollbarRatio(), shown);
    tree->removeAndDeleteWidget(wide);
    gui->render();
    EXPECT_FALSE(tree->getHScrollBar()->visible.cV());
}

TEST_F(treeviewTest, ChildrenAreIndentedPerLevelAndHiddenWhileClosed)
{
    item* a = add("a");
    item* b = add("b", a);
    item* c = add("c", b);
    item* d = add("d");
    EXPECT_EQ(b->getParentItem(), a);
    EXPECT_EQ(a->getItemCount(), 1u);
    gui->render();
    EXPECT_FALSE(b->visible.cV());
    EXPECT_TRUE(a->getTreeExpander()->visible.cV());
    EXPECT_FALSE(d->getTreeExpander()->visible.cV());
    EXPECT_FLOAT_EQ(a->getTreeExpander()->getSkinCell().x, 0);
    click(a->getTreeExpander());
    click(b->getTreeExpander());
    gui->render();
    EXPECT_TRUE(c->visible.cV());
    // Open expanders show cell (16, 224), closed ones (0, 224), at every level.
    EXPECT_FLOAT_EQ(a->getTreeExpander()->getSkinCell().x, 16);
    EXPECT_FLOAT_EQ(b->getTreeExpander()->getSkinCell().x, 16);
    EXPECT_FLOAT_EQ(b->getTreeExpander()->getSkinCell().y, 224);
    EXPECT_FLOAT_EQ(d->getTreeExpander()->getSkinCell().x, 0);
    EXPECT_FLOAT_EQ(b->getPositionX() - a->getPositionX(), 10);
    EXPECT_FLOAT_EQ(c->getPositionX() - a->getPositionX(), 20);
    // Rows follow in tree order: a, b, c, then d.
    EXPECT_FLOAT_EQ(a->getPositionY() - d->getPositionY(), 3 * 16);
    // The expander makes the row 21 wider.
    EXPECT_FLOAT_EQ(d->getWidth(), 21 + 16 + 5 + 10);

    // Attaching an item below its own descendant changes nothing.
    EXPECT_EQ(tree->attachItem(c, a), -1);
    EXPECT_EQ(tree->attachItem(a, a), -1);
    EXPECT_EQ(tree->attachItem(a, nullptr), -1);
    EXPECT_EQ(a->getParentItem(), nullptr);
    EXPECT_EQ(c->getParentItem(), b);
    // Moving a subtree under another item.
    EXPECT_GE(tree->attachItem(d, b), 0);
    EXPECT_EQ(a->getItemCount(), 0u);
    EXPECT_EQ(d->getChildItemAtIndex(0), b);
    item* e = add("e", d);
    EXPECT_GE(tree->attachItemBefore(b, e), 0);
    EXPECT_EQ(d->getChildItemAtIndex(0), e);
}

// Closing an item hides its whole subtree, also the rows of a child that
// stays open; opening it again shows them.
TEST_F(treeviewTest, ClosingAnItemHidesEveryLevelBelowIt)
{
    item* a = add("a");
    item* b = add("b", a);
    item* c = add("c", b);
    click(a->getTreeExpander());
    click(b->getTreeExpander());
    gui->render();
    ASSERT_TRUE(b->visible.cV());
    ASSERT_TRUE(c->visible.cV());
    click(a->getTreeExpander());
    gui->render();
    EXPECT_TRUE(b->isTreeOpen());
    EXPECT_FALSE(b->visible.cV());
    EXPECT_FALSE(c->visible.cV());
    click(a->getTreeExpander());
    gui->render();
    EXPECT_TRUE(c->visible.cV());
}

TEST_F(treeviewTest, SingleModesSelectOneItem)
{
    item* a = add("a");
    item* b = add("b", a);
    item* c = add("c");
    click(c);
    EXPECT_EQ(selection(), std::vector<std::string>{"c"});
    EXPECT_EQ(events.types.size(), 1u);
    click(a);
    EXPECT_EQ(selection(), std::vector<std::string>{"a"});
    EXPECT_FALSE(c->isSelected());
    click(a); // no new selection, no event
    EXPECT_EQ(events.types.size(), 2u);

    tree->setSelectionMode(treeview::SINGLE_LEAF);
    click(c);
    click(a); // has children: ignored
    EXPECT_EQ(selection(), std::vector<std::string>{"c"});
    EXPECT_EQ(events.types.size(), 3u);
    click(b);
    EXPECT_EQ(selection(), std::vector<std::string>{"b"});
}

TEST_F(treeviewTest, MultipleModesWithCtrlAndShift)
{
    item* p = add("p");
    std::vector<item*> kids;
    for (const char* name : {"k0", "k1", "k2", "k3", "k4"})
        kids.push_back(add(name, p));
    item* g = add("g", kids[2]);

    tree->setSelectionMode(treeview::MULTIPLE);
    setKeys(true, false);
    click(kids[1]);
    click(kids[1]); // the only selected item stays selected
    EXPECT_EQ(selection(), std::vector<std::string>{"k1"});
    click(kids[3]);
    EXPECT_EQ(selection(), (std::vector<std::string>{"k1", "k3"}));
    click(kids[1]); // one of two: deselected
    EXPECT_EQ(selection(), std::vector<std::string>{"k3"});
    // Shift selects the run of siblings from the last selected (k1), not
    // from the first (k3).
    click(kids[1]);
    setKeys(false, true);
    click(kids[0]);
    EXPECT_EQ(selection(), (std::vector<std::string>{"k0", "k1"}));
    // From the end of the run, and from it over the first selected again.
    setKeys(true, false);
    click(kids[3]);
    setKeys(false, true);
    click(kids[4]);
    EXPECT_EQ(selection(), (std::vector<std::string>{"k3", "k4"}));
    click(kids[0]);
    EXPECT_EQ(selection(), (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4"}));
    // A plain click keeps only the clicked item.
    setKeys(false, false);
    click(kids[4]);
    EXPECT_EQ(selection(), std::vector<std::string>{"k4"});
    // Shift to an item of another parent only notifies.
    setKeys(false, true);
    const std::size_t before = events.types.size();
    click(g);
    EXPECT_EQ(selection(), std::vector<std::string>{"k4"});
    EXPECT_EQ(events.types.size(), before + 1);

    // Mode 2 takes subtrees along.
    tree->setSelectionMode(treeview::MULTIPLE_SUBTREE);
    setKeys(false, false);
    click(kids[2]);
    EXPECT_EQ(selection(), (std::vector<std::string>{"g", "k2"}));
    click(p);
    EXPECT_EQ(selection().size(), 7u);
    // Ctrl on a selected item with other selected items deselects it, its
    // ancestors and its subtree.
    setKeys(true, false);
    click(kids[2]);
    EXPECT_EQ(selection(), (std::vector<std::string>{"k0", "k1", "k3", "k4"}));
}

TEST_F(treeviewTest, RightClickOnAMultipleSelectionOpensTheMenu)
{
    menu* m = gui->addMenu("menu", nullptr);
    ASSERT_NE(m, nullptr);
    m->addItem("one");
    m->close();
    ASSERT_TRUE(tree->setPopUpMenuMultipleSelection("menu", false));
    EXPECT_EQ(tree->getPopUpMenuMultipleSelection(), "menu");
    EXPECT_FALSE(tree->setPopUpMenuMultipleSelection("tree", false));
    item* a = add("a");
    item* b = add("b");
    item* c = add("c");
    tree->setSelectionMode(treeview::MULTIPLE);
    // On an unselected item: it becomes the selection.
    queue(IN::MOUSE_RIGHT_CLICK, c, 30, 40);
    tick();
    EXPECT_EQ(selection(), std::vector<std::string>{"c"});
    EXPECT_FALSE(m->visible.cV());
    setKeys(true, false);
    click(a);
    click(b);
    setKeys(false, false);
    IN::inputEvent e(IN::MOUSE_RIGHT_CLICK, a, nullptr, 30, 40, 0, 0, 0);
    tree->onMouseRightClickItem(&e);
    EXPECT_TRUE(a->getFlags().isFlagSet(widget::POPUP_HANDLED));
    EXPECT_TRUE(m->visible.cV());
    EXPECT_FLOAT_EQ(m->getPositionX(), 30);
    EXPECT_EQ(gui->getSchedule().getPopUp(), m);
    EXPECT_EQ(selection().size(), 3u);
    tree->closePopUpMenuMultipleSelection();
    EXPECT_FALSE(m->visible.cV());
    // Through the dispatch the flag is consumed again, and the item's own
    // menu stays shut that once.
    menu* own = gui->addMenu("own", nullptr);
    ASSERT_NE(own, nullptr);
    own->addItem("two");
    own->close();
    ASSERT_TRUE(b->setPopUpMenu("own", false));
    queue(IN::MOUSE_RIGHT_CLICK, b, 50, 60);
    tick();
    EXPECT_TRUE(m->visible.cV());
    EXPECT_FALSE(own->visible.cV());
    EXPECT_FALSE(b->getFlags().isFlagSet(widget::POPUP_HANDLED));
    // In the single modes a right click is a left click.
    tree->setSelectionMode(treeview::SINGLE);
    queue(IN::MOUSE_RIGHT_CLICK, c, 0, 0);
    tick();
    EXPECT_EQ(selection(), std::vector<std::string>{"c"});
}

TEST_F(treeviewTest, RenamingInPlaceRaisesStartAndEnd)
{
    item* top = add("top");
    item* child = add("child", top);
    top->getFlags().setFlag(widget::TREE_OPEN);
    eventLog itemEvents;
    itemEvents.listen(child, {IN::TREE_ITEM_CLICK, IN::TREE_ITEM_RENAME});
    gui->render();
    const float x = child->getPositionX(), y = child->getPositionY();
    ASSERT_TRUE(tree->openCaptionChangeWindows(child));
    EXPECT_EQ(itemEvents.types, std::vector<int>{IN::TREE_ITEM_CLICK});
    gui->render();
    EXPECT_TRUE(tree->isVisibleTextEditRename());
    EXPECT_FALSE(child->visible.cV());
    EXPECT_EQ(edit->getCaption(), "child");
    EXPECT_GE(edit->getWidth(), 150);
    EXPECT_FLOAT_EQ(edit->getPositionX(), x);
    EXPECT_FLOAT_EQ(edit->getPositionY() + edit->getHeight(), y + child->getHeight());
    edit->setCaption(std::string("renamed"), true);
    EXPECT_EQ(itemEvents.types, (std::vector<int>{IN::TREE_ITEM_CLICK, IN::TREE_ITEM_RENAME}));
    EXPECT_EQ(child->getCaption(), "renamed");
    EXPECT_FALSE(tree->isVisibleTextEditRename());
    gui->render();
    EXPECT_TRUE(child->visible.cV());

    // A top-level item gets its edit box as well.
    ASSERT_TRUE(tree->openCaptionChangeWindows(top));
    gui->render();
    EXPECT_TRUE(tree->isVisibleTextEditRename());
    EXPECT_FALSE(top->visible.cV());
    edit->setCaption(std::string("top2"), true);
    EXPECT_EQ(top->getCaption(), "top2");
    gui->render();
    EXPECT_TRUE(top->visible.cV());
}

// An item wider than the view got an edit box as wide as itself, which the
// view cut off: its end, and the caret there, lay where nobody saw them.
// The box is the item's width + 40, at least 150, but ends at the view's
// right edge (left of the vertical bar when there is one).
TEST_F(treeviewTest, TheRenameEditEndsAtTheViewsRightEdge)
{
    item* top = add("top");
    top->getFlags().setFlag(widget::TREE_OPEN);
    const struct {
        const char* what;
        std::string caption;
        int moreRows; // rows added below: 10 make the tree tall
        float width;
    } cases[] = {
        // The view is 190 wide; a child stands at 10.
        {"short", "child", 0, 150},
        {"wider than the view", std::string(30, 'w'), 0, 180},
        {"beside the vertical bar", std::string(30, 'w'), 10, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        item* child = add(c.caption, top);
        std::vector<item*> rows;
        for (int i = 0; i < c.moreRows; ++i)
            rows.push_back(add("row" + std::to_string(i)));
        ASSERT_TRUE(tree->openCaptionChangeWindows(child));
        gui->render();
        EXPECT_FLOAT_EQ(edit->getWidth(), c.width);
        EXPECT_FLOAT_EQ(edit->getPositionX(), 10);
        EXPECT_EQ(tree->getVScrollBar()->visible.cV(), c.moreRows > 0);
        // Nothing else is wider than the view: no horizontal bar.
        EXPECT_FALSE(tree->getHScrollBar()->visible.cV());
        edit->setCaption(c.caption, true);
        for (item* it : rows)
            tree->removeAndDeleteWidget(it);
        tree->removeAndDeleteWidget(child);
        gui->render();
    }
}

TEST_F(treeviewTest, TheOwnRenameEditIsATextEditInEditMode)
{
    treeview* t = gui->addTreeview("t2", nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getRenameEdit(), nullptr);
    EXPECT_EQ(t->getRenameEdit()->getClass(), WC_TEXTEDIT);
    EXPECT_EQ(t->getRenameEdit()->getParent(), t->getContentPanel());
    auto* it = static_cast<item*>(t->getWidget(t->attachItem(nullptr, "name")));
    ASSERT_TRUE(t->openCaptionChangeWindows(it));
    gui->render();
    tick(); // the edit takes the simulated click
    auto* te = static_cast<textedit*>(t->getRenameEdit());
    EXPECT_TRUE(te->isInEditMode());
    EXPECT_EQ(te->getCaption(), "name");
    te->setCaption(std::string("new name"), true);
    EXPECT_EQ(it->getCaption(), "new name");
    // Replacing the edit erases the tree view's own after the next render.
    const std::string ownId = te->getId();
    t->setRenameEdit(gui->addLabel(nullptr));
    gui->render();
    EXPECT_FALSE(gui->isValid(ownId));
}

TEST_F(treeviewTest, RemovingItemsKeepsSelectionAndLinksConsistent)
{
    item* a = add("a");
    item* b = add("b", a);
    item* c = add("c", b);
    item* d = add("d");
    tree->setSelectionMode(treeview::MULTIPLE_SUBTREE);
    click(a);
    EXPECT_EQ(selection().size(), 3u);
    const std::string cId = c->getId();
    EXPECT_TRUE(tree->removeAndDeleteWidget(b));
    EXPECT_EQ(selection(), std::vector<std::string>{"a"});
    EXPECT_EQ(a->getItemCount(), 0u);
    gui->render();
    gui->render();
    EXPECT_FALSE(gui->isValid(cId));

    // An item destroyed outright leaves its children at the top level.
    item* e = add("e", d);
    gui->erase(d->getId());
    EXPECT_EQ(e->getParentItem(), nullptr);
    gui->render();
    EXPECT_TRUE(e->visible.cV());

    // A tree view that goes leaves its items as free widgets.
    const std::string aId = a->getId();
    gui->erase("tree");
    ASSERT_TRUE(gui->isValid(aId));
    EXPECT_EQ(a->getItemOf(), nullptr);
    click(a);
}

// A thousand rows below an open item: the view (90 pixels, rows of 16)
// shows the item and five rows, and only those get items (one more while
// the view still has the tree's whole height); the rest still take their
// place, so the bar reaches the last row, and scrolling there, by the bar
// or by the wheel, makes the rows that come into view.
TEST_F(treeviewTest, RowsGetTheirItemsWhenTheyComeIntoView)
{
    item* top = add("top");
    top->getFlags().setFlag(widget::TREE_OPEN);
    std::vector<int> numbers(1000);
    std::vector<void*> keys;
    for (int k = 0; k < 1000; ++k) {
        numbers[k] = k;
        keys.push_back(&numbers[k]);
    }
    std::vector<int> made;
    tree->setRows(top, keys, [&](void* key) {
        const int k = *static_cast<int*>(key);
        made.push_back(k);
        item* it = gui->addItem(nullptr);
        it->setIdFont("F12", true);
        it->setCaption("row" + std::to_string(k), true);
        return it;
    });
    // The rows made, in the order the children hold them.
    auto rowsMade = [&] {
        std::vector<int> rows;
        for (const item* it : top->getChildItems())
            rows.push_back(std::stoi(it->getCaption().substr(3)));
        return rows;
    };
    gui->render();
    EXPECT_EQ(made, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(rowsMade(), made);
    EXPECT_EQ(tree->getRowCount(top), 1000u);
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getHeight(), 16 + 1000 * 16);
    scrollbar* v = tree->getVScrollBar();
    ASSERT_TRUE(v->visible.cV());

    // The bottom: the last rows are made and stand in row order at the end.
    v->value = 0;
    gui->render();
    EXPECT_EQ(rowsMade(), (std::vector<int>{0, 1, 2, 3, 4, 5, 994, 995, 996, 997, 998, 999}));
    item* last = top->getChildItemAtIndex(11);
    EXPECT_FLOAT_EQ(last->getPositionY(), 0);
    EXPECT_FLOAT_EQ(top->getChildItemAtIndex(6)->getPositionY(), 5 * 16);
    // A row made once is not made again.
    v->value = 1;
    gui->render();
    v->value = 0;
    gui->render();
    EXPECT_EQ(made.size(), 12u);
    // The wheel uncovers the rows above.
    wheel(tree, 1);
    gui->render();
    ASSERT_GT(made.size(), 12u);
    EXPECT_EQ(made.back(), 993);
    const std::vector<int> rows = rowsMade();
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));

    // A removed row is gone, a new child is the last row.
    click(last);
    EXPECT_EQ(selection(), std::vector<std::string>{"row999"});
    EXPECT_TRUE(tree->removeAndDeleteWidget(last));
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(tree->getRowCount(top), 999u);
    item* added = add("added", top);
    EXPECT_EQ(tree->getRowCount(top), 1000u);
    gui->render();
    EXPECT_FLOAT_EQ(added->getPositionY(), 0);
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getHeight(), 16 + 1000 * 16);

    // Taking all the children ends the rows (the items go after a render).
    top->removeAndDeleteAllChilds();
    EXPECT_EQ(tree->getRowCount(top), 0u);
    gui->render();
    gui->render();
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getHeight(), 16);
    EXPECT_FALSE(v->visible.cV());
}

TEST_F(treeviewTest, DescriptorKeepsTheHierarchy)
{
    item* a = add("a");
    item* b = add("b", a);
    add("c", b);
    item* d = add("d");
    // A child before its parent in entry order.
    tree->attachItem(d, a);
    tree->setSelectionMode(treeview::MULTIPLE_SUBTREE);
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/tree.aui";
    ASSERT_TRUE(tree->saveToXML(path));
    ASSERT_TRUE(gui->openFromFile(path, nullptr, "x_", true));
    treeview* copy = gui->getTreeview("x_tree");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(itemCount(copy), 4);
    EXPECT_EQ(copy->getSelectionMode(), treeview::MULTIPLE_SUBTREE);
    item* ca = gui->getItem("x_" + a->getId());
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->getItemOf(), copy);
    ASSERT_NE(ca->getParentItem(), nullptr);
    EXPECT_EQ(ca->getParentItem()->getCaption(), "d");
    EXPECT_EQ(ca->getChildItemAtIndex(0)->getCaption(), "b");
    EXPECT_EQ(ca->getChildItemAtIndex(0)->getChildItemAtIndex(0)->getCaption(), "c");
}

} // namespace
} // namespace gui_testing
