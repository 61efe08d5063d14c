// Exact geodesic distances on a triangle mesh by window propagation, after
// J. S. B. Mitchell, D. M. Mount and C. H. Papadimitriou, "The discrete
// geodesic problem", SIAM J. Comput. 16(4), 1987, in the interval form of
// Surazhsky et al., "Fast exact and approximate geodesics on meshes", 2005.
//
// Every edge carries a list of windows: intervals of the edge whose distance
// to the nearest source is given in closed form by an unfolded pseudo-source.
// Windows are propagated across faces in order of increasing distance and
// merged with the windows already on the edge they reach. After propagate,
// bestSource and traceBack read the windows (geodesicAlgorithmExactTrace.cpp).
#pragma once

#include "engine/postprocessing/geodesic/geodesicAlgorithmBase.h"

#include <memory>
#include <set>
#include <vector>

namespace geodesic {

enum class WindowDirection { VIA_FACE_0 = 0, VIA_FACE_1 = 1, FROM_SOURCE_POINT = 2, NO_DIRECTION = 3 };

// An interval of an edge in the edge's frame: x along the edge from its
// vertex 0, y across it; the side the distance comes from has y <= 0. The
// stop is the start of next, or the edge's length for the last window.
struct Window {
    double start = 0;
    double d = INFINITE_DISTANCE; // sources to pseudo-source; infinite: empty window
    double pseudoX = 0;
    double pseudoY = 0;             // <= 0
    double min = INFINITE_DISTANCE; // smallest distance over the window
    Window* next = nullptr;
    MeshEdge* edge = nullptr;
    unsigned sourceIndex = 0;
    WindowDirection direction = WindowDirection::NO_DIRECTION;

    double stop() const { return next ? next->start : edge->length; }
    double distanceAt(double x) const;
    // The minimum over [start, stop].
    double minFor(double stop) const;
};

// A window the propagation step produces, with an explicit stop.
struct CandidateWindow : Window {
    double stopX = 0;
};

// The windows of one edge: once it has any, they cover the whole edge.
struct WindowList {
    MeshEdge* edge = nullptr;
    Window* first = nullptr;
    // The first window whose stop is not below x; null for an empty list.
    Window* covering(double x) const;
};

// Blocks of windows that never move, and a free list of released windows of
// fixed room (2 x block size); windows released beyond it wait for the reset,
// which keeps the first block and the free list's room for the next round.
class WindowPool {
public:
    void reset(std::size_t blockSize, std::size_t reserve);
    Window* take();
    void release(Window* w);
    std::size_t blockSizeValue() const { return blockSize; }
    std::size_t reserveValue() const { return reserveCount; }
    // Windows held by the blocks.
    std::size_t capacity() const { return blocks.size() * blockSize; }

private:
    std::vector<std::unique_ptr<Window[]>> blocks;
    std::vector<Window*> freeList;
    std::size_t blockSize = 1;
    std::size_t reserveCount = 1;
    std::size_t position = 0;
};

// A source and its index in the caller's list.
struct IndexedSource {
    MeshPoint point;
    unsigned index = 0;
};

class GeodesicAlgorithmExact : public GeodesicAlgorithmBase {
public:
    explicit GeodesicAlgorithmExact(Mesh* mesh);
    ~GeodesicAlgorithmExact() override;

    void propagate(std::vector<MeshPoint>& sources, double stopDistance = INFINITE_DISTANCE,
        std::vector<MeshPoint>* stopPoints = nullptr) override;
    void traceBack(MeshPoint& destination, std::vector<MeshPoint>& path) override;
    unsigned bestSource(MeshPoint& point, double& distance) override;
    // The base's line, then memory, window count, queue peak and steps.
    void printStatistics() override;

    // Windows on all lists, empty ones included.
    std::size_t windowCount() const;
    // Bytes held by the window pool, the lists and the queue's peak.
    std::size_t memoryBytes() const;
    const WindowList& windowList(unsigned edgeId) const { return lists[edgeId]; }
    WindowList& windowList(unsigned edgeId) { return lists[edgeId]; }
    unsigned maxQueueSize = 0;
    unsigned iterations = 0;

    // --- the steps, open to tests -----------------------------------------
    // Puts count (1 or 2) candidates from the corner step onto newEdge across
    // face: a sliver below 1e-6 of the edge joins its neighbour, ends snap to
    // the edge's ends, invert mirrors them; returns the new count.
    unsigned buildCandidates(CandidateWindow* c, unsigned count, MeshEdge* newEdge, const MeshFace* face,
        const Window& from, bool invert) const;
    // Merges count (1 or 2) candidates already built onto the list's edge.
    void mergeCandidates(WindowList& list, CandidateWindow* candidates, unsigned count);
    // Pieces of old window z (on a list) against candidate q: owner 0 old,
    // 1 new, and starts; returns the piece count (at most 5).
    unsigned intersect(const Window& z, const CandidateWindow& q, unsigned owner[5], double start[6]) const;
    std::size_t queueSize() const { return queue.size(); }
    // Orders the queue's windows: (min, start, edge id).
    struct queueOrder {
        bool operator()(const Window* a, const Window* b) const;
    };
    const std::set<Window*, queueOrder>& windowQueue() const { return queue; }

private:
    struct bestWindow {
        Window* window = nullptr;
        double distance = INFINITE_DISTANCE;
        double position = 0;
        unsigned sourceIndex = 0;
    };

    void clear();
    void addInitialWindows();
    void propagateWindow(Window* w);
    // Candidates across the face corner at the old edge's vertex 0.
    unsigned propagateCorner(double px, double py, double d, double b, double e, double angle, double newLength,
        bool first, bool last, bool turnLeft, bool turnRight, CandidateWindow out[2]) const;
    void enqueue(Window* w);
    bool dequeue(Window* w);
    void closePrevious(Window*& previous, Window* nextWindow);
    bool stopCheck(unsigned& firstUnconfirmed) const;
    double vertexDistance(const MeshVertex* v) const;

    // Trace-back helpers.
    bestWindow bestFirstWindow(const MeshPoint& point) const;
    bestWindow closestOnList(const WindowList& list, const MeshPoint& point) const;
    int visibleSource(const MeshPoint& point) const;
    void candidateEdges(const MeshPoint& point, std::vector<MeshEdge*>& out) const;

    std::set<Window*, queueOrder> queue;
    WindowPool pool;
    std::vector<WindowList> lists;
    // Edges whose list got windows in this propagation: only they are
    // emptied again, so a propagation stopped early costs what it reached.
    std::vector<unsigned> usedLists;
    std::vector<IndexedSource> sources;
    std::vector<const IndexedSource*> sortedSources;
};

} // namespace geodesic
