// Rays, lines and segments against boxes and spheres, 2D lines and segments
// against circles, and bounding-volume overlap; part of intersection.cpp,
// which instantiates them.
//
// The slab test is that of Williams, Barrus, Morley and Shirley ("An
// Efficient and Robust Ray-Box Intersection Algorithm", 2005), with the
// inverse direction and its signs computed once per ray. The oriented-box
// tests and the box-box test are separating-axis tests (Gottschalk, Lin and
// Manocha, "OBBTree", 1996; Eberly, Geometric Tools).

namespace VYR::MATH {

namespace {

// A zero direction component: its infinite (float) or undefined (int)
// inverse must not reach the slab arithmetic.
template <class T> inline bool parallelAxis(T direction, T inverse)
{
    if constexpr (std::is_same_v<T, int>)
        return direction == 0;
    else
        return direction == T(0) || !(mathBase<T>::fAbs(inverse) <= mathBase<T>::MAX_T());
}

template <class T> inline void inverseAndSigns(const point3<T>& direction, point3<T>& inverse, unsigned char sign[3])
{
    for (int k = 0; k < 3; ++k) {
        if constexpr (std::is_same_v<T, int>)
            inverse[k] = direction[k] != 0 ? 1 / direction[k] : 0;
        else
            inverse[k] = T(1) / direction[k];
        sign[k] = inverse[k] < T(0) ? 1 : 0;
    }
}

// o + u·t. In the int instance an unlimited interval (t = MAX_T, from a
// zero direction or a flat box) would overflow: the sum saturates instead.
template <class T> inline point3<T> pointAlong(const point3<T>& o, const point3<T>& u, T t)
{
    if constexpr (std::is_same_v<T, int>) {
        point3<int> out;
        for (int k = 0; k < 3; ++k) {
            const long long v = static_cast<long long>(o[k]) + static_cast<long long>(u[k]) * t;
            out[k] = static_cast<int>(
                std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        }
        return out;
    } else {
        return o + u * t;
    }
}

} // namespace

// ------------------------------------------------------------ boxes

template <class T>
bool intersection<T>::ray3AxisAlignedBox3(const point3<T>& center, const point3<T>& half, const ray3<T>& ray,
    const point3<T>& invDirection, const unsigned char sign[3], T& t)
{
    const point3<T> bounds[2] = {center - half, center + half};
    const point3<T>& o = ray.origin;
    // The parameter interval of slab k; a parallel slab either holds the
    // origin (no limit) or rules the box out.
    auto slab = [&](int k, T& near, T& far) {
        if (parallelAxis(ray.direction[k], invDirection[k])) {
            if (o[k] < bounds[0][k] || o[k] > bounds[1][k])
                return false;
            near = std::numeric_limits<T>::lowest();
            far = std::numeric_limits<T>::max();
            return true;
        }
        near = (bounds[sign[k]][k] - o[k]) * invDirection[k];
        far = (bounds[1 - sign[k]][k] - o[k]) * invDirection[k];
        return true;
    };
    T tmin, tmax, tymin, tymax, tzmin, tzmax;
    if (!slab(0, tmin, tmax) || !slab(1, tymin, tymax))
        return false;
    if (tymax < tmin || tmax < tymin)
        return false;
    if (tymin > tmin)
        tmin = tymin;
    if (tymax < tmax)
        tmax = tymax;
    if (!slab(2, tzmin, tzmax))
        return false;
    if (tzmax < tmin || tmax < tzmin)
        return false;
    if (tzmin > tmin)
        tmin = tzmin;
    t = tmin >= T(0) ? tmin : T(0);
    return true;
}

template <class T>
bool intersection<T>::ray3AxisAlignedBox3(const ray3<T>& ray, const axisAlignedBox3<T>& box, const T& margin, T& t)
{
    point3<T> inverse;
    unsigned char sign[3];
    inverseAndSigns(ray.direction, inverse, sign);
    const point3<T> half = (box.maximum - box.minimum) * T(0.5) + margin;
    return ray3AxisAlignedBox3(box.getCenter(), half, ray, inverse, sign, t);
}

template <class T> bool intersection<T>::ray3AxisAlignedBox3(const ray3<T>& ray, const axisAlignedBox3<T>& box, T& t)
{
    point3<T> inverse;
    unsigned char sign[3];
    inverseAndSigns(ray.direction, inverse, sign);
    const point3<T> half = (box.maximum - box.minimum) * T(0.5);
    return ray3AxisAlignedBox3(box.getCenter(), half, ray, inverse, sign, t);
}

template <class T> bool intersection<T>::ray3AxisAlignedBox3(const ray3<T>& ray, const axisAlignedBox3<T>& box)
{
    T t;
    return ray3AxisAlignedBox3(ray, box, t);
}

template <class T>
char intersection<T>::ray3OrientedBox3(const ray3<T>& ray, const orientedBox3<T>& box, T& tNear, T& tFar)
{
    const T epsilon = mathBase<T>::EPSILON();
    T nearest = mathBase<T>::MIN_T();
    T farthest = mathBase<T>::MAX_T();
    const point3<T> toCenter = box.center - ray.origin;
    for (int k = 0; k < 3; ++k) {
        const T f = box.axes[k].dot(ray.direction);
        const T g = box.axes[k].dot(toCenter);
        const T h = box.extents[k];
        if (mathBase<T>::fAbs(f) < epsilon || f == T(0)) {
            if (g < -h || g > h)
                return 0;
            // Inside a parallel slab: its bounds lie at ±infinity (a tiny f gives
            // huge values of opposite signs, an exact 0 is skipped).
            if (f == T(0))
                continue;
        }
        T t1 = (g - h) / f;
        T t2 = (g + h) / f;
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > nearest)
            nearest = t1;
        if (t2 < farthest)
            farthest = t2;
        if (farthest < nearest || farthest < T(0))
            return 0;
    }
    tNear = nearest;
    tFar = farthest;
    return 2;
}

template <class T>
char intersection<T>::ray3OrientedBox3(
    const ray3<T>& ray, const orientedBox3<T>& box, point3<T>& nearPoint, point3<T>& farPoint)
{
    T tNear, tFar;
    const char code = ray3OrientedBox3(ray, box, tNear, tFar);
    if (code == 0)
        return 0;
    point3<T> unit = ray.direction;
    unit.normalize();
    nearPoint = pointAlong(ray.origin, unit, tNear);
    farPoint = pointAlong(ray.origin, unit, tFar);
    return code;
}

template <class T> bool intersection<T>::ray3OrientedBox3(const ray3<T>& ray, const orientedBox3<T>& box)
{
    const point3<T> delta = ray.origin - box.center;
    const point3<T>& h = box.extents;
    T w[3], absW[3], absS[3];
    for (int k = 0; k < 3; ++k) {
        w[k] = ray.direction.dot(box.axes[k]);
        absW[k] = mathBase<T>::fAbs(w[k]);
        const T s = delta.dot(box.axes[k]);
        absS[k] = mathBase<T>::fAbs(s);
        if (absS[k] > h[k] && s * w[k] >= T(0))
            return false;
    }
    // For a ray along axis k both sides of the cross-axis test on k are
    // rounding noise (exactly, a_k·(dir × δ) = 0 and so are the w's across
    // k), and the noise on the left, a few ulps of |dir|·|δ|, may exceed
    // that on the right: the test would then separate a ray that runs
    // straight through the box. The right sides are padded by that rounding
    // bound (|dir|·|δ| is at most the product of the sums of magnitudes in
    // the box's frame), far below any real separation. Integers round
    // nothing.
    T noise = T(0);
    if constexpr (!std::is_same_v<T, int>)
        noise = T(4) * mathBase<T>::EPSILON() * (absW[0] + absW[1] + absW[2]) * (absS[0] + absS[1] + absS[2]);
    const point3<T> x = ray.direction.cross(delta);
    if (mathBase<T>::fAbs(box.axes[0].dot(x)) > h[1] * absW[2] + h[2] * absW[1] + noise)
        return false;
    if (mathBase<T>::fAbs(box.axes[1].dot(x)) > h[0] * absW[2] + h[2] * absW[0] + noise)
        return false;
    if (mathBase<T>::fAbs(box.axes[2].dot(x)) > h[0] * absW[1] + h[1] * absW[0] + noise)
        return false;
    return true;
}

// ------------------------------------------------------------ spheres

namespace {

template <class T, class L> bool linearSphere(const sphere3<T>& sphere, const L& line, point3<T>& p, point3<T>& q)
{
    const point3<T>& dir = line.direction;
    const point3<T> d = line.origin - sphere.center;
    const T a = dir.dot(dir);
    // A zero direction has no crossings to report.
    if (a == T(0))
        return false;
    const T b = d.dot(dir);
    const T r = sphere.radius;
    // b² − a·(|d|² − r²), expanded so that the large terms cancel exactly.
    const T disc = T(2) * (d.y * dir.y) * (d.z * dir.z) + T(2) * (d.x * dir.x) * (d.y * dir.y)
        + T(2) * (d.x * dir.x) * (d.z * dir.z) + r * r * a - dir.x * dir.x * (d.y * d.y + d.z * d.z)
        - dir.y * dir.y * (d.x * d.x + d.z * d.z) - dir.z * dir.z * (d.x * d.x + d.y * d.y);
    if (disc < T(0))
        return false;
    const T s = mathBase<T>::sqrt(disc);
    p = line.origin + dir * ((s - b) / a);
    q = line.origin + dir * ((-b - s) / a);
    return true;
}

} // namespace

template <class T>
bool intersection<T>::line3Sphere3(const sphere3<T>& sphere, const line3<T>& line, point3<T>& p, point3<T>& q)
{
    return linearSphere(sphere, line, p, q);
}

template <class T>
bool intersection<T>::ray3Sphere3(const sphere3<T>& sphere, const ray3<T>& ray, point3<T>& p, point3<T>& q)
{
    return linearSphere(sphere, ray, p, q);
}

template <class T> bool intersection<T>::ray3Sphere3(const ray3<T>& ray, const sphere3<T>& sphere)
{
    const point3<T> d = ray.origin - sphere.center;
    const T k = d.dot(d) - sphere.radius * sphere.radius;
    if (k <= T(0))
        return true;
    const T b = d.dot(ray.direction);
    return b < T(0) && k <= b * b;
}

template <class T> bool intersection<T>::segment3Sphere3(const segment3<T>& seg, const sphere3<T>& sphere)
{
    const point3<T> d = seg.origin - sphere.center;
    const T a0 = d.dot(d) - sphere.radius * sphere.radius;
    const T a1 = seg.direction.dot(d);
    if (a1 * a1 - a0 < T(0))
        return false;
    const T e = seg.extent;
    // |d + t·dir|² − r² at the ends t = −e and t = +e.
    const T qm = e * e + a0 - T(2) * a1 * e;
    const T qp = e * e + a0 + T(2) * a1 * e;
    if (qm * qp <= T(0))
        return true;
    return qm > T(0) && mathBase<T>::fAbs(a1) < e;
}

// ------------------------------------------------------------ circles

template <class T>
bool intersection<T>::line2Circle2(
    const point2<T>& origin, const point2<T>& direction, const point2<T>& center, T radius, int& count, T t[2])
{
    const point2<T> delta = origin - center;
    const T b = direction.dot(delta);
    const T disc = b * b - (delta.dot(delta) - radius * radius);
    if (disc > T(0)) {
        count = 2;
        const T s = mathBase<T>::sqrt(disc);
        t[0] = -b - s;
        t[1] = -b + s;
    } else if (disc < T(0)) {
        count = 0;
    } else {
        count = 1;
        t[0] = -b;
    }
    return count != 0;
}

template <class T>
bool intersection<T>::segment2Circle2(
    const point2<T>& p0, const point2<T>& p1, const point2<T>& center, const T& radius, int& count, point2<T> points[2])
{
    point2<T> dir = p1 - p0;
    // Half the length; the int instance truncates it (T(0.5) would be 0
    // there, and every segment would shrink to its first end).
    T e;
    if constexpr (std::is_same_v<T, int>)
        e = dir.length() / 2;
    else
        e = dir.length() * T(0.5);
    dir.normalize();
    const point2<T> mid = p0 + dir * e;
    T t[2];
    if (!line2Circle2(mid, dir, center, radius, count, t))
        return false;
    if (count == 1) {
        if (mathBase<T>::fAbs(t[0]) > e)
            count = 0;
    } else if (t[1] < -e || t[0] > e) {
        count = 0;
    } else if (t[1] <= e) {
        if (t[0] < -e) {
            count = 1;
            t[0] = t[1];
        }
    } else {
        // The upper crossing lies beyond p1: the lower one counts if on the
        // segment; otherwise the segment lies inside the circle.
        count = t[0] >= -e ? 1 : 0;
    }
    for (int i = 0; i < count; ++i)
        points[i] = mid + dir * t[i];
    return count != 0;
}

// ------------------------------------------------------------ volumes

template <class T> bool intersection<T>::plane3axisAlignedBox3(const plane3<T>& plane, const axisAlignedBox3<T>& box)
{
    const point3<T>& lo = box.minimum;
    const point3<T>& hi = box.maximum;
    const point3<T> diagonals[4][2] = {
        {lo, hi},
        {{hi.x, lo.y, lo.z}, {lo.x, hi.y, hi.z}},
        {{lo.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}},
        {{hi.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}},
    };
    point3<T> hit;
    for (const auto& diagonal : diagonals)
        if (plane3Segment3(plane, diagonal[0], diagonal[1], hit))
            return true;
    return false;
}

template <class T> bool intersection<T>::orientedBox3OrientedBox3(const orientedBox3<T>& a, const orientedBox3<T>& b)
{
    const point3<T>& ha = a.extents;
    const point3<T>& hb = b.extents;
    T r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = a.axes[i].dot(b.axes[j]);
            absR[i][j] = mathBase<T>::fAbs(r[i][j]);
        }
    const point3<T> t = b.center - a.center;
    const T ta[3] = {t.dot(a.axes[0]), t.dot(a.axes[1]), t.dot(a.axes[2])};

    // A's axes.
    for (int i = 0; i < 3; ++i)
        if (mathBase<T>::fAbs(ta[i]) > ha[i] + hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2])
            return false;
    // B's axes.
    for (int j = 0; j < 3; ++j) {
        const T projection = ta[0] * r[0][j] + ta[1] * r[1][j] + ta[2] * r[2][j];
        if (mathBase<T>::fAbs(projection) > ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j] + hb[j])
            return false;
    }
    // The cross products A_i × B_j.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const T projection = ta[i2] * r[i1][j] - ta[i1] * r[i2][j];
            const T radius = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j] + hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            if (mathBase<T>::fAbs(projection) > radius)
                return false;
        }
    }
    return true;
}

template <class T> bool intersection<T>::orientedBox3Sphere3(const orientedBox3<T>& box, const sphere3<T>& sphere)
{
    const point3<T> delta = sphere.center - box.center;
    int outside = 0;
    T excess = 0, squaredExcess = 0;
    for (int k = 0; k < 3; ++k) {
        const T x = mathBase<T>::fAbs(delta.dot(box.axes[k]));
        if (x > box.extents[k]) {
            ++outside;
            excess = x - box.extents[k];
            squaredExcess += excess * excess;
        }
    }
    if (outside == 0)
        return true;
    if (outside == 1)
        return sphere.radius >= excess;
    return sphere.radius * sphere.radius >= squaredExcess;
}

template <class T>
bool intersection<T>::axisAlignedBox3AxisAlignedBox3(
    const axisAlignedBox3<T>& a, const axisAlignedBox3<T>& b, axisAlignedBox3<T>& overlap)
{
    overlap = a;
    for (int k = 0; k < 3; ++k) {
        if (b.minimum[k] > overlap.minimum[k])
            overlap.minimum[k] = b.minimum[k];
        if (b.maximum[k] < overlap.maximum[k])
            overlap.maximum[k] = b.maximum[k];
    }
    for (int k = 0; k < 3; ++k)
        if (overlap.maximum[k] < overlap.minimum[k]) {
            overlap.setNull();
            return false;
        }
    return true;
}

template <class T>
bool intersection<T>::axisAlignedBox3AxisAlignedBox3(const axisAlignedBox3<T>& a, const axisAlignedBox3<T>& b)
{
    for (int k = 0; k < 3; ++k)
        if (!(b.maximum[k] > a.minimum[k] && b.minimum[k] < a.maximum[k]))
            return false;
    return true;
}

template <class T> bool intersection<T>::axisAlignedBox3Sphere3(const axisAlignedBox3<T>& box, const sphere3<T>& sphere)
{
    T sq = 0;
    for (int k = 0; k < 3; ++k) {
        const T c = sphere.center[k];
        if (c < box.minimum[k])
            sq += (c - box.minimum[k]) * (c - box.minimum[k]);
        else if (c > box.maximum[k])
            sq += (c - box.maximum[k]) * (c - box.maximum[k]);
    }
    return sphere.radius * sphere.radius >= sq;
}

template <class T> bool intersection<T>::sphere3Sphere3(const sphere3<T>& a, const sphere3<T>& b, sphere3<T>& lens)
{
    const T dist = mathBase<T>::sqrt((a.center - b.center).squaredLength());
    const T h = (a.radius + b.radius - dist) * T(0.5);
    if (h < T(0)) {
        lens.setNull();
        return false;
    }
    // Concentric spheres have no line of centres; their lens sits at the centre.
    if (dist == T(0))
        lens.center = a.center;
    else
        lens.center = (a.center * (b.radius - h) + b.center * (a.radius - h)) / dist;
    lens.radius = h;
    return true;
}

template <class T> bool intersection<T>::sphere3Sphere3(const sphere3<T>& a, const sphere3<T>& b)
{
    const T dist = mathBase<T>::sqrt((a.center - b.center).squaredLength());
    return (a.radius + b.radius - dist) * T(0.5) >= T(0);
}

template <class T>
bool intersection<T>::capsule3AxisAlignedBox3(const capsule3<T>& capsule, const axisAlignedBox3<T>& box)
{
    return capsule.radius * capsule.radius >= distance<T>::squaredSegment3AxisAlignedBox3(capsule.segment, box);
}

template <class T>
bool intersection<T>::capsule3Triangle3(
    const capsule3<T>& capsule, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    return distance<T>::segment3Triangle3(capsule.segment, v0, v1, v2) <= capsule.radius;
}

template <class T>
bool intersection<T>::triangle3Sphere3(
    const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, const sphere3<T>& sphere)
{
    return distance<T>::point3Triangle3(sphere.center, v0, v1, v2) <= sphere.radius;
}

} // namespace VYR::MATH
