// Small dense solvers on caller-owned float arrays, beside the matrix
// classes: a symmetric 3x3 eigen-solver (normals from point
// neighbourhoods), a 3x3 LU factorisation with partial pivoting, the
// closest-approach parameters of two lines and a projective point
// transform. None allocates. 3x3 matrices are nine floats row by row.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"

namespace VYR::MATH {

// Eigen-decomposition of the symmetric a (Householder tridiagonalisation,
// then QL with implicit shifts). On return eigenvector k is column k of a
// and values holds the eigenvalues in increasing order. Each eigenvalue gets
// at most 30 QL iterations; non-finite input ends with the values reached.
void eigenSymmetric3x3(float a[9], float values[3]);

// Crout LU factorisation with implicit partial pivoting, in place: the unit
// lower and the upper triangle share a, pivots[j] is the row swapped into
// row j. False for a zero row or a zero pivot (a then partly factored).
bool luDecompose3(float a[9], int pivots[3]);
// Solves a x = b with the factors of luDecompose3, in place in b: forward
// substitution in pivot order (skipping the right-hand side's leading
// zeros), then backward substitution.
void luBackSubstitute3(const float a[9], const int pivots[3], float b[3]);

// Closest approach of line P (through p0, p1) and line Q (through q0, q1):
// Q0 + s (Q1 - Q0) and P0 + t (P1 - P0). False, s and t untouched, when the
// lines are parallel relative to their lengths: sin^2 of their angle at most
// the float epsilon (or a line is a point). Worked in double, so the
// parameters it gives are right to float precision. Points and float[3]
// arrays both fit.
bool lineLineClosestParameters(const float* p0, const float* p1, const float* q0, const float* q1, float& s, float& t);

// out = (p, 1) M divided by w unless w is 0, as point3 * matrix4.
void transformPointProjective(const matrix4<float>& m, const point3<float>& p, point3<float>& out);

} // namespace VYR::MATH
