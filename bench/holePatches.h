// The quality of the patches a hole filling added, for the hole-filling
// benchmarks: the faces of the result that the punched input did not have
// (found by their corner positions, so any mesh type compares), grouped into
// patches by shared corners, measured against the surface the holes were
// punched from. Every patch face is sampled at its corners, edge midpoints
// and centroid.
#pragma once

#include "bench/archMesh.h"
#include "engine/math/point3.h"
#include "engine/spatial/aabbtreeElemWrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace VYR::BENCH {

struct patchQuality {
    unsigned patches = 0, faces = 0, borderEdges = 0;
    double distanceMax = 0;       // the worst sample of any patch (mm)
    double distanceMean = 0;      // the mean over patches of their mean (mm)
    double smallestAngle = 180;   // the smallest angle of any patch face (degrees)
    double meanSmallestAngle = 0; // the mean over patches of their smallest

    void publish(benchmark::State& state) const
    {
        state.counters["patches"] = patches;
        state.counters["patch_faces"] = faces;
        state.counters["border_edges_left"] = borderEdges;
        state.counters["patch_dist_max_mm"] = distanceMax;
        state.counters["patch_dist_mean_mm"] = distanceMean;
        state.counters["patch_min_angle_deg"] = smallestAngle;
        state.counters["patch_min_angle_mean_deg"] = meanSmallestAngle;
    }
};

// A triangle surface given as positions and index triples, with a face
// tree for distances.
class referenceSurface {
public:
    referenceSurface(const std::vector<MATH::point3<float>>& positions, const std::vector<std::uint32_t>& triangles)
        : arrays{positions.data(), unsigned(positions.size()), triangles.data(), unsigned(triangles.size() / 3)}
        , tree(&arrays)
    {
        tree.constructUsingBBox(4);
    }
    float distance(const MATH::point3<float>& p)
    {
        float d = INFINITY;
        MATH::point3<float> c;
        unsigned f = 0;
        tree.getClosestPoint(p, 1e4f, d, c, f);
        return d;
    }

private:
    MATH::SPATIAL::triangleArrays arrays;
    MATH::SPATIAL::aabbtreeTriangleArrayFaceWrap<float> tree;
};

using cornerTriple = std::array<MATH::point3<float>, 3>;

inline std::vector<cornerTriple> cornersOf(const archMesh& a)
{
    std::vector<cornerTriple> t(a.faceCount());
    for (unsigned f = 0; f < a.faceCount(); ++f)
        t[f] = {
            a.positions[a.triangles[3 * f]], a.positions[a.triangles[3 * f + 1]], a.positions[a.triangles[3 * f + 2]]};
    return t;
}

inline bool pointLess(const MATH::point3<float>& a, const MATH::point3<float>& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// A face's corners in a fixed order, whatever its winding or first corner.
inline cornerTriple sortedCorners(cornerTriple t)
{
    std::sort(t.begin(), t.end(), pointLess);
    return t;
}

struct tripleLess {
    bool operator()(const cornerTriple& a, const cornerTriple& b) const
    {
        for (int k = 0; k < 3; ++k) {
            if (pointLess(a[k], b[k]))
                return true;
            if (pointLess(b[k], a[k]))
                return false;
        }
        return false;
    }
};

inline double smallestAngleDegrees(const cornerTriple& t)
{
    double smallest = 180;
    for (int k = 0; k < 3; ++k) {
        const MATH::point3<float> a = t[(k + 1) % 3] - t[k], b = t[(k + 2) % 3] - t[k];
        const double la = std::sqrt(double(a.dot(a))), lb = std::sqrt(double(b.dot(b)));
        const double c = la > 0 && lb > 0 ? double(a.dot(b)) / (la * lb) : 1.0;
        smallest = std::min(smallest, std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / M_PI);
    }
    return smallest;
}

// The border edges (used by one face) of triangles given by their corners.
inline unsigned borderEdgesOf(const std::vector<cornerTriple>& faces)
{
    std::map<std::pair<MATH::point3<float>, MATH::point3<float>>, int,
        bool (*)(const std::pair<MATH::point3<float>, MATH::point3<float>>&,
            const std::pair<MATH::point3<float>, MATH::point3<float>>&)>
        count([](const auto& a, const auto& b) {
            if (pointLess(a.first, b.first) || pointLess(b.first, a.first))
                return pointLess(a.first, b.first);
            return pointLess(a.second, b.second);
        });
    for (const cornerTriple& t : faces)
        for (int k = 0; k < 3; ++k) {
            auto a = t[k], b = t[(k + 1) % 3];
            if (pointLess(b, a))
                std::swap(a, b);
            ++count[{a, b}];
        }
    unsigned border = 0;
    for (const auto& e : count)
        border += e.second == 1 ? 1 : 0;
    return border;
}

// The patches of after (the filled mesh's faces) that before (the punched
// mesh's faces) lacks, measured against reference.
inline patchQuality measurePatches(
    const std::vector<cornerTriple>& before, const std::vector<cornerTriple>& after, referenceSurface& reference)
{
    patchQuality q;
    q.borderEdges = borderEdgesOf(after);
    std::set<cornerTriple, tripleLess> old;
    for (const cornerTriple& t : before)
        old.insert(sortedCorners(t));
    std::vector<cornerTriple> added;
    for (const cornerTriple& t : after)
        if (!old.count(sortedCorners(t)))
            added.push_back(t);
    q.faces = unsigned(added.size());
    if (added.empty()) {
        q.smallestAngle = 0;
        return q;
    }
    // Patches: faces joined through shared corners.
    std::map<MATH::point3<float>, unsigned, bool (*)(const MATH::point3<float>&, const MATH::point3<float>&)> corner(
        pointLess);
    std::vector<unsigned> parent;
    auto root = [&](unsigned v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    std::vector<unsigned> firstCorner(added.size());
    for (std::size_t f = 0; f < added.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            auto [it, fresh] = corner.try_emplace(added[f][k], unsigned(parent.size()));
            if (fresh)
                parent.push_back(it->second);
            if (k == 0)
                firstCorner[f] = it->second;
            else
                parent[root(it->second)] = root(firstCorner[f]);
        }
    struct patch {
        double sum = 0, largest = 0, smallest = 180;
        unsigned samples = 0;
    };
    std::map<unsigned, patch> patches;
    for (std::size_t f = 0; f < added.size(); ++f) {
        patch& p = patches[root(firstCorner[f])];
        const cornerTriple& t = added[f];
        const MATH::point3<float> samples[7] = {t[0], t[1], t[2], (t[0] + t[1]) * 0.5f, (t[1] + t[2]) * 0.5f,
            (t[2] + t[0]) * 0.5f, (t[0] + t[1] + t[2]) / 3.0f};
        for (const auto& s : samples) {
            const double d = reference.distance(s);
            p.sum += d;
            p.largest = std::max(p.largest, d);
            ++p.samples;
        }
        p.smallest = std::min(p.smallest, smallestAngleDegrees(t));
    }
    q.patches = unsigned(patches.size());
    for (const auto& [id, p] : patches) {
        q.distanceMax = std::max(q.distanceMax, p.largest);
        q.distanceMean += p.sum / double(p.samples);
        q.smallestAngle = std::min(q.smallestAngle, p.smallest);
        q.meanSmallestAngle += p.smallest;
    }
    q.distanceMean /= double(q.patches);
    q.meanSmallestAngle /= double(q.patches);
    return q;
}

// Our answer beside the peer's: the same holes closed (border edges left and
// patch count) and the patches' quality, printed once. Whether they agree.
inline bool samePatches(const char* what, const patchQuality& ours, const patchQuality& peer)
{
    const bool ok = ours.borderEdges == peer.borderEdges && ours.patches == peer.patches;
    std::fprintf(stderr,
        "check %s: %s; border edges left %u / %u, patches %u / %u, faces %u / %u, largest distance %.3f / %.3f mm, "
        "mean %.4f / %.4f mm, smallest angle %.2f / %.2f deg (ours / peer)\n",
        what, ok ? "answers agree" : "DISAGREE", ours.borderEdges, peer.borderEdges, ours.patches, peer.patches,
        ours.faces, peer.faces, ours.distanceMax, peer.distanceMax, ours.distanceMean, peer.distanceMean,
        ours.smallestAngle, peer.smallestAngle);
    return ok;
}

} // namespace VYR::BENCH
