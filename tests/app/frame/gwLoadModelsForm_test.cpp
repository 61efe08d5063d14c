// The load-models form on a headless GUI, with a "data.xml" fixture in a
// private data folder and the scripted dialogs.
#include "app/frame/gwLoadModelsForm.h"
#include "app/frame/gwPreview.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/treeview.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/files.h"
#include "platform/win/messageBox.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/app/frame/meshFiles.h"
#include "tests/engine/gui/guiTestSupport.h"

#include <ctime>
#include <fstream>

using namespace VYR;

namespace {

struct recordingCompletion : gwLoadModelsForm::completion {
    void filesChosen(const std::array<std::vector<std::string>, 3>& f) override { files.push_back(f); }
    void modelsChosen(const std::array<MESH::EDITING::editMeshNode*, 3>& m) override { models.push_back(m); }
    std::vector<std::array<std::vector<std::string>, 3>> files;
    std::vector<std::array<MESH::EDITING::editMeshNode*, 3>> models;
};

class loadModelsForm : public gui_testing::guiFixture {
protected:
    void SetUp() override
    {
        guiFixture::SetUp();
        program.settings.dataFolder = data.path();
        for (const char* name : {"a1.stl", "a2.stl", "s1.stl", "n1.stl", "g1.stl"})
            ASSERT_TRUE(frame_testing::writeBoxStl(data.path() + "/" + name, 1, 2, 3));
    }
    void writeDataXml(const std::string& text) { std::ofstream(data.path() + "/data.xml") << text; }
    gwLoadModelsForm* make(int flags)
    {
        auto* form = new gwLoadModelsForm(win.get());
        form->application = &program.app;
        form->stateFlags.setMask(flags);
        EXPECT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(form), nullptr), nullptr);
        form->setRect2D(0, 0, 1157, 660);
        return form;
    }
    static std::vector<std::string> captions(GUI::item* parent)
    {
        std::vector<std::string> out;
        for (GUI::item* it : parent->getChildItems())
            out.push_back(it->getCaption());
        return out;
    }
    void click(gwLoadModelsForm* form, void (gwLoadModelsForm::*handler)(const SYSTEM::INPUT::inputEvent*),
        GUI::widget* target)
    {
        SYSTEM::INPUT::inputEvent e(SYSTEM::INPUT::MOUSE_LEFT_CLICK, target, nullptr);
        (form->*handler)(&e);
    }
    frame_testing::testApplication program;
    plat::fs::TempDir data;
};

// A scan lists its own file, then the files of the elements below it, depth
// first; "pair" has none below it.
const char* const scans = R"(<?xml version="1.0" ?>
<root>
    <ARC Caption="arch" FileName="a1.stl"><M FileName="a2.stl"/></ARC>
    <STUMP Caption="stump" FileName="s1.stl"><M FileName="a1.stl"/></STUMP>
    <ANTAGONISTS Caption="pair" FileName="n1.stl"/>
    <ARC Caption="gone" FileName="missing.stl"/>
    <ARC Caption="outside" FileName="../a1.stl"/>
    <ARC Caption="absolute" FileName="/etc/passwd"/>
    <ARC Caption="drive" FileName="C:a1.stl"/>
    <OTHER Caption="other"><ARC Caption="hidden" FileName="a1.stl"/></OTHER>
    <GROUP Caption="group"><GROUP Caption="inner"><ARC Caption="deep" FileName="g1.stl"><M FileName="../x.stl"><M FileName="a2.stl"/></M><M FileName="a1.stl"/></ARC></GROUP></GROUP>
</root>)";

TEST_F(loadModelsForm, listsTheScansOfTheKindsItsFlagsAsk)
{
    writeDataXml(scans);
    // A name with a drive letter is refused even where a file of that name
    // lies in the folder.
    ASSERT_TRUE(frame_testing::writeBoxStl(data.path() + "/C:a1.stl", 1, 2, 3));
    gwLoadModelsForm* form = make(gwLoadModelsForm::LIST_ARC | gwLoadModelsForm::LIST_ANTAGONISTS);
    ASSERT_NE(form->roots[0], nullptr);
    EXPECT_EQ(captions(form->roots[0]), (std::vector<std::string>{"arch", "pair", "group"}));
    GUI::item* group = form->roots[0]->getChildItems().back();
    EXPECT_EQ(group->getItemIcon(), "RES_TREE_GROUP");
    GUI::item* deep = group->getChildItems().front()->getChildItems().front();
    EXPECT_EQ(deep->getCaption(), "deep");
    // The elements below a scan, depth first; one naming a file outside the
    // data folder is left out, not what lies below it.
    EXPECT_EQ(*static_cast<std::vector<std::string>*>(deep->userPointer),
        (std::vector<std::string>{data.path() + "//g1.stl", data.path() + "//a2.stl", data.path() + "//a1.stl"}));
    GUI::item* arch = form->roots[0]->getChildItems().front();
    EXPECT_EQ(arch->getItemIcon(), "RES_TREE_ARC");
    EXPECT_EQ(arch->getUserString(), data.path() + "//a1.stl");
    EXPECT_EQ(*static_cast<std::vector<std::string>*>(arch->userPointer),
        (std::vector<std::string>{data.path() + "//a1.stl", data.path() + "//a2.stl"}));
    EXPECT_NE(arch->getToolTip().find("  a1"), std::string::npos) << arch->getToolTip();

    // A group toggles on a double click.
    const bool open = group->isTreeOpen();
    SYSTEM::INPUT::inputEvent twice(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, group, nullptr);
    form->onTreeGroupToggle(&twice);
    EXPECT_NE(group->isTreeOpen(), open);

    // A click on a scan loads its files into the slot's preview; a scan
    // with nothing below it loads its own file.
    SYSTEM::INPUT::inputEvent select(SYSTEM::INPUT::ITEM_SELECT, arch, nullptr);
    form->onTreeItemClick(&select);
    EXPECT_EQ(form->previews[0]->models.size(), 2u);
    EXPECT_FALSE(form->previews[0]->placeholder->visible.cV());
    GUI::item* pair = *std::next(form->roots[0]->getChildItems().begin());
    ASSERT_EQ(pair->getCaption(), "pair");
    SYSTEM::INPUT::inputEvent selectPair(SYSTEM::INPUT::ITEM_SELECT, pair, nullptr);
    form->onTreeItemClick(&selectPair);
    EXPECT_EQ(form->previews[0]->modelNames, std::vector<std::string>{data.path() + "//n1.stl"});
    EXPECT_FALSE(form->previews[0]->placeholder->visible.cV());
}

// The three slots stand side by side across the form, each a third of its
// width, the middle one taking what the other two leave where the flags ask;
// an empty slot says which scan it waits for.
TEST_F(loadModelsForm, theSlotsStandSideBySideAndSayWhatTheyWaitFor)
{
    writeDataXml(scans);
    for (const int flags : {0, int(gwLoadModelsForm::MIDDLE_TAKES_REST)}) {
        SCOPED_TRACE(flags);
        gwLoadModelsForm* form = make(gwLoadModelsForm::LIST_ARC | flags);
        tick();
        gui->render();
        tick();
        form->resize();
        const auto columns = [&](GUI::widget* parent, const std::array<GUI::widget*, 3>& slot) {
            const auto margin = parent->getMargin();
            const float left = parent->getAbsolutePos().x + margin.x;
            const float inner = parent->getWidth() - (margin.x + margin.y);
            float start[3], end[3];
            for (int i = 0; i < 3; ++i) {
                start[i] = slot[i]->getAbsolutePos().x;
                end[i] = start[i] + slot[i]->getWidth();
            }
            EXPECT_NEAR(start[0], left, 1.5f);
            EXPECT_NEAR(end[2], left + inner, 1.5f);
            EXPECT_NEAR(start[1] + end[1], 2 * left + inner, 1.5f); // the middle one centred
            if (flags == 0) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(end[i] - start[i], 0.33f * inner, 1.5f) << i;
            } else {
                EXPECT_NEAR(start[1], end[0], 1.5f);
                EXPECT_NEAR(end[1], start[2], 1.5f);
            }
        };
        columns(form->panelPreview, {form->previews[0], form->previews[1], form->previews[2]});
        columns(form->panelForm, {form->slotPanels[0], form->slotPanels[1], form->slotPanels[2]});
        EXPECT_EQ(form->previews[0]->placeholder->getCaption(), "t106");
        EXPECT_EQ(form->previews[1]->placeholder->getCaption(), "t107");
        EXPECT_EQ(form->previews[2]->placeholder->getCaption(), "t107");
        ASSERT_TRUE(gui->erase(form->getId()));
    }
}

TEST_F(loadModelsForm, withoutTheArcFlagStumpsAreStillListed)
{
    writeDataXml(scans);
    gwLoadModelsForm* stumps = make(gwLoadModelsForm::LIST_STUMP);
    EXPECT_EQ(captions(stumps->roots[1]), (std::vector<std::string>{"stump", "group"}));
    EXPECT_EQ(stumps->roots[2]->getCaption(), "Brivant Data Scan");
}

TEST_F(loadModelsForm, aDocumentWithoutARootElementFillsNothing)
{
    writeDataXml("<Root><ARC Caption=\"arch\" FileName=\"a1.stl\"/></Root>");
    gwLoadModelsForm* form = make(gwLoadModelsForm::LIST_ARC);
    EXPECT_TRUE(captions(form->roots[0]).empty());
}

TEST_F(loadModelsForm, theDateTextTakesTheLocalFileTime)
{
    std::tm t{};
    t.tm_year = 110;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_isdst = -1;
    const int64_t ns = static_cast<int64_t>(std::mktime(&t)) * 1000000000;
    EXPECT_EQ(gwLoadModelsForm::dateText("/data/a12.ply", ns), "05/03/2010  14:7  a12");
    t = std::tm{};
    t.tm_year = 111;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_isdst = -1;
    EXPECT_EQ(
        gwLoadModelsForm::dateText("b.stl", static_cast<int64_t>(std::mktime(&t)) * 1000000000), "01/01/2011  9:5  b");
}

TEST_F(loadModelsForm, stepsOnlyInItsStateAndNextChecksTheSlots)
{
    writeDataXml(scans);
    gwLoadModelsForm* form = make(gwLoadModelsForm::LIST_ARC);
    recordingCompletion done;
    form->handler = &done;
    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);

    program.states.setState(1000, 0);
    EXPECT_FALSE(form->isVisible());
    click(form, &gwLoadModelsForm::onPrev, form->prevItem);
    click(form, &gwLoadModelsForm::onCancel, form->cancelItem);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_EQ(program.states.currentState.cV(), 1000u);
    EXPECT_TRUE(boxes->requests().empty());

    program.states.setState(1098, 0);
    EXPECT_TRUE(form->visible.cV());
    program.states.busy = true;
    EXPECT_FALSE(form->nextItem->enabled.cV());
    program.states.busy = false;
    EXPECT_TRUE(form->trees[2]->enabled.cV());

    const std::string a1 = data.path() + "/a1.stl", a2 = data.path() + "/a2.stl";
    // Only slot 2 filled: text 34.
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, true, a1, 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[2]);
    ASSERT_EQ(form->previews[2]->modelNames.size(), 1u);
    boxes->expectMessageBox("t34", plat::win::IDOK);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    // The same file in slots 0 and 1: text 35.
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, true, a1, 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[0]);
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, true, a1, 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[1]);
    boxes->expectMessageBox("t35", plat::win::IDOK);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_TRUE(done.files.empty());
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    // Different files: the three lists in slot order.
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, true, a2, 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[1]);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    ASSERT_EQ(done.files.size(), 1u);
    EXPECT_EQ(done.files[0][0], std::vector<std::string>{a1});
    EXPECT_EQ(done.files[0][1], std::vector<std::string>{a2});
    EXPECT_EQ(done.files[0][2], std::vector<std::string>{a1});
    const auto request = boxes->requests().front();
    EXPECT_EQ(request.file.filters.front().second, "*.stl");

    // Remove empties a slot (also an empty one) and shows its placeholder.
    click(form, &gwLoadModelsForm::onRemove, form->clearItems[1]);
    click(form, &gwLoadModelsForm::onRemove, form->clearItems[1]);
    EXPECT_TRUE(form->previews[1]->models.empty());
    EXPECT_TRUE(form->previews[1]->placeholder->visible.cV());
    // Slots 0 and 2 filled: enough unless the first two are both required;
    // the first alone required is met.
    form->stateFlags.setFlag(gwLoadModelsForm::FIRST_REQUIRED);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    ASSERT_EQ(done.files.size(), 2u);
    EXPECT_EQ(done.files[1][0], std::vector<std::string>{a1});
    EXPECT_TRUE(done.files[1][1].empty());
    form->stateFlags.clearFlag(gwLoadModelsForm::FIRST_REQUIRED);
    form->stateFlags.setFlag(gwLoadModelsForm::FIRST_TWO_REQUIRED);
    boxes->expectMessageBox("t34", plat::win::IDOK);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(done.files.size(), 2u);
    // Slots 1 and 2 filled, slot 0 empty: the same.
    click(form, &gwLoadModelsForm::onRemove, form->clearItems[0]);
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, true, a2, 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[1]);
    boxes->expectMessageBox("t34", plat::win::IDOK);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(done.files.size(), 2u);
    form->stateFlags.clearFlag(gwLoadModelsForm::FIRST_TWO_REQUIRED);

    click(form, &gwLoadModelsForm::onPrev, form->prevItem);
    EXPECT_EQ(program.states.currentState.cV(), 1097u);
    program.states.setState(1098, 0);
    click(form, &gwLoadModelsForm::onCancel, form->cancelItem);
    EXPECT_EQ(program.states.currentState.cV(), 1000u);
}

TEST_F(loadModelsForm, eachSlotTakesItsOwnTreeAndTheRemainingNextRulesHold)
{
    writeDataXml(scans);
    gwLoadModelsForm* form = make(gwLoadModelsForm::LIST_ARC);
    recordingCompletion done;
    form->handler = &done;
    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    program.states.setState(1098, 0);

    // The texts of the language.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form->openItems[i]->getToolTip(), "t33") << i;
        EXPECT_EQ(form->clearItems[i]->getToolTip(), "t225") << i;
        EXPECT_EQ(form->openItems[i]->getCaption(), "") << i;
        EXPECT_EQ(form->roots[i]->getCaption(), "Brivant Data Scan") << i;
    }
    EXPECT_EQ(form->prevItem->getCaption(), "t0");
    EXPECT_EQ(form->nextItem->getCaption(), "t1");
    EXPECT_EQ(form->cancelItem->getCaption(), "t2");

    // Each slot panel fills the form's height under its preview and the bar.
    form->resize();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->slotPanels[i]->getHeight(),
            form->panelForm->getHeight() - (form->panelNext->getHeight() + form->previews[i]->getHeight() + 30))
            << i;

    // A scan chosen in the middle tree fills the middle preview only.
    GUI::item* arch1 = form->roots[1]->getChildItems().front();
    SYSTEM::INPUT::inputEvent select(SYSTEM::INPUT::ITEM_SELECT, arch1, nullptr);
    form->onTreeItemClick(&select);
    EXPECT_EQ(form->previews[1]->models.size(), 2u);
    EXPECT_TRUE(form->previews[0]->models.empty());
    EXPECT_TRUE(form->previews[2]->models.empty());

    // A cancelled open dialog changes nothing.
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, false, "", 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[1]);
    EXPECT_EQ(form->previews[1]->models.size(), 2u);

    // The first slot required: the middle one alone is not enough.
    form->stateFlags.setFlag(gwLoadModelsForm::FIRST_REQUIRED);
    boxes->expectMessageBox("t34", plat::win::IDOK);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_TRUE(done.files.empty() && done.models.empty());
    form->stateFlags.clearFlag(gwLoadModelsForm::FIRST_REQUIRED);

    // The same first file in the middle and the last slot: text 35.
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", {0, true, data.path() + "//a1.stl", 0});
    click(form, &gwLoadModelsForm::onBrowseStl, form->openItems[2]);
    boxes->expectMessageBox("t35", plat::win::IDOK);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_TRUE(done.files.empty() && done.models.empty());

    // Without a file in the first slot the models go on, one per preview.
    click(form, &gwLoadModelsForm::onRemove, form->clearItems[2]);
    click(form, &gwLoadModelsForm::onNext, form->nextItem);
    EXPECT_TRUE(done.files.empty());
    ASSERT_EQ(done.models.size(), 1u);
    EXPECT_EQ(done.models[0][0], nullptr);
    EXPECT_EQ(done.models[0][1], &form->previews[1]->models.front());
    EXPECT_EQ(done.models[0][2], nullptr);

    // Reset empties every slot.
    form->reset();
    for (gwLoadModelPreview* preview : form->previews) {
        EXPECT_TRUE(preview->models.empty());
        EXPECT_TRUE(preview->placeholder->visible.cV());
    }
}

// An application that opens a case apart by handing over two models of its
// own, and records how it was asked.
struct caseOpeningApplication : applicationInterface {
    using applicationInterface::applicationInterface;
    void openCaseApart(plat::win::HWND owner, unsigned long nextState, const modelPairHandler& shown) override
    {
        asked.push_back({owner, nextState});
        shown(upper, lower);
    }
    std::vector<std::pair<plat::win::HWND, unsigned long>> asked;
    MESH::EDITING::editMeshNode upper, lower;
};

// n triangles side by side along x.
void strip(MESH::EDITING::editMeshNode& node, unsigned n)
{
    node.clear();
    for (unsigned k = 0; k < n; ++k) {
        const float x = static_cast<float>(2 * k);
        node.addVertex(x, 0, 0);
        node.addVertex(x + 1, 0, 0);
        node.addVertex(x, 1, 0);
        node.addTriFace(3 * k, 3 * k + 1, 3 * k + 2);
    }
}

// The open-case items stand on top of the first two slots and follow BUSY;
// a click opens a case apart (over the form's owner, next state 1098), the
// upper model going to the first preview and the lower to the second and
// the first two trees losing their selection. A case without both models
// changes nothing.
TEST_F(loadModelsForm, theOpenCaseItemsShowACasesModelsInTheFirstTwoSlots)
{
    writeDataXml(scans);
    gwLoadModelsForm* form = make(gwLoadModelsForm::LIST_ARC);
    caseOpeningApplication opening("", "Plenvue", std::filesystem::temp_directory_path().string() + "/");
    opening.settings = &program.settings;
    opening.stateManager = &program.states;
    form->application = &opening;
    form->ownerWindowHandle = 42;
    ASSERT_TRUE(form->addOpenItems());
    program.states.setState(1098, 0);
    for (int i = 0; i < 2; ++i) {
        GUI::item* it = form->openCaseItems[i];
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->getParent(), form->slotPanels[i]) << i;
        EXPECT_EQ(it->getItemIcon(), "RES_ORTHO_OPEN") << i;
        EXPECT_EQ(it->getCaption(), "") << i;
    }
    program.states.busy = true;
    EXPECT_FALSE(form->openCaseItems[1]->enabled.cV());
    program.states.busy = false;
    EXPECT_TRUE(form->openCaseItems[0]->enabled.cV());

    // Each tree has a scan chosen; its preview shows the scan's two files.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(form->trees[i]->setItemSelect(form->roots[i]->getChildItems().front()));
    ASSERT_EQ(form->previews[0]->models.size(), 2u);

    // Only the lower model holds faces: nothing changes.
    strip(opening.upper, 0);
    strip(opening.lower, 2);
    click(form, &gwLoadModelsForm::onOpenCase, form->openCaseItems[0]);
    ASSERT_EQ(opening.asked.size(), 1u);
    EXPECT_EQ(opening.asked[0], (std::pair<plat::win::HWND, unsigned long>{42, 1098}));
    EXPECT_EQ(form->previews[0]->models.size(), 2u);
    EXPECT_EQ(form->previews[1]->models.size(), 2u);
    EXPECT_EQ(form->trees[0]->getSelectedItems().size(), 1u);

    // Both hold faces: a click on the second item, as the GUI delivers it.
    strip(opening.upper, 1);
    queue(SYSTEM::INPUT::MOUSE_LEFT_CLICK, form->openCaseItems[1]);
    tick();
    ASSERT_EQ(opening.asked.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(form->previews[i]->models.size(), 1u) << i;
        EXPECT_EQ(form->previews[i]->models.front().fn(), i == 0 ? 1u : 2u) << i;
        EXPECT_FALSE(form->previews[i]->placeholder->visible.cV()) << i;
        EXPECT_TRUE(form->trees[i]->getSelectedItems().empty()) << i;
    }
    // The third slot keeps what it had.
    EXPECT_EQ(form->previews[2]->models.size(), 2u);
    EXPECT_EQ(form->trees[2]->getSelectedItems().size(), 1u);
    form->application = &program.app;
}

} // namespace
