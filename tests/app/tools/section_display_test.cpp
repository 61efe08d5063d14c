// The section tool in the running main window on the sample case: it opens
// from its command on the two arches with the sagittal plane, cuts them
// into outlines in the 3D and the 2D view, keeps named sections that Next
// writes into the case, sweeps the plane on the render clock, and measures
// on the 2D view with points snapped onto the outlines.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/applicationSettings.h"
#include "app/tools/gwSection.h"
#include "app/tools/gwSection2D.h"
#include "app/tools/gwSectionMain.h"
#include "app/tools/gwWizardContainerSection.h"
#include "app/tools/sectionGeometry.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/slider.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/mesh/editMesh.h"
#include "platform/time/clock.h"

using namespace toolTesting;
using namespace VYR;

namespace {

class sectionTool : public toolWindowFixture {
protected:
    // The case open, the tool opened by its command.
    void open()
    {
        openSampleCase();
        tool = dynamic_cast<gwOrthoWizardContainerSection*>(window->sectionContainer);
        ASSERT_NE(tool, nullptr);
        main = tool->sectionMain;
        ASSERT_NE(main, nullptr);
        clickSectionCommand();
        ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerSection::STATE; }));
        pumpFor(200);
    }
    // The command on the analysis tab.
    void clickSectionCommand()
    {
        window->gTab->currentTab = 1;
        pumpFor(100);
        clickWidget(window->gItemSection);
    }
    std::string text(int index) const { return app->getText(static_cast<size_t>(index)); }
    std::vector<GUI::item*> savedItems() const
    {
        const auto& children = main->rootItem->getChildItems();
        return std::vector<GUI::item*>(children.begin(), children.end());
    }
    float offset() const { return main->planeSlider->value.cV(); }
    // The pixels of the view whose colour is near c.
    int countNear(const pt::Capture& c, gwAppWindowInterface* view, const rgb& colour, int tolerance = 40)
    {
        const auto at = view->getAbsolutePos();
        int n = 0;
        for (int y = int(at.y) + 2; y < int(at.y + view->getHeight()) - 2; ++y)
            for (int x = int(at.x) + 2; x < int(at.x + view->getWidth()) - 2; ++x)
                n += near(c.rgb(x, y), colour, tolerance);
        return n;
    }

    gwOrthoWizardContainerSection* tool = nullptr;
    gwSectionMain* main = nullptr;
};

} // namespace

TEST_F(sectionTool, opensOnTheSagittalPlaneAndCutsBothArches)
{
    openSampleCase();
    sectionData::sectionItem kept;
    kept.caption = "Kept";
    kept.planeType = 2;
    kept.offset = 10;
    modelSet().sections.items.push_back(std::make_unique<sectionData::sectionItem>(kept));
    tool = dynamic_cast<gwOrthoWizardContainerSection*>(window->sectionContainer);
    ASSERT_NE(tool, nullptr);
    main = tool->sectionMain;
    clickSectionCommand();
    ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerSection::STATE; }));
    pumpFor(300);

    EXPECT_TRUE(tool->visible.cV());
    EXPECT_EQ(tool->models.models.size(), 2u);
    EXPECT_EQ(main->planeCombo->getItemSelect(), 1);
    EXPECT_EQ(tool->planeIndex, 1u);
    EXPECT_EQ(offset(), 0.0f);
    EXPECT_EQ(main->alphaSlider->value.cV(), 255.0f);
    ASSERT_EQ(savedItems().size(), 1u);
    EXPECT_EQ(savedItems()[0]->getCaption(), "Kept");
    EXPECT_TRUE(main->tree->getSelectedItems().empty());
    EXPECT_FALSE(main->deleteItem->enabled.cV());
    EXPECT_TRUE(main->addItem->enabled.cV());
    EXPECT_FALSE(main->overbiteOverjetItem->visible.cV());
    EXPECT_FALSE(main->overbiteSeparator->visible.cV());

    // The plane x = 0 through the local origin cuts both arches.
    EXPECT_EQ(tool->section.plane.normal, point3f(1, 0, 0));
    EXPECT_EQ(tool->section.plane.d, 0.0f);
    ASSERT_EQ(tool->section.contourMeshes.size(), 2u);
    ASSERT_EQ(tool->section.sectionMeshes.size(), 2u);
    for (const auto& outline : tool->section.contourMeshes) {
        EXPECT_GT(outline.vn(), 10u);
        for (const auto& v : outline.getEditMesh()->vert)
            EXPECT_NEAR(v.position.x, 0.0f, 1e-4f);
    }
    EXPECT_EQ(tool->section.contourMeshes.front().edgeColor.cV(), CORE::color(0, 255, 0, 255));
    EXPECT_EQ(tool->section.contourMeshes.back().edgeColor.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(tool->section.sectionMeshes.front().edgeColor.cV(), CORE::color(0, 0, 0, 255));

    // The 2D view draws the upper outline green and the lower red.
    const pt::Capture c = shot("section_open");
    EXPECT_GT(countNear(c, main->view2D, {0, 255, 0}), 20);
    EXPECT_GT(countNear(c, main->view2D, {255, 0, 0}), 20);
}
