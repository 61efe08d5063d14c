// Quadric-error simplification (Garland-Heckbert) on an MxStdModel.
// MxStdSlim holds the settings, the counts and the priority heap; MxQSlim
// adds one error quadric per vertex; MxEdgeQSlim contracts vertex pairs
// joined by an edge. Use: construct on a model, change settings, prepare()
// once, reduceTo() once, delete.
#pragma once

#include "engine/postprocessing/deci/errorQuadric.h"
#include "engine/postprocessing/deci/mxStdModel.h"

#include <memory>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH::POSTPROCESSING::DECI {

// A heap entry: the key and its position in the heap (-47: not in it).
struct MxHeapable {
    static constexpr int NOT_IN_HEAP = -47;
    float key = 0;
    int position = NOT_IN_HEAP;
    bool isInHeap() const { return position != NOT_IN_HEAP; }
};

// A max-heap on the key with back-pointers; every key comparison is strict,
// so entries with equal keys never trade places. The array keeps a copy of
// each key beside its entry, so sifting reads one contiguous array.
class MxHeap {
public:
    MxHeap() { items.reserve(64); }
    void insert(MxHeapable* e);
    // Moves an entry after its key changed (inserts one not in the heap).
    void update(MxHeapable* e);
    MxHeapable* extract();
    void remove(MxHeapable* e);
    // Lazy forms for keys that mostly fall: relax() moves an entry only when
    // its key rose above the one the heap holds (a fallen key stays behind as
    // an upper bound); extractExact() first re-sifts a top entry whose held
    // key is stale, so it extracts in the same order as exact updates.
    void relax(MxHeapable* e);
    MxHeapable* extractExact();
    unsigned size() const { return unsigned(items.size()); }
    MxHeapable* item(unsigned i) const { return items[i].entry; }
    void reserve(std::size_t n) { items.reserve(n); }

private:
    struct slot {
        float key;
        MxHeapable* entry;
    };
    void place(const slot& s, unsigned i)
    {
        items[i] = s;
        s.entry->position = int(i);
    }
    void upheap(unsigned i);
    void downheap(unsigned i);
    std::vector<slot> items;
};

// The contraction candidates' heap: a 4-ary max-heap of (key, pair index)
// in one fixed array laid out so that the four children of an entry share
// one 32-byte block, with the entries' positions in a side array (a heap of
// a million pairs is mostly cache misses; this halves the levels and the
// bytes of a binary heap of pointers). Comparisons are strict as in MxHeap.
class MxEdgeHeap {
public:
    static constexpr unsigned NONE = ~0u;
    // Room for ids 0 .. count-1; empties the heap.
    void reset(unsigned count);
    // Bulk loading: append ids not in the heap in any order, then build
    // once (linear time).
    void append(unsigned id, float key);
    void build();
    // Inserts an id not in the heap, or moves it to its new key.
    void update(unsigned id, float key);
    // The id with the greatest key, or NONE when empty.
    unsigned extract();
    void remove(unsigned id);
    bool contains(unsigned id) const { return positions[id] != NONE; }
    unsigned size() const { return count; }

private:
    struct slot {
        float key;
        unsigned id;
    };
    void place(const slot& s, unsigned i)
    {
        base[i] = s;
        positions[s.id] = i;
    }
    void upheap(unsigned i);
    void downheap(unsigned i);
    MxArray<slot> storage;
    slot* base = nullptr;
    unsigned count = 0;
    MxArray<unsigned> positions;
};

enum MxPlacement { MX_PLACE_ENDPOINTS = 0, MX_PLACE_ENDORMID = 1, MX_PLACE_LINE = 2, MX_PLACE_OPTIMAL = 3 };
enum MxWeighting {
    MX_WEIGHT_UNIFORM = 0,
    MX_WEIGHT_AREA = 1,
    MX_WEIGHT_ANGLE = 2,
    MX_WEIGHT_AVERAGE = 3,
    MX_WEIGHT_AREA_AVG = 4,
    MX_WEIGHT_RAWNORMALS = 5
};

class MxStdSlim {
public:
    explicit MxStdSlim(MxStdModel* model);
    virtual void prepare() = 0;
    virtual bool reduceTo(unsigned targetFaces, SYSTEM::callBack* progress) = 0;

    unsigned validVerts = 0;
    unsigned validFaces = 0;
    bool isInitialized = false;
    int placementPolicy = MX_PLACE_OPTIMAL;
    int weightingPolicy = MX_WEIGHT_AREA;
    bool willJoinOnly = false;
    double boundaryWeight = 1000.0;
    double compactnessRatio = 0.0;
    double meshingPenalty = 1.0;
    double localValidityThreshold = 0.0;
    unsigned vertexDegreeLimit = 24;

protected:
    ~MxStdSlim() = default;
    MxStdModel* m;
    MxHeap heap;
};

class MxQSlim : public MxStdSlim {
public:
    explicit MxQSlim(MxStdModel* model);
    void prepare() override;
    virtual ~MxQSlim();

    const errorQuadric& vertexQuadric(MxVertexID v) const { return quadrics[v]; }
    // When set, prepare transforms every quadric by it.
    const Mat4* objectTransform = nullptr;

protected:
    void collectQuadrics();
    void constrainBoundaries();
    void transformQuadrics(const Mat4& p);
    void discontinuityConstraint(MxVertexID i, MxVertexID j, const MxFaceList& faces);

    MxArray<errorQuadric> quadrics;
};

// A candidate pair and its key (the negated cost); the contraction point
// is computed again when the pair is taken (see placeEdge).
struct edgeCandidate {
    float key = 0;
    int v1 = -1, v2 = -1;
    int opposite(int v) const { return v == v1 ? v2 : v1; }
};

class MxEdgeQSlim : public MxQSlim {
public:
    // Called with the contraction record and its cost just before each
    // contraction (none by default).
    using contractionObserver = void (*)(const MxPairContraction& record, float cost);

    explicit MxEdgeQSlim(MxStdModel* model);
    void prepare() override;
    bool reduceTo(unsigned targetFaces, SYSTEM::callBack* progress) override;
    ~MxEdgeQSlim() override;

    contractionObserver observer = nullptr;
    // Every candidate joining two vertices the contraction may also have to
    // respect (see decimate): contractions that would pinch the surface into
    // a non-manifold edge or fold a face over are held back until the
    // neighbourhood changes.
    bool keepManifold = false;

protected:
    virtual void evaluateEdge(edgeCandidate* info);
    virtual void beforeContraction(const MxPairContraction& record);
    virtual void afterContraction(const MxPairContraction&) { }
    virtual void beforeExpansion(const MxPairContraction&) { }
    virtual void afterExpansion(const MxPairContraction&) { }

private:
    void createEdge(MxVertexID i, MxVertexID j);
    bool bulkLoading = false;
    void applyContraction(const MxPairContraction& record);
    double checkLocalValidity(MxVertexID v, const float* target);
    double minCompactness(MxVertexID v, const float* target);
    void applyPenalties(edgeCandidate* info, const float* target);
    // The contraction point of the pair (by the placement policy) and its
    // error (before penalties).
    double placeEdge(const edgeCandidate& info, float* target) const;
    bool breaksManifold(const MxPairContraction& record, const float* target);
    // vmark: 1 on the neighbours of v1 (v2 among them), 0 on the other
    // neighbours of v2; marked remembers the pair until a contraction.
    void markNeighbours(MxVertexID v1, MxVertexID v2);
    static constexpr MxVertexID NO_VERTEX = ~0u;
    MxVertexID marked[2] = {NO_VERTEX, NO_VERTEX};

    unsigned edgeIndex(const edgeCandidate* e) const { return unsigned(e - pool.data()); }

    MxArray<edgeCandidate> pool;
    MxEdgeHeap edgeHeap;
    MxListArena edgeLinks; // the pairs at each vertex, by index into pool
    MxFaceList faceScratch;
    MxPairContraction conx;
};

} // namespace VYR::MESH::POSTPROCESSING::DECI
