// The view and projection builders against GLM's left-handed, zero-to-one
// depth forms. GLM stores column-major for column vectors; our row-major
// matrices for row vectors are the same 16 values in the same order.
#include <gtest/gtest.h>

#define GLM_FORCE_DEPTH_ZERO_TO_ONE
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/math/matrix4.h"

using namespace VYR::MATH;

namespace {

template <class T, class G>
void expectSameValues(const matrix4<T>& ours, const G& glmMatrix, double tol, const std::string& what)
{
    const auto* g = glm::value_ptr(glmMatrix);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(ours.m[k], g[k], tol * (1 + std::fabs(g[k]))) << what << " element " << k;
}

struct camera {
    double fov, aspect, zNear, zFar;
};

TEST(projection, perspectiveMatchesGlm)
{
    const camera cams[] = {{0.8, 1.5, 0.1, 500}, {1.2, 0.75, 1, 10}, {2.5, 1, 0.01, 1e4}, {0.2, 3, 50, 60}};
    for (const auto& c : cams) {
        const std::string what = "fov " + std::to_string(c.fov);
        expectSameValues(matrix4<double>::getPerspectiveLHRad(c.fov, c.aspect, c.zNear, c.zFar),
            glm::perspectiveLH_ZO(c.fov, c.aspect, c.zNear, c.zFar), 1e-12, what);
        expectSameValues(
            matrix4<float>::getPerspectiveLHRad(float(c.fov), float(c.aspect), float(c.zNear), float(c.zFar)),
            glm::perspectiveLH_ZO(float(c.fov), float(c.aspect), float(c.zNear), float(c.zFar)), 1e-5, what);
        // A centred frustum (l = -r, b = -t) only: GLM's off-centre terms have the opposite sign.
        const double t = c.zNear * std::tan(c.fov / 2), r = t * c.aspect;
        expectSameValues(matrix4<double>::getFrustumLH(-r, r, -t, t, c.zNear, c.zFar),
            glm::frustumLH_ZO(-r, r, -t, t, c.zNear, c.zFar), 1e-12, what + " frustum");
    }
}

TEST(projection, orthoMatchesGlm)
{
    const double boxes[][6] = {{-1, 1, -1, 1, 0, 1}, {-200, 300, -10, 50, 1, 1000}, {3, 4, 5, 9, -7, 7}};
    for (const auto& b : boxes) {
        expectSameValues(matrix4<double>::getOrthoLH(b[0], b[1], b[2], b[3], b[4], b[5]),
            glm::orthoLH_ZO(b[0], b[1], b[2], b[3], b[4], b[5]), 1e-12, "ortho");
    }
}

TEST(projection, lookAtMatchesGlm)
{
    const double views[][9] = {{0, 0, -5, 0, 0, 0, 0, 1, 0}, {3, 4, 5, -1, 0, 2, 0, 1, 0},
        {10, -2, 0.5, 0, 0, 0, 0, 0, 1}, {-1, -1, -1, 1, 2, 3, 0.3, 1, -0.2}};
    for (const auto& v : views) {
        const matrix4<double> ours = matrix4<double>::getLookAtLH(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        expectSameValues(ours,
            glm::lookAtLH(glm::dvec3(v[0], v[1], v[2]), glm::dvec3(v[3], v[4], v[5]), glm::dvec3(v[6], v[7], v[8])),
            1e-12, "lookAt");
        // The eye goes to the origin and the target onto +z.
        const point3<double> eye = point3<double>(v[0], v[1], v[2]) * ours;
        const point3<double> target = point3<double>(v[3], v[4], v[5]) * ours;
        EXPECT_NEAR(eye.length(), 0.0, 1e-12);
        EXPECT_NEAR(target.x, 0.0, 1e-12);
        EXPECT_NEAR(target.y, 0.0, 1e-12);
        EXPECT_GT(target.z, 0.0);
    }
}

} // namespace
