// The free-form deformation node in a scene of the test host: a PLY copy of
// the sample case's lower arch in a tool view of the main window under
// Xvfb, the lattice drawn around it, a real right-drag on a control point.
#include "tests/app/tools/toolTestSupport.h"

#include "app/tools/ffdNode.h"
#include "app/tools/toolFrame.h"
#include "engine/system/inputEvent.h"

namespace {

using namespace toolTesting;
using VYR::SYSTEM::INPUT::inputEventDelegate;

// A view whose scene holds the meshes and the lattice; it hands its right
// drags to the node with a pick ray through the pointer.
class ffdView : public gwAppWindowInterface {
public:
    using gwAppWindowInterface::gwAppWindowInterface;
    ~ffdView() override
    {
        if (registered)
            for (auto& [type, d] : handlers())
                unRegisterInputEventCallBack(type, d);
    }
    bool initScene() override
    {
        if (!gwAppWindowInterface::initScene())
            return false;
        for (auto& [type, d] : handlers())
            registerInputEventCallBack(type, d);
        registered = true;
        return true;
    }
    void draw() override { render(); }
    void render() override
    {
        setProjection(isPerspective());
        VYR::MATH::axisAlignedBox3<float> box;
        for (auto& m : meshes)
            box.add(m->computedBoundingBoxRef(false));
        if (modelTransform && !box.isNull()) {
            const float d = (box.maximum - box.minimum).length();
            const point3f c = box.getCenter();
            modelTransform->world() = matrix4f::getTranslate(-c) * matrix4f::getScale(-0.5f / d, 0.5f / d, 0.5f / d);
        }
        if (VYR::SG::node* root = sceneController.getRoot())
            root->render(getRenderingContext());
    }
    using VYR::GUI::window::render;
    void renderOverlay() override
    {
        for (auto& m : meshes)
            m->render(getRenderingContext());
        ffd.render(getRenderingContext());
    }

    std::vector<std::unique_ptr<editMeshNode>> meshes;
    ffdNode ffd{2, 2, 2};

private:
    // The pointer in the lattice's viewport pixels: the view's events come
    // in its own pixels, which its viewport fills.
    void local(const inputEvent* e, int& x, int& y)
    {
        x = int(e->x);
        y = int(e->y);
    }
    void onEnter(const inputEvent* e)
    {
        int x, y;
        local(e, x, y);
        const point3f from = ffd.windowToNode(float(x), float(y), 0.0f);
        const point3f to = ffd.windowToNode(float(x), float(y), 1.0f);
        VYR::MATH::ray3<float> r(from, to - from);
        ffd.onRightMouseButtonDragEnter(x, y, r);
    }
    void onDrag(const inputEvent* e)
    {
        int x, y;
        local(e, x, y);
        ffd.onRightMouseButtonDrag(x, y);
    }
    void onLeave(const inputEvent* e)
    {
        int x, y;
        local(e, x, y);
        ffd.onRightMouseButtonDragLeave(x, y);
    }
    std::vector<std::pair<VYR::SYSTEM::INPUT::EVENT_TYPE, inputEventDelegate>> handlers()
    {
        return {{VYR::SYSTEM::INPUT::MOUSE_RIGHT_DRAG_ENTER, inputEventDelegate::fromMethod<&ffdView::onEnter>(this)},
            {VYR::SYSTEM::INPUT::MOUSE_RIGHT_DRAG, inputEventDelegate::fromMethod<&ffdView::onDrag>(this)},
            {VYR::SYSTEM::INPUT::MOUSE_RIGHT_DRAG_LEAVE, inputEventDelegate::fromMethod<&ffdView::onLeave>(this)}};
    }
    bool registered = false;
};

// The host of the view, shown in a state of its own.
class ffdContainer : public gwToolContainer {
public:
    static constexpr unsigned long STATE = 4242;
    ffdContainer(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball)
        : gwToolContainer(owner, "gFfdTest", trackball, STATE)
    {
    }
    bool loadGui() override
    {
        view = new ffdView(trackball, static_cast<VYR::SYSTEM::winBase*>(this));
        tools.push_back(view);
        return loadToolFrame();
    }
    void activate() override
    {
        hideHostedTools();
        gwWizardContainer::activate();
        view->activate();
    }
    ffdView* view = nullptr;
};

class ffdScene : public toolWindowFixture {
protected:
    void TearDown() override
    {
        if (window && window->camera)
            window->camera->inputEnabled = true;
        toolWindowFixture::TearDown();
    }
};

TEST_F(ffdScene, rightDragMovesThePickedControlPointAndTheArchAroundIt)
{
    openSampleCase();
    ffdContainer* host = hostContainer<ffdContainer>();
    ASSERT_NE(host, nullptr);
    ffdView* view = host->view;
    view->meshes.push_back(plyCopy(1));
    view->ffd.meshes = {view->meshes.front().get()};
    // Right drags belong to the lattice here, not to the camera.
    window->camera->inputEnabled = false;
    setState(ffdContainer::STATE);
    ASSERT_TRUE(pumpUntil([&] { return !view->ffd.rebuild; }));
    pumpFor(100);
    ASSERT_NE(view->ffd.handle(2, 2, 2).sphere, nullptr);
    const std::vector<point3f> rest = view->ffd.restPositions().front();
    shot("ffdLattice");

    // The top front corner of the lattice on the screen.
    const point3f corner = view->ffd.handle(2, 2, 2).position;
    const point3f onScreen = view->ffd.nodeToWindow(corner);
    const pixel from{view->ffd.viewport.computedX.cV() + int(onScreen.x + 0.5f),
        view->ffd.viewport.computedY.cV() + int(onScreen.y + 0.5f)};
    const pixel to{from.x + 40, from.y + 30};
    // The X server's own input: xdotool holds the right button.
    auto moveTo = [&](pixel p) {
        pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(p.x), std::to_string(screenY(p.y))});
        pumpFor(40);
    };
    moveTo(from);
    pt::xdotoolOn(xid, {"mousedown", "--window", "3"});
    pumpFor(40);
    for (int step = 1; step <= 6; ++step)
        moveTo({from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6});
    pt::xdotoolOn(xid, {"mouseup", "--window", "3"});
    pumpFor(100);
    ASSERT_TRUE(view->ffd.picked);
    EXPECT_FALSE(view->ffd.dragging);
    const int i = view->ffd.pickedI, j = view->ffd.pickedJ, k = view->ffd.pickedK;
    const point3f moved = view->ffd.handle(i, j, k).position;
    const point3f movedOnScreen = view->ffd.nodeToWindow(moved);
    EXPECT_NEAR(view->ffd.viewport.computedX.cV() + movedOnScreen.x, float(to.x), 1.5f);
    EXPECT_NEAR(view->ffd.viewport.computedY.cV() + movedOnScreen.y, float(to.y), 1.5f);

    // The vertex nearest the picked corner's layout place moved with it; the
    // one farthest from it stayed.
    const point3f home(view->ffd.origin.x + float(i) / 2 * view->ffd.extent.x,
        view->ffd.origin.y + float(j) / 2 * view->ffd.extent.y, view->ffd.origin.z + float(k) / 2 * view->ffd.extent.z);
    size_t nearest = 0, farthest = 0;
    for (size_t v = 0; v < rest.size(); ++v) {
        if ((rest[v] - home).length() < (rest[nearest] - home).length())
            nearest = v;
        if ((rest[v] - home).length() > (rest[farthest] - home).length())
            farthest = v;
    }
    editMeshNode& arch = *view->meshes.front();
    EXPECT_GT((arch.vPos(unsigned(nearest)) - rest[nearest]).length(), 0.5f);
    EXPECT_LT((arch.vPos(unsigned(farthest)) - rest[farthest]).length(), 0.05f);
    shot("ffdDragged");
}

} // namespace
