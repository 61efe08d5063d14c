// The section tool in the running main window on the sample case: it opens
// from its command on the two arches with the sagittal plane, cuts them
// into outlines in the 3D and the 2D view, keeps named sections that Next
// writes into the case, sweeps the plane on the render clock, and measures
// on the 2D view with points snapped onto the outlines.
#include "tests/app/tools/toolTestSupport.h"
#include "tests/support/inkBelowBaseline.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/gAxis.h"
#include "app/tools/gwSection.h"
#include "app/tools/gwSection2D.h"
#include "app/tools/gwSectionMain.h"
#include "app/tools/gwWizardContainerSection.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/slider.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/mesh/editMesh.h"
#include "platform/time/clock.h"

#include <algorithm>
#include <cmath>

using namespace toolTesting;
using namespace VYR;

namespace {

// The nearest point of any outline edge to p, by brute force: p projected on
// each edge's line and kept inside the edge.
template <class Outlines> point3f nearestOnOutlines(const Outlines& outlines, const point3f& p, float& distance)
{
    point3f best{};
    distance = 1e30f;
    for (const auto& outline : outlines) {
        const auto& m = *outline.getEditMesh();
        for (const auto& e : m.edge) {
            const point3f a = m.vert[e.v0].position, ab = m.vert[e.v1].position - a;
            const point3f ap = p - a;
            float t = (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / (ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
            t = std::min(1.0f, std::max(0.0f, t));
            const point3f q = a + ab * t, d = p - q;
            const float dq = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (dq < distance) {
                distance = dq;
                best = q;
            }
        }
    }
    return best;
}

class sectionTool : public toolWindowFixture {
protected:
    // The case open, the tool opened by its command.
    void open()
    {
        openSampleCase();
        openTool(200);
    }
    // The tool opened by its command on the open case.
    void openTool(int settleMs)
    {
        tool = dynamic_cast<gwOrthoWizardContainerSection*>(window->sectionContainer);
        ASSERT_NE(tool, nullptr);
        main = tool->sectionMain;
        ASSERT_NE(main, nullptr);
        clickSectionCommand();
        ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerSection::STATE; }));
        pumpFor(settleMs);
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
    // Whether every outline vertex shows inside the 2D view, 20 pixels in.
    bool outlinesInView()
    {
        const auto at = main->view2D->getAbsolutePos();
        for (const auto& outline : tool->section.contourMeshes)
            for (const auto& v : outline.getEditMesh()->vert) {
                const pixel p = project(main->view2D, v.position);
                if (p.x < at.x + 20 || p.x > at.x + main->view2D->getWidth() - 20 || p.y < at.y + 20
                    || p.y > at.y + main->view2D->getHeight() - 20)
                    return false;
            }
        return true;
    }
    float scale2D() const { return main->view2D->camera->getScaleFactor().x; }
    // Wheel notches over the 2D view, handled and drawn: the view's scale
    // has changed and the window is at rest on the screen. A loaded machine
    // can take longer than any fixed while for either.
    void wheelOn2D(int notches)
    {
        const float before = scale2D();
        wheel(centreOf(main->view2D), notches);
        EXPECT_TRUE(pumpUntil([&] { return scale2D() != before; })) << "the wheel never reached the view";
        EXPECT_TRUE(settle()) << "the window never came to rest";
    }
    // Wheel notches over the 2D view (out first, the other way when that
    // made the view larger) until the outlines show in it.
    void bringOutlinesIntoView()
    {
        ASSERT_TRUE(settle()) << "the window never came to rest";
        int notch = -1;
        for (int i = 0; i < 12 && !outlinesInView(); ++i) {
            const float before = scale2D();
            wheelOn2D(notch);
            if (i == 0 && scale2D() > before)
                notch = -notch;
        }
        ASSERT_TRUE(outlinesInView());
    }
    // The outlines moved into the middle of the 2D view with a right-button
    // pan, then enlarged notch by notch as far as they stay inside it.
    void fillViewWithOutlines()
    {
        bringOutlinesIntoView();
        gwSection2D* view = main->view2D;
        double x = 0, y = 0;
        int n = 0;
        for (const auto& outline : tool->section.contourMeshes)
            for (const auto& v : outline.getEditMesh()->vert) {
                const pixel p = project(view, v.position);
                x += p.x;
                y += p.y;
                ++n;
            }
        ASSERT_GT(n, 0);
        rightDrag({int(x / n), int(y / n)}, centreOf(view));
        ASSERT_TRUE(settle()) << "the window never came to rest";
        ASSERT_TRUE(outlinesInView());
        for (int i = 0; i < 16 && outlinesInView(); ++i)
            zoomInOneNotch();
        if (!outlinesInView())
            zoomOutOneNotch();
        ASSERT_TRUE(outlinesInView());
    }
    // Typed text as the keyboard's text input delivers it.
    void typeText(const std::string& typed)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = pw::nativeWindowId(window->getHWnd());
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed.c_str());
        SDL_PushEvent(&e);
        pumpFor(60);
    }
    // The view's axis gizmo, whose green and red axes and captions stay put
    // whatever the view shows (empty when it has none).
    struct rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    };
    static rect gizmoOf(gwAppWindowInterface* view)
    {
        GUI::widget* g = view->axisGizmo;
        if (!g)
            return {};
        const auto at = g->getAbsolutePos();
        return {int(at.x), int(at.y), int(at.x + g->getWidth()), int(at.y + g->getHeight())};
    }
    // The pixels of the view (its axis gizmo left out) whose colour is near c.
    int countNear(const pt::Capture& c, gwAppWindowInterface* view, const rgb& colour, int tolerance = 40)
    {
        const auto at = view->getAbsolutePos();
        const rect gizmo = gizmoOf(view);
        int n = 0;
        for (int y = int(at.y) + 2; y < int(at.y + view->getHeight()) - 2; ++y)
            for (int x = int(at.x) + 2; x < int(at.x + view->getWidth()) - 2; ++x)
                n += !gizmo.holds(x, y) && near(c.rgb(x, y), colour, tolerance);
        return n;
    }

    // The centre of the view's outline pixels (green or red), and how many
    // there are. Only pixels that stay clear of the view's edges and of its
    // axis gizmo when moved by `away` count: a picture and the same picture
    // moved by it then count the same pixels.
    struct spot {
        double x = 0, y = 0;
        int count = 0;
    };
    spot outlineCentre(const pt::Capture& c, gwAppWindowInterface* view, pixel away = {0, 0})
    {
        const auto at = view->getAbsolutePos();
        const int left = int(at.x) + 2, top = int(at.y) + 2;
        const int right = int(at.x + view->getWidth()) - 2, bottom = int(at.y + view->getHeight()) - 2;
        const rect gizmo = gizmoOf(view);
        const auto clear
            = [&](int x, int y) { return x >= left && x < right && y >= top && y < bottom && !gizmo.holds(x, y); };
        spot s;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (clear(x, y) && clear(x + away.x, y + away.y)
                    && (near(c.rgb(x, y), {0, 255, 0}, 40) || near(c.rgb(x, y), {255, 0, 0}, 40))) {
                    s.x += x;
                    s.y += y;
                    ++s.count;
                }
        if (s.count) {
            s.x /= s.count;
            s.y /= s.count;
        }
        return s;
    }
    // One wheel notch that makes the outlines smaller in the 2D view.
    void zoomOutOneNotch()
    {
        const float before = scale2D();
        wheelOn2D(-1);
        if (scale2D() > before) {
            wheelOn2D(1);
            wheelOn2D(1);
        }
    }
    // One wheel notch that makes them larger.
    void zoomInOneNotch()
    {
        const float before = scale2D();
        wheelOn2D(1);
        if (scale2D() < before) {
            wheelOn2D(-1);
            wheelOn2D(-1);
        }
    }

    // A right-button pan of the 2D view follows the pointer: the outlines
    // move the pointer's way and as far. Each drag goes a different way, so
    // a picture turned a quarter (or mirrored) against the pointer, or one
    // that jumps, shows in one of them at least.
    struct panCase {
        int plane;
        float offset;
        bool perspective;
    };
    void expectPanFollowsThePointer(const panCase& c)
    {
        gwSection2D* view = main->view2D;
        const char* names[] = {"XZ", "YZ", "XY"};
        const pixel moves[] = {{50, 0}, {0, 40}, {-40, -30}};
        const int plane = c.plane;
        SCOPED_TRACE(
            std::string(names[plane]) + " at " + std::to_string(c.offset) + (c.perspective ? " in perspective" : ""));
        if (c.perspective != view->isPerspective())
            clickWidget(c.perspective ? window->gPerspProj : window->gParallelProj);
        ASSERT_TRUE(pumpUntil([&] { return view->isPerspective() == c.perspective; }));
        main->planeCombo->setItemSelect(plane, true);
        main->planeSlider->value = c.offset;
        // The section is cut again at the next pass that draws.
        ASSERT_TRUE(settle()) << "the window never came to rest";
        ASSERT_EQ(tool->planeIndex, static_cast<unsigned>(plane));
        ASSERT_FALSE(main->recompute);
        bringOutlinesIntoView();
        if (!c.perspective) {
            // The 2D view looks straight along the plane's normal: a step
            // along it stays on one pixel, a step across it does not.
            const point3f n = tool->section.plane.normal, on = n * tool->section.plane.d;
            const point3f across = plane == 0 ? point3f(1, 0, 0) : point3f(0, 1, 0);
            const pixel a = project(view, on), b = project(view, on + n * 20.0f);
            const pixel s = project(view, on + across * 20.0f);
            EXPECT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1);
            EXPECT_GT(std::abs(a.x - s.x) + std::abs(a.y - s.y), 10);
        }
        // Two notches further out leave room to move.
        zoomOutOneNotch();
        zoomOutOneNotch();
        pt::Capture last = shot("section_pan_before_" + std::string(names[plane]) + "_" + std::to_string(int(c.offset))
            + (c.perspective ? "_p" : ""));
        ASSERT_GT(outlineCentre(last, view).count, 20);
        // One drag after the other from the view's middle, each measured
        // against the picture the one before left.
        for (const pixel& move : moves) {
            if (c.perspective && move.x * move.y == 0)
                continue;
            const spot before = outlineCentre(last, view, move);
            const pixel from = centreOf(view);
            const pixel to{from.x + move.x, from.y + move.y};
            rightDrag(from, to, 3);
            last = shot();
            const spot after = outlineCentre(last, view, {-move.x, -move.y});
            EXPECT_NEAR(after.count, before.count, before.count / 10);
            // The picture moves the pointer's way (within 5 degrees) and as
            // far as the pointer went after the drag's first move, one pixel
            // on, within 3 %.
            const double dx = after.x - before.x, dy = after.y - before.y;
            const double turn = std::atan2(dx * move.y - dy * move.x, dx * move.x + dy * move.y);
            EXPECT_LT(std::abs(turn), 5.0 * 3.14159265 / 180) << move.x << "," << move.y << ": " << dx << "," << dy;
            const auto sign = [](int v) { return (v > 0) - (v < 0); };
            const double ratio = std::hypot(dx, dy) / std::hypot(move.x - sign(move.x), move.y - sign(move.y));
            EXPECT_GT(ratio, 0.97) << move.x << "," << move.y << ": " << dx << "," << dy;
            EXPECT_LT(ratio, 1.03) << move.x << "," << move.y << ": " << dx << "," << dy;
        }
        pt::writeArtifact(last, "app_tools",
            "section_pan_after_" + std::string(names[plane]) + "_" + std::to_string(int(c.offset))
                + (c.perspective ? "_p" : ""));
    }

    gwOrthoWizardContainerSection* tool = nullptr;
    gwSectionMain* main = nullptr;
};

} // namespace

TEST_F(sectionTool, opensOnTheSagittalPlaneCutsBothArchesAndMeasuresIn2D)
{
    openSampleCase();
    sectionData::sectionItem kept;
    kept.caption = "Kept";
    kept.planeType = 2;
    kept.offset = 10;
    modelSet().sections.items.push_back(std::make_unique<sectionData::sectionItem>(kept));
    openTool(300);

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

    // The 2D view draws the upper outline green and the lower red (zoomed
    // out with the wheel until both are inside it, whatever the screen).
    bringOutlinesIntoView();
    const pt::Capture c = shot("section_open");
    EXPECT_GT(countNear(c, main->view2D, {0, 255, 0}), 20);
    EXPECT_GT(countNear(c, main->view2D, {255, 0, 0}), 20);

    gwSection2D* view = main->view2D;
    auto& outlines = tool->section.contourMeshes;
    ASSERT_EQ(outlines.size(), 2u);

    // The snap rule on the real outlines: beside an edge, a point 0.5 away
    // from the nearest outline and one 0.6 away.
    const auto& lower = *outlines.back().getEditMesh();
    point3f p5{}, p6{}, onEdge{};
    bool found = false;
    for (size_t k = 0; k < lower.edge.size() && !found; ++k) {
        const auto& e = lower.edge[k];
        const point3f a = lower.vert[e.v0].position, b = lower.vert[e.v1].position;
        point3f side = point3f(1, 0, 0).cross(b - a);
        side.normalize();
        const point3f mid = (a + b) * 0.5f;
        for (float sign : {1.0f, -1.0f}) {
            float d5 = 0, d6 = 0;
            const point3f q5 = nearestOnOutlines(outlines, mid + side * (0.5f * sign), d5);
            nearestOnOutlines(outlines, mid + side * (0.6f * sign), d6);
            if (std::abs(d5 - 0.5f) < 1e-4f && std::abs(d6 - 0.6f) < 1e-4f) {
                p5 = mid + side * (0.5f * sign);
                p6 = mid + side * (0.6f * sign);
                onEdge = q5;
                found = true;
                break;
            }
        }
    }
    ASSERT_TRUE(found);
    auto place = [&](const point3f& p) {
        view->measure.controlPoints.emplace_back(p, 0u, 0u);
        view->measureModifier.set(&view->measure);
        view->snapPointToSection();
    };
    place(p5);
    ASSERT_EQ(view->measure.controlPoints.size(), 1u);
    EXPECT_LT((view->measure.controlPoints[0].position - onEdge).length(), 1e-3f);
    place(p6);
    EXPECT_EQ(view->measure.controlPoints.size(), 1u);
    {
        // A second point 0.3 beside the upper outline snaps onto it, and
        // only it: the first stays where it was.
        const auto& up = *outlines.front().getEditMesh();
        point3f near3{}, onUpper{};
        bool beside = false;
        for (size_t k = 0; k < up.edge.size() && !beside; ++k) {
            const point3f a = up.vert[up.edge[k].v0].position, b = up.vert[up.edge[k].v1].position;
            point3f side = point3f(1, 0, 0).cross(b - a);
            side.normalize();
            for (float sign : {1.0f, -1.0f}) {
                float d = 0;
                const point3f q = nearestOnOutlines(outlines, (a + b) * 0.5f + side * (0.3f * sign), d);
                if (std::abs(d - 0.3f) < 1e-4f && (q - onEdge).length() > 5.0f) {
                    near3 = (a + b) * 0.5f + side * (0.3f * sign);
                    onUpper = q;
                    beside = true;
                    break;
                }
            }
        }
        ASSERT_TRUE(beside);
        place(near3);
        ASSERT_EQ(view->measure.controlPoints.size(), 2u);
        EXPECT_LT((view->measure.controlPoints[0].position - onEdge).length(), 1e-3f);
        EXPECT_LT((view->measure.controlPoints[1].position - onUpper).length(), 1e-3f);
    }
    view->resetMeasure();
    pumpFor(60);

    // Real double clicks on outline vertices of the 2D view.
    const auto& upper = *outlines.front().getEditMesh();
    auto vertexPixel = [&](const MESH::editMesh& m, size_t i) { return project(view, m.vert[i].position); };
    doubleClick(vertexPixel(upper, 0));
    ASSERT_EQ(view->measure.controlPoints.size(), 1u);
    float distance = 1;
    nearestOnOutlines(outlines, view->measure.controlPoints[0].position, distance);
    EXPECT_LT(distance, 1e-3f);
    EXPECT_FALSE(view->valuePanel(gwSection2D::PANEL_LENGTH)->visible.cV());
    doubleClick(vertexPixel(lower, lower.vert.size() / 2));
    pumpFor(100);
    ASSERT_EQ(view->measure.controlPoints.size(), 2u);
    EXPECT_TRUE(view->valuePanel(gwSection2D::PANEL_LENGTH)->visible.cV());
    const float length = (view->measure.controlPoints[0].position - view->measure.controlPoints[1].position).length();
    EXPECT_EQ(view->valueText(gwSection2D::PANEL_LENGTH), printedG(length) + " mm");
    // Its panel wraps the caption with a margin.
    GUI::panel* lengthPanel = view->valuePanel(gwSection2D::PANEL_LENGTH);
    GUI::label* lengthLabel = view->valueLabels[gwSection2D::PANEL_LENGTH];
    EXPECT_EQ(lengthPanel->getWidth(), lengthLabel->getWidth() + 20.0f);
    EXPECT_EQ(lengthPanel->getHeight(), lengthLabel->getHeight() + 10.0f);
    shot("section_measure");
    {
        // A Shift drag that starts off both handles and ends on an outline
        // vertex adds no point on its way: the measurement and its value
        // stay as they were.
        const std::vector<point3f> measured{
            view->measure.controlPoints[0].position, view->measure.controlPoints[1].position};
        const std::string shownLength = view->valueText(gwSection2D::PANEL_LENGTH);
        const pixel ends[] = {vertexPixel(upper, 0), vertexPixel(lower, lower.vert.size() / 2)};
        // A handle's radius on the screen, with room to spare.
        const pixel unit = project(view, upper.vert[0].position + point3f(0, 1, 0));
        const double clear = 3 * gwSection2D::HANDLE_RADIUS * std::hypot(unit.x - ends[0].x, unit.y - ends[0].y) + 6;
        const auto farFromHandles = [&](pixel p) {
            for (const pixel& e : ends)
                if (std::hypot(p.x - e.x, p.y - e.y) < clear)
                    return false;
            return true;
        };
        pixel to = vertexPixel(upper, upper.vert.size() / 2);
        for (size_t i = 1; i < upper.vert.size() && !farFromHandles(to); ++i)
            to = vertexPixel(upper, (upper.vert.size() / 2 + i) % upper.vert.size());
        const pixel centre = centreOf(view);
        pixel from = centre;
        for (int k = 1; k < 8 && !farFromHandles(from); ++k)
            from = {centre.x + (k % 2 ? 1 : -1) * 25 * ((k + 1) / 2), centre.y};
        ASSERT_TRUE(farFromHandles(to) && farFromHandles(from));
        xdotoolPath({from, {(from.x + to.x) / 2, (from.y + to.y) / 2 + 15}, to}, true);
        pumpFor(100);
        ASSERT_EQ(view->measure.controlPoints.size(), 2u);
        EXPECT_EQ(view->measure.controlPoints[0].position, measured[0]);
        EXPECT_EQ(view->measure.controlPoints[1].position, measured[1]);
        EXPECT_TRUE(view->valuePanel(gwSection2D::PANEL_LENGTH)->visible.cV());
        EXPECT_EQ(view->valueText(gwSection2D::PANEL_LENGTH), shownLength);
    }
    // A third point starts again from itself.
    doubleClick(vertexPixel(lower, 0));
    pumpFor(100);
    EXPECT_EQ(view->measure.controlPoints.size(), 1u);
    EXPECT_FALSE(view->valuePanel(gwSection2D::PANEL_LENGTH)->visible.cV());

    // The overbite/overjet mode, switched on by the test: two values.
    view->setOverbiteOverjetMode(true);
    pumpFor(100);
    EXPECT_TRUE(view->valuePanel(gwSection2D::PANEL_OVERBITE)->visible.cV());
    EXPECT_TRUE(view->valuePanel(gwSection2D::PANEL_OVERJET)->visible.cV());
    {
        // By hand from the outlines: the overbite is the height from the
        // upper outline's lowest vertex U down to the lower's highest; the
        // overjet the depth from U back to the frontmost point where the
        // lower outline crosses U's height (none: no overjet).
        const MESH::editMesh& up = *outlines.front().getEditMesh();
        const MESH::editMesh& low = *outlines.back().getEditMesh();
        point3f u = up.vert.front().position;
        for (const auto& v : up.vert)
            if (v.position.y < u.y)
                u = v.position;
        double top = low.vert.front().position.y;
        for (const auto& v : low.vert)
            top = std::max(top, double(v.position.y));
        double front = u.z;
        bool crossed = false;
        for (const auto& e : low.edge) {
            const point3f& a = low.vert[e.v0].position;
            const point3f& b = low.vert[e.v1].position;
            if ((a.y - u.y) * (b.y - u.y) >= 0)
                continue;
            const double z = a.z + (double(u.y) - a.y) / (double(b.y) - a.y) * (double(b.z) - a.z);
            front = crossed ? std::max(front, z) : z;
            crossed = true;
        }
        auto shown = [&](int panel) {
            const std::string text = view->valueText(panel);
            EXPECT_EQ(text.substr(text.size() - 3), " mm") << text;
            return std::stod(text);
        };
        EXPECT_NEAR(shown(gwSection2D::PANEL_OVERBITE), std::abs(u.y - top), 1e-3);
        EXPECT_NEAR(shown(gwSection2D::PANEL_OVERJET), std::abs(u.z - front), 1e-3);
    }
    shot("section_overbite");
    {
        // A plane beside the lower arch leaves nothing to construct: both
        // panels go empty and sit centred on the view's lower left corner,
        // off the drawing.
        main->planeSlider->value = 50.0f;
        pumpFor(100);
        ASSERT_GT(outlines.front().vn(), 0u);
        ASSERT_EQ(outlines.back().vn(), 0u);
        EXPECT_TRUE(view->valuePanel(gwSection2D::PANEL_OVERBITE)->visible.cV());
        EXPECT_EQ(view->valueText(gwSection2D::PANEL_OVERBITE), "");
        EXPECT_EQ(view->valueText(gwSection2D::PANEL_OVERJET), "");
        const pt::Capture c = shot("section_overbite_empty");
        const auto at = view->getAbsolutePos();
        int inCorner = 0, elsewhere = 0;
        for (int y = int(at.y); y < int(at.y + view->getHeight()); ++y)
            for (int x = int(at.x); x < int(at.x + view->getWidth()); ++x)
                if (near(c.rgb(x, y), {255, 255, 225}, 6))
                    ++(x < at.x + 30 && y < at.y + 30 ? inCorner : elsewhere);
        EXPECT_GT(inCorner, 10);
        EXPECT_EQ(elsewhere, 0);
        main->planeSlider->value = 0.0f;
        pumpFor(100);
    }

    // Opacity: opaque models, or the black outlines alone.
    auto dark = [&](const pt::Capture& capture) {
        const auto at = main->view3D->getAbsolutePos();
        int n = 0;
        for (int y = int(at.y) + 140; y < int(at.y + main->view3D->getHeight()) - 2; ++y)
            for (int x = int(at.x) + 2; x < int(at.x + main->view3D->getWidth()) - 2; ++x) {
                const rgb p = capture.rgb(x, y);
                n += p[0] < 130 && p[1] < 130 && p[2] < 130;
            }
        return n;
    };
    const int opaque = dark(shot("section_alpha255"));
    // The slider's left end hides the models: their outlines stay alone.
    main->alphaSlider->value = 0.0f;
    EXPECT_EQ(main->alphaSlider->value.cV(), 0.0f);
    const int outlinesOnly = dark(shot("section_alpha0"));
    main->alphaSlider->value = 128.0f;
    const int translucent = dark(shot("section_alpha128"));
    EXPECT_GT(opaque, 4 * outlinesOnly);
    EXPECT_LT(translucent, opaque);

    // Translucent models lie between two passes of the plane: on the plane
    // XY, which faces this view, the models (found with the grid off) show
    // the plane's green over them.
    main->planeCombo->setItemSelect(2, true);
    clickWidget(main->showGrid);
    const pt::Capture bare = shot("section_alpha128_nogrid");
    clickWidget(main->showGrid);
    const pt::Capture covered = shot("section_alpha128_xy");
    const auto at3D = main->view3D->getAbsolutePos();
    const rect gizmo3D = gizmoOf(main->view3D);
    int modelPixels = 0, tinted = 0;
    for (int y = int(at3D.y) + 2; y < int(at3D.y + main->view3D->getHeight()) - 2; ++y)
        for (int x = int(at3D.x) + 2; x < int(at3D.x + main->view3D->getWidth()) - 2; ++x) {
            const rgb b = bare.rgb(x, y), c = covered.rgb(x, y);
            if (gizmo3D.holds(x, y) || std::abs(b[0] - b[2]) > 25 || b[0] > 200)
                continue;
            ++modelPixels;
            tinted += c[1] - std::max(c[0], c[2]) >= 40;
        }
    EXPECT_GT(modelPixels, 5000);
    EXPECT_GT(tinted, modelPixels * 3 / 4);
    main->planeCombo->setItemSelect(1, true);

    // The grid switch hides the plane in both views.
    const rgb planeGreen{150, 255, 150};
    const int withGrid = countNear(shot(), view, planeGreen, 60);
    clickWidget(main->showGrid);
    EXPECT_FALSE(main->showGrid->checked.cV());
    const pt::Capture noGrid = shot("section_nogrid");
    EXPECT_GT(withGrid, 1000);
    EXPECT_LT(countNear(noGrid, view, planeGreen, 60), withGrid / 20);

    // The wheel moves the plane only with Shift held. Each step waits for
    // the program: the notch alone zooms the 3D view; with Shift, the wheel
    // goes once the window holds Shift down, and the plane has moved before
    // Shift goes up.
    const pixel centre = centreOf(main->view3D);
    const float scale3D = main->view3D->camera->getScaleFactor().x;
    wheel(centre, 1);
    ASSERT_TRUE(pumpUntil([&] { return main->view3D->camera->getScaleFactor().x != scale3D; }))
        << "the wheel never reached the 3D view";
    EXPECT_EQ(offset(), 0.0f);
    key(SDL_SCANCODE_LSHIFT, true);
    ASSERT_TRUE(pumpUntil([&] { return main->view3D->getInputContext()->keys[gwSectionMain::KEY_SHIFT].cV(); }))
        << "the window never saw Shift";
    wheel(centre, 1);
    EXPECT_TRUE(pumpUntil([&] { return offset() != 0.0f; })) << "Shift + wheel left the plane";
    key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(offset(), 1.0f);
    // One xdotool path: a Shift + drag on the 2D view leaves the plane where
    // it is and ends with at most the points it snapped.
    const pixel from = centreOf(main->view2D);
    xdotoolPath({from, {from.x + 20, from.y}, {from.x + 40, from.y + 10}}, true);
    EXPECT_EQ(offset(), 1.0f);
    EXPECT_LE(main->view2D->measure.controlPoints.size(), 2u);
}

// A third point placed with the mouse starts the measuring line again from
// itself, where it was clicked: appended after the two points, or put
// between them by a click on the line that joins them. Its handle shows
// there and nothing is left where the first two were.
TEST_F(sectionTool, aThirdClickStartsTheMeasureAgainFromTheClickedPoint)
{
    open();
    gwSection2D* view = main->view2D;
    fillViewWithOutlines();
    auto& outlines = tool->section.contourMeshes;
    ASSERT_EQ(outlines.size(), 2u);
    const MESH::editMesh& upper = *outlines.front().getEditMesh();
    const MESH::editMesh& lower = *outlines.back().getEditMesh();
    std::vector<point3f> onOutlines;
    for (const MESH::editMesh* m : {&upper, &lower})
        for (const auto& v : m->vert)
            onOutlines.push_back(v.position);
    const pt::Capture bare = shot("section_third_bare");

    // Pixels per millimetre in the view, and a handle's radius on the
    // screen.
    const pixel origin = project(view, onOutlines[0]), unit = project(view, onOutlines[0] + point3f(0, 1, 0));
    const double perMm = std::hypot(unit.x - origin.x, unit.y - origin.y);
    ASSERT_GT(perMm, 2.0);
    const double handle = gwSection2D::HANDLE_RADIUS * perMm;
    const double clear = 3 * handle + 6;
    const auto apart = [](pixel a, pixel b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // Distance on the screen from p to the segment a-b, and where along it.
    const auto offLine = [](pixel p, pixel a, pixel b, double& along) {
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
        return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(len2);
    };

    // Appended: the upper outline's first vertex, the lower's middle one,
    // then a lower vertex well off the line between them.
    struct triple {
        const char* name;
        point3f a, b, c;
    };
    std::vector<triple> cases;
    {
        const point3f a = upper.vert.front().position, b = lower.vert[lower.vert.size() / 2].position;
        const pixel pa = project(view, a), pb = project(view, b);
        bool found = false;
        for (size_t k = 0; k < lower.vert.size() && !found; ++k) {
            const point3f c = lower.vert[k].position;
            const pixel pc = project(view, c);
            double along = 0;
            if (apart(pc, pa) > clear && apart(pc, pb) > clear && offLine(pc, pa, pb, along) > 20) {
                cases.push_back({"appended", a, b, c});
                found = true;
            }
        }
        ASSERT_TRUE(found);
    }
    // Put between: three outline vertices far apart whose middle one lies
    // within a pixel of the line joining the other two, so the third click
    // lands on that line.
    {
        std::vector<pixel> shown;
        for (const point3f& p : onOutlines)
            shown.push_back(project(view, p));
        bool found = false;
        for (size_t i = 0; i < onOutlines.size() && !found; i += 7) {
            const pixel pa = shown[i];
            for (size_t j = 0; j < onOutlines.size() && !found; j += 3) {
                const pixel pb = shown[j];
                if (apart(pa, pb) < 6 * clear)
                    continue;
                for (size_t k = 0; k < onOutlines.size() && !found; ++k) {
                    const pixel pc = shown[k];
                    double along = 0;
                    if (offLine(pc, pa, pb, along) < 1.0 && along > 0.3 && along < 0.7 && apart(pc, pa) > 2 * clear
                        && apart(pc, pb) > 2 * clear) {
                        cases.push_back({"between", onOutlines[i], onOutlines[j], onOutlines[k]});
                        found = true;
                    }
                }
            }
        }
        ASSERT_TRUE(found) << "no vertex on a line between two others; " << perMm << " pixels a millimetre";
    }

    // Whether a handle shows at p: the pixels within a handle's radius of it
    // (as the measure's units give it, more than the drawn sphere covers)
    // that differ from the picture without a line.
    const auto changedAround = [&](const pt::Capture& c, pixel p) {
        const int r = static_cast<int>(std::ceil(handle));
        int n = 0;
        for (int y = p.y - r; y <= p.y + r; ++y)
            for (int x = p.x - r; x <= p.x + r; ++x)
                n += std::hypot(x - p.x, y - p.y) <= handle && !near(c.rgb(x, y), bare.rgb(x, y), 40);
        return n;
    };
    for (const triple& t : cases) {
        SCOPED_TRACE(t.name);
        view->resetMeasure();
        pumpFor(60);
        ASSERT_TRUE(view->measure.controlPoints.empty());
        const pixel pa = project(view, t.a), pb = project(view, t.b), pc = project(view, t.c);
        doubleClick(pa);
        doubleClick(pb);
        ASSERT_TRUE(pumpUntil([&] { return view->measure.controlPoints.size() == 2; }));
        const point3f first = view->measure.controlPoints[0].position;
        const point3f second = view->measure.controlPoints[1].position;
        const pt::Capture two = shot(std::string("section_third_two_") + t.name);
        EXPECT_TRUE(view->valuePanel(gwSection2D::PANEL_LENGTH)->visible.cV());

        doubleClick(pc);
        ASSERT_TRUE(pumpUntil([&] { return view->measure.controlPoints.size() == 1; }));
        const point3f kept = view->measure.controlPoints[0].position;
        // Snapped onto the outline within a pixel or two of the click.
        float distance = 1;
        nearestOnOutlines(outlines, kept, distance);
        EXPECT_LT(distance, 1e-3f);
        EXPECT_LT((kept - t.c).length(), 2.5 / perMm) << "kept " << kept.x << "," << kept.y << "," << kept.z;
        EXPECT_GT((kept - first).length(), 5 / perMm);
        EXPECT_GT((kept - second).length(), 5 / perMm);
        const pt::Capture one = shot(std::string("section_third_one_") + t.name);
        EXPECT_FALSE(view->valuePanel(gwSection2D::PANEL_LENGTH)->visible.cV());
        // On the screen: a handle at the third click, none where the first
        // two were (which showed theirs before).
        EXPECT_GT(changedAround(two, pa), 0);
        EXPECT_GT(changedAround(two, pb), 0);
        EXPECT_GT(changedAround(one, pc), 5);
        EXPECT_EQ(changedAround(one, pa), 0);
        EXPECT_EQ(changedAround(one, pb), 0);
    }
}

// The overbite/overjet mode goes off, and its two panels leave the screen,
// when the 2D view is reset and when the tool is activated again.
TEST_F(sectionTool, aResetOrAnActivationTurnsTheOverbiteOverjetModeOff)
{
    open();
    gwSection2D* view = main->view2D;
    bringOutlinesIntoView();
    // The view's pixels in the value panels' colour.
    const auto panelPixels = [&](const pt::Capture& c) {
        const auto at = view->getAbsolutePos();
        int n = 0;
        for (int y = int(at.y); y < int(at.y + view->getHeight()); ++y)
            for (int x = int(at.x); x < int(at.x + view->getWidth()); ++x)
                n += near(c.rgb(x, y), {255, 255, 225}, 6);
        return n;
    };
    const auto modeOn = [&] {
        view->setOverbiteOverjetMode(true);
        ASSERT_TRUE(pumpUntil([&] {
            return view->valuePanel(gwSection2D::PANEL_OVERBITE)->visible.cV()
                && view->valuePanel(gwSection2D::PANEL_OVERJET)->visible.cV()
                && !view->valueText(gwSection2D::PANEL_OVERJET).empty();
        }));
        EXPECT_GT(panelPixels(shot("section_mode_on")), 100);
    };
    const auto expectModeOff = [&](const char* artifact) {
        EXPECT_FALSE(view->overbiteOverjetMode.cV());
        EXPECT_FALSE(view->valuePanel(gwSection2D::PANEL_OVERBITE)->visible.cV());
        EXPECT_FALSE(view->valuePanel(gwSection2D::PANEL_OVERJET)->visible.cV());
        EXPECT_EQ(panelPixels(shot(artifact)), 0);
    };

    // The view's reset, as the tool's and the main window's run it.
    modeOn();
    view->reset();
    expectModeOff("section_mode_reset");

    // Away to the work view and back through the state manager, which
    // activates the tool and nothing more (Next, Cancel and the command
    // reset it as well, which would hide what the activation does).
    modeOn();
    setState(STATE_WORK);
    ASSERT_TRUE(pumpUntil([&] { return !tool->visible.cV(); }));
    setState(gwWizardContainerSection::STATE);
    ASSERT_TRUE(pumpUntil([&] { return tool->visible.cV(); }));
    bringOutlinesIntoView();
    expectModeOff("section_mode_reopened");
}

TEST_F(sectionTool, sweepsOnTheRenderClockAndKeepsNamedSectionsThatNextWrites)
{
    open();
    main->planeSlider->value = 30.0f;
    pumpFor(60);
    {
        // The render clock moves only when told to.
        plat::time::FakeClock fake(plat::time::clock().monotonicNs(), plat::time::clock().realtimeNs());
        plat::time::ScopedClock installed(fake);
        pumpFor(100);
        clickWidget(main->playItem);
        EXPECT_EQ(offset(), -50.0f);
        EXPECT_TRUE(busy());
        EXPECT_FALSE(main->addItem->enabled.cV());
        for (int i = 0; i < 8; ++i) {
            fake.advanceMs(500);
            pumpFor(40);
        }
        EXPECT_EQ(offset(), 0.0f);
        EXPECT_TRUE(busy());
        const float d = tool->section.plane.d;
        EXPECT_NEAR(d, 0.0f, 1e-4f);
        for (int i = 0; i < 9; ++i) {
            fake.advanceMs(500);
            pumpFor(40);
        }
        EXPECT_EQ(offset(), 50.0f);
        EXPECT_FALSE(busy());
        EXPECT_TRUE(main->addItem->enabled.cV());

        // Cancelled mid-sweep, the tool lets BUSY go.
        clickWidget(main->playItem);
        fake.advanceMs(500);
        pumpFor(40);
        ASSERT_TRUE(busy());
        boxes->expectMessageBox("", plat::win::IDYES);
        tool->onCancel(nullptr);
        pumpFor(60);
        EXPECT_EQ(state(), STATE_WORK);
        EXPECT_FALSE(busy());
    }

    // Saved sections, in the tool opened again.
    clickSectionCommand();
    ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerSection::STATE; }));
    pumpFor(100);
    ASSERT_TRUE(modelSet().sections.items.empty());

    // XY at 20 %: the new section keeps plane, offset and text 344.
    main->planeCombo->setItemSelect(2, true);
    pumpFor(60);
    EXPECT_EQ(tool->planeIndex, 2u);
    main->planeSlider->value = 20.0f;
    pumpFor(100);
    clickWidget(main->addItem);
    ASSERT_EQ(tool->section.items.size(), 1u);
    EXPECT_EQ(tool->section.items[0]->caption, text(gwSectionMain::TEXT_SECTION));
    EXPECT_EQ(tool->section.items[0]->planeType, 2u);
    EXPECT_EQ(tool->section.items[0]->offset, 20.0f);
    ASSERT_EQ(savedItems().size(), 1u);
    GUI::item* item = savedItems()[0];
    EXPECT_EQ(main->tree->getSelectedItems(), std::vector<GUI::item*>{item});
    EXPECT_TRUE(main->deleteItem->enabled.cV());

    // Selecting it again with YZ current brings back XY and 20 %.
    main->planeCombo->setItemSelect(1, true);
    pumpFor(60);
    EXPECT_EQ(offset(), 0.0f);
    main->tree->deSelectAll();
    pumpFor(60);
    EXPECT_FALSE(main->deleteItem->enabled.cV());
    clickWidget(item);
    EXPECT_EQ(main->planeCombo->getItemSelect(), 2);
    EXPECT_EQ(tool->planeIndex, 2u);
    EXPECT_EQ(offset(), 20.0f);
    EXPECT_EQ(tool->section.plane.normal, point3f(0, 0, 1));
    EXPECT_GT(tool->section.plane.d, 0.0f);

    // F2 (on its release) renames, never while a worker runs.
    app->stateManager->setBusy(true);
    pressKey(SDL_SCANCODE_F2);
    EXPECT_FALSE(main->tree->isVisibleTextEditRename());
    app->stateManager->setBusy(false);
    pumpFor(60);
    key(SDL_SCANCODE_F2, true);
    EXPECT_FALSE(main->tree->isVisibleTextEditRename());
    key(SDL_SCANCODE_F2, false);
    pumpFor(60);
    ASSERT_TRUE(main->tree->isVisibleTextEditRename());
    for (size_t i = 0; i < text(gwSectionMain::TEXT_SECTION).size() + 2; ++i)
        pressKey(SDL_SCANCODE_BACKSPACE);
    typeText("Molars");
    pressKey(SDL_SCANCODE_RETURN);
    pumpFor(60);
    EXPECT_EQ(item->getCaption(), "Molars");
    EXPECT_EQ(tool->section.items[0]->caption, "Molars");
    // An emptied caption becomes text 344 again.
    main->tree->setItemSelect(item);
    pumpFor(60);
    pressKey(SDL_SCANCODE_F2);
    ASSERT_TRUE(main->tree->isVisibleTextEditRename());
    for (int i = 0; i < 8; ++i)
        pressKey(SDL_SCANCODE_BACKSPACE);
    pressKey(SDL_SCANCODE_RETURN);
    pumpFor(60);
    EXPECT_EQ(item->getCaption(), text(gwSectionMain::TEXT_SECTION));
    EXPECT_EQ(tool->section.items[0]->caption, text(gwSectionMain::TEXT_SECTION));

    // Delete takes the selected one.
    main->tree->setItemSelect(item);
    pumpFor(60);
    clickWidget(main->deleteItem);
    EXPECT_TRUE(tool->section.items.empty());
    EXPECT_TRUE(savedItems().empty());
    EXPECT_FALSE(main->deleteItem->enabled.cV());

    // Two more, then Next: the case holds them in tree order.
    for (const auto& [plane, at] : {std::pair{0, 10.0f}, std::pair{2, -5.0f}}) {
        main->planeCombo->setItemSelect(plane, true);
        main->planeSlider->value = at;
        pumpFor(60);
        clickWidget(main->addItem);
    }
    ASSERT_EQ(savedItems().size(), 2u);
    clickWidget(tool->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    ASSERT_EQ(modelSet().sections.items.size(), 2u);
    EXPECT_EQ(modelSet().sections.items[0]->planeType, 0u);
    EXPECT_EQ(modelSet().sections.items[0]->offset, 10.0f);
    EXPECT_EQ(modelSet().sections.items[1]->planeType, 2u);
    EXPECT_EQ(modelSet().sections.items[1]->offset, -5.0f);

    // Opened again it lists them; Cancel (Yes) drops a deletion and an
    // addition alike.
    clickSectionCommand();
    ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerSection::STATE; }));
    pumpFor(100);
    ASSERT_EQ(savedItems().size(), 2u);
    main->tree->setItemSelect(savedItems()[0]);
    pumpFor(60);
    clickWidget(main->deleteItem);
    clickWidget(main->addItem);
    clickWidget(main->addItem);
    EXPECT_EQ(tool->section.items.size(), 3u);
    boxes->expectMessageBox(text(gwWizardContainerSection::TEXT_CANCEL_QUESTION), plat::win::IDYES);
    clickWidget(tool->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    ASSERT_EQ(modelSet().sections.items.size(), 2u);
    EXPECT_EQ(modelSet().sections.items[0]->offset, 10.0f);

    // A section deleted in the tool is gone from the case after Next.
    clickSectionCommand();
    ASSERT_TRUE(pumpUntil([&] { return state() == gwWizardContainerSection::STATE; }));
    pumpFor(100);
    ASSERT_EQ(savedItems().size(), 2u);
    main->tree->setItemSelect(savedItems()[0]);
    pumpFor(60);
    clickWidget(main->deleteItem);
    clickWidget(tool->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    ASSERT_EQ(modelSet().sections.items.size(), 1u);
    EXPECT_EQ(modelSet().sections.items[0]->planeType, 2u);
    EXPECT_EQ(modelSet().sections.items[0]->offset, -5.0f);

    // Outside the tool F2 opens nothing.
    main->tree->setItemSelect(savedItems().empty() ? nullptr : savedItems()[0]);
    pressKey(SDL_SCANCODE_F2);
    EXPECT_FALSE(main->tree->isVisibleTextEditRename());
}

// A case may hold far more saved sections than the tree shows: the tool
// opens on twenty thousand with items for the rows in view only, every row
// still in its place, so the bar reaches the last section and a click on it
// restores it; Next writes them all back in order.
TEST_F(sectionTool, listsThousandsOfSavedSectionsWithItemsOnlyForTheRowsShown)
{
    openSampleCase();
    constexpr unsigned COUNT = 20000;
    for (unsigned k = 0; k < COUNT; ++k) {
        auto saved = std::make_unique<sectionData::sectionItem>();
        saved->caption = "S" + std::to_string(k);
        saved->planeType = (k + 1) % 3;
        saved->offset = static_cast<float>(int(k % 101) - 50);
        modelSet().sections.items.push_back(std::move(saved));
    }
    openTool(300);

    GUI::treeview* tree = main->tree;
    EXPECT_EQ(tree->getRowCount(main->rootItem), COUNT);
    ASSERT_FALSE(savedItems().empty());
    EXPECT_EQ(savedItems()[0]->getCaption(), "S0");
    const float row = savedItems()[0]->getHeight();
    const std::size_t inView = static_cast<std::size_t>(tree->getHeight() / row) + 2;
    EXPECT_LE(savedItems().size(), inView);
    EXPECT_FLOAT_EQ(tree->getContentPanel()->getHeight(), (COUNT + 1) * row);

    // The thumb dragged to the end of its track shows the last sections
    // (and those it passed on its ten stops).
    GUI::scrollbar* bar = tree->getVScrollBar();
    ASSERT_TRUE(bar->visible.cV());
    const pixel thumb = centreOf(bar->getThumb());
    drag(thumb, {thumb.x, static_cast<int>(bar->getAbsolutePos().y) - 10});
    ASSERT_TRUE(pumpUntil([&] { return bar->value.cV() == 0; }));
    pumpFor(100);
    const std::vector<GUI::item*> shown = savedItems();
    EXPECT_LE(shown.size(), 10 * inView);
    ASSERT_EQ(shown.back()->getCaption(), "S19999");
    clickWidget(shown.back());
    EXPECT_EQ(tree->getSelectedItems(), std::vector<GUI::item*>{shown.back()});
    EXPECT_EQ(main->planeCombo->getItemSelect(), 2);
    EXPECT_EQ(tool->planeIndex, 2u);
    EXPECT_EQ(offset(), -49.0f);

    // Deleted, it is gone from the rows; Next writes the rest in order.
    clickWidget(main->deleteItem);
    EXPECT_EQ(tree->getRowCount(main->rootItem), COUNT - 1);
    EXPECT_EQ(tool->section.items.size(), COUNT - 1);
    clickWidget(tool->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    const auto& written = modelSet().sections.items;
    ASSERT_EQ(written.size(), COUNT - 1);
    for (unsigned k : {0u, 1u, 9999u, COUNT - 2})
        EXPECT_EQ(written[k]->caption, "S" + std::to_string(k));
}

// A caption wider than the tree's view was renamed in an edit box as wide
// as the caption, which the tree cut at its right edge: the box showed the
// caption's start, and the caret, the typed letters and End's view lay
// past that edge. The box now ends at the view's edge and scrolls itself.
// The caption's letters all sit on the baseline and only its first
// character and the typed ones are underscores, so the columns where ink
// goes below the baseline show which part of the text is in view.
TEST_F(sectionTool, aCaptionWiderThanTheTreeIsRenamedWithTheCaretInView)
{
    open();
    clickWidget(main->addItem);
    ASSERT_EQ(savedItems().size(), 1u);
    GUI::item* item = savedItems()[0];
    auto* edit = dynamic_cast<GUI::textedit*>(main->tree->getRenameEdit());
    ASSERT_NE(edit, nullptr);
    // The caret blinks on the update clock, which moves only when told to.
    plat::time::FakeClock fake(plat::time::clock().monotonicNs(), plat::time::clock().realtimeNs());
    plat::time::ScopedClock installed(fake);
    // The box's text as the screen shows it: inside the tree's view, less
    // the box's frame; read twice, half a blink apart, so that the caret
    // is drawn in one of the two.
    const auto read = [&](const std::string& step) {
        const auto e = edit->getAbsolutePos(), v = main->tree->getViewPanel()->getAbsolutePos();
        const int left = static_cast<int>(std::max(e.x, v.x)) + 3;
        const int right
            = static_cast<int>(std::min(e.x + edit->getWidth(), v.x + main->tree->getViewPanel()->getWidth())) - 3;
        // A whole blink first: what fades has come to rest, the caret's
        // phase is the same.
        fake.advanceMs(1000);
        const pt::Capture a = shot("section_rename_" + step);
        fake.advanceMs(500);
        return pt::readTextInView(
            a, shot(), left, static_cast<int>(e.y) + 3, right, static_cast<int>(e.y + edit->getHeight()) - 3);
    };
    const std::string letters = "AEFHKLMNTXZ";
    for (const size_t length : {size_t(45), size_t(2000)}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        std::string caption = "_";
        while (caption.size() < length)
            caption += letters[caption.size() % letters.size()];
        item->setCaptionAutosize(caption, true);
        tool->section.items[0]->caption = caption;
        main->tree->setItemSelect(item);
        pumpFor(60);

        // F2 starts at the end, the caption's start out of view; the caret
        // shows at the right.
        xdotoolAt(centreOf(main->tree), {"key", "F2"});
        ASSERT_TRUE(pumpUntil([&] { return edit->isInEditMode() && edit->getCursorAbsPos() == int(length); }));
        pt::textInView s = read("start");
        EXPECT_TRUE(s.underscores.empty());
        ASSERT_FALSE(s.caret.empty()) << "no caret in view";
        EXPECT_GE(s.caret.front(), (s.left + s.right) / 2);
        // What is typed shows at the right, the caret after it.
        xdotoolAt(centreOf(main->tree), {"type", "--delay", "20", "__"});
        ASSERT_TRUE(pumpUntil([&] { return edit->getEditText() == caption + "__"; }));
        s = read("typed");
        EXPECT_TRUE(s.underscoresAtRight());
        ASSERT_FALSE(s.caret.empty()) << "no caret in view";
        EXPECT_GT(s.caret.back(), s.underscores.back());
        // Home shows the start with the caret there, End the end again.
        xdotoolAt(centreOf(main->tree), {"key", "Home"});
        ASSERT_TRUE(pumpUntil([&] { return edit->getCursorAbsPos() == 0; }));
        s = read("home");
        EXPECT_TRUE(s.underscoresAtLeft());
        ASSERT_FALSE(s.caret.empty()) << "no caret in view";
        EXPECT_LE(s.caret.front(), s.underscores.front()) << "the caret stands after the first character";
        xdotoolAt(centreOf(main->tree), {"key", "End"});
        ASSERT_TRUE(pumpUntil([&] { return edit->getCursorAbsPos() == int(length) + 2; }));
        EXPECT_TRUE(read("end").underscoresAtRight());
        // The edit box stays inside the tree's view.
        EXPECT_LE(edit->getAbsolutePos().x + edit->getWidth(),
            main->tree->getViewPanel()->getAbsolutePos().x + main->tree->getViewPanel()->getWidth());
        xdotoolAt(centreOf(main->tree), {"key", "Return"});
        ASSERT_TRUE(pumpUntil([&] { return !edit->isInEditMode(); }));
        EXPECT_EQ(item->getCaption(), caption + "__");
        EXPECT_EQ(tool->section.items[0]->caption, caption + "__");
    }
}

// Each plane through the models' middle in the parallel projection.
TEST_F(sectionTool, followsThePointerWhenPannedWithTheRightButtonInEveryPlane)
{
    open();
    for (const panCase& c : {panCase{0, 0, false}, panCase{1, 0, false}, panCase{2, 0, false}})
        ASSERT_NO_FATAL_FAILURE(expectPanFollowsThePointer(c));
}

// In the perspective projection, through the models' middle and moved off
// it, where the outlines lie at another depth than the models' centre (a
// wrong depth scales every move alike: the diagonal one shows it).
TEST_F(sectionTool, followsThePointerWhenPannedInPerspectiveOnAndOffTheModelsMiddle)
{
    open();
    for (const panCase& c : {panCase{1, 0, true}, panCase{1, 40, true}, panCase{2, -40, true}, panCase{0, 20, true}})
        ASSERT_NO_FATAL_FAILURE(expectPanFollowsThePointer(c));
}
