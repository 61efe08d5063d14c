// Point containment and closest points; part of intersection.cpp, which
// instantiates them.

namespace VYR::MATH {

template <class T>
bool intersection<T>::point3Triangle(
    const point3<T>& p, const point3<T>& a, const point3<T>& b, const point3<T>& c, T tolerance)
{
    point3<T> u1 = p - a, u2 = p - b, u3 = p - c;
    u1.normalize();
    u2.normalize();
    u3.normalize();
    const T sum = mathBase<T>::aCos(u1.dot(u2)) + mathBase<T>::aCos(u3.dot(u2)) + mathBase<T>::aCos(u3.dot(u1));
    return mathBase<T>::fAbs(sum - T(2) * mathBase<T>::PI()) <= tolerance;
}

template <class T> bool intersection<T>::isPoint3InSphere3(const point3<T>& p, const sphere3<T>& sphere)
{
    if (sphere.radius < T(0))
        return false;
    return (p - sphere.center).squaredLength() <= sphere.radius * sphere.radius;
}

template <class T>
bool intersection<T>::isPoint3InCylinder3(const point3<T>& p, const point3<T>& a, const point3<T>& b, T radius)
{
    point3<T> u = b - a;
    u.normalize();
    const T s = u.dot(p - a);
    if (s < T(0))
        return false;
    if (u.dot(p - b) > T(0))
        return false;
    return distance<T>::point3Point3(p - u * s, a) <= radius;
}

template <class T> bool intersection<T>::isPoint3InAxisAlignedBox3(const point3<T>& p, const axisAlignedBox3<T>& box)
{
    return box.contains(p);
}

template <class T> bool intersection<T>::isExPoint3InAxisAlignedBox3(const point3<T>& p, const axisAlignedBox3<T>& box)
{
    const point3<T>& lo = box.minimum;
    const point3<T>& hi = box.maximum;
    return lo.x <= p.x && p.x < hi.x && lo.y <= p.y && p.y < hi.y && lo.z <= p.z && p.z < hi.z;
}

template <class T>
point3<T> intersection<T>::closestPoint3OnLine3(const point3<T>& a, const point3<T>& b, const point3<T>& p)
{
    point3<T> u = b - a;
    const T length = mathBase<T>::sqrt(u.squaredLength());
    u.normalize();
    const T s = u.dot(p - a);
    if (s < T(0))
        return a;
    if (s > length)
        return b;
    return a + u * s;
}

template <class T>
point3<T> intersection<T>::closestPointOnSegment(const point3<T>& a, const point3<T>& b, const point3<T>& p)
{
    point3<T> u = b - a;
    u.normalize();
    const point3<T> foot = line3<T>::closestPointOnNormalizedLine(line3<T>(a, u), p);
    axisAlignedBox3<T> bounds;
    bounds.setNull();
    bounds.add(a);
    bounds.add(b);
    if (bounds.contains(foot))
        return foot;
    return distance<T>::point3Point3(b, p) > distance<T>::point3Point3(a, p) ? a : b;
}

template <class T>
point3<T> intersection<T>::closestPoint3OnTriangle(
    const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2)
{
    const point3<T> candidates[3]
        = {closestPoint3OnLine3(v0, v1, p), closestPoint3OnLine3(v1, v2, p), closestPoint3OnLine3(v2, v0, p)};
    point3<T> best = candidates[0];
    T bestDistance = distance<T>::point3Point3(p, best);
    for (int k = 1; k < 3; ++k) {
        const T d = distance<T>::point3Point3(p, candidates[k]);
        if (bestDistance > d) {
            best = candidates[k];
            bestDistance = d;
        }
    }
    return best;
}

template <class T>
void intersection<T>::triangle3Point3Distance(const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
    const point3<T>& p, T& distanceOut, point3<T>& closest)
{
    const point3<T> normal = (v1 - v0).cross(v2 - v0);
    point3<T> unit = normal;
    unit.normalize();
    // A triangle with collinear vertices has no plane to project onto.
    if (!(unit.x == T(0) && unit.y == T(0) && unit.z == T(0))) {
        const point3<T> foot = p - unit * (unit.dot(p) - unit.dot(v0));
        const point3<T> c01 = (v0 - foot).cross(v1 - foot);
        const point3<T> c12 = (v1 - foot).cross(v2 - foot);
        const point3<T> c20 = (v2 - foot).cross(v0 - foot);
        if (normal.dot(c01) >= T(0) && normal.dot(c12) >= T(0) && normal.dot(c20) >= T(0)) {
            closest = foot;
            distanceOut = distance<T>::point3Point3(foot, p);
            return;
        }
    }
    const point3<T> q[3]
        = {closestPointOnSegment(v0, v1, p), closestPointOnSegment(v1, v2, p), closestPointOnSegment(v2, v0, p)};
    const T d[3]
        = {distance<T>::point3Point3(q[0], p), distance<T>::point3Point3(q[1], p), distance<T>::point3Point3(q[2], p)};
    int k = d[0] > d[1] ? 1 : 0;
    if (d[2] < d[k])
        k = 2;
    closest = q[k];
    distanceOut = d[k];
}

} // namespace VYR::MATH
