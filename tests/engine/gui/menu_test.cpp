#include "engine/gui/widgets/menu.h"

#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/scrollbar.h"
#include "widgetsTestSupport.h"

namespace gui_testing {
namespace {

class menuTest : public widgetFixture {
protected:
    menu* makeMenu(const std::string& id)
    {
        menu* m = gui->addMenu(id, nullptr);
        EXPECT_NE(m, nullptr);
        m->close();
        return m;
    }
    // An entry of a fixed size.
    panel* block(menu* m, float w, float h)
    {
        panel* p = gui->addPanel(nullptr);
        p->setSize(w, h);
        EXPECT_TRUE(m->addWidget(p));
        return p;
    }
    item* entry(menu* m, int index) { return static_cast<item*>(m->getWidget(index)); }
    void enter(widget* w, unsigned ms = 0)
    {
        queue(IN::MOUSE_MOVE_ENTER, w);
        tick(ms);
    }
    void leave(widget* w, unsigned ms = 0)
    {
        queue(IN::MOUSE_MOVE_LEAVE, w);
        tick(ms);
    }
    // A parent with two plain entries and a third that opens sub.
    void buildChain()
    {
        parent = makeMenu("parent");
        sub = makeMenu("sub");
        parent->addItem("one");
        parent->addItem("two");
        sub->addItem("inner");
        ASSERT_EQ(parent->addSubMenu(GUI_NULL_ICON, "more", sub, 16, true), 2);
        opener = entry(parent, 2);
    }
    menu* parent = nullptr;
    menu* sub = nullptr;
    item* opener = nullptr;
};

TEST_F(menuTest, NewMenusAreVisibleVerticalGroupsWithNarrowGaps)
{
    menu* m = gui->addMenu("m", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getClass(), WC_MENU);
    EXPECT_EQ(gui->getMenu("m"), m);
    EXPECT_TRUE(m->visible.cV());
    EXPECT_FLOAT_EQ(m->widgetSpace.cV(), 2);
    EXPECT_EQ(m->getOrientation(), WO_VERTICAL);
    // Sized to its entries: widest entry and stacked heights, plus margins.
    block(m, 90, 36);
    EXPECT_FLOAT_EQ(m->getSizeMember().x, 100);
    EXPECT_FLOAT_EQ(m->getSizeMember().y, 50);
}

TEST_F(menuTest, ShowingKeepsTheMenuInsideItsArea)
{
    menu* m = makeMenu("m");
    block(m, 90, 36);
    struct placement {
        float x, y, px, py;
    };
    for (const placement& c : {placement{750, 20, 650, 20}, placement{750, 580, 650, 530}, placement{10, 10, 10, 10},
             placement{20, 590, 20, 540}}) {
        m->show(c.x, c.y);
        EXPECT_TRUE(m->visible.cV());
        EXPECT_FLOAT_EQ(m->getPositionX(), c.px) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(m->getPositionY(), c.py) << c.x << "," << c.y;
    }
    // Room neither after nor before the point: centred in the area.
    menu* mid = makeMenu("mid");
    block(mid, 490, 336);
    mid->show(400, 300);
    const float w = mid->getSizeMember().x, h = mid->getSizeMember().y;
    ASSERT_TRUE(400 + w > 800 && 400 - w < 0 && 300 + h > 600 && 300 - h < 0) << w << " x " << h;
    EXPECT_FLOAT_EQ(mid->getPositionX(), (800 - w) / 2);
    EXPECT_FLOAT_EQ(mid->getPositionY(), (600 - h) / 2);
}

TEST_F(menuTest, AMenuTallerThanItsAreaIsCutToItAndScrollsToEveryEntry)
{
    menu* m = makeMenu("tall");
    std::vector<panel*> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(block(m, 90, 33));
    EXPECT_FLOAT_EQ(m->getSizeMember().y, 712);
    m->show(10, 10);
    EXPECT_FLOAT_EQ(m->getSizeMember().y, 600);
    EXPECT_FLOAT_EQ(m->getPositionY(), 0);
    EXPECT_FLOAT_EQ(m->getPositionX(), 10);
    gui->render();
    gui->render();
    ASSERT_TRUE(m->getScrollBar()->visible.cV());
    widget* view = m->getViewWidget();
    const float viewBottom = view->getAbsolutePos().y, viewTop = viewBottom + view->getHeight();
    // The entries keep their width beside the scroll bar.
    EXPECT_GE(view->getWidth(), 90);
    EXPECT_LE(rows.front()->getAbsolutePos().y + 33, viewTop);
    m->setScrollValue(0);
    gui->render();
    EXPECT_GE(rows.back()->getAbsolutePos().y, viewBottom);
    EXPECT_LE(rows.back()->getAbsolutePos().y, viewBottom + 5);
    // Shown again where it fits, the menu is whole again.
    for (int i = 0; i < 15; ++i)
        m->removeAndDeleteWidget(0);
    m->show(10, 10);
    EXPECT_FLOAT_EQ(m->getSizeMember().y, 2 + 5 * 35 + 10);
}

// Entries nearly as wide as the area: the cut to the area's height adds the
// scroll bar, which made the menu 837 wide and placed it at x - 837, wholly
// outside at x = 0. Cut, it keeps within the area's width as well.
TEST_F(menuTest, AMenuCutToItsAreaStaysInsideItsWidthToo)
{
    menu* m = makeMenu("wide");
    block(m, 790, 590);
    for (float x : {0.0f, 5.0f, 400.0f, 790.0f}) {
        SCOPED_TRACE(x);
        m->show(x, 10);
        gui->render();
        gui->render();
        EXPECT_FLOAT_EQ(m->getSizeMember().x, 800);
        EXPECT_FLOAT_EQ(m->getSizeMember().y, 600);
        EXPECT_FLOAT_EQ(m->getPositionX(), 0);
        EXPECT_FLOAT_EQ(m->getPositionY(), 0);
        scrollbar* bar = m->getScrollBar();
        ASSERT_TRUE(bar->visible.cV());
        EXPECT_GE(bar->getAbsolutePos().x, 0);
        EXPECT_LE(bar->getAbsolutePos().x + bar->getWidth(), 800);
    }
}

TEST_F(menuTest, OnePopUpAtATime)
{
    buildChain();
    menu* other = makeMenu("other");
    other->addItem("x");
    eventSchedule& slot = gui->getSchedule();

    parent->show(100, 100);
    EXPECT_EQ(slot.getPopUp(), parent);
    // A sub-menu of the open menu leaves it open and the slot on it.
    sub->show(300, 100);
    EXPECT_TRUE(parent->visible.cV());
    EXPECT_TRUE(sub->visible.cV());
    EXPECT_EQ(slot.getPopUp(), parent);
    // Showing the menu of the slot again only moves it.
    parent->show(120, 100);
    EXPECT_FLOAT_EQ(parent->getPositionX(), 120);
    EXPECT_TRUE(sub->visible.cV() == false); // its sub-menus close first
    // An unrelated menu closes the open one and takes the slot.
    other->show(400, 300);
    EXPECT_FALSE(parent->visible.cV());
    EXPECT_TRUE(other->visible.cV());
    EXPECT_EQ(slot.getPopUp(), other);
    // Any other pop-up widget is closed too.
    panel* list = gui->addPanel("list", nullptr);
    slot.setPopUp(list);
    parent->show(10, 10);
    EXPECT_FALSE(list->visible.cV());
    EXPECT_EQ(slot.getPopUp(), parent);
}

// Closing the drop-down lists of a menu reaches into its sub-menus.
TEST_F(menuTest, DropDownListsInsideSubMenusCloseWithTheMenu)
{
    buildChain();
    combobox* combo = gui->addCombobox("combo", nullptr);
    ASSERT_NE(combo, nullptr);
    combo->addItem("a");
    combo->addItem("b");
    ASSERT_TRUE(sub->addWidget(combo));
    parent->show(100, 300);
    sub->show(300, 300);
    click(combo->getDropButton());
    ASSERT_TRUE(combo->getDropList()->visible.cV());
    parent->searchPopToClose();
    EXPECT_FALSE(combo->getDropList()->visible.cV());
    EXPECT_TRUE(sub->visible.cV());
}

TEST_F(menuTest, ClickingAPlainEntryRunsItsCallbackAndClosesTheMenu)
{
    buildChain();
    eventLog clicks;
    clicks.listen(entry(parent, 0), {IN::MOUSE_LEFT_CLICK});
    parent->show(100, 100);
    click(entry(parent, 0));
    EXPECT_EQ(clicks.types, std::vector<int>{IN::MOUSE_LEFT_CLICK});
    EXPECT_FALSE(parent->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);

    // An item added as a widget, by pointer or by id, is a plain entry too.
    for (const bool byId : {false, true}) {
        item* extra = gui->addItem(nullptr);
        ASSERT_NE(extra, nullptr);
        ASSERT_TRUE(byId ? parent->addWidget(extra->getId()) : parent->addWidget(extra));
        parent->show(100, 100);
        ASSERT_TRUE(parent->visible.cV());
        click(extra);
        EXPECT_FALSE(parent->visible.cV()) << byId;
    }

    // A menu bar stays.
    parent->notClosable = true;
    parent->show(100, 100);
    click(entry(parent, 1));
    EXPECT_TRUE(parent->visible.cV());
    parent->close();
    EXPECT_TRUE(parent->visible.cV());
}

TEST_F(menuTest, HoverOpensTheSubMenuAfterItsDelayOnly)
{
    buildChain();
    parent->show(100, 300);
    // Leaving before the delay opens nothing, now or later.
    enter(opener);
    tick(700);
    leave(opener);
    tick(100);
    EXPECT_FALSE(sub->visible.cV());
    EXPECT_EQ(parent->getPendingSubMenuItem(), nullptr);
    // Entering again starts a fresh delay: nothing opens at once. Another
    // widget going meanwhile leaves the delay running.
    gui->addPanel("other", nullptr);
    enter(opener);
    EXPECT_FALSE(sub->visible.cV());
    ASSERT_TRUE(gui->erase("other"));
    EXPECT_EQ(parent->getPendingSubMenuItem(), opener);
    tick(749);
    EXPECT_FALSE(sub->visible.cV());
    tick(1);
    ASSERT_TRUE(sub->visible.cV());
    EXPECT_EQ(sub->getPopUpOwner(), opener);
    EXPECT_EQ(sub->getActivatedFrom(), opener);
    // Beside the entry, right of it.
    const widget::point3f p = opener->getAbsolutePos();
    EXPECT_FLOAT_EQ(sub->getPositionX(), p.x + opener->getWidth() + parent->getMargin().y);
    EXPECT_EQ(gui->getSchedule().getPopUp(), parent);
    // Closing the parent closes what it opened.
    parent->close();
    EXPECT_FALSE(sub->visible.cV());
}

// A sub-menu opens right of its entry and from the entry's top upwards when
// it fits in the 800 x 600 desktop; otherwise left of the parent, or
// downwards from the entry's bottom.
TEST_F(menuTest, SubMenusOpenWhereTheyFitBesideTheirEntry)
{
    buildChain();
    for (int i = 0; i < 5; ++i)
        sub->addItem("more inner");
    struct placement {
        float x;
        bool atTheTop, right, above;
    };
    for (const placement& c : {placement{100, false, true, true}, placement{700, false, false, true},
             placement{100, true, true, false}, placement{700, true, false, false}}) {
        parent->close();
        parent->show(c.x, 100);
        if (c.atTheTop)
            parent->show(c.x, 600 - parent->getHeight());
        gui->render();
        enter(opener);
        tick(749);
        tick(1);
        ASSERT_TRUE(sub->visible.cV()) << c.x << "," << c.atTheTop;
        const widget::point3f p = opener->getAbsolutePos();
        const float sw = sub->getWidth(), sh = sub->getHeight();
        ASSERT_EQ(p.y + opener->getHeight() + sh <= 600, c.above);
        const float x = c.right ? p.x + opener->getWidth() + parent->getMargin().y : p.x - sw - parent->getMargin().x;
        const float y = c.above ? p.y + opener->getHeight() : p.y - sh;
        EXPECT_FLOAT_EQ(sub->getPositionX(), x) << c.x << "," << c.atTheTop;
        EXPECT_FLOAT_EQ(sub->getPositionY(), y) << c.x << "," << c.atTheTop;
        // The chosen side leaves the sub-menu inside the desktop.
        EXPECT_LE(sub->getPositionX() + sw, 800);
        EXPECT_LE(sub->getPositionY() + sh, 600);
        leave(opener);
    }
}

TEST_F(menuTest, MenuBarsDropTheirSubMenusBelowAndStay)
{
    menu* bar = makeMenu("bar");
    sub = makeMenu("fileMenu");
    sub->addItem("quit");
    bar->setOrientation(WO_HORIZONTAL);
    bar->notClosable = true;
    ASSERT_EQ(bar->addSubMenu(GUI_NULL_ICON, "File", sub, 16, true), 0);
    bar->addItem("Help");
    bar->show(0, 560);
    gui->render();
    item* file = entry(bar, 0);
    EXPECT_EQ(file->getSubMenuArrow()->getSkinCell().x, 48);
    enter(file);
    tick(749);
    tick(1);
    ASSERT_TRUE(sub->visible.cV());
    EXPECT_FLOAT_EQ(sub->getPositionX(), file->getAbsolutePos().x);
    EXPECT_FLOAT_EQ(sub->getPositionY(), bar->getAbsolutePos().y - sub->getHeight());
    // A click on an entry of the drop-down closes it; the bar stays.
    click(entry(sub, 0));
    EXPECT_FALSE(sub->visible.cV());
    EXPECT_TRUE(bar->visible.cV());

    // A sticky drop-down opened by the first update after the pointer
    // rested on its entry stays: the rest before it was shown is not time
    // since the pointer left it.
    sub->sticky = true;
    enter(file);
    tick(2000);
    ASSERT_TRUE(sub->visible.cV());
    tick(40);
    tick(40);
    EXPECT_TRUE(sub->visible.cV());
    // Nor does it close while the pointer goes on resting on its entry;
    // once the pointer has left the entry (not into the drop-down) it
    // closes after the sticky delay.
    tick(1000);
    EXPECT_TRUE(sub->visible.cV()) << "closed under a pointer resting on its entry";
    leave(file);
    tick(749);
    EXPECT_TRUE(sub->visible.cV());
    tick(1);
    EXPECT_FALSE(sub->visible.cV());
}

TEST_F(menuTest, StickyMenusCloseSevenHundredFiftyMillisecondsAfterThePointerLeft)
{
    buildChain();
    // Not sticky unless made so: a menu the pointer left stays open.
    parent->show(100, 300);
    enter(parent);
    leave(parent);
    tick(1000);
    EXPECT_TRUE(parent->visible.cV());
    EXPECT_FALSE(parent->isStickyTiming());
    parent->close();

    parent->sticky = true;
    sub->sticky = true;
    parent->show(100, 300);
    enter(parent);
    EXPECT_FALSE(parent->isStickyTiming());
    leave(parent);
    EXPECT_TRUE(parent->isStickyTiming());
    tick(749);
    EXPECT_TRUE(parent->visible.cV());
    tick(1);
    EXPECT_FALSE(parent->visible.cV());

    // Entering a sub-menu stops the count on it and on the menus above it.
    parent->show(100, 300);
    enter(opener);
    tick(749);
    tick(1);
    ASSERT_TRUE(sub->visible.cV());
    // The pointer rests on the opener, inside the parent: neither counts.
    EXPECT_FALSE(parent->isStickyTiming());
    EXPECT_FALSE(sub->isStickyTiming());
    leave(opener);
    EXPECT_TRUE(sub->isStickyTiming());
    enter(sub);
    EXPECT_FALSE(sub->isStickyTiming());
    EXPECT_FALSE(parent->isStickyTiming());
    tick(2000);
    EXPECT_TRUE(parent->visible.cV());
    EXPECT_TRUE(sub->visible.cV());
}

TEST_F(menuTest, SubMenuEntriesConvertBothWays)
{
    buildChain();
    EXPECT_EQ(parent->getSubMenusCount(), 1u);
    EXPECT_TRUE(opener->getFlags().isFlagSet(widget::HAS_SUB_MENU));
    EXPECT_FALSE(opener->getFlags().isFlagSet(widget::MENU_ENTRY));
    ASSERT_NE(opener->getSubMenuArrow(), nullptr);
    EXPECT_EQ(opener->getSubMenuArrow()->getParent(), opener);
    EXPECT_EQ(opener->getSubMenuArrow()->getSkinCell().x, 32);
    EXPECT_TRUE(parent->isMyMenu(sub));
    EXPECT_FALSE(sub->isMyMenu(parent));

    // Converting again only replaces the sub-menu.
    menu* third = makeMenu("third");
    const std::string arrowId = opener->getSubMenuArrow()->getId();
    EXPECT_TRUE(parent->convertItemToSubmenu(opener, third));
    EXPECT_EQ(opener->getPopUpMenuPointer(), third);
    EXPECT_EQ(opener->getSubMenuArrow()->getId(), arrowId);
    // A menu never opens itself, directly or through a sub-menu.
    EXPECT_FALSE(parent->convertItemToSubmenu(0, parent));
    third->addItem("back");
    EXPECT_FALSE(third->convertItemToSubmenu(0, parent));
    EXPECT_TRUE(third->convertItemToSubmenu(0, sub));
    EXPECT_TRUE(parent->isMyMenu(sub));
    EXPECT_FALSE(sub->convertItemToSubmenu(0, parent));
    // A foreign entry or a missing menu is refused.
    EXPECT_FALSE(parent->convertItemToSubmenu(entry(sub, 0), third));
    EXPECT_FALSE(parent->convertItemToSubmenu(0, std::string("missing")));

    EXPECT_TRUE(parent->convertSubmenuToItem(2));
    EXPECT_FALSE(parent->convertSubmenuToItem(2));
    EXPECT_FALSE(gui->isValid(arrowId));
    EXPECT_EQ(opener->getSubMenuArrow(), nullptr);
    EXPECT_TRUE(opener->getFlags().isFlagSet(widget::MENU_ENTRY));
    EXPECT_EQ(opener->getPopUpMenuPointer(), nullptr);
    parent->show(10, 10);
    click(opener);
    EXPECT_FALSE(parent->visible.cV());
}

TEST_F(menuTest, AddSubMenuFailsWithMinusOneAndAddsNothing)
{
    buildChain();
    const int before = parent->getWidgetsCount();
    EXPECT_EQ(parent->addSubMenu(GUI_NULL_ICON, "nowhere", std::string("missing"), 16, true), -1);
    EXPECT_EQ(parent->addSubMenu(std::string(""), "self", parent, 16, true), -1);
    item* loose = gui->addItem("loose", nullptr);
    EXPECT_EQ(parent->addSubMenu(loose, std::string("one")), -1);
    EXPECT_EQ(parent->getWidgetsCount(), before);
    item* kept = gui->addItem("kept", nullptr);
    EXPECT_EQ(parent->addSubMenu(kept, std::string("sub")), before);
    EXPECT_EQ(kept->getPopUpMenuPointer(), sub);

    // Named by its id, by icon or by texture, the sub-menu's entry takes
    // the icon size and the state given.
    menu* byIcon = makeMenu("byIcon");
    menu* byTexture = makeMenu("byTexture");
    const int a = parent->addSubMenu(GUI_NULL_ICON, "icon", std::string("byIcon"), 24, false);
    const int b = parent->addSubMenu(std::string("GUI_NULL_ICON"), "texture", std::string("byTexture"), 24, false);
    for (const auto& [at, m] : {std::pair{a, byIcon}, std::pair{b, byTexture}}) {
        ASSERT_GE(at, 0);
        EXPECT_EQ(entry(parent, at)->getPopUpMenuPointer(), m);
        EXPECT_EQ(entry(parent, at)->getItemSizeIcon(), 24);
        EXPECT_FALSE(entry(parent, at)->isEnabled());
    }
}

TEST_F(menuTest, RemovingAnEntryUndoesWhatTheMenuDidToIt)
{
    buildChain();
    item* plain = entry(parent, 0);
    widget* arrow = opener->getSubMenuArrow();
    const std::string arrowId = arrow->getId();
    ASSERT_TRUE(parent->removeWidget(2));
    EXPECT_FALSE(opener->getFlags().isFlagSet(widget::HAS_SUB_MENU));
    EXPECT_EQ(opener->getPopUpMenuPointer(), nullptr);
    EXPECT_EQ(opener->getSubMenuArrow(), nullptr);
    EXPECT_FALSE(gui->isValid(arrowId));
    EXPECT_EQ(opener->getItemOf(), nullptr);
    EXPECT_EQ(sub->getPopUpOwner(), nullptr);
    // Hovering the removed entry opens nothing.
    enter(opener);
    tick(1000);
    EXPECT_FALSE(sub->visible.cV());

    const int callbacks = plain->getInputDelegateCount(IN::MOUSE_LEFT_CLICK);
    ASSERT_TRUE(parent->removeWidget(plain, true));
    EXPECT_FALSE(plain->getFlags().isFlagSet(widget::MENU_ENTRY));
    EXPECT_EQ(plain->getInputDelegateCount(IN::MOUSE_LEFT_CLICK), callbacks - 1);
    EXPECT_EQ(plain->getRedirect(), nullptr);
}

TEST_F(menuTest, CollapseSeparatorHidesLeadingDoubledAndTrailingSeparators)
{
    menu* m = makeMenu("m");
    const std::string layout = "ssAssBs";
    for (char c : layout) {
        if (c == 's')
            ASSERT_TRUE(m->addSeparator());
        else
            m->addItem(std::string(1, c));
    }
    m->collapseSeparator();
    std::string shown;
    for (int i = 0; i < m->getWidgetsCount(); ++i)
        shown += m->getWidget(i)->visible.cV() ? '1' : '0';
    EXPECT_EQ(shown, "0111010");
}

TEST_F(menuTest, DescriptorItemsNameSubMenusReadLater)
{
    const std::string text = "<VYR_GUI_PROJECT>"
                             "<WIDGET WIDGET_CLASS=\"3\" WIDGET_ID=\"bar\" NOTCLOSABLE=\"1\">"
                             "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"file\" SUB_MENU=\"fileMenu\" />"
                             "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"help\" />"
                             "</WIDGET>"
                             "<WIDGET WIDGET_CLASS=\"3\" WIDGET_ID=\"fileMenu\">"
                             "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"quit\" />"
                             "</WIDGET></VYR_GUI_PROJECT>";
    ASSERT_TRUE(gui->openFromString(text, nullptr, "w_", false));
    menu* bar = gui->getMenu("w_bar");
    menu* fileMenu = gui->getMenu("w_fileMenu");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_TRUE(bar->notClosable.cV());
    EXPECT_FALSE(fileMenu->notClosable.cV());
    item* file = gui->getItem("w_file");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->getFlags().isFlagSet(widget::HAS_SUB_MENU));
    EXPECT_EQ(file->getPopUpMenuPointer(), fileMenu);
    EXPECT_TRUE(gui->getItem("w_help")->getFlags().isFlagSet(widget::MENU_ENTRY));
    EXPECT_EQ(bar->getSubMenusCount(), 1u);
}

// A separator read from a descriptor had no way to its menu: the pointer
// moving from an entry onto it left the menu, and a sticky menu closed
// under the pointer. Nested in the menu's element, or read at the top of a
// descriptor with the menu as the parent, the separator is inside the menu.
TEST_F(menuTest, APointerOnADescriptorSeparatorIsInsideTheMenu)
{
    const std::string entries = "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"full\" />"
                                "<WIDGET WIDGET_CLASS=\"9\" WIDGET_ID=\"line\" />"
                                "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"exit\" />";
    const struct {
        const char* prefix;
        bool nested;
    } cases[] = {{"n_", true}, {"t_", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string prefix = c.prefix;
        menu* m = nullptr;
        if (c.nested) {
            ASSERT_TRUE(gui->openFromString("<VYR_GUI_PROJECT><WIDGET WIDGET_CLASS=\"3\" WIDGET_ID=\"fileMenu\">"
                    + entries + "</WIDGET></VYR_GUI_PROJECT>",
                nullptr, prefix, true));
            m = gui->getMenu(prefix + "fileMenu");
        } else {
            m = makeMenu(prefix + "fileMenu");
            ASSERT_TRUE(gui->openFromString("<VYR_GUI_PROJECT>" + entries + "</VYR_GUI_PROJECT>", m, prefix, true));
        }
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->getWidgetsCount(), 3);
        widget* full = gui->getWidget(prefix + "full");
        widget* line = gui->getWidget(prefix + "line");
        ASSERT_NE(line, nullptr);
        m->sticky = true;
        m->show(100, 300);
        enter(full, 100);
        leave(full);
        enter(line);
        tick(1000);
        tick(1000);
        EXPECT_TRUE(m->visible.cV()) << "closed under the pointer on its separator";
        // Leaving the separator for outside leaves the menu.
        leave(line);
        tick(750);
        EXPECT_FALSE(m->visible.cV());
    }
}

TEST_F(menuTest, ADeletedSubMenuLeavesPlainEntries)
{
    buildChain();
    ASSERT_TRUE(gui->erase("sub"));
    EXPECT_FALSE(opener->getFlags().isFlagSet(widget::HAS_SUB_MENU));
    EXPECT_TRUE(opener->getFlags().isFlagSet(widget::MENU_ENTRY));
    EXPECT_EQ(opener->getPopUpMenuPointer(), nullptr);
    EXPECT_EQ(parent->getSubMenusCount(), 0u);
    gui->render();
}

} // namespace
} // namespace gui_testing
