// The manipulators' per-frame costs against the 40 ms frame budget, with a
// generated 500k-triangle arch in the scene, drawn by Mesa under Xvfb:
// - one drag step of the global manipulator (a scale step: the face pass,
//   the acceptance test, the 48 scale arrows, the circles and the circle
//   planes re-placed) followed by the frame that rebuilds the arrows;
// - one frame of the standard manipulator whose view moved, so that its
//   transparent planes are ordered back to front again, beside the same
//   frame without handles.
// No library peer does this work; the budget is the reference.
#include <GL/glew.h>

#include "bench/archMesh.h"
#include "bench/guiBenchSupport.h"
#include "engine/editing/editMeshNode.h"
#include "engine/manipulators/globalManipulator.h"
#include "engine/manipulators/standardManipulator.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using P = VYR::MATH::point3<float>;
using M = VYR::MATH::matrix4<float>;
using VYR::MESH::EDITING::editMeshNode;
using namespace VYR::MESH::EDITING::MANIPULATOR;

constexpr int VIEW_SIZE = 800;
using viewLoop = gui_bench::shownWindowLoopOf<VIEW_SIZE, VIEW_SIZE>;

// The arch of 500k triangles, 3 units wide, 2 units behind the handles.
struct archScene {
    archScene()
    {
        static const VYR::BENCH::archMesh mesh = VYR::BENCH::makeArchMesh(500000, 7);
        arch.getEditMesh()->buildFromTriangles(mesh.positions, mesh.triangles);
        arch.computeVertexFaceNormalizedNormals(true);
        const auto& box = arch.computedBoundingBoxVert(true);
        const P c = (box.minimum + box.maximum) * 0.5f, d = box.maximum - box.minimum;
        const float s = 3.0f / std::max({d.x, d.y, d.z});
        arch.setTransformMatrix(M::getTranslate(-c) * M::getScale(s, s, s) * M::getTranslate(0, 0, 2));
        camera.initProjectionMatrix(true, 45.0f, 1.0f, 0.5f, 50.0f);
        look(0);
    }
    // The eye on a small circle around the view axis, at step k.
    void look(int k)
    {
        const float a = 0.05f * static_cast<float>(k % 64);
        camera.initViewMatrix(M::getLookAtLH({std::cos(a), std::sin(a), -4}, {0, 0, 0}, {0, 1, 0}));
    }
    void draw(VYR::RENDERING::renderingContext* rc, manipulator* handles)
    {
        rc->getCameraStack()->pushCameraState(&camera, true);
        arch.render(rc);
        if (handles)
            handles->render(rc);
        rc->getCameraStack()->popCameraState(true);
    }
    editMeshNode arch;
    VYR::RENDERING::cameraState camera;
};

VYR::MATH::ray3<float> down(float x)
{
    VYR::MATH::ray3<float> r;
    r.origin = {x, 5, -0.5f};
    r.direction = {0, -1, 0};
    return r;
}

} // namespace

// One scale step of the global manipulator between 1.2 and 1.3 box lengths,
// alone or with the frame that rebuilds what the step marked.
void BM_globalManipulatorDragStep(benchmark::State& state)
{
    viewLoop w;
    if (!w.shown()) {
        state.SkipWithError("no display");
        return;
    }
    archScene scene;
    globalManipulator m;
    w.window->scene = [&] { scene.draw(w.window->getRenderingContext(), &m); };
    w.frame();
    // Straight down onto the +X scale arrows of the top back corner.
    VYR::MATH::ray3<float> grab = down(0.58f), nearer = down(0.78f), further = down(0.88f);
    m.onRightMouseButtonDragEnter(0, 0, grab);
    m.onRightMouseButtonDrag(0, 0, nearer);
    bool out = true;
    for (auto _ : state) {
        m.onRightMouseButtonDrag(0, 0, out ? further : nearer);
        out = !out;
        if (state.range(0))
            w.frame();
    }
    w.window->scene = nullptr;
    state.counters["scaleArrows"] = double(m.scaleArrows.size());
}
// range 0: the step alone; 1: the step and its frame.
BENCHMARK(BM_globalManipulatorDragStep)->ArgName("withFrame")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One frame after the view moved, with the standard manipulator (range 1:
// its transparent planes ordered again) or without handles (range 0).
void BM_movedViewFrame(benchmark::State& state)
{
    viewLoop w;
    if (!w.shown()) {
        state.SkipWithError("no display");
        return;
    }
    archScene scene;
    standardManipulator m;
    manipulator* handles = state.range(0) ? &m : nullptr;
    w.window->scene = [&] { scene.draw(w.window->getRenderingContext(), handles); };
    w.frame();
    int k = 0;
    for (auto _ : state) {
        scene.look(++k);
        w.frame();
    }
    w.window->scene = nullptr;
}
BENCHMARK(BM_movedViewFrame)->ArgName("standardManipulator")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
