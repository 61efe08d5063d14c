/*
 * Keeps one index per vertex component at each triangle corner, in three flat tables that share
 * the stride slots. addFace takes that stride from the owner's declaration while the container is
 * empty, and set, get and the mask calls turn a component into an offset through slotOf. Face and
 * corner numbers are not range-checked here, so callers must keep them below fn() and 3.
 */
#include "engine/mesh/faceContainer.h"

#include "engine/mesh/mesh.h"

namespace VYR::MESH {

using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;

faceContainer::faceContainer(const mesh* o) : owner(o) { }

faceContainer::faceContainer(const faceContainer& other, const mesh* o)
{
    *this = other;
    owner = o;
}

// The owner is not copied: the container goes on reading its own mesh's declaration, so the copied
// indices keep their meaning only if both declarations order their components alike.
faceContainer& faceContainer::operator=(const faceContainer& other)
{
    for (int c = 0; c < 3; ++c)
        corners[c] = other.corners[c];
    normals = other.normals;
    slots = other.slots;
    return *this;
}

faceContainer::~faceContainer() { clear(); }

const VYR::RENDERING::vertexDeclaration& faceContainer::getVertexDeclaration() const
{
    return owner->getVertexDeclaration();
}

void faceContainer::clear()
{
    // Swapping with an empty vector gives the memory back, where vector::clear would keep the
    // capacity.
    for (auto& c : corners)
        std::vector<std::uint32_t>().swap(c);
    std::vector<point3f>().swap(normals);
    slots = 0;
}

void faceContainer::facesReserve(unsigned n)
{
    // An empty container may have no stride yet, so the room is computed with the one addFace will
    // take.
    const unsigned s = fn() ? slots : getVertexDeclaration().size();
    for (auto& c : corners)
        c.reserve(std::size_t(n) * s);
    normals.reserve(n);
}

void faceContainer::addFace(unsigned n)
{
    if (fn() == 0)
        slots = getVertexDeclaration().size();
    // With 4 slots, adding 2 faces to an empty container grows each table to 8 entries, and face 1
    // starts at entry 4.
    for (auto& c : corners)
        c.resize(c.size() + std::size_t(n) * slots, 0);
    normals.resize(normals.size() + n, point3f(0, 0, 0));
}

int faceContainer::slotOf(unsigned component) const
{
    if (!owner)
        return -1;
    const int slot = getVertexDeclaration().getVertexComponentPosition(static_cast<VC>(component));
    // A slot at or past the stride counts as absent, because indexing with it would land in the
    // next face's entries. Before the first face slots is 0, so no component is found.
    return slot < static_cast<int>(slots) ? slot : -1;
}

void faceContainer::set(unsigned face, unsigned corner, unsigned component, unsigned index)
{
    const int slot = slotOf(component);
    if (slot >= 0)
        corners[corner][std::size_t(face) * slots + unsigned(slot)] = index;
}

void faceContainer::set(unsigned face, unsigned component, unsigned i0, unsigned i1, unsigned i2)
{
    const int slot = slotOf(component);
    if (slot < 0)
        return;
    const std::size_t at = std::size_t(face) * slots + unsigned(slot);
    corners[0][at] = i0;
    corners[1][at] = i1;
    corners[2][at] = i2;
}

unsigned faceContainer::get(unsigned face, unsigned corner, unsigned component) const
{
    const int slot = slotOf(component);
    return slot < 0 ? 0 : corners[corner][std::size_t(face) * slots + unsigned(slot)];
}

void faceContainer::getMaskIndex(unsigned face, unsigned corner, std::vector<int>& out) const
{
    out.resize(MI_COUNT);
    getMaskIndex(face, corner, out.data());
}

void faceContainer::getMaskSlots(int out[MI_COUNT]) const
{
    const auto& d = getVertexDeclaration();
    const VC components[MI_COUNT] = {d.whichVertexComponentPOS(), VC::VC_NOR3F, VC::VC_TAN3F, VC::VC_BIN3F,
        d.whichVertexComponentTC0(), d.whichVertexComponentTC1(), d.whichVertexComponentTC2(),
        d.whichVertexComponentTC3(), d.whichVertexComponentTC4(), VC::VC_COL4B};
    for (int i = 0; i < MI_COUNT; ++i)
        out[i] = components[i] == VC::VC_NONE ? -1 : slotOf(components[i]);
}

void faceContainer::getMaskIndex(unsigned face, unsigned corner, int out[MI_COUNT]) const
{
    int slot[MI_COUNT];
    getMaskSlots(slot);
    const std::uint32_t* entry = cornerIndices(face, corner);
    for (int i = 0; i < MI_COUNT; ++i)
        out[i] = slot[i] < 0 ? -1 : static_cast<int>(entry[slot[i]]);
}

} // namespace VYR::MESH
