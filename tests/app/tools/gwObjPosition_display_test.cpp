// Object position in the real main window under Xvfb, on PLY copies of the
// sample case's arches: a Shift drag keeps the grabbed point under the
// mouse (also along an xdotool path), only with Shift alone; a Ctrl drag
// turns the model about its centre; neither records an undo step of its
// own, which a handle drag, a Reset and the activation do; of two arches
// under the mouse the nearer is picked; the four-view layout places and
// presets its sub-views, and a drag of a translation arrow in one view
// moves the model along that axis in all of them.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/gAxis.h"
#include "app/tools/gwObjPosition.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/widgetgroup.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace toolTesting;
using M = VYR::MATH::matrix4<float>;

class objectPositionTest : public toolWindowFixture {
protected:
    void openTool()
    {
        openSampleCase();
        container = hostContainer<gwWizardContainerObjPosition>();
        ASSERT_NE(container, nullptr);
        view = container->mainView;
        ASSERT_NE(view, nullptr);
        upper = plyCopy(0);
        lower = plyCopy(1);
        winPlugin::modelEntry a, b;
        // The lists share the nodes; the test keeps them alive.
        a.mesh = VYR::SYSTEM::sharedPointer<editMeshNode>(upper.release());
        b.mesh = VYR::SYSTEM::sharedPointer<editMeshNode>(lower.release());
        container->editedModels = {{a, b}};
        container->contextModels = {{}};
        // A parallel view: every model point moves as far as the mouse.
        window->selectParallelProjection();
        setState(gwObjPosition::STATE_ID, 300);
        ASSERT_TRUE(container->visible.cV());
        ASSERT_EQ(container->undoStack.undoSize.cV(), 1u);
    }
    editMeshNode& node(int i) { return *container->editedModels[0][i].mesh; }
    const M& transformOf(int i) { return container->editedModels[0][i].transform; }
    // A vertex of the lower arch near the middle of its crowns that the
    // front view shows.
    point3f lowerPoint()
    {
        point3f best(0, -1e9f, 0);
        for (const auto& v : node(1).getEditMesh()->vert)
            if (std::fabs(v.position.x - 12) < 1 && v.position.z > best.z + 0 && v.position.y > 2)
                best = v.position;
        return best;
    }
    // The model point under a pixel of view in, for model (false when the
    // pixel shows another model or none).
    bool hitAt(gwObjPosition* in, pixel at, int model, point3f& hit)
    {
        const auto* context = in->getRenderingContext();
        int set = -1, index = -1;
        return in->pickModel(static_cast<float>(at.x - context->x.cV()), static_cast<float>(at.y - context->y.cV()),
                   set, index, hit)
            && index == model;
    }
    // A left drag that starts with a one-pixel step (where the drag begins)
    // and then goes to the end in steps.
    void dragFrom(pixel from, pixel to, int steps = 8)
    {
        mouseMove(from);
        mouseButton(from, SDL_BUTTON_LEFT, true);
        mouseMove({from.x + 1, from.y});
        for (int i = 1; i <= steps; ++i)
            mouseMove({from.x + 1 + (to.x - from.x - 1) * i / steps, from.y + (to.y - from.y) * i / steps});
        mouseButton(to, SDL_BUTTON_LEFT, false);
        pumpFor(60);
    }
    pixel where(gwObjPosition* in, int model, const point3f& p)
    {
        const point3f w = in->projectModelPoint(0, model, p);
        const auto* context = in->getRenderingContext();
        return {context->x.cV() + static_cast<int>(w.x + 0.5f), context->y.cV() + static_cast<int>(w.y + 0.5f)};
    }

    // A drag of a translation arrow of in's manipulator (bound to model
    // bound, unmoved): the pixel of the arrow's head (its wide end), which
    // the view draws well inside its area with the axis across the screen,
    // and a pixel 40 further along the arrow, towards the view's middle;
    // the arrow's axis and the way the drag goes along it (1 or -1). A
    // smaller window shows the arrows outside the view: the wheel zooms out
    // until one is inside. No arrow found: grab.x is -1.
    struct arrowDrag {
        pixel grab{-1, -1};
        pixel to;
        point3f axis{};
        float sign = 1;
    };
    arrowDrag findArrow(gwObjPosition* in, int bound)
    {
        // The manipulator's places are the model's while the model is
        // unmoved.
        const auto& manipulator = in->manipulator;
        const auto* context = in->getRenderingContext();
        const int cx = context->x.cV() + context->width.cV() / 2, cy = context->y.cV() + context->height.cV() / 2;
        arrowDrag found;
        float sx = 0, sy = 0;
        for (int zoom = 0; zoom < 8 && found.grab.x < 0; ++zoom) {
            if (zoom > 0)
                wheel({context->x.cV() + 30, context->y.cV() + 30}, 1);
            for (const auto* arrow : manipulator.translationArrows) {
                point3f d = arrow->direction.cV();
                d.normalize();
                const point3f head = arrow->origin.cV() + d * (arrow->bodyLength.cV() + arrow->headLength.cV() * 0.25f);
                const pixel at = where(in, bound, head), ahead = where(in, bound, head + d * 10.0f);
                const float ex = static_cast<float>(ahead.x - at.x), ey = static_cast<float>(ahead.y - at.y);
                if (std::abs(at.x - cx) < context->width.cV() / 2 - 50
                    && std::abs(at.y - cy) < context->height.cV() / 2 - 50 && std::sqrt(ex * ex + ey * ey) > 10.0f) {
                    found.axis = d;
                    found.grab = at;
                    sx = ex;
                    sy = ey;
                    break;
                }
            }
        }
        if (found.grab.x < 0)
            return found;
        const float screen = std::sqrt(sx * sx + sy * sy);
        found.sign = static_cast<float>((cx - found.grab.x) * sx + (cy - found.grab.y) * sy) >= 0 ? 1.0f : -1.0f;
        found.to = {found.grab.x + static_cast<int>(found.sign * 40 * sx / screen),
            found.grab.y + static_cast<int>(found.sign * 40 * sy / screen)};
        return found;
    }
    // Wheel notches over view in, each handled before the next: the models
    // a fifth smaller each. (Once the handles are bound, the view turns a
    // deaf ear while the pointer is over their box.)
    void zoomOut(gwObjPosition* in, int notches)
    {
        for (int i = 0; i < notches; ++i) {
            const float before = in->camera->getScaleFactor().x;
            wheel(centreOf(in), 1);
            ASSERT_TRUE(pumpUntil([&] { return in->camera->getScaleFactor().x != before; }));
        }
    }
    void dragArrow(const arrowDrag& arrow)
    {
        // Events land one pixel above the pixel aimed at.
        drag({arrow.grab.x, arrow.grab.y + 1}, {arrow.to.x, arrow.to.y + 1});
    }

    // The box of the model pixels (grey shades) that a view shows in its
    // drawing area, leaving out its toolbar and axis gizmo.
    struct area {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
        float centreX() const { return (x0 + x1) * 0.5f; }
        float centreY() const { return (y0 + y1) * 0.5f; }
    };
    static bool inside(VYR::GUI::widget* w, int x, int y)
    {
        if (!w || !w->visible.cV())
            return false;
        const auto a = w->getAbsolutePos();
        return x >= a.x && x < a.x + w->getWidth() && y >= a.y && y < a.y + w->getHeight();
    }
    area modelPixels(const pt::Capture& c, gwObjPosition* in)
    {
        const auto* context = in->getRenderingContext();
        area a;
        const int x0 = context->x.cV(), y0 = context->y.cV();
        for (int y = y0; y < y0 + context->height.cV(); ++y)
            for (int x = x0; x < x0 + context->width.cV(); ++x) {
                const rgb p = c.rgb(x, y);
                const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                if (hi - lo > 16 || hi > 190 || hi < 8 || inside(in->toolbarView, x, y)
                    || inside(static_cast<VYR::GUI::window*>(in->axisGizmo), x, y))
                    continue;
                ++a.count;
                a.x0 = std::min(a.x0, x);
                a.x1 = std::max(a.x1, x);
                a.y0 = std::min(a.y0, y);
                a.y1 = std::max(a.y1, y);
            }
        return a;
    }

    gwWizardContainerObjPosition* container = nullptr;
    gwObjPosition* view = nullptr;
    std::unique_ptr<editMeshNode> upper, lower;
};

// The history holds what the activation, a handle drag and a Reset record,
// never a Shift drag of its own: after a handle drag of the lower arch
// (two records), a Shift drag leaves the count as it is, and Undo goes back
// to the record below the handle drag's, the arch where it was at the
// start; Redo brings the handle drag's place back, without the Shift drag.
// Reset records the identities once however often it is clicked.
TEST_F(objectPositionTest, shiftDragKeepsTheGrabbedPointUnderTheMouseAndRecordsNoStep)
{
    openTool();
    // Room round the arch for the handles' arrows.
    ASSERT_NO_FATAL_FAILURE(zoomOut(view, 3));
    // A double click binds the handles to the lower arch.
    doubleClick(where(view, 1, lowerPoint()));
    ASSERT_EQ(view->boundModel, 1);
    const arrowDrag arrow = findArrow(view, 1);
    ASSERT_GE(arrow.grab.x, 0) << "no translation arrow inside the view";
    dragArrow(arrow);
    const M handled = transformOf(1);
    ASSERT_FALSE(handled == M::IDENTITY());
    ASSERT_EQ(container->undoStack.undoSize.cV(), 2u);

    const pixel from = where(view, 1, lowerPoint());
    point3f p;
    ASSERT_TRUE(hitAt(view, from, 1, p));
    const pixel to{from.x + 60, from.y - 25};
    key(SDL_SCANCODE_LSHIFT, true);
    dragFrom(from, to);
    key(SDL_SCANCODE_LSHIFT, false);
    // The grabbed point went with the mouse (the drag starts one pixel
    // right of it).
    const pixel now = where(view, 1, p);
    EXPECT_NEAR(now.x, to.x - 1, 3);
    EXPECT_NEAR(now.y, to.y, 3);
    EXPECT_FALSE(transformOf(1) == handled);
    EXPECT_TRUE(transformOf(0) == M::IDENTITY());
    EXPECT_EQ(container->undoStack.undoSize.cV(), 2u);
    controlKey(SDL_SCANCODE_Z);
    EXPECT_TRUE(transformOf(1) == M::IDENTITY());
    EXPECT_FALSE(container->undoItem->enabled.cV());
    controlKey(SDL_SCANCODE_Y);
    EXPECT_TRUE(transformOf(1) == handled);
    // Reset twice: one record.
    clickWidget(container->resetItem);
    clickWidget(container->resetItem);
    EXPECT_TRUE(transformOf(1) == M::IDENTITY());
    EXPECT_EQ(container->undoStack.undoSize.cV(), 3u);
}

// T(d) M with d from the unprojection at the grab depth: a translation step
// puts the grabbed point exactly under the mouse position.
TEST_F(objectPositionTest, translationStepKeepsTheGrabbedPointUnderTheMouse)
{
    openTool();
    const point3f hit = lowerPoint();
    const point3f start = view->projectModelPoint(0, 1, hit);
    view->startTranslation(start.x, start.y, 0, 1, hit);
    for (const auto& [dx, dy] : {std::pair{35.0f, -12.0f}, std::pair{80.0f, 20.0f}}) {
        view->translateStep(start.x + dx, start.y + dy);
        const point3f now = view->projectModelPoint(0, 1, hit);
        EXPECT_NEAR(now.x, start.x + dx, 0.5f);
        EXPECT_NEAR(now.y, start.y + dy, 0.5f);
        EXPECT_NEAR(now.z, start.z, 1e-4f);
    }
    // Only the translation changed.
    const M& m = transformOf(1);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[5], 1.0f);
    EXPECT_FLOAT_EQ(m.m[10], 1.0f);
    view->onDragEnd(nullptr);
    EXPECT_EQ(container->undoStack.undoSize.cV(), 1u);
}

TEST_F(objectPositionTest, aSecondKeyHeldStopsTheDrag)
{
    openTool();
    const pixel from = where(view, 1, lowerPoint());
    for (SDL_Scancode first : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL}) {
        key(first, true);
        key(SDL_SCANCODE_A, true);
        drag(from, {from.x + 50, from.y + 20});
        key(SDL_SCANCODE_A, false);
        key(first, false);
        EXPECT_TRUE(transformOf(1) == M::IDENTITY());
        EXPECT_TRUE(transformOf(0) == M::IDENTITY());
    }
    EXPECT_EQ(container->undoStack.undoSize.cV(), 1u);
}

TEST_F(objectPositionTest, ctrlDragTurnsTheModelAboutItsCentre)
{
    openTool();
    const auto& box = node(1).computedBoundingBoxRef(false);
    const point3f c = (box.minimum + box.maximum) * 0.5f;
    const pixel centre = where(view, 1, c);
    const pixel from{centre.x + 40, centre.y + 10};
    // The one-view layout draws the models.
    EXPECT_NE(pixelAt(shot("objectPositionOneView"), where(view, 1, lowerPoint())), pixelAt(shot(), {centre.x, 120}));
    key(SDL_SCANCODE_LCTRL, true);
    drag(from, {centre.x + 10, centre.y + 40});
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_FALSE(transformOf(1) == M::IDENTITY());
    // The centre stays where it was.
    const point3f moved = c * transformOf(1);
    EXPECT_NEAR((moved - c).length(), 0, 0.05f);
    EXPECT_EQ(container->undoStack.undoSize.cV(), 1u);

    // The view's trackball stays deaf until the turn ends, even once Ctrl is
    // let go: a wheel notch in the middle of it leaves the view as it was (the
    // drag never leaves the pixel where it began, so the model does not turn).
    const pt::Capture before = shot();
    const pixel start{centre.x + 40, centre.y}, step{centre.x + 41, centre.y};
    key(SDL_SCANCODE_LCTRL, true);
    hover(start);
    mouseButton(start, SDL_BUTTON_LEFT, true);
    mouseMove(step);
    key(SDL_SCANCODE_LCTRL, false);
    wheel(step, 1);
    mouseButton(step, SDL_BUTTON_LEFT, false);
    pumpFor(60);
    const pt::Capture after = shot("objectPositionWheelDuringTurn");
    const auto* context = view->getRenderingContext();
    int changed = 0;
    for (int y = context->y.cV(); y < context->y.cV() + context->height.cV(); ++y)
        for (int x = context->x.cV(); x < context->x.cV() + context->width.cV(); ++x) {
            const rgb p = before.rgb(x, y), q = after.rgb(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24 ? 1 : 0;
        }
    EXPECT_LT(changed, context->width.cV() * context->height.cV() / 100);
}

TEST_F(objectPositionTest, xdotoolShiftPathMovesTheModel)
{
    openTool();
    const pixel from = where(view, 1, lowerPoint());
    point3f p;
    ASSERT_TRUE(hitAt(view, {from.x + 1, from.y}, 1, p));
    xdotoolPath({from, {from.x + 1, from.y}, {from.x + 20, from.y}, {from.x + 41, from.y - 10}}, true);
    const pixel now = where(view, 1, p);
    EXPECT_GT(now.x, from.x + 25);
    EXPECT_LT(now.y, from.y - 4);
    EXPECT_EQ(container->undoStack.undoSize.cV(), 1u);
}

// Of two arches under the mouse the nearer is picked. Seen from above and
// from below, the stacked arches cover each other: on a grid of the view's
// pixels that show both, the nearer is the one whose own ray hit (each
// model's, along the line of sight through the pixel) lies closer. A pick
// there takes that one, and so do a real double click (which binds the
// handles) from above and a real Shift drag (which moves the model) from
// below.
TEST_F(objectPositionTest, ofTwoStackedArchesTheNearerIsPicked)
{
    openTool();
    const auto* context = view->getRenderingContext();
    // The nearer model at a view pixel (its own coordinates), -1 where not
    // both are hit or the two hits lie too close to tell.
    auto nearer = [&](int x, int y) {
        const point3f origin = view->unprojectModelPoint(0, 0, point3f(float(x), float(y), 0));
        point3f direction = view->unprojectModelPoint(0, 0, point3f(float(x), float(y), 1)) - origin;
        direction.normalize();
        float along[2] = {0, 0};
        for (int m : {0, 1}) {
            point3f at;
            unsigned face = 0;
            if (!node(m).getRayIntersect(VYR::MATH::ray3<float>(origin, direction), at, face))
                return -1;
            along[m] = (at - origin).dot(direction);
        }
        if (std::abs(along[0] - along[1]) < 0.5f)
            return -1;
        return along[0] < along[1] ? 0 : 1;
    };
    int seen[2] = {0, 0};
    for (VYR::GUI::item* preset : {view->topView, view->bottomView}) {
        SCOPED_TRACE(preset == view->topView ? "from above" : "from below");
        clickWidget(preset);
        shot();
        struct overlap {
            int x, y, front;
        };
        std::vector<overlap> both;
        for (int gy = 1; gy < 14; ++gy)
            for (int gx = 1; gx < 14; ++gx) {
                const int x = context->width.cV() * gx / 14, y = context->height.cV() * gy / 14;
                const int expected = nearer(x, y);
                if (expected < 0)
                    continue;
                both.push_back({x, y, expected});
                ++seen[expected];
                int set = -1, model = -1;
                point3f hit;
                ASSERT_TRUE(view->pickModel(float(x), float(y), set, model, hit)) << x << ", " << y;
                EXPECT_EQ(set, 0);
                EXPECT_EQ(model, expected) << "picked at (" << x << ", " << y << ")";
            }
        EXPECT_GT(both.size(), 10u);

        // A pixel where the same model lies in front a few pixels away too
        // (real events land a pixel off, and a drag starts one pixel on).
        const auto steady = std::find_if(both.begin(), both.end(), [&](const overlap& o) {
            return nearer(o.x, o.y - 3) == o.front && nearer(o.x, o.y + 3) == o.front && nearer(o.x - 3, o.y) == o.front
                && nearer(o.x + 3, o.y) == o.front;
        });
        ASSERT_NE(steady, both.end()) << "no pixel shows both arches well inside";
        const pixel at{context->x.cV() + steady->x, context->y.cV() + steady->y};
        if (preset == view->topView) {
            // A double click binds the handles to the model in front.
            doubleClick(at);
            EXPECT_EQ(view->boundModel, steady->front);
        } else {
            // A Shift drag moves the model in front.
            key(SDL_SCANCODE_LSHIFT, true);
            dragFrom(at, {at.x + 30, at.y + 20});
            key(SDL_SCANCODE_LSHIFT, false);
            EXPECT_FALSE(transformOf(steady->front) == M::IDENTITY());
            EXPECT_TRUE(transformOf(1 - steady->front) == M::IDENTITY());
        }
    }
    // Each arch lies in front somewhere: neither the first nor the last
    // model hit can pass for the nearer.
    EXPECT_GT(seen[0], 10);
    EXPECT_GT(seen[1], 10);
}

TEST_F(objectPositionTest, fourViewsLayOutTheSubViewsAndAHandleMoveReachesEveryView)
{
    openTool();
    container->viewChoice->setItemSelect(2, true);
    pumpFor(200);
    for (gwObjPosition* sub : view->subViews)
        ASSERT_TRUE(sub && sub->visible.cV());
    EXPECT_FALSE(view->toolbarView->checked.cV());
    // Presets: front (constrained), right (constrained), front, top.
    EXPECT_TRUE(view->subViews[0]->constrain->checked.cV());
    EXPECT_TRUE(view->subViews[1]->constrain->checked.cV());
    EXPECT_FALSE(view->subViews[2]->constrain->checked.cV());
    EXPECT_TRUE(view->subViews[3]->constrain->checked.cV());

    // The sub-views' places: 0 top left ... 3 bottom right, quadrants that
    // tile the view (y up).
    EXPECT_LT(view->subViews[0]->getAbsolutePos().x, view->subViews[1]->getAbsolutePos().x);
    EXPECT_GT(view->subViews[0]->getAbsolutePos().y, view->subViews[2]->getAbsolutePos().y);
    const float w = view->getWidth(), h = view->getHeight();
    const float quadrants[4][2] = {{0, h / 2}, {w / 2, h / 2}, {0, 0}, {w / 2, 0}};
    for (int i = 0; i < 4; ++i) {
        gwObjPosition* each = view->subViews[i];
        EXPECT_EQ(each->getPositionX(), quadrants[i][0]) << "view " << i;
        EXPECT_EQ(each->getPositionY(), quadrants[i][1]) << "view " << i;
        EXPECT_EQ(each->getWidth(), w / 2) << "view " << i;
        EXPECT_EQ(each->getHeight(), h / 2) << "view " << i;
    }

    // Bind sub-view 2's manipulator by a double click on the lower arch.
    gwObjPosition* sub = view->subViews[2];
    doubleClick(where(sub, 1, lowerPoint()));
    ASSERT_TRUE(sub->isBound());
    const int bound = sub->boundModel;
    ASSERT_TRUE(transformOf(bound) == M::IDENTITY());
    const auto& boundBox = node(bound).computedBoundingBoxRef(false);
    const point3f bc = (boundBox.minimum + boundBox.maximum) * 0.5f;

    const arrowDrag arrow = findArrow(sub, bound);
    ASSERT_GE(arrow.grab.x, 0) << "no translation arrow inside the view";
    const point3f axis = arrow.axis;
    const float sign = arrow.sign;

    const pt::Capture before = shot("objectPositionFourViews");
    std::vector<area> then;
    for (gwObjPosition* each : view->subViews)
        then.push_back(modelPixels(before, each));
    dragArrow(arrow);

    // The model moved along the arrow's axis only, as one undo step.
    const M& m = transformOf(bound);
    const point3f moved = bc * m - bc;
    EXPECT_GT(sign * moved.dot(axis), 1.0f);
    EXPECT_NEAR((moved - axis * moved.dot(axis)).length(), 0, 1e-3f);
    const point3f corner = boundBox.minimum;
    EXPECT_NEAR((corner * m - corner - moved).length(), 0, 1e-3f);
    EXPECT_TRUE(transformOf(1 - bound) == M::IDENTITY());
    EXPECT_EQ(container->undoStack.undoSize.cV(), 2u);

    // Every view that sees the axis shows the model moved the drag's way;
    // a view looking along it shows it where it was.
    const pt::Capture after = shot("objectPositionHandleDrag");
    for (int i = 0; i < gwObjPosition::SUB_VIEWS; ++i) {
        gwObjPosition* each = view->subViews[i];
        const point3f p0 = each->projectModelPoint(0, bound, bc);
        const point3f p1 = each->projectModelPoint(0, bound, bc + axis * 10.0f);
        const float ax = p1.x - p0.x, ay = p1.y - p0.y;
        const area now = modelPixels(after, each);
        ASSERT_GT(now.count, 200) << "view " << i;
        const float mx = now.centreX() - then[i].centreX(), my = now.centreY() - then[i].centreY();
        if (std::sqrt(ax * ax + ay * ay) < 1.0f) {
            EXPECT_NEAR(mx, 0, 1.5f) << "view " << i;
            EXPECT_NEAR(my, 0, 1.5f) << "view " << i;
        } else {
            // Along the axis as drawn, a good part of the drag.
            EXPECT_GT(sign * (mx * ax + my * ay) / std::sqrt(ax * ax + ay * ay), 5.0f) << "view " << i;
        }
    }
}

} // namespace

namespace {

// The two- and four-view layouts: every sub-view draws the models inside its
// own part of the screen, at a size that fills a good part of it, and the
// presets differ: the front view shows the arches flat, the top view shows
// the arch's U, taller than wide in proportion.
TEST_F(objectPositionTest, subViewsDrawTheModelsInTheirOwnQuadrants)
{
    openTool();
    struct layoutCase {
        int choice;
        int views;
    };
    for (const layoutCase& layout : {layoutCase{1, 2}, layoutCase{2, 4}}) {
        container->viewChoice->setItemSelect(layout.choice, true);
        const pt::Capture c = shot(layout.views == 2 ? "objectPositionTwoViews" : "objectPositionFourViews");
        std::vector<area> seen;
        for (int i = 0; i < layout.views; ++i) {
            gwObjPosition* sub = view->subViews[i];
            const auto* context = sub->getRenderingContext();
            const area a = modelPixels(c, sub);
            ASSERT_GT(a.count, 200) << layout.views << " views, view " << i;
            // Inside the view's quadrant, near its middle, and not a sliver.
            EXPECT_NEAR(a.centreX(), context->x.cV() + context->width.cV() * 0.5f, context->width.cV() * 0.2f) << i;
            EXPECT_NEAR(a.centreY(), context->y.cV() + context->height.cV() * 0.5f, context->height.cV() * 0.25f) << i;
            EXPECT_GT(a.width() + a.height(), (context->width.cV() + context->height.cV()) / 6) << i;
            seen.push_back(a);
        }
        const float frontShape = static_cast<float>(seen[0].height()) / static_cast<float>(seen[0].width());
        const int topView = layout.views == 2 ? 1 : 3;
        const float topShape = static_cast<float>(seen[topView].height()) / static_cast<float>(seen[topView].width());
        EXPECT_LT(frontShape, 0.5f);
        EXPECT_GT(topShape, frontShape * 1.5f);
    }
}

} // namespace
