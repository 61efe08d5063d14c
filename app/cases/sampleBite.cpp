#include "app/cases/sampleBite.h"

#include "engine/mesh/meshInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

using VYR::MATH::point3;
using VYR::MESH::meshInterface;

namespace sampleBite {

namespace {

struct extent {
    float minX = std::numeric_limits<float>::max(), maxX = -std::numeric_limits<float>::max();
    float minZ = std::numeric_limits<float>::max(), maxZ = -std::numeric_limits<float>::max();
    void add(const point3<float>& p)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
};

extent extentOf(const meshInterface& m)
{
    extent e;
    for (unsigned v = 0; v < m.vn(); ++v)
        e.add(m.vPos(v));
    return e;
}

// The surface heights seen along y on a grid over the x-z plane: per cell
// the highest (top) or the lowest (bottom) point of the mesh above the
// cell's centre, NaN where the mesh does not cover the centre.
class heightField {
public:
    heightField(float x0, float z0, float step, int columns, int rows)
        : x0(x0)
        , z0(z0)
        , step(step)
        , columns(columns)
        , rows(rows)
        , heights(static_cast<size_t>(columns) * static_cast<size_t>(rows), std::numeric_limits<float>::quiet_NaN())
    {
    }

    void addMesh(const meshInterface& m, bool top)
    {
        for (unsigned f = 0; f < m.fn(); ++f)
            addTriangle(m.vPos(f, 0), m.vPos(f, 1), m.vPos(f, 2), top);
    }

    float at(int column, int row) const { return heights[static_cast<size_t>(row) * columns + column]; }

    void clear() { std::fill(heights.begin(), heights.end(), std::numeric_limits<float>::quiet_NaN()); }

    void addTriangle(const point3<float>& a, const point3<float>& b, const point3<float>& c, bool top)
    {
        // Barycentric weights in the x-z plane; a triangle seen edge-on
        // covers no centre.
        const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(area) < 1e-12f)
            return;
        const int c0 = std::max(0, static_cast<int>(std::ceil((std::min({a.x, b.x, c.x}) - x0) / step - 0.5f)));
        const int c1
            = std::min(columns - 1, static_cast<int>(std::floor((std::max({a.x, b.x, c.x}) - x0) / step - 0.5f)));
        const int r0 = std::max(0, static_cast<int>(std::ceil((std::min({a.z, b.z, c.z}) - z0) / step - 0.5f)));
        const int r1 = std::min(rows - 1, static_cast<int>(std::floor((std::max({a.z, b.z, c.z}) - z0) / step - 0.5f)));
        for (int row = r0; row <= r1; ++row) {
            const float z = z0 + (static_cast<float>(row) + 0.5f) * step;
            for (int column = c0; column <= c1; ++column) {
                const float x = x0 + (static_cast<float>(column) + 0.5f) * step;
                const float wb = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / area;
                const float wc = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / area;
                const float wa = 1.0f - wb - wc;
                constexpr float edge = -1e-5f;
                if (wa < edge || wb < edge || wc < edge)
                    continue;
                const float y = wa * a.y + wb * b.y + wc * c.y;
                float& h = heights[static_cast<size_t>(row) * columns + column];
                if (std::isnan(h) || (top ? y > h : y < h))
                    h = y;
            }
        }
    }

private:
    float x0, z0, step;
    int columns, rows;
    std::vector<float> heights;
};

using rotation3 = std::array<double, 9>;

// a b, both row-major, for column vectors: b applies first.
rotation3 multiply(const rotation3& a, const rotation3& b)
{
    rotation3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    return r;
}

// The rotation by angle (radians) about the unit axis (ax, ay, az):
// Rodrigues' formula.
rotation3 rotationAbout(double ax, double ay, double az, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay, t * ax * ay + s * az, t * ay * ay + c,
        t * ay * az - s * ax, t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c};
}

double angleOf(const rotation3& r) { return std::acos(std::clamp((r[0] + r[4] + r[8] - 1) / 2, -1.0, 1.0)); }

point3<float> rotated(const rotation3& r, const point3<float>& p)
{
    return {static_cast<float>(r[0] * p.x + r[1] * p.y + r[2] * p.z),
        static_cast<float>(r[3] * p.x + r[4] * p.y + r[5] * p.z),
        static_cast<float>(r[6] * p.x + r[7] * p.y + r[8] * p.z)};
}

// The area centroid of the mesh's faces: the centre of mass of the surface.
point3<float> surfaceCentroid(const meshInterface& m)
{
    double sx = 0, sy = 0, sz = 0, area = 0;
    for (unsigned f = 0; f < m.fn(); ++f) {
        const point3<float>& a = m.vPos(f, 0);
        const point3<float>& b = m.vPos(f, 1);
        const point3<float>& c = m.vPos(f, 2);
        const double w = (b - a).cross(c - a).length() / 2;
        sx += w * (a.x + b.x + c.x) / 3;
        sy += w * (a.y + b.y + c.y) / 3;
        sz += w * (a.z + b.z + c.z) / 3;
        area += w;
    }
    if (!(area > 0))
        return m.vn() ? m.vPos(0) : point3<float>();
    return {static_cast<float>(sx / area), static_cast<float>(sy / area), static_cast<float>(sz / area)};
}

// A contact seen down the y axis, with its height.
struct planePoint {
    double x = 0, z = 0, y = 0;
};

double crossOf(const planePoint& o, const planePoint& a, const planePoint& b)
{
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// The convex hull in x-z (Andrew's monotone chain), counter-clockwise,
// without collinear points.
std::vector<planePoint> convexHull(std::vector<planePoint> points)
{
    std::sort(points.begin(), points.end(),
        [](const planePoint& a, const planePoint& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    if (points.size() < 3)
        return points;
    std::vector<planePoint> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && crossOf(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && crossOf(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// Where a point lies against a hull: inside, or nearest to the hull's
// vertex `from` (to == from) or to the inside of its edge from-to.
struct hullPlace {
    bool inside = false;
    planePoint nearest;
    size_t from = 0, to = 0;
};

hullPlace placeOnHull(const std::vector<planePoint>& hull, const planePoint& p)
{
    hullPlace place;
    if (hull.size() >= 3) {
        place.inside = true;
        for (size_t i = 0; i < hull.size() && place.inside; ++i)
            place.inside = crossOf(hull[i], hull[(i + 1) % hull.size()], p) > 0;
        if (place.inside)
            return place;
    }
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < hull.size(); ++i) {
        const size_t j = (i + 1) % hull.size();
        const planePoint& a = hull[i];
        const planePoint& b = hull[j];
        const double dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
        const double s = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / l2, 0.0, 1.0) : 0.0;
        const planePoint q{a.x + s * dx, a.z + s * dz, a.y + s * (b.y - a.y)};
        const double d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
        if (d < best) {
            best = d;
            place.nearest = q;
            place.from = s < 1 ? i : j;
            place.to = s > 0 && s < 1 ? j : place.from;
        }
    }
    return place;
}

// A rigid motion for column vectors: p' = r p + t.
struct pose {
    rotation3 r{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> t{0, 0, 0};

    point3<float> operator()(const point3<float>& p) const
    {
        const point3<float> q = rotated(r, p);
        return {static_cast<float>(q.x + t[0]), static_cast<float>(q.y + t[1]), static_cast<float>(q.z + t[2])};
    }
    // This pose followed by the turn by angle about the unit axis through
    // pivot.
    pose turned(const std::array<double, 3>& axis, double angle, const std::array<double, 3>& pivot) const
    {
        const rotation3 turn = rotationAbout(axis[0], axis[1], axis[2], angle);
        pose out;
        out.r = multiply(turn, r);
        const double d[3] = {t[0] - pivot[0], t[1] - pivot[1], t[2] - pivot[2]};
        for (int i = 0; i < 3; ++i)
            out.t[i] = turn[3 * i] * d[0] + turn[3 * i + 1] * d[1] + turn[3 * i + 2] * d[2] + pivot[i];
        return out;
    }
};

// The upper arch moved rigidly over the lower arch's fixed top heights:
// for a pose, the lift that brings it down onto the lower arch and the
// contacts there.
class settling {
public:
    settling(const meshInterface& upper, const meshInterface& lower, float clearance, float step)
        : clearance(clearance)
        , centre(surfaceCentroid(upper))
    {
        const extent l = extentOf(lower);
        x0 = l.minX;
        z0 = l.minZ;
        columns = static_cast<int>(std::ceil((l.maxX - l.minX) / step)) + 1;
        rows = static_cast<int>(std::ceil((l.maxZ - l.minZ) / step)) + 1;
        this->step = step;
        lowerTop = std::make_unique<heightField>(x0, z0, step, columns, rows);
        lowerTop->addMesh(lower, true);
        upperBottom = std::make_unique<heightField>(x0, z0, step, columns, rows);
        positions.resize(upper.vn());
        for (unsigned v = 0; v < upper.vn(); ++v)
            positions[v] = upper.vPos(v);
        corners.resize(static_cast<size_t>(upper.fn()) * 3);
        for (unsigned f = 0; f < upper.fn(); ++f)
            for (unsigned k = 0; k < 3; ++k)
                corners[3 * f + k] = upper.fV(f, k);
        moved.resize(positions.size());
    }

    // The lift (to add to y) that puts the upper arch, moved by the pose,
    // on the lower one; NaN when it is nowhere above it.
    double liftFor(const pose& at)
    {
        for (size_t v = 0; v < positions.size(); ++v)
            moved[v] = at(positions[v]);
        upperBottom->clear();
        for (size_t f = 0; f < corners.size(); f += 3)
            upperBottom->addTriangle(moved[corners[f]], moved[corners[f + 1]], moved[corners[f + 2]], false);
        float rise = -std::numeric_limits<float>::max();
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const float top = lowerTop->at(column, row), bottom = upperBottom->at(column, row);
                if (!std::isnan(top) && !std::isnan(bottom))
                    rise = std::max(rise, top - bottom);
            }
        if (rise == -std::numeric_limits<float>::max())
            return std::numeric_limits<double>::quiet_NaN();
        return static_cast<double>(rise) + clearance;
    }

    // The pose moved down onto the lower arch and the height of the centre
    // of mass there (the largest double when nowhere above it).
    std::pair<pose, double> dropped(const pose& at)
    {
        pose out = at;
        const double lift = liftFor(at);
        if (std::isnan(lift))
            return {out, std::numeric_limits<double>::max()};
        out.t[1] += lift;
        return {out, static_cast<double>(out(centre).y)};
    }

    // After liftFor: the samples within the tolerance of the clearance once
    // lifted by lift, midway between the surfaces.
    std::vector<point3<float>> contacts(double lift) const
    {
        std::vector<point3<float>> found;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const float top = lowerTop->at(column, row), bottom = upperBottom->at(column, row);
                if (std::isnan(top) || std::isnan(bottom))
                    continue;
                const float gap = bottom + static_cast<float>(lift) - top;
                if (gap <= clearance + CONTACT_TOLERANCE)
                    found.push_back({x0 + (static_cast<float>(column) + 0.5f) * step, top + gap / 2,
                        z0 + (static_cast<float>(row) + 0.5f) * step});
            }
        return found;
    }

    const float clearance;
    const point3<float> centre;

private:
    float x0 = 0, z0 = 0, step = 0;
    int columns = 0, rows = 0;
    std::unique_ptr<heightField> lowerTop, upperBottom;
    std::vector<point3<float>> positions, moved;
    std::vector<unsigned> corners;
};

} // namespace

placement findBite(const meshInterface& upper, const meshInterface& lower, float clearance, float step)
{
    placement result;
    if (upper.fn() == 0 || lower.fn() == 0 || !(step > 0.0f))
        return result;
    const extent u = extentOf(upper);
    const extent l = extentOf(lower);
    // Only where both arches lie can one rest on the other.
    const float x0 = std::max(u.minX, l.minX);
    const float x1 = std::min(u.maxX, l.maxX);
    const float z0 = std::max(u.minZ, l.minZ);
    const float z1 = std::min(u.maxZ, l.maxZ);
    if (!(x1 > x0) || !(z1 > z0))
        return result;
    const int columns = static_cast<int>(std::ceil((x1 - x0) / step));
    const int rows = static_cast<int>(std::ceil((z1 - z0) / step));
    heightField lowerTop(x0, z0, step, columns, rows);
    heightField upperBottom(x0, z0, step, columns, rows);
    lowerTop.addMesh(lower, true);
    upperBottom.addMesh(upper, false);

    float rise = -std::numeric_limits<float>::max();
    float contact = 0.0f;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float top = lowerTop.at(column, row);
            const float bottom = upperBottom.at(column, row);
            if (std::isnan(top) || std::isnan(bottom))
                continue;
            if (top - bottom > rise) {
                rise = top - bottom;
                contact = top;
            }
        }
    if (rise == -std::numeric_limits<float>::max())
        return result;
    result.lift = rise + clearance;
    result.contactY = contact + clearance / 2;
    result.found = true;
    return result;
}

VYR::MATH::matrix4<float> rest::motion() const
{
    VYR::MATH::matrix4<float> m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[4 * i + j] = static_cast<float>(rotation[3 * j + i]);
    m.m[12] = translation.x;
    m.m[13] = translation.y;
    m.m[14] = translation.z;
    return m;
}

double rest::tiltDegrees() const { return angleOf(rotation) * 180.0 / std::numbers::pi; }

rest settleBite(const meshInterface& upper, const meshInterface& lower, float clearance, float step)
{
    rest result;
    if (upper.fn() == 0 || lower.fn() == 0 || !(step > 0.0f))
        return result;
    settling s(upper, lower, clearance, step);
    auto [now, height] = s.dropped(pose());
    if (height == std::numeric_limits<double>::max())
        return result;
    result.found = true;
    const double maxTilt = MAX_TILT_DEGREES * std::numbers::pi / 180.0;
    // Each round tips the arch about the point of its contacts' hull nearest
    // the centre of mass; a round that finds no lower rest ends the
    // settling, as does the tilt bound.
    for (int round = 0; round < 100; ++round) {
        s.liftFor(now);
        std::vector<planePoint> points;
        for (const point3<float>& c : s.contacts(0))
            points.push_back({c.x, c.z, c.y});
        const point3<float> centre = now(s.centre);
        if (points.empty())
            break;
        const std::vector<planePoint> hull = convexHull(points);
        const hullPlace place = placeOnHull(hull, {centre.x, centre.z, centre.y});
        if (place.inside) {
            result.held = true;
            break;
        }
        // The pivot: the line through the two contacts of the hull's edge
        // nearest the centre, or the horizontal line through its nearest
        // contact that is square to the way to the centre. Turning about it
        // one way lowers the centre; the drop after it keeps the pivot on
        // the lower arch, so the centre comes down, at first, until another
        // contact catches the arch.
        const planePoint& p0 = hull[place.from];
        const std::array<double, 3> pivot{p0.x, p0.y, p0.z};
        std::array<double, 3> axis{centre.z - place.nearest.z, 0, place.nearest.x - centre.x};
        if (place.to != place.from) {
            const planePoint& p1 = hull[place.to];
            axis = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        }
        const double length = std::hypot(axis[0], axis[1], axis[2]);
        for (double& v : axis)
            v /= length;
        // The centre's y moves at (axis x (centre - pivot)).y per unit turn.
        const double cx = centre.x - pivot[0], cz = centre.z - pivot[2];
        if (axis[2] * cx - axis[0] * cz > 0)
            for (double& v : axis)
                v = -v;
        const auto heightAt = [&](double t) { return s.dropped(now.turned(axis, t, pivot)).second; };
        // The largest turn about this axis within the tilt bound, found by
        // halving (over this range the tilt grows with the turn).
        double allowed = 0, beyond = 2 * maxTilt + angleOf(now.r);
        for (int k = 0; k < 60; ++k) {
            const double middle = (allowed + beyond) / 2;
            (angleOf(now.turned(axis, middle, pivot).r) <= maxTilt ? allowed : beyond) = middle;
        }
        // Bracket the lowest rest by doubling the turn, never past the
        // bound: a < b < c with heightAt(b) below both ends, unless the arch
        // still comes down at the bound.
        double a = 0, b = 0, hb = height;
        double c = std::min(1e-4, allowed), hc = heightAt(c);
        bool bounded = false;
        while (hc < hb) {
            if (c >= allowed) {
                bounded = true;
                break;
            }
            a = b;
            b = c;
            hb = hc;
            c = std::min(2 * c, allowed);
            hc = heightAt(c);
        }
        double t = c, ht = hc;
        if (!bounded) {
            // Not even the smallest turn lowers it: at rest as it is.
            if (b == 0)
                break;
            // Golden-section search of [a, c] to about a hundred-thousandth
            // of a degree.
            const double ratio = (std::sqrt(5.0) - 1) / 2;
            double x1 = c - ratio * (c - a), x2 = a + ratio * (c - a);
            double h1 = heightAt(x1), h2 = heightAt(x2);
            while (c - a > 2e-7) {
                if (h1 < h2) {
                    c = x2;
                    x2 = x1;
                    h2 = h1;
                    x1 = c - ratio * (c - a);
                    h1 = heightAt(x1);
                } else {
                    a = x1;
                    x1 = x2;
                    h1 = h2;
                    x2 = a + ratio * (c - a);
                    h2 = heightAt(x2);
                }
            }
            t = h1 < h2 ? x1 : x2;
            ht = std::min(h1, h2);
            if (hb < ht) {
                t = b;
                ht = hb;
            }
        }
        if (!(ht < height - 1e-6))
            break;
        std::tie(now, height) = s.dropped(now.turned(axis, t, pivot));
        // The bound reached: the arch rests there, not held.
        if (bounded)
            break;
    }
    s.liftFor(now);
    result.rotation = now.r;
    result.translation = {static_cast<float>(now.t[0]), static_cast<float>(now.t[1]), static_cast<float>(now.t[2])};
    result.centre = now(s.centre);
    result.contacts = s.contacts(0);
    double sum = 0;
    for (const point3<float>& c : result.contacts)
        sum += c.y;
    result.contactY
        = result.contacts.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(result.contacts.size()));
    return result;
}

point3<float> localOrigin(const meshInterface& upper, const meshInterface& lower, float contactY)
{
    extent e = extentOf(upper);
    const extent l = extentOf(lower);
    e.minX = std::min(e.minX, l.minX);
    e.maxX = std::max(e.maxX, l.maxX);
    e.minZ = std::min(e.minZ, l.minZ);
    e.maxZ = std::max(e.maxZ, l.maxZ);
    return {(e.minX + e.maxX) / 2, contactY, (e.minZ + e.maxZ) / 2};
}

} // namespace sampleBite
