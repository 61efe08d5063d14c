// Triangle strips from indexed triangle lists: one long strip joined from
// greedy strips with degenerate bridges, keeping each triangle's winding.
// After P. Terdiman's stripifier: a triangle adjacency table grouped by
// radix sorting, strips grown both ways from each start face (faces with the
// fewest neighbours first), the longest of three starting edges kept.
//
// Nothing in the system draws strips yet; triStrip::compute and
// triLod::compute, which take a whole mesh, do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::MESH {

class mesh;

// A chain of byte blocks (4096 bytes, then each twice the one before) that
// appends without moving what it holds; collapse makes one copy. Bits fill a
// byte from its most significant end; values never straddle two blocks.
class growableStream {
public:
    void storeBit(bool bit);
    void storeByte(std::uint8_t value);
    void storeWord(std::uint16_t value);  // little-endian
    void storeDword(std::uint32_t value); // little-endian
    std::size_t size() const;
    // Pads pending bits; null (empty) when nothing is stored.
    const std::uint8_t* collapse();

    std::size_t blockCount() const { return blocks.size(); }
    std::size_t blockCapacity(std::size_t i) const { return blocks[i].capacity; }
    std::size_t blockUsed(std::size_t i) const { return blocks[i].used; }

private:
    struct block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    void flushBits();
    std::uint8_t* room(std::size_t bytes);

    std::vector<block> blocks;
    std::vector<std::uint8_t> collapsed;
    unsigned pendingBits = 0;
    std::uint8_t pendingByte = 0;
};

// Stable ascending sort of signed 32-bit values by bytes; read the result as
// ranks. Successive sorts of the same length start from the previous ranks.
class radixSorter {
public:
    const std::vector<std::uint32_t>& sort(const std::int32_t* values, std::size_t n);
    const std::vector<std::uint32_t>& sort(const std::uint32_t* values, std::size_t n);
    const std::vector<std::uint32_t>& ranks() const { return rank; }

private:
    std::vector<std::uint32_t> rank, other;
};

// Per triangle: its three references and the neighbour across each edge
// (edge 0 is r0-r1, 1 r0-r2, 2 r1-r2): the neighbour's index in the low 30
// bits, its own number for the shared edge in the top 2, -1 for none.
class triangleAdjacency {
public:
    struct face {
        std::uint32_t ref[3];
        std::int32_t link[3];
    };
    // False for an edge shared by more than two triangles or more than 2^30
    // triangles.
    bool build(const std::uint32_t* indices, std::size_t triangles);
    std::vector<face> faces;

    // The edge number (0, 1, 2) of face f joining a and b, -1 if none.
    static int edgeOf(const face& f, std::uint32_t a, std::uint32_t b);
};

class triStrip {
public:
    // One strip through all triangles (3 indices each), in a new list; empty
    // for no triangles or a non-manifold input (an edge shared by more than
    // two triangles). False in that last case.
    static bool computeStrip(const std::uint32_t* indices, std::size_t triangles, std::vector<std::uint32_t>& strip);
    static void compute(mesh*) { }
};

class triLod {
public:
    static void compute(mesh*) { }
};

} // namespace VYR::MESH
