// Exact polynomial and piecewise-polynomial arithmetic in double precision
// for the Poisson reconstruction: the B-spline bases, their derivatives and
// products, the integrals behind the inner-product tables and the quadratic
// fit of iso-surface vertices along octree edges.
//
// A piecewise polynomial is a sum of polynomials each switched on at its
// start: its value at t is the sum of the pieces whose start is strictly
// below t. A start of -DBL_MAX or +DBL_MAX stands for minus or plus infinity.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

template <int N> struct Polynomial {
    std::array<double, N + 1> coefficients{};

    double operator()(double t) const
    {
        double v = 0, p = 1;
        for (int k = 0; k <= N; ++k) {
            v += coefficients[k] * p;
            p *= t;
        }
        return v;
    }

    // q(x) = p(x - d), by binomial expansion: the coefficient of x^j is
    // sum over k >= j of C(k, j) c_k (-d)^(k-j).
    //
    // Each coefficient is summed in a local and stored once. The former form
    // added every term into q.coefficients in place, walking j downwards;
    // g++ 12.2 at -O2 (SLP vectorizer) moved the vector load of q above the
    // store of the k = 0 term once this was inlined into the inner products,
    // and every constant coefficient came out 0.
    Polynomial shift(double d) const
    {
        Polynomial q;
        for (int j = 0; j <= N; ++j) {
            double sum = 0;
            double binom = 1; // C(k, j), from C(j, j) = 1 up
            for (int k = j; k <= N; ++k) {
                sum += coefficients[k] * binom * std::pow(-d, k - j);
                binom = binom * (k + 1) / (k + 1 - j);
            }
            q.coefficients[j] = sum;
        }
        return q;
    }

    template <int M> Polynomial<N + M> operator*(const Polynomial<M>& other) const
    {
        Polynomial<N + M> r;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= M; ++j)
                r.coefficients[i + j] += coefficients[i] * other.coefficients[j];
        return r;
    }

    Polynomial<(N > 0 ? N - 1 : 0)> derivative() const
    {
        Polynomial<(N > 0 ? N - 1 : 0)> d;
        for (int k = 0; k < N; ++k)
            d.coefficients[k] = (k + 1) * coefficients[k + 1];
        return d;
    }

    // The antiderivative that is 0 at t = 0.
    Polynomial<N + 1> antiderivative() const
    {
        Polynomial<N + 1> a;
        for (int k = 0; k <= N; ++k)
            a.coefficients[k + 1] = coefficients[k] / (k + 1);
        return a;
    }

    // Real solutions of p(t) = value for N = 2 whose imaginary part is
    // within eps, in the quadratic finder's order.
    void solveEqual(double value, std::vector<double>& roots, double eps) const;
};

// Root finders; roots are (real, imaginary) pairs. Each returns the count.
int solveLinear(double a, double b, std::pair<double, double>* roots, double eps);
int solveQuadratic(double a, double b, double c, std::pair<double, double>* roots, double eps);
int solveCubic(double a, double b, double c, double d, std::pair<double, double>* roots, double eps);

template <int N> void Polynomial<N>::solveEqual(double value, std::vector<double>& roots, double eps) const
{
    static_assert(N == 2, "solveEqual is defined for quadratics");
    roots.clear();
    std::pair<double, double> r[2];
    const int n = solveQuadratic(coefficients[2], coefficients[1], coefficients[0] - value, r, eps);
    for (int i = 0; i < n; ++i)
        if (std::fabs(r[i].second) <= eps)
            roots.push_back(r[i].first);
}

template <int N> struct PolynomialPiece {
    Polynomial<N> p;
    double start = 0;
};

template <int N> class PiecewisePolynomial {
public:
    std::vector<PolynomialPiece<N>> pieces;

    std::size_t count() const { return pieces.size(); }

    void resize(std::size_t n) { pieces.assign(n, PolynomialPiece<N>{}); }

    // Sorts by start and adds the pieces of equal start together.
    void setFromPieces(const PolynomialPiece<N>* given, std::size_t n)
    {
        std::vector<PolynomialPiece<N>> sorted(given, given + n);
        std::sort(sorted.begin(), sorted.end(),
            [](const PolynomialPiece<N>& a, const PolynomialPiece<N>& b) { return a.start < b.start; });
        pieces.clear();
        pieces.reserve(n);
        for (const auto& piece : sorted) {
            if (!pieces.empty() && pieces.back().start == piece.start) {
                for (int k = 0; k <= N; ++k)
                    pieces.back().p.coefficients[k] += piece.p.coefficients[k];
            } else {
                pieces.push_back(piece);
            }
        }
        pieces.shrink_to_fit();
    }
    void setFromPieces(const std::vector<PolynomialPiece<N>>& given) { setFromPieces(given.data(), given.size()); }

    // Sum of the pieces whose start is strictly below t.
    double evaluate(double t) const
    {
        double v = 0;
        for (const auto& piece : pieces) {
            if (piece.start >= t)
                break;
            v += piece.p(t);
        }
        return v;
    }
    double operator()(double t) const { return evaluate(t); }

    double integral(double tMin, double tMax) const
    {
        bool swapped = false;
        if (tMax < tMin) {
            std::swap(tMin, tMax);
            swapped = true;
        }
        // Beyond the last start the function is the sum of all pieces; where
        // that sum vanishes an infinite upper bound ends at the last start,
        // and below the first start nothing is on.
        if (!pieces.empty()) {
            if (tMax == DBL_MAX && vanishesAfterLastPiece())
                tMax = std::max(pieces.back().start, tMin);
            if (tMin == -DBL_MAX)
                tMin = std::min(pieces.front().start, tMax);
        }
        // The upper-bound terms and the lower-bound terms are summed apart, so
        // an infinite upper bound cancels between the pieces of a function
        // that vanishes outside a finite interval.
        double upper = 0, lowerSum = 0;
        for (const auto& piece : pieces) {
            if (!(piece.start < tMax))
                break;
            const double lower = std::max(piece.start, tMin);
            double pHi = tMax, pLo = lower; // t^(k+1)
            for (int k = 0; k <= N; ++k) {
                upper += piece.p.coefficients[k] * pHi / (k + 1);
                lowerSum += piece.p.coefficients[k] * pLo / (k + 1);
                pHi = infinitePower(pHi, tMax);
                pLo = infinitePower(pLo, lower);
            }
        }
        const double sum = upper - lowerSum;
        return swapped ? -sum : sum;
    }

    // Every coefficient times or divided by s; the starts stay.
    PiecewisePolynomial times(double s) const
    {
        PiecewisePolynomial r = *this;
        for (auto& piece : r.pieces)
            for (auto& c : piece.p.coefficients)
                c *= s;
        return r;
    }
    PiecewisePolynomial dividedBy(double s) const
    {
        PiecewisePolynomial r = *this;
        for (auto& piece : r.pieces)
            for (auto& c : piece.p.coefficients)
                c /= s;
        return r;
    }

    // The same products and quotients in place (degrees 2 to 5).
    PiecewisePolynomial& operator*=(double s) requires(N >= 2 && N <= 5)
    {
        for (auto& piece : pieces)
            for (auto& c : piece.p.coefficients)
                c *= s;
        return *this;
    }
    PiecewisePolynomial& operator/=(double s) requires(N >= 2 && N <= 5)
    {
        for (auto& piece : pieces)
            for (auto& c : piece.p.coefficients)
                c /= s;
        return *this;
    }

    // f(t / s)
    PiecewisePolynomial scale(double s) const
    {
        PiecewisePolynomial r = *this;
        for (auto& piece : r.pieces) {
            piece.start *= s;
            double d = 1;
            for (int k = 0; k <= N; ++k) {
                piece.p.coefficients[k] /= d;
                d *= s;
            }
        }
        return r;
    }

    // f(t - d)
    PiecewisePolynomial shift(double d) const
    {
        PiecewisePolynomial r = *this;
        for (auto& piece : r.pieces) {
            piece.start += d;
            piece.p = piece.p.shift(d);
        }
        return r;
    }

    PiecewisePolynomial<(N > 0 ? N - 1 : 0)> derivative() const
    {
        PiecewisePolynomial<(N > 0 ? N - 1 : 0)> r;
        r.pieces.resize(pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            r.pieces[i].start = pieces[i].start;
            r.pieces[i].p = pieces[i].p.derivative();
        }
        return r;
    }

    PiecewisePolynomial<N + 1> raise() const
    {
        PiecewisePolynomial<N + 1> r;
        r.pieces.resize(pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            r.pieces[i].start = pieces[i].start;
            for (int k = 0; k <= N; ++k)
                r.pieces[i].p.coefficients[k] = pieces[i].p.coefficients[k];
        }
        return r;
    }

    PiecewisePolynomial<(N > 0 ? N - 1 : 0)> lower() const
    {
        PiecewisePolynomial<(N > 0 ? N - 1 : 0)> r;
        r.pieces.resize(pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            r.pieces[i].start = pieces[i].start;
            for (int k = 0; k < N; ++k)
                r.pieces[i].p.coefficients[k] = pieces[i].p.coefficients[k];
        }
        return r;
    }

    template <int M> PiecewisePolynomial<N + M> operator*(const PiecewisePolynomial<M>& other) const
    {
        std::vector<PolynomialPiece<N + M>> all;
        all.reserve(pieces.size() * other.pieces.size());
        for (const auto& a : pieces)
            for (const auto& b : other.pieces)
                all.push_back({a.p * b.p, std::max(a.start, b.start)});
        PiecewisePolynomial<N + M> r;
        r.setFromPieces(all);
        return r;
    }

    // (1 / 2r) times the integral of f over [t - r, t + r]: one degree up.
    PiecewisePolynomial<N + 1> boxAverage(double r) const
    {
        std::vector<PolynomialPiece<N + 1>> all;
        all.reserve(2 * pieces.size());
        for (const auto& piece : pieces) {
            Polynomial<N + 1> q = piece.p.antiderivative();
            q.coefficients[0] -= q(piece.start);
            all.push_back({q.shift(-r), piece.start - r});
            Polynomial<N + 1> neg = q.shift(r);
            for (auto& c : neg.coefficients)
                c = -c;
            all.push_back({neg, piece.start + r});
        }
        PiecewisePolynomial<N + 1> result;
        result.setFromPieces(all);
        return result.times(1.0).dividedBy(2 * r);
    }

private:
    bool vanishesAfterLastPiece() const
    {
        double largest = 0;
        Polynomial<N> sum;
        for (const auto& piece : pieces)
            for (int k = 0; k <= N; ++k) {
                sum.coefficients[k] += piece.p.coefficients[k];
                largest = std::max(largest, std::fabs(piece.p.coefficients[k]));
            }
        for (double c : sum.coefficients)
            if (std::fabs(c) > 1e-9 * largest)
                return false;
        return true;
    }

    // The next power of a bound; an infinite bound stays infinite.
    static double infinitePower(double power, double bound)
    {
        if (power == DBL_MAX || power == -DBL_MAX)
            return power;
        return power * bound;
    }
};

// The box of half-width r: 1 on (-r, r], 0 elsewhere.
inline PiecewisePolynomial<0> boxFunction(double r)
{
    PiecewisePolynomial<0> f;
    f.pieces.resize(2);
    f.pieces[0].start = -r;
    f.pieces[0].p.coefficients[0] = 1;
    f.pieces[1].start = r;
    f.pieces[1].p.coefficients[0] = -1;
    return f;
}
