// Window propagation of the exact algorithm: the windows, the pool, the
// queue, propagation across a face, merging onto an edge and the stop rule.
#include "engine/postprocessing/geodesic/geodesicAlgorithmExact.h"

#include "engine/system/console.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace geodesic {

namespace {

constexpr unsigned OLD = 0;
constexpr unsigned NEW = 1;
constexpr double QUEUED_LIMIT = 1e99; // windows at or above never enter the queue

} // namespace

// --- windows -----------------------------------------------------------------------

double Window::distanceAt(double x) const
{
    // The distance is d plus the straight line to the pseudo-source. With d = 2 and the
    // pseudo-source at (3, -4), x = 0 gives 2 + 5 = 7.
    if (d >= INFINITE_DISTANCE)
        return INFINITE_DISTANCE;
    if (pseudoY == 0)
        return d + std::fabs(x - pseudoX);
    const double dx = x - pseudoX;
    return d + std::sqrt(dx * dx + pseudoY * pseudoY);
}

// The distance grows with |x - pseudoX|, so the minimum lies at the point of the interval nearest
// to pseudoX: the left end, the right end or the foot of the perpendicular. There the height is
// -pseudoY, since pseudoY is not positive: d = 2 and (3, -4) over [0, 5] give 6. The stop is
// passed in because a candidate has its own stop and no successor yet.
double Window::minFor(double stopX) const
{
    if (d >= INFINITE_DISTANCE)
        return INFINITE_DISTANCE;
    if (start > pseudoX)
        return distanceAt(start);
    if (stopX < pseudoX)
        return distanceAt(stopX);
    return d - pseudoY;
}

// Stops ascend along the list, so the first match is the leftmost one; a point shared by two
// windows belongs to the left of them.
Window* WindowList::covering(double x) const
{
    for (Window* w = first; w; w = w->next)
        if (w->stop() >= x)
            return w;
    return nullptr;
}

// --- pool --------------------------------------------------------------------------------

void WindowPool::reset(std::size_t size, std::size_t reserve)
{
    size = std::max<std::size_t>(size, 1);
    if (size != blockSize || blocks.empty()) {
        blocks.clear();
        blockSize = size;
        blocks.push_back(std::make_unique<Window[]>(blockSize));
    } else {
        // This frees the other blocks and hands the first one out again, so every window pointer
        // from before the reset is stale.
        blocks.resize(1); // the first block is reused as it stands
    }
    reserveCount = std::max<std::size_t>(reserve, 1);
    blocks.reserve(reserveCount);
    position = 0;
    freeList.clear();
    freeList.reserve(2 * blockSize);
}

// Released windows go out first, the latest of them first. A window keeps whatever it last held,
// so the caller must overwrite its fields.
Window* WindowPool::take()
{
    if (!freeList.empty()) {
        Window* w = freeList.back();
        freeList.pop_back();
        return w;
    }
    if (position + 1 >= blockSize) {
        blocks.push_back(std::make_unique<Window[]>(blockSize));
        position = 0;
    }
    return &blocks.back()[position++];
}

void WindowPool::release(Window* w)
{
    // The limit equals the room reserved in reset, so the list does not grow here.
    if (freeList.size() < 2 * blockSize)
        freeList.push_back(w);
}

// --- queue -------------------------------------------------------------------------------

bool GeodesicAlgorithmExact::queueOrder::operator()(const Window* a, const Window* b) const
{
    // The set treats windows as duplicates when neither sorts before the other, so the tie-breaks
    // keep equal distances from dropping entries. Since min and start are part of the key, a
    // window must leave the queue before either of them changes.
    if (a->min != b->min)
        return a->min < b->min;
    if (a->start != b->start)
        return a->start < b->start;
    if (a->edge->id != b->edge->id)
        return a->edge->id < b->edge->id;
    // Two windows of one edge with the same start (one of them empty in
    // length) stay distinct entries.
    return std::less<const Window*>()(a, b);
}

void GeodesicAlgorithmExact::enqueue(Window* w)
{
    if (w->min < QUEUED_LIMIT)
        queue.insert(w);
}

// Returns whether the window was still waiting. The result is false for an empty window and for
// one that was already taken out for propagation. The lookup goes by the sort key, so it must run
// while min and start still have their queued values.
bool GeodesicAlgorithmExact::dequeue(Window* w)
{
    if (w->min >= QUEUED_LIMIT)
        return false;
    return queue.erase(w) != 0;
}

// --- construction and statistics --------------------------------------------------------

GeodesicAlgorithmExact::GeodesicAlgorithmExact(Mesh* m) : GeodesicAlgorithmBase(m)
{
    type = AlgorithmType::EXACT;
    // Lists are looked up by edge id elsewhere, so an edge's id must equal its position in
    // mesh->edges. The lists also keep pointers into that vector, which must not reallocate during
    // the life of the algorithm.
    lists.resize(mesh->edges.size());
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i].edge = &mesh->edges[i];
    pool.reset(mesh->edges.size(), mesh->edges.size());
}

GeodesicAlgorithmExact::~GeodesicAlgorithmExact() = default;

std::size_t GeodesicAlgorithmExact::windowCount() const
{
    std::size_t n = 0;
    // A list enters usedLists once, when it gets its first windows, so no window is counted twice.
    for (unsigned e : usedLists)
        for (const Window* w = lists[e].first; w; w = w->next)
            ++n;
    return n;
}

std::size_t GeodesicAlgorithmExact::memoryBytes() const
{
    // A set node holds the pointer and three links and a colour: about 40 bytes.
    return pool.capacity() * sizeof(Window) + lists.capacity() * sizeof(WindowList) + std::size_t(maxQueueSize) * 40;
}

void GeodesicAlgorithmExact::printStatistics()
{
    GeodesicAlgorithmBase::printStatistics();
    const double edgeCount = static_cast<double>(mesh->edges.size());
    const double windows = static_cast<double>(windowCount());
    std::ostringstream line;
    // This estimate counts 8 bytes per edge and 56 per window and is independent of memoryBytes:
    // 1000 edges and 5000 windows print 0.288.
    line << "uses about " << (8 * edgeCount + 56 * windows) / 1e6 << "Mb of memory";
    VYR::SYSTEM::consoleLine(line.str());
    line.str("");
    line << windows << " total intervals, or " << windows / edgeCount << " intervals per edge";
    VYR::SYSTEM::consoleLine(line.str());
    line.str("");
    line << "maximum interval queue size is " << maxQueueSize;
    VYR::SYSTEM::consoleLine(line.str());
    line.str("");
    line << "number of interval propagations is " << iterations;
    VYR::SYSTEM::consoleLine(line.str());
}

// --- propagation --------------------------------------------------------------------------

void GeodesicAlgorithmExact::clear()
{
    // The queue and the lists point into the pool, so all three are emptied together, before any
    // window is read again.
    pool.reset(pool.blockSizeValue(), pool.reserveValue());
    queue.clear();
    for (unsigned e : usedLists)
        lists[e].first = nullptr;
    usedLists.clear();
    propagationDistanceStopped = INFINITE_DISTANCE;
}

void GeodesicAlgorithmExact::propagate(
    std::vector<MeshPoint>& sourcePoints, double stopDistance, std::vector<MeshPoint>* stopPoints)
{
    setStopConditions(stopPoints, stopDistance);

    sources.clear();
    sources.reserve(sourcePoints.size());
    for (std::size_t i = 0; i < sourcePoints.size(); ++i)
        sources.push_back({sourcePoints[i], static_cast<unsigned>(i)});
    // Pointers are taken after sources is completely filled, since a later reallocation would
    // leave them dangling. The list is grouped by element type, then by element id; sources on the
    // same element come in no fixed order.
    sortedSources.clear();
    for (const IndexedSource& s : sources)
        sortedSources.push_back(&s);
    std::sort(sortedSources.begin(), sortedSources.end(), [](const IndexedSource* a, const IndexedSource* b) {
        const int ta = static_cast<int>(a->point.type()), tb = static_cast<int>(b->point.type());
        if (ta != tb)
            return ta < tb;
        const unsigned ia = a->point.element ? a->point.element->id : 0;
        const unsigned ib = b->point.element ? b->point.element->id : 0;
        return ia < ib;
    });

    clear();
    addInitialWindows();

    const unsigned startMs = processClockMs();
    iterations = 0;
    maxQueueSize = 0;
    unsigned firstUnconfirmed = 0;
    // As in Dijkstra's algorithm, the window with the smallest minimum goes first. Its propagation
    // may add windows to the queue or remove some from it, so the front is read anew at each step.
    while (!queue.empty()) {
        maxQueueSize = std::max<unsigned>(maxQueueSize, static_cast<unsigned>(queue.size()));
        ++iterations;
        // The stop rule is tested on every tenth step, which keeps its cost low and lets the loop
        // run a few steps longer than needed. It reads the front of the queue, which the loop
        // condition guarantees to exist.
        if (iterations % 10 == 0 && stopCheck(firstUnconfirmed))
            break;
        Window* w = *queue.begin();
        queue.erase(queue.begin());
        propagateWindow(w);
    }
    // The smallest minimum still waiting bounds what is final: unprocessed windows could still
    // improve distances beyond it.
    propagationDistanceStopped = queue.empty() ? INFINITE_DISTANCE : (*queue.begin())->min;
    timeConsumed = secondsBetween(startMs, processClockMs());
}

void GeodesicAlgorithmExact::addInitialWindows()
{
    // Each source lights whole edges directly, with d = 0: the three edges of its face, its own
    // edge, or every edge at its vertex. Sources that share an edge compete through the usual
    // merge. The loop index is also the caller's index, which the windows carry along.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const MeshPoint& source = sources[i].point;
        if (!source.element)
            continue;
        std::vector<MeshEdge*> seen;
        switch (source.type()) {
        case ElementType::FACE:
            for (unsigned k = 0; k < 3; ++k)
                seen.push_back(source.element->adjacentEdges[k]);
            break;
        case ElementType::EDGE:
            seen.push_back(static_cast<MeshEdge*>(source.element));
            break;
        case ElementType::VERTEX:
            for (unsigned k = 0; k < source.element->adjacentEdges.size(); ++k)
                seen.push_back(source.element->adjacentEdges[k]);
            break;
        case ElementType::UNDEFINED:
            break;
        }
        for (MeshEdge* e : seen) {
            CandidateWindow c;
            c.start = 0;
            c.stopX = e->length;
            c.next = nullptr;
            c.edge = e;
            c.sourceIndex = static_cast<unsigned>(i);
            c.d = 0;
            c.direction = WindowDirection::FROM_SOURCE_POINT;
            // A source at an end of the edge gets exact coordinates, so no rounding moves it off
            // the line and into the general case of the corner step.
            if (source.type() == ElementType::VERTEX && source.element->id == e->v0()->id) {
                c.pseudoX = 0;
                c.pseudoY = 0;
            } else if (source.type() == ElementType::VERTEX && source.element->id == e->v1()->id) {
                c.pseudoX = e->length;
                c.pseudoY = 0;
            } else {
                double x = 0, y = 0;
                e->localCoordinates(source, x, y);
                c.pseudoX = x;
                // The sign is flipped because a pseudo-source is stored on the side with y <= 0.
                c.pseudoY = -y;
            }
            c.min = c.minFor(c.stopX);
            mergeCandidates(lists[e->id], &c, 1);
        }
    }
}

// Unfolds each face across the edge and carries the window to the face's two other edges, first
// around vertex 0, then around vertex 1. The results are merged onto those edges, so this window's
// own list is not touched meanwhile.
void GeodesicAlgorithmExact::propagateWindow(Window* w)
{
    MeshEdge* edge = w->edge;
    const double length = edge->length;
    MeshVertex* v0 = edge->v0();
    MeshVertex* v1 = edge->v1();
    const double wStart = w->start;
    const double wStop = w->stop();
    // The exact comparison works because buildCandidates snaps starts close to zero to 0. Together
    // with last it tells whether the window touches an end vertex, which a path must do to bend
    // there.
    const bool first = wStart == 0;
    const bool last = w->next == nullptr;
    // A shortest path can bend at a saddle or boundary vertex, but runs straight past other
    // vertices, so these flags permit the extra candidates around a corner.
    const bool turnLeft = v0->saddleOrBoundary;
    const bool turnRight = v1->saddleOrBoundary;
    CandidateWindow c[2];

    for (unsigned f = 0; f < edge->adjacentFaces.size(); ++f) {
        // A window is not sent back into the face it came through.
        if (edge->adjacentFaces.size() == 2
            && ((f == 0 && w->direction == WindowDirection::VIA_FACE_0)
                || (f == 1 && w->direction == WindowDirection::VIA_FACE_1)))
            continue;
        const MeshFace* face = edge->adjacentFaces[f];

        MeshEdge* next = face->nextEdge(edge, v0);
        unsigned n = propagateCorner(w->pseudoX, w->pseudoY, w->d, wStart, wStop, face->vertexAngle(v0), next->length,
            first, last, turnLeft, turnRight, c);
        // The right-hand edge sees the window only when the left one is lit
        // up to its far end.
        bool right = true;
        if (n > 0) {
            // Equality is exact here because propagateCorner writes the edge's length itself as
            // the stop. The test must precede buildCandidates, which may mirror the interval. With
            // n == 0 the flag stays true, as the light may fall entirely on the other edge.
            right = c[n - 1].stopX == next->length;
            n = buildCandidates(c, n, next, face, *w, next->v0()->id != v0->id);
            mergeCandidates(lists[next->id], c, n);
        }
        if (right) {
            next = face->nextEdge(edge, v1);
            // The same corner step serves vertex 1 by mirroring the old edge: on a length of 10
            // the window [2, 5] becomes [5, 8], and the end and turn flags trade places.
            n = propagateCorner(length - w->pseudoX, w->pseudoY, w->d, length - wStop, length - wStart,
                face->vertexAngle(v1), next->length, last, first, turnRight, turnLeft, c);
            if (n > 0) {
                n = buildCandidates(c, n, next, face, *w, next->v0()->id != v1->id);
                mergeCandidates(lists[next->id], c, n);
            }
        }
    }
}

namespace {

// Where the ray from the pseudo-source (px, py) through (x, 0) crosses the
// edge leaving the origin at angle (c, s); -1 when it does not.
double crossing(double px, double py, double x, double s, double c)
{
    // A point at distance t on the new edge is (t*c, t*s). Requiring it to be collinear with the
    // pseudo-source and (x, 0) gives t = -py*x / (s*(px - x) - c*py). For (2, -1), x = 1 and a
    // right angle this is 1 / 1 = 1. A negative denominator means that the ray leads away from the
    // edge.
    const double denominator = s * (px - x) - c * py;
    if (denominator < 0)
        return -1;
    const double numerator = -py * x;
    // A ray through the corner meets the edge at its origin. This is tested before the small
    // denominator, which would otherwise report a miss.
    if (numerator < 1e-30)
        return 0;
    if (denominator < 1e-30)
        return -1;
    return numerator / denominator;
}

void setCandidate(CandidateWindow& c, double start, double stop, double d, double px, double py)
{
    c.start = start;
    c.stopX = stop;
    c.d = d;
    c.pseudoX = px;
    c.pseudoY = py;
}

} // namespace

unsigned GeodesicAlgorithmExact::propagateCorner(double px, double py, double d, double b, double e, double angle,
    double newLength, bool first, bool last, bool turnLeft, bool turnRight, CandidateWindow out[2]) const
{
    // Works in the old edge's frame with the shared vertex as origin; b and e are the window's
    // ends. Results are in the new edge's frame, also measured from the shared vertex, and the
    // return value is the number of candidates: 0, 1 or 2.
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    if (std::fabs(py) <= 1e-30) {
        // The pseudo-source lies on the old edge's line.
        if (first && px <= 0) {
            // The path runs along the line to the corner and starts afresh there: d = 1 and px =
            // -2 give a pseudo-source at the corner with d = 3.
            setCandidate(out[0], 0, newLength, d - px, 0, 0);
            return 1;
        }
        if (last && px >= e) {
            // Here the path reaches the far vertex first, so that vertex becomes the pseudo-source
            // and the stretch px - e is added to d. Its position (e, 0) is turned into the new
            // edge's frame.
            setCandidate(out[0], 0, newLength, d + px - e, e * c, -e * s);
            return 1;
        }
        if (b <= px && px <= e) {
            setCandidate(out[0], 0, newLength, d, px * c, -px * s);
            return 1;
        }
        return 0;
    }
    const double l1 = crossing(px, py, b, s, c);
    // When the ray through the window's left end misses the new edge, the rays to its right miss
    // it too, so no direct light arrives.
    if (l1 < 0 || l1 >= newLength) {
        if (first && turnLeft) {
            // The distance turns around the shared vertex.
            setCandidate(out[0], 0, newLength, d + std::sqrt(px * px + py * py), 0, 0);
            return 1;
        }
        return 0;
    }
    const double l2 = crossing(px, py, e, s, c);
    // Turning the pseudo-source by -angle expresses it in the new edge's frame. A rotation keeps
    // lengths, so d carries over unchanged. With a right angle, (1, -2) becomes (-2, -1).
    const double rx = c * px + s * py;
    const double ry = -s * px + c * py;
    if (l2 < 0 || l2 >= newLength) {
        setCandidate(out[0], l1, newLength, d, rx, ry);
        return 1;
    }
    setCandidate(out[0], l1, l2, d, rx, ry);
    // Direct light ends at l2. The rest of the edge can be reached by bending at the far vertex,
    // whose distance from the pseudo-source is added to d.
    if (last && turnRight) {
        // The distance turns around the old edge's other vertex.
        setCandidate(out[1], l2, newLength, d + std::sqrt((px - e) * (px - e) + py * py), e * c, -e * s);
        return 2;
    }
    return 1;
}

unsigned GeodesicAlgorithmExact::buildCandidates(
    CandidateWindow* c, unsigned count, MeshEdge* newEdge, const MeshFace* face, const Window& from, bool invert) const
{
    const double length = newEdge->length;
    const double eps = 1e-6 * length;
    if (count == 2) {
        // The surviving candidate takes over the full span of both, so that removing the sliver
        // leaves no gap. On a length of 10, [4, 4.000001] and [4.000001, 10] become a single [4,
        // 10].
        const double lo = std::min(c[0].start, c[1].start);
        const double hi = std::max(c[0].stopX, c[1].stopX);
        if (c[0].stopX - c[0].start < eps) {
            c[0] = c[1];
            count = 1;
            c[0].start = lo;
            c[0].stopX = hi;
        } else if (c[1].stopX - c[1].start < eps) {
            count = 1;
            c[0].start = lo;
            c[0].stopX = hi;
        }
    }
    CandidateWindow* firstC = &c[0];
    CandidateWindow* secondC = &c[count - 1];
    if (count == 2 && c[0].start > c[1].start)
        std::swap(firstC, secondC);
    // Snapping spares the list tiny filler windows at its ends and lets later steps recognise a
    // window that touches a vertex.
    if (firstC->start < eps)
        firstC->start = 0;
    if (length - secondC->stopX < eps)
        secondC->stopX = length;

    const WindowDirection direction
        = newEdge->adjacentFaces[0] == face ? WindowDirection::VIA_FACE_0 : WindowDirection::VIA_FACE_1;
    for (unsigned i = 0; i < count; ++i) {
        c[i].edge = newEdge;
        c[i].direction = direction;
        c[i].sourceIndex = from.sourceIndex;
        c[i].min = 0;
        c[i].next = nullptr;
        // The corner was not vertex 0 of the new edge, so x is counted from the other end and
        // start and stop trade roles. With length 10, [2, 5] becomes [5, 8] and pseudoX 3 becomes
        // 7. Two candidates then lie in reverse order, which mergeCandidates sorts out.
        if (invert) {
            c[i].pseudoX = length - c[i].pseudoX;
            const double start = c[i].start;
            c[i].start = length - c[i].stopX;
            c[i].stopX = length - start;
        }
    }
    return count;
}

// --- merging ------------------------------------------------------------------------

unsigned GeodesicAlgorithmExact::intersect(
    const Window& z, const CandidateWindow& q, unsigned owner[5], double start[6]) const
{
    const double length = z.edge->length;
    const double eps = 1e-6 * length;
    const double small = 1e-8 * length;
    const double zStop = z.stop();
    unsigned n = 0;

    // With an empty window over [0, 10] and a candidate over [3, 6], the pieces are old from 0,
    // new from 3 and old from 6.
    if (z.min > QUEUED_LIMIT) {
        // An empty window gives way wherever the candidate lies.
        if (z.start < q.start - eps) {
            owner[n] = OLD;
            start[n++] = z.start;
            owner[n] = NEW;
            start[n++] = q.start;
        } else {
            owner[n] = NEW;
            start[n++] = z.start;
        }
        if (zStop > q.stopX + eps) {
            owner[n] = OLD;
            start[n++] = q.stopX;
        }
        return n;
    }

    // Where the two distance functions are equal.
    double points[2];
    unsigned pointCount = 0;
    const double delta = z.d - q.d;
    const double x0 = z.pseudoX, x1 = q.pseudoX;
    const double r0 = x0 * x0 + z.pseudoY * z.pseudoY;
    const double r1 = x1 * x1 + q.pseudoY * q.pseudoY;
    if (std::fabs(delta) < eps) {
        // With equal d the squares cancel and one crossing remains, on the perpendicular bisector.
        // Pseudo-sources (2, -3) and (6, -3) give (45 - 13) / 8 = 4. If their x agree as well, one
        // of them is nearer everywhere and no cut is needed.
        if (std::fabs(x1 - x0) > small)
            points[pointCount++] = (r1 - r0) / (2 * (x1 - x0));
    } else {
        // Squaring twice gives A x^2 + 2 B x + K = 0; roots that solve the
        // squared form only are sorted out by the owner test below.
        const double delta2 = delta * delta;
        const double qq = (r1 - r0 - delta2) / 2;
        const double xx = x0 - x1;
        const double a = xx * xx - delta2;
        const double bb = qq * xx + delta2 * x0;
        const double k = qq * qq - delta2 * r0;
        // When the pseudo-sources are as far apart in x as the two d values differ, the quadratic
        // term vanishes and a linear equation is left.
        if (std::fabs(a) < small) {
            if (std::fabs(bb) > small)
                points[pointCount++] = -k / (2 * bb);
        } else {
            const double det = bb * bb - a * k;
            if (det > small * small) {
                const double root = std::sqrt(det);
                double p = (-bb - root) / a, r = (-bb + root) / a;
                // Dividing by a negative a reverses the order of the roots. They must ascend,
                // because the cuts below are taken in sequence.
                if (a <= 0)
                    std::swap(p, r);
                points[pointCount++] = p;
                if (r - p > small)
                    points[pointCount++] = r;
            } else if (det >= 0) {
                points[pointCount++] = -bb / a;
            }
        }
    }

    const double left = std::max(z.start, q.start);
    const double right = std::min(zStop, q.stopX);
    double cuts[4];
    unsigned cutCount = 0;
    cuts[cutCount++] = left;
    for (unsigned i = 0; i < pointCount; ++i)
        if (points[i] > left + eps && points[i] < right - eps)
            cuts[cutCount++] = points[i];
    cuts[cutCount++] = right;

    unsigned owners[3] = {OLD, OLD, OLD};
    for (unsigned i = 0; i + 1 < cutCount; ++i) {
        // The nearer source cannot change between neighbouring cuts, so one test in the middle
        // decides the whole piece. A tie goes to the old window, so an equal candidate changes
        // nothing and causes no further propagation.
        const double mid = (cuts[i] + cuts[i + 1]) / 2;
        owners[i] = z.distanceAt(mid) <= q.distanceAt(mid) ? OLD : NEW;
    }
    // The part of the old window before the candidate stays old, and joins the first piece if that
    // is old too.
    if (z.start < left - eps) {
        if (owners[0] == OLD) {
            cuts[0] = z.start;
        } else {
            owner[n] = OLD;
            start[n++] = z.start;
        }
    }
    for (unsigned i = 0; i + 1 < cutCount; ++i)
        if (n == 0 || owner[n - 1] != owners[i]) {
            owner[n] = owners[i];
            start[n++] = cuts[i];
        }
    if (zStop > q.stopX + eps && (n == 0 || owner[n - 1] == NEW)) {
        owner[n] = OLD;
        start[n++] = q.stopX;
    }
    // A candidate that starts within eps after the old window takes over from the old start, so
    // the list keeps covering the edge without a gap.
    start[0] = z.start;
    return n;
}

// Finishes a new window whose right end was still open. The order matters: the stop is read from
// next, min depends on the stop, and the queue sorts by min.
void GeodesicAlgorithmExact::closePrevious(Window*& previous, Window* nextWindow)
{
    if (!previous)
        return;
    previous->next = nextWindow;
    previous->min = previous->minFor(previous->stop());
    enqueue(previous);
    previous = nullptr;
}

namespace {

// Leaves start, next and min alone; the caller sets them to fit the window's place in the list.
void copyWindowFields(Window& to, const Window& from)
{
    to.d = from.d;
    to.pseudoX = from.pseudoX;
    to.pseudoY = from.pseudoY;
    to.edge = from.edge;
    to.sourceIndex = from.sourceIndex;
    to.direction = from.direction;
}

} // namespace

void GeodesicAlgorithmExact::mergeCandidates(WindowList& list, CandidateWindow* candidates, unsigned count)
{
    MeshEdge* edge = list.edge;
    const double length = edge->length;
    const double eps = 1e-6 * length;

    if (!list.first) {
        CandidateWindow* firstC = &candidates[0];
        CandidateWindow* secondC = &candidates[count - 1];
        if (count == 2 && candidates[0].start > candidates[1].start)
            std::swap(firstC, secondC);
        Window* tail = nullptr;
        const auto append = [&](Window* w) {
            if (tail)
                tail->next = w;
            else
                list.first = w;
            tail = w;
        };
        // Fills a stretch that no source has reached yet. Its infinite distance keeps it out of
        // the queue, and a later candidate can take its place.
        const auto emptyWindow = [&](double start) {
            Window* w = pool.take();
            *w = Window();
            w->start = start;
            w->edge = edge;
            return w;
        };
        // For an edge of length 10 and a candidate over [3, 6], the list becomes an empty window
        // from 0, the candidate from 3 and an empty window from 6.
        if (firstC->start > 0)
            append(emptyWindow(0));
        for (CandidateWindow* c : {firstC, secondC}) {
            Window* w = pool.take();
            *w = static_cast<const Window&>(*c);
            w->next = nullptr;
            w->min = c->minFor(c->stopX);
            append(w);
            if (count == 1)
                break;
        }
        if (secondC->stopX < length)
            append(emptyWindow(secondC->stopX));
        tail->next = nullptr;
        usedLists.push_back(edge->id);
        // Queue only once the chain is complete: min follows each window's stop.
        for (Window* w = list.first; w; w = w->next)
            enqueue(w);
        return;
    }

    unsigned owner[5];
    double pieceStart[6];
    Window* fresh[5];
    // Candidates are merged one after the other, so the second one meets the windows that the
    // first has left.
    for (unsigned ci = 0; ci < count; ++ci) {
        const CandidateWindow& q = candidates[ci];
        // Holds the new window whose right end is still open. It stays out of the queue until its
        // end is known, because it may go on to swallow the next old window.
        Window* previous = nullptr;
        Window* p = list.first;
        while (p && p->stop() - eps < q.start)
            p = p->next;
        while (p && p->start < q.stopX - eps) {
            const unsigned n = intersect(*p, q, owner, pieceStart);
            if (n == 1 && owner[0] == OLD) {
                closePrevious(previous, p);
                p = p->next;
            } else if (n == 1 && previous) {
                // The candidate swallows the whole old window.
                previous->next = p->next;
                dequeue(p);
                pool.release(p);
                p = previous->next;
            } else if (n == 1) {
                // The old window's storage is reused for the candidate. It leaves the queue first,
                // while its key still matches its entry.
                dequeue(p);
                Window* oldNext = p->next;
                copyWindowFields(*p, q);
                p->next = oldNext;
                p->start = pieceStart[0];
                previous = p;
                p = p->next;
            } else {
                // Several pieces replace one window. The copy is needed because p may be
                // overwritten or released before the old pieces are filled in.
                const Window kept = *p;
                const bool wasQueued = dequeue(p);
                // Taken before p can be released, so that p is not handed out again as one of its
                // own pieces.
                for (unsigned i = 1; i < n; ++i)
                    fresh[i] = pool.take();
                Window* pieces[5];
                if (owner[0] == OLD) {
                    closePrevious(previous, p);
                    p->start = pieceStart[0];
                    pieces[0] = p;
                } else if (previous) {
                    pool.release(p);
                    pieces[0] = previous;
                } else {
                    copyWindowFields(*p, q);
                    p->start = pieceStart[0];
                    pieces[0] = p;
                }
                for (unsigned i = 1; i < n; ++i) {
                    *fresh[i] = owner[i] == OLD ? kept : static_cast<const Window&>(q);
                    fresh[i]->start = pieceStart[i];
                    pieces[i] = fresh[i];
                }
                for (unsigned i = 0; i + 1 < n; ++i)
                    pieces[i]->next = pieces[i + 1];
                pieces[n - 1]->next = kept.next;
                previous = nullptr;
                for (unsigned i = 0; i < n; ++i) {
                    // A new piece at the right end stays open, as the candidate may extend into
                    // the next old window.
                    if (i == n - 1 && owner[i] == NEW) {
                        previous = pieces[i];
                        break;
                    }
                    pieces[i]->min = pieces[i]->minFor(pieces[i]->stop());
                    // Old pieces are queued again if the window was still waiting; one already
                    // propagated has passed its distances on. New pieces have yet to be
                    // propagated.
                    if (owner[i] == NEW || wasQueued)
                        enqueue(pieces[i]);
                }
                p = kept.next;
            }
        }
        if (previous) {
            previous->min = previous->minFor(previous->stop());
            enqueue(previous);
        }
    }
}

// --- stop rule -----------------------------------------------------------------------

double GeodesicAlgorithmExact::vertexDistance(const MeshVertex* v) const
{
    // A vertex of no triangle has no edge to read a distance from.
    if (v->adjacentEdges.empty())
        return INFINITE_DISTANCE;
    // The vertex is read as an end of its first edge. Until a window has reached that edge, the
    // result is infinite, so the vertex does not count as settled.
    const MeshEdge* e = v->adjacentEdges[0];
    const double x = e->v0()->id == v->id ? 0.0 : e->length;
    const Window* w = lists[e->id].covering(x);
    return w ? w->distanceAt(x) : INFINITE_DISTANCE;
}

// Stopping takes two things: the queue's minimum has reached the stop distance, and no waiting
// window can undercut a stop vertex. With a stop distance of 5 and a stop vertex at 5.5 with
// offset 0.2, the run goes on until the minimum reaches 5.7. Confirmed vertices are remembered in
// firstUnconfirmed, so later calls skip them.
bool GeodesicAlgorithmExact::stopCheck(unsigned& firstUnconfirmed) const
{
    const double m = (*queue.begin())->min;
    if (m < maxPropagationDistance)
        return false;
    while (firstUnconfirmed < stopVertices.size()) {
        const auto& entry = stopVertices[firstUnconfirmed];
        if (m < vertexDistance(entry.first) + entry.second)
            return false;
        ++firstUnconfirmed;
    }
    return true;
}

} // namespace geodesic
