// Grows float boxes by the faces of meshes, for the builders of the face
// trees. The functions are templates on the mesh so that the math library
// does not depend on the mesh containers:
// - addFaceToBox reads the three corner positions of a triangle through
//   `vPos(face, corner)`, as the mesh element interface offers it;
// - editMeshPolygonBox reads the edit mesh's record arrays: `face[p]` with
//   `firstCorner` and `cornerCount`, `fv[c]` with `vertex`, `vert[v]` with
//   `position` (a point3<float>).
// Either may be given by reference or by pointer.
#pragma once

#include "engine/math/axisAlignedBox3.h"

namespace VYR::MATH {

// Grows box by corners 0, 1 and 2 of face; a null box first takes corner 0.
template <class Mesh> void addFaceToBox(axisAlignedBox3<float>& box, Mesh& mesh, unsigned int face)
{
    for (unsigned int corner = 0; corner < 3; ++corner)
        box.add(mesh.vPos(face, corner));
}
template <class Mesh> void addFaceToBox(axisAlignedBox3<float>& box, Mesh* mesh, unsigned int face)
{
    addFaceToBox(box, *mesh, face);
}

// The box of the corner positions of one polygon (null for a polygon
// without corners); polygon < number of polygon records.
template <class EditMesh> void editMeshPolygonBox(EditMesh& mesh, unsigned int polygon, axisAlignedBox3<float>& box)
{
    box.setNull();
    const auto& record = mesh.face[polygon];
    const unsigned int first = record.firstCorner;
    const unsigned int end = first + record.cornerCount;
    for (unsigned int c = first; c < end; ++c)
        box.add(mesh.vert[mesh.fv[c].vertex].position);
}
template <class EditMesh> void editMeshPolygonBox(EditMesh* mesh, unsigned int polygon, axisAlignedBox3<float>& box)
{
    editMeshPolygonBox(*mesh, polygon, box);
}

// Adds the polygon's box to box.
template <class EditMesh>
void addEditMeshPolygonToBox(EditMesh& mesh, unsigned int polygon, axisAlignedBox3<float>& box)
{
    axisAlignedBox3<float> polygonBox;
    editMeshPolygonBox(mesh, polygon, polygonBox);
    box.add(polygonBox);
}
template <class EditMesh>
void addEditMeshPolygonToBox(EditMesh* mesh, unsigned int polygon, axisAlignedBox3<float>& box)
{
    addEditMeshPolygonToBox(*mesh, polygon, box);
}

} // namespace VYR::MATH
