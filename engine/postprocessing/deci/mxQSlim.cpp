/*
 * Simplifies a triangle mesh by repeatedly contracting the vertex pair whose merge costs least.
 * Preparation sums plane quadrics at the vertices, adds border constraints, then gives each mesh
 * edge a candidate holding its negated cost, so a max-heap yields the cheapest pair first. The
 * reduction loop takes a pair, recomputes its target point, may reject it, and otherwise merges
 * the second vertex into the first and re-evaluates the pairs left there. Quadrics, pair links and
 * heap ids all go by index and must stay in step with the model, so preparation comes before
 * reduction and nothing else may change the model in between.
 */
#include "engine/postprocessing/deci/mxQSlim.h"

#include "engine/system/callBack.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace VYR::MESH::POSTPROCESSING::DECI {

// --- heap -----------------------------------------------------------------------------------------

constexpr unsigned HEAP_ARITY = 2;

// Holds the entry aside while smaller parents drop into the gap, so each level costs one write
// instead of a swap. From index 4 the path is (4-1)/2 = 1, then (1-1)/2 = 0. The closing place
// records the position even when nothing moved, which insert relies on.
void MxHeap::upheap(unsigned i)
{
    const slot e = items[i];
    while (i > 0) {
        const unsigned parent = (i - 1) / HEAP_ARITY;
        if (!(items[parent].key < e.key))
            break;
        place(items[parent], i);
        i = parent;
    }
    place(e, i);
}

void MxHeap::downheap(unsigned i)
{
    const slot e = items[i];
    const unsigned n = size();
    for (;;) {
        const unsigned first = HEAP_ARITY * i + 1;
        if (first >= n)
            break;
        // The right child only when its key is strictly greater.
        unsigned child = first;
        const unsigned last = std::min(first + HEAP_ARITY, n);
        for (unsigned c = first + 1; c < last; ++c)
            if (items[c].key > items[child].key)
                child = c;
        if (!(items[child].key > e.key))
            break;
        place(items[child], i);
        i = child;
    }
    place(e, i);
}

void MxHeap::insert(MxHeapable* e)
{
    items.push_back({e->key, e});
    upheap(size() - 1);
}

void MxHeap::update(MxHeapable* e)
{
    if (!e->isInHeap()) {
        insert(e);
        return;
    }
    const unsigned i = unsigned(e->position);
    items[i].key = e->key;
    if (i > 0 && e->key > items[(i - 1) / HEAP_ARITY].key)
        upheap(i);
    else
        downheap(i);
}

void MxHeap::relax(MxHeapable* e)
{
    if (!e->isInHeap()) {
        insert(e);
        return;
    }
    const unsigned i = unsigned(e->position);
    if (e->key > items[i].key) {
        items[i].key = e->key;
        upheap(i);
    } else if (e->key != items[i].key && i + 1 == items.size()) {
        items[i].key = e->key; // a leaf at the end: nothing below it
    }
}

MxHeapable* MxHeap::extractExact()
{
    // Held keys are upper bounds on the real ones, so once the top's copy equals its own key no
    // other entry can beat it. A held 9 with a real key of 4 sinks below a held 7, and the 7 is
    // checked next.
    while (!items.empty() && items.front().key != items.front().entry->key) {
        items.front().key = items.front().entry->key;
        downheap(0);
    }
    return extract();
}

MxHeapable* MxHeap::extract()
{
    if (items.empty())
        return nullptr;
    MxHeapable* top = items.front().entry;
    const slot last = items.back();
    items.pop_back();
    if (!items.empty()) {
        place(last, 0);
        downheap(0);
    }
    top->position = MxHeapable::NOT_IN_HEAP;
    return top;
}

void MxHeap::remove(MxHeapable* e)
{
    if (!e->isInHeap())
        return;
    const unsigned i = unsigned(e->position);
    // Taken from the slot rather than the entry, because the heap is ordered by held keys and the
    // entry's own key may differ.
    const float held = items[i].key;
    const slot last = items.back();
    items.pop_back();
    e->position = MxHeapable::NOT_IN_HEAP;
    if (last.entry == e)
        return;
    // The last entry fills the hole. If its key is at least the removed one, everything below is
    // already small enough and it can only rise; otherwise it can only sink.
    place(last, i);
    if (held <= last.key)
        upheap(i);
    else
        downheap(i);
}

// --- the candidates' heap -------------------------------------------------------------------------

// Entry i sits at base[i]; base starts 3 slots before a 32-byte boundary,
// so the children 4i+1 .. 4i+4 fill one aligned block.
void MxEdgeHeap::reset(unsigned n)
{
    // The eight spare slots cover the shift of base, which is at most three slots. base points
    // into storage, so the array must not be resized between resets.
    storage.assign(std::size_t(n) + 8, slot{0, NONE});
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::size_t skip = ((32 - ((address + 3 * sizeof(slot)) & 31)) & 31) / sizeof(slot);
    base = storage.data() + skip;
    count = 0;
    positions.assign(n, NONE);
}

void MxEdgeHeap::append(unsigned id, float key) { place({key, id}, count++); }

void MxEdgeHeap::build()
{
    // Works backwards from the last possible parent, so the subtrees below an entry are in order
    // before it is sifted. With 10 entries it starts at index 2, whose only child is 9. The bound
    // test matters for an empty heap, where slot 0 holds no id to place.
    for (unsigned i = count / 4 + 1; i-- > 0;)
        if (i < count)
            downheap(i);
}

void MxEdgeHeap::upheap(unsigned i)
{
    const slot e = base[i];
    while (i > 0) {
        const unsigned parent = (i - 1) / 4;
        if (!(base[parent].key < e.key))
            break;
        place(base[parent], i);
        i = parent;
    }
    place(e, i);
}

void MxEdgeHeap::downheap(unsigned i)
{
    const slot e = base[i];
    const unsigned n = count;
    for (;;) {
        const unsigned first = 4 * i + 1;
        if (first >= n)
            break;
        unsigned child = first;
        if (first + 4 <= n) {
            // The sixteen grandchildren are contiguous: fetch them while
            // this level is compared.
            const std::size_t grand = 16 * std::size_t(i) + 5;
            // The first grandchild is 4(4i+1)+1 = 16i+5. Sixteen slots of eight bytes span 128
            // bytes, hence two fetches eight slots apart.
            if (grand < n) {
                __builtin_prefetch(base + grand);
                __builtin_prefetch(base + grand + 8);
            }
            const slot* c = base + first;
            unsigned a = c[1].key > c[0].key ? 1 : 0;
            const unsigned b = c[3].key > c[2].key ? 3 : 2;
            if (c[b].key > c[a].key)
                a = b;
            child = first + a;
        } else {
            for (unsigned c = first + 1; c < n; ++c)
                if (base[c].key > base[child].key)
                    child = c;
        }
        if (!(base[child].key > e.key))
            break;
        place(base[child], i);
        i = child;
    }
    place(e, i);
}

void MxEdgeHeap::update(unsigned id, float key)
{
    const unsigned i = positions[id];
    if (i == NONE) {
        place({key, id}, count++);
        upheap(count - 1);
        return;
    }
    base[i].key = key;
    if (i > 0 && key > base[(i - 1) / 4].key)
        upheap(i);
    else
        downheap(i);
}

unsigned MxEdgeHeap::extract()
{
    if (!count)
        return NONE;
    const unsigned top = base[0].id;
    positions[top] = NONE;
    if (--count) {
        place(base[count], 0);
        downheap(0);
    }
    return top;
}

void MxEdgeHeap::remove(unsigned id)
{
    const unsigned i = positions[id];
    if (i == NONE)
        return;
    positions[id] = NONE;
    const float held = base[i].key;
    const slot last = base[--count];
    if (last.id == id)
        return;
    place(last, i);
    if (held <= last.key)
        upheap(i);
    else
        downheap(i);
}

// --- MxStdSlim, MxQSlim ---------------------------------------------------------------------------

MxStdSlim::MxStdSlim(MxStdModel* model) : m(model)
{
    for (MxVertexID v = 0; v < m->vertCount(); ++v)
        if (m->vertexIsValid(v))
            ++validVerts;
    for (MxFaceID f = 0; f < m->faceCount(); ++f)
        if (m->faceIsValid(f))
            ++validFaces;
}

MxQSlim::MxQSlim(MxStdModel* model) : MxStdSlim(model), quadrics(model->vertCount()) { }

MxQSlim::~MxQSlim() = default;

void MxQSlim::collectQuadrics()
{
    for (errorQuadric& q : quadrics)
        q.clear();
    for (MxFaceID f = 0; f < m->faceCount(); ++f) {
        const MxFace& t = m->face(f);
        const Vec3 p0 = m->position(t[0]), p1 = m->position(t[1]), p2 = m->position(t[2]);
        Vec3 n = triangleRawNormal(p0, p1, p2);
        // Raw normals keep their length, twice the triangle's area, so under that policy larger
        // faces weigh more without a separate factor.
        if (weightingPolicy != MX_WEIGHT_RAWNORMALS)
            unitize(n);
        const double area = m->faceArea(f);
        errorQuadric q(n, -(n * p0), area);
        switch (weightingPolicy) {
        case MX_WEIGHT_ANGLE:
            for (int k = 0; k < 3; ++k) {
                errorQuadric qk = q;
                qk *= m->cornerAngle(f, k);
                quadrics[t[k]] += qk;
            }
            // Each corner has already received its own share, scaled by its angle, so this goes on
            // to the next face and skips the equal additions below.
            continue;
        case MX_WEIGHT_AREA:
        case MX_WEIGHT_AREA_AVG:
            q *= area;
            break;
        default:
            break;
        }
        quadrics[t[0]] += q;
        quadrics[t[1]] += q;
        quadrics[t[2]] += q;
    }
}

// Adds a plane that contains the edge and stands perpendicular to the face, so sliding along the
// border stays cheap while leaving it sideways becomes dear. For an edge along x and a face normal
// along z, the plane's normal lies along y.
void MxQSlim::discontinuityConstraint(MxVertexID i, MxVertexID j, const MxFaceList& faces)
{
    for (const MxFaceID f : faces) {
        const Vec3 org = m->position(i), dest = m->position(j);
        const Vec3 e = dest - org;
        const Vec3 n = m->faceNormal(f);
        Vec3 n2 = cross(e, n);
        unitize(n2);
        errorQuadric q(n2, -(n2 * org), 1.0);
        if (weightingPolicy == MX_WEIGHT_AREA || weightingPolicy == MX_WEIGHT_AREA_AVG) {
            q.area = norm2(e);
            q *= q.area;
        }
        q *= boundaryWeight;
        quadrics[i] += q;
        quadrics[j] += q;
    }
}

void MxQSlim::constrainBoundaries()
{
    // An edge i-j (i < j) is a border edge when one face of i holds j: count
    // the faces of i at each other corner (saturating at 2).
    MxFaceList one(1);
    for (MxVertexID i = 0; i < m->vertCount(); ++i) {
        const MxIdSpan list = m->neighbors(i);
        if (list.empty())
            continue;
        m->clearFaceCornerMarks(list);
        for (const MxFaceID f : list)
            for (int k = 0; k < 3; ++k) {
                unsigned char& c = m->vmark(m->face(f)[k]);
                if (c < 2)
                    ++c;
            }
        for (const MxFaceID f : list)
            for (int k = 0; k < 3; ++k) {
                const MxVertexID j = m->face(f)[k];
                // Taking only j > i handles each edge once and also leaves out i itself, whose own
                // count is 1 when it has a single face.
                if (j > i && m->vmark(j) == 1) {
                    m->vuser(i) = m->vuser(j) = 1;
                    one[0] = f;
                    discontinuityConstraint(i, j, one);
                }
            }
    }
}

void MxQSlim::transformQuadrics(const Mat4& p)
{
    for (errorQuadric& q : quadrics)
        q.transformBy(p);
}

void MxQSlim::prepare()
{
    collectQuadrics();
    // constrainBoundaries also sets the vuser flags by which breaksManifold knows border vertices,
    // so a weight of zero leaves out both.
    if (boundaryWeight > 0.0)
        constrainBoundaries();
    // Runs last so that face planes and border planes, all built from model coordinates, are
    // transformed alike.
    if (objectTransform)
        transformQuadrics(*objectTransform);
    isInitialized = true;
}

// --- MxEdgeQSlim ----------------------------------------------------------------------------------

MxEdgeQSlim::MxEdgeQSlim(MxStdModel* model) : MxQSlim(model) { edgeLinks.resize(model->vertCount()); }

MxEdgeQSlim::~MxEdgeQSlim() = default;

void MxEdgeQSlim::createEdge(MxVertexID i, MxVertexID j)
{
    edgeCandidate* info = &pool.emplace_back();
    edgeLinks.push(i, edgeIndex(info));
    edgeLinks.push(j, edgeIndex(info));
    info->v1 = int(i);
    info->v2 = int(j);
    evaluateEdge(info);
}

void MxEdgeQSlim::prepare()
{
    MxQSlim::prepare();
    // Counted first, so that the pairs lie in one array that never moves.
    MxVertexList star;
    MxArray<unsigned> degree(m->vertCount());
    std::size_t pairs = 0, links = 0;
    for (MxVertexID i = 0; i < m->vertCount(); ++i) {
        star.clear();
        m->vertexStar(i, star);
        degree[i] = unsigned(star.size());
        links += star.size();
        // An edge shows up in the stars of both its ends and is counted at the lower one: a lone
        // triangle gives links = 6 and pairs = 3.
        for (const MxVertexID j : star)
            pairs += i < j;
    }
    pool.clear();
    pool.reserve(pairs);
    edgeHeap.reset(unsigned(pairs));
    edgeLinks.reserve(4 * links);
    for (MxVertexID i = 0; i < m->vertCount(); ++i)
        edgeLinks.reserveList(i, degree[i]);
    // While this is set, evaluateEdge only appends; build then orders the whole heap once, which
    // is cheaper than sifting the pairs in one by one.
    bulkLoading = true;
    for (MxVertexID i = 0; i < m->vertCount(); ++i) {
        star.clear();
        m->vertexStar(i, star);
        for (const MxVertexID j : star)
            if (i < j)
                createEdge(i, j);
    }
    bulkLoading = false;
    edgeHeap.build();
}

// Policies fall back from the strongest down: free optimum, best point on the segment, then
// midpoint or endpoints. The result depends only on quadrics, positions and policies, so repeating
// the call before either end changes gives the same point, which reduceTo relies on.
double MxEdgeQSlim::placeEdge(const edgeCandidate& info, float* target) const
{
    const MxVertexID i = MxVertexID(info.v1), j = MxVertexID(info.v2);
    const errorQuadric q = quadrics[i] + quadrics[j];
    double err = 0;
    Vec3 best;
    if (placementPolicy == MX_PLACE_OPTIMAL && q.optimize(best)) {
        target[0] = float(best[0]);
        target[1] = float(best[1]);
        target[2] = float(best[2]);
        err = q.evaluate(target[0], target[1], target[2]);
    } else {
        const Vec3 vi = m->position(i), vj = m->position(j);
        Vec3 chosen;
        if (placementPolicy >= MX_PLACE_LINE && q.optimize(chosen, vi, vj)) {
            err = q(chosen);
        } else {
            const double ei = q(vi), ej = q(vj);
            if (ei < ej) {
                err = ei;
                chosen = vi;
            } else {
                err = ej;
                chosen = vj;
            }
            if (placementPolicy >= MX_PLACE_ENDORMID) {
                const Vec3 mid = (vi + vj) * 0.5;
                const double em = q(mid);
                if (em < err) {
                    err = em;
                    chosen = mid;
                }
            }
        }
        target[0] = float(chosen[0]);
        target[1] = float(chosen[1]);
        target[2] = float(chosen[2]);
    }
    if (weightingPolicy == MX_WEIGHT_AREA_AVG)
        err /= q.area;
    return err;
}

void MxEdgeQSlim::evaluateEdge(edgeCandidate* info)
{
    float target[3];
    // Negated for the max-heap: an error of 0.5 becomes -0.5 and is taken before an error of 2,
    // held as -2.
    info->key = float(-placeEdge(*info, target));
    if (meshingPenalty > 1.0)
        applyPenalties(info, target);
    if (info->key != info->key)
        info->key = -FLT_MAX; // an undefined cost comes last
    if (bulkLoading)
        edgeHeap.append(edgeIndex(info), info->key);
    else
        edgeHeap.update(edgeIndex(info), info->key);
}

double MxEdgeQSlim::checkLocalValidity(MxVertexID v, const float* target)
{
    const Vec3 vp = m->position(v);
    const Vec3 t{target[0], target[1], target[2]};
    double failures = 0;
    for (const MxFaceID f : m->neighbors(v)) {
        if (m->fmark2(f) != 1)
            continue;
        const MxFace& face = m->face(f);
        const int k = face.find(v);
        const Vec3 x = m->position(face[(k + 1) % 3]);
        const Vec3 y = m->position(face[(k + 2) % 3]);
        const Vec3 d = y - x;
        // n lies in the face plane, perpendicular to the opposite edge and pointing towards v, so
        // n * (vp - x) is the height of v over that edge.
        Vec3 n = cross(cross(d, vp - x), d);
        unitize(n);
        // With a threshold of 0.5 and a height of 2, a new height under 1 fails; with the default
        // of 0, only a target beyond the edge line does.
        if ((n * (vp - x)) * localValidityThreshold > n * (t - x))
            failures += 1;
    }
    return failures;
}

double MxEdgeQSlim::minCompactness(MxVertexID v, const float* target)
{
    const Vec3 t{target[0], target[1], target[2]};
    double best = 1.0;
    for (const MxFaceID f : m->neighbors(v)) {
        if (m->fmark2(f) != 1)
            continue;
        const MxFace& face = m->face(f);
        Vec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = face[k] == v ? t : m->position(face[k]);
        best = std::min(best, triangleCompactness(p[0], p[1], p[2]));
    }
    return best;
}

void MxEdgeQSlim::applyPenalties(edgeCandidate* info, const float* target)
{
    const MxVertexID i = MxVertexID(info->v1), j = MxVertexID(info->v2);
    const MxIdSpan n1 = m->neighbors(i);
    const MxIdSpan n2 = m->neighbors(j);
    // After the three passes, faces with one end of the pair hold 1 and shared faces, which will
    // vanish, hold 2. Clearing has to come first: done after the second pass, it would leave
    // shared faces at 1 and have them judged as survivors.
    for (const MxFaceID f : n2)
        m->fmark2(f) = 0;
    for (const MxFaceID f : n1)
        m->fmark2(f) = 1;
    for (const MxFaceID f : n2)
        ++m->fmark2(f);
    double bias = 0;
    const std::size_t degree = std::max(n1.size(), n2.size());
    if (degree > vertexDegreeLimit)
        bias += double(degree - vertexDegreeLimit) * meshingPenalty * 0.001;
    bias += meshingPenalty * (checkLocalValidity(i, target) + checkLocalValidity(j, target));
    if (compactnessRatio > 0.0) {
        const double c = std::min(minCompactness(i, target), minCompactness(j, target));
        if (c < compactnessRatio)
            bias += 1.0 - c;
    }
    info->key = float(info->key - bias);
}

void MxEdgeQSlim::markNeighbours(MxVertexID v1, MxVertexID v2)
{
    for (const unsigned e : edgeLinks.list(v2))
        m->vmark(MxVertexID(pool[e].opposite(int(v2)))) = 0;
    for (const unsigned e : edgeLinks.list(v1))
        m->vmark(MxVertexID(pool[e].opposite(int(v1)))) = 1;
    marked[0] = v1;
    marked[1] = v2;
}

void MxEdgeQSlim::beforeContraction(const MxPairContraction& rec)
{
    const MxVertexID v1 = rec.v1, v2 = rec.v2;
    // The manifold check has marked them already, unless it did not run.
    if (marked[0] != v1 || marked[1] != v2)
        markNeighbours(v1, v2);
    marked[0] = marked[1] = NO_VERTEX;
    // Reserved up front so that the pushes in the loop cannot move the arena under the list being
    // walked.
    edgeLinks.reserveList(v1, edgeLinks.size(v1) + edgeLinks.size(v2));
    // Pairs v2-u move to v1-u unless v1-u exists (or u is v1): then they die.
    for (const unsigned id : edgeLinks.list(v2)) {
        edgeCandidate& e = pool[id];
        const MxVertexID u = MxVertexID(e.opposite(int(v2)));
        // Say v1 = 3 and v2 = 7: pair 7-9 is dropped if 3-9 exists, otherwise it becomes 3-9 and
        // keeps its old key until applyContraction re-evaluates it.
        if (u == v1 || m->vmark(u)) {
            edgeLinks.erase(u, id);
            edgeHeap.remove(id);
            // The contracted pair itself is still in use by reduceTo, which clears it afterwards.
            if (u != v1)
                e.v1 = e.v2 = -1;
        } else {
            e.v1 = int(v1);
            e.v2 = int(u);
            edgeLinks.push(v1, id);
        }
    }
    edgeLinks.release(v2);
}

void MxEdgeQSlim::applyContraction(const MxPairContraction& rec)
{
    --validVerts;
    validFaces -= unsigned(rec.deadFaces.size());
    quadrics[rec.v1] += quadrics[rec.v2];
    m->vuser(rec.v1) |= m->vuser(rec.v2);
    beforeContraction(rec);
    m->applyContraction(rec);
    afterContraction(rec);
    // Position, quadric and links of v1 are final only at this point. Pairs that reduceTo took out
    // and rejected return to the heap through this pass, because update inserts an id that is
    // missing.
    for (const unsigned e : edgeLinks.list(rec.v1))
        evaluateEdge(&pool[e]);
}

bool MxEdgeQSlim::breaksManifold(const MxPairContraction& rec, const float* target)
{
    // Link condition: the common neighbours of v1 and v2 must be exactly the
    // third corners of the faces that die, and an interior edge may not join
    // two border vertices.
    const MxVertexID v1 = rec.v1, v2 = rec.v2;
    if (rec.deadFaces.size() > 1 && m->vuser(v1) && m->vuser(v2))
        return true;
    // The pairs at a vertex are exactly its neighbours, each once.
    markNeighbours(v1, v2);
    unsigned common = 0;
    for (const unsigned e : edgeLinks.list(v2)) {
        const MxVertexID u = MxVertexID(pool[e].opposite(int(v2)));
        // For an interior edge with two dying faces, a third common neighbour means three edges
        // form a ring without a face, and the merge would fold two of them into one edge with too
        // many faces.
        common += u != v1 && m->vmark(u) == 1;
    }
    if (common != rec.deadFaces.size())
        return true;
    // A tetrahedron: both ends have the other and the two common neighbours
    // only, and no border. Its contraction passes the link condition but
    // leaves two faces back to back; a closed piece stops at four faces.
    if (rec.deadFaces.size() == 2 && edgeLinks.size(v1) == 3 && edgeLinks.size(v2) == 3 && !m->vuser(v1)
        && !m->vuser(v2))
        return true;
    // Fold-over: no reshaped face may flip its normal.
    const Vec3 t{target[0], target[1], target[2]};
    for (const MxFaceID f : rec.deltaFaces) {
        const MxFace& face = m->face(f);
        Vec3 before[3], after[3];
        for (int k = 0; k < 3; ++k) {
            before[k] = m->position(face[k]);
            after[k] = face[k] == v1 || face[k] == v2 ? t : before[k];
        }
        const Vec3 n0 = triangleRawNormal(before[0], before[1], before[2]);
        const Vec3 n1 = triangleRawNormal(after[0], after[1], after[2]);
        // Rejects a turn of 90 degrees or more, and also a face whose area is zero before or
        // after.
        if (n0 * n1 <= 0.0)
            return true;
    }
    return false;
}

// Returns false when the candidates run out before the target is reached. One contraction may
// remove several faces, so the count can end below the target.
bool MxEdgeQSlim::reduceTo(unsigned targetFaces, SYSTEM::callBack* progress)
{
    const unsigned start = validFaces;
    if (start <= targetFaces)
        return true;
    while (validFaces > targetFaces) {
        if (progress) {
            // Widened to 64 bits because the product would overflow 32 bits beyond about 42.9
            // million removed faces. Going from 1000 to 200 with 600 left gives 400 * 100 / 800 =
            // 50. The early return above keeps the divisor positive.
            const unsigned p = unsigned((std::uint64_t(start - validFaces) * 100u) / (start - targetFaces));
            if (unsigned(progress->value.cV()) < p)
                progress->setValue(float(p));
        }
        const unsigned top = edgeHeap.extract();
        if (top == MxEdgeHeap::NONE)
            return false;
        edgeCandidate* info = &pool[top];
        const int v1 = info->v1, v2 = info->v2;
        if (v1 < 0 || v2 < 0 || !m->vertexIsValid(MxVertexID(v1)) || !m->vertexIsValid(MxVertexID(v2))) {
            info->v1 = info->v2 = -1;
            continue;
        }
        // The same placement that gave the key: neither end changed since.
        float target[3];
        placeEdge(*info, target);
        m->computeContraction(MxVertexID(v1), MxVertexID(v2), target, conx);
        if (willJoinOnly && !conx.deadFaces.empty())
            continue;
        // A rejected pair is out of the heap but still linked at its ends, so a later contraction
        // at either end can put it back.
        if (keepManifold && breaksManifold(conx, target))
            continue;
        if (observer)
            observer(conx, -info->key);
        applyContraction(conx);
        info->v1 = info->v2 = -1;
    }
    return true;
}

} // namespace VYR::MESH::POSTPROCESSING::DECI
