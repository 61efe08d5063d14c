/*
 * Maintains a graph of scans joined by pairwise links and moves the scans until the links agree.
 * addLink stores matched points and marks both scans as changed; globalPass splits the graph into
 * connected groups and hands each to solveComponent. That places changed scans one at a time
 * against those already placed, then shifts the whole group back towards its starting position and
 * refreshes the link statistics. changedScans carries the work to be done from one pass to the
 * next. Links are owned here, scans are not.
 */
#include "engine/registration/globalReg.h"

#include "engine/system/console.h"
#include "platform/crt/rand.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

namespace {

// Undoes q = p * R + t without building an inverse, which holds only while R is a pure rotation. A
// shift of (5, 0, 0) takes (7, 0, 0) back to (2, 0, 0).
regPoint mapBack(const regMatrix& m, const regPoint& q)
{
    // (q - t) times the transposed rotation part.
    const regPoint d(q.x - m.m[12], q.y - m.m[13], q.z - m.m[14]);
    return {d.x * m.m[0] + d.y * m.m[1] + d.z * m.m[2], d.x * m.m[4] + d.y * m.m[5] + d.z * m.m[6],
        d.x * m.m[8] + d.y * m.m[9] + d.z * m.m[10]};
}

bool contains(const GlobalReg::scanList& list, const RigidScan* s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

GlobalReg::~GlobalReg()
{
    // Each link is filed under both of its scans, so deleting straight from the map would free it
    // twice.
    std::set<mapEntry*> distinct;
    for (const auto& [scan, link] : links)
        distinct.insert(link);
    for (mapEntry* link : distinct)
        delete link;
}

void GlobalReg::addLink(RigidScan* a, RigidScan* b, const std::vector<regPoint>& pointsA,
    const std::vector<regPoint>& normalsA, const std::vector<regPoint>& pointsB, const std::vector<regPoint>& normalsB,
    int maxPairs, const regMatrix& xform)
{
    removeLink(a, b);
    auto* link = new mapEntry;
    link->scanA = a;
    link->scanB = b;
    link->xform = xform;
    const std::size_t n = std::min(pointsA.size(), pointsB.size());
    // With 1000 pairs and a limit of 256, shuffled indices are cut to 256, and the same index
    // picks from both lists so pairs stay matched. A limit of 0 selects nothing here and a
    // negative one skips the block; both end up keeping all pairs below.
    if (maxPairs >= 0 && n > std::size_t(maxPairs)) {
        seedRandomFromClock();
        if (maxPairs > 0) {
            std::vector<std::size_t> order(n);
            std::iota(order.begin(), order.end(), std::size_t(0));
            plat::crt::shuffle(order.begin(), order.end());
            order.resize(std::size_t(maxPairs));
            for (std::size_t k : order) {
                link->pointsA.push_back(pointsA[k]);
                link->pointsB.push_back(pointsB[k]);
            }
        }
    }
    if (link->pointsA.empty()) {
        link->pointsA.assign(pointsA.begin(), pointsA.begin() + std::ptrdiff_t(n));
        link->pointsB.assign(pointsB.begin(), pointsB.begin() + std::ptrdiff_t(n));
    }
    link->created = clockSeconds();
    // The link does not store normals, so the point-to-plane error has to be taken now.
    const auto errors = computeLinkErrors(xform, pointsA, normalsA, pointsB, normalsB);
    link->rmsPointToPoint = errors.first;
    link->rmsPointToPlane = errors.second;
    links.emplace(a, link);
    links.emplace(b, link);
    linkedScans.insert(a);
    linkedScans.insert(b);
    changedScans.insert(a);
    changedScans.insert(b);
    measureAgreement(*link);
}

// The link leaves the map twice but is deleted once, through the pointer found under b. A scan
// with no links left drops out of both sets; one with others is marked changed, even if no link
// between a and b existed.
void GlobalReg::removeLink(RigidScan* a, RigidScan* b)
{
    mapEntry* removed = nullptr;
    auto [aFirst, aLast] = links.equal_range(a);
    for (auto it = aFirst; it != aLast; ++it)
        if (it->second->scanA == b || it->second->scanB == b) {
            links.erase(it);
            break;
        }
    auto [bFirst, bLast] = links.equal_range(b);
    for (auto it = bFirst; it != bLast; ++it)
        if (it->second->scanA == a || it->second->scanB == a) {
            removed = it->second;
            links.erase(it);
            break;
        }
    delete removed;
    for (RigidScan* s : {a, b}) {
        if (links.count(s) == 0) {
            linkedScans.erase(s);
            changedScans.erase(s);
        } else {
            changedScans.insert(s);
        }
    }
}

// The plane error averages two distances per pair, one along each normal, hence 2 * n. One pair
// with d = (3, 4, 0) and both normals along x gives 5 and 3. Without enough normals it is 0.
std::pair<float, float> GlobalReg::computeLinkErrors(const regMatrix& xform, const std::vector<regPoint>& pointsA,
    const std::vector<regPoint>& normalsA, const std::vector<regPoint>& pointsB, const std::vector<regPoint>& normalsB)
{
    const std::size_t n = std::min(pointsA.size(), pointsB.size());
    if (n == 0)
        return {0.0f, 0.0f};
    const bool withNormals = normalsA.size() >= n && normalsB.size() >= n;
    float sum = 0.0f, plane = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const regPoint d = pointsA[i] * xform - pointsB[i];
        sum += d.squaredLength();
        if (withNormals) {
            const float a = rotateVector(xform, normalsA[i]).dot(d);
            const float b = normalsB[i].dot(d);
            plane += a * a + b * b;
        }
    }
    return {std::sqrt(sum / float(n)), withNormals ? std::sqrt(plane / float(2 * n)) : 0.0f};
}

void GlobalReg::measureAgreement(mapEntry& link)
{
    // rel takes A's local frame to B's as the scans stand now, while link.xform is what the
    // pairwise run found. The distances between both images of a point are therefore zero when the
    // poses honour the link. If they differ by a shift of 2, the mean and RMS are 2 and maxDist2
    // is 4.
    const regMatrix rel = link.scanA->xform * rigidInverse(link.scanB->xform);
    float maxD2 = 0.0f, sumD = 0.0f, sumD2 = 0.0f;
    auto take = [&](float d2) {
        maxD2 = std::max(maxD2, d2);
        sumD += std::sqrt(d2);
        sumD2 += d2;
    };
    for (const regPoint& p : link.pointsA)
        take((p * rel - p * link.xform).squaredLength());
    for (const regPoint& q : link.pointsB)
        take((mapBack(rel, q) - mapBack(link.xform, q)).squaredLength());
    const std::size_t count = link.pointsA.size() + link.pointsB.size();
    link.maxDist2 = maxD2;
    link.meanDist = count ? sumD / float(count) : 0.0f;
    link.rmsDist = count ? std::sqrt(sumD2 / float(count)) : 0.0f;
}

// A root is an index that labels itself. Every label on the path is rewritten to the root, which
// shortens later lookups.
int GlobalReg::findRoot(std::vector<int>& labels, int i)
{
    if (labels[std::size_t(i)] == i)
        return i;
    const int root = findRoot(labels, labels[std::size_t(i)]);
    labels[std::size_t(i)] = root;
    return root;
}

// One ascending sweep is enough only if no label exceeds its own index: {0, 0, 1} becomes {0, 0,
// 0}. globalPass ensures this by joining the larger root under the smaller.
int GlobalReg::flattenLabels(std::vector<int>& labels)
{
    int largest = labels.empty() ? -1 : labels[0];
    for (std::size_t i = 1; i < labels.size(); ++i) {
        labels[i] = labels[std::size_t(labels[i])];
        largest = std::max(largest, labels[i]);
    }
    return largest;
}

float GlobalReg::sumSquaredDistances(const std::vector<regPoint>& a, const std::vector<regPoint>& b)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += (a[i] - b[i]).squaredLength();
    return sum;
}

void GlobalReg::globalPass(float tol, const ScanBounds*)
{
    tolerance = tol;
    const scanList list(linkedScans.begin(), linkedScans.end());
    std::vector<int> labels(list.size());
    std::iota(labels.begin(), labels.end(), 0);
    auto position = [&](const RigidScan* s) {
        for (std::size_t k = list.size(); k-- > 0;)
            if (list[k] == s)
                return int(k);
        return -1;
    };
    for (const auto& [scan, link] : links) {
        if (link->scanA == link->scanB)
            continue;
        const int pa = position(link->scanA), pb = position(link->scanB);
        if (pa < 0 || pb < 0)
            continue;
        const int ra = findRoot(labels, pa), rb = findRoot(labels, pb);
        if (ra < rb)
            labels[std::size_t(rb)] = ra;
        else if (rb < ra)
            labels[std::size_t(ra)] = rb;
    }
    for (std::size_t i = 0; i < labels.size(); ++i)
        findRoot(labels, int(i));
    flattenLabels(labels);
    // Links 0-2 and 1-3 among four scans give labels {0, 1, 0, 1}, hence two groups. An index that
    // is not a root collects nothing and is passed over.
    for (std::size_t root = 0; root < list.size(); ++root) {
        scanList component;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (labels[i] == int(root))
                component.push_back(list[i]);
        if (component.size() >= 2)
            solveComponent(component);
    }
    // Cleared only after all groups are solved, since solveComponent reads it to tell placed scans
    // from open ones.
    changedScans.clear();
}

void GlobalReg::solveComponent(const scanList& scans)
{
    std::vector<regMatrix> starts;
    for (RigidScan* s : scans)
        starts.push_back(s->xform);
    scanList placed, open;
    for (RigidScan* s : scans)
        (changedScans.count(s) ? open : placed).push_back(s);
    // When every scan has changed, something must still hold the frame: the scan with the most
    // links, the first on a tie.
    if (placed.empty()) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < scans.size(); ++k)
            if (linkCount(scans[k]) > linkCount(scans[best]))
                best = k;
        placed.push_back(scans[best]);
        open.clear();
        for (std::size_t k = 0; k < scans.size(); ++k)
            if (k != best)
                open.push_back(scans[k]);
    }
    std::vector<regPoint> from, to;
    while (!open.empty()) {
        std::size_t pick = 0;
        int pickCount = -1;
        // The open scan with the most links to placed ones goes next, so it is held by as many
        // constraints as possible.
        for (std::size_t k = 0; k < open.size(); ++k) {
            int n = 0;
            auto [first, last] = links.equal_range(open[k]);
            for (auto it = first; it != last; ++it)
                n += contains(placed, it->second->other(open[k])) ? 1 : 0;
            if (n > pickCount) {
                pickCount = n;
                pick = k;
            }
        }
        RigidScan* chosen = open[pick];
        open.erase(open.begin() + std::ptrdiff_t(pick));
        placed.push_back(chosen);
        // A scan that improves noticeably puts its placed neighbours in the queue to be refitted,
        // so a correction spreads through the group.
        std::deque<RigidScan*> queue{chosen};
        int extensions = 0;
        while (!queue.empty()) {
            RigidScan* f = queue.front();
            queue.pop_front();
            scanList neighbours;
            auto [first, last] = links.equal_range(f);
            for (auto it = first; it != last; ++it) {
                RigidScan* o = it->second->other(f);
                if (contains(placed, o) && o != f)
                    neighbours.push_back(o);
            }
            gatherLinkPairs(f, neighbours, from, to);
            const float e0 = sumSquaredDistances(from, to);
            const regMatrix g = hornCorrection(from, to);
            transformPoints(g, from);
            const float e1 = sumSquaredDistances(from, to);
            const float improvement = e0 - e1;
            // g acts in world space, after the scan's own pose. It is applied only when it lowers
            // the squared error.
            if (improvement > 0.0f)
                f->xform = f->xform * g;
            // The gain must be large both relative to the remaining error and in absolute terms;
            // the second test stops endless refits near zero error. After 200 extensions nothing
            // more is queued, so the loop drains. With tolerance 0.0001, going from 10 to 9.9995
            // gains 0.0005, less than the 0.00099995 needed.
            if (improvement > tolerance * e1 && improvement > 0.000001f && extensions < 200) {
                ++extensions;
                for (RigidScan* n : neighbours)
                    if (std::find(queue.begin(), queue.end(), n) == queue.end())
                        queue.push_back(n);
            }
        }
    }
    reanchorComponent(scans, starts);
    reevaluateComponent(scans);
}

// One rigid motion, fitted from the new positions P to the old positions Q, is applied to every
// scan. It cancels in each relative pose, so the agreement between links survives while the group
// stays near where it began.
void GlobalReg::reanchorComponent(const scanList& scans, const std::vector<regMatrix>& starts)
{
    auto startOf = [&](const RigidScan* s) -> const regMatrix& {
        return starts[std::size_t(std::find(scans.begin(), scans.end(), s) - scans.begin())];
    };
    std::vector<regPoint> P, Q;
    for (RigidScan* s : scans) {
        auto [first, last] = links.equal_range(s);
        for (auto it = first; it != last; ++it) {
            const mapEntry& link = *it->second;
            // The link is also filed under scanB; taking it from one side avoids counting it
            // twice.
            if (link.scanA != s || !contains(scans, link.scanB))
                continue;
            // Every 20th point is enough for one group motion: 256 pairs give 13 samples per side.
            for (std::size_t k = 0; k < link.pointsA.size(); k += 20) {
                P.push_back(link.pointsA[k] * link.scanA->xform);
                Q.push_back(link.pointsA[k] * startOf(link.scanA));
            }
            for (std::size_t k = 0; k < link.pointsB.size(); k += 20) {
                P.push_back(link.pointsB[k] * link.scanB->xform);
                Q.push_back(link.pointsB[k] * startOf(link.scanB));
            }
        }
    }
    regMatrix d;
    // Fewer than three points cannot fix a rotation, so d then keeps its default value.
    if (P.size() >= 3) {
        quatPose pose;
        horn_align(Q.data(), P.data(), int(P.size()), pose);
        d = quatPoseToMatrix(pose);
    }
    for (RigidScan* s : scans) {
        regMatrix m = s->xform * d;
        m.m[3] = m.m[7] = m.m[11] = 0.0f;
        m.m[15] = 1.0f;
        // Passing through a quaternion turns the accumulated product back into a pure rotation,
        // which mapBack depends on.
        const auto q = matrixToQuat(m);
        s->xform = quatToMatrix(q[0], q[1], q[2], q[3], regPoint(m.m[12], m.m[13], m.m[14]));
    }
}

void GlobalReg::reevaluateComponent(const scanList& scans)
{
    for (RigidScan* s : scans) {
        auto [first, last] = links.equal_range(s);
        for (auto it = first; it != last; ++it)
            if (it->second->scanA == s)
                measureAgreement(*it->second);
    }
}

// Pairs each of f's points in world space with the place where the link says it belongs, reached
// through the neighbour's pose. The neighbour's own stored points are not used. With both poses at
// identity and a link shift of (2, 0, 0), A's point (1, 0, 0) gets the target (3, 0, 0).
void GlobalReg::gatherLinkPairs(
    RigidScan* f, const scanList& neighbours, std::vector<regPoint>& from, std::vector<regPoint>& to) const
{
    from.clear();
    to.clear();
    auto [first, last] = links.equal_range(f);
    for (auto it = first; it != last; ++it) {
        const mapEntry& link = *it->second;
        RigidScan* o = link.other(f);
        if (!contains(neighbours, o))
            continue;
        const bool isA = link.scanA == f;
        const std::vector<regPoint>& own = isA ? link.pointsA : link.pointsB;
        const regMatrix map = isA ? link.xform : rigidInverse(link.xform);
        const std::size_t begin = from.size();
        for (const regPoint& p : own) {
            from.push_back(p);
            to.push_back(p * map);
        }
        // Starts at begin because earlier links' points are already in world space.
        for (std::size_t k = begin; k < from.size(); ++k) {
            from[k] = from[k] * f->xform;
            to[k] = to[k] * o->xform;
        }
    }
}

void GlobalReg::gatherAllLinkPairs(RigidScan* f, std::vector<regPoint>& from, std::vector<regPoint>& to) const
{
    scanList all;
    auto [first, last] = links.equal_range(f);
    for (auto it = first; it != last; ++it)
        all.push_back(it->second->other(f));
    gatherLinkPairs(f, all, from, to);
}

regMatrix GlobalReg::hornCorrection(const std::vector<regPoint>& from, const std::vector<regPoint>& to)
{
    quatPose pose;
    // The target comes first: the resulting pose carries from onto to.
    horn_align(to.data(), from.data(), int(std::min(from.size(), to.size())), pose);
    return quatPoseToMatrix(pose);
}

float GlobalReg::evaluate(RigidScan* scan)
{
    float sum = 0.0f;
    std::size_t count = 0;
    auto [first, last] = links.equal_range(scan);
    for (auto it = first; it != last; ++it) {
        measureAgreement(*it->second);
        const std::size_t n = it->second->pointsA.size();
        // Squares are weighted by pair count: RMS 1 over 100 pairs and 3 over 300 give sqrt(7),
        // about 2.65.
        sum += it->second->rmsDist * it->second->rmsDist * float(n);
        count += n;
    }
    if (count > 0)
        return std::sqrt(sum / float(count));
    VYR::SYSTEM::consoleErrorText("GlobalReg::evaluate() didn't have entries to evaluate\n");
    return 0.0f;
}

// Refits one scan against all its links, placed or not, until the error stops falling noticeably.
// Each correction is applied before the test, so the last one stays even if it gained little.
void GlobalReg::alignScanToLinks(RigidScan* scan)
{
    // Large enough that the first fit counts as a gain, yet doubling it still fits in a float.
    float previous = 1.7014117e38f;
    std::vector<regPoint> from, to;
    for (;;) {
        gatherAllLinkPairs(scan, from, to);
        float current = previous;
        if (!from.empty()) {
            scan->xform = scan->xform * hornCorrection(from, to);
            current = evaluate(scan);
        }
        // Without pairs, current equals previous and the loop ends. The negated comparison also
        // ends it on a NaN.
        if (!(2.0f * (previous - current) > tolerance * (previous + current + 1e-10f)))
            break;
        previous = current;
    }
}
