// Seeded generators of dental-arch-like triangle meshes for the spatial
// benchmarks and tests, millimetre scale, along a parabola-like arch with a
// bump per tooth. Same seed, same mesh.
// - makeArchMesh: an open horseshoe band with some faces duplicated, some
//   degenerate (a repeated corner or three collinear corners) and some
//   vertices coinciding.
// - makeClosedArchMesh: a closed, manifold, consistently oriented solid (a
//   tube swept along the arch, capped at both ends), as a scan looks after
//   hole filling: every edge is shared by exactly two faces.
// - makeArchSurface: a clean band or closed tube on a grid of nearly square
//   cells, with seeded holes punched in it; addFinsAndBowTies adds the
//   non-manifold faults of a lab scan.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/math/point3.h"

namespace VYR::BENCH {

struct archMesh {
    std::vector<VYR::MATH::point3<float>> positions;
    std::vector<std::uint32_t> triangles; // three vertex indices a face
    unsigned faceCount() const { return unsigned(triangles.size() / 3); }
};

// About `faces` triangles; `upper` mirrors the arch to face the other one
// 2 mm above it (the opposing jaw). Duplicate and degenerate faces make up
// about 1% of the faces each.
inline archMesh makeArchMesh(unsigned faces, std::uint32_t seed, bool upper = false)
{
    using P = VYR::MATH::point3<float>;
    archMesh m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    const unsigned across = 48; // vertices around the band's cross-section
    unsigned along = faces / (2 * (across - 1)) + 1;
    if (along < 2)
        along = 2;
    m.positions.reserve(std::size_t(along) * across);
    const float pi = 3.14159265f;
    for (unsigned i = 0; i < along; ++i) {
        const float u = float(i) / float(along - 1); // 0 .. 1 along the arch
        const float a = (u - 0.5f) * 0.95f * pi;     // angle around the arch
        const float cx = 25.0f * std::sin(a);
        const float cy = 30.0f * std::cos(a) - 10.0f;
        const float nx = std::sin(a), ny = std::cos(a); // outward in the plane
        const float tooth = 1.0f + 0.35f * std::fabs(std::sin(u * 14.0f * pi));
        for (unsigned j = 0; j < across; ++j) {
            const float v = float(j) / float(across - 1); // 0 .. 1 across the band
            const float b = (v - 0.5f) * pi;              // across the ridge
            const float r = 5.0f * std::cos(b) * tooth;
            const float h = r + noise(rng);
            const float w = 5.0f * std::sin(b);
            P p(cx + nx * w, cy + ny * w, upper ? 12.0f - h : h);
            m.positions.push_back(p);
        }
    }
    auto vid = [&](unsigned i, unsigned j) { return std::uint32_t(i * across + j); };
    for (unsigned i = 0; i + 1 < along; ++i)
        for (unsigned j = 0; j + 1 < across; ++j) {
            const std::uint32_t a = vid(i, j), b = vid(i + 1, j), c = vid(i + 1, j + 1), d = vid(i, j + 1);
            m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
            if (upper)
                std::swap(m.triangles[m.triangles.size() - 1], m.triangles[m.triangles.size() - 2]);
        }
    // Coinciding vertices: copies of existing positions, used by a few faces.
    // Duplicate faces, and degenerate ones (a repeated corner, or a corner on
    // the segment of the two others).
    const unsigned base = m.faceCount();
    std::uniform_int_distribution<unsigned> pick(0, base - 1);
    for (unsigned k = 0; k < base / 100 + 1; ++k) {
        const unsigned f = pick(rng);
        m.triangles.insert(m.triangles.end(), {m.triangles[3 * f], m.triangles[3 * f + 1], m.triangles[3 * f + 2]});
    }
    for (unsigned k = 0; k < base / 100 + 1; ++k) {
        const unsigned f = pick(rng);
        const std::uint32_t a = m.triangles[3 * f], b = m.triangles[3 * f + 1];
        if (k % 2 == 0) {
            m.triangles.insert(m.triangles.end(), {a, b, a});
        } else {
            const P mid = (m.positions[a] + m.positions[b]) * 0.5f;
            m.positions.push_back(mid);
            m.triangles.insert(m.triangles.end(), {a, b, std::uint32_t(m.positions.size() - 1)});
        }
    }
    for (unsigned k = 0; k < base / 200 + 1; ++k) {
        const unsigned f = pick(rng);
        const std::uint32_t a = m.triangles[3 * f];
        m.positions.push_back(m.positions[a]);
        m.triangles[3 * f] = std::uint32_t(m.positions.size() - 1);
    }
    return m;
}

// A clean arch surface on a grid of nearly square cells: the band of
// makeArchMesh (open at the base and the ends) or, with `closed`, a tube
// around the whole cross-section with capped ends, closed, manifold and
// outward-facing. `holes` discs of whole grid cells, with radii from
// minRadius to maxRadius cells, are punched at seeded places that keep
// apart from each other and from the ends; a disc's border has roughly
// eight vertices per cell of radius. Vertices no face uses are dropped.
inline archMesh makeArchSurface(unsigned faces, std::uint32_t seed, bool closed, unsigned holes = 0,
    unsigned minRadius = 4, unsigned maxRadius = 14)
{
    using P = VYR::MATH::point3<float>;
    archMesh m;
    std::mt19937 rng(seed);
    const float pi = 3.14159265f;
    // Cells are about as long as wide: the cross-section is about 35 mm round
    // (18 for the open band), the arch about 85 mm long.
    const float across_mm = closed ? 35.0f : 18.0f;
    const unsigned across = std::max(8u, unsigned(std::sqrt(float(faces) / 2.0f * across_mm / 85.0f)));
    const unsigned along = std::max(3u, unsigned(float(faces) / 2.0f / float(across)));
    const unsigned ring = closed ? across : across + 1; // vertices per ring
    for (unsigned i = 0; i < along; ++i) {
        const float u = float(i) / float(along - 1);
        const float a = (u - 0.5f) * 0.95f * pi;
        const float cx = 25.0f * std::sin(a), cy = 30.0f * std::cos(a) - 10.0f;
        const float nx = std::sin(a), ny = std::cos(a);
        const float tooth = 1.0f + 0.35f * std::fabs(std::sin(u * 14.0f * pi));
        for (unsigned j = 0; j < ring; ++j) {
            const float v = float(j) / float(across);
            const float b = closed ? v * 2.0f * pi : (v - 0.5f) * pi;
            const float c = std::cos(b);
            const float h = 5.0f * c * (c > 0 ? tooth : 1.0f);
            const float w = 5.0f * std::sin(b);
            m.positions.push_back(P(cx + nx * w, cy + ny * w, h));
        }
    }
    // Hole discs in (ring, cell) coordinates.
    struct disc {
        int i, j, r;
    };
    std::vector<disc> discs;
    std::uniform_int_distribution<unsigned> radius(minRadius, maxRadius);
    for (unsigned k = 0, tries = 0; k < holes && tries < 100000; ++tries) {
        const int r = int(radius(rng));
        std::uniform_int_distribution<int> pi_(r + 2, int(along) - r - 3);
        std::uniform_int_distribution<int> pj(closed ? 0 : r + 1, closed ? int(across) - 1 : int(across) - r - 2);
        const disc d{pi_(rng), pj(rng), r};
        bool apart = true;
        for (const disc& o : discs) {
            int dj = std::abs(o.j - d.j);
            if (closed)
                dj = std::min(dj, int(across) - dj);
            const int di = std::abs(o.i - d.i);
            if (di <= o.r + d.r + 2 && dj <= o.r + d.r + 2)
                apart = false;
        }
        if (!apart)
            continue;
        discs.push_back(d);
        ++k;
    }
    auto inHole = [&](int i, int j) {
        for (const disc& d : discs) {
            const int di = i - d.i;
            if (std::abs(di) > d.r)
                continue;
            const int w = int(std::sqrt(float(d.r * d.r - di * di)));
            int dj = j - d.j;
            if (closed) {
                dj = ((dj % int(across)) + int(across)) % int(across);
                if (dj > int(across) / 2)
                    dj -= int(across);
            }
            if (std::abs(dj) <= w)
                return true;
        }
        return false;
    };
    auto vid = [&](unsigned i, unsigned j) { return std::uint32_t(i * ring + (closed ? j % across : j)); };
    for (unsigned i = 0; i + 1 < along; ++i)
        for (unsigned j = 0; j < across; ++j) {
            if (inHole(int(i), int(j)))
                continue;
            const std::uint32_t a = vid(i, j), b = vid(i + 1, j), c = vid(i + 1, j + 1), d = vid(i, j + 1);
            m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
        }
    if (closed) {
        // Caps: a fan around the centre of each end ring.
        for (int end = 0; end < 2; ++end) {
            const unsigned i = end == 0 ? 0 : along - 1;
            P centre(0, 0, 0);
            for (unsigned j = 0; j < across; ++j)
                centre += m.positions[vid(i, j)];
            m.positions.push_back(centre * (1.0f / float(across)));
            const std::uint32_t o = std::uint32_t(m.positions.size() - 1);
            for (unsigned j = 0; j < across; ++j) {
                if (end == 0)
                    m.triangles.insert(m.triangles.end(), {o, vid(i, j), vid(i, j + 1)});
                else
                    m.triangles.insert(m.triangles.end(), {o, vid(i, j + 1), vid(i, j)});
            }
        }
    }
    // Drop the vertices inside the holes.
    std::vector<std::uint32_t> remap(m.positions.size(), 0xFFFFFFFFu);
    std::vector<P> kept;
    for (std::uint32_t& t : m.triangles) {
        if (remap[t] == 0xFFFFFFFFu) {
            remap[t] = std::uint32_t(kept.size());
            kept.push_back(m.positions[t]);
        }
        t = remap[t];
    }
    m.positions.swap(kept);
    return m;
}

// Adds the faults of a lab scan: `count` fins (a triangle on an existing
// edge with an apex of its own, making a third face on that edge) and
// `count` bow ties (a triangle touching the surface at one vertex only).
inline void addFinsAndBowTies(archMesh& m, unsigned count, std::uint32_t seed)
{
    using P = VYR::MATH::point3<float>;
    std::mt19937 rng(seed);
    const unsigned base = m.faceCount();
    std::uniform_int_distribution<unsigned> pick(0, base - 1);
    for (unsigned k = 0; k < count; ++k) {
        const unsigned f = pick(rng);
        const std::uint32_t a = m.triangles[3 * f], b = m.triangles[3 * f + 1];
        m.positions.push_back((m.positions[a] + m.positions[b]) * 0.5f + P(0, 0, 0.7f));
        m.triangles.insert(m.triangles.end(), {b, a, std::uint32_t(m.positions.size() - 1)});
    }
    for (unsigned k = 0; k < count; ++k) {
        const unsigned f = pick(rng);
        const std::uint32_t a = m.triangles[3 * f];
        m.positions.push_back(m.positions[a] + P(0.4f, 0.1f, 0.6f));
        m.positions.push_back(m.positions[a] + P(0.1f, 0.4f, 0.6f));
        const std::uint32_t n = std::uint32_t(m.positions.size());
        m.triangles.insert(m.triangles.end(), {a, n - 2, n - 1});
    }
}

// About `faces` triangles (at least 4 * 192); `upper` mirrors the solid to
// face the other one from above, its lowest points about 1.2 mm above the
// lower one's highest. Cross-sections of 192 vertices: a flattened base and
// a crown that bulges per tooth, with radial noise of 0.4% (about 0.02 mm,
// a fraction of the vertex spacing, so the surface does not fold).
inline archMesh makeClosedArchMesh(unsigned faces, std::uint32_t seed, bool upper = false)
{
    using P = VYR::MATH::point3<float>;
    archMesh m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.004f, 0.004f);
    const unsigned around = 192;
    unsigned along = faces > 4 * around ? (faces - 2 * around) / (2 * around) + 1 : 2;
    if (along < 2)
        along = 2;
    const float pi = 3.14159265f;
    m.positions.reserve(std::size_t(along) * around + 2);
    P ends[2];
    for (unsigned i = 0; i < along; ++i) {
        const float u = float(i) / float(along - 1);
        const float a = (u - 0.5f) * 0.95f * pi;
        const float cx = 25.0f * std::sin(a);
        const float cy = 30.0f * std::cos(a) - 10.0f;
        const float nx = std::sin(a), ny = std::cos(a);
        const float tooth = 1.0f + 0.35f * std::fabs(std::sin(u * 14.0f * pi));
        for (unsigned j = 0; j < around; ++j) {
            const float b = 2.0f * pi * float(j) / float(around);
            const float s = std::sin(b);
            const float r = 1.0f + noise(rng);
            const float w = 5.0f * std::cos(b) * r;
            const float h = (s > 0.0f ? 4.0f * s * tooth : 1.5f * s) * r;
            m.positions.push_back(P(cx + nx * w, cy + ny * w, upper ? 12.0f - h : h));
        }
        if (i == 0 || i + 1 == along)
            ends[i == 0 ? 0 : 1] = P(cx, cy, upper ? 12.0f - 1.0f : 1.0f);
    }
    auto vid = [&](unsigned i, unsigned j) { return std::uint32_t(i * around + j % around); };
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Outward faces; the mirror image is outward as the sweep makes it.
        if (!upper)
            std::swap(b, c);
        m.triangles.insert(m.triangles.end(), {a, b, c});
    };
    for (unsigned i = 0; i + 1 < along; ++i)
        for (unsigned j = 0; j < around; ++j) {
            add(vid(i, j), vid(i + 1, j), vid(i + 1, j + 1));
            add(vid(i, j), vid(i + 1, j + 1), vid(i, j + 1));
        }
    // The caps: a fan around each end's centre.
    const auto c0 = std::uint32_t(m.positions.size());
    m.positions.push_back(ends[0]);
    const auto c1 = std::uint32_t(m.positions.size());
    m.positions.push_back(ends[1]);
    for (unsigned j = 0; j < around; ++j) {
        add(c0, vid(0, j), vid(0, j + 1));
        add(c1, vid(along - 1, j + 1), vid(along - 1, j));
    }
    return m;
}

// A closed lower arch and the upper one above it in contact, as the
// occlusion tool measures them: the upper arch of makeClosedArchMesh moved
// down by 1.25 mm, so that its cusps touch and slightly enter the lower
// arch's crowns.
inline std::pair<archMesh, archMesh> makeOccludingArchPair(unsigned faces, std::uint32_t seed)
{
    std::pair<archMesh, archMesh> pair{makeClosedArchMesh(faces, seed), makeClosedArchMesh(faces, seed + 1, true)};
    for (auto& p : pair.second.positions)
        p.z -= 1.25f;
    return pair;
}

} // namespace VYR::BENCH
