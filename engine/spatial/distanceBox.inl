// Distances to boxes; part of distance.cpp, which instantiates them.
//
// The line-box query is Eberly's ("Distance Between a Line and a Box",
// Geometric Tools, DistLine3Box3): in the box frame the direction is
// reflected into the positive octant, and the number of its zero components
// picks the case. With three non-zero components the line leaves the box
// region through one of the faces x = e0, y = e1 or z = e2 (`Face`), and the
// nearest box feature is that face, one of its edges or its corner.

namespace VYR::MATH {

namespace {

// Clamps local coordinate i into [-e_i, e_i] and adds the squared excess.
template <class T> inline void clampAxis(int i, point3<T>& pnt, const point3<T>& extents, T& sq)
{
    if (pnt[i] < -extents[i]) {
        const T delta = pnt[i] + extents[i];
        sq += delta * delta;
        pnt[i] = -extents[i];
    } else if (pnt[i] > extents[i]) {
        const T delta = pnt[i] - extents[i];
        sq += delta * delta;
        pnt[i] = extents[i];
    }
}

// The box of an axis-aligned box with the coordinate axes; a flat box keeps
// its axis with extent 0, so offsets along that axis still count.
template <class T> orientedBox3<T> coordinateBox(const axisAlignedBox3<T>& box)
{
    return orientedBox3<T>((box.minimum + box.maximum) * T(0.5), (box.maximum - box.minimum) * T(0.5),
        point3<T>(1, 0, 0), point3<T>(0, 1, 0), point3<T>(0, 0, 1));
}

} // namespace

template <class T>
T distance<T>::squaredPoint3OrientedBox3(
    const point3<T>& p, const orientedBox3<T>& box, point3<T>& closest0, point3<T>& closest1)
{
    const point3<T> diff = p - box.center;
    point3<T> local(box.axes[0].dot(diff), box.axes[1].dot(diff), box.axes[2].dot(diff));
    T sq = 0;
    for (int i = 0; i < 3; ++i)
        clampAxis(i, local, box.extents, sq);
    closest0 = p;
    closest1 = box.center + box.axes[0] * local.x + box.axes[1] * local.y + box.axes[2] * local.z;
    return sq;
}

template <class T> T distance<T>::squaredPoint3OrientedBox3(const point3<T>& p, const orientedBox3<T>& box)
{
    point3<T> c0, c1;
    return squaredPoint3OrientedBox3(p, box, c0, c1);
}

template <class T> T distance<T>::point3OrientedBox3(const point3<T>& p, const orientedBox3<T>& box)
{
    return mathBase<T>::sqrt(squaredPoint3OrientedBox3(p, box));
}

template <class T> void distance<T>::Case000(point3<T>& pnt, const point3<T>& extents, T& sq)
{
    for (int i = 0; i < 3; ++i)
        clampAxis(i, pnt, extents, sq);
}

template <class T>
void distance<T>::Case00(
    int i0, int i1, int i2, point3<T>& pnt, const point3<T>& dir, const point3<T>& extents, T& sq, T& parameter)
{
    parameter = (extents[i0] - pnt[i0]) / dir[i0];
    pnt[i0] = extents[i0];
    clampAxis(i1, pnt, extents, sq);
    clampAxis(i2, pnt, extents, sq);
}

template <class T>
void distance<T>::Case0(
    int i0, int i1, int i2, point3<T>& pnt, const point3<T>& dir, const point3<T>& extents, T& sq, T& parameter)
{
    const T pmE0 = pnt[i0] - extents[i0];
    const T pmE1 = pnt[i1] - extents[i1];
    const T prod0 = dir[i1] * pmE0;
    const T prod1 = dir[i0] * pmE1;
    if (prod0 >= prod1) {
        // The line meets the plane of the face pnt_i0 = e_i0.
        pnt[i0] = extents[i0];
        const T ppE1 = pnt[i1] + extents[i1];
        const T delta = prod0 - dir[i0] * ppE1;
        if (delta >= T(0)) {
            const T invLSqr = T(1) / (dir[i0] * dir[i0] + dir[i1] * dir[i1]);
            sq += delta * delta * invLSqr;
            pnt[i1] = -extents[i1];
            parameter = -(dir[i0] * pmE0 + dir[i1] * ppE1) * invLSqr;
        } else {
            const T inv = T(1) / dir[i0];
            pnt[i1] -= prod0 * inv;
            parameter = -pmE0 * inv;
        }
    } else {
        // The face pnt_i1 = e_i1.
        pnt[i1] = extents[i1];
        const T ppE0 = pnt[i0] + extents[i0];
        const T delta = prod1 - dir[i1] * ppE0;
        if (delta >= T(0)) {
            const T invLSqr = T(1) / (dir[i0] * dir[i0] + dir[i1] * dir[i1]);
            sq += delta * delta * invLSqr;
            pnt[i0] = -extents[i0];
            parameter = -(dir[i0] * ppE0 + dir[i1] * pmE1) * invLSqr;
        } else {
            const T inv = T(1) / dir[i1];
            pnt[i0] -= prod1 * inv;
            parameter = -pmE1 * inv;
        }
    }
    clampAxis(i2, pnt, extents, sq);
}

template <class T>
void distance<T>::Face(int i0, int i1, int i2, point3<T>& pnt, const point3<T>& dir, const point3<T>& PmE,
    const point3<T>& extents, T& sq, T& parameter)
{
    point3<T> PpE;
    PpE[i1] = pnt[i1] + extents[i1];
    PpE[i2] = pnt[i2] + extents[i2];

    // The line's nearest approach to the edge of the face along axis k, where
    // the other in-face axis m sits at -e_m. Returns false, changing nothing,
    // when `onlyIfAhead` and the edge's foot lies before the edge (tmp < 0).
    auto edge = [&](int k, int m, bool onlyIfAhead) -> bool {
        T lSqr = dir[i0] * dir[i0] + dir[m] * dir[m];
        T tmp = lSqr * PpE[k] - dir[k] * (dir[i0] * PmE[i0] + dir[m] * PpE[m]);
        if (onlyIfAhead && tmp < T(0))
            return false;
        // Terms in axis order i0, i1, i2, whichever of k and m is which.
        auto sum3
            = [&](T termI0, T termK, T termM) { return k == i1 ? termI0 + termK + termM : termI0 + termM + termK; };
        T delta, term;
        if (tmp <= T(2) * lSqr * extents[k]) {
            const T t = tmp / lSqr;
            lSqr += dir[k] * dir[k];
            tmp = PpE[k] - t;
            delta = sum3(dir[i0] * PmE[i0], dir[k] * tmp, dir[m] * PpE[m]);
            term = tmp;
            pnt[k] = t - extents[k];
        } else {
            lSqr += dir[k] * dir[k];
            delta = sum3(dir[i0] * PmE[i0], dir[k] * PmE[k], dir[m] * PpE[m]);
            term = PmE[k];
            pnt[k] = extents[k];
        }
        parameter = -delta / lSqr;
        sq += sum3(PmE[i0] * PmE[i0], term * term, PpE[m] * PpE[m]) + delta * parameter;
        pnt[i0] = extents[i0];
        pnt[m] = -extents[m];
        return true;
    };

    const bool aboveI1 = dir[i0] * PpE[i1] >= dir[i1] * PmE[i0];
    const bool aboveI2 = dir[i0] * PpE[i2] >= dir[i2] * PmE[i0];
    if (aboveI1 && aboveI2) {
        // The line crosses the face itself: distance 0.
        const T inv = T(1) / dir[i0];
        pnt[i0] = extents[i0];
        pnt[i1] -= dir[i1] * PmE[i0] * inv;
        pnt[i2] -= dir[i2] * PmE[i0] * inv;
        parameter = -PmE[i0] * inv;
    } else if (aboveI1) {
        edge(i1, i2, false);
    } else if (aboveI2) {
        edge(i2, i1, false);
    } else if (!edge(i1, i2, true) && !edge(i2, i1, true)) {
        // The corner (e_i0, -e_i1, -e_i2).
        const T lSqr = dir[i0] * dir[i0] + dir[i1] * dir[i1] + dir[i2] * dir[i2];
        const T delta = dir[i0] * PmE[i0] + dir[i1] * PpE[i1] + dir[i2] * PpE[i2];
        parameter = -delta / lSqr;
        sq += PmE[i0] * PmE[i0] + PpE[i1] * PpE[i1] + PpE[i2] * PpE[i2] + delta * parameter;
        pnt[i0] = extents[i0];
        pnt[i1] = -extents[i1];
        pnt[i2] = -extents[i2];
    }
}

template <class T>
void distance<T>::CaseNoZeros(point3<T>& pnt, const point3<T>& dir, const point3<T>& extents, T& sq, T& parameter)
{
    const point3<T> PmE = pnt - extents;
    if (dir[1] * PmE[0] >= dir[0] * PmE[1]) {
        if (dir[2] * PmE[0] >= dir[0] * PmE[2])
            Face(0, 1, 2, pnt, dir, PmE, extents, sq, parameter);
        else
            Face(2, 0, 1, pnt, dir, PmE, extents, sq, parameter);
    } else {
        if (dir[2] * PmE[1] >= dir[1] * PmE[2])
            Face(1, 2, 0, pnt, dir, PmE, extents, sq, parameter);
        else
            Face(2, 0, 1, pnt, dir, PmE, extents, sq, parameter);
    }
}

template <class T>
T distance<T>::squaredLine3OrientedBox3(const line3<T>& line, const orientedBox3<T>& box, point3<T>& closestOnLine,
    point3<T>& closestOnBox, T& lineParameter)
{
    const point3<T> diff = line.origin - box.center;
    point3<T> pnt(box.axes[0].dot(diff), box.axes[1].dot(diff), box.axes[2].dot(diff));
    point3<T> dir(box.axes[0].dot(line.direction), box.axes[1].dot(line.direction), box.axes[2].dot(line.direction));
    bool reflected[3];
    for (int i = 0; i < 3; ++i) {
        reflected[i] = dir[i] < T(0);
        if (reflected[i]) {
            pnt[i] = -pnt[i];
            dir[i] = -dir[i];
        }
    }
    const point3<T> localOrigin = pnt;
    T sq = 0;
    T parameter = 0;
    const point3<T>& e = box.extents;
    const bool x = dir.x > T(0), y = dir.y > T(0), z = dir.z > T(0);
    if (x && y && z)
        CaseNoZeros(pnt, dir, e, sq, parameter);
    else if (x && y)
        Case0(0, 1, 2, pnt, dir, e, sq, parameter);
    else if (x && z)
        Case0(0, 2, 1, pnt, dir, e, sq, parameter);
    else if (y && z)
        Case0(1, 2, 0, pnt, dir, e, sq, parameter);
    else if (x)
        Case00(0, 1, 2, pnt, dir, e, sq, parameter);
    else if (y)
        Case00(1, 0, 2, pnt, dir, e, sq, parameter);
    else if (z)
        Case00(2, 0, 1, pnt, dir, e, sq, parameter);
    else
        Case000(pnt, e, sq);
    // The cases' running sum expands the squared distance into terms of the
    // box's size, which cancel for a line passing close to the box; measure
    // between the two points, in the box frame, instead.
    sq = (localOrigin + dir * parameter - pnt).squaredLength();

    for (int i = 0; i < 3; ++i)
        if (reflected[i])
            pnt[i] = -pnt[i];
    lineParameter = parameter;
    closestOnLine = line.origin + line.direction * parameter;
    closestOnBox = box.center + box.axes[0] * pnt.x + box.axes[1] * pnt.y + box.axes[2] * pnt.z;
    return sq;
}

template <class T> T distance<T>::squaredLine3OrientedBox3(const line3<T>& line, const orientedBox3<T>& box)
{
    point3<T> c0, c1;
    T t;
    return squaredLine3OrientedBox3(line, box, c0, c1, t);
}

template <class T> T distance<T>::line3OrientedBox3(const line3<T>& line, const orientedBox3<T>& box)
{
    return mathBase<T>::sqrt(squaredLine3OrientedBox3(line, box));
}

template <class T>
T distance<T>::squaredSegment3OrientedBox3(
    const segment3<T>& seg, const orientedBox3<T>& box, point3<T>& closestOnSegment, point3<T>& closestOnBox)
{
    const line3<T> line(seg.origin, seg.direction);
    T parameter;
    const T sq = squaredLine3OrientedBox3(line, box, closestOnSegment, closestOnBox, parameter);
    const T e = seg.extent;
    if (parameter >= -e && parameter <= e)
        return sq;
    const point3<T> end = parameter > e ? seg.origin + seg.direction * e : seg.origin - seg.direction * e;
    return squaredPoint3OrientedBox3(end, box, closestOnSegment, closestOnBox);
}

template <class T> T distance<T>::squaredSegment3OrientedBox3(const segment3<T>& seg, const orientedBox3<T>& box)
{
    point3<T> c0, c1;
    return squaredSegment3OrientedBox3(seg, box, c0, c1);
}

template <class T> T distance<T>::segment3OrientedBox3(const segment3<T>& seg, const orientedBox3<T>& box)
{
    return mathBase<T>::sqrt(squaredSegment3OrientedBox3(seg, box));
}

template <class T>
T distance<T>::squaredSegment3AxisAlignedBox3(
    const segment3<T>& seg, const axisAlignedBox3<T>& box, point3<T>& closestOnSegment, point3<T>& closestOnBox)
{
    return squaredSegment3OrientedBox3(seg, coordinateBox(box), closestOnSegment, closestOnBox);
}

template <class T> T distance<T>::squaredSegment3AxisAlignedBox3(const segment3<T>& seg, const axisAlignedBox3<T>& box)
{
    point3<T> c0, c1;
    return squaredSegment3AxisAlignedBox3(seg, box, c0, c1);
}

template <class T> T distance<T>::segment3AxisAlignedBox3(const segment3<T>& seg, const axisAlignedBox3<T>& box)
{
    return mathBase<T>::sqrt(squaredSegment3AxisAlignedBox3(seg, box));
}

} // namespace VYR::MATH
