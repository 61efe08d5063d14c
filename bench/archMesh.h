// Seeded generators of dental-arch-like triangle meshes for the spatial
// benchmarks and tests, millimetre scale, along a parabola-like arch with a
// bump per tooth. Same seed, same mesh.
// - makeArchMesh: an open horseshoe band with some faces duplicated, some
//   degenerate (a repeated corner or three collinear corners) and some
//   vertices coinciding.
// - makeClosedArchMesh: a closed, manifold, consistently oriented solid (a
//   tube swept along the arch, capped at both ends), as a scan looks after
//   hole filling: every edge is shared by exactly two faces.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/point3.h"

namespace VYR::BENCH {

struct archMesh {
  std::vector<VYR::MATH::point3<float>> positions;
  std::vector<std::uint32_t> triangles;  // three vertex indices a face
  unsigned faceCount() const { return unsigned(triangles.size() / 3); }
};

// About `faces` triangles; `upper` mirrors the arch to face the other one
// 2 mm above it (the opposing jaw). Duplicate and degenerate faces make up
// about 1% of the faces each.
inline archMesh makeArchMesh(unsigned faces, std::uint32_t seed, bool upper = false) {
  using P = VYR::MATH::point3<float>;
  archMesh m;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  const unsigned across = 48;  // vertices around the band's cross-section
  unsigned along = faces / (2 * (across - 1)) + 1;
  if (along < 2) along = 2;
  m.positions.reserve(std::size_t(along) * across);
  const float pi = 3.14159265f;
  for (unsigned i = 0; i < along; ++i) {
    const float u = float(i) / float(along - 1);  // 0 .. 1 along the arch
    const float a = (u - 0.5f) * 0.95f * pi;      // angle around the arch
    const float cx = 25.0f * std::sin(a);
    const float cy = 30.0f * std::cos(a) - 10.0f;
    const float nx = std::sin(a), ny = std::cos(a);  // outward in the plane
    const float tooth = 1.0f + 0.35f * std::fabs(std::sin(u * 14.0f * pi));
    for (unsigned j = 0; j < across; ++j) {
      const float v = float(j) / float(across - 1);  // 0 .. 1 across the band
      const float b = (v - 0.5f) * pi;               // across the ridge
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
      if (upper) std::swap(m.triangles[m.triangles.size() - 1], m.triangles[m.triangles.size() - 2]);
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

// About `faces` triangles (at least 4 * 192); `upper` mirrors the solid to
// face the other one from above, its lowest points about 1.2 mm above the
// lower one's highest. Cross-sections of 192 vertices: a flattened base and
// a crown that bulges per tooth, with radial noise of 0.4% (about 0.02 mm,
// a fraction of the vertex spacing, so the surface does not fold).
inline archMesh makeClosedArchMesh(unsigned faces, std::uint32_t seed, bool upper = false) {
  using P = VYR::MATH::point3<float>;
  archMesh m;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> noise(-0.004f, 0.004f);
  const unsigned around = 192;
  unsigned along = faces > 4 * around ? (faces - 2 * around) / (2 * around) + 1 : 2;
  if (along < 2) along = 2;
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
    if (i == 0 || i + 1 == along) ends[i == 0 ? 0 : 1] = P(cx, cy, upper ? 12.0f - 1.0f : 1.0f);
  }
  auto vid = [&](unsigned i, unsigned j) { return std::uint32_t(i * around + j % around); };
  auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Outward faces; the mirror image is outward as the sweep makes it.
    if (!upper) std::swap(b, c);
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

}  // namespace VYR::BENCH
