// Root finders of the reconstruction's polynomials.
#include "engine/registration/poisson/polynomial.h"

#include <cmath>

int solveLinear(double a, double b, std::pair<double, double>* roots, double eps)
{
    // A leading coefficient within eps counts as zero: 0 comes back and roots stays unwritten,
    // even when b is zero too.
    if (std::fabs(a) <= eps)
        return 0;
    roots[0] = {-b / a, 0.0};
    return 1;
}

int solveQuadratic(double a, double b, double c, std::pair<double, double>* roots, double eps)
{
    if (std::fabs(a) <= eps)
        return solveLinear(b, c, roots, eps);
    const double disc = b * b - 4 * a * c;
    // A zero disc takes the real branch and gives the double root twice. The smaller root comes
    // first only for positive a: x^2 - 3x + 2 gives 1, 2 but -x^2 + 3x - 2 gives 2, 1.
    if (disc < 0) {
        const double im = std::sqrt(-disc) / (2 * a);
        roots[0] = {-b / (2 * a), -im};
        roots[1] = {-b / (2 * a), im};
    } else {
        const double sq = std::sqrt(disc);
        roots[0] = {(-b - sq) / (2 * a), 0.0};
        roots[1] = {(-b + sq) / (2 * a), 0.0};
    }
    return 2;
}

int solveCubic(double a, double b, double c, double d, std::pair<double, double>* roots, double eps)
{
    if (std::fabs(a) <= eps)
        return solveQuadratic(b, c, d, roots, eps);
    const double sqrt3 = 1.7320508075688772;
    // Depressed cubic t^3 + p t + q with x = t - b / (3a).
    const double bn = b / a, cn = c / a, dn = d / a;
    // This q is a third of the depressed cubic's p, and r is minus half its constant term.
    const double q = (3 * cn - bn * bn) / 9;
    const double r = (9 * bn * cn - 27 * dn - 2 * bn * bn * bn) / 54;
    const double disc = q * q * q + r * r;
    const double shift = -bn / 3;
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
    // first.
    auto cubeRoot = [](double v) { return v < 0 ? -std::pow(-v, 1.0 / 3) : std::pow(v, 1.0 / 3); };
    if (disc > 0) {
        const double s = cubeRoot(r + std::sqrt(disc));
        const double t = cubeRoot(r - std::sqrt(disc));
        roots[0] = {s + t, 0.0};
        roots[1] = {-(s + t) / 2, sqrt3 * (s - t) / 2};
        roots[2] = {-(s + t) / 2, -sqrt3 * (s - t) / 2};
    } else {
        // Three real roots: the trigonometric form.
        const double theta = q < 0 ? std::acos(std::clamp(r / std::sqrt(-q * q * q), -1.0, 1.0)) : 0.0;
        const double m = q < 0 ? 2 * std::sqrt(-q) : 0.0;
        // For x^3 - 6x^2 + 11x - 6, q = -1/3, r = 0, theta = pi/2 and shift = 2, giving 3, 1, 2 in
        // that order.
        roots[0] = {m * std::cos(theta / 3), 0.0};
        roots[1] = {m * std::cos((theta + 2 * M_PI) / 3), 0.0};
        roots[2] = {m * std::cos((theta + 4 * M_PI) / 3), 0.0};
    }
    for (int i = 0; i < 3; ++i)
        roots[i].first += shift;
    return 3;
}
