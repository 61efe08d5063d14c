// Distances to triangles; part of distance.cpp, which instantiates them.
//
// The point query is Eberly's region classification ("Distance Between Point
// and Triangle in 3D", Geometric Tools): the minimum of the squared distance
// over the plane of the triangle lies at (s, t)/det; the seven regions around
// the triangle decide which edge or vertex clamps it. A triangle whose edge
// vectors are parallel to within a few ulps (equal or collinear vertices, as
// dental scans contain) has no such minimum and is measured by its three
// edges. det and the numerators of (s, t) are taken through the normal
// E0 × E1, and the squared distance between p and the nearest point itself:
// the expanded forms cancel on slivers and for points near a large triangle.
//
// The line query crosses the triangle's plane in a frame (U, V, d) built
// around the line's direction, and otherwise (a line parallel to the plane
// within a few ulps, or a flat triangle) takes the nearest edge.

namespace VYR::MATH {

template <class T>
T distance<T>::squaredPoint3DegenerateTriangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1,
    const point3<T>& v2, point3<T>& weights, point3<T>& closest)
{
    const point3<T>* v[3] = {&v0, &v1, &v2};
    static constexpr int edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    T best = 0;
    for (int k = 0; k < 3; ++k) {
        const int i0 = edges[k][0];
        const int i1 = edges[k][1];
        const point3<T>& a = *v[i0];
        const point3<T> edge = *v[i1] - a;
        const T lengthSquared = edge.dot(edge);
        T t;
        if (lengthSquared > T(0)) {
            t = (p - a).dot(edge);
            if (t <= T(0))
                t = 0;
            else if (t >= lengthSquared)
                t = 1;
            else
                t = t / lengthSquared;
        } else {
            t = T(0.5);
        }
        const point3<T> q = a + edge * t;
        const T sq = (q - p).squaredLength();
        // Ties keep the earlier edge.
        if (k == 0 || sq < best) {
            best = sq;
            closest = q;
            weights[3 - i0 - i1] = 0;
            weights[i1] = t;
            weights[i0] = T(1) - t;
        }
    }
    return best;
}

template <class T>
T distance<T>::squaredPoint3Triangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
    point3<T>& weights, point3<T>& closest0, point3<T>& closest1)
{
    if constexpr (std::is_same_v<T, float>) {
        // In float the region tests of a near-degenerate triangle cancel to
        // rounding noise and can pick the wrong region; the float instance
        // measures in double and rounds the answers back.
        using D = point3<double>;
        auto wide = [](const point3<float>& q) { return D(q.x, q.y, q.z); };
        auto narrow = [](const D& q) { return point3<float>(float(q.x), float(q.y), float(q.z)); };
        D w, c0, c1;
        const double q = distance<double>::squaredPoint3Triangle3(wide(p), wide(v0), wide(v1), wide(v2), w, c0, c1);
        weights = narrow(w);
        closest0 = p;
        closest1 = narrow(c1);
        return float(q);
    }
    const point3<T> e0 = v1 - v0;
    const point3<T> e1 = v2 - v0;
    const point3<T> d = v0 - p;
    const T a00 = e0.dot(e0);
    const T a01 = e0.dot(e1);
    const T a11 = e1.dot(e1);
    const T b0 = d.dot(e0);
    const T b1 = d.dot(e1);
    // det = a00·a11 − a01² and its numerators a01·b1 − a11·b0 and
    // a01·b0 − a00·b1, written through the normal so that they do not cancel
    // on slivers (where the expanded forms leave rounding noise, and the
    // region tests then pick the wrong edge).
    const point3<T> normal = e0.cross(e1);
    const T det = normal.dot(normal);
    T s = e1.cross(d).dot(normal);
    T t = d.cross(e0).dot(normal);
    closest0 = p;
    if (det == T(0))
        return squaredPoint3DegenerateTriangle3(p, v0, v1, v2, weights, closest1);

    // The edge t = 0, from V0 (s = 0) to V1 (s = 1).
    auto edgeS = [&]() {
        t = 0;
        if (b0 >= T(0))
            s = 0;
        else if (-b0 >= a00)
            s = 1;
        else
            s = -b0 / a00;
    };
    // The edge s = 0, from V0 (t = 0) to V2 (t = 1).
    auto edgeT = [&]() {
        s = 0;
        if (b1 >= T(0))
            t = 0;
        else if (-b1 >= a11)
            t = 1;
        else
            t = -b1 / a11;
    };
    // The edge s + t = 1, from V2 (s = 0) to V1 (s = 1), where numer/denom
    // is the s of the nearest point.
    auto edgeST = [&](T numer, T denom) {
        if (numer >= denom)
            s = 1;
        else
            s = numer / denom;
        t = T(1) - s;
    };

    if (s + t <= det) {
        if (s < T(0)) {
            if (t < T(0)) {
                if (b0 < T(0))
                    edgeS();
                else
                    edgeT();
            } else {
                edgeT();
            }
        } else if (t < T(0)) {
            edgeS();
        } else {
            const T invDet = T(1) / det;
            s *= invDet;
            t *= invDet;
        }
    } else if (s < T(0)) {
        const T tmp0 = a01 + b0;
        const T tmp1 = a11 + b1;
        if (tmp1 > tmp0) {
            edgeST(tmp1 - tmp0, a00 - T(2) * a01 + a11);
        } else if (tmp1 <= T(0)) {
            s = 0;
            t = 1;
        } else {
            edgeT();
        }
    } else if (t < T(0)) {
        const T tmp0 = a01 + b1;
        const T tmp1 = a00 + b0;
        if (tmp1 > tmp0) {
            edgeST(tmp1 - tmp0, a00 - T(2) * a01 + a11);
            std::swap(s, t);
        } else if (tmp1 <= T(0)) {
            s = 1;
            t = 0;
        } else {
            edgeS();
        }
    } else {
        const T numer = a11 + b1 - a01 - b0;
        if (numer <= T(0)) {
            s = 0;
            t = 1;
        } else {
            edgeST(numer, a00 - T(2) * a01 + a11);
        }
    }
    weights(T(1) - s - t, s, t);
    closest1 = v0 + e0 * s + e1 * t;
    // Measured between the points: the expanded quadratic cancels to
    // rounding noise for a point near the triangle far from V0.
    return (closest1 - p).squaredLength();
}

template <class T>
T distance<T>::squaredPoint3Triangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    point3<T> w, c0, c1;
    return squaredPoint3Triangle3(p, v0, v1, v2, w, c0, c1);
}

template <class T>
T distance<T>::point3Triangle3(const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    return mathBase<T>::sqrt(squaredPoint3Triangle3(p, v0, v1, v2));
}

template <class T>
T distance<T>::squaredLine3TriangleEdges(const line3<T>& line, const point3<T>& v0, const point3<T>& v1,
    const point3<T>& v2, point3<T>& weights, point3<T>& closestOnLine, point3<T>& closestOnTriangle, T& lineParameter)
{
    const point3<T>* v[3] = {&v0, &v1, &v2};
    static constexpr int edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    T best = 0;
    for (int k = 0; k < 3; ++k) {
        const int i0 = edges[k][0];
        const int i1 = edges[k][1];
        segment3<T> edge;
        edge.origin = (*v[i0] + *v[i1]) * T(0.5);
        edge.direction = *v[i1] - *v[i0];
        edge.extent = T(0.5) * edge.direction.length();
        edge.direction.normalize();
        point3<T> onLine, onEdge;
        T s0, s1;
        const T sq = squaredLine3Segment3(line, edge, onLine, onEdge, s0, s1);
        // Ties keep the earlier edge.
        if (k == 0 || sq < best) {
            best = sq;
            closestOnLine = onLine;
            closestOnTriangle = onEdge;
            lineParameter = s0;
            // A zero-length edge has no parameter range: both ends weigh the same.
            const T ratio = edge.extent != T(0) ? s1 / edge.extent : T(0);
            weights[3 - i0 - i1] = 0;
            weights[i0] = T(0.5) * (T(1) - ratio);
            weights[i1] = T(1) - weights[i0];
        }
    }
    return best;
}

template <class T>
T distance<T>::squaredLine3Triangle3(const line3<T>& line, const point3<T>& v0, const point3<T>& v1,
    const point3<T>& v2, point3<T>& weights, point3<T>& closestOnLine, point3<T>& closestOnTriangle, T& lineParameter)
{
    const point3<T> e0 = v1 - v0;
    const point3<T> e1 = v2 - v0;
    const point3<T>& d = line.direction;
    // The crossing is solved only for a line that leaves the plane by more
    // than a few ulps of angle on a triangle that is more than a few ulps from
    // flat: closer to parallel, its solution is rounding noise and can land
    // inside a triangle that the line misses, and the edges answer exactly.
    const T across = mathBase<T>::fAbs(e0.cross(e1).dot(d));
    bool crosses;
    if constexpr (std::is_integral_v<T>)
        crosses = across > T(0);
    else
        crosses = across * across > T(64) * mathBase<T>::EPSILON() * mathBase<T>::EPSILON() * e0.dot(e0) * e1.dot(e1);
    if (crosses) {
        const point3<T> diff = line.origin - v0;
        point3<T> u, v, w = d;
        point3<T>::generateOrthonormalBasis(u, v, w, true);
        const T uE0 = u.dot(e0), uE1 = u.dot(e1), uDiff = u.dot(diff);
        const T vE0 = v.dot(e0), vE1 = v.dot(e1), vDiff = v.dot(diff);
        const T den = uE0 * vE1 - uE1 * vE0;
        // The projection of a nearly edge-on triangle can still vanish.
        if (den != T(0)) {
            const T invDet = T(1) / den;
            const T b1 = (vE1 * uDiff - uE1 * vDiff) * invDet;
            const T b2 = (uE0 * vDiff - vE0 * uDiff) * invDet;
            const T b0 = T(1) - b1 - b2;
            if (b0 >= T(0) && b1 >= T(0) && b2 >= T(0)) {
                const T t = b1 * d.dot(e0) + b2 * d.dot(e1) - d.dot(diff);
                lineParameter = t;
                weights(b0, b1, b2);
                closestOnLine = line.origin + d * t;
                closestOnTriangle = v0 + e0 * b1 + e1 * b2;
                return 0;
            }
        }
    }
    return squaredLine3TriangleEdges(line, v0, v1, v2, weights, closestOnLine, closestOnTriangle, lineParameter);
}

template <class T>
T distance<T>::squaredLine3Triangle3(
    const line3<T>& line, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    point3<T> w, c0, c1;
    T t;
    return squaredLine3Triangle3(line, v0, v1, v2, w, c0, c1, t);
}

template <class T>
T distance<T>::line3Triangle3(const line3<T>& line, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    return mathBase<T>::sqrt(squaredLine3Triangle3(line, v0, v1, v2));
}

template <class T>
T distance<T>::squaredRay3Triangle3(const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
    point3<T>& weights, point3<T>& closestOnRay, point3<T>& closestOnTriangle, T& rayParameter)
{
    const line3<T> line(ray.origin, ray.direction);
    const T sq = squaredLine3Triangle3(line, v0, v1, v2, weights, closestOnRay, closestOnTriangle, rayParameter);
    if (rayParameter >= T(0))
        return sq;
    point3<T> origin;
    rayParameter = 0;
    closestOnRay = ray.origin;
    return squaredPoint3Triangle3(ray.origin, v0, v1, v2, weights, origin, closestOnTriangle);
}

template <class T>
T distance<T>::squaredRay3Triangle3(const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    point3<T> w, c0, c1;
    T t;
    return squaredRay3Triangle3(ray, v0, v1, v2, w, c0, c1, t);
}

template <class T>
T distance<T>::ray3Triangle3(const ray3<T>& ray, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    return mathBase<T>::sqrt(squaredRay3Triangle3(ray, v0, v1, v2));
}

template <class T>
T distance<T>::squaredSegment3Triangle3(const segment3<T>& seg, const point3<T>& v0, const point3<T>& v1,
    const point3<T>& v2, point3<T>& weights, point3<T>& closestOnSegment, point3<T>& closestOnTriangle,
    T& segmentParameter)
{
    const line3<T> line(seg.origin, seg.direction);
    const T sq
        = squaredLine3Triangle3(line, v0, v1, v2, weights, closestOnSegment, closestOnTriangle, segmentParameter);
    const T e = seg.extent;
    if (segmentParameter >= -e && segmentParameter <= e)
        return sq;
    segmentParameter = segmentParameter > e ? e : -e;
    closestOnSegment = seg.origin + seg.direction * segmentParameter;
    point3<T> end;
    return squaredPoint3Triangle3(closestOnSegment, v0, v1, v2, weights, end, closestOnTriangle);
}

template <class T>
T distance<T>::squaredSegment3Triangle3(
    const segment3<T>& seg, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    point3<T> w, c0, c1;
    T t;
    return squaredSegment3Triangle3(seg, v0, v1, v2, w, c0, c1, t);
}

template <class T>
T distance<T>::segment3Triangle3(const segment3<T>& seg, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    return mathBase<T>::sqrt(squaredSegment3Triangle3(seg, v0, v1, v2));
}

} // namespace VYR::MATH
