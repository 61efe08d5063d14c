// General measures in the real main window on the sample case: opened by
// its command with both arches shown, points placed by real Shift double
// clicks on either arch (one Shift drag through xdotool), labels read from
// the widgets.
#include "tests/app/tools/toolTestSupport.h"

#include "app/tools/generalMeasuresMath.h"
#include "app/tools/gwWizardContainerMeasures.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/tab.h"
#include "tests/support/captionContrast.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace toolTesting;
using generalMeasures::ANGLE;
using generalMeasures::DISTANCE;

class generalMeasuresTest : public toolWindowFixture {
protected:
    // The case open, both arches shown, the tool opened by its command and
    // every text of the table reading "T" and its number.
    void openTool()
    {
        openSampleCase();
        sheet().showModelMode = 2;
        tool = dynamic_cast<gwWizardContainerMeasures*>(window->measuresContainer);
        ASSERT_NE(tool, nullptr) << "the main window hosts no general measures";
        // The command sits on the analysis page of the tool band.
        clickWidget(window->gTab->getHeadTab(1));
        clickWidget(window->gItemGlobalMeasures);
        ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerMeasures::STATE; })) << state();
        pumpFor(100);
        ASSERT_EQ(tool->measured.models.size(), 2u);
        // The units chosen stay with the main window's container: an
        // earlier test may have left inches or radians.
        tool->inchesButton->checked = false;
        tool->mmButton->checked = true;
        tool->radiansButton->checked = false;
        tool->degreesButton->checked = true;
        for (auto& table : app->translations)
            for (size_t n = 0; n < table.size(); ++n)
                table[n] = std::string("T").append(std::to_string(n));
    }

    gwMeasures* view() { return tool->tool; }
    unsigned points() const { return static_cast<unsigned>(tool->polyline.controlPoints.size()); }

    // Pixels of the tool view (window pixels) whose ray hits a measured
    // model, spread over the view, as of the last frame.
    const std::vector<pixel>& surfacePixels()
    {
        if (!surface.empty())
            return surface;
        const auto* context = view()->getRenderingContext();
        const int x0 = context->x.cV(), y0 = context->y.cV();
        const int w = context->width.cV(), h = context->height.cV();
        for (int gy = 1; gy < 12; ++gy)
            for (int gx = 1; gx < 16; ++gx) {
                const int lx = w * gx / 16, ly = h * gy / 12;
                for (auto& m : tool->measured.models) {
                    point3f hit;
                    if (m->getRayIntersect(lx, ly, hit)) {
                        surface.push_back({x0 + lx, y0 + ly});
                        break;
                    }
                }
            }
        return surface;
    }
    // A pixel of the tool view (window pixels) whose ray hits measured model
    // m and no other, as of the last frame; -1, -1 when there is none.
    pixel onlyOn(unsigned m)
    {
        const auto* context = view()->getRenderingContext();
        const int w = context->width.cV(), h = context->height.cV();
        for (int gy = 1; gy < 24; ++gy)
            for (int gx = 1; gx < 32; ++gx) {
                const int lx = w * gx / 32, ly = h * gy / 24;
                bool only = true;
                for (unsigned k = 0; k < tool->measured.models.size() && only; ++k) {
                    point3f hit;
                    only = tool->measured.models[k]->getRayIntersect(lx, ly, hit) == (k == m);
                }
                if (only)
                    return {context->x.cV() + lx, context->y.cV() + ly};
            }
        return {-1, -1};
    }
    // Distance in pixels from p to the segment a-b.
    static float toSegment(pixel p, pixel a, pixel b)
    {
        const float dx = float(b.x - a.x), dy = float(b.y - a.y);
        const float len = dx * dx + dy * dy;
        float t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
        return std::sqrt(ex * ex + ey * ey);
    }
    // The next surface pixel at least 25 pixels from every point and from
    // every segment between consecutive points, so a double click there
    // appends a point.
    pixel freePixel()
    {
        std::vector<pixel> placed;
        for (const auto& cp : tool->polyline.controlPoints)
            placed.push_back(project(view(), cp.position));
        for (const pixel& c : surfacePixels()) {
            bool clear = true;
            for (size_t i = 0; i < placed.size() && clear; ++i) {
                clear = std::hypot(float(c.x - placed[i].x), float(c.y - placed[i].y)) > 25;
                if (clear && i + 1 < placed.size())
                    clear = toSegment(c, placed[i], placed[i + 1]) > 25;
            }
            if (clear)
                return c;
        }
        ADD_FAILURE() << "no free surface pixel left";
        return {};
    }
    void addPoint()
    {
        ASSERT_FALSE(HasFailure());
        const unsigned before = points();
        shiftDoubleClickNow(freePixel());
        ASSERT_EQ(points(), before + 1);
    }
    int shownLabels() const
    {
        int n = 0;
        for (VYR::GUI::panel* p : tool->labelPanels)
            n += p && p->visible.cV() ? 1 : 0;
        return n;
    }
    std::string labelText(unsigned k) const { return tool->labels[k]->getCaption(); }
    const point3f& pointAt(unsigned i) const { return tool->polyline.controlPoints[i].position; }
    // Puts the points where positions say, as if they had been placed there.
    void setPoints(const std::vector<point3f>& positions)
    {
        tool->clearPoints();
        for (const point3f& p : positions)
            tool->polyline.controlPoints.emplace_back(p, 0u, 0u);
        tool->pointModifier.set(&tool->polyline);
        pumpFor(1);
    }
    void selectTab(int index) { clickNow(tool->toolTab->getHeadTab(static_cast<unsigned>(index))); }

    gwWizardContainerMeasures* tool = nullptr;
    // The view does not move: its surface pixels are found once.
    std::vector<pixel> surface;
};

TEST_F(generalMeasuresTest, fivePointsGiveTwoDistancesSevenPointsTwoAnglesAndAShiftDragMovesOne)
{
    ASSERT_NO_FATAL_FAILURE(openTool());
    EXPECT_EQ(tool->currentTool, DISTANCE);
    // Both shown arches take points: the first on the upper arch (the
    // first model added), the second on the lower, each on its own mesh.
    for (unsigned m : {0u, 1u}) {
        const pixel at = onlyOn(m);
        ASSERT_GE(at.x, 0) << "no pixel shows model " << m << " alone";
        shiftDoubleClickNow(at);
        ASSERT_EQ(points(), m + 1) << "model " << m << " took no point";
        EXPECT_EQ(tool->polyline.controlPoints[m].meshIndex, m);
    }
    for (int i = 2; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(addPoint());
    pumpFor(1);
    // Points 1-2 and 3-4 make the two distances; the fifth stands alone.
    EXPECT_EQ(shownLabels(), 2);
    for (unsigned k = 0; k < 2; ++k) {
        const float d = (pointAt(2 * k) - pointAt(2 * k + 1)).length();
        EXPECT_EQ(labelText(k), printedG(d) + " T283") << k;
        // Centred on the midpoint's projection.
        VYR::GUI::panel* p = tool->labelPanels[k];
        const pixel mid = project(view(), (pointAt(2 * k) + pointAt(2 * k + 1)) * 0.5f);
        const auto at = p->getAbsolutePos();
        EXPECT_NEAR(at.x + p->getWidth() / 2, mid.x, 2.0f);
        EXPECT_NEAR(at.y + p->getHeight() / 2, mid.y, 2.0f);
        EXPECT_NEAR(p->getWidth(), tool->labels[k]->getWidth() + 20, 0.5f);
    }
    shot("generalMeasuresDistances.png");

    // A Shift double click on a placed point neither removes nor adds one.
    const point3f third = pointAt(2);
    shiftDoubleClickNow(project(view(), third));
    EXPECT_EQ(points(), 5u);
    EXPECT_EQ((pointAt(2) - third).length(), 0.0f);

    // A Shift drag through the X server moves the first point, and its
    // distance follows. The drag starts on the handle: its first step is
    // one pixel.
    const point3f first = pointAt(0);
    const std::string before = labelText(0);
    const pixel from = project(view(), first);
    const pixel to = project(view(), first + (pointAt(1) - first) * (1.0f / 3.0f));
    std::vector<pixel> path = {from, {from.x + 1, from.y}};
    for (int i = 1; i <= 5; ++i)
        path.push_back({from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5});
    xdotoolPath(path, true);
    EXPECT_EQ(points(), 5u);
    EXPECT_GT((pointAt(0) - first).length(), 0.1f);
    EXPECT_NE(labelText(0), before);
    EXPECT_EQ(labelText(0), printedG((pointAt(0) - pointAt(1)).length()) + " T283");

    // The angle tab clears the points.
    selectTab(1);
    EXPECT_EQ(tool->currentTool, ANGLE);
    EXPECT_EQ(points(), 0u);
    EXPECT_EQ(shownLabels(), 0);
    for (int i = 0; i < 7; ++i)
        ASSERT_NO_FATAL_FAILURE(addPoint());
    pumpFor(1);
    // Angles at points 2 and 5 (counting from 1).
    EXPECT_EQ(shownLabels(), 2);
    for (unsigned k = 0; k < 2; ++k) {
        // The angle between the arms, in degrees: atan2 of the cross and
        // dot products, in double precision.
        const point3f a = pointAt(3 * k), corner = pointAt(3 * k + 1), b = pointAt(3 * k + 2);
        const double ux = a.x - corner.x, uy = a.y - corner.y, uz = a.z - corner.z;
        const double vx = b.x - corner.x, vy = b.y - corner.y, vz = b.z - corner.z;
        const double cross = std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
        const double degrees = std::atan2(cross, ux * vx + uy * vy + uz * vz) * 180.0 / M_PI;
        const std::string shown = labelText(k);
        ASSERT_GT(shown.size(), 5u) << k;
        EXPECT_EQ(shown.substr(shown.size() - 5), " T285") << k;
        EXPECT_NEAR(std::stod(shown), degrees, 0.01) << shown;
        const pixel apex = project(view(), pointAt(3 * k + 1));
        VYR::GUI::panel* p = tool->labelPanels[k];
        const auto at = p->getAbsolutePos();
        EXPECT_NEAR(at.x + p->getWidth() / 2, apex.x + 32, 2.0f);
        EXPECT_NEAR(at.y + p->getHeight() / 2, apex.y + 32, 2.0f);
    }
    shot("generalMeasuresAngles.png");

    // Clear removes them all; the distance tab comes back empty.
    clickNow(tool->clearItem);
    EXPECT_EQ(points(), 0u);
    selectTab(0);
    EXPECT_EQ(tool->currentTool, DISTANCE);
}

// The chosen tab's caption ("Distance", then "Angle") reads as clearly as
// the other's: dark on its light highlight.
TEST_F(generalMeasuresTest, theChosenTabsCaptionReadsAsClearlyAsTheOther)
{
    ASSERT_NO_FATAL_FAILURE(openTool());
    VYR::GUI::tab* tabs = tool->toolTab;
    for (int chosen : {0, 1}) {
        SCOPED_TRACE(chosen);
        selectTab(chosen);
        // The pointer rests in the view, off the heads.
        mouseMove(surfacePixels().front());
        ASSERT_EQ(tabs->currentTab.cV(), chosen);
        const pt::Capture c = shot(chosen == 0 ? "generalMeasuresChosenTab0" : "generalMeasuresChosenTab1");
        double contrast[2] = {0, 0};
        for (unsigned i = 0; i < 2; ++i) {
            VYR::GUI::widget* caption = tabs->getItemTab(i)->getCaptionLabel();
            ASSERT_NE(caption, nullptr);
            ASSERT_FALSE(tabs->getItemTab(i)->getCaption().empty());
            const auto at = caption->getAbsolutePos();
            contrast[i] = pt::captionContrast(c, static_cast<int>(at.x), static_cast<int>(at.y),
                static_cast<int>(caption->getWidth()), static_cast<int>(caption->getHeight()));
        }
        EXPECT_GE(contrast[chosen], 4.5) << "the chosen tab's caption hardly stands out";
        EXPECT_GE(contrast[chosen], 0.75 * contrast[1 - chosen]) << "the other reads " << contrast[1 - chosen];
    }
    selectTab(0);
}

TEST_F(generalMeasuresTest, unitsLabelsThePointLimitAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(openTool());
    // Every caption of the panel comes from the language's table, the Clear
    // item's too (its descriptor says "Clear" in English).
    tool->applyLanguage();
    pumpFor(1);
    EXPECT_EQ(tool->clearItem->getCaption(), "T43");
    EXPECT_EQ(tool->mmButton->getCaption(), "T283");
    const point3f a = tool->measured.models[0]->computedBoundingBoxRef(false).minimum;
    // 25.4 mm read in millimetres and in inches.
    setPoints({a, a + point3f(0, 25.4f, 0)});
    EXPECT_EQ(labelText(0), "25.4 T283");
    clickNow(tool->inchesButton);
    EXPECT_TRUE(tool->inchesButton->checked.cV());
    EXPECT_FALSE(tool->mmButton->checked.cV());
    EXPECT_EQ(labelText(0), "1 T284");
    // The units keep the points.
    EXPECT_EQ(points(), 2u);
    clickNow(tool->mmButton);
    EXPECT_EQ(labelText(0), "25.4 T283");

    // A right angle in degrees and in radians.
    selectTab(1);
    setPoints({a + point3f(10, 0, 0), a, a + point3f(0, 0, 10)});
    EXPECT_EQ(labelText(0), "90 T285");
    clickNow(tool->radiansButton);
    EXPECT_EQ(labelText(0), "1.5708 T286");

    // No record is ever pushed: Undo and Redo stay off, Z does nothing.
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_FALSE(tool->redoItem->enabled.cV());
    EXPECT_FALSE(tool->prevItem->enabled.cV());
    EXPECT_FALSE(tool->nextItem->enabled.cV());
    EXPECT_FALSE(app->settings->trackballVisible.cV());
    controlKey(SDL_SCANCODE_Z);
    EXPECT_EQ(points(), 3u);

    boxes->expectMessageBox("T8", plat::win::IDNO);
    clickNow(tool->cancelItem);
    EXPECT_EQ(state(), gwWizardContainerMeasures::STATE);
    EXPECT_EQ(points(), 3u);
    const auto requests = boxes->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(
        requests.back().flags, unsigned(plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2));

    selectTab(0);
    // 254 points stacked on one corner of the box, away from the view's
    // surface pixels; two more by double clicks fill the 256, and the
    // 257th is refused.
    const point3f corner = tool->measured.models[0]->computedBoundingBoxRef(false).maximum;
    setPoints(std::vector<point3f>(254, corner));
    ASSERT_EQ(tool->pointModifier.getHandles().size(), 254u);
    ASSERT_NO_FATAL_FAILURE(addPoint());
    ASSERT_NO_FATAL_FAILURE(addPoint());
    EXPECT_EQ(points(), 256u);
    shiftDoubleClickNow(freePixel());
    EXPECT_EQ(points(), 256u);
    EXPECT_EQ(shownLabels(), 128);

    boxes->expectMessageBox("T8", plat::win::IDYES);
    clickNow(tool->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_TRUE(tool->measured.models.empty());
    EXPECT_EQ(points(), 0u);
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    EXPECT_FALSE(tool->visible.cV());
}

} // namespace
