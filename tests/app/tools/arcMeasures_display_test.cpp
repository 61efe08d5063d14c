// The arch-measures tool in the real main window on the sample case: points
// placed along the lower arch with double clicks, the blue curve through
// them and its length in the label, every change one undo step (none for
// a change that moved nothing), Next storing the arch line of the shown
// arch, a point dragged without turning the view.
#include "tests/app/tools/toolTestSupport.h"

#include "app/tools/arcMeasures.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <locale>
#include <sstream>

using namespace toolTesting;

namespace {

// The length of the arch curve through pts, as drawn, computed without the
// curve node: the piecewise cubic through the points, span i over parameters
// i to i + 1, second derivative continuous at the inner points, first
// derivative 0 at both ends. Its moments M (second derivatives at the points)
// solve 2 M0 + M1 = 6 (y1 - y0), M(i-1) + 4 Mi + M(i+1) = 6 (y(i+1) - 2 yi +
// y(i-1)) and M(n-2) + 2 M(n-1) = -6 (y(n-1) - y(n-2)); on span i, with u = t - i,
// s = Mi (1-u)^3 / 6 + M(i+1) u^3 / 6 + (yi - Mi / 6) (1-u) + (y(i+1) - M(i+1) / 6) u.
// The curve is drawn through the samples u = k / 25 of every span: the sum
// of those chords. The straight span for two points, 0 for fewer.
double referenceLength(const std::vector<point3f>& pts)
{
    const std::size_t n = pts.size();
    if (n < 2)
        return 0;
    if (n == 2)
        return std::sqrt(double((pts[1] - pts[0]).dot(pts[1] - pts[0])));
    std::vector<std::array<double, 3>> y(n), m(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = {pts[i].x, pts[i].y, pts[i].z};
    // The tridiagonal system, dense, by elimination without pivoting (it is
    // diagonally dominant).
    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    a[0][0] = 2, a[0][1] = 1;
    a[n - 1][n - 2] = 1, a[n - 1][n - 1] = 2;
    for (std::size_t i = 1; i + 1 < n; ++i)
        a[i][i - 1] = 1, a[i][i] = 4, a[i][i + 1] = 1;
    for (int c = 0; c < 3; ++c) {
        m[0][c] = 6 * (y[1][c] - y[0][c]);
        m[n - 1][c] = -6 * (y[n - 1][c] - y[n - 2][c]);
        for (std::size_t i = 1; i + 1 < n; ++i)
            m[i][c] = 6 * (y[i + 1][c] - 2 * y[i][c] + y[i - 1][c]);
    }
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t r = k + 1; r < n; ++r) {
            const double f = a[r][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j)
                a[r][j] -= f * a[k][j];
            for (int c = 0; c < 3; ++c)
                m[r][c] -= f * m[k][c];
        }
    for (std::size_t k = n; k-- > 0;)
        for (int c = 0; c < 3; ++c) {
            double v = m[k][c];
            for (std::size_t j = k + 1; j < n; ++j)
                v -= a[k][j] * m[j][c];
            m[k][c] = v / a[k][k];
        }
    double length = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::array<double, 3> last{};
        for (int k = 0; k <= 25; ++k) {
            const double u = k / 25.0, v = 1 - u;
            std::array<double, 3> at;
            for (int c = 0; c < 3; ++c)
                at[c] = m[i][c] * v * v * v / 6 + m[i + 1][c] * u * u * u / 6 + (y[i][c] - m[i][c] / 6) * v
                    + (y[i + 1][c] - m[i + 1][c] / 6) * u;
            if (k > 0)
                length += std::hypot(at[0] - last[0], at[1] - last[1], at[2] - last[2]);
            last = at;
        }
    }
    return length;
}

class ArchMeasures : public analysisToolFixture<gwWizardContainerArcMS> {
protected:
    gwWizardContainer* mainContainer() override { return window->archContainer; }
    void openOn(int arch) { openWith(window->gItemArcMeasures, STATE_ARCH_MEASURES, arch); }

    unsigned undoSize() const { return tool->undoStack.undoSize.cV(); }
    unsigned redoSize() const { return tool->undoStack.redoSize.cV(); }
    std::vector<point3f> points() const
    {
        std::vector<point3f> out;
        for (const auto& p : tool->arch.controlPoints)
            out.push_back(p.position);
        return out;
    }
    // The label as the tool must show it for these points: text 98, the
    // length of the curve through three or more (the straight span between
    // two, which draw no curve, and 0 for fewer), " mm". The length is worked
    // out apart from the curve node (see referenceLength); the label shows
    // six significant digits, the node sums in single precision.
    void expectLengthLabel(const std::vector<point3f>& pts)
    {
        const std::string prefix = app->getText(98) + ": ", suffix = " mm";
        const std::string label = tool->lengthLabel->getCaption();
        ASSERT_GT(label.size(), prefix.size() + suffix.size()) << label;
        EXPECT_EQ(label.substr(0, prefix.size()), prefix) << label;
        EXPECT_EQ(label.substr(label.size() - suffix.size()), suffix) << label;
        std::istringstream number(label.substr(prefix.size(), label.size() - prefix.size() - suffix.size()));
        number.imbue(std::locale::classic());
        double shown = -1;
        number >> shown;
        EXPECT_TRUE(number.eof() && !number.fail()) << label;
        EXPECT_NEAR(shown, referenceLength(pts), 0.01) << label;
    }
};

// Crown points along the arch: in n bins across x, the highest vertex
// (crowns point to +y for the lower arch, -y for the upper).
std::vector<point3f> crownsAlong(editMeshNode& arch, int n, bool lower)
{
    const auto& box = arch.computedBoundingBoxRef(false);
    std::vector<point3f> best(n, point3f(0, lower ? -1e9f : 1e9f, 0));
    const float width = box.maximum.x - box.minimum.x;
    for (unsigned v = 0; v < arch.vn(); ++v) {
        const point3f p = arch.vPos(v);
        // Bins centred on 1/(2n) .. of the width, the outer 10% left out.
        const float t = (p.x - box.minimum.x) / width;
        const int k = static_cast<int>((t - 0.1f) / 0.8f * n);
        if (t < 0.1f || k < 0 || k >= n)
            continue;
        if (lower ? p.y > best[k].y : p.y < best[k].y)
            best[k] = p;
    }
    return best;
}

// Pixels of the curve's colour: pure blue, drawn unlit.
int countBlue(const pt::Capture& c)
{
    int n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            n += c.rgb(x, y) == rgb{0, 0, 255};
    return n;
}

} // namespace

TEST_F(ArchMeasures, pointsAlongEitherArchGiveTheCurveLengthWithOneUndoStepEachAndOnlyNextStoresThem)
{
    openOn(1);
    // The base record: undo stays disabled with it alone.
    EXPECT_EQ(undoSize(), 1u);
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_EQ(tool->lengthLabel->getCaption(), app->getText(98) + ": 0 mm");
    const pt::Capture before = shot();

    const std::vector<point3f> crowns = crownsAlong(model(1), 4, true);
    for (const point3f& p : crowns)
        doubleClick(project(tool, p));
    pumpFor(100);
    ASSERT_EQ(tool->arch.controlPoints.size(), 4u);
    EXPECT_EQ(undoSize(), 5u);
    EXPECT_TRUE(tool->undoItem->enabled.cV());
    EXPECT_FALSE(tool->redoItem->enabled.cV());
    const std::vector<point3f> placed = points();
    for (std::size_t i = 0; i < crowns.size(); ++i)
        EXPECT_LT((placed[i] - crowns[i]).length(), 1.5f) << i;
    expectLengthLabel(placed);
    EXPECT_GT(tool->curveLength(), (placed[3] - placed[0]).length());
    // The blue curve is drawn over the model.
    const pt::Capture after = shot("arch_four_points");
    EXPECT_GT(countBlue(after), countBlue(before) + 50);

    // A click that places nothing pushes nothing.
    leftClick(project(tool, crowns[1]));
    EXPECT_EQ(undoSize(), 5u);
    EXPECT_EQ(points(), placed);

    // Undo and redo with the keys and the items.
    controlKey(SDL_SCANCODE_Z);
    EXPECT_EQ(tool->arch.controlPoints.size(), 3u);
    EXPECT_EQ(undoSize(), 4u);
    EXPECT_EQ(redoSize(), 1u);
    pumpFor(100);
    EXPECT_TRUE(tool->redoItem->enabled.cV());
    expectLengthLabel({placed[0], placed[1], placed[2]});
    clickWidget(tool->redoItem);
    EXPECT_EQ(points(), placed);
    EXPECT_EQ(redoSize(), 0u);
    // After an undo a new change drops the redo step.
    clickWidget(tool->undoItem);
    EXPECT_EQ(redoSize(), 1u);
    doubleClick(project(tool, crowns[3]));
    EXPECT_EQ(redoSize(), 0u);
    EXPECT_EQ(undoSize(), 5u);

    // Clear records the empty arch once; a second Clear pushes nothing.
    clickWidget(tool->clearItem);
    EXPECT_TRUE(tool->arch.controlPoints.empty());
    EXPECT_EQ(undoSize(), 6u);
    clickWidget(tool->clearItem);
    EXPECT_EQ(undoSize(), 6u);
    clickWidget(tool->undoItem);
    ASSERT_EQ(tool->arch.controlPoints.size(), 4u);

    // Next stores the shown arch's line and leaves.
    const std::vector<point3f> shown = points();
    clickWidget(container->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    const auto& line = modelSet().archLines[1];
    ASSERT_EQ(line.controlPoints.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(line.controlPoints[i].position, shown[i]);
    EXPECT_TRUE(modelSet().archLines[0].controlPoints.empty());
    EXPECT_TRUE(tool->undoStack.undoStack.empty());

    // Opening again takes the stored line as the base step.
    clickWidget(window->gItemArcMeasures);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_ARCH_MEASURES; }));
    pumpFor(100);
    EXPECT_EQ(tool->arch.controlPoints.size(), shown.size());
    EXPECT_EQ(undoSize(), 1u);

    // Cancel leaves the stored lower line as it was.
    boxes->expectMessageBox(app->getText(8), plat::win::IDYES);
    clickWidget(container->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_EQ(modelSet().archLines[1].controlPoints.size(), shown.size());

    // The upper arch: its own (empty) line, the segments on request.
    openOn(0);
    EXPECT_TRUE(tool->arch.controlPoints.empty());
    // One point measures nothing, two the straight span between them (no
    // curve is drawn yet), three the curve.
    const std::vector<point3f> upperCrowns = crownsAlong(model(0), 3, false);
    for (std::size_t n = 1; n <= upperCrowns.size(); ++n) {
        SCOPED_TRACE(n);
        doubleClick(project(tool, upperCrowns[n - 1]));
        pumpFor(100);
        ASSERT_EQ(tool->arch.controlPoints.size(), n);
        const std::vector<point3f> at = points();
        if (n == 2) {
            EXPECT_GT((at[1] - at[0]).length(), 5.0f);
        }
        expectLengthLabel(at);
    }
    EXPECT_EQ(tool->pointModifier.displayFlags.isFlagSet(gwMeasuresArc::modifier::DISPLAY_LINE), false);
    clickWidget(tool->showSegments);
    EXPECT_TRUE(tool->showSegments->checked.cV());
    EXPECT_TRUE(tool->pointModifier.displayFlags.isFlagSet(gwMeasuresArc::modifier::DISPLAY_LINE));
    clickWidget(tool->showSegments);
    EXPECT_FALSE(tool->pointModifier.displayFlags.isFlagSet(gwMeasuresArc::modifier::DISPLAY_LINE));
    // Shown again, they stay until the tool is left.
    clickWidget(tool->showSegments);
    ASSERT_TRUE(tool->pointModifier.displayFlags.isFlagSet(gwMeasuresArc::modifier::DISPLAY_LINE));

    // An xdotool drag on a point moves it, one undo step, the view still.
    const unsigned steps = undoSize();
    const matrix4f rotation = window->camera->rotationMatrix.cV();
    const point3f start = tool->arch.controlPoints[1].position;
    const pixel from = project(tool, start);
    const pixel towards = project(tool, upperCrowns[2]);
    const pixel to{(from.x + towards.x) / 2, (from.y + towards.y) / 2};
    // The drag begins with the first move: one pixel, still on the point.
    std::vector<pixel> path{from, {from.x + 1, from.y}};
    for (int i = 1; i <= 6; ++i)
        path.push_back({from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
    xdotoolPath(path);
    pumpFor(100);
    EXPECT_GT((tool->arch.controlPoints[1].position - start).length(), 1.0f);
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(window->camera->rotationMatrix.cV(), rotation);
    expectLengthLabel(points());

    // Cancel stores nothing for the upper arch either, and takes the
    // segments away: the box comes back unchecked.
    boxes->expectMessageBox(app->getText(8), plat::win::IDYES);
    clickWidget(container->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_TRUE(modelSet().archLines[0].controlPoints.empty());
    EXPECT_EQ(modelSet().archLines[1].controlPoints.size(), shown.size());
    EXPECT_TRUE(tool->arch.controlPoints.empty());
    EXPECT_FALSE(tool->showSegments->checked.cV());
    EXPECT_FALSE(tool->pointModifier.displayFlags.isFlagSet(gwMeasuresArc::modifier::DISPLAY_LINE));
}

// A case keeps at most 256 points of an arch, so the tool places no more:
// with 255 stored (stacked on a corner of the model's box, away from the
// surface the clicks hit), one double click fills the 256 and the next is
// refused.
TEST_F(ArchMeasures, theToolPlacesNoMorePointsThanACaseKeeps)
{
    const point3f corner = model(1).computedBoundingBoxRef(false).maximum;
    auto& stored = modelSet().archLines[1];
    stored.controlPoints.assign(255, {corner, 0, 0});
    openOn(1);
    ASSERT_EQ(tool->pointModifier.getHandles().size(), 255u);
    const std::vector<point3f> crowns = crownsAlong(model(1), 2, true);
    doubleClick(project(tool, crowns[0]));
    ASSERT_TRUE(pumpUntil([&] { return tool->arch.controlPoints.size() == 256u; }));
    doubleClick(project(tool, crowns[1]));
    pumpFor(100);
    EXPECT_EQ(tool->arch.controlPoints.size(), 256u);
    EXPECT_EQ(tool->pointModifier.getHandles().size(), 256u);

    boxes->expectMessageBox(app->getText(8), plat::win::IDYES);
    clickWidget(container->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    stored.controlPoints.clear();
}

// Ctrl+Z and Ctrl+Y typed at speed through the X server, Ctrl let go a
// moment after the letter and before the window handles either: the last
// point goes and comes back, and the label follows.
TEST_F(ArchMeasures, quicklyTypedCtrlZAndCtrlYUndoAndRedoTheLastPoint)
{
    openOn(1);
    const std::vector<point3f> crowns = crownsAlong(model(1), 3, true);
    for (const point3f& p : crowns)
        doubleClick(project(tool, p));
    pumpFor(100);
    ASSERT_EQ(tool->arch.controlPoints.size(), 3u);
    const std::vector<point3f> placed = points();
    const pixel rest = project(tool, (crowns[0] + crowns[2]) * 0.5f);

    xdotoolQuickControlKey(rest, "z");
    ASSERT_TRUE(pumpUntil([&] { return tool->arch.controlPoints.size() == 2u; })) << "Ctrl+Z undid nothing";
    pumpFor(100);
    EXPECT_EQ(redoSize(), 1u);
    expectLengthLabel({placed[0], placed[1]});
    shot("arch_quick_ctrl_z");

    xdotoolQuickControlKey(rest, "y");
    ASSERT_TRUE(pumpUntil([&] { return tool->arch.controlPoints.size() == 3u; })) << "Ctrl+Y redid nothing";
    pumpFor(100);
    EXPECT_EQ(points(), placed);
    expectLengthLabel(placed);
}

// The help beside the view says how to place, move and remove the points:
// every row inside its box, in every language, legible on its white face.
// The teeth tool, opened before, hides the help's sample picture, which this
// tool shows again: the help still shows whole, with nothing to scroll.
TEST_F(ArchMeasures, theHelpSaysHowToPlaceThePointsInEveryLanguage)
{
    sheet().showModelMode = 0;
    pumpFor(100);
    clickWidget(window->gItemMeasures);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_TEETH_MEASURES; }));
    pumpFor(200);
    boxes->expectMessageBox(app->getText(8), plat::win::IDYES);
    clickWidget(window->teethContainer->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    openOn(0);
    gToolboxHelp& help = *window->helpToolbox;
    ASSERT_TRUE(help.textBox->isVisible());
    EXPECT_TRUE(readsAsOnPaper(shot("arch_help_after_teeth"), help.textBox));
    expectHelpWholeInEveryLanguage([&] { tool->applyLanguage(); }, help.text, help.textBox);
    EXPECT_TRUE(readsAsOnPaper(shot("arch_help"), help.textBox));
}
