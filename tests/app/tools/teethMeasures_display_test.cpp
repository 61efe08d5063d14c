// The teeth-measures tool in the real main window on the sample case: the
// clinician opens it from the toolbar, picks two points per tooth with
// Shift and a double click, reads the widths in the teeth toolbox, and Next
// stores them in the case (refused while two measurements share a tooth);
// Cancel discards them.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/gToolboxes.h"
#include "app/frame/toothNumbers.h"
#include "engine/gui/widgets/tab.h"
#include "app/tools/teethMeasures.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/toolbox.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace toolTesting;

namespace {

class TeethMeasures : public analysisToolFixture<gwWizardContainerTMS> {
protected:
    gwWizardContainer* mainContainer() override { return window->teethContainer; }
    // Shows the lower arch and opens the tool with a real click on its item.
    void openOnLowerArch() { openWith(window->gItemMeasures, STATE_TEETH_MEASURES, 1); }

    gToolboxTeeth& teeth() { return *window->teethToolbox; }
    std::string tooltipOf(int position) { return teeth().lowerTeeth[position]->getToolTip(); }
    VYR::CORE::color colourOf(int position) { return teeth().lowerTeeth[position]->getColorNormal(); }
    std::string average() { return teeth().lowerLine0->getCaption(); }
    std::string total() { return teeth().lowerLine1->getCaption(); }
    std::string text(int index) { return app->getText(index); }

    // Two surface points picked on the slot's tooth: Shift + double click
    // on each projected point.
    void measure(const point3f& a, const point3f& b)
    {
        doubleClick(project(tool, a), true);
        doubleClick(project(tool, b), true);
        pumpFor(100);
    }
};

// Two cusp tips of the last molar on one side of the lower arch: the
// highest vertex (crowns point to +y) among the back tenth of the arch on
// that side, and the highest one 4 to 8 mm away from it.
std::pair<point3f, point3f> molarCusps(editMeshNode& arch, bool rightSide)
{
    const auto& box = arch.computedBoundingBoxRef(false);
    const float xMid = (box.minimum.x + box.maximum.x) * 0.5f;
    const float zBack = box.minimum.z + (box.maximum.z - box.minimum.z) * 0.25f;
    auto inRegion = [&](const point3f& p) { return p.z < zBack && ((p.x > xMid) == rightSide); };
    point3f first(0, -1e9f, 0);
    for (unsigned v = 0; v < arch.vn(); ++v) {
        const point3f p = arch.vPos(v);
        if (inRegion(p) && p.y > first.y)
            first = p;
    }
    point3f second(0, -1e9f, 0);
    for (unsigned v = 0; v < arch.vn(); ++v) {
        const point3f p = arch.vPos(v);
        const float d = (p - first).length();
        if (inRegion(p) && d > 4.0f && d < 8.0f && p.y > second.y)
            second = p;
    }
    return {first, second};
}

// A tooth's label in the teeth toolbox: light blue when measured, red when
// two measurements share the tooth, white when nothing is measured there.
const VYR::CORE::color measuredBlue(179, 209, 237, 255), duplicateRed(255, 64, 64, 255),
    clearedWhite(255, 255, 255, 255);

float widthOf(const gwMeasuresTeeth::descriptor& d)
{
    return (d.controlPoints[0].position - d.controlPoints[1].position).length();
}

} // namespace

TEST_F(TeethMeasures, twoShiftPicksOnMolarCuspsMeasureTheToothNextStoresItAndCancelDiscards)
{
    openOnLowerArch();
    // Empty: one open slot, nothing measured, average and total 0.
    EXPECT_TRUE(tool->isActive(0));
    EXPECT_FALSE(tool->isActive(1));
    EXPECT_EQ(average(), text(99) + ": 0 mm");
    EXPECT_EQ(total(), text(98) + ": 0 mm");
    EXPECT_TRUE(teeth().toolbox->visible.cV());
    // The help shows whole in every language.
    gToolboxHelp& help = *window->helpToolbox;
    expectHelpWholeInEveryLanguage([&] { tool->applyLanguage(); }, help.text, help.textBox);
    EXPECT_TRUE(readsAsOnPaper(shot("teeth_help"), help.textBox));

    const auto [a, b] = molarCusps(model(1), true);
    measure(a, b);
    const auto& slot = tool->descriptors[0];
    ASSERT_EQ(slot.controlPoints.size(), 2u);
    // The points lie on the picked cusps; the width is their distance.
    EXPECT_LT((slot.controlPoints[0].position - a).length(), 1.0f);
    EXPECT_LT((slot.controlPoints[1].position - b).length(), 1.0f);
    float w = widthOf(slot);
    EXPECT_NEAR(w, (a - b).length(), 1.5f);
    EXPECT_FLOAT_EQ(tool->getSlotWidth(0), w);

    // Position 0 preselected: tooth 48 in FDI, in the list and the toolbox.
    EXPECT_EQ(tool->selectedPosition(0), 0);
    EXPECT_EQ(tool->lists[0]->getWidgetCaption(0), "48 - " + printedFixed(w, 2) + " mm");
    EXPECT_EQ(tool->lists[0]->getWidgetCaption(15), "38 - " + printedFixed(w, 2) + " mm");
    EXPECT_EQ(tool->lists[0]->getWidgetCaption(16), text(2));
    EXPECT_EQ(tooltipOf(0), "48 - " + printedFixed(w, 3) + " mm");
    EXPECT_EQ(colourOf(0), measuredBlue);
    EXPECT_EQ(average(), text(99) + ": " + printedG(w) + " mm");
    EXPECT_EQ(total(), text(98) + ": " + printedG(w) + " mm");
    // The pointer at rest on the tooth in the toolbox, where its number
    // lies over the picture, shows the width as the tooth's tooltip.
    {
        VYR::GUI::widget* tip = window->getGui()->getToolTipWidget();
        ASSERT_NE(tip, nullptr);
        hover(centreOf(teeth().lowerTeeth[0]));
        const auto boxOnScreen = [&] {
            if (!tip->visible.cV())
                return false;
            const auto at = tip->getAbsolutePos();
            return near(pixelAt(screen(), {static_cast<int>(at.x) + 2, static_cast<int>(at.y + tip->getHeight() / 2)}),
                {255, 255, 225}, 12);
        };
        ASSERT_TRUE(pumpUntil(boxOnScreen)) << "no tooltip on the measured tooth";
        EXPECT_EQ(tip->getCaption(), tooltipOf(0));
        shot("teeth_tooltip");
        hover(project(tool, a));
        ASSERT_TRUE(pumpUntil([&] { return !tip->visible.cV(); }));
    }

    // The list floats between the two points; the next slot opened on 47.
    shot("teeth_measured_molar");
    EXPECT_TRUE(tool->lists[0]->visible.cV());
    const pixel pa = project(tool, slot.controlPoints[0].position), pb = project(tool, slot.controlPoints[1].position);
    const pixel listCentre = centreOf(tool->lists[0]);
    EXPECT_LE(std::abs(listCentre.x - (pa.x + pb.x) / 2), 2);
    EXPECT_LE(std::abs(listCentre.y - (pa.y + pb.y) / 2), 2);
    EXPECT_TRUE(tool->isActive(1));
    EXPECT_EQ(tool->selectedPosition(1), 1);

    // A Shift drag (through xdotool) of the second point half way towards
    // the first: the width about halves and every label follows.
    {
        const pixel from = project(tool, slot.controlPoints[1].position);
        const pixel to{(from.x + pa.x) / 2, (from.y + pa.y) / 2};
        // The drag begins with the first move: one pixel, still on the point.
        std::vector<pixel> path{from, {from.x + 1, from.y}};
        for (int i = 1; i <= 6; ++i)
            path.push_back({from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
        xdotoolPath(path, true);
        pumpFor(100);
    }
    ASSERT_TRUE(tool->isComplete(0));
    EXPECT_LT(tool->getSlotWidth(0), w * 0.75f);
    EXPECT_GT(tool->getSlotWidth(0), 0.0f);
    w = tool->getSlotWidth(0);
    EXPECT_EQ(tooltipOf(0), "48 - " + printedFixed(w, 3) + " mm");
    EXPECT_EQ(state(), STATE_TEETH_MEASURES);
    // Only Shift moves a point: a plain right drag that starts on one
    // leaves the width as it is.
    {
        const pixel from = project(tool, slot.controlPoints[1].position);
        rightDrag(from, {from.x + 12, from.y});
    }
    EXPECT_FLOAT_EQ(tool->getSlotWidth(0), w);

    // The second molar on the other side goes to 47; then both on 48: red,
    // text 71, left out of average and total, and Next refused.
    const auto [c, d] = molarCusps(model(1), false);
    measure(c, d);
    ASSERT_TRUE(tool->isComplete(1));
    const float w1 = widthOf(tool->descriptors[1]);
    EXPECT_EQ(tooltipOf(1), "47 - " + printedFixed(w1, 3) + " mm");
    EXPECT_EQ(total(), text(98) + ": " + printedG(w + w1) + " mm");
    EXPECT_EQ(average(), text(99) + ": " + printedG((w + w1) / 2) + " mm");
    tool->lists[1]->setItemSelect(0, true);
    pumpFor(100);
    EXPECT_EQ(colourOf(0), duplicateRed);
    EXPECT_EQ(tooltipOf(0), text(71));
    EXPECT_EQ(colourOf(1), clearedWhite);
    EXPECT_EQ(total(), text(98) + ": 0 mm");
    boxes->expectMessageBox(text(341), plat::win::IDOK);
    clickWidget(container->nextItem);
    pumpFor(100);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(state(), STATE_TEETH_MEASURES);
    EXPECT_TRUE(modelSet().teeth.rows[1][0].controlPoints.empty());

    // The remove entry closes the second slot; Next stores the first on 48
    // in the lower row and returns to the work view.
    tool->lists[1]->setItemSelect(gwMeasuresTeeth::REMOVE_ENTRY, true);
    pumpFor(100);
    EXPECT_FALSE(tool->isComplete(1));
    EXPECT_EQ(colourOf(0), measuredBlue);
    const auto stored0 = slot.controlPoints;
    // Both arches shown while the tool is open: the labels go to both rows,
    // numbered for the measured (lower) arch, and Next still writes the
    // lower row.
    sheet().showModelMode = 2;
    tool->updateAllTeeth();
    pumpFor(100);
    EXPECT_EQ(teeth().upperTeeth[0]->getToolTip(), tooltipOf(0));
    EXPECT_EQ(tooltipOf(0).substr(0, 5), "48 - ");
    EXPECT_EQ(teeth().upperTeeth[0]->getColorNormal(), measuredBlue);
    clickWidget(container->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    const auto& row = modelSet().teeth.rows[1];
    ASSERT_EQ(row[0].controlPoints.size(), 2u);
    EXPECT_EQ(row[0].controlPoints[0].position, stored0[0].position);
    EXPECT_EQ(row[0].controlPoints[1].position, stored0[1].position);
    for (int p = 1; p < 16; ++p)
        EXPECT_TRUE(row[p].controlPoints.empty()) << p;
    EXPECT_TRUE(modelSet().teeth.rows[0][0].controlPoints.empty());

    // Opening again brings the stored tooth back on 48.
    sheet().showModelMode = 1;
    pumpFor(100);
    clickWidget(window->gItemMeasures);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_TEETH_MEASURES; }));
    pumpFor(150);
    ASSERT_TRUE(tool->isComplete(0));
    EXPECT_EQ(tool->selectedPosition(0), 0);
    EXPECT_EQ(tooltipOf(0), "48 - " + printedFixed(w, 3) + " mm");

    // Universal numbering: the lower arch reads 32 at position 0 down to 17.
    app->settings->crownNumeration = 1;
    pumpFor(50);
    EXPECT_EQ(teeth().lowerNumbers[0]->getCaption(), "32");
    EXPECT_EQ(teeth().lowerNumbers[15]->getCaption(), "17");
    // The stored tooth moved to the last position 15: the captions follow
    // the numbering, and the open slot wraps to position 0.
    tool->lists[0]->setItemSelect(15, true);
    pumpFor(100);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(tool->lists[0]->getWidgetCaption(p).substr(0, 3), std::to_string(32 - p) + " ") << p;
    EXPECT_EQ(tooltipOf(15), "17 - " + printedFixed(w, 3) + " mm");
    EXPECT_EQ(colourOf(0), clearedWhite);
    EXPECT_TRUE(tool->isActive(1));
    EXPECT_EQ(tool->selectedPosition(1), 0);

    // Cancel asks first: No keeps the tool as it is, Yes leaves and the
    // case keeps what the last Next stored.
    boxes->expectMessageBox(text(8), plat::win::IDNO);
    clickWidget(container->cancelItem);
    pumpFor(100);
    EXPECT_EQ(state(), STATE_TEETH_MEASURES);
    EXPECT_EQ(tool->selectedPosition(0), 15);
    boxes->expectMessageBox(text(8), plat::win::IDYES);
    clickWidget(container->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    ASSERT_EQ(row[0].controlPoints.size(), 2u);
    EXPECT_EQ(row[0].controlPoints[0].position, stored0[0].position);
    EXPECT_TRUE(row[15].controlPoints.empty());
}

// Widths measured in slots 0 and 1 and given teeth 45 and 43 (positions 3
// and 5 of the lower arch): Next stores each on its chosen tooth, not on its
// slot's number (48, 47); opening the tool again brings them back on 45 and
// 43, light blue, in the total; Clear empties every slot and leaves them
// ready for new points.
TEST_F(TeethMeasures, widthsGoToTheirChosenTeethComeBackThereAndClearLeavesTheSlotsOpen)
{
    openOnLowerArch();
    const auto [a, b] = molarCusps(model(1), true);
    const auto [c, d] = molarCusps(model(1), false);
    measure(a, b);
    ASSERT_TRUE(tool->isComplete(0));
    tool->lists[0]->setItemSelect(3, true);
    pumpFor(100);
    // The next slot waits on the tooth after it.
    ASSERT_TRUE(tool->isActive(1));
    EXPECT_EQ(tool->selectedPosition(1), 4);
    measure(c, d);
    ASSERT_TRUE(tool->isComplete(1));
    tool->lists[1]->setItemSelect(5, true);
    pumpFor(100);
    const auto first = tool->descriptors[0].controlPoints, second = tool->descriptors[1].controlPoints;
    const float w45 = widthOf(tool->descriptors[0]), w43 = widthOf(tool->descriptors[1]);
    EXPECT_EQ(tooltipOf(3), "45 - " + printedFixed(w45, 3) + " mm");
    EXPECT_EQ(tooltipOf(5), "43 - " + printedFixed(w43, 3) + " mm");

    clickWidget(container->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    const auto& row = modelSet().teeth.rows[1];
    for (int p = 0; p < 16; ++p) {
        const auto* stored = p == 3 ? &first : p == 5 ? &second : nullptr;
        if (!stored) {
            EXPECT_TRUE(row[p].controlPoints.empty()) << "tooth position " << p;
            continue;
        }
        ASSERT_EQ(row[p].controlPoints.size(), 2u) << "tooth position " << p;
        EXPECT_EQ(row[p].controlPoints[0].position, (*stored)[0].position) << p;
        EXPECT_EQ(row[p].controlPoints[1].position, (*stored)[1].position) << p;
    }

    openOnLowerArch();
    for (int p : {3, 5}) {
        ASSERT_TRUE(tool->isComplete(p)) << p;
        EXPECT_EQ(tool->selectedPosition(p), p);
        EXPECT_EQ(colourOf(p), measuredBlue) << p;
    }
    EXPECT_EQ(tooltipOf(3), "45 - " + printedFixed(w45, 3) + " mm");
    EXPECT_EQ(tooltipOf(5), "43 - " + printedFixed(w43, 3) + " mm");
    EXPECT_EQ(colourOf(0), clearedWhite);
    EXPECT_EQ(total(), text(98) + ": " + printedG(w45 + w43) + " mm");

    clickWidget(tool->clearItem);
    pumpFor(100);
    for (int p = 0; p < 16; ++p)
        EXPECT_FALSE(tool->isComplete(p)) << p;
    EXPECT_EQ(colourOf(3), clearedWhite);
    EXPECT_EQ(total(), text(98) + ": 0 mm");
    // The emptied slots take points on the arch again.
    measure(a, b);
    ASSERT_TRUE(tool->isComplete(0)) << "no point placed after Clear";
    EXPECT_EQ(tooltipOf(0), "48 - " + printedFixed(widthOf(tool->descriptors[0]), 3) + " mm");
}

// Each arch of the teeth toolbox as the tool shows it: every tooth circle
// takes a colour of its own, found again on the screen. The circles stand
// on the arch's band (its colour on both sides of each circle, across the
// band) from one end of the band to the other in tooth order, the front
// teeth at its apex, and each shows whole: neither a neighbour nor the
// average and length box covers any part of it.
// Shift with a double click on each cusp, typed through the X server, Shift
// let go right after the second click and before the window handles the
// clicks: both points are picked and the tooth is measured.
TEST_F(TeethMeasures, quicklyTypedShiftDoubleClicksPickTheirPoints)
{
    openOnLowerArch();
    const auto [a, b] = molarCusps(model(1), true);
    const auto& slot = tool->descriptors[0];
    xdotoolQuickShiftDoubleClick(project(tool, a));
    ASSERT_TRUE(pumpUntil([&] { return slot.controlPoints.size() == 1u; })) << "Shift+double-click picked nothing";
    xdotoolQuickShiftDoubleClick(project(tool, b));
    ASSERT_TRUE(pumpUntil([&] { return slot.controlPoints.size() == 2u; })) << "Shift+double-click picked nothing";
    pumpFor(100);
    EXPECT_LT((slot.controlPoints[0].position - a).length(), 1.0f);
    EXPECT_LT((slot.controlPoints[1].position - b).length(), 1.0f);
    EXPECT_EQ(total(), text(98) + ": " + printedG(widthOf(slot)) + " mm");
    shot("teeth_quick_shift_double_clicks");
}

TEST_F(TeethMeasures, theToothCirclesStandOnTheirArchBandInToothOrderAndShowWhole)
{
    const rgb band{236, 160, 160};
    auto toothColour = [](int i) { return VYR::CORE::color(20 + 13 * i, 40, 240 - 13 * i, 255); };
    struct circle {
        int count = 0;
        double x = 0, y = 0;
    };
    for (int arch : {0, 1}) {
        SCOPED_TRACE(arch == 0 ? "upper arch" : "lower arch");
        openWith(window->gItemMeasures, STATE_TEETH_MEASURES, arch);
        VYR::GUI::picturebox* picture = arch == 0 ? teeth().upperArch : teeth().lowerArch;
        ASSERT_TRUE(picture->isVisible());
        const auto& circles = arch == 0 ? teeth().upperTeeth : teeth().lowerTeeth;
        for (int i = 0; i < 16; ++i)
            teeth().setToothColour(arch, i, toothColour(i));
        // The circles fade to their colours.
        ASSERT_TRUE(pumpUntil([&] {
            for (int i = 0; i < 16; ++i)
                if (circles[i]->getCurrentColor() != toothColour(i))
                    return false;
            return true;
        }));
        const pt::Capture c = shot(arch == 0 ? "teeth_toolbox_upper" : "teeth_toolbox_lower");

        // The circles by their colours, inside the arch picture.
        const auto corner = picture->getAbsolutePos();
        const int x0 = static_cast<int>(corner.x), y0 = static_cast<int>(corner.y);
        const int w = static_cast<int>(picture->getWidth()), h = static_cast<int>(picture->getHeight());
        circle found[16];
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const rgb p = c.rgb(x, y);
                for (int i = 0; i < 16; ++i) {
                    const VYR::CORE::color t = toothColour(i);
                    if (p == rgb{t.r, t.g, t.b}) {
                        found[i].count++;
                        found[i].x += x;
                        found[i].y += y;
                    }
                }
            }
        // A whole circle shows some 200 pixels of its colour (its number
        // takes the rest); a circle partly covered shows fewer.
        int most = 0;
        for (circle& f : found) {
            most = std::max(most, f.count);
            if (f.count) {
                f.x /= f.count;
                f.y /= f.count;
            }
        }
        ASSERT_GT(most, 150);
        for (int i = 0; i < 16; ++i)
            ASSERT_GE(found[i].count, most * 9 / 10) << "circle " << i << " is covered";

        for (int i = 0; i < 16; ++i) {
            // Across the band: the direction from the previous circle to
            // the next turned a quarter.
            const circle& a = found[std::max(i - 1, 0)];
            const circle& b = found[std::min(i + 1, 15)];
            const double tx = b.x - a.x, ty = b.y - a.y, length = std::hypot(tx, ty);
            const double nx = -ty / length, ny = tx / length;
            for (int side : {-1, 1}) {
                const pixel at{static_cast<int>(std::lround(found[i].x + side * 15 * nx)),
                    static_cast<int>(std::lround(found[i].y + side * 15 * ny))};
                EXPECT_TRUE(near(pixelAt(c, at), band, 12)) << "circle " << i << " at (" << found[i].x << ", "
                                                            << found[i].y << ") is off the band on side " << side;
            }
            // Left to right, each next to the one before.
            if (i > 0) {
                EXPECT_GT(found[i].x, found[i - 1].x + 1) << "circle " << i << " out of order";
                const double gap = std::hypot(found[i].x - found[i - 1].x, found[i].y - found[i - 1].y);
                EXPECT_GE(gap, 22.0) << "circle " << i;
                EXPECT_LE(gap, 34.0) << "circle " << i;
            }
        }
        // The average and length box leaves every circle (its ring 11
        // pixels round the centre) clear.
        VYR::GUI::widget* box = arch == 0 ? teeth().upperGroup : teeth().lowerGroup;
        ASSERT_TRUE(box->isVisible());
        const auto boxCorner = box->getAbsolutePos();
        for (int i = 0; i < 16; ++i) {
            const bool apart = found[i].x + 11 < boxCorner.x || found[i].x - 11 > boxCorner.x + box->getWidth()
                || found[i].y + 11 < boxCorner.y || found[i].y - 11 > boxCorner.y + box->getHeight();
            EXPECT_TRUE(apart) << "the box covers circle " << i;
        }
        // From either end of the band to its apex: the back teeth stand at
        // the ends, the front teeth (positions 7 and 8) furthest from them.
        const double towardsApex = found[7].y - found[0].y;
        EXPECT_GT(std::abs(towardsApex), 100.0);
        for (int i = 1; i < 16; ++i) {
            const double step = i <= 7 ? found[i].y - found[i - 1].y : found[i - 1].y - found[i].y;
            if (i != 8) {
                EXPECT_GT(step * towardsApex, 0.0) << "circle " << i << " runs against the band";
            }
        }

        boxes->expectMessageBox(text(8), plat::win::IDYES);
        clickWidget(container->cancelItem);
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    }
}

// Each arch of the teeth toolbox shows its own tooth numbers. In the
// Universal numbering the upper arch reads 1 to 16 and the lower 32 down to
// 17: on the screen the upper arch's first nine teeth carry one digit, the
// rest of the upper arch and the whole lower arch two. Read off the ink of
// each number on its tooth: the columns that hold its dark pixels.
TEST_F(TeethMeasures, eachArchShowsItsOwnToothNumbers)
{
    app->settings->crownNumeration = 1;
    std::array<std::array<int, 16>, 2> inkWidth{};
    for (int arch : {0, 1}) {
        SCOPED_TRACE(arch == 0 ? "upper arch" : "lower arch");
        openWith(window->gItemMeasures, STATE_TEETH_MEASURES, arch);
        const auto& circles = arch == 0 ? teeth().upperTeeth : teeth().lowerTeeth;
        ASSERT_TRUE(circles[0]->isVisible());
        const pt::Capture c = shot(arch == 0 ? "teeth_numbers_upper" : "teeth_numbers_lower");
        for (int i = 0; i < 16; ++i) {
            const auto corner = circles[i]->getAbsolutePos();
            const int x0 = static_cast<int>(corner.x), y0 = static_cast<int>(corner.y);
            const int w = static_cast<int>(circles[i]->getWidth()), h = static_cast<int>(circles[i]->getHeight());
            int left = w, right = -1;
            for (int y = y0 + 1; y < y0 + h - 1; ++y)
                for (int x = x0 + 1; x < x0 + w - 1; ++x) {
                    const rgb p = c.rgb(x, y);
                    if (std::max({p[0], p[1], p[2]}) < 90) {
                        left = std::min(left, x - x0);
                        right = std::max(right, x - x0);
                    }
                }
            inkWidth[arch][i] = right >= left ? right - left + 1 : 0;
            EXPECT_GT(inkWidth[arch][i], 0) << "tooth " << i << " shows no number";
        }
        boxes->expectMessageBox(text(8), plat::win::IDYES);
        clickWidget(container->cancelItem);
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    }
    // The widest one-digit number stays well below the narrowest two-digit
    // one, on either arch.
    int oneDigit = 0, twoDigits = 1 << 20;
    for (int i = 0; i < 9; ++i)
        oneDigit = std::max(oneDigit, inkWidth[0][i]);
    for (int i = 9; i < 16; ++i)
        twoDigits = std::min(twoDigits, inkWidth[0][i]);
    for (int i = 0; i < 16; ++i)
        twoDigits = std::min(twoDigits, inkWidth[1][i]);
    EXPECT_LT(oneDigit * 4, twoDigits * 3) << testing::PrintToString(inkWidth);
}
