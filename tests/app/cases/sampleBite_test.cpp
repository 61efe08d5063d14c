// The sample case's bite: the two repository scans, placed by findBite and
// settled by settleBite, rest one on the other as a bite does, measured by
// the engine's own surface distances rather than by the height field that
// placed them.
#include "app/cases/sampleBite.h"
#include "engine/math/matrix4.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <vector>

using VYR::MATH::matrix4;
using VYR::MESH::POSTPROCESSING::editing;
using VYR::MESH::POSTPROCESSING::triMesh;

namespace {

struct scans {
    triMesh upper, lower;
    bool loaded = false;
    scans()
    {
        const auto folder = std::filesystem::path(PLENVUE_SOURCE_DIR) / "tests/data/scans";
        loaded = upper.readStlFromFile((folder / "upper.stl").string(), true, nullptr)
            && lower.readStlFromFile((folder / "lower.stl").string(), true, nullptr);
    }
};

// The smallest signed distance (negative inside) of either mesh's vertices
// from the other's surface.
float closestSigned(triMesh& a, triMesh& b)
{
    float closest = 1e9f;
    for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        std::vector<float> d;
        EXPECT_TRUE(editing::computeSignedDistance(from, to, 5.0f, d, nullptr));
        for (float v : d)
            closest = std::min(closest, v);
    }
    return closest;
}

TEST(sampleBite, theUpperScanRestsOnTheLowerTouchingWithoutPassingThrough)
{
    scans s;
    ASSERT_TRUE(s.loaded);
    // As the scans come, the crowns pass through each other.
    EXPECT_LT(closestSigned(s.upper, s.lower), -1.0f);

    const sampleBite::placement bite = sampleBite::findBite(s.upper, s.lower, 0.05f);
    ASSERT_TRUE(bite.found);
    s.upper.transform(matrix4<float>::getTranslate(0, bite.lift, 0));
    // Closest between 0 and 0.1 mm, and no crown inside the other by more
    // than 0.2 mm.
    const float closest = closestSigned(s.upper, s.lower);
    EXPECT_GE(closest, -0.2f);
    EXPECT_LE(closest, 0.1f);
    // The contact lies between the arches: below the upper crowns' lowest
    // point and above the lower crowns' highest.
    float upperLow = 1e9f, lowerHigh = -1e9f;
    for (unsigned v = 0; v < s.upper.vn(); ++v)
        upperLow = std::min(upperLow, s.upper.vPos(v).y);
    for (unsigned v = 0; v < s.lower.vn(); ++v)
        lowerHigh = std::max(lowerHigh, s.lower.vPos(v).y);
    EXPECT_LT(upperLow, bite.contactY);
    EXPECT_GT(lowerHigh, bite.contactY);

    // The origin sits between the arches, in the middle across and front to
    // back.
    const auto origin = sampleBite::localOrigin(s.upper, s.lower, bite.contactY);
    EXPECT_FLOAT_EQ(origin.y, bite.contactY);
    float minX = 1e9f, maxX = -1e9f;
    for (triMesh* m : {&s.upper, &s.lower})
        for (unsigned v = 0; v < m->vn(); ++v) {
            minX = std::min(minX, m->vPos(v).x);
            maxX = std::max(maxX, m->vPos(v).x);
        }
    EXPECT_NEAR(origin.x, (minX + maxX) / 2, 1e-4f);
}

// The crown (connected part) of every vertex: the scans are one closed
// shell per tooth.
std::vector<unsigned> crownOfVertex(const triMesh& m)
{
    std::vector<unsigned> parent(m.vn());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](unsigned v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    for (unsigned f = 0; f < m.fn(); ++f)
        for (unsigned k = 1; k < 3; ++k)
            parent[root(m.fV(f, k))] = root(m.fV(f, 0));
    std::map<unsigned, unsigned> number;
    std::vector<unsigned> crown(m.vn());
    for (unsigned v = 0; v < m.vn(); ++v)
        crown[v] = number.emplace(root(v), static_cast<unsigned>(number.size())).first->second;
    return crown;
}

// Whether p lies inside the convex hull of the points (x-z plane).
bool surrounds(std::vector<std::pair<double, double>> points, std::pair<double, double> p)
{
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return false;
    const auto turn = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull(2 * points.size() + 1);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    if (k < 4)
        return false;
    for (size_t i = 0; i + 1 < k; ++i)
        if (turn(hull[i], hull[i + 1], p) <= 0)
            return false;
    return true;
}

// The drop alone left one upper molar on the lower arch and every other
// crown pair 0.75-2.3 mm apart: the arch hung on a single contact. Settled,
// it rests on contacts on both sides that hold it up, none deep.
TEST(sampleBite, theSettledUpperArchIsHeldByContactsAroundItsCentre)
{
    scans s;
    ASSERT_TRUE(s.loaded);
    const sampleBite::rest bite = sampleBite::settleBite(s.upper, s.lower, 0.05f);
    ASSERT_TRUE(bite.found);
    EXPECT_TRUE(bite.held);
    // A tilt of a few degrees.
    EXPECT_LT(bite.tiltDegrees(), 5.0);
    s.upper.transform(bite.motion());

    // The centre of mass of the upper arch's surface, after the motion.
    double cx = 0, cz = 0, area = 0;
    for (unsigned f = 0; f < s.upper.fn(); ++f) {
        const auto a = s.upper.vPos(f, 0), b = s.upper.vPos(f, 1), c = s.upper.vPos(f, 2);
        const double w = (b - a).cross(c - a).length();
        cx += w * (a.x + b.x + c.x) / 3;
        cz += w * (a.z + b.z + c.z) / 3;
        area += w;
    }
    cx /= area;
    cz /= area;

    // The crown pairs within 0.1 mm, measured both ways on the surfaces.
    const std::vector<unsigned> upperCrown = crownOfVertex(s.upper), lowerCrown = crownOfVertex(s.lower);
    ASSERT_EQ(std::set<unsigned>(upperCrown.begin(), upperCrown.end()).size(), 14u);
    ASSERT_EQ(std::set<unsigned>(lowerCrown.begin(), lowerCrown.end()).size(), 14u);
    std::set<std::pair<unsigned, unsigned>> pairs;
    std::vector<std::pair<double, double>> contacts;
    bool left = false, right = false;
    float deepest = 1e9f;
    for (int way = 0; way < 2; ++way) {
        triMesh& from = way == 0 ? s.upper : s.lower;
        triMesh& to = way == 0 ? s.lower : s.upper;
        std::vector<float> d;
        std::vector<VYR::MATH::point3<float>> points;
        std::vector<unsigned> faces;
        ASSERT_TRUE(editing::computeSignedDistance(&from, &to, 5.0f, d, points, faces, nullptr));
        for (unsigned v = 0; v < from.vn(); ++v) {
            deepest = std::min(deepest, d[v]);
            if (d[v] > 0.1f)
                continue;
            const unsigned mine = (way == 0 ? upperCrown : lowerCrown)[v];
            const unsigned other = (way == 0 ? lowerCrown : upperCrown)[to.fV(faces[v], 0)];
            pairs.insert(way == 0 ? std::pair{mine, other} : std::pair{other, mine});
            contacts.push_back({from.vPos(v).x, from.vPos(v).z});
            (from.vPos(v).x < cx ? left : right) = true;
        }
    }
    EXPECT_GE(deepest, -0.2f);
    EXPECT_GE(pairs.size(), 3u);
    EXPECT_TRUE(left && right);
    EXPECT_TRUE(surrounds(contacts, {cx, cz})) << "the contacts do not hold the arch up";
}

// A plate over pointed posts, where the rest is known: posts around the
// plate's centre hold it on all three tips; posts to one side of it let it
// tip over, about the two nearest the centre, as far as the tilt bound.
TEST(sampleBite, aPlateSettlesOnPostsAroundItsCentreAndTipsOffPostsBesideIt)
{
    struct post {
        float x, height, z;
    };
    struct example {
        const char* name;
        std::vector<post> posts;
        bool held;
        // Half the width of a post's base.
        float half = 5;
        // When not 0, the number of contact samples it rests on.
        size_t contacts = 0;
        // How near the clearance it rests over each tip that holds it.
        float within = 0.02f;
    };
    const example examples[] = {
        {"around the centre", {{-10, 1.0f, -10}, {10, 1.5f, -10}, {0, 2.0f, 10}}, true},
        {"beside the centre", {{5, 1.0f, -10}, {10, 1.5f, 0}, {5, 2.0f, 10}}, false},
        // The same posts turned 45 degrees about the vertical: the plate
        // tips about a line across the x and z axes.
        {"beside the centre, turned",
            {{10.6066f, 1.0f, -3.5355f}, {7.0711f, 1.5f, 7.0711f}, {-3.5355f, 2.0f, 10.6066f}}, false},
        // Steep tips of one height, each on a sample of the 0.05 mm grid
        // (which starts at the lowest base corner): three contacts alone,
        // a triangle around the centre.
        {"on three samples", {{-10, 3.0f, -10}, {10, 3.0f, -10}, {0, 3.0f, 10}}, true, 5.025f, 3, 0.001f},
        // The same tips at three heights: the plate tips about the highest
        // until the others catch it, and rests on all three exactly, its
        // turns found to well under a sample's height.
        {"on three samples of three heights", {{-10, 1.0f, -10}, {10, 1.5f, -10}, {0, 2.0f, 10}}, true, 5.025f, 0,
            0.001f},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(e.name);
        triMesh lower, plate;
        for (const post& p : e.posts) {
            // A four-sided pyramid, its tip on top.
            const unsigned tip = lower.addVertex(p.x, p.height, p.z);
            const float h = e.half;
            const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
            unsigned base[4];
            for (int k = 0; k < 4; ++k)
                base[k] = lower.addVertex(p.x + corners[k][0], 0, p.z + corners[k][1]);
            for (int k = 0; k < 4; ++k)
                lower.addTriFace(tip, base[k], base[(k + 1) % 4]);
        }
        // A square plate 30 mm wide, 5 mm up, level: its centre of mass is
        // (0, 5, 0).
        const unsigned a = plate.addVertex(-15, 5, -15), b = plate.addVertex(15, 5, -15);
        const unsigned c = plate.addVertex(15, 5, 15), d = plate.addVertex(-15, 5, 15);
        plate.addTriFace(a, b, c);
        plate.addTriFace(a, c, d);

        const sampleBite::rest bite = sampleBite::settleBite(plate, lower, 0.05f);
        ASSERT_TRUE(bite.found);
        EXPECT_EQ(bite.held, e.held);
        if (e.contacts != 0) {
            EXPECT_EQ(bite.contacts.size(), e.contacts);
        }
        plate.transform(bite.motion());
        // Moved rigidly: its sides and its diagonal keep their lengths.
        EXPECT_NEAR((plate.vPos(b) - plate.vPos(a)).length(), 30.0f, 1e-3f);
        EXPECT_NEAR((plate.vPos(d) - plate.vPos(a)).length(), 30.0f, 1e-3f);
        EXPECT_NEAR((plate.vPos(c) - plate.vPos(a)).length(), 30.0f * std::sqrt(2.0f), 1e-3f);
        // The plate's height over a point of the x-z plane.
        const auto p0 = plate.vPos(a), p1 = plate.vPos(b), p2 = plate.vPos(c);
        const auto n = (p1 - p0).cross(p2 - p0);
        const auto above
            = [&](const post& p) { return p0.y - (n.x * (p.x - p0.x) + n.z * (p.z - p0.z)) / n.y - p.height; };
        if (e.held) {
            // On all three tips, the clearance over each.
            for (const post& p : e.posts)
                EXPECT_NEAR(above(p), 0.05f, e.within) << p.x << ", " << p.z;
        } else {
            // Tipped to the bound about the first and the last tip, off the
            // middle one.
            EXPECT_NEAR(bite.tiltDegrees(), sampleBite::MAX_TILT_DEGREES, 0.01);
            EXPECT_NEAR(above(e.posts[0]), 0.05f, 0.02f);
            EXPECT_NEAR(above(e.posts[2]), 0.05f, 0.02f);
            EXPECT_GT(above(e.posts[1]), 0.5f);
            // Tipped towards the centre's side (-x; -x-z turned).
            EXPECT_LT(plate.vPos(a).y, plate.vPos(b).y);
        }
    }
}

// A ramp 30 mm square, 9 mm high along its -z edge and level with the
// ground along +z: a level plate dropped on it touches the first row of
// samples alone, and tips down the ramp as far as the tilt bound.
TEST(sampleBite, aPlateTouchingARampsHighEdgeAloneTipsDownIt)
{
    triMesh lower, plate;
    const unsigned r0 = lower.addVertex(-15, 9, -15), r1 = lower.addVertex(15, 9, -15);
    const unsigned r2 = lower.addVertex(15, 0, 15), r3 = lower.addVertex(-15, 0, 15);
    lower.addTriFace(r0, r2, r1);
    lower.addTriFace(r0, r3, r2);
    const unsigned a = plate.addVertex(-15, 12, -15), b = plate.addVertex(15, 12, -15);
    const unsigned c = plate.addVertex(15, 12, 15), d = plate.addVertex(-15, 12, 15);
    plate.addTriFace(a, b, c);
    plate.addTriFace(a, c, d);

    const sampleBite::rest bite = sampleBite::settleBite(plate, lower, 0.05f);
    ASSERT_TRUE(bite.found);
    EXPECT_FALSE(bite.held);
    EXPECT_NEAR(bite.tiltDegrees(), sampleBite::MAX_TILT_DEGREES, 0.01);
    plate.transform(bite.motion());
    EXPECT_LT(plate.vPos(d).y, plate.vPos(a).y);
}

TEST(sampleBite, archesThatDoNotFaceEachOtherHaveNoBite)
{
    scans s;
    ASSERT_TRUE(s.loaded);
    s.upper.transform(matrix4<float>::getTranslate(200, 0, 0));
    EXPECT_FALSE(sampleBite::findBite(s.upper, s.lower, 0.05f).found);
    triMesh empty;
    EXPECT_FALSE(sampleBite::findBite(empty, s.lower, 0.05f).found);
    EXPECT_FALSE(sampleBite::settleBite(s.upper, s.lower, 0.05f).found);
    EXPECT_FALSE(sampleBite::settleBite(empty, s.lower, 0.05f).found);
}

} // namespace
