/*
 * Supplies the vector and matrix kernels that the conjugate-gradient template calls: one product
 * that allocates its result for the first residual, and one that refills a caller's vector in each
 * iteration. Rows are sized first and filled by the caller afterwards. Vector lengths and column
 * indices are not checked here, so they must agree with the row count.
 */
#include "engine/registration/poisson/sparseMatrix.h"

double dot(const DenseVector<double>& a, const DenseVector<double>& b)
{
    // Unrolled by four; the additions keep their order.
    const std::size_t n = a.count();
    double sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        sum += a[i] * b[i];
        sum += a[i + 1] * b[i + 1];
        sum += a[i + 2] * b[i + 2];
        sum += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

DenseVector<double> subtract(const DenseVector<double>& a, const DenseVector<double>& b)
{
    DenseVector<double> r(a.count());
    for (std::size_t i = 0; i < a.count(); ++i)
        r[i] = a[i] - b[i];
    return r;
}

void SparseRowMatrix::setRowCount(int n)
{
    rows.clear();
    rows.shrink_to_fit();
    if (n > 0)
        rows.resize(std::size_t(n));
}

void SparseRowMatrix::setRowSize(int i, int n)
{
    if (i < 0 || i >= rowCount())
        return;
    std::vector<MatrixEntry>& row = rows[std::size_t(i)];
    row.clear();
    row.shrink_to_fit();
    // New entries are column 0 with value 0, so one left unfilled adds nothing to a product.
    if (n > 0)
        row.resize(std::size_t(n));
}

DenseVector<double> SparseRowMatrix::multiply(const DenseVector<double>& x) const
{
    DenseVector<double> y(static_cast<std::size_t>(rowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const MatrixEntry& e : rows[i]) {
            // A diagonal of 4 is stored as 2 and reaches y[i] through both lines, as 2x + 2x.
            y[i] += e.Value * x[std::size_t(e.N)];
            y[std::size_t(e.N)] += e.Value * x[i];
        }
    return y;
}

void SparseRowMatrix::multiplyInto(const DenseVector<double>& x, DenseVector<double>& y) const
{
    // x and y must be different vectors, since this clearing would wipe the input.
    for (auto& v : y.data)
        v = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MatrixEntry* e = rows[i].data();
        const std::size_t n = rows[i].size();
        const double xi = x[i];
        // This has to be a reference: on the diagonal, y[e.N] is the same element, and a local
        // copy written back later would lose that half.
        double& yi = y[i];
        std::size_t k = 0;
        for (; k + 4 <= n; k += 4)
            for (std::size_t j = k; j < k + 4; ++j) {
                yi += e[j].Value * x[std::size_t(e[j].N)];
                y[std::size_t(e[j].N)] += e[j].Value * xi;
            }
        for (; k < n; ++k) {
            yi += e[k].Value * x[std::size_t(e[k].N)];
            y[std::size_t(e[k].N)] += e[k].Value * xi;
        }
    }
}
