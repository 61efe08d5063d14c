#include "engine/math/matrix4.h"

#include "engine/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace VYR::MATH;

namespace {

using m4 = matrix4<float>;
using p3 = point3<float>;
using p4 = point4<float>;

void expectNear(const m4& a, const m4& b, float tol, const char* what = "")
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(a.m[k], b.m[k], tol) << what << " element " << k;
}

TEST(matrix4, constructionAndConstants)
{
    const m4 id;
    const m4 zero(true);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(id.m[k], k % 5 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(zero.m[k], 0.0f);
    }
    EXPECT_EQ(id, m4::IDENTITY());
    EXPECT_EQ(zero, m4::ZERO());
    EXPECT_EQ(&m4::IDENTITY(), &m4::IDENTITY());
    const m4 seq(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    EXPECT_EQ(seq(2, 1), 9.0f);
    EXPECT_EQ(seq[3][0], 12.0f);
    EXPECT_EQ(seq.getRow(1), p4(4, 5, 6, 7));
    EXPECT_EQ(seq.getColumn(1), p4(1, 5, 9, 13));
    EXPECT_EQ(seq.getTranslateVector(), p3(12, 13, 14));
    EXPECT_EQ(seq.getScaleVector(), p3(0, 5, 10));
    float cm[16];
    seq.getColumnMajor(cm);
    EXPECT_EQ(std::memcmp(cm, seq.getTranspose().m, sizeof(cm)), 0);
    EXPECT_EQ(seq.getTranspose().setTranspose(), seq);
    const matrix3<float> block = seq.toMatrix3();
    EXPECT_EQ(block, matrix3<float>(0, 1, 2, 4, 5, 6, 8, 9, 10));

    // The reduced int instance.
    matrix4<int> mi;
    EXPECT_EQ(mi(3, 3), 1);
    mi.setZero();
    mi[0][0] = -7;
    mi[2][2] = 3;
    EXPECT_EQ(mi.getNorm(), 7);
    EXPECT_EQ(mi.getRowsNumber(), 4u);
}

TEST(matrix4, elementwiseArithmeticAndRowColumnSetters)
{
    // a[k] = k and b[k] = 2k + 1, so every element of a result names its index.
    m4 a(true), b(true);
    for (int k = 0; k < 16; ++k) {
        a.m[k] = float(k);
        b.m[k] = float(2 * k + 1);
    }
    m4 inPlaceSum = a, inPlaceDifference = a, inPlaceScaled = a;
    inPlaceSum += b;
    inPlaceDifference -= b;
    inPlaceScaled *= 3.0f;
    const m4 sum = a + b, difference = a - b, negated = -a, scaled = a * 3.0f, quarter = a / 4.0f;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(sum.m[k], float(3 * k + 1)) << k;
        EXPECT_EQ(inPlaceSum.m[k], float(3 * k + 1)) << k;
        EXPECT_EQ(difference.m[k], float(-k - 1)) << k;
        EXPECT_EQ(inPlaceDifference.m[k], float(-k - 1)) << k;
        EXPECT_EQ(negated.m[k], -float(k)) << k;
        EXPECT_EQ(scaled.m[k], float(3 * k)) << k;
        EXPECT_EQ(inPlaceScaled.m[k], float(3 * k)) << k;
        EXPECT_EQ(quarter.m[k], float(k) * 0.25f) << k;
    }

    m4 rows, columns;
    rows.setRow(2, p4(10, 20, 30, 40));
    columns.setColumn(1, p4(10, 20, 30, 40));
    EXPECT_EQ(rows, m4(1, 0, 0, 0, 0, 1, 0, 0, 10, 20, 30, 40, 0, 0, 0, 1));
    EXPECT_EQ(columns, m4(1, 10, 0, 0, 0, 20, 0, 0, 0, 30, 1, 0, 0, 40, 0, 1));
}

TEST(matrix4, rowVectorsAndColumnFormProducts)
{
    // A positive angle about z turns x towards y for row vectors.
    const m4 rz = m4::getRotateRad(mathBase<float>::HALF_PI(), 0, 0, 1);
    const p4 turned = p4(1, 0, 0, 1) * rz;
    EXPECT_NEAR(turned.x, 0.0f, 1e-7f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-7f);
    EXPECT_EQ(turned.z, 0.0f);
    EXPECT_EQ(turned.w, 1.0f);

    const m4 t = m4::getTranslate(1, 2, 3);
    EXPECT_EQ(t * p3(1, 0, 0), p3(0.5f, 0, 0)); // column form: w = 1 + 1
    EXPECT_EQ(p3(1, 0, 0) * t, p3(2, 2, 3));    // row form
    EXPECT_EQ(t * p4(1, 0, 0, 1), p4(1, 0, 0, 2));

    // Row-vector product with w = 0 (no division) and w = 2.
    m4 a;
    a.setRow(3, p4(5, 6, 7, 0));
    EXPECT_EQ(p3(1, 2, 3) * a, p3(6, 8, 10));
    a(3, 3) = 2;
    EXPECT_EQ(p3(1, 2, 3) * a, p3(3, 4, 5));

    // A * B applies A first.
    const m4 s = m4::getScale(2, 2, 2);
    EXPECT_EQ(p3(1, 0, 0) * (s * t), p3(3, 2, 3));
    EXPECT_EQ(p3(1, 0, 0) * (t * s), p3(4, 4, 6));
    // A matrix that is not symmetric, so that the transposed side shows.
    const m4 shear(1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 0, 4, 0, 0, 1);
    EXPECT_EQ(shear.transposeTimes(t), m4(5, 8, 12, 4, 2, 1, 0, 0, 0, 3, 1, 0, 1, 2, 3, 1));
    EXPECT_EQ(shear.timesTranspose(t), m4(1, 2, 0, 5, 0, 1, 3, 11, 0, 0, 1, 3, 4, 0, 0, 5));
    // u . (M v) with M v in column form: the translation lands in w.
    EXPECT_EQ(t.qForm(p4(1, 1, 1, 1), p4(0, 0, 0, 1)), 1.0f);
    EXPECT_EQ(t.qForm(p4(1, 1, 1, 1), p4(1, 0, 0, 1)), 3.0f);
}

TEST(matrix4, rotationNormalisesItsAxis)
{
    const m4 r = m4::getRotateRad(0.7f, p3(0, 0, 2));
    expectNear(r, m4::getRotateRad(0.7f, p3(0, 0, 1)), 0, "scaled axis");
    // A zero axis leaves cos(a) on the 3x3 diagonal.
    const m4 z = m4::getRotateRad(0.5f, p3(0, 0, 0));
    const float c = std::cos(0.5f);
    for (int k = 0; k < 16; ++k) {
        const float expected = (k == 15) ? 1.0f : (k % 5 == 0 ? c : 0.0f);
        EXPECT_NEAR(z.m[k], expected, 1e-7f) << k;
    }
    expectNear(m4::getRotateDeg(90, 1, 1, 0), m4::getRotateRad(mathBase<float>::HALF_PI(), 1, 1, 0), 1e-7f);
    // The 3x3 block is the transpose of the column-form matrix3 rotation.
    const p3 axis = p3(1, 2, 3).normalize();
    expectNear(matrix3<float>(0.9f, axis).toMatrix4(), m4::getRotateRad(0.9f, axis).getTranspose(), 1e-6f);
}

TEST(matrix4, quaternionConstructorGivesTheRowFormRotation)
{
    EXPECT_EQ(m4(quaternion<float>(0, 0, 0, 0)), m4::IDENTITY());
    EXPECT_EQ(m4(quaternion<float>(1, 0, 0, 0)), m4::IDENTITY());
    const double a = 0.8;
    const matrix4<double> fromQ(quaternion<double>(std::cos(a / 2), 0, 0, std::sin(a / 2)));
    const matrix4<double> direct = matrix4<double>::getRotateRad(a, 0, 0, 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(fromQ.m[k], direct.m[k], 1e-15) << k;
    // A non-unit quaternion gives the same rotation.
    const point3<double> u = point3<double>(1, -2, 2).normalize();
    const double h = 1.3 / 2;
    const matrix4<double> scaled(
        quaternion<double>(3 * std::cos(h), 3 * std::sin(h) * u.x, 3 * std::sin(h) * u.y, 3 * std::sin(h) * u.z));
    const matrix4<double> axisAngle = matrix4<double>::getRotateRad(1.3, u);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(scaled.m[k], axisAngle.m[k], 1e-15) << k;
}

TEST(matrix4, inverseIsExactAboutSingularity)
{
    const m4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(singular.determinant(), 0.0f);
    EXPECT_EQ(singular.getInverse(), m4::ZERO());
    m4 s = singular;
    s.setInverse();
    EXPECT_EQ(s, m4::ZERO());

    m4 tiny;
    tiny(0, 0) = 1e-30f;
    EXPECT_EQ(tiny.determinant(), 1e-30f);
    const m4 inv = tiny.getInverse();
    EXPECT_FLOAT_EQ(inv(0, 0), 1e30f);
    EXPECT_EQ(inv(1, 1), 1.0f);

    // Affine transforms, with a perspective after them (the picking
    // inverse), and with every element of the last column set: each term of
    // the determinant and the adjugate takes part.
    const matrix4<double> perspective = matrix4<double>::getPerspectiveLHDeg(60.0, 1.5, 0.5, 20.0);
    for (unsigned seed = 1; seed <= 60; ++seed) {
        matrix4<double> a = matrix4<double>::getRandomTransform(seed);
        if (seed > 40) {
            a.m[3] = 0.3;
            a.m[7] = -0.2;
            a.m[11] = 0.1;
            a.m[15] = 1.5;
        } else if (seed > 20) {
            a = a * perspective;
        }
        const matrix4<double> prod = a * a.getInverse();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(prod.m[k], k % 5 == 0 ? 1.0 : 0.0, 1e-9) << seed;
        const matrix4<double> adj = a.adjoint() * a;
        const double det = a.determinant();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(adj.m[k] / det, k % 5 == 0 ? 1.0 : 0.0, 1e-9);
    }
}

TEST(matrix4, scalarDivisionAndByteComparison)
{
    const m4 neg = -m4();
    const m4 q = neg / 0.0f;
    for (float v : q.m)
        EXPECT_EQ(v, 3.4028235e38f);
    const m4 half = m4::getScale(2, 4, 8) / 2.0f;
    EXPECT_EQ(half.getScaleVector(), p3(1, 2, 4));
    EXPECT_EQ(half.m[15], 0.5f);
    const matrix4<double> qd = matrix4<double>() / 0.0;
    EXPECT_EQ(qd.m[1], 1.7976931348623157e308);

    m4 a, b;
    b(1, 2) = -0.0f;
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b || b < a);
    EXPECT_FALSE(a < a);

    m4 offDiagonal(true);
    offDiagonal(0, 1) = 1e6f;
    offDiagonal(3, 2) = -1e6f;
    EXPECT_EQ(offDiagonal.getNorm(), 0.0f);
    EXPECT_EQ(m4::getScale(1, -9, 3).getNorm(), 9.0f);
    EXPECT_EQ(m4::getScale(1, 2, -9).getNorm(), 9.0f);
}

TEST(matrix4, randomTransformIsReproducibleFromItsSeed)
{
    const m4 a = m4::getRandomTransform(42);
    mathBase<float>::unitRandom(7); // disturb the sequence in between
    const m4 b = m4::getRandomTransform(42);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, m4::getRandomTransform(43));
    // Affine: the fourth column stays (0, 0, 0, 1).
    EXPECT_EQ(a.getColumn(3), p4(0, 0, 0, 1));
    EXPECT_NE(a.getTranslateVector(), p3(0, 0, 0));
    // The matrix itself, from the generator's draws and the three rounds of
    // translate, scale and rotate worked through in a separate script.
    const double expected[16] = {116.15998813751072, -78.78659255198026, -54.03886002803516, 0.0, -134.94267956908897,
        102.35160645160175, 69.41066372811196, 0.0, -141.35008643130624, 103.93048689992116, 75.77741059138758, 0.0,
        -495.61713690513153, 380.6519570341012, 272.80287094884335, 1.0};
    const matrix4<double> d = matrix4<double>::getRandomTransform(42);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(d.m[k], expected[k], 1e-9) << k;
}

TEST(matrix4, projectionValues)
{
    const m4 p = m4::getPerspectiveLHRad(mathBase<float>::HALF_PI(), 1, 1, 101);
    EXPECT_EQ(p.m[0], 1.0f);
    EXPECT_EQ(p.m[5], 1.0f);
    EXPECT_EQ(p.m[10], 1.01f);
    EXPECT_EQ(p.m[14], -1.01f);
    EXPECT_EQ(p.m[11], 1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_NEAR((p3(0, 0, 1) * p).z, 0.0f, 1e-6f);
    EXPECT_NEAR((p3(0, 0, 101) * p).z, 1.0f, 1e-6f);
    expectNear(m4::getPerspectiveLHDeg(90, 1, 1, 101), p, 1e-6f, "degrees");

    const m4 o = m4::getOrthoLH(-1, 1, -1, 1, 0, 1);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(o.m[k], m4::IDENTITY().m[k]) << k; // same values
    EXPECT_NE(o, m4::IDENTITY());                    // -0.0 in row 3
    EXPECT_TRUE(std::signbit(o.m[12]) && std::signbit(o.m[13]) && std::signbit(o.m[14]));

    const m4 v = m4::getLookAtLH(p3(0, 0, -5), p3(0, 0, 0), p3(0, 1, 0));
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(v.m[k], m4::IDENTITY().m[k]) << k;
    const float row3[4] = {0, 0, 5, 1}; // the zeros are -0.0
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(v(3, c), row3[c]);
    EXPECT_EQ(p3(0, 0, 0) * v, p3(0, 0, 5));

    // The orthographic switch sizes the box with the tangent of the whole angle.
    m4 sw;
    const m4 copy = sw.setProjectionMatrix(false, 45, 2, 1, 1000);
    EXPECT_EQ(copy, sw);
    EXPECT_EQ(m4::getProjectionMatrix(false, 45, 2, 1, 1000), sw);
    EXPECT_NEAR(2.0f / sw.m[0], 400.0f, 1e-3f);
    EXPECT_NEAR(2.0f / sw.m[5], 200.0f, 1e-3f);
    EXPECT_NEAR((p3(0, 0, 1000) * sw).z, 1.0f, 1e-6f);
    EXPECT_EQ(m4::getProjectionMatrix(true, 90, 1, 1, 101), m4::getPerspectiveLHDeg(90, 1, 1, 101));
    // Both branches set the receiver, not only the copy they return.
    m4 persp;
    const m4 perspCopy = persp.setProjectionMatrix(true, 60, 1.5f, 2, 500);
    EXPECT_EQ(persp, m4::getPerspectiveLHDeg(60, 1.5f, 2, 500));
    EXPECT_EQ(perspCopy, persp);

    const m4 refl = m4().setReflection(p3(0, 1, 0), p3(0, 2, 0));
    EXPECT_EQ(refl * p3(0, 0, 0), p3(0, 4, 0));
    EXPECT_EQ(refl * p3(3, 5, -1), p3(3, -1, -1));

    // A centred frustum has the values of the perspective projection.
    const float n = 2, t = 1.5f, r = 3;
    const m4 fr = m4::getFrustumLH(-r, r, -t, t, n, 50);
    const m4 pr = m4::getPerspectiveLHRad(2 * std::atan(t / n), r / t, n, 50);
    expectNear(fr, pr, 1e-6f, "frustum");
    EXPECT_TRUE(std::signbit(fr.m[8]) && std::signbit(fr.m[9]));
}

TEST(matrix4, planeProjectionsInColumnForm)
{
    const p3 n(0, 0, 1), onPlane(0, 0, 2);
    // Along a slanted direction onto z = 2.
    const m4 ob = m4().setObliqueProjection(n, onPlane, p3(1, 0, 1));
    const p3 a = ob * p3(0, 0, 5);
    EXPECT_NEAR(a.x, -3.0f, 1e-6f);
    EXPECT_NEAR(a.z, 2.0f, 1e-6f);
    // From the eye at the origin through (1, 1, 1) onto z = 2 gives (2, 2, 2).
    const m4 pp = m4().setPerspectiveProjection(n, onPlane, p3(0, 0, 0));
    const p3 b = pp * p3(1, 1, 1);
    EXPECT_NEAR((b - p3(2, 2, 2)).length(), 0.0f, 1e-6f);
    // From an eye off the origin: the line from (1, -2, 6) through (3, 1, 4)
    // meets z = 2 at twice the step, (5, 4, 2).
    const m4 pe = m4().setPerspectiveProjection(n, onPlane, p3(1, -2, 6));
    EXPECT_NEAR((pe * p3(3, 1, 4) - p3(5, 4, 2)).length(), 0.0f, 1e-5f);
}

TEST(matrix4, offCentreFrustumMapsItsCornersToTheUnitBox)
{
    // Left -1, right 3, bottom -2, top 1, near 2, far 10: the corners of the
    // near rectangle and their images on the far plane (scaled by 10 / 2).
    const m4 f = m4::getFrustumLH(-1, 3, -2, 1, 2, 10);
    const struct {
        p3 eyeSpace, clip;
    } corners[] = {
        {{3, 1, 2}, {1, 1, 0}},
        {{-1, -2, 2}, {-1, -1, 0}},
        {{-1, 1, 2}, {-1, 1, 0}},
        {{15, -10, 10}, {1, -1, 1}},
    };
    for (const auto& c : corners)
        EXPECT_NEAR((c.eyeSpace * f - c.clip).length(), 0.0f, 1e-6f) << c.eyeSpace.x << ", " << c.eyeSpace.y;
}

} // namespace
