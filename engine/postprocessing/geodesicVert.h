// One point of a geodesic path on an edit mesh, as the polyline cut reads
// it: what the point lies on and where.
#pragma once

namespace VYR::MESH::ALGO::PATH {

enum : int {
    PATH_POINT_VERTEX = 0, // index: the vertex
    PATH_POINT_FACE = 1,   // index: the edit-mesh polygon
    PATH_POINT_EDGE = 2,   // index: the edit-mesh edge (invalid index when none)
};

struct geodesicVert {
    int kind = PATH_POINT_VERTEX;
    int index = 0;
    float x = 0, y = 0, z = 0;
};

} // namespace VYR::MESH::ALGO::PATH
