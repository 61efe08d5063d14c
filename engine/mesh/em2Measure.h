// What reading an em2 image would cost, measured as its bytes arrive: a
// reader that streams a file (out of an archive, say) learns from each
// section's count what the mesh will hold, and can stop at the first count
// that passes its bound without inflating, storing or reading the rest.
// The measure validates exactly what editMesh::parseEm2 does (every count
// against the bytes left of the declared size, every tag whole, every
// corner naming a vertex of the final list), so a whole image fed at once is
// parseEm2's first pass.
#pragma once

#include "engine/mesh/editMesh.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace VYR::MESH {

class em2Measure {
public:
    // An image of `size` bytes to be read into `into`, whose present lists
    // count as parseEm2 keeps or replaces them.
    em2Measure(const editMesh& into, std::uint64_t size);
    // The same into an empty mesh.
    explicit em2Measure(std::uint64_t size);

    // From here on, refuses the image (one console line) as soon as the
    // bytes it has brought pass what the mesh would cost once read if the
    // image ended there (bytesOnceRead()) by more than `allowance`. Bytes
    // that cost nothing (undefined tags, empty sections, a section given
    // again, a large section that a later, shorter one replaces) take time
    // and disk but no memory; no image the program writes holds more than a
    // few hundred of them. Each count is charged before its values arrive
    // and what it replaces stops counting there, so an image is refused
    // within the first section that brings too many or replaces too much,
    // whatever pieces it arrives in, and the answer is the one the whole
    // image gets.
    void refuseBytesBeyondCost(std::uint64_t allowance) { beyondCost = allowance; }

    // Takes the next bytes of the image. False (one console line) as soon as
    // they show it malformed, or when more arrive than its size.
    bool feed(const unsigned char* data, std::size_t n);
    // After the last byte: false (one console line) when the image was cut
    // short or is malformed.
    bool finish();

    // What the mesh costs once read and drawn (editMesh::openBytes), from
    // the sections seen so far: a lower bound while bytes still arrive, the
    // cost once finish said true.
    std::uint64_t bytes() const;
    // What a copy of the resulting geometry costs (no layers or colours).
    std::uint64_t geometryBytes() const;
    // What the mesh costs once read and its spare room given back: the
    // lists as the sections seen so far leave them, each the size of the
    // last section that set it. Never more than bytes().
    std::uint64_t bytesOnceRead() const;
    // The largest lists any section makes, for a reader to size them once.
    std::uint64_t mostVertices() const { return vertices; }
    std::uint64_t mostFaces() const { return faces; }
    std::uint64_t mostCorners() const { return corners; }
    std::uint64_t mostFaceColors() const { return faceColors; }
    std::uint64_t mostVertexFlags() const { return std::max(vertexFlags, vertices); }
    std::uint64_t mostFaceFlags() const { return std::max(faceFlags, faces); }
    // Layers of each kind the image adds.
    std::uint64_t floatLayers() const { return layers[0]; }
    std::uint64_t byteLayers() const { return layers[1]; }
    std::uint64_t uintLayers() const { return layers[2]; }

private:
    enum class step { magic, tag, count, nameLength, layerCount, skip, polygonCount, cornerCount, corners, failed };

    bool refuse(const std::string& why);
    // Collects `want` bytes of a field that may span pieces; true once whole.
    bool take(const unsigned char*& p, const unsigned char* end, std::size_t want);
    std::uint32_t field() const;
    std::uint64_t left() const { return size - arrived; }
    bool startSection(std::uint32_t tag);
    bool endCount();
    bool endPolygon();
    // Why an image that ends in the current step is cut short.
    std::string cutShortReason() const;
    // Whether the whole fields and values seen so far pass their cost by
    // more than the allowance.
    bool pastCost() const;

    std::uint64_t size;
    std::uint64_t arrived = 0;
    std::uint64_t beyondCost = UINT64_MAX;
    step now = step::magic;
    step afterSkip = step::tag;
    unsigned char pending[16] = {};
    std::size_t have = 0;
    std::uint32_t tag = 0;
    std::uint64_t skipLeft = 0;

    // The current polygon section.
    std::uint32_t polygonsLeft = 0;
    std::uint32_t cornersLeft = 0;
    std::uint64_t sectionCorners = 0;
    std::uint32_t maxIndex = 0;
    bool anyCorner = false;
    bool polygonsSeen = false;

    // The final vertex count, and the largest corner index the mesh holds
    // before (checked only when no polygon section replaces its corners).
    std::uint64_t finalVertices = 0;
    std::uint64_t keptCorners = 0;
    std::uint32_t keptMaxIndex = 0;

    std::uint64_t vertices = 0, faces = 0, corners = 0;
    std::uint64_t faceColors = 0, vertexFlags = 0, faceFlags = 0;
    // The same lists as the last section of each kind leaves them.
    std::uint64_t nowFaces = 0, nowCorners = 0;
    std::uint64_t nowFaceColors = 0, nowVertexFlags = 0, nowFaceFlags = 0;
    std::uint64_t layers[3] = {};
    // Layers, edge colours and texture coordinates: what the image adds
    // and what the mesh keeps.
    std::uint64_t otherBytes = 0;
};

} // namespace VYR::MESH
