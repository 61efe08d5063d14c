// The CPU-side vertex data of a renderable mesh: one array per kind of
// vertex data (positions in 2, 3 or 4 floats, normals, tangents, binormals,
// five texture sets in 2, 3 or 4 floats, colours), not interleaved and not
// necessarily of one length: the mesh's faces index each array on its own.
// An array takes data only when the owning mesh's declaration holds its
// component; other adds and reserves return false and change nothing.
#pragma once

#include "engine/core/color.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/rendering/vertexDeclaration.h"

#include <vector>

namespace VYR::MESH {

class mesh;

class vertexBufferContainer {
public:
    using point2f = VYR::MATH::point2<float>;
    using point3f = VYR::MATH::point3<float>;
    using point4f = VYR::MATH::point4<float>;
    using color = VYR::CORE::color;
    using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;

    explicit vertexBufferContainer(const mesh* owner);
    // Copies take the arrays and the owner given.
    vertexBufferContainer(const vertexBufferContainer& other, const mesh* owner);
    vertexBufferContainer& operator=(const vertexBufferContainer& other);
    virtual ~vertexBufferContainer();

    const VYR::RENDERING::vertexDeclaration& getVertexDeclaration() const;
    // Frees every array.
    void clear();

    // One family of operations per array: size, reserve, add, get (index <
    // size). getPos3fSize, pos3fReserve, addPos3f, getPos3f, ...
#define VYR_VERTEX_ARRAY(Stem, stem, T, bit)                                                                           \
    unsigned get##Stem##Size() const { return static_cast<unsigned>(stem##Array.size()); }                             \
    bool stem##Reserve(unsigned n) { return reserveIn(stem##Array, bit, n); }                                          \
    bool add##Stem(const T& value) { return addTo(stem##Array, bit, value); }                                          \
    T& get##Stem(unsigned i) { return stem##Array[i]; }                                                                \
    const T& get##Stem(unsigned i) const { return stem##Array[i]; }                                                    \
    const std::vector<T>& stem##Data() const { return stem##Array; }
// clang-format off
#define VYR_VERTEX_ARRAYS(X)                                                                                    \
    X(Pos2f, pos2f, point2f, VC::VC_POS2F) X(Pos3f, pos3f, point3f, VC::VC_POS3F)                               \
    X(Pos4f, pos4f, point4f, VC::VC_POS4F) X(Nor3f, nor3f, point3f, VC::VC_NOR3F)                               \
    X(Tan3f, tan3f, point3f, VC::VC_TAN3F) X(Bin3f, bin3f, point3f, VC::VC_BIN3F)                               \
    X(Tc02f, tc02f, point2f, VC::VC_TC02F) X(Tc03f, tc03f, point3f, VC::VC_TC03F)                               \
    X(Tc04f, tc04f, point4f, VC::VC_TC04F) X(Tc12f, tc12f, point2f, VC::VC_TC12F)                               \
    X(Tc13f, tc13f, point3f, VC::VC_TC13F) X(Tc14f, tc14f, point4f, VC::VC_TC14F)                               \
    X(Tc22f, tc22f, point2f, VC::VC_TC22F) X(Tc23f, tc23f, point3f, VC::VC_TC23F)                               \
    X(Tc24f, tc24f, point4f, VC::VC_TC24F) X(Tc32f, tc32f, point2f, VC::VC_TC32F)                               \
    X(Tc33f, tc33f, point3f, VC::VC_TC33F) X(Tc34f, tc34f, point4f, VC::VC_TC34F)                               \
    X(Tc42f, tc42f, point2f, VC::VC_TC42F) X(Tc43f, tc43f, point3f, VC::VC_TC43F)                               \
    X(Tc44f, tc44f, point4f, VC::VC_TC44F) X(Col4b, col4b, color, VC::VC_COL4B)
    // clang-format on
    VYR_VERTEX_ARRAYS(VYR_VERTEX_ARRAY)
#undef VYR_VERTEX_ARRAY

    // By component bit: 0 and false for VC_NONE or anything that is not one
    // of the 22 bits.
    unsigned getVertexComponentsSize(unsigned component) const;
    bool vertexComponentsReseve(unsigned component, unsigned n);
    // Appends to the declared position array (x, y; x, y, z; or all four);
    // the first argument is not consulted. False without a position.
    bool addPos(unsigned component, const point4f& p);
    // Appends the first 2, 3 or 4 values to the texture array the bit names.
    bool addTc(unsigned component, const point4f& p);
    // Texture set 0 to 4 of that width.
    bool addTc2f(unsigned set, const point2f& p);
    bool addTc3f(unsigned set, const point3f& p);
    bool addTc4f(unsigned set, const point4f& p);
    bool addCol4b(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);

    // The raw elements of a component's array and their count; null for an
    // absent component.
    const void* getVertexComponentsData(unsigned component) const;

private:
    vertexBufferContainer() = default;

    bool declares(unsigned bit) const;
    template <class T> bool reserveIn(std::vector<T>& a, unsigned bit, unsigned n)
    {
        if (!declares(bit))
            return false;
        a.reserve(n);
        return true;
    }
    template <class T> bool addTo(std::vector<T>& a, unsigned bit, const T& v)
    {
        if (!declares(bit))
            return false;
        a.push_back(v);
        return true;
    }

#define VYR_VERTEX_MEMBER(Stem, stem, T, bit) std::vector<T> stem##Array;
    VYR_VERTEX_ARRAYS(VYR_VERTEX_MEMBER)
#undef VYR_VERTEX_MEMBER

    const mesh* owner = nullptr;
};

} // namespace VYR::MESH
