// The engine's renderable mesh resource: kept by name in a window's mesh
// storage, shared by the geometry instances that draw it, filled by the
// primitives (quads, boxes, sky plane and dome). On the CPU it holds one
// array per vertex component and, at every face corner, one index per
// component; on first draw it merges equal index tuples into GPU vertices,
// uploads one array per component and, in detail level 0, a 32-bit triangle
// list. The window's background quads are meshes.
//
// GPU copies follow the resource rules: cache builds them and leaves nothing
// cached when the renderer refuses any part; discard only queues them on the
// renderer's discard lists (any thread); clear discards and drops the CPU
// data. cache and render run on the drawing thread.
#pragma once

#include "engine/core/color.h"
#include "engine/core/resourceBase.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/mesh/faceContainer.h"
#include "engine/mesh/lodGeometry.h"
#include "engine/mesh/vertexBufferContainer.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VYR::MESH {

class mesh : public VYR::CORE::resourceBase {
public:
    using point2f = VYR::MATH::point2<float>;
    using point3f = VYR::MATH::point3<float>;
    using point4f = VYR::MATH::point4<float>;
    using color = VYR::CORE::color;
    using vertexDeclaration = VYR::RENDERING::vertexDeclaration;

    // The renderer may be null: such a mesh is filled but never drawn. The
    // masked forms take the declaration only when it holds a position.
    explicit mesh(VYR::RENDERING::renderer* render);
    mesh(VYR::RENDERING::renderer* render, int mask);
    mesh(VYR::RENDERING::renderer* render, const vertexDeclaration& declaration);
    // A copy has its own containers and no detail levels or GPU copy.
    mesh(const mesh& other);
    mesh& operator=(const mesh& other);
    ~mesh() override;

    // --- declaration: a change clears the mesh ---------------------------
    // False, mesh untouched, when the declaration holds no position (or the
    // mask two variants of one family).
    bool setVertexDeclaration(const vertexDeclaration& declaration);
    bool setVertexDeclarationMaskComponent(int mask);
    const vertexDeclaration& getVertexDeclaration() const { return declaration; }

    VYR::MATH::axisAlignedBox3<float>& bBox() { return box; }
    const VYR::MATH::axisAlignedBox3<float>& bBox() const { return box; }
    vertexBufferContainer& vertices() { return vertexData; }
    const vertexBufferContainer& vertices() const { return vertexData; }
    faceContainer& faces() { return faceData; }
    const faceContainer& faces() const { return faceData; }
    // Detail levels (level 0 exists after the first cache) and the GPU
    // vertex buffer, for tests and diagnostics.
    const std::vector<std::unique_ptr<lodGeometry>>& getLevels() const { return levels; }
    const VYR::RENDERING::vertexBuffer& getVertexBuffer() const { return gpuVertices; }
    unsigned getGpuVertexCount() const { return gpuVertexCount; }

    // --- resource operations ----------------------------------------------
    bool cache() override;
    bool isCached() const override;
    bool discard() override;
    bool clear() override;
    // Draws level 0 as triangles (or its strips), caching first when needed;
    // nothing without a renderer or when caching fails.
    virtual void render();

    // --- normals and tangent space ----------------------------------------
    // n = (p1 - p0) x (p2 - p0) (2D form: x = y = 0), negated by flip, then
    // normalised when asked.
    static void computeFaceNormal(
        const point2f& p0, const point2f& p1, const point2f& p2, point3f& n, bool normalize, bool flip);
    static void computeFaceNormal(
        const point3f& p0, const point3f& p1, const point3f& p2, point3f& n, bool normalize, bool flip);
    static void computeFaceNormal(
        const point4f& p0, const point4f& p1, const point4f& p2, point3f& n, bool normalize, bool flip);
    // Every normal element becomes the sum of the normals of the faces whose
    // corners name it, normalised when asked. Nothing without normals.
    void computeFaceVertexNormal(bool normalize, bool flip);
    // The tangent frame of one triangle from its positions and (u, v)
    // coordinates; (1, 0, 0), (0, 1, 0), (0, 0, 1) for degenerate
    // coordinates (|det| < 1e-4).
    static void computeTBNMatrix(
        const point3f p[3], const point2f t[3], point3f& tangent, point3f& binormal, point3f& normal);
    static void computeTBNMatrix(const point3f& p0, const point3f& p1, const point3f& p2, const point2f& t0,
        const point2f& t1, const point2f& t2, point3f& tangent, point3f& binormal, point3f& normal);

    // --- primitives: each clears first; false, mesh untouched, without a
    // position in the declaration -----------------------------------------
    // Corners c0..c3 (texture (0,1), (0,0), (1,0), (1,1)), faces (0, 2, 1)
    // and (0, 3, 2); white when colours is null.
    bool makeQuad(const point4f corners[4], const color* colours);
    // The box a..b, 12 faces with inward normals, one texture square per side.
    bool makeCube(const point3f& a, const point3f& b, const color& c);
    // Sets the declaration 0x3820800 and stores each face's tangent,
    // binormal and normal in texture sets 1, 2 and 3.
    bool makeNormalMappedCube(const point3f& a, const point3f& b);
    // A shallow bowl of n x n cells; false (mesh empty) for n = 0.
    bool makeSkyPlane(
        unsigned char divisions, float innerRadius, float outerRadius, float uScale, float vScale, const color& c);
    // A dome of quads as one strip-like list; steps in whole degrees of at
    // least 1 (false, mesh empty, otherwise).
    bool makeSkyDome(float radius, float longitudeStep, float latitudeStep, float uScale, float vScale, const color& c);

private:
    mesh();

    // Merges equal corner tuples into GPU vertices; arrays per component.
    struct gpuArrays;
    unsigned createBuffer(gpuArrays& out, std::vector<std::uint32_t>& indices) const;
    point3f computeFaceNormal(unsigned face, bool normalize, bool flip);
    bool positionOf(unsigned index, point3f& p) const;

    vertexBufferContainer vertexData;
    faceContainer faceData;
    VYR::MATH::axisAlignedBox3<float> box;
    vertexDeclaration declaration;
    VYR::RENDERING::vertexBuffer gpuVertices;
    std::vector<std::unique_ptr<lodGeometry>> levels;
    unsigned drawLevel = 0;
    unsigned gpuVertexCount = 0;
};

} // namespace VYR::MESH
