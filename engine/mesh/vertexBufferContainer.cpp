/*
 * Stores and hands out vertex data, one vector per component, with the repeated code generated
 * from the VYR_VERTEX_ARRAYS list. Adds and reserves pass through declares, which asks the owning
 * mesh's declaration whether the component's bit is set. The calls that take a component number
 * pick the array by a switch over the same list, so a new entry there reaches all of them.
 */
#include "engine/mesh/vertexBufferContainer.h"

#include "engine/mesh/mesh.h"

namespace VYR::MESH {

// The owner is kept as a plain pointer and is not deleted here.
vertexBufferContainer::vertexBufferContainer(const mesh* o) : owner(o) { }

vertexBufferContainer::vertexBufferContainer(const vertexBufferContainer& other, const mesh* o)
{
    *this = other;
    // Assignment copies the arrays and leaves the owner alone, so it has to be set separately.
    owner = o;
}

vertexBufferContainer& vertexBufferContainer::operator=(const vertexBufferContainer& other)
{
#define VYR_VERTEX_COPY(Stem, stem, T, bit) stem##Array = other.stem##Array;
    VYR_VERTEX_ARRAYS(VYR_VERTEX_COPY)
#undef VYR_VERTEX_COPY
    return *this;
}

vertexBufferContainer::~vertexBufferContainer() { clear(); }

// Needs a non-null owner, whereas declares answers false without one.
const VYR::RENDERING::vertexDeclaration& vertexBufferContainer::getVertexDeclaration() const
{
    return owner->getVertexDeclaration();
}

void vertexBufferContainer::clear()
{
// Swapping with an empty temporary gives the memory back; clearing the vector would keep its
// capacity.
#define VYR_VERTEX_FREE(Stem, stem, T, bit) std::vector<T>().swap(stem##Array);
    VYR_VERTEX_ARRAYS(VYR_VERTEX_FREE)
#undef VYR_VERTEX_FREE
}

bool vertexBufferContainer::declares(unsigned bit) const
{
    return owner && (static_cast<unsigned>(owner->getVertexDeclaration().getMaskComponent()) & bit) != 0;
}

// Reports what is stored without asking the declaration, unlike getVertexComponentsData.
unsigned vertexBufferContainer::getVertexComponentsSize(unsigned component) const
{
    switch (component) {
#define VYR_VERTEX_SIZE(Stem, stem, T, bit)                                                                            \
    case bit:                                                                                                          \
        return static_cast<unsigned>(stem##Array.size());
        VYR_VERTEX_ARRAYS(VYR_VERTEX_SIZE)
#undef VYR_VERTEX_SIZE
    default:
        return 0;
    }
}

bool vertexBufferContainer::vertexComponentsReseve(unsigned component, unsigned n)
{
    switch (component) {
#define VYR_VERTEX_RESERVE(Stem, stem, T, bit)                                                                         \
    case bit:                                                                                                          \
        return reserveIn(stem##Array, bit, n);
        VYR_VERTEX_ARRAYS(VYR_VERTEX_RESERVE)
#undef VYR_VERTEX_RESERVE
    default:
        return false;
    }
}

const void* vertexBufferContainer::getVertexComponentsData(unsigned component) const
{
    if (!declares(component))
        return nullptr;
    switch (component) {
#define VYR_VERTEX_DATA(Stem, stem, T, bit)                                                                            \
    case bit:                                                                                                          \
        return stem##Array.data();
        VYR_VERTEX_ARRAYS(VYR_VERTEX_DATA)
#undef VYR_VERTEX_DATA
    default:
        return nullptr;
    }
}

bool vertexBufferContainer::addPos(unsigned, const point4f& p)
{
    switch (getVertexDeclaration().whichVertexComponentPOS()) {
    case VC::VC_POS2F:
        return addPos2f(point2f(p.x, p.y));
    case VC::VC_POS3F:
        return addPos3f(point3f(p.x, p.y, p.z));
    case VC::VC_POS4F:
        return addPos4f(p);
    default:
        return false;
    }
}

bool vertexBufferContainer::addTc(unsigned component, const point4f& p)
{
    const int set = VYR::RENDERING::vertexDeclaration::textureSetOf(static_cast<VC>(component));
    if (set < 0)
        return false;
    // The width is read from the order of the bits: those below VC_TC03F have two floats, those
    // below VC_TC04F three, the rest four. Reordering the enumeration would break this.
    const unsigned width = component < VC::VC_TC03F ? 2 : component < VC::VC_TC04F ? 3 : 4;
    if (width == 2)
        return addTc2f(unsigned(set), point2f(p.x, p.y));
    if (width == 3)
        return addTc3f(unsigned(set), point3f(p.x, p.y, p.z));
    return addTc4f(unsigned(set), p);
}

bool vertexBufferContainer::addTc2f(unsigned set, const point2f& p)
{
    std::vector<point2f>* arrays[] = {&tc02fArray, &tc12fArray, &tc22fArray, &tc32fArray, &tc42fArray};
    // The range test comes first, so the table is never read past its fifth entry. The shift
    // relies on the bits of the five sets being consecutive: set 2 gives VC_TC02F << 2, the bit of
    // tc22fArray.
    return set <= 4 && addTo(*arrays[set], unsigned(VC::VC_TC02F) << set, p);
}

bool vertexBufferContainer::addTc3f(unsigned set, const point3f& p)
{
    std::vector<point3f>* arrays[] = {&tc03fArray, &tc13fArray, &tc23fArray, &tc33fArray, &tc43fArray};
    return set <= 4 && addTo(*arrays[set], unsigned(VC::VC_TC03F) << set, p);
}

bool vertexBufferContainer::addTc4f(unsigned set, const point4f& p)
{
    std::vector<point4f>* arrays[] = {&tc04fArray, &tc14fArray, &tc24fArray, &tc34fArray, &tc44fArray};
    return set <= 4 && addTo(*arrays[set], unsigned(VC::VC_TC04F) << set, p);
}

bool vertexBufferContainer::addCol4b(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    return addCol4b(color(r, g, b, a));
}

} // namespace VYR::MESH
