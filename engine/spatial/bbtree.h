// The AABB tree inside every spatial index over mesh faces or vertices, also
// walked directly by the editable meshes: a binary tree of axis-aligned
// boxes over a list of element indices that the build permutes so that every
// leaf owns one contiguous run of it.
//
// Build: top-down spatial bisection. A node whose run is longer than the
// leaf size is cut at the midpoint of its longest box extent (ties: x over
// the others, y over z) and its run partitioned in place by the elements'
// partition keys (face centroids, vertex positions); keys equal to the split
// value go left, unordered (NaN) keys go right. An empty side gets no node.
// A run that halving cannot separate (all keys equal, or a cell that no
// longer shrinks in float) stays one oversized leaf, so the build ends on
// duplicate faces and coincident vertices. Face trees widen the root cell by
// 1e-6; every leaf box then grows to its elements' full bounds (all corners
// of a face, the positions of a vertex run) and the growth is carried to
// every ancestor, so a box always contains what lies below it.
//
// Storage: one flat node table (the root is node 0) and one index list.
// Leaf identifiers are node indices, valid until the next build. Children
// always come after their parent in the table. Traversals run over an
// explicit stack and never recurse; they set bit 0 of the visit flags of the
// nodes they enter, so one tree is queried by one thread at a time.
//
// The element adaptor W supplies (see elementWraps.h):
//   static constexpr bool isFace;       face tree or vertex tree
//   unsigned count() const;             number of elements
//   point3<float> key(unsigned i) const;         partition key
//   template <class F> void forEachBoundPoint(unsigned i, F f) const;
//                                       every point the element spans
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/point3.h"
#include "engine/math/ray3.h"
#include "engine/spatial/intersection.h"
#include "engine/spatial/screenProjection.h"
#include "engine/spatial/traversalStack.h"

namespace VYR::MATH::SPATIAL {

// One node of the table. Inner nodes have first = last = -1; a leaf holds
// indices[first .. last]. A child link of -1 means no child.
struct bbnode {
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int32_t parent = -1;
  float max[3] = {-1, -1, -1};
  float min[3] = {1, 1, 1};
  std::int32_t first = -1;
  std::int32_t last = -1;
  std::uint16_t depth = 0;
  // Set to 1 by an owner that moved the elements of this leaf, cleared when
  // it recomputes the box; the build and the queries never read it.
  std::uint16_t refitFlag = 0;
  // Bit 0: entered by a query traversal since the build.
  std::uint32_t visitFlags = 0;

  bool isLeaf() const { return first != -1 && last != -1 && last - first + 1 != 0; }
  bool hasChildren() const { return left != -1 || right != -1; }
  // Number of elements of a leaf; 0 for an inner node.
  unsigned elementCount() const { return first != -1 && last >= first ? unsigned(last - first + 1) : 0u; }
  // Whether max < min on some axis.
  bool boxIsEmpty() const { return max[0] < min[0] || max[1] < min[1] || max[2] < min[2]; }
  // A box that is empty becomes the point; otherwise it grows to hold it.
  void extendMaxMinBox(const float p[3]) {
    if (boxIsEmpty()) {
      for (int k = 0; k < 3; ++k) min[k] = max[k] = p[k];
      return;
    }
    for (int k = 0; k < 3; ++k) {
      if (p[k] < min[k]) min[k] = p[k];
      if (p[k] > max[k]) max[k] = p[k];
    }
  }
  axisAlignedBox3<float> box() const { return {min[0], min[1], min[2], max[0], max[1], max[2]}; }
};

namespace DETAIL {

// Per-axis bounds that ignore unordered (NaN) coordinates.
struct boundsAccumulator {
  float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
  float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()};
  void add(const point3<float>& p) {
    for (int k = 0; k < 3; ++k) {
      if (p[k] < lo[k]) lo[k] = p[k];
      if (p[k] > hi[k]) hi[k] = p[k];
    }
  }
  bool axisEmpty(int k) const { return !(lo[k] <= hi[k]); }
};

}  // namespace DETAIL

template <class W>
class bbtree {
 public:
  // The adaptor the tree was built over; null before the first build.
  const W* elem = nullptr;
  // Every element index exactly once after a build, leaf runs contiguous.
  std::vector<std::uint32_t> indices;
  // The node table; empty when the tree is empty, else node 0 is the root.
  std::vector<bbnode> nodes;

  bbtree() = default;
  virtual ~bbtree() = default;
  bbtree(const bbtree&) = default;
  bbtree& operator=(const bbtree&) = default;

  // ---- Construction.

  // Discards the old tree and builds one over elements 0 .. n-1 of elem;
  // reserve is the capacity kept for the index list (at least n). A leaf
  // size of 0 acts as 1.
  void build(const W* elem, unsigned n, unsigned reserve, unsigned leafSize);
  // Drops every node; the index list stays.
  void releaseNodes() {
    nodes.clear();
    nodes.shrink_to_fit();
  }
  bool hasRoot() const { return !nodes.empty(); }
  // The root's box; the tree must have a root.
  axisAlignedBox3<float> getRootBBox() const { return nodes[0].box(); }
  // The node of a leaf identifier (or any node index).
  const bbnode& node(unsigned id) const { return nodes[id]; }
  bbnode& node(unsigned id) { return nodes[id]; }
  // Grows every inner box to hold its children's boxes, bottom-up; for an
  // owner that recomputed leaf boxes after moving elements.
  void refit();

  // ---- Leaf collectors: append the identifiers of the leaves whose box and
  // whose ancestors' boxes pass the test, depth first, left before right.

  // The whole line through origin (boxes behind it pass); touching counts.
  void collectLeavesOnRay(const point3<float>& origin, const point3<float>& direction, std::vector<unsigned>& leaves);
  // As above with every box grown by thickness on each side.
  void collectLeavesOnThickRay(const point3<float>& origin, const point3<float>& direction, float thickness,
                               std::vector<unsigned>& leaves);
  // Squared distance from centre to the box at most radius².
  void collectLeavesInSphere(const point3<float>& center, float radius, std::vector<unsigned>& leaves);
  // Closed box holds the point.
  void collectLeavesAtPoint(const point3<float>& p, std::vector<unsigned>& leaves);
  // The box reaches the plane n·x = h (within float rounding and EPSILON, so
  // that no face the plane test accepts is lost).
  void collectLeavesOnPlane(const point3<float>& normal, float constant, std::vector<unsigned>& leaves);
  // Closed boxes overlap (touching counts).
  void collectLeavesInBox(const axisAlignedBox3<float>& box, std::vector<unsigned>& leaves);
  // Counters: the number of leaves the collector would append. The ray
  // counters leave the visit flags alone.
  unsigned countLeavesOnRay(const point3<float>& origin, const point3<float>& direction);
  unsigned countLeavesOnThickRay(const point3<float>& origin, const point3<float>& direction, float thickness);
  unsigned countLeavesInSphere(const point3<float>& center, float radius);
  unsigned countLeavesInBox(const axisAlignedBox3<float>& box);

  // Screen space: the window bounds of the box's eight projected corners
  // meet the rectangle, or the circle's bounding square. A box with a corner
  // at or behind the eye passes (its projection is unbounded). The
  // rectangle counter leaves the visit flags alone.
  void collectLeavesInScreenRect(const screenRect& rect, const screenProjection& projection,
                                 std::vector<unsigned>& leaves);
  void collectLeavesInScreenCircle(const screenCircle& circle, const screenProjection& projection,
                                   std::vector<unsigned>& leaves);
  unsigned countLeavesInScreenRect(const screenRect& rect, const screenProjection& projection);
  unsigned countLeavesInScreenCircle(const screenCircle& circle, const screenProjection& projection);

  // Every leaf in pre-order, appended.
  unsigned getLeaves(std::vector<unsigned>& leaves) const;

  // ---- Generic traversal, for the queries built on the tree.

  // Calls leaf(id) for every leaf whose box and ancestors pass test(node).
  template <class NodeTest, class LeafFn>
  void traverse(NodeTest&& test, LeafFn&& leaf, bool markVisits);
  // Branch and bound: calls element(index, bestSoFar) for the elements of the
  // leaves in order of their box distance to p, skipping every box farther
  // than the best distance so far (started at maxDistance). element returns
  // the distance it found (or something not below the best).
  template <class ElementDistance>
  void nearest(const point3<float>& p, float maxDistance, ElementDistance&& element);

  // Box tests, shared by collectors, counters and element queries.
  struct rayTest {
    ray3<float> ray;
    point3<float> inverse;
    unsigned char sign[3];
    float grow;
    rayTest(const point3<float>& origin, const point3<float>& direction, float thickness)
        : ray(origin, direction), grow(thickness) {
      for (int k = 0; k < 3; ++k) {
        inverse[k] = 1.0f / direction[k];
        sign[k] = inverse[k] < 0.0f ? 1 : 0;
      }
    }
    bool operator()(const bbnode& n) const {
      const point3<float> mn(n.min), mx(n.max);
      const point3<float> half = (mx - mn) * 0.5f + grow;
      const point3<float> center = (mn + mx) * 0.5f;
      float t;
      return intersection<float>::ray3AxisAlignedBox3(center, half, ray, inverse, sign, t);
    }
  };
  struct sphereTest {
    point3<float> c;
    float r2;
    bool operator()(const bbnode& n) const {
      float d2 = 0;
      for (int k = 0; k < 3; ++k) {
        if (c[k] < n.min[k]) {
          const float d = c[k] - n.min[k];
          d2 += d * d;
        } else if (c[k] > n.max[k]) {
          const float d = c[k] - n.max[k];
          d2 += d * d;
        }
      }
      return d2 <= r2;
    }
  };
  struct pointTest {
    point3<float> p;
    bool operator()(const bbnode& n) const {
      return n.min[0] <= p.x && p.x <= n.max[0] && n.min[1] <= p.y && p.y <= n.max[1] && n.min[2] <= p.z &&
             p.z <= n.max[2];
    }
  };
  struct planeTest {
    point3<float> n;
    float h;
    bool operator()(const bbnode& b) const {
      // The extreme values of n·x over the box, with a margin for the
      // rounding of the element test's n·v - h and its EPSILON.
      float lo = 0, hi = 0, scale = std::fabs(h);
      for (int k = 0; k < 3; ++k) {
        const float a = n[k] * b.min[k], c = n[k] * b.max[k];
        lo += a < c ? a : c;
        hi += a < c ? c : a;
        scale += std::fabs(a) > std::fabs(c) ? std::fabs(a) : std::fabs(c);
      }
      const float slack = mathBase<float>::EPSILON() * (1.0f + 8.0f * scale);
      return lo - slack <= h && h <= hi + slack;
    }
  };
  struct screenTest {
    const screenProjection& projection;
    float x0, x1, y0, y1;
    screenTest(const screenProjection& p, float minX, float maxX, float minY, float maxY)
        : projection(p), x0(minX), x1(maxX), y0(minY), y1(maxY) {
      // Corners of a box and points inside it are rounded differently on
      // their way to the window; the margin keeps the filter conservative.
      const float margin = 1e-4f * (std::fabs(p.width) + std::fabs(p.height)) + 1e-3f;
      x0 -= margin;
      x1 += margin;
      y0 -= margin;
      y1 += margin;
    }
    bool operator()(const bbnode& n) const {
      float lx = INFINITY, hx = -INFINITY, ly = INFINITY, hy = -INFINITY;
      for (unsigned c = 0; c < 8; ++c) {
        const point3<float> corner((c & 1) ? n.max[0] : n.min[0], (c & 2) ? n.max[1] : n.min[1],
                                   (c & 4) ? n.max[2] : n.min[2]);
        float sx, sy, depth;
        if (!(projection.project(corner, sx, sy, depth) > 0.0f)) return true;
        if (sx < lx) lx = sx;
        if (sx > hx) hx = sx;
        if (sy < ly) ly = sy;
        if (sy > hy) hy = sy;
      }
      return !(lx > x1 || hx < x0 || ly > y1 || hy < y0);
    }
  };
  struct boxTest {
    point3<float> mn, mx;
    bool operator()(const bbnode& n) const {
      return mx.x >= n.min[0] && mn.x <= n.max[0] && mx.y >= n.min[1] && mn.y <= n.max[1] && mx.z >= n.min[2] &&
             mn.z <= n.max[2];
    }
  };

 private:
  template <class NodeTest>
  void collect(NodeTest&& test, std::vector<unsigned>& leaves, bool markVisits) {
    traverse(
        test, [&](unsigned id) { leaves.push_back(id); }, markVisits);
  }
  template <class NodeTest>
  unsigned count(NodeTest&& test, bool markVisits) {
    unsigned c = 0;
    traverse(
        test, [&](unsigned) { ++c; }, markVisits);
    return c;
  }
  void split(unsigned leafSize);
  void growLeaf(bbnode& leaf);
  bool runIsInseparable(const bbnode& n) const;
};

// ---------------------------------------------------------------- build

template <class W>
void bbtree<W>::build(const W* adaptor, unsigned n, unsigned reserve, unsigned leafSize) {
  releaseNodes();
  indices.clear();
  elem = nullptr;
  indices.reserve(reserve > n ? reserve : n);
  nodes.reserve(2u * (n / (leafSize ? leafSize : 1u)) + 8u);
  nodes.emplace_back();
  for (unsigned i = 0; i < n; ++i) indices.push_back(i);
  elem = adaptor;

  bbnode& root = nodes[0];
  DETAIL::boundsAccumulator keys;
  for (unsigned i = 0; i < n; ++i) keys.add(elem->key(i));
  for (int k = 0; k < 3; ++k) {
    if (keys.axisEmpty(k)) continue;  // no ordered key on this axis: stays empty
    root.min[k] = keys.lo[k];
    root.max[k] = keys.hi[k];
  }
  if constexpr (W::isFace) {
    // The float 1e-6, widened in double and rounded back.
    constexpr double widen = 9.999999974752427e-07;
    for (int k = 0; k < 3; ++k) {
      root.min[k] = float(double(root.min[k]) - widen);
      root.max[k] = float(double(root.max[k]) + widen);
    }
  }
  root.first = 0;
  root.last = std::int32_t(n) - 1;
  split(leafSize);
}

template <class W>
bool bbtree<W>::runIsInseparable(const bbnode& n) const {
  const point3<float> k0 = elem->key(indices[n.first]);
  for (std::int32_t i = n.first + 1; i <= n.last; ++i) {
    const point3<float> k = elem->key(indices[i]);
    for (int a = 0; a < 3; ++a)
      if (!(k[a] == k0[a]) && !(k[a] != k[a] && k0[a] != k0[a])) return false;  // NaN matches NaN
  }
  return true;
}

template <class W>
void bbtree<W>::growLeaf(bbnode& leaf) {
  DETAIL::boundsAccumulator b;
  for (std::int32_t i = leaf.first; i <= leaf.last; ++i)
    elem->forEachBoundPoint(indices[i], [&](const point3<float>& p) { b.add(p); });
  float lo[3], hi[3];
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    // An axis without ordered bounds reads as the empty box (1, -1).
    lo[k] = b.axisEmpty(k) ? 1.0f : b.lo[k];
    hi[k] = b.axisEmpty(k) ? -1.0f : b.hi[k];
    any = any || !b.axisEmpty(k);
  }
  // Vertex leaves grow only by positions; a face leaf with nothing to add
  // still takes the empty box's corners, which makes the box of a tree over
  // no faces [-1, 1].
  if (!W::isFace && !any) return;
  leaf.extendMaxMinBox(lo);
  leaf.extendMaxMinBox(hi);
}

template <class W>
void bbtree<W>::split(unsigned leafSize) {
  if (leafSize == 0) leafSize = 1;
  std::vector<std::int32_t> stack;
  stack.reserve(1024);
  stack.push_back(0);
  while (!stack.empty()) {
    const std::int32_t id = stack.back();
    stack.pop_back();
    bbnode* N = &nodes[id];
    const std::int64_t count = std::int64_t(N->last) - N->first + 1;
    if (count <= std::int64_t(leafSize)) {
      growLeaf(*N);
      continue;
    }
    const float ex = std::fabs(N->max[0] - N->min[0]);
    const float ey = std::fabs(N->max[1] - N->min[1]);
    const float ez = std::fabs(N->max[2] - N->min[2]);
    const int axis = (ey > ez ? ey : ez) <= ex ? 0 : (ey < ez ? 2 : 1);
    const float extent = axis == 0 ? ex : (axis == 1 ? ey : ez);
    const float h = extent * 0.5f;
    const float leftMax = N->max[axis] - h;
    const float rightMin = N->min[axis] + h;

    // Partition the run: keys <= s to the front. NaN compares false, so it
    // goes to the back.
    const float s = leftMax;
    std::int32_t i = N->first, j = N->last + 1;
    for (;;) {
      while (i < j && elem->key(indices[i])[axis] <= s) ++i;
      if (i == j) break;
      do --j;
      while (i < j && !(elem->key(indices[j])[axis] <= s));
      if (i == j) break;
      std::swap(indices[i], indices[j]);
      ++i;
    }
    const std::int32_t A = i;
    const bool leftEmpty = A == N->first, rightEmpty = A == N->last + 1;
    if (leftEmpty || rightEmpty) {
      // Everything on one side: halving must still make progress.
      const float childExtent = rightEmpty ? std::fabs(leftMax - N->min[axis]) : std::fabs(N->max[axis] - rightMin);
      if (!(childExtent < extent) || runIsInseparable(*N)) {
        growLeaf(*N);
        continue;
      }
    }
    const std::int32_t first = N->first, last = N->last;
    const std::uint16_t depth = std::uint16_t(N->depth + 1);
    N->first = N->last = -1;
    std::int32_t L = -1, R = -1;
    if (!leftEmpty) {
      L = std::int32_t(nodes.size());
      bbnode c;
      std::copy(nodes[id].min, nodes[id].min + 3, c.min);
      std::copy(nodes[id].max, nodes[id].max + 3, c.max);
      c.max[axis] = leftMax;
      c.parent = id;
      c.first = first;
      c.last = A - 1;
      c.depth = depth;
      nodes.push_back(c);
      nodes[id].left = L;
    }
    if (!rightEmpty) {
      R = std::int32_t(nodes.size());
      bbnode c;
      std::copy(nodes[id].min, nodes[id].min + 3, c.min);
      std::copy(nodes[id].max, nodes[id].max + 3, c.max);
      c.min[axis] = rightMin;
      c.parent = id;
      c.first = A;
      c.last = last;
      c.depth = depth;
      nodes.push_back(c);
      nodes[id].right = R;
    }
    // Left pushed first: the right subtree is split first.
    if (L != -1) stack.push_back(L);
    if (R != -1) stack.push_back(R);
  }
  refit();
}

template <class W>
void bbtree<W>::refit() {
  // Children follow their parents in the table, so one backward pass sees
  // every child before its parent.
  for (std::size_t i = nodes.size(); i-- > 1;) {
    const bbnode& c = nodes[i];
    bbnode& p = nodes[c.parent];
    p.extendMaxMinBox(c.min);
    p.extendMaxMinBox(c.max);
  }
}

// ---------------------------------------------------------------- traversal

template <class W>
template <class NodeTest, class LeafFn>
void bbtree<W>::traverse(NodeTest&& test, LeafFn&& leaf, bool markVisits) {
  if (nodes.empty() || !test(nodes[0])) return;
  DETAIL::traversalStack<std::int32_t> stack;
  stack.push(0);
  while (!stack.empty()) {
    const std::int32_t id = stack.pop();
    bbnode& n = nodes[id];
    if (markVisits) n.visitFlags |= 1u;
    if (n.isLeaf()) {
      leaf(unsigned(id));
      continue;
    }
    // Both children are tested before either is entered.
    const bool l = n.left != -1 && test(nodes[n.left]);
    const bool r = n.right != -1 && test(nodes[n.right]);
    if (r) stack.push(n.right);
    if (l) stack.push(n.left);
  }
}

template <class W>
template <class ElementDistance>
void bbtree<W>::nearest(const point3<float>& p, float maxDistance, ElementDistance&& element) {
  if (nodes.empty() || p.x != p.x || p.y != p.y || p.z != p.z) return;
  // Box distances and element distances are rounded differently; a box is
  // skipped only when it is farther than the best by more than the rounding
  // of coordinates of this size can explain.
  float scale = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
  for (int k = 0; k < 3; ++k) scale += std::fabs(nodes[0].min[k]) + std::fabs(nodes[0].max[k]);
  const float slack = 16.0f * mathBase<float>::EPSILON() * scale;
  auto boxDistance2 = [&](const bbnode& n) {
    float d2 = 0;
    for (int k = 0; k < 3; ++k) {
      const float d = p[k] < n.min[k] ? n.min[k] - p[k] : (p[k] > n.max[k] ? p[k] - n.max[k] : 0.0f);
      d2 += d * d;
    }
    return d2;
  };
  float best = maxDistance;
  auto farther = [&](float d2) {
    const float bound = best + slack;
    return d2 > bound * bound;
  };
  struct entry {
    std::int32_t id;
    float d2;
  };
  DETAIL::traversalStack<entry> stack;
  stack.push({0, boxDistance2(nodes[0])});
  while (!stack.empty()) {
    const entry e = stack.pop();
    if (farther(e.d2)) continue;
    bbnode& n = nodes[e.id];
    n.visitFlags |= 1u;
    if (n.isLeaf()) {
      for (std::int32_t i = n.first; i <= n.last; ++i) {
        const float d = element(indices[i], best);
        if (d < best) best = d;
      }
      continue;
    }
    entry l{n.left, 0}, r{n.right, 0};
    if (l.id != -1) l.d2 = boxDistance2(nodes[l.id]);
    if (r.id != -1) r.d2 = boxDistance2(nodes[r.id]);
    // The nearer child is entered first; ties go left.
    if (l.id != -1 && r.id != -1 && r.d2 < l.d2) std::swap(l, r);
    if (r.id != -1 && !farther(r.d2)) stack.push(r);
    if (l.id != -1 && !farther(l.d2)) stack.push(l);
  }
}

// ---------------------------------------------------------------- collectors

template <class W>
void bbtree<W>::collectLeavesOnRay(const point3<float>& o, const point3<float>& d, std::vector<unsigned>& leaves) {
  collect(rayTest(o, d, 0.0f), leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesOnThickRay(const point3<float>& o, const point3<float>& d, float t,
                                        std::vector<unsigned>& leaves) {
  collect(rayTest(o, d, t), leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesInSphere(const point3<float>& c, float r, std::vector<unsigned>& leaves) {
  collect(sphereTest{c, r * r}, leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesAtPoint(const point3<float>& p, std::vector<unsigned>& leaves) {
  collect(pointTest{p}, leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesOnPlane(const point3<float>& n, float h, std::vector<unsigned>& leaves) {
  collect(planeTest{n, h}, leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesInBox(const axisAlignedBox3<float>& b, std::vector<unsigned>& leaves) {
  collect(boxTest{b.minimum, b.maximum}, leaves, true);
}
template <class W>
unsigned bbtree<W>::countLeavesOnRay(const point3<float>& o, const point3<float>& d) {
  return count(rayTest(o, d, 0.0f), false);
}
template <class W>
unsigned bbtree<W>::countLeavesOnThickRay(const point3<float>& o, const point3<float>& d, float t) {
  return count(rayTest(o, d, t), false);
}
template <class W>
unsigned bbtree<W>::countLeavesInSphere(const point3<float>& c, float r) {
  return count(sphereTest{c, r * r}, true);
}
template <class W>
unsigned bbtree<W>::countLeavesInBox(const axisAlignedBox3<float>& b) {
  return count(boxTest{b.minimum, b.maximum}, true);
}

template <class W>
void bbtree<W>::collectLeavesInScreenRect(const screenRect& r, const screenProjection& p,
                                          std::vector<unsigned>& leaves) {
  collect(screenTest(p, r.x0, r.x1, r.y0, r.y1), leaves, true);
}
template <class W>
void bbtree<W>::collectLeavesInScreenCircle(const screenCircle& c, const screenProjection& p,
                                            std::vector<unsigned>& leaves) {
  collect(screenTest(p, c.cx - c.r, c.cx + c.r, c.cy - c.r, c.cy + c.r), leaves, true);
}
template <class W>
unsigned bbtree<W>::countLeavesInScreenRect(const screenRect& r, const screenProjection& p) {
  return count(screenTest(p, r.x0, r.x1, r.y0, r.y1), false);
}
template <class W>
unsigned bbtree<W>::countLeavesInScreenCircle(const screenCircle& c, const screenProjection& p) {
  return count(screenTest(p, c.cx - c.r, c.cx + c.r, c.cy - c.r, c.cy + c.r), true);
}

template <class W>
unsigned bbtree<W>::getLeaves(std::vector<unsigned>& leaves) const {
  if (nodes.empty()) return 0;
  unsigned added = 0;
  DETAIL::traversalStack<std::int32_t> stack;
  stack.push(0);
  while (!stack.empty()) {
    const std::int32_t id = stack.pop();
    const bbnode& n = nodes[id];
    if (n.isLeaf()) {
      leaves.push_back(unsigned(id));
      ++added;
    }
    if (n.right != -1) stack.push(n.right);
    if (n.left != -1) stack.push(n.left);
  }
  return added;
}

}  // namespace VYR::MATH::SPATIAL
