#include <gtest/gtest.h>

#include <vector>

#include "engine/math/meshBoxes.h"

using namespace VYR::MATH;

namespace {

using p3f = point3<float>;

// A triangle mesh offering corner positions as the mesh element interface does.
struct triangleMesh {
    std::vector<p3f> corners;
    const p3f& vPos(unsigned int face, unsigned int corner) const { return corners[3 * face + corner]; }
};

// The record arrays of an edit mesh, as the polygon box reads them.
struct polygonRecord {
    p3f normal;
    unsigned int firstCorner;
    unsigned int cornerCount;
};
struct cornerRecord {
    unsigned int polygon;
    unsigned int vertex;
};
struct vertexRecord {
    p3f normal;
    p3f position;
};
struct polygonMesh {
    std::vector<polygonRecord> face;
    std::vector<cornerRecord> fv;
    std::vector<vertexRecord> vert;
};

TEST(meshBoxes, addFaceToBoxStartsFromTheFirstCorner)
{
    const triangleMesh mesh{{p3f(1, 2, 3), p3f(-1, 5, 3), p3f(0, 0, 7), p3f(9, 9, 9), p3f(9, 9, 9), p3f(9, 9, 9)}};
    axisAlignedBox3<float> box;
    addFaceToBox(box, mesh, 0);
    EXPECT_EQ(box, axisAlignedBox3<float>(-1, 0, 3, 1, 5, 7));
    addFaceToBox(box, &mesh, 1);
    EXPECT_EQ(box, axisAlignedBox3<float>(-1, 0, 3, 9, 9, 9));
}

TEST(meshBoxes, polygonBoxCoversItsCorners)
{
    polygonMesh mesh;
    mesh.vert = {{p3f(0, 0, 1), p3f(0, 0, 0)}, {p3f(0, 0, 1), p3f(4, 0, 0)}, {p3f(0, 0, 1), p3f(4, 3, -1)},
        {p3f(0, 0, 1), p3f(0, 3, 2)}, {p3f(0, 0, 1), p3f(50, 50, 50)}};
    // Polygon 0: a quad over vertices 0..3; polygon 1: no corners; polygon 2:
    // a triangle with a far vertex.
    mesh.fv = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {2, 4}, {2, 1}};
    mesh.face = {{p3f(0, 0, 1), 0, 4}, {p3f(0, 0, 1), 4, 0}, {p3f(0, 0, 1), 4, 3}};

    axisAlignedBox3<float> box(7, 7, 7, 8, 8, 8);
    editMeshPolygonBox(mesh, 0, box);
    EXPECT_EQ(box, axisAlignedBox3<float>(0, 0, -1, 4, 3, 2));
    editMeshPolygonBox(&mesh, 1, box);
    EXPECT_TRUE(box.isNull());

    axisAlignedBox3<float> grown(-1, -1, -1, 0, 0, 0);
    addEditMeshPolygonToBox(mesh, 1, grown);
    EXPECT_EQ(grown, axisAlignedBox3<float>(-1, -1, -1, 0, 0, 0));
    addEditMeshPolygonToBox(&mesh, 2, grown);
    EXPECT_EQ(grown, axisAlignedBox3<float>(-1, -1, -1, 50, 50, 50));
}

} // namespace
