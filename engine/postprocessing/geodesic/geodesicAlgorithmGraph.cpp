/*
 * Runs one Dijkstra search for two kinds of graph and answers distance, source and path queries
 * from its result. The constructors lay out the nodes once, and the two list methods supply the
 * graph's links, so the shared search knows nothing of how nodes sit on the mesh. propagate seeds
 * the nodes around each source, settles them in order of distance and leaves distance, sourceIndex
 * and previous in the nodes. The queries read those fields together with the copied sources and
 * the distance at which the search stopped, so propagate has to run first. Nodes are linked by
 * address, so the node array must not be resized afterwards.
 */
#include "engine/postprocessing/geodesic/geodesicAlgorithmGraph.h"

#include "engine/system/console.h"

#include <sstream>

namespace geodesic {

// --- queue order -----------------------------------------------------------------

bool nodeBefore(const DijkstraNode* a, const DijkstraNode* b)
{
    // The tie-break matters because std::set treats keys that compare equal as one: without it,
    // two nodes at the same distance could not both be queued.
    if (a->distance != b->distance)
        return a->distance < b->distance;
    return a->vertex->id < b->vertex->id;
}

bool nodeBefore(const SubdivisionNode* a, const SubdivisionNode* b)
{
    if (a->distance != b->distance)
        return a->distance < b->distance;
    if (a->x != b->x)
        return a->x < b->x;
    if (a->y != b->y)
        return a->y < b->y;
    if (a->z != b->z)
        return a->z < b->z;
    // Two nodes at one position (coinciding vertices) stay distinct: by node
    // index, which is their order in the one node array.
    return std::less<const SubdivisionNode*>()(a, b);
}

// --- shared search ----------------------------------------------------------------

template <class Node>
void GeodesicAlgorithmGraphBase<Node>::propagate(
    std::vector<MeshPoint>& sourcePoints, double stopDistance, std::vector<MeshPoint>* stopPoints)
{
    this->setStopConditions(stopPoints, stopDistance);
    // A copy is kept because traceBack looks sources up by index after the search is over.
    sources = sourcePoints;
    // A search that stopped early leaves nodes behind. They go before the distances are reset,
    // because the set is ordered by those distances.
    queue.clear();
    this->propagationDistanceStopped = INFINITE_DISTANCE;
    for (Node& n : nodes) {
        n.distance = INFINITE_DISTANCE;
        n.previous = nullptr;
    }
    const unsigned startMs = processClockMs();

    std::vector<Node*> listed;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].element)
            continue;
        listed.clear();
        listNodesVisibleFromSource(sources[i].element, listed);
        for (Node* n : listed) {
            const double d = n->distanceTo(sources[i]);
            // With several sources the nearest one claims the node, and on a tie the earlier one
            // keeps it. The null previous marks the node as the start of a chain.
            if (d < n->distance) {
                n->distance = d;
                n->sourceIndex = static_cast<unsigned>(i);
                n->previous = nullptr;
            }
        }
    }
    // Nodes enter the queue only after all sources are seeded, so no key changes while it is in
    // the set.
    for (Node& n : nodes)
        if (n.distance < INFINITE_DISTANCE)
            queue.insert(&n);

    std::vector<double> steps;
    std::size_t firstUnconfirmed = 0;
    for (unsigned counter = 0; !queue.empty(); ++counter) {
        if (counter % 10 == 0 && stopCheck(firstUnconfirmed))
            break;
        // Steps are never negative, so the nearest queued node cannot be improved any more and its
        // distance is final.
        Node* m = *queue.begin();
        queue.erase(queue.begin());
        listed.clear();
        steps.clear();
        // listed and steps are filled side by side: steps[k] is the length from m to listed[k].
        listNodesVisibleFromNode(m, listed, steps, m->distance);
        for (std::size_t k = 0; k < listed.size(); ++k) {
            Node* n = listed[k];
            const double d = m->distance + steps[k];
            if (d < n->distance) {
                // A finite distance that can still improve belongs to a queued node. It must be
                // erased under its old distance first, since changing the key in place would break
                // the set's order. With m at 2, a step of 1.5 and n at 4, n is erased at 4 and
                // queued again at 3.5.
                if (n->distance < INFINITE_DISTANCE)
                    queue.erase(n);
                n->distance = d;
                n->sourceIndex = m->sourceIndex;
                n->previous = m;
                queue.insert(n);
            }
        }
    }
    // Distances up to the nearest node still queued are final; bestNode rejects anything larger.
    // An empty queue means all reachable nodes were settled.
    this->propagationDistanceStopped = queue.empty() ? INFINITE_DISTANCE : (*queue.begin())->distance;
    this->timeConsumed = secondsBetween(startMs, processClockMs());
}

// Needs a non-empty queue. The search may stop only when the nearest queued distance has reached
// the limit and each stop vertex is confirmed.
template <class Node> bool GeodesicAlgorithmGraphBase<Node>::stopCheck(std::size_t& firstUnconfirmed) const
{
    const double m = (*queue.begin())->distance;
    if (m < this->maxPropagationDistance)
        return false;
    while (firstUnconfirmed < this->stopVertices.size()) {
        const auto& entry = this->stopVertices[firstUnconfirmed];
        // A vertex at distance 5 with an extra 2 is confirmed once the queue's front reaches 7.
        // Indexing by vertex id works in both graphs because vertex nodes come first.
        if (m < nodes[entry.first->id].distance + entry.second)
            return false;
        // The front distance does not decrease, so a confirmed entry stays confirmed and the
        // caller's counter saves testing it again.
        ++firstUnconfirmed;
    }
    return true;
}

template <class Node> Node* GeodesicAlgorithmGraphBase<Node>::bestNode(const MeshPoint& point, double& distance)
{
    Node* best = nullptr;
    distance = INFINITE_DISTANCE;
    if (point.type() == ElementType::VERTEX) {
        // A vertex has its own node, so its distance is exact within the graph. Other points take
        // the smallest sum of node distance and straight step over the nodes of their element.
        best = &nodes[point.element->id];
        distance = best->distance;
    } else if (point.element) {
        std::vector<Node*> listed;
        listNodesVisibleFromSource(point.element, listed);
        for (Node* n : listed) {
            const double d = n->distance + n->distanceTo(point);
            if (d < distance) {
                distance = d;
                best = n;
            }
        }
    }
    if (distance > this->propagationDistanceStopped) {
        distance = INFINITE_DISTANCE;
        best = nullptr;
    }
    return best;
}

// Writes the path from the destination to the source by following the previous links.
template <class Node>
void GeodesicAlgorithmGraphBase<Node>::traceBack(MeshPoint& destination, std::vector<MeshPoint>& path)
{
    path.clear();
    double distance = 0;
    Node* node = bestNode(destination, distance);
    // An unreached vertex can come back as a node with infinite distance, so the pointer alone is
    // not enough.
    if (!node || distance > INFINITE_DISTANCE / 2)
        return;
    path.push_back(destination);
    // Leaves the node out when the destination already lies on it, so the path does not repeat a
    // point.
    if (node->distanceTo(destination) > 1e-50)
        path.push_back(node->point());
    while (node->previous) {
        node = node->previous;
        path.push_back(node->point());
    }
    // The chain ends at a node seeded straight from its source, so one straight step completes the
    // path.
    if (node->sourceIndex < sources.size()) {
        const MeshPoint& source = sources[node->sourceIndex];
        if (node->distanceTo(source) > 1e-50)
            path.push_back(source);
    }
}

template <class Node> unsigned GeodesicAlgorithmGraphBase<Node>::bestSource(MeshPoint& point, double& distance)
{
    const Node* node = bestNode(point, distance);
    // 0 is also a valid source index, so callers tell the two cases apart by the distance.
    return node ? node->sourceIndex : 0;
}

// The template's members are defined in this source file, so a new node type needs its own line
// here or its users will not link.
template class GeodesicAlgorithmGraphBase<DijkstraNode>;
template class GeodesicAlgorithmGraphBase<SubdivisionNode>;

// --- Dijkstra ---------------------------------------------------------------------------

GeodesicAlgorithmDijkstra::GeodesicAlgorithmDijkstra(Mesh* m) : GeodesicAlgorithmGraphBase<DijkstraNode>(m)
{
    type = AlgorithmType::DIJKSTRA;
    // Sized in one go: the queue and the previous links hold addresses into this array. The mesh
    // must already be built.
    nodes.resize(mesh->vertices.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].vertex = &mesh->vertices[i];
}

void GeodesicAlgorithmDijkstra::printStatistics()
{
    GeodesicAlgorithmBase::printStatistics();
    std::ostringstream line;
    line << "uses about " << static_cast<double>(nodes.size()) * 24 / 1e6 << "Mb of memory";
    VYR::SYSTEM::consoleLine(line.str());
}

void GeodesicAlgorithmDijkstra::listNodesVisibleFromSource(MeshElement* element, std::vector<DijkstraNode*>& out)
{
    switch (element->type) {
    case ElementType::FACE:
        for (unsigned j = 0; j < 3; ++j)
            out.push_back(&nodes[element->adjacentVertices[j]->id]);
        break;
    case ElementType::EDGE:
        out.push_back(&nodes[element->adjacentVertices[0]->id]);
        out.push_back(&nodes[element->adjacentVertices[1]->id]);
        break;
    case ElementType::VERTEX:
        out.push_back(&nodes[element->id]);
        break;
    case ElementType::UNDEFINED:
        break;
    }
}

void GeodesicAlgorithmDijkstra::listNodesVisibleFromNode(
    DijkstraNode* node, std::vector<DijkstraNode*>& out, std::vector<double>& distances, double threshold)
{
    const MeshVertex* v = node->vertex;
    for (unsigned k = 0; k < v->adjacentEdges.size(); ++k) {
        const MeshEdge* e = v->adjacentEdges[k];
        DijkstraNode* n = &nodes[e->oppositeVertex(v)->id];
        // Lists only neighbours the step would shorten. From a node at 10 over an edge of length
        // 3, a neighbour at 13 or less is skipped, which also drops settled ones.
        if (n->distance > threshold + e->length) {
            out.push_back(n);
            distances.push_back(e->length);
        }
    }
}

// --- subdivision ------------------------------------------------------------------------

GeodesicAlgorithmSubdivision::GeodesicAlgorithmSubdivision(Mesh* m, unsigned subdivisionLevel)
    : GeodesicAlgorithmGraphBase<SubdivisionNode>(m)
    , level(subdivisionLevel)
{
    type = AlgorithmType::SUBDIVISION;
    // Vertices first, then level nodes per edge in edge order, as edgeNodeIndex expects. With 100
    // vertices and level 3, edge 2 owns nodes 106 to 108, at fractions 0.25, 0.5 and 0.75.
    nodes.reserve(mesh->vertices.size() + std::size_t(level) * mesh->edges.size());
    for (MeshVertex& v : mesh->vertices)
        nodes.emplace_back(MeshPoint(&v));
    for (MeshEdge& e : mesh->edges)
        for (unsigned k = 1; k <= level; ++k)
            nodes.emplace_back(MeshPoint(&e, static_cast<double>(k) / (level + 1)));
}

void GeodesicAlgorithmSubdivision::printStatistics()
{
    GeodesicAlgorithmBase::printStatistics();
    std::ostringstream line;
    line << "uses about " << static_cast<double>(nodes.size()) * 48 / 1e6 << "Mb of memory";
    VYR::SYSTEM::consoleLine(line.str());
}

// Adds an element's own nodes whose distance exceeds the threshold. Edge ends are not included, so
// callers append the vertices themselves.
void GeodesicAlgorithmSubdivision::appendElementNodes(
    MeshElement* element, std::vector<SubdivisionNode*>& out, double threshold)
{
    if (element->type == ElementType::VERTEX) {
        SubdivisionNode* n = &nodes[element->id];
        if (n->distance > threshold)
            out.push_back(n);
    } else if (element->type == ElementType::EDGE) {
        for (unsigned k = 0; k < level; ++k) {
            SubdivisionNode* n = &nodes[edgeNodeIndex(element->id, k)];
            if (n->distance > threshold)
                out.push_back(n);
        }
    }
}

void GeodesicAlgorithmSubdivision::listNodesVisibleFromSource(MeshElement* element, std::vector<SubdivisionNode*>& out)
{
    switch (element->type) {
    case ElementType::FACE:
        for (unsigned j = 0; j < 3; ++j) {
            // Distances are never negative, so a threshold of -1 lets all nodes through.
            appendElementNodes(element->adjacentVertices[j], out, -1);
            appendElementNodes(element->adjacentEdges[j], out, -1);
        }
        break;
    case ElementType::EDGE:
        appendElementNodes(element, out, -1);
        appendElementNodes(element->adjacentVertices[0], out, -1);
        appendElementNodes(element->adjacentVertices[1], out, -1);
        break;
    case ElementType::VERTEX:
        appendElementNodes(element, out, -1);
        break;
    case ElementType::UNDEFINED:
        break;
    }
}

// Links a node to those it can reach in a straight line within an adjacent face. The threshold
// only drops nodes no farther than this one; propagate makes the exact test with the step added.
void GeodesicAlgorithmSubdivision::listNodesVisibleFromNode(
    SubdivisionNode* node, std::vector<SubdivisionNode*>& out, std::vector<double>& distances, double threshold)
{
    const std::size_t before = out.size();
    if (node->type() == ElementType::VERTEX) {
        MeshVertex* v = static_cast<MeshVertex*>(node->element);
        for (unsigned k = 0; k < v->adjacentEdges.size(); ++k) {
            MeshEdge* e = v->adjacentEdges[k];
            appendElementNodes(e, out, threshold);
            appendElementNodes(e->oppositeVertex(v), out, threshold);
        }
        for (unsigned k = 0; k < v->adjacentFaces.size(); ++k)
            appendElementNodes(v->adjacentFaces[k]->oppositeEdge(v), out, threshold);
    } else if (node->type() == ElementType::EDGE) {
        MeshEdge* e = static_cast<MeshEdge*>(node->element);
        // Other inner nodes of the same edge are not linked: a path arriving from a neighbouring
        // face gets to them directly, and no detour along the edge is shorter.
        appendElementNodes(e->v0(), out, threshold);
        appendElementNodes(e->v1(), out, threshold);
        for (unsigned k = 0; k < e->adjacentFaces.size(); ++k) {
            MeshFace* f = e->adjacentFaces[k];
            appendElementNodes(f->nextEdge(e, e->v0()), out, threshold);
            appendElementNodes(f->nextEdge(e, e->v1()), out, threshold);
            appendElementNodes(f->oppositeVertex(e), out, threshold);
        }
    }
    // Measures only the entries added here, keeping the two lists aligned. The qualified call is
    // needed because the node's distance field hides the function of that name.
    for (std::size_t i = before; i < out.size(); ++i)
        distances.push_back(node->MeshPoint::distance(*out[i]));
}

} // namespace geodesic
