/*
 * Turns an indexed triangle list into one long strip. computeStrip first has triangleAdjacency
 * link faces across their shared edges, with radixSorter bringing equal edges together.
 * stripBuilder then grows a strip from each face not yet taken and appends its indices and its
 * length to two growableStream objects. Last, computeStrip flattens both streams and joins the
 * strips with repeated indices. The taken flags keep a face out of a second strip, so they have to
 * persist across all the bestStrip calls.
 */
#include "engine/mesh/triStrip.h"

#include <algorithm>
#include <cstring>

namespace VYR::MESH {

// --- growableStream ------------------------------------------------------------

void growableStream::flushBits()
{
    // The byte writers and collapse call this unconditionally, so with no bits waiting it must add
    // nothing.
    if (pendingBits == 0)
        return;
    // The waiting bits move to the top and zeros fill the rest: bits 1, 0, 1 are held as 00000101
    // and shifted by 5 to 10100000.
    const std::uint8_t value = static_cast<std::uint8_t>(pendingByte << (8 - pendingBits));
    pendingBits = 0;
    pendingByte = 0;
    *room(1) = value;
}

// Returns space that is already counted as used, so the caller must fill all of it. When the last
// block is too full its tail stays unused, and size and collapse leave that tail out. A new block
// has at least 4096 bytes and the callers ask for at most 4, so one new block is enough.
std::uint8_t* growableStream::room(std::size_t bytes)
{
    if (blocks.empty() || blocks.back().capacity - blocks.back().used < bytes) {
        block b;
        b.capacity = blocks.empty() ? 4096 : blocks.back().capacity * 2;
        b.bytes.reset(new std::uint8_t[b.capacity]);
        blocks.push_back(std::move(b));
    }
    block& b = blocks.back();
    std::uint8_t* at = b.bytes.get() + b.used;
    b.used += bytes;
    return at;
}

void growableStream::storeBit(bool bit)
{
    pendingByte = static_cast<std::uint8_t>((pendingByte << 1) | (bit ? 1 : 0));
    if (++pendingBits == 8) {
        const std::uint8_t value = pendingByte;
        pendingBits = 0;
        pendingByte = 0;
        *room(1) = value;
    }
}

void growableStream::storeByte(std::uint8_t value)
{
    // Waiting bits go out first as a padded byte, so the value starts on a byte boundary and stays
    // behind the bits in order.
    flushBits();
    *room(1) = value;
}

void growableStream::storeWord(std::uint16_t value)
{
    flushBits();
    std::uint8_t* p = room(2);
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
}

void growableStream::storeDword(std::uint32_t value)
{
    flushBits();
    std::uint8_t* p = room(4);
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

// Bits still waiting for a full byte are not counted until a flush stores them.
std::size_t growableStream::size() const
{
    std::size_t n = 0;
    for (const block& b : blocks)
        n += b.used;
    return n;
}

const std::uint8_t* growableStream::collapse()
{
    // Flushing first puts the last partial byte into the copy. The returned pointer leads into
    // collapsed, which the next call rebuilds, so it must not be kept across calls.
    flushBits();
    collapsed.clear();
    for (const block& b : blocks)
        collapsed.insert(collapsed.end(), b.bytes.get(), b.bytes.get() + b.used);
    return collapsed.empty() ? nullptr : collapsed.data();
}

// --- radixSorter ------------------------------------------------------------------

const std::vector<std::uint32_t>& radixSorter::sort(const std::int32_t* values, std::size_t n)
{
    // Flipping the sign bit orders signed values as unsigned ones.
    std::vector<std::uint32_t> keys(n);
    // For example -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000, so -1 sorts first.
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = static_cast<std::uint32_t>(values[i]) ^ 0x80000000u;
    return sort(keys.data(), n);
}

// Sorts a list of indices, not the values: rank[0] is the position of the smallest value. Passes
// run from the lowest byte to the highest. The result refers to the member rank, so a later sort
// on the same object changes it.
const std::vector<std::uint32_t>& radixSorter::sort(const std::uint32_t* values, std::size_t n)
{
    // The order is reset when the length changes. Otherwise the previous order stays and settles
    // ties, which lets several sorts in a row build one combined key.
    if (n != rank.size()) {
        rank.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            rank[i] = static_cast<std::uint32_t>(i);
    }
    if (n == 0)
        return rank;
    // One pass counts all four bytes. Counts do not depend on order, so they stay valid while the
    // passes below rearrange rank.
    std::size_t histogram[4][256] = {};
    bool sorted = true;
    std::uint32_t previous = values[rank[0]];
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t v = values[rank[k]];
        sorted = sorted && v >= previous;
        previous = v;
        for (int b = 0; b < 4; ++b)
            ++histogram[b][(v >> (8 * b)) & 0xFF];
    }
    if (sorted)
        return rank;
    other.resize(n);
    for (int b = 0; b < 4; ++b) {
        // A byte that is the same for every value moves nothing.
        if (histogram[b][(values[rank[0]] >> (8 * b)) & 0xFF] == n)
            continue;
        // Each byte value gets the first slot of its group: counts of 2, 0 and 3 give offsets 0, 2
        // and 2.
        std::size_t offset[256];
        std::size_t sum = 0;
        for (int i = 0; i < 256; ++i) {
            offset[i] = sum;
            sum += histogram[b][i];
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t r = rank[k];
            // Reading in rank order and filling each group upwards keeps equal bytes in their
            // earlier order; without that the work of the lower bytes would be lost.
            other[offset[(values[r] >> (8 * b)) & 0xFF]++] = r;
        }
        rank.swap(other);
    }
    return rank;
}

// --- triangleAdjacency -----------------------------------------------------------------

int triangleAdjacency::edgeOf(const face& f, std::uint32_t a, std::uint32_t b)
{
    auto joins = [&](std::uint32_t x, std::uint32_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (joins(f.ref[0], f.ref[1]))
        return 0;
    if (joins(f.ref[0], f.ref[2]))
        return 1;
    if (joins(f.ref[1], f.ref[2]))
        return 2;
    return -1;
}

bool triangleAdjacency::build(const std::uint32_t* indices, std::size_t n)
{
    // A face index has to fit the low 30 bits of a link, so exactly 2^30 triangles are refused
    // too.
    if (n >= (std::size_t(1) << 30))
        return false;
    faces.assign(n, face{});
    const std::size_t edges = n * 3;
    std::vector<std::uint32_t> smaller(edges), larger(edges), owner(edges);
    for (std::size_t i = 0; i < n; ++i) {
        face& f = faces[i];
        for (int k = 0; k < 3; ++k) {
            f.ref[k] = indices[i * 3 + std::size_t(k)];
            f.link[k] = -1;
        }
        const std::uint32_t ends[3][2] = {{f.ref[0], f.ref[1]}, {f.ref[0], f.ref[2]}, {f.ref[1], f.ref[2]}};
        for (int e = 0; e < 3; ++e) {
            // Putting the smaller reference first gives two faces the same key whichever way each
            // runs along the edge.
            smaller[i * 3 + std::size_t(e)] = std::min(ends[e][0], ends[e][1]);
            larger[i * 3 + std::size_t(e)] = std::max(ends[e][0], ends[e][1]);
            owner[i * 3 + std::size_t(e)] = static_cast<std::uint32_t>(i);
        }
    }
    // By face, then smaller, then larger reference: the last key leads.
    radixSorter sorter;
    sorter.sort(owner.data(), edges);
    sorter.sort(smaller.data(), edges);
    const std::vector<std::uint32_t>& order = sorter.sort(larger.data(), edges);
    // Equal edges are now neighbours in order. A run of one is a border and keeps link -1, a run
    // of two links its faces, and a longer run ends the build.
    for (std::size_t k = 0; k < edges;) {
        std::size_t end = k + 1;
        while (end < edges && smaller[order[end]] == smaller[order[k]] && larger[order[end]] == larger[order[k]])
            ++end;
        if (end - k > 2)
            return false;
        if (end - k == 2) {
            const std::uint32_t a = owner[order[k]], b = owner[order[k + 1]];
            const std::uint32_t x = smaller[order[k]], y = larger[order[k]];
            const int ea = edgeOf(faces[a], x, y), eb = edgeOf(faces[b], x, y);
            // Neighbour 5 with edge number 2 is stored as 0x80000005, which is negative as a
            // signed value. Test links against -1 and not for being below zero; -1 itself would
            // need edge number 3, which edgeOf never returns.
            faces[a].link[ea] = static_cast<std::int32_t>(b | (std::uint32_t(eb) << 30));
            faces[b].link[eb] = static_cast<std::int32_t>(a | (std::uint32_t(ea) << 30));
        }
        k = end;
    }
    return true;
}

// --- strips -----------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t faceMask = (1u << 30) - 1;

// Working state of one computeStrip call. The strips stream holds the indices of all strips end to
// end, and lengths holds one count per strip, which is needed to cut them apart again.
struct stripBuilder {
    triangleAdjacency adjacency;
    std::vector<std::uint8_t> taken;
    growableStream lengths, strips;
    unsigned stripCount = 0;

    // Walks from face start across edge (v0, v1); returns the indices written.
    std::size_t track(std::uint32_t start, std::uint32_t v0, std::uint32_t v1, std::vector<std::uint8_t>& flags,
        std::uint32_t* out, std::uint32_t* facesOut) const
    {
        std::size_t written = 2;
        out[0] = v0;
        out[1] = v1;
        std::uint32_t current = start;
        std::size_t faceCount = 0;
        for (;;) {
            const triangleAdjacency::face& f = adjacency.faces[current];
            const std::uint32_t a = out[written - 2], b = out[written - 1];
            // A face with repeated references may have none that differs from both a and b; its
            // first one is then used.
            std::uint32_t third = f.ref[0];
            for (std::uint32_t r : f.ref)
                if (r != a && r != b)
                    third = r;
            out[written++] = third;
            facesOut[faceCount++] = current;
            flags[current] = 1;
            // The walk leaves through the edge of the two newest indices, because those are the
            // two the next strip triangle will reuse.
            const int e = triangleAdjacency::edgeOf(f, b, third);
            if (e < 0 || f.link[e] == -1)
                break;
            const std::uint32_t next = static_cast<std::uint32_t>(f.link[e]) & faceMask;
            // Each step flags a new face, so this test also ends walks that run round a closed
            // ring.
            if (flags[next])
                break;
            current = next;
        }
        return written;
    }

    // Scratch of one trial, sized once: n + 5 indices and n + 2 faces.
    std::vector<std::uint32_t> stripBuffer, faceBuffer;

    void bestStrip(std::uint32_t start)
    {
        const std::size_t n = adjacency.faces.size();
        stripBuffer.resize(n + 5);
        faceBuffer.resize(n + 2);
        const auto& f = adjacency.faces[start];
        // Each pair follows the direction of the face itself, hence r2-r0 and not r0-r2. The
        // winding correction below depends on that.
        const std::uint32_t edges[3][2] = {{f.ref[0], f.ref[1]}, {f.ref[2], f.ref[0]}, {f.ref[1], f.ref[2]}};
        std::vector<std::uint32_t> best, bestFaces;
        std::size_t bestLength = 0, bestForward = 0;
        for (const auto& edge : edges) {
            // Each trial flags faces in the shared flags and clears exactly
            // those afterwards, so trials never see each other's faces.
            std::uint32_t* strip = stripBuffer.data();
            std::uint32_t* faces = faceBuffer.data();
            const std::size_t h = track(start, edge[0], edge[1], taken, strip, faces);
            // After reversing, the start face is the last triangle, reading third, v1, v0, and the
            // strip can go on past v0.
            std::reverse(strip, strip + h);
            std::reverse(faces, faces + (h - 2));
            // The second walk begins at the start face again and rewrites its three indices and
            // its face entry with the same values, then leaves across v1-v0.
            const std::size_t back = track(start, strip[h - 3], strip[h - 2], taken, strip + (h - 3), faces + (h - 3));
            // The three shared indices count once: 5 forward and 4 back give 6 indices, which is 4
            // faces.
            const std::size_t length = back + h - 3;
            if (length > bestLength) {
                bestLength = length;
                bestForward = h;
                best.assign(strip, strip + length);
                bestFaces.assign(faces, faces + (length - 2));
            }
            for (std::size_t i = 0; i < length - 2; ++i)
                taken[faces[i]] = 0;
        }
        for (std::uint32_t face : bestFaces)
            taken[face] = 1;
        // Keep the winding of the first triangle: odd forward tracks start
        // on the other side.
        if (bestForward & 1) {
            if (best.size() <= 4) {
                // With one or two triangles, swapping the middle indices turns both over: 0 1 2 3
                // becomes 0 2 1 3.
                std::swap(best[1], best[2]);
            } else {
                // Reversal turns each triangle over when the length is odd. When it is even, the
                // places also change parity and cancel that, so a doubled first index shifts
                // everything by one. With 5 forward of 6 in all, 6 - 5 is odd and the index is
                // added.
                std::reverse(best.begin(), best.end());
                if ((bestLength - bestForward) & 1)
                    best.insert(best.begin(), best.front());
            }
        }
        for (std::uint32_t index : best)
            strips.storeDword(index);
        lengths.storeDword(static_cast<std::uint32_t>(best.size()));
        ++stripCount;
    }
};

} // namespace

bool triStrip::computeStrip(const std::uint32_t* indices, std::size_t triangles, std::vector<std::uint32_t>& strip)
{
    strip.clear();
    stripBuilder builder;
    if (!builder.adjacency.build(indices, triangles))
        return false;
    const std::size_t n = triangles;
    builder.taken.assign(n, 0);
    // Faces with the fewest neighbours start first; ties by index.
    std::vector<std::uint32_t> neighbours(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t link : builder.adjacency.faces[i].link)
            neighbours[i] += link != -1;
    radixSorter sorter;
    const std::vector<std::uint32_t> order = sorter.sort(neighbours.data(), n);
    // A face swallowed by an earlier strip is skipped, so each triangle ends up in exactly one
    // strip.
    for (std::uint32_t face : order)
        if (!builder.taken[face])
            builder.bestStrip(face);

    // Collapse gives null for zero triangles, and the copy is skipped. The copies read the
    // little-endian stream in the host's own byte order.
    const std::uint8_t* lengthBytes = builder.lengths.collapse();
    const std::size_t lengthsSize = builder.lengths.size();
    std::vector<std::uint32_t> lengths(lengthsSize / 4), all(builder.strips.size() / 4);
    if (lengthBytes)
        std::memcpy(lengths.data(), lengthBytes, lengthsSize);
    if (const std::uint8_t* stripBytes = builder.strips.collapse())
        std::memcpy(all.data(), stripBytes, all.size() * 4);

    // Join with degenerate bridges; an odd running length needs one more
    // index so the next strip keeps its winding.
    std::size_t at = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const std::uint32_t* first = all.data() + at;
        std::size_t length = lengths[s];
        at += length;
        if (s > 0) {
            // Strips 0 1 2 and 5 6 7 join as 0 1 2 2 5 5 5 6 7: the length 3 is odd, so one more 5
            // puts the second strip at the even position 6.
            const bool odd = strip.size() & 1;
            strip.push_back(strip.back());
            strip.push_back(first[0]);
            if (odd) {
                // A strip that already starts with a doubled index drops one copy instead of
                // gaining another; either way its parity is corrected, and this way is shorter.
                if (length > 1 && first[0] == first[1]) {
                    ++first;
                    --length;
                } else {
                    strip.push_back(first[0]);
                }
            }
        }
        strip.insert(strip.end(), first, first + length);
    }
    return true;
}

} // namespace VYR::MESH
