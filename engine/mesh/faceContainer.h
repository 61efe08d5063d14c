// The triangles of a renderable mesh: for each face, at each of its three
// corners, one index per component of the owning mesh's declaration (in the
// declaration's slot order), so a corner may use position 5, normal 12 and
// texture coordinate 3 at once; plus a normal per face. The mesh turns
// these index tuples into GPU vertices when it caches.
//
// Stored flat: corner c of face f keeps its indices at [f * slots, (f + 1) *
// slots) of table c. The slot count is the declaration's when the first face
// is added after a clear; the mesh clears whenever its declaration changes.
#pragma once

#include "engine/math/point3.h"
#include "engine/rendering/vertexDeclaration.h"

#include <cstdint>
#include <vector>

namespace VYR::MESH {

class mesh;

class faceContainer {
public:
    using point3f = VYR::MATH::point3<float>;

    // The fixed order of getMaskIndex.
    enum MASK_INDEX { MI_POS = 0, MI_NOR, MI_TAN, MI_BIN, MI_TC0, MI_TC1, MI_TC2, MI_TC3, MI_TC4, MI_COL, MI_COUNT };

    explicit faceContainer(const mesh* owner);
    faceContainer(const faceContainer& other, const mesh* owner);
    faceContainer& operator=(const faceContainer& other);
    virtual ~faceContainer();

    const VYR::RENDERING::vertexDeclaration& getVertexDeclaration() const;
    unsigned fn() const { return static_cast<unsigned>(normals.size()); }
    // Frees the corner tables and the normals.
    void clear();
    void facesReserve(unsigned n);
    // n faces whose corners hold index 0 in every slot, normals (0, 0, 0).
    void addFace(unsigned n);
    point3f& getNormal(unsigned face) { return normals[face]; }
    const point3f& getNormal(unsigned face) const { return normals[face]; }

    // Stores nothing for a component the declaration does not hold.
    void set(unsigned face, unsigned corner, unsigned component, unsigned index);
    void set(unsigned face, unsigned component, unsigned index0, unsigned index1, unsigned index2);
    // 0 for a component the declaration does not hold.
    unsigned get(unsigned face, unsigned corner, unsigned component) const;
    // Ten ints, -1 where absent: position, normal, tangent, binormal,
    // texture sets 0 to 4, colour (whichever variant is declared).
    void getMaskIndex(unsigned face, unsigned corner, std::vector<int>& out) const;
    void getMaskIndex(unsigned face, unsigned corner, int out[MI_COUNT]) const;

    // For loops over every corner: the slot of each getMaskIndex entry (-1
    // when absent), and the raw indices of a corner (slotCount of them).
    void getMaskSlots(int out[MI_COUNT]) const;
    unsigned slotCount() const { return slots; }
    const std::uint32_t* cornerIndices(unsigned face, unsigned corner) const
    {
        return corners[corner].data() + std::size_t(face) * slots;
    }

protected:
    faceContainer() = default;

private:
    int slotOf(unsigned component) const;

    std::vector<std::uint32_t> corners[3];
    std::vector<point3f> normals;
    unsigned slots = 0;
    const mesh* owner = nullptr;
};

} // namespace VYR::MESH
