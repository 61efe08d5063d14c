// Mesh file loading: our STL reader with the edit-mesh node's bit-exact weld
// (against meshoptimizer's vertex remap) and our PLY reader, against assimp
// and OpenMesh reading the same files, and a plain whole-file read as the
// ceiling (bytes/s). Both welds are checked against each other (and against
// building every corner, then removing duplicates) before timing. Also computeEdges
// and em2 save/load. Inputs are generated on the first run: a closed torus
// of 100k or 1M triangles (half as many vertices) written by our writers.
#include "engine/editing/editMeshNode.h"
#include "engine/mesh/editMesh.h"
#include "engine/mesh/ioPly.h"
#include "engine/mesh/ioStl.h"
#include "engine/mesh/meshFileIo.h"
#include "engine/system/console.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <utility>

#ifdef PLENVUE_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif
#ifdef PLENVUE_HAVE_OPENMESH
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace fs = std::filesystem;
using P = VYR::MATH::point3<float>;

namespace {

// Generates torus meshes, keeps them as files in the temp folder and times readers on them. A file
// benchmark gets its path from input(), which builds and writes the mesh if the file is not there
// yet, runs its loop and then hands the path to setBytes(), so rival readers of one file are rated
// by the same size. The two STL weld benchmarks first pass through checkWeld(), whose static maps
// keep a verdict and a result per path for the whole process. The edge and em2 benchmarks build
// their torus in memory instead.
struct torus {
    std::vector<P> points;
    std::vector<std::uint32_t> indices;
};

// n x m grid on a torus: n * m vertices, 2 n m triangles, closed.
torus makeTorus(std::uint32_t triangles)
{
    // Both divisions round down, so the mesh can be a little smaller than asked: 100000 gives
    // 50000 cells, n = 316, m = 158, hence 49928 vertices and 99856 triangles, while 1000000 gives
    // exactly 1000 x 500. triangles must be at least 2, since n is a divisor.
    const std::uint32_t cells = triangles / 2;
    const std::uint32_t n = static_cast<std::uint32_t>(std::sqrt(cells * 2.0));
    const std::uint32_t m = cells / n;
    torus t;
    t.points.reserve(std::size_t(n) * m);
    // Point (i, j) lands at index i * m + j, which the face loop relies on. Neither angle reaches
    // 2 pi, so no seam point is stored twice.
    for (std::uint32_t i = 0; i < n; ++i) {
        const double u = 2 * M_PI * i / n;
        for (std::uint32_t j = 0; j < m; ++j) {
            const double v = 2 * M_PI * j / m;
            t.points.emplace_back(static_cast<float>((30 + 10 * std::cos(v)) * std::cos(u)),
                static_cast<float>((30 + 10 * std::cos(v)) * std::sin(u)), static_cast<float>(10 * std::sin(v)));
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < m; ++j) {
            // The modulus ties the last row and column back to the first, which closes the
            // surface. For 316 x 158 the last cell, i = 315 and j = 157, has a = 49927, b = 157, c
            // = 0 and d = 49770.
            const std::uint32_t a = i * m + j, b = ((i + 1) % n) * m + j, c = ((i + 1) % n) * m + (j + 1) % m,
                                d = i * m + (j + 1) % m;
            t.indices.insert(t.indices.end(), {a, b, c, a, c, d});
        }
    }
    return t;
}

// One unit normal per index triple, in face order, for the STL writer. The cross product points
// out of the torus because makeTorus winds its faces counter-clockwise seen from outside.
std::vector<P> facetNormals(const torus& t)
{
    std::vector<P> n;
    n.reserve(t.indices.size() / 3);
    for (std::size_t k = 0; k < t.indices.size(); k += 3) {
        const P& a = t.points[t.indices[k]];
        P x = (t.points[t.indices[k + 1]] - a).cross(t.points[t.indices[k + 2]] - a);
        n.push_back(x.normalize());
    }
    return n;
}

enum kind { BINARY_STL, ASCII_STL, PLY_LE, PLY_BE, PLY_ASCII };

// The ending holds encoding and format, so the five kinds of one size get distinct files, while
// the last part stays .stl or .ply for readers that choose a format by extension. PLY_ASCII takes
// the default.
const char* extension(kind k)
{
    switch (k) {
    case BINARY_STL:
        return ".bin.stl";
    case ASCII_STL:
        return ".txt.stl";
    case PLY_LE:
        return ".le.ply";
    case PLY_BE:
        return ".be.ply";
    default:
        return ".txt.ply";
    }
}

// The file of the given kind and size, written once per machine.
std::string input(kind k, std::uint32_t triangles)
{
    const fs::path dir = fs::temp_directory_path() / "plenvue-bench-mesh";
    fs::create_directories(dir);
    const fs::path path = dir / ("torus" + std::to_string(triangles) + extension(k));
    // The name is the sole test, so after a change to makeTorus or to a writer the old files must
    // be deleted before new ones appear.
    if (fs::exists(path))
        return path.string();
    VYR::SYSTEM::setConsoleSink([](std::string_view) {});
    const torus t = makeTorus(triangles);
    // Writing goes to a .part name and the rename comes last, so a run stopped midway leaves no
    // half-written file that the exists() test would accept.
    const std::string tmp = path.string() + ".part";
    if (k == BINARY_STL || k == ASCII_STL) {
        VYR::IO::STL::ioStl::writeStlToFile(tmp, t.points, t.indices, facetNormals(t), k == BINARY_STL, nullptr);
    } else if (k == PLY_LE) {
        // We never write little-endian PLY: swap our big-endian body.
        std::string be;
        // Normals, colors and texture coordinates are passed empty, which gives the plain body the
        // swap below counts on: 12 bytes a vertex, 13 a face.
        VYR::IO::PLY::ioPly::encodePly(be, t.points, {}, {}, {}, t.indices, true, nullptr);
        // 11 is the length of end_header and its newline, so body is the offset of the first
        // binary byte in be. The header in le then grows by 3 characters, hence the + 3 in the
        // reserve.
        const std::size_t body = be.find("end_header\n") + 11;
        std::string le = be.substr(0, body);
        le.replace(le.find("binary_big_endian"), 17, "binary_little_endian");
        const unsigned char* p = reinterpret_cast<const unsigned char*>(be.data()) + body;
        le.reserve(be.size() + 3);
        // The four bytes of each float are reversed: 1.0f, stored as 3F 80 00 00, becomes 00 00 80
        // 3F. Afterwards p stands at the first face.
        for (std::size_t v = 0; v < t.points.size(); ++v, p += 12)
            for (int c = 0; c < 3; ++c)
                le.append({static_cast<char>(p[4 * c + 3]), static_cast<char>(p[4 * c + 2]),
                    static_cast<char>(p[4 * c + 1]), static_cast<char>(p[4 * c])});
        // A face is one count byte, copied as it is, and three 4-byte indices, which are reversed.
        for (std::size_t f = 0; f < t.indices.size() / 3; ++f, p += 13) {
            le.push_back(static_cast<char>(p[0]));
            for (int c = 0; c < 3; ++c)
                le.append({static_cast<char>(p[1 + 4 * c + 3]), static_cast<char>(p[1 + 4 * c + 2]),
                    static_cast<char>(p[1 + 4 * c + 1]), static_cast<char>(p[1 + 4 * c])});
        }
        std::string reason;
        VYR::MESH::FILEIO::writeFileAtomically(tmp, le, reason);
    } else {
        VYR::IO::PLY::ioPly::writePlyToFile(tmp, t.points, {}, {}, {}, t.indices, k == PLY_BE, nullptr);
    }
    fs::rename(tmp, path);
    return path.string();
}

// Call it after the timing loop, when state.iterations() is final. The rate counts bytes of the
// file, not of the mesh in memory, so the binary and ASCII rates of one torus are not directly
// comparable.
void setBytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_plainRead(benchmark::State& state, kind k)
{
    const std::string path = input(k, static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<unsigned char> bytes;
        std::string reason;
        benchmark::DoNotOptimize(VYR::MESH::FILEIO::readWholeFile(path, bytes, reason));
    }
    setBytes(state, path);
}

// A welded mesh: its points and three indices a face.
struct weldedMesh {
    std::vector<P> points;
    std::vector<std::uint32_t> indices;
};

// Keeps the mesh's own order of points and corners, since sameMesh() compares position by
// position. Three indices a face holds as long as the faces are triangles, as they are from STL.
weldedMesh weldedOf(const VYR::MESH::editMesh& m)
{
    weldedMesh w;
    for (std::uint32_t v = 0; v < m.vertexCount(); ++v)
        w.points.push_back(m.vert[v].position);
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f)
        for (std::uint32_t c = 0; c < m.face[f].cornerCount; ++c)
            w.indices.push_back(m.fv[m.face[f].firstCorner + c].vertex);
    return w;
}

// FNV-1a of the points' bytes and the indices, to compare runs.
std::uint64_t hashOf(const weldedMesh& w)
{
    // Start value and multiplier of 64-bit FNV-1a, which xors the byte in before it multiplies.
    // Raw bytes are hashed, so 0.0 and -0.0 differ, and so do two orders of the same vertices.
    std::uint64_t h = 0xCBF29CE484222325ull;
    auto add = [&](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001B3ull;
    };
    add(w.points.data(), w.points.size() * sizeof(P));
    add(w.indices.data(), w.indices.size() * sizeof(std::uint32_t));
    return h;
}

// meshoptimizer's weld of the facets our reader gives: the points in the
// order of their first corner, the remap as the indices.
weldedMesh meshoptWeld(const std::vector<P>& soup)
{
    weldedMesh w;
    // One remap entry per corner. The null index pointer below marks the input as an unindexed
    // stream. Corners A B C A C D give 0 1 2 0 2 3 and unique = 4.
    w.indices.resize(soup.size());
    const std::size_t unique
        = meshopt_generateVertexRemap(w.indices.data(), nullptr, soup.size(), soup.data(), soup.size(), sizeof(P));
    w.points.resize(unique);
    meshopt_remapVertexBuffer(w.points.data(), soup.data(), soup.size(), sizeof(P), w.indices.data());
    return w;
}

// Stricter than equal geometry: vertex numbering and face order must match too. The sizes are
// tested before memcmp, which reads a.points.size() points from both arrays.
bool sameMesh(const weldedMesh& a, const weldedMesh& b)
{
    return a.indices == b.indices && a.points.size() == b.points.size()
        && std::memcmp(a.points.data(), b.points.data(), a.points.size() * sizeof(P)) == 0;
}

// Checked once a file before either weld is timed: the node's load must give
// the mesh that building every corner and then removeDuplicateVertices
// gives, and meshoptimizer's weld of the same facets. Counters show the
// vertices, faces and the hash of the welded mesh.
bool checkWeld(benchmark::State& state, const std::string& path)
{
    // Google Benchmark may call a benchmark function several times to settle its iteration count,
    // and two benchmarks share the STL files; the static maps keep the costly check to one run per
    // path.
    static std::map<std::string, std::string> checked; // path -> failure, empty when agreed
    static std::map<std::string, std::pair<weldedMesh, std::uint64_t>> answers;
    if (!checked.count(path)) {
        // operator[] inserts an empty string, which already reads as agreed, and the branches
        // below fill it on failure. The reference stays valid because std::map does not move its
        // elements.
        std::string& failure = checked[path];
        VYR::MESH::EDITING::editMeshNode node;
        std::vector<P> soup, normals;
        if (!node.readStlFromFile(path, true, nullptr)
            || !VYR::IO::STL::ioStl::readStlFromFile(path, soup, normals, nullptr)) {
            failure = "read failed";
        } else {
            const weldedMesh ours = weldedOf(*node.getEditMesh());
            VYR::MESH::editMesh every;
            // Identity indices give every corner a vertex of its own, so removeDuplicateVertices()
            // has to find the sharing itself: 99856 faces start with 299568 vertices.
            std::vector<std::uint32_t> corners(soup.size());
            for (std::uint32_t i = 0; i < corners.size(); ++i)
                corners[i] = i;
            every.buildFromTriangles(soup, corners);
            every.removeDuplicateVertices();
            if (!sameMesh(ours, weldedOf(every)))
                failure = "DISAGREE: node load and removeDuplicateVertices";
            else if (!sameMesh(ours, meshoptWeld(soup)))
                failure = "DISAGREE: node load and meshoptimizer";
            answers[path] = {ours, hashOf(ours)};
        }
    }
    // Must come before the lookup in answers, which has no entry after a failed read. False tells
    // the caller to leave before its timing loop.
    if (!checked[path].empty()) {
        state.SkipWithError(checked[path].c_str());
        return false;
    }
    const auto& [mesh, hash] = answers[path];
    state.counters["vertices"] = double(mesh.points.size());
    state.counters["faces"] = double(mesh.indices.size() / 3);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(std::string("weld ") + hex);
    return true;
}

// The edit-mesh node's STL load with its bit-exact weld (0.0 and -0.0
// differ), as the model loader runs it.
void BM_oursStl(benchmark::State& state, kind k)
{
    const std::string path = input(k, static_cast<std::uint32_t>(state.range(0)));
    if (!checkWeld(state, path))
        return;
    // The node is built and destroyed inside the loop, so a pass covers reading, welding and
    // freeing.
    for (auto _ : state) {
        VYR::MESH::EDITING::editMeshNode node;
        if (!node.readStlFromFile(path, true, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(node.vn());
    }
    setBytes(state, path);
}

// The same facets read by our reader and welded by meshoptimizer's
// generateVertexRemap (exact byte comparison as well) and remap.
void BM_meshoptWeldStl(benchmark::State& state, kind k)
{
    const std::string path = input(k, static_cast<std::uint32_t>(state.range(0)));
    if (!checkWeld(state, path))
        return;
    // Reading stays inside the loop because BM_oursStl times it too. The weld repeats the steps of
    // meshoptWeld(), whose result checkWeld() has compared.
    for (auto _ : state) {
        std::vector<P> soup, normals;
        if (!VYR::IO::STL::ioStl::readStlFromFile(path, soup, normals, nullptr))
            state.SkipWithError("read failed");
        std::vector<unsigned> remap(soup.size());
        const std::size_t unique
            = meshopt_generateVertexRemap(remap.data(), nullptr, soup.size(), soup.data(), soup.size(), sizeof(P));
        std::vector<P> points(unique);
        meshopt_remapVertexBuffer(points.data(), soup.data(), soup.size(), sizeof(P), remap.data());
        benchmark::DoNotOptimize(points.data());
    }
    setBytes(state, path);
}

void BM_oursPly(benchmark::State& state, kind k)
{
    const std::string path = input(k, static_cast<std::uint32_t>(state.range(0)));
    // No weld here: PLY stores shared points and indices. The vectors are new in each pass, so
    // their growth is timed.
    for (auto _ : state) {
        std::vector<P> points, normals;
        std::vector<VYR::CORE::color> colors;
        std::vector<VYR::MATH::point2<float>> tex;
        std::vector<std::uint32_t> indices;
        std::string texture;
        if (!VYR::IO::PLY::ioPly::readPlyFromFile(path, points, normals, colors, tex, indices, texture, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(points.data());
    }
    setBytes(state, path);
}

#ifdef PLENVUE_HAVE_ASSIMP
// What our readers give for the file: vertices (welded for STL) and faces.
std::pair<std::size_t, std::size_t> oursCounts(const std::string& path, kind k)
{
    if (k == BINARY_STL || k == ASCII_STL) {
        VYR::MESH::EDITING::editMeshNode node;
        node.readStlFromFile(path, true, nullptr);
        return {node.vn(), node.fn()};
    }
    std::vector<P> points, normals;
    std::vector<VYR::CORE::color> colors;
    std::vector<VYR::MATH::point2<float>> tex;
    std::vector<std::uint32_t> indices;
    std::string texture;
    VYR::IO::PLY::ioPly::readPlyFromFile(path, points, normals, colors, tex, indices, texture, nullptr);
    return {points.size(), indices.size() / 3};
}

// assimp as a user who wants a welded mesh calls it: an STL file's
// per-face normals are removed first, else no two corners are identical
// and JoinIdenticalVertices welds nothing. The answer (vertex and face
// counts) is checked against ours before timing.
const aiScene* assimpRead(Assimp::Importer& importer, const std::string& path, kind k)
{
    unsigned flags = 0;
    if (k == BINARY_STL || k == ASCII_STL) {
        // Set before ReadFile, as it tells aiProcess_RemoveComponent what to strip. PLY files are
        // read with no post-processing flags.
        importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
        flags = aiProcess_RemoveComponent | aiProcess_JoinIdenticalVertices;
    }
    // The scene belongs to the importer and is freed with it, so the caller must keep the importer
    // alive while it uses the pointer.
    return importer.ReadFile(path, flags);
}

void BM_assimp(benchmark::State& state, kind k)
{
    const std::string path = input(k, static_cast<std::uint32_t>(state.range(0)));
    {
        // The inner block frees this importer and its scene before timing starts.
        Assimp::Importer importer;
        const aiScene* scene = assimpRead(importer, path, k);
        if (!scene || scene->mNumMeshes != 1)
            return state.SkipWithError("assimp failed");
        const auto [vertices, faces] = oursCounts(path, k);
        if (scene->mMeshes[0]->mNumVertices != vertices || scene->mMeshes[0]->mNumFaces != faces) {
            const std::string message = "DISAGREE: assimp " + std::to_string(scene->mMeshes[0]->mNumVertices)
                + " vertices, " + std::to_string(scene->mMeshes[0]->mNumFaces) + " faces; ours "
                + std::to_string(vertices) + ", " + std::to_string(faces);
            return state.SkipWithError(message.c_str());
        }
    }
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = assimpRead(importer, path, k);
        if (!scene || scene->mNumMeshes == 0)
            state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
    }
    setBytes(state, path);
}
#endif

#ifdef PLENVUE_HAVE_OPENMESH
// read_mesh() picks its reader by the file's extension and builds halfedge connectivity while
// loading, which is more work than filling plain index lists.
void BM_openMesh(benchmark::State& state, kind k)
{
    const std::string path = input(k, static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        OpenMesh::TriMesh_ArrayKernelT<> mesh;
        if (!OpenMesh::IO::read_mesh(mesh, path))
            state.SkipWithError("OpenMesh failed");
        benchmark::DoNotOptimize(mesh.n_vertices());
    }
    setBytes(state, path);
}
#endif

void BM_computeEdges(benchmark::State& state)
{
    const torus t = makeTorus(static_cast<std::uint32_t>(state.range(0)));
    VYR::MESH::editMesh m;
    m.buildFromTriangles(t.points, t.indices);
    for (auto _ : state) {
        // Runs again and again on the one mesh built above, so building it is not timed.
        m.computeEdges();
        benchmark::DoNotOptimize(m.edge.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_em2SaveLoad(benchmark::State& state)
{
    VYR::SYSTEM::setConsoleSink([](std::string_view) {});
    const torus t = makeTorus(static_cast<std::uint32_t>(state.range(0)));
    VYR::MESH::editMesh m;
    m.buildFromTriangles(t.points, t.indices);
    m.fitFlagArrays();
    const std::string path = (fs::temp_directory_path() / "plenvue-bench-mesh" / "save.em2").string();
    // input() may not have run in this process, so the folder is made here too.
    fs::create_directories(fs::path(path).parent_path());
    for (auto _ : state) {
        m.saveEm2(path);
        VYR::MESH::editMesh back;
        back.loadEm2(path);
        benchmark::DoNotOptimize(back.face.data());
    }
    fs::remove(path);
}

// Requested triangle counts, read back as state.range(0) and used in the file names.
constexpr std::int64_t k100 = 100000, k1M = 1000000;

} // namespace

// The middle word becomes part of the name, as in BM_plainRead/binaryStl/100000, and the last is
// passed as k. Whichever benchmark first needs a file generates it, outside its timing loop.
BENCHMARK_CAPTURE(BM_plainRead, binaryStl, BINARY_STL)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_oursStl, binaryStl, BINARY_STL)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_meshoptWeldStl, binaryStl, BINARY_STL)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_oursStl, asciiStl, ASCII_STL)->Arg(k100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_oursPly, plyLe, PLY_LE)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_oursPly, plyBe, PLY_BE)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
// Text formats run at 100k alone, here and for the peers, so no 1M text file is written.
BENCHMARK_CAPTURE(BM_oursPly, plyAscii, PLY_ASCII)->Arg(k100)->Unit(benchmark::kMillisecond);
#ifdef PLENVUE_HAVE_ASSIMP
BENCHMARK_CAPTURE(BM_assimp, binaryStl, BINARY_STL)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_assimp, asciiStl, ASCII_STL)->Arg(k100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_assimp, plyLe, PLY_LE)->Arg(k100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_assimp, plyBe, PLY_BE)->Arg(k100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_assimp, plyAscii, PLY_ASCII)->Arg(k100)->Unit(benchmark::kMillisecond);
#endif
#ifdef PLENVUE_HAVE_OPENMESH
BENCHMARK_CAPTURE(BM_openMesh, binaryStl, BINARY_STL)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_openMesh, plyBe, PLY_BE)->Arg(k100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_openMesh, plyAscii, PLY_ASCII)->Arg(k100)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_computeEdges)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_em2SaveLoad)->Arg(k100)->Arg(k1M)->Unit(benchmark::kMillisecond);
