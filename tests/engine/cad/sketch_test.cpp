#include <gtest/gtest.h>

#include "engine/cad/cadRep.h"
#include "engine/cad/geodesicInfo.h"
#include "engine/cad/orthoCadEngine.h"
#include "engine/core/ioFile.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using namespace VYR::CADENGINE;

namespace {

// The front of a base outline: apex, the arc's start and end, the two front
// edges running into the arc.
struct frontSketch {
    cadRep rep;
    cadArc* arc;
    cadSegment* first;
    cadSegment* second;
    frontSketch(cadPoint3 apex, cadPoint3 start, cadPoint3 end)
    {
        const auto a = rep.addPoint(apex);
        const auto s = rep.addPoint(start);
        const auto e = rep.addPoint(end);
        first = rep.addSegment(a, s);
        second = rep.addSegment(e, a);
        arc = rep.addArc(s, e);
        rep.addConstraint(std::make_unique<tangentArcSegmentSegmentConstraint>(arc, first, second));
    }
};

} // namespace

TEST(intersectLines, solvesTheFirstSystemWithAPivotAndRefusesParallels)
{
    struct lineCase {
        cadPoint3 P, a, Q, b;
        bool ok;
        cadPoint3 expected;
    };
    const lineCase cases[] = {
        // xy system
        {{0, 0, 0}, {1, 0, 0}, {5, -3, 0}, {0, 1, 0}, true, {5, 0, 0}},
        // xy is singular: the xz system gives s from z
        {{0, 0, 0}, {1, 0, 0}, {4, 7, -2}, {0, 0, 1}, true, {4, 0, 0}},
        // only the yz system is solvable
        {{0, 0, 0}, {0, 1, 0}, {9, 3, 1}, {0, 0, 1}, true, {0, 3, 0}},
        // parallel lines
        {{0, 0, 0}, {1, 1, 0}, {0, 5, 0}, {2, 2, 0}, false, {}},
        {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}, false, {}},
    };
    for (const auto& c : cases) {
        cadPoint3 out(-7, -7, -7);
        EXPECT_EQ(intersectLines(c.P, c.a, c.Q, c.b, out), c.ok);
        const cadPoint3 want = c.ok ? c.expected : cadPoint3(-7, -7, -7);
        EXPECT_NEAR(out.x, want.x, 1e-5f);
        EXPECT_NEAR(out.y, want.y, 1e-5f);
        EXPECT_NEAR(out.z, want.z, 1e-5f);
    }
}

TEST(tangentConstraint, placesTheArcTangentToBothFrontEdgesAndSamplesItsInterior)
{
    frontSketch f({0, 120, 0}, {30, 80, 0}, {-30, 80, 0});
    f.rep.evaluateConstraints();
    EXPECT_NEAR(f.arc->centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(f.arc->centre.y, 57.5f, 1e-4f);
    EXPECT_NEAR(f.arc->centre.z, 0.0f, 1e-6f);
    EXPECT_NEAR(f.arc->radius, 37.5f, 1e-4f);

    std::vector<cadPoint3> samples{{1, 2, 3}};
    sampleArc(*f.arc, 3, samples);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_NEAR(samples[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(samples[1].y, 95.0f, 1e-3f);
    const float pi = 3.14159265f;
    const float degrees[] = {36.87f + (143.13f - 36.87f) / 4, 90.0f, 143.13f - (143.13f - 36.87f) / 4};
    for (int k = 0; k < 3; ++k) {
        const cadPoint3 d = samples[k] - f.arc->centre;
        EXPECT_NEAR(d.length(), 37.5f, 1e-3f);
        EXPECT_NEAR(std::atan2(d.y, d.x) * 180 / pi, degrees[k], 1e-2f);
    }
    sampleArc(*f.arc, 0, samples);
    EXPECT_TRUE(samples.empty());
}

// A lopsided front, worked by hand. First edge from the apex (0, 120) to
// A = (30, 80): u = (0.6, -0.8), n1 = (0.8, 0.6). Second edge from
// B = (-25, 60) to the apex: w = (5, 12) / 13, n2 = (12, -5) / 13.
// A + s n1 = B + t n2 gives t = 1105/56 and s = -7725/168: the centre is
// (-95/14, 52.410714) and the radius, from A, 7725/168 = 45.982143; B lies
// only 1105/56 = 19.732143 from the centre.
TEST(tangentConstraint, aLopsidedFrontTakesItsRadiusFromTheStartPoint)
{
    frontSketch f({0, 120, 0}, {30, 80, 0}, {-25, 60, 0});
    f.rep.evaluateConstraints();
    EXPECT_NEAR(f.arc->centre.x, -95.0f / 14, 1e-4f);
    EXPECT_NEAR(f.arc->centre.y, 80.0f - 0.6f * 7725.0f / 168, 1e-4f);
    EXPECT_NEAR(f.arc->radius, 7725.0f / 168, 1e-4f);

    // One sample halfway round, counter-clockwise from A's radius (atan2 of
    // (0.8, 0.6)) to B's (atan2 of (-12, 5)), at A's radius.
    std::vector<cadPoint3> samples;
    sampleArc(*f.arc, 1, samples);
    ASSERT_EQ(samples.size(), 1u);
    const double half = (std::atan2(0.6, 0.8) + std::atan2(5.0, -12.0)) / 2;
    const double r = 7725.0 / 168;
    EXPECT_NEAR(samples[0].x, -95.0 / 14 + r * std::cos(half), 1e-3);
    EXPECT_NEAR(samples[0].y, 80.0 - 0.6 * r + r * std::sin(half), 1e-3);
}

TEST(tangentConstraint, keepsTheArcWhereItCannotBeDetermined)
{
    // A straight front: the normals are parallel, so the centre stays and the
    // radius is measured from it.
    frontSketch straight({0, 80, 0}, {30, 80, 0}, {-30, 80, 0});
    straight.arc->centre = {0, 10, 0};
    straight.rep.evaluateConstraints();
    EXPECT_EQ(straight.arc->centre, cadPoint3(0, 10, 0));
    EXPECT_NEAR(straight.arc->radius, std::sqrt(900.0f + 4900.0f), 1e-3f);

    // A front edge of no length: centre and radius stay as they were, and a
    // new arc starts as the circle over its end points.
    frontSketch degenerate({30, 80, 0}, {30, 80, 0}, {-30, 80, 0});
    EXPECT_EQ(degenerate.arc->centre, cadPoint3(0, 80, 0));
    EXPECT_FLOAT_EQ(degenerate.arc->radius, 30.0f);
    degenerate.rep.evaluateConstraints();
    EXPECT_EQ(degenerate.arc->centre, cadPoint3(0, 80, 0));
    EXPECT_FLOAT_EQ(degenerate.arc->radius, 30.0f);
}

TEST(cadPolygon, writesTheRaisedRingSideQuadsAndTheCap)
{
    cadRep rep;
    auto* polygon = rep.addPolygon<cadPolygon>();
    polygon->indices = {rep.addPoint({0, 0, 0}), rep.addPoint({1.5f, 0, 0}), rep.addPoint({0, 2e-7f, -3})};
    std::ostringstream text;
    polygon->saveToStream(text);
    EXPECT_EQ(text.str(),
        "v 0 0 0\nv 1.5 0 0\nv 0 2e-007 -3\n"
        "v 0 0 100\nv 1.5 0 100\nv 0 2e-007 97\n"
        "f 4 5 2 1\nf 5 6 3 2\nf 6 4 1 3\n"
        "f 1 2 3 \n");

    const std::string path = ::testing::TempDir() + "cadPolygon.obj";
    ASSERT_TRUE(polygon->saveToFile(path.c_str()));
    void* data = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(VYR::IO::ioFile::readFromFile(path, data, length, true));
    const std::string bytes(static_cast<const char*>(data), length);
    std::free(data);
    EXPECT_EQ(bytes.substr(0, 9), "v 0 0 0\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 10), "f 1 2 3 \r\n");
    std::remove(path.c_str());

    cadRep emptyRep;
    std::ostringstream empty;
    emptyRep.addPolygon<cadPolygon>()->saveToStream(empty);
    EXPECT_EQ(empty.str(), "f \n");
}

namespace {

// A polygon of a class of its own, which writes itself its own way.
struct notedPolygon : cadPolygon {
    using cadPolygon::cadPolygon;
    void saveToStream(std::ostream& out) const override { out << "noted" << std::endl; }
};

} // namespace

// The file takes what the polygon's own class writes, and nothing of an
// older, longer file at the same path.
TEST(cadPolygon, fileHoldsWhatTheOwnClassWritesAndNothingOlder)
{
    const std::string path = ::testing::TempDir() + "notedPolygon.obj";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("an older file, longer than the new one\n", f);
        std::fclose(f);
    }
    cadRep rep;
    auto* polygon = rep.addPolygon<notedPolygon>();
    polygon->indices = {rep.addPoint({0, 0, 0}), rep.addPoint({1, 0, 0}), rep.addPoint({0, 1, 0})};
    ASSERT_TRUE(polygon->saveToFile(path.c_str()));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(std::string(buffer, n), "noted\r\n");
}

namespace {

// The mesh whose storage the test watches, and the log that notes its
// release: geodesic::Mesh has no destructor of its own to observe.
std::atomic<const void*> watchedMesh{nullptr};
std::vector<std::string>* watchLog = nullptr;

// An algorithm that notes when it is destroyed.
struct probeAlgorithm : geodesic::GeodesicAlgorithmBase {
    probeAlgorithm(geodesic::Mesh* m, std::vector<std::string>& log) : GeodesicAlgorithmBase(m), log(log) { }
    ~probeAlgorithm() override { log.push_back("algorithm"); }
    void propagate(std::vector<geodesic::MeshPoint>&, double, std::vector<geodesic::MeshPoint>*) override { }
    void traceBack(geodesic::MeshPoint&, std::vector<geodesic::MeshPoint>&) override { }
    unsigned bestSource(geodesic::MeshPoint&, double&) override { return 0; }
    std::vector<std::string>& log;
};

} // namespace

// A delete of an object of known size (the mesh's, through its owner) comes
// here; it notes the watched mesh and hands every block to the plain delete,
// as the library's own sized delete does. The plain delete stays the
// library's (or the sanitizer's, which checks how each block was allocated).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* p, std::size_t) noexcept
{
    if (p != nullptr && p == watchedMesh.load(std::memory_order_relaxed)) {
        watchedMesh = nullptr;
        watchLog->push_back("mesh");
    }
    ::operator delete(p);
}
#pragma GCC diagnostic pop

TEST(cadEngine, geodesicRecordOwnsItsAlgorithmAndMesh)
{
    // The record destroys its algorithm once, through the base, and then the
    // mesh the algorithm points at.
    std::vector<std::string> log;
    log.reserve(4);
    {
        auto info = std::make_unique<cadEngine::geodesicInfo>();
        info->mesh = std::make_unique<geodesic::Mesh>();
        info->algorithm = std::make_unique<probeAlgorithm>(info->mesh.get(), log);
        info->values = {1, 2, 3};
        std::unique_ptr<cadEngine::geodesicInfo> owner = std::move(info);
        watchLog = &log;
        watchedMesh = owner->mesh.get();
    }
    watchedMesh = nullptr;
    watchLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"algorithm", "mesh"}));

    // The orthodontic engine is the CAD engine; it is destroyed through it.
    static_assert(std::is_base_of_v<cadEngine, VYR::ORTHOENGINE::orthoCadEngine>);
    static_assert(std::has_virtual_destructor_v<cadEngine>);
}
