// The renderable mesh and its neighbours on generated grids: caching 1M
// corners (tuple merging) beside meshopt_generateVertexRemap, strips of 100k
// triangles beside meshopt_stripify, one Catmull-Clark step of 250k quads
// beside OpenMesh's CatmullClarkT, and AVI frames of 1280 x 720 encoded and
// written (uncompressed and Motion-JPEG), which must stay well under the
// 40 ms period of 25 fps.
#include "engine/mesh/aviWriter.h"
#include "engine/mesh/editMesh.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/triStrip.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <filesystem>
#include <vector>

#ifdef PLENVUE_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#endif

namespace {

using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;
using P = VYR::MATH::point3<float>;

// Accepts every upload and keeps nothing.
class acceptingRenderer : public testing_support::recordingRenderer {
public:
    // Times mesh work on generated grids beside a library doing the same job, and the writing of
    // video frames. gridTriangles() gives the caching pair and the strip pair the same index
    // lists, and the two Catmull-Clark runs build the same quads, so the times within a pair can
    // be compared. The renderer's overrides report success without touching the data, so
    // BM_meshCache measures the mesh's own work and no upload. Input is built outside the measured
    // time.
    bool cacheVertexDeclaration(VYR::RENDERING::vertexDeclaration*) override { return true; }
    bool cacheVertexBufferElement(
        VYR::RENDERING::vertexBuffer*, VYR::RENDERING::vertexComponents, void*, unsigned) override
    {
        return true;
    }
    bool cacheIndexBuffer(VYR::RENDERING::indexBuffer*, unsigned int*, unsigned) override { return true; }
};

// A side x side grid of quads as triangles; positions, normals and texture
// coordinates share the grid vertex index.
std::vector<std::uint32_t> gridTriangles(std::uint32_t side)
{
    std::vector<std::uint32_t> t;
    // A row of side quads has side + 1 points. Each quad is cut along its a-d diagonal: for side =
    // 2 the one at x = 1, y = 1 has a = 4, b = 5, c = 7, d = 8 and gives 4 5 8 and 4 8 7.
    const std::uint32_t w = side + 1;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t a = y * w + x, b = a + 1, c = a + w, d = c + 1;
            t.insert(t.end(), {a, b, d, a, d, c});
        }
    return t;
}

// 408 x 408 quads: 332,928 triangles, 998,784 corners.
constexpr std::uint32_t cacheSide = 408;

void BM_meshCache(benchmark::State& state)
{
    acceptingRenderer render;
    VYR::MESH::mesh m(&render, VC::VC_POS3F | VC::VC_NOR3F | VC::VC_TC02F);
    const std::uint32_t w = cacheSide + 1;
    // 409 x 409 = 167281 points, an inner one shared by six corners. Each corner below uses one
    // index for all three components, so there is one distinct tuple per grid point to merge to.
    for (std::uint32_t i = 0; i < w * w; ++i) {
        m.vertices().addPos3f(P(float(i % w), float(i / w), 0));
        m.vertices().addNor3f(P(0, 0, 1));
        m.vertices().addTc02f(VYR::MATH::point2<float>(float(i % w) / w, float(i / w) / w));
    }
    const auto t = gridTriangles(cacheSide);
    m.faces().addFace(unsigned(t.size() / 3));
    for (unsigned f = 0; f < t.size() / 3; ++f)
        for (unsigned component : {unsigned(VC::VC_POS3F), unsigned(VC::VC_NOR3F), unsigned(VC::VC_TC02F)})
            m.faces().set(f, component, t[f * 3], t[f * 3 + 1], t[f * 3 + 2]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.cache());
        // Inside the loop, so its cost is part of the time.
        m.discard();
    }
    state.counters["corners"] = double(t.size());
}
BENCHMARK(BM_meshCache)->Unit(benchmark::kMillisecond);

void BM_meshoptVertexRemap(benchmark::State& state)
{
    // The same corners as an unindexed stream of 8-float vertices.
    const auto t = gridTriangles(cacheSide);
    const std::uint32_t w = cacheSide + 1;
    std::vector<float> stream(t.size() * 8);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::uint32_t v = t[i];
        // The values of BM_meshCache: v = 410 gives (1, 1, 0), (0, 0, 1) and (1/409, 1/409).
        // Corners at one grid point get the same 32 bytes, which a byte-wise comparison needs to
        // merge them.
        const float values[8] = {float(v % w), float(v / w), 0, 0, 0, 1, float(v % w) / w, float(v / w) / w};
        std::copy(values, values + 8, stream.begin() + std::ptrdiff_t(i * 8));
    }
    std::vector<unsigned> remap(t.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            meshopt_generateVertexRemap(remap.data(), nullptr, t.size(), stream.data(), t.size(), 8 * sizeof(float)));
    state.counters["corners"] = double(t.size());
}
BENCHMARK(BM_meshoptVertexRemap)->Unit(benchmark::kMillisecond);

// 224 x 224 quads: 100,352 triangles.
constexpr std::uint32_t stripSide = 224;

void BM_computeStrip(benchmark::State& state)
{
    const auto t = gridTriangles(stripSide);
    // Declared outside the loop so that its length can be read after the last pass.
    std::vector<std::uint32_t> strip;
    for (auto _ : state)
        benchmark::DoNotOptimize(VYR::MESH::triStrip::computeStrip(t.data(), t.size() / 3, strip));
    state.counters["indices"] = double(strip.size());
}
BENCHMARK(BM_computeStrip)->Unit(benchmark::kMillisecond);

void BM_meshoptStripify(benchmark::State& state)
{
    const auto t = gridTriangles(stripSide);
    const std::size_t vertices = std::size_t(stripSide + 1) * (stripSide + 1);
    // The worst-case length, allocated up front because meshopt_stripify() does not grow the
    // buffer. The ~0u passed below is the restart index placed between strips.
    std::vector<unsigned> strip(meshopt_stripifyBound(t.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(meshopt_stripify(strip.data(), t.data(), t.size(), vertices, ~0u));
}
BENCHMARK(BM_meshoptStripify)->Unit(benchmark::kMillisecond);

// 500 x 500 quads: 250,000.
constexpr std::uint32_t quadSide = 500;

void BM_catmullClark(benchmark::State& state)
{
    const std::uint32_t w = quadSide + 1;
    for (auto _ : state) {
        // Subdivision changes the mesh in place, so each pass builds a new one, with edges and
        // flag arrays, while the clock is stopped. The timed step turns 250000 quads into 1000000.
        state.PauseTiming();
        VYR::MESH::editMesh m;
        // The heights run through 0, 0.2, 0.4, 0.1, 0.3, so the grid is not flat.
        for (std::uint32_t i = 0; i < w * w; ++i)
            m.addVertex(P(float(i % w), float(i / w), float((i * 7) % 5) * 0.1f));
        for (std::uint32_t y = 0; y < quadSide; ++y)
            for (std::uint32_t x = 0; x < quadSide; ++x) {
                const std::uint32_t a = y * w + x;
                // The corners go round the quad; with the last two swapped its outline would cross
                // itself.
                const std::uint32_t q[4] = {a, a + 1, a + w + 1, a + w};
                m.addPolygon(q, 4, false);
            }
        m.computeEdges();
        m.fitFlagArrays();
        state.ResumeTiming();
        m.catmullClarkSubdivide();
        benchmark::DoNotOptimize(m.polygonCount());
    }
}
BENCHMARK(BM_catmullClark)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef PLENVUE_HAVE_OPENMESH
void BM_openMeshCatmullClark(benchmark::State& state)
{
    using mesh_t = OpenMesh::PolyMesh_ArrayKernelT<>;
    const std::uint32_t w = quadSide + 1;
    for (auto _ : state) {
        state.PauseTiming();
        mesh_t m;
        std::vector<mesh_t::VertexHandle> v;
        // Same points and corner order as in BM_catmullClark.
        for (std::uint32_t i = 0; i < w * w; ++i)
            v.push_back(m.add_vertex(mesh_t::Point(float(i % w), float(i / w), float((i * 7) % 5) * 0.1f)));
        for (std::uint32_t y = 0; y < quadSide; ++y)
            for (std::uint32_t x = 0; x < quadSide; ++x) {
                const std::uint32_t a = y * w + x;
                m.add_face(v[a], v[a + 1], v[a + w + 1], v[a + w]);
            }
        OpenMesh::Subdivider::Uniform::CatmullClarkT<mesh_t> subdivider;
        subdivider.attach(m);
        state.ResumeTiming();
        subdivider(1);
        // detach() is left out of the time, as attach() was. The clock must run again before the
        // pass ends, because the library stops it itself after the last one.
        state.PauseTiming();
        subdivider.detach();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_openMeshCatmullClark)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

void aviFrames(benchmark::State& state, VYR::IO::Avi::CODEC codec)
{
    const int width = 1280, height = 720;
    // A row is rounded up to whole 32-bit words: 1280 * 24 = 30720 bits make 960 words, 3840
    // bytes, with no padding, while a width of 1281 would need 3844 bytes for 3843 of pixels.
    const std::size_t stride = ((std::size_t(width) * 24 + 31) / 32) * 4;
    std::vector<std::uint8_t> frame(stride * height);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = std::uint8_t((i * 7) ^ (i >> 11));
    const auto path = std::filesystem::temp_directory_path() / "bench.avi";
    VYR::IO::Avi writer;
    writer.open(path.string(), width, height, 40, codec, 90);
    for (auto _ : state)
        if (!writer.writeFrame(frame.data())) {
            // A refused frame starts the file again at the same path so that a long run can go on;
            // the reopening falls into the measured time.
            writer.close();
            writer.open(path.string(), width, height, 40, codec, 90);
        }
    // Closed before removal, as some platforms refuse to delete an open file.
    writer.close();
    std::filesystem::remove(path);
}

void BM_aviUncompressedFrame(benchmark::State& state) { aviFrames(state, VYR::IO::Avi::CODEC_DIB); }
BENCHMARK(BM_aviUncompressedFrame)->Unit(benchmark::kMillisecond);

void BM_aviMjpegFrame(benchmark::State& state) { aviFrames(state, VYR::IO::Avi::CODEC_MJPEG); }
BENCHMARK(BM_aviMjpegFrame)->Unit(benchmark::kMillisecond);

} // namespace
