// Marching-cubes tables in the reconstruction's cube numbering:
// corner c = x + 2y + 4z; face f = 2 axis + side; edge e = 4 axis + a + 2b,
// (a, b) the edge's sides on the other two axes in axis order, running from
// its corner on side 0 of its axis to the one on side 1.
//
// Bit mcCornerOrder[c] of a cube's index is set when corner c lies below
// the iso value. Each case's triangles are oriented like case 1's
// (0, 4, 8), facing away from the set corners. On a face with two diagonal
// corners below the iso value, those corners are cut off separately, the
// same choice whichever of the two cubes sharing the face looks at it, so
// the crossing segments of neighbouring cubes always agree.
#pragma once

#include <array>
#include <cstdint>

extern const int mcCornerOrder[8];

struct marchingCubes {
    // Rows of edge triples ended by -1.
    static const std::array<std::array<int8_t, 16>, 256>& triangles();
    static const std::array<uint16_t, 256>& edgeMask();
    static int triangleCount(int index);

    static int edgeAxis(int e) { return e >> 2; }
    // The edge's two corners (side 0, side 1 of its axis).
    static void edgeCorners(int e, int& c0, int& c1);
    // The two faces the edge lies on (on its first and second perpendicular axis).
    static void edgeFaces(int e, int& f0, int& f1);
    // The face two edges share, or -1.
    static int commonFace(int e0, int e1);
    // The same edge seen from the neighbour across face f, or across the edge.
    static int faceReflectEdge(int e, int f);
    static int edgeReflectEdge(int e);
    // Whether edge e lies on face f.
    static bool edgeOnFace(int e, int f);
    // The four corners of face f.
    static void faceCorners(int f, int c[4]);
};
