// Queries of the exact algorithm on the windows of the last propagation: the
// distance and nearest source of a surface point, and the path back to the
// source, walked from edge to edge through the window nearest to each point.
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"

#include "engine/system/console.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace geodesic {

namespace {

// Both fields start infinite, so a result left untouched cannot win the strict comparison in
// closestOnList.
struct closestPoint {
    double position = INFINITE_DISTANCE;
    double distance = INFINITE_DISTANCE;
};

// The point (rs, hs), hs >= 0, in the window's edge frame: where the path to
// it leaves the window's edge and the distance along it.
closestPoint closestOnWindow(const Window& w, double rs, double hs)
{
    closestPoint result;
    if (w.d >= INFINITE_DISTANCE)
        return result;
    const double eps = 1e-6 * w.edge->length;
    // The pseudo-source sits at (rc, -hc), across the edge from the point at (rs, hs), so hs + hc
    // is the full height between them.
    const double hc = -w.pseudoY;
    const double rc = w.pseudoX;
    const double start = w.start;
    const double stop = w.stop();
    // With no height between them the crossing formula further down would divide by almost zero,
    // so the path runs along the edge itself. The tolerance scales with the edge length to suit
    // meshes of any size.
    if (std::fabs(hs + hc) < eps) {
        // Point and pseudo-source level with the edge.
        if (rs <= start) {
            result.position = start;
            result.distance = w.distanceAt(start) + std::fabs(rs - start);
        } else if (rs >= stop) {
            result.position = stop;
            result.distance = w.distanceAt(stop) + std::fabs(stop - rs);
        } else {
            result.position = rs;
            result.distance = w.distanceAt(rs);
        }
        return result;
    }
    // Where the straight line from the point to the pseudo-source cuts the edge. For the point (1,
    // 1) with rc = 4 and hc = 2 this gives (1 * 2 + 1 * 4) / 3 = 2.
    const double ri = (rs * hc + hs * rc) / (hs + hc);
    // The line would cross outside the window, where its pseudo-source does not apply, so the path
    // bends at the nearer end: the distance at that end plus the straight leg to the point.
    if (ri < start) {
        result.position = start;
        result.distance = w.distanceAt(start) + std::sqrt((start - rs) * (start - rs) + hs * hs);
    } else if (ri > stop) {
        result.position = stop;
        result.distance = w.distanceAt(stop) + std::sqrt((stop - rs) * (stop - rs) + hs * hs);
    } else {
        result.position = ri;
        // Inside the window nothing bends, so one straight length is added to w.d. In the example
        // above it is sqrt(9 + 9), about 4.24.
        result.distance = w.d + std::sqrt((rc - rs) * (rc - rs) + (hc + hs) * (hc + hs));
    }
    return result;
}

} // namespace

// Tries the windows of one edge and keeps the nearest. An empty list leaves the result's window
// null, which callers test before using it; on equal distances the window earlier in the list
// stays.
GeodesicAlgorithmExact::bestWindow GeodesicAlgorithmExact::closestOnList(
    const WindowList& list, const MeshPoint& point) const
{
    bestWindow best;
    double rs = 0, hs = 0;
    // One conversion serves the whole list, since its windows share the edge's frame.
    list.edge->localCoordinates(point, rs, hs);
    for (Window* w = list.first; w; w = w->next) {
        if (w->min >= INFINITE_DISTANCE)
            continue;
        const closestPoint c = closestOnWindow(*w, rs, hs);
        if (c.distance < best.distance) {
            best.window = w;
            best.distance = c.distance;
            best.position = c.position;
            best.sourceIndex = w->sourceIndex;
        }
    }
    return best;
}

// Finds where a path back from the point starts. A null window with a finite distance means a
// source in the same face is reached directly; a null window with infinite distance means the
// point was not reached.
GeodesicAlgorithmExact::bestWindow GeodesicAlgorithmExact::bestFirstWindow(const MeshPoint& point) const
{
    bestWindow best;
    switch (point.type()) {
    case ElementType::EDGE: {
        const MeshEdge* e = static_cast<const MeshEdge*>(point.element);
        const double x = point.distance(e->v0());
        if (Window* w = lists[e->id].covering(x)) {
            best.window = w;
            best.position = x;
            best.distance = w->distanceAt(x);
            best.sourceIndex = w->sourceIndex;
        }
        break;
    }
    case ElementType::FACE: {
        const MeshFace* f = static_cast<const MeshFace*>(point.element);
        for (unsigned k = 0; k < 3; ++k) {
            const bestWindow c = closestOnList(lists[f->adjacentEdges[k]->id], point);
            if (c.window && c.distance < best.distance)
                best = c;
        }
        // Sources inside this face see the point straight.
        const auto lo = std::lower_bound(
            sortedSources.begin(), sortedSources.end(), f->id, [](const IndexedSource* s, unsigned id) {
                const int t = static_cast<int>(s->point.type());
                const int face = static_cast<int>(ElementType::FACE);
                return t < face || (t == face && s->point.element->id < id);
            });
        for (auto it = lo; it != sortedSources.end(); ++it) {
            const IndexedSource* s = *it;
            if (s->point.type() != ElementType::FACE || s->point.element->id != f->id)
                break;
            const double d = point.distance(s->point);
            if (d < best.distance) {
                // Clearing the window tells traceBack to skip the edge walk and join the point to
                // the source.
                best.window = nullptr;
                best.distance = d;
                best.position = 0;
                best.sourceIndex = s->index;
            }
        }
        break;
    }
    case ElementType::VERTEX: {
        const MeshVertex* v = static_cast<const MeshVertex*>(point.element);
        for (unsigned k = 0; k < v->adjacentEdges.size(); ++k) {
            const MeshEdge* e = v->adjacentEdges[k];
            // A vertex lies at one end of each adjacent edge: position 0 if it is the edge's
            // vertex 0, otherwise the full length.
            const double x = e->v0()->id == v->id ? 0.0 : e->length;
            Window* w = lists[e->id].covering(x);
            if (!w)
                continue;
            const double d = w->distanceAt(x);
            if (d < best.distance) {
                best.window = w;
                best.distance = d;
                best.position = x;
                best.sourceIndex = w->sourceIndex;
            }
        }
        break;
    }
    case ElementType::UNDEFINED:
        break;
    }
    // Distances beyond the point where propagation stopped may still have been improved, so they
    // are reported as unreached.
    if (best.distance > propagationDistanceStopped) {
        best.window = nullptr;
        best.distance = INFINITE_DISTANCE;
    }
    return best;
}

// Returns the source index if the window over the point comes straight from a source, otherwise
// -1. traceBack uses it as its end test.
int GeodesicAlgorithmExact::visibleSource(const MeshPoint& point) const
{
    switch (point.type()) {
    case ElementType::EDGE: {
        const MeshEdge* e = static_cast<const MeshEdge*>(point.element);
        // Rounding can put the measured position slightly past the edge's end, so it is clamped to
        // the length.
        const Window* w = lists[e->id].covering(std::min(point.distance(e->v0()), e->length));
        if (w && w->direction == WindowDirection::FROM_SOURCE_POINT)
            return static_cast<int>(w->sourceIndex);
        return -1;
    }
    case ElementType::VERTEX: {
        const MeshVertex* v = static_cast<const MeshVertex*>(point.element);
        for (unsigned k = 0; k < v->adjacentEdges.size(); ++k) {
            const MeshEdge* e = v->adjacentEdges[k];
            const Window* w = lists[e->id].covering(e->v0()->id == v->id ? 0.0 : e->length);
            if (w && w->direction == WindowDirection::FROM_SOURCE_POINT)
                return static_cast<int>(w->sourceIndex);
        }
        return -1;
    }
    default:
        // A point inside a face lies on no window, so the walk first has to step to one of the
        // face's edges.
        return -1;
    }
}

// Collects the edges a path can reach next by crossing one adjacent face. Edges that touch a
// vertex point, or the edge an edge point lies on, are left out, so a step cannot stay in place.
void GeodesicAlgorithmExact::candidateEdges(const MeshPoint& point, std::vector<MeshEdge*>& out) const
{
    out.clear();
    switch (point.type()) {
    case ElementType::VERTEX: {
        const MeshVertex* v = static_cast<const MeshVertex*>(point.element);
        for (unsigned k = 0; k < v->adjacentFaces.size(); ++k)
            out.push_back(v->adjacentFaces[k]->oppositeEdge(v));
        break;
    }
    case ElementType::EDGE: {
        const MeshEdge* e = static_cast<const MeshEdge*>(point.element);
        for (unsigned k = 0; k < e->adjacentFaces.size(); ++k) {
            const MeshFace* f = e->adjacentFaces[k];
            out.push_back(f->nextEdge(e, e->v0()));
            out.push_back(f->nextEdge(e, e->v1()));
        }
        break;
    }
    case ElementType::FACE:
        for (unsigned k = 0; k < 3; ++k)
            out.push_back(point.element->adjacentEdges[k]);
        break;
    case ElementType::UNDEFINED:
        break;
    }
}

// Builds the path from the destination towards the source. It stays empty if the point was not
// reached or the walk fails.
void GeodesicAlgorithmExact::traceBack(MeshPoint& destination, std::vector<MeshPoint>& path)
{
    path.clear();
    const bestWindow start = bestFirstWindow(destination);
    if (start.distance >= INFINITE_DISTANCE / 2)
        return;
    unsigned sourceIndex = start.sourceIndex;
    path.push_back(destination);

    if (start.window) {
        // Every step crosses at least one face, so a walk longer than this
        // cannot end at a source.
        const std::size_t limit = mesh->edges.size() + sources.size() + 1;
        std::vector<MeshEdge*> candidates;
        std::size_t steps = 0;
        while (visibleSource(path.back()) < 0) {
            if (++steps > limit) {
                VYR::SYSTEM::consoleLine("geodesic trace-back did not reach a source; no path");
                path.clear();
                return;
            }
            candidateEdges(path.back(), candidates);
            bestWindow best;
            for (MeshEdge* e : candidates) {
                const bestWindow c = closestOnList(lists[e->id], path.back());
                if (c.window && c.distance < best.distance)
                    best = c;
            }
            if (!best.window) {
                VYR::SYSTEM::consoleLine("geodesic trace-back found no window to follow; no path");
                path.clear();
                return;
            }
            // Follows the window just taken, so the source joined at the end belongs to the last
            // step rather than to the first guess.
            sourceIndex = best.sourceIndex;
            MeshEdge* e = best.window->edge;
            const double eps = 1e-6 * e->length;
            // A crossing within a millionth of an end snaps to the vertex. The next step then
            // searches the opposite edges of all faces around it, not just the two faces beside
            // this edge.
            if (best.position < eps)
                path.emplace_back(e->v0());
            else if (best.position > e->length - eps)
                path.emplace_back(e->v1());
            else
                path.emplace_back(e, best.position / e->length);
        }
    }

    if (sourceIndex < sources.size()) {
        const MeshPoint& source = sources[sourceIndex].point;
        // Skips the source if the path already ends on it, which would repeat a point, as when the
        // destination is itself a source.
        if (source.distance(path.back()) != 0)
            path.push_back(source);
    }
}

// Check the distance before using the returned index: an infinite distance means no source was
// found.
unsigned GeodesicAlgorithmExact::bestSource(MeshPoint& point, double& distance)
{
    const bestWindow best = bestFirstWindow(point);
    distance = best.distance;
    return best.sourceIndex;
}

} // namespace geodesic
