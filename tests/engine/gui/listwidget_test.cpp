/*
 * Drives the listwidget interface through a minimal container that is both a panel and a
 * listwidget, so entries can be added, found, moved and removed without the behaviour of a real
 * list control. The fixture hands the container to the gui and keeps a plain pointer to it. The
 * container overrides two hooks and records their calls, which lets the tests tell operations that
 * trigger a resize or a change notice from those that do not. Deletion takes effect in two steps,
 * so a test that checks for an erased entry has to render first. The last test repeats one check
 * on a combo box and a tree view through the shared listwidget interface.
 */
#include "widgetsTestSupport.h"

#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/listwidget.h"
#include "engine/gui/widgets/treeview.h"

namespace gui_testing {
namespace {

// The plainest container: a panel whose own children are the entries.
class listPanel : public panel, public listwidget {
public:
    // The listwidget base is default-constructed and panel receives only the window, so the owner
    // link has to be set in the body.
    explicit listPanel(VYR::SYSTEM::winBase* w) : panel(w) { ownerWidget = this; }
    // Counts instead of measuring, so a test can compare the count before and after a call.
    void computeAutoSize() override { ++autoSizes; }
    // Stores the bare pointer without owning it. An entry may be erased later, so compare these
    // pointers but do not dereference them.
    void onWidgetChange(widget* w) override { changed.push_back(w); }
    int autoSizes = 0;
    std::vector<widget*> changed;
};

class listwidgetTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        // The gui takes ownership through the unique_ptr. The downcast is sound because the object
        // is created in this same statement, and a null result stays null for the assertion below.
        // A fatal failure in SetUp makes gtest skip the test body.
        list = static_cast<listPanel*>(gui->addWidget("list", std::make_unique<listPanel>(win.get()), nullptr));
        ASSERT_NE(list, nullptr);
    }
    listPanel* list = nullptr;
};

TEST_F(listwidgetTest, AddingByCaptionMakesAnItemAtTheEnd)
{
    EXPECT_EQ(list->addItem("first"), 0);
    // The return value is the index of the new entry, so the second addition answers 1. The last
    // argument is the enabled state, checked below.
    EXPECT_EQ(list->addItem(GUI_COPY_ICON, "second", 24, false), 1);
    EXPECT_EQ(list->getWidgetsCount(), 2);
    EXPECT_EQ(list->getWidgetCaption(1), "second");
    EXPECT_EQ(list->getItemIcon(1), "GUI_COPY_ICON");
    EXPECT_EQ(list->getItemSizeIcon(1), 24);
    EXPECT_FALSE(list->isWidgetEnabled(1));
    EXPECT_TRUE(list->isWidgetEnabled(0));
    EXPECT_EQ(list->getItemIcon(0), "GUI_NULL_ICON");
    // A lower bound: two additions need at least two size passes, but more are allowed.
    EXPECT_GE(list->autoSizes, 2);
    // An out-of-table icon falls back to the empty icon.
    EXPECT_EQ(list->addItem(static_cast<GUI_ICON>(99), "third", 16, true), 2);
    EXPECT_EQ(list->getItemIcon(2), "GUI_NULL_ICON");
}

TEST_F(listwidgetTest, BadPositionsAnswerEmptyAndChangeNothing)
{
    list->addItem("a");
    const int n = list->getWidgetsCount();
    // With one entry n is 1, so the loop tries a negative index, the first index past the end and
    // one far beyond it.
    for (int bad : {-1, n, 1000}) {
        EXPECT_EQ(list->getWidget(bad), nullptr) << bad;
        EXPECT_FALSE(list->setWidgetCaption(bad, std::string("x"))) << bad;
        EXPECT_FALSE(list->setWidgetCaption(bad, 3)) << bad;
        EXPECT_FALSE(list->setWidgetEnabled(bad, false)) << bad;
        EXPECT_FALSE(list->setWidgetVisible(bad, false)) << bad;
        EXPECT_FALSE(list->setWidgetToolTip(bad, "t")) << bad;
        EXPECT_FALSE(list->setWidgetUserPointer(bad, this)) << bad;
        EXPECT_FALSE(list->setWidgetUserString(bad, "s")) << bad;
        EXPECT_FALSE(list->setItemIcon(bad, "GUI_NULL_ICON")) << bad;
        EXPECT_FALSE(list->setItemSizeIcon(bad, 8)) << bad;
        EXPECT_EQ(list->getWidgetCaption(bad), "") << bad;
        EXPECT_EQ(list->getWidgetUserPointer(bad), nullptr) << bad;
        EXPECT_EQ(list->getWidgetUserFlags(bad).getMask(), 0) << bad;
        EXPECT_FALSE(list->isWidgetVisible(bad)) << bad;
        EXPECT_EQ(list->getItemSizeIcon(bad), -1) << bad;
        EXPECT_FALSE(list->removeWidget(bad)) << bad;
        EXPECT_FALSE(list->removeAndDeleteWidget(bad)) << bad;
    }
    EXPECT_EQ(list->getWidgetsCount(), n);
    EXPECT_EQ(list->getWidgetCaption(0), "a");
}

TEST_F(listwidgetTest, CaptionLookUpIsExactAndFindsTheFirst)
{
    list->addItem("same");
    list->addItem("other");
    list->addItem("same");
    // Despite its name this is the third entry, the second one captioned "same". Removing by
    // caption takes index 0, so this entry moves from 2 to 1 and "other" becomes 0.
    widget* second = list->getWidget(2);
    EXPECT_EQ(list->getWidgetIndex("same"), 0);
    EXPECT_EQ(list->getWidgetIndex("SAME"), -1);
    EXPECT_EQ(list->getWidgetIndex("sam"), -1);
    EXPECT_EQ(list->getWidgetIndex(second), 2);
    EXPECT_TRUE(list->removeWidget("same"));
    EXPECT_EQ(list->getWidgetsCount(), 2);
    EXPECT_EQ(list->getWidget(1), second);
    EXPECT_FALSE(list->removeWidget("SAME"));
}

TEST_F(listwidgetTest, RemoveAndDeleteHidesNowAndErasesAfterTheNextRender)
{
    list->addItem("a");
    list->addItem("b");
    widget* a = list->getWidget(0);
    // The id is copied because the widget is gone after the render, when reading it through the
    // pointer would be invalid.
    const std::string id = a->getId();
    EXPECT_TRUE(list->removeAndDeleteWidget(a));
    EXPECT_FALSE(a->visible.cV());
    EXPECT_EQ(list->getWidgetsCount(), 1);
    EXPECT_TRUE(gui->isValid(id));
    gui->render();
    EXPECT_FALSE(gui->isValid(id));
    // The cast selects the widget pointer overload, since a bare nullptr could also match others.
    EXPECT_FALSE(list->removeAndDeleteWidget(static_cast<widget*>(nullptr)));

    // clear on an empty container only runs the size hook.
    list->clear();
    // Entry b was still listed at the first clear, so the count is read only after that call. The
    // second clear must then add exactly one.
    const int before = list->autoSizes;
    EXPECT_TRUE(list->clear());
    EXPECT_EQ(list->autoSizes, before + 1);
}

TEST_F(listwidgetTest, RemoveWidgetReturnsTheEntryToFreePlacement)
{
    panel* p = gui->addPanel("p", nullptr);
    p->setRect2D(7, 9, 30, 40);
    list->addItem(static_cast<item*>(nullptr), true);
    // Connecting directly makes the panel an entry, because the container's children are its
    // entries.
    p->connect(list, true);
    p->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    p->getLayout().setWidthSizeLayout(layout::W_FILL, 0, false);
    // Alignment and fill have now replaced the free rectangle, which gives the removal below
    // something to restore.
    EXPECT_NE(p->getPositionMember().x, 7);
    EXPECT_TRUE(list->removeWidget(p, true));
    EXPECT_TRUE(p->getFlags().isFlagSet(widget::DETACHED));
    EXPECT_NE(p->getParent(), list);
    // The rectangle set before connecting returns: x is 7 and the width 30.
    EXPECT_FLOAT_EQ(p->getPositionMember().x, 7);
    EXPECT_FLOAT_EQ(p->getSizeMember().x, 30);
    layout::HORIZONTAL_ALIGNMENT h{};
    layout::WIDTH_SIZE_LAYOUT w{};
    float o = 0;
    bool pc = false;
    p->getLayout().getHorizontalAlignment(h, o, pc);
    p->getLayout().getWidthSizeLayout(w, o, pc);
    EXPECT_EQ(h, layout::H_FREE);
    EXPECT_EQ(w, layout::W_FREE);
    // A widget that is not an item has no icon size.
    p->connect(list, true);
    EXPECT_FALSE(list->setItemSizeIcon(list->getWidgetIndex(p), 8));
    EXPECT_EQ(list->getItemSizeIcon(list->getWidgetIndex(p)), -1);
}

TEST_F(listwidgetTest, MovingReordersWithoutRefreshing)
{
    list->addItem("a");
    list->addItem("b");
    list->addItem("c");
    const int sizes = list->autoSizes;
    // The order goes from a, b, c to c, a, b. Moving the entry at 0 after the one at 2 then puts c
    // behind b and restores a, b, c.
    list->moveBefore(list->getWidget(2), list->getWidget(0));
    EXPECT_EQ(list->getWidgetCaption(0), "c");
    list->moveAfter(list->getWidget(0), list->getWidget(2));
    EXPECT_EQ(list->getWidgetCaption(2), "c");
    EXPECT_EQ(list->getWidgetCaption(0), "a");
    EXPECT_EQ(list->autoSizes, sizes);
}

TEST_F(listwidgetTest, PerEntrySettersRunTheHooks)
{
    list->addItem("a");
    list->addItem("b");
    EXPECT_TRUE(list->setWidgetCaption(1, std::string("bee")));
    EXPECT_EQ(list->getWidgetCaption(1), "bee");
    EXPECT_EQ(list->changed.back(), list->getWidget(1));
    EXPECT_TRUE(list->setWidgetVisible(0, false));
    EXPECT_FALSE(list->isWidgetVisible(0));
    list->showAll();
    EXPECT_TRUE(list->isWidgetVisible(0));
    list->hideAll();
    EXPECT_FALSE(list->isWidgetVisible(1));
    EXPECT_TRUE(list->setWidgetUserString(0, "u"));
    EXPECT_EQ(list->getWidgetUserString(0), "u");
    // Setting a flag on the returned object must reach the entry itself, so the accessor cannot
    // hand back a copy.
    list->getWidgetUserFlags(0).setFlag(4);
    EXPECT_TRUE(list->getWidget(0)->userFlags.isFlagSet(4));
    EXPECT_TRUE(list->setItemIcon(0, GUI_CUT_ICON));
    EXPECT_EQ(list->getItemIcon(0), "GUI_CUT_ICON");
    EXPECT_TRUE(list->setItemSizeIcon(0, 20));
    EXPECT_EQ(list->getItemSizeIcon(0), 20);
    EXPECT_EQ(list->getPictureBoxItem(list->getWidget(0)), static_cast<item*>(list->getWidget(0))->getIconBox());
    // The list is a widget but not an item, so it has no icon box to return.
    EXPECT_EQ(list->getPictureBoxItem(static_cast<widget*>(list)), nullptr);
    // The same through a constant list.
    const listwidget& viewed = *list;
    const auto* first = static_cast<const item*>(list->getWidget(0));
    EXPECT_EQ(viewed.getPictureBoxItem(first), first->getIconBox());
    EXPECT_EQ(viewed.getLabelItem(first), first->getCaptionLabel());
    EXPECT_EQ(viewed.getPictureBoxItem(static_cast<const widget*>(list)), nullptr);
    EXPECT_EQ(viewed.getLabelItem(static_cast<const widget*>(list)), nullptr);
    EXPECT_TRUE(list->disconnectAllChild());
    EXPECT_EQ(list->getWidgetsCount(), 0);
}

struct changeCounter {
    void onChange() { ++changes; }
    int changes = 0;
};

// Detaching every entry hides each one, through its visible field's
// notification, whichever container held it.
TEST_F(listwidgetTest, DisconnectingAllChildrenHidesEveryEntry)
{
    combobox* combo = gui->addCombobox("combo", nullptr);
    treeview* tree = gui->addTreeview("tree", nullptr);
    ASSERT_TRUE(combo && tree);
    const std::pair<const char*, listwidget*> containers[]
        = {{"plain", list}, {"combo box", combo}, {"tree view", tree}};
    for (const auto& [name, container] : containers) {
        for (const char* caption : {"a", "b", "c"})
            container->addItem(caption);
        // The entries made (a tree view holds parts of its own beside them).
        std::vector<widget*> entries;
        // Filtering by class skips a container's own parts, which would otherwise upset the count
        // of three.
        for (int i = 0; i < container->getWidgetsCount(); ++i)
            if (widget* w = container->getWidget(i); w->getClass() == WC_ITEM)
                entries.push_back(w);
        ASSERT_EQ(entries.size(), 3u) << name;
        // Sized once up front because each handler keeps the address of its counter; growing the
        // vector later could move the counters.
        std::vector<changeCounter> counters(3);
        std::vector<VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>> handlers;
        for (int i = 0; i < 3; ++i) {
            // Shown before the handler is registered, so this change is not counted and the later
            // hiding is a real change from true to false.
            entries[i]->visible = true;
            handlers.emplace_back(VYR::SYSTEM::delegate::fromMethod<&changeCounter::onChange>(&counters[i]));
            entries[i]->visible.registerEventOnChangeValue(handlers.back());
        }
        EXPECT_TRUE(container->disconnectAllChild()) << name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(entries[i]->visible.cV()) << name << " entry " << i;
            // Exactly one notification is expected: hiding an entry twice with a notice each time
            // would fail as surely as hiding it silently.
            EXPECT_EQ(counters[i].changes, 1) << name << " entry " << i;
            EXPECT_EQ(container->getWidgetIndex(entries[i]), -1) << name << " entry " << i;
            EXPECT_TRUE(entries[i]->getFlags().isFlagSet(widget::DETACHED)) << name << " entry " << i;
            // The entries outlive this iteration but the counters do not, so the handlers must
            // come off before the counters are destroyed.
            entries[i]->visible.removeEventOnChangeValue(handlers[i]);
        }
    }
}

} // namespace
} // namespace gui_testing
