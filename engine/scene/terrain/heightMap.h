// The height grid a terrain is built from, with the vertex, normal and
// triangle lists derived from it. Grid point (column j, row i) is the vertex
// (j, height, i): the map's x axis is the world x axis, its y axis the world
// z axis, one grid step is one world unit and heights are world y values.
// Heights are set through the map's sizing and element operations (the raw
// map reader fills one); compute then derives the three lists.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/point3.h"
#include "engine/system/map.h"

namespace VYR::TERRAIN::MAP {

class heightMap : public SYSTEM::map<float> {
public:
    using point3f = MATH::point3<float>;
    using SYSTEM::map<float>::set;

    // Levels up to this one are accepted: the 6 (s - 1)^2 triangle indices
    // of a larger map would not fit in a 32-bit count.
    static constexpr int maxLevel = 14;

    heightMap() = default;
    heightMap(const heightMap&) = default;
    heightMap& operator=(const heightMap&) = default;
    ~heightMap() override = default;

    // --- sizing: square maps of side s = 2^level + 1 only ---------------------
    // Fills s^2 heights with value, sizes the vertex and normal lists to s^2
    // zero points and the index list to 6 (s - 1)^2 zeros. False, map
    // unchanged, for LEVEL_NONE, a negative level or one above maxLevel.
    bool set(MAP_LEVEL level, float value) override;
    bool set(int level, float value) override { return set(MAP_LEVEL(level), value); }
    // False when a side is 0 or the sides differ; otherwise the level
    // levelForSide(width): a side that is not 2^L + 1 shrinks to the largest
    // such side below it (100 gives 65).
    bool set(unsigned int width, unsigned int height, float value) override;
    // Empties the heights and the three lists; sides 0, LEVEL_NONE.
    void clear() override;
    // floor(log2(side - 1)) in exact integer arithmetic (8193 gives 13,
    // 32769 gives 15); -1 for sides 0 and 1.
    static int levelForSide(unsigned int side);

    // --- derived lists ---------------------------------------------------------
    // Fills vertices, area-weighted unit normals and the two triangles per
    // cell, (c, c + s, c + 1) and (c + s, c + s + 1, c + 1) for the top-left
    // corner c, from the current heights. Call after changing the heights.
    // Sizes the lists itself, so heights copied in by the base map's set
    // work too; does nothing for a side below 2.
    void compute();
    // target gets this map's size, heights and lists; false (target cleared)
    // when this map has no level.
    bool clone(heightMap& target) const;

    // --- queries ----------------------------------------------------------------
    // Height and unit normal of the drawn surface above (x, z): false outside
    // 0 <= x < s - 1, 0 <= z < s - 1 or before compute. The cell is split
    // along the diagonal the terrain's strips use: (g, h)-(g + 1, h + 1) in
    // odd rows, (g + 1, h)-(g, h + 1) in even rows.
    bool getLerpHeight(const float& x, const float& z, point3f& normal, float& result) const;
    bool getLerpHeight(const float& x, const float& z, float& result) const;

    // --- list access: an index out of range asserts and yields zero ----------
    unsigned int getVertexNumber() const { return unsigned(vertices.size()); }
    unsigned int getIndexNumber() const { return unsigned(indices.size()); }
    unsigned int getFaceNumber() const { return getIndexNumber() / 3; }
    point3f getVertex(unsigned int i) const;
    point3f getNormal(unsigned int i) const;
    // Element x + width * y.
    point3f getVertex(unsigned int x, unsigned int y) const;
    point3f getNormal(unsigned int x, unsigned int y) const;
    std::uint32_t getIndex(unsigned int i) const;
    // Entry x + width * y of the index list.
    std::uint32_t getIndex(unsigned int x, unsigned int y) const;

    const std::vector<point3f>& getVertices() const { return vertices; }
    const std::vector<point3f>& getNormals() const { return normals; }
    const std::vector<std::uint32_t>& getIndices() const { return indices; }

protected:
    std::vector<point3f> normals;
    std::vector<point3f> vertices;
    std::vector<std::uint32_t> indices;

private:
    // The lists have the sizes compute fills.
    bool computed() const;
};

} // namespace VYR::TERRAIN::MAP
