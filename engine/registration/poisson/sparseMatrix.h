// Sparse symmetric matrices stored by their lower rows (the diagonal halved,
// so every stored entry is applied to its row and its column), dense vectors
// and the conjugate-gradient solver that runs on both the in-memory rows and
// the paged rows of the out-of-core store.
#pragma once

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#pragma pack(push, 1)
struct MatrixEntry {
    int32_t N = 0;   // column
    float Value = 0; // value
};
#pragma pack(pop)
static_assert(sizeof(MatrixEntry) == 8, "a matrix entry is stored as 8 bytes");

template <class T> class DenseVector {
public:
    DenseVector() = default;
    explicit DenseVector(std::size_t n) { resize(n); }

    // Always leaves every element zero. Counts beyond 2^29 doubles or 2^30
    // floats are refused as impossible sizes.
    void resize(std::size_t n)
    {
        const std::size_t limit = sizeof(T) >= 8 ? (std::size_t(1) << 29) : (std::size_t(1) << 30);
        if (n > limit)
            throw std::bad_alloc();
        data.assign(n, T(0));
    }
    std::size_t count() const { return data.size(); }
    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }

    std::vector<T> data;
};

double dot(const DenseVector<double>& a, const DenseVector<double>& b);
DenseVector<double> subtract(const DenseVector<double>& a, const DenseVector<double>& b);

class SparseRowMatrix {
public:
    void setRowCount(int n);
    // Only for 0 <= i < rowCount; the caller copies the entries in.
    void setRowSize(int i, int n);
    void clear() { setRowCount(0); }
    int rowCount() const { return int(rows.size()); }
    int rowSize(int i) const { return int(rows[std::size_t(i)].size()); }

    DenseVector<double> multiply(const DenseVector<double>& x) const;
    void multiplyInto(const DenseVector<double>& x, DenseVector<double>& y) const;

    std::vector<std::vector<MatrixEntry>> rows;
};

// Conjugate gradients on a matrix with multiply/multiplyInto; returns the
// completed iterations and leaves the solution in x. The stop tests compare
// the ratios themselves with eps.
template <class Matrix>
int solveConjugateGradient(
    const Matrix& M, const DenseVector<double>& b, int iterations, DenseVector<double>& x, double eps, bool reset)
{
    const std::size_t n = b.count();
    DenseVector<double> Md(n);
    if (reset)
        x.resize(n);
    DenseVector<double> r = subtract(b, M.multiply(x));
    DenseVector<double> d = r;
    double rr = dot(r, r);
    const double bb = dot(b, b);
    if (bb <= eps) {
        for (auto& v : x.data)
            v = 0;
        return 0;
    }
    int i = 0;
    while (i < iterations) {
        M.multiplyInto(d, Md);
        const double dMd = dot(d, Md);
        if (std::fabs(dMd) <= eps)
            break;
        const double alpha = rr / dMd;
        for (std::size_t k = 0; k < n; ++k)
            x[k] += alpha * d[k];
        for (std::size_t k = 0; k < n; ++k)
            r[k] -= alpha * Md[k];
        const double rr2 = dot(r, r);
        if (rr2 / bb <= eps)
            break;
        const double beta = rr2 / rr;
        if (beta <= eps)
            break;
        rr = rr2;
        for (std::size_t k = 0; k < n; ++k)
            d[k] = beta * d[k] + r[k];
        ++i;
    }
    return i;
}
