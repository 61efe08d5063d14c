#include "engine/registration/poisson/marchingCubes.h"

#include <algorithm>
#include <vector>

const int mcCornerOrder[8] = {0, 1, 3, 2, 4, 5, 7, 6};

namespace {

void perpendicularAxes(int axis, int& a1, int& a2)
{
    a1 = axis == 0 ? 1 : 0;
    a2 = axis == 2 ? 1 : 2;
}

struct tables {
    std::array<std::array<int8_t, 16>, 256> triangles{};
    std::array<uint16_t, 256> mask{};
};

// The segments of one face for the set of corners below the iso value:
// each pair (from, to) has the region below on its right seen from outside.
void faceSegments(int f, const bool below[8], std::vector<std::pair<int, int>>& out)
{
    const int axis = f >> 1, side = f & 1;
    int a1, a2;
    perpendicularAxes(axis, a1, a2);
    // Walk the face's corners counter-clockwise seen from outside; the
    // edges between consecutive corners are the face's four edges.
    // Corner (u, v) on axes (a1, a2).
    auto corner = [&](int u, int v) { return (side << axis) | (u << a1) | (v << a2); };
    int ring[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // (a1, a2, axis) right-handed for the outward normal of the high side
    // when axis == 1 flips the orientation of (x, z).
    const bool ccw = ((axis == 1) ? 1 : 0) ^ side;
    if (!ccw)
        std::swap(ring[1], ring[3]);
    int cs[4], es[4];
    for (int i = 0; i < 4; ++i)
        cs[i] = corner(ring[i][0], ring[i][1]);
    for (int i = 0; i < 4; ++i) {
        const int p = cs[i], q = cs[(i + 1) % 4];
        const int diff = p ^ q;
        const int eAxis = diff == 1 ? 0 : diff == 2 ? 1 : 2;
        int b1, b2;
        perpendicularAxes(eAxis, b1, b2);
        es[i] = 4 * eAxis + ((p >> b1) & 1) + 2 * ((p >> b2) & 1);
    }
    // For each below corner i, its region is bounded by the crossings on
    // edge (i-1, i) and edge (i, i+1) unless a neighbour corner is below too.
    const int count = int(below[cs[0]]) + below[cs[1]] + below[cs[2]] + below[cs[3]];
    if (count == 0 || count == 4)
        return;
    // Crossing edges in ring order; a segment enters the below region's
    // boundary from the edge before a run of below corners to the edge after
    // it. Each maximal run of below corners (cyclically) gives one segment;
    // diagonal below corners are separate runs, so they are cut off apart.
    for (int start = 0; start < 4; ++start) {
        const int prev = (start + 3) % 4;
        if (!below[cs[start]] || below[cs[prev]])
            continue;
        int end = start;
        while (below[cs[(end + 1) % 4]])
            end = (end + 1) % 4;
        // Edge before the run: es[prev]; edge after: es[end].
        out.push_back({es[prev], es[end]});
    }
}

tables build()
{
    tables t;
    for (int index = 0; index < 256; ++index) {
        bool below[8];
        for (int c = 0; c < 8; ++c)
            below[c] = (index >> mcCornerOrder[c]) & 1;
        std::vector<std::pair<int, int>> segs;
        for (int f = 0; f < 6; ++f)
            faceSegments(f, below, segs);
        uint16_t mask = 0;
        for (auto& s : segs)
            mask |= uint16_t((1 << s.first) | (1 << s.second));
        t.mask[std::size_t(index)] = mask;
        // Chain the segments into loops (every crossing edge has one
        // outgoing and one incoming segment).
        std::vector<std::vector<int>> loops;
        std::vector<bool> used(segs.size(), false);
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (used[i])
                continue;
            std::vector<int> loop{segs[i].first};
            used[i] = true;
            int at = segs[i].second;
            while (at != loop.front()) {
                loop.push_back(at);
                for (std::size_t j = 0; j < segs.size(); ++j)
                    if (!used[j] && segs[j].first == at) {
                        used[j] = true;
                        at = segs[j].second;
                        break;
                    }
            }
            loops.push_back(loop);
        }
        // Fan each loop from a corner none of whose chords lies on a face
        // with it, so the triangles' pairs on a face are the loop's segments.
        auto& row = t.triangles[std::size_t(index)];
        row.fill(-1);
        int at = 0;
        for (auto& loop : loops) {
            const int n = int(loop.size());
            int best = 0;
            for (int s = 0; s < n; ++s) {
                bool ok = true;
                for (int i = 2; i < n - 1 && ok; ++i)
                    ok = marchingCubes::commonFace(loop[std::size_t(s)], loop[std::size_t((s + i) % n)]) < 0;
                if (ok) {
                    best = s;
                    break;
                }
            }
            for (int i = 1; i + 1 < n; ++i) {
                row[std::size_t(at++)] = int8_t(loop[std::size_t(best)]);
                row[std::size_t(at++)] = int8_t(loop[std::size_t((best + i) % n)]);
                row[std::size_t(at++)] = int8_t(loop[std::size_t((best + i + 1) % n)]);
            }
        }
    }
    // The rows of cases 0..7 as the classic table writes them (same
    // segments, same orientation).
    const int8_t classic[8][10] = {
        {-1},
        {0, 4, 8, -1},
        {5, 0, 9, -1},
        {8, 9, 5, 8, 5, 4, -1},
        {1, 5, 11, -1},
        {0, 4, 8, 1, 5, 11, -1},
        {9, 11, 1, 9, 1, 0, -1},
        {8, 9, 11, 8, 11, 1, 8, 1, 4, -1},
    };
    for (int i = 0; i < 8; ++i) {
        auto& row = t.triangles[std::size_t(i)];
        row.fill(-1);
        for (int k = 0; k < 10 && classic[i][k] >= 0; ++k)
            row[std::size_t(k)] = classic[i][k];
    }
    return t;
}

const tables& get()
{
    static const tables t = build();
    return t;
}

} // namespace

const std::array<std::array<int8_t, 16>, 256>& marchingCubes::triangles() { return get().triangles; }
const std::array<uint16_t, 256>& marchingCubes::edgeMask() { return get().mask; }

int marchingCubes::triangleCount(int index)
{
    const auto& row = triangles()[std::size_t(index)];
    int n = 0;
    while (n < 16 && row[std::size_t(n)] >= 0)
        n += 3;
    return n / 3;
}

void marchingCubes::edgeCorners(int e, int& c0, int& c1)
{
    const int axis = e >> 2, a = e & 1, b = (e >> 1) & 1;
    int a1, a2;
    perpendicularAxes(axis, a1, a2);
    c0 = (a << a1) | (b << a2);
    c1 = c0 | (1 << axis);
}

void marchingCubes::edgeFaces(int e, int& f0, int& f1)
{
    const int axis = e >> 2, a = e & 1, b = (e >> 1) & 1;
    int a1, a2;
    perpendicularAxes(axis, a1, a2);
    f0 = 2 * a1 + a;
    f1 = 2 * a2 + b;
}

bool marchingCubes::edgeOnFace(int e, int f)
{
    int f0, f1;
    edgeFaces(e, f0, f1);
    return f == f0 || f == f1;
}

int marchingCubes::commonFace(int e0, int e1)
{
    if (e0 == e1)
        return -1;
    int f[2], g[2];
    edgeFaces(e0, f[0], f[1]);
    edgeFaces(e1, g[0], g[1]);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (f[i] == g[j])
                return f[i];
    return -1;
}

int marchingCubes::faceReflectEdge(int e, int f)
{
    const int axis = e >> 2;
    int a1, a2;
    perpendicularAxes(axis, a1, a2);
    const int fAxis = f >> 1;
    if (fAxis == a1)
        return e ^ 1;
    if (fAxis == a2)
        return e ^ 2;
    return e;
}

int marchingCubes::edgeReflectEdge(int e) { return e ^ 3; }

void marchingCubes::faceCorners(int f, int c[4])
{
    const int axis = f >> 1, side = f & 1;
    int a1, a2;
    perpendicularAxes(axis, a1, a2);
    for (int i = 0; i < 4; ++i)
        c[i] = (side << axis) | ((i & 1) << a1) | (((i >> 1) & 1) << a2);
}
