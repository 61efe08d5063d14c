#include "engine/mesh/patchMesh.h"

namespace VYR::MESH {

namespace {

patchBorderIndexTable::lists_t buildPatchBorderTable()
{
    patchBorderIndexTable::lists_t t;
    for (unsigned L = 0; L < patchBorderIndexTable::levels; ++L) {
        const std::uint32_t n = (1u << L) + 1;
        for (auto& list : t)
            list[L].assign(n, 0);
        for (std::uint32_t m = 0; m < n; ++m) {
            t[0][L][m] = (n - 1) * n + (n - 1 - m);
            t[1][L][m] = (n - 1 - m) * n;
            t[2][L][m] = m;
            t[3][L][m] = (n - 1) + m * n;
            t[4][L][m] = (n - 1) * n + m;
            t[5][L][m] = m * n;
            t[6][L][m] = n - 1 - m;
            t[7][L][m] = (n - 1) + (n - 1 - m) * n;
        }
        if (L == 0)
            continue;
        const std::uint32_t h = (1u << (L - 1)) + 1;
        std::uint32_t at = 0;
        for (std::uint32_t m = 0; m < h; ++m)
            t[8][L][at++] = (h - 1) + m * h;
        for (std::uint32_t m = 1; m < h; ++m)
            t[8][L][at++] = m;
        for (std::uint32_t m = 0; m < n; ++m)
            t[9][L][m] = t[8][L][n - 1 - m];
    }
    return t;
}

// Two triangles per cell of step x step vertices: (v0, v1, v2), (v3, v0, v2).
// Cells that would reach past the grid (an even side with step 2) are left out.
void appendGrid(std::vector<std::uint32_t>& out, std::uint32_t w, std::uint32_t step)
{
    for (std::uint32_t r = 0; r + step < w; r += step)
        for (std::uint32_t c = 0; c + step < w; c += step) {
            const std::uint32_t v0 = r * w + c, v1 = v0 + step, v2 = (r + step) * w + c + step, v3 = (r + step) * w + c;
            out.insert(out.end(), {v0, v1, v2, v3, v0, v2});
        }
}

// Built with the first use, which the engine makes at start-up.
const patchBorderIndexTable::lists_t& startUpTable = patchBorderIndexTable::table();

} // namespace

patchMesh::~patchMesh()
{
    subPatches.clear();
    stagingBatches.clear();
    if (ownsOptionalList)
        delete optionalList;
    optionalList = nullptr;
    // The rest go in reverse order of declaration: the index buffers, the
    // mapped file, the lists.
}

const patchBorderIndexTable::lists_t& patchBorderIndexTable::table()
{
    static const lists_t t = buildPatchBorderTable();
    return t;
}

void buildPatchGridIndices(patchMesh& mesh)
{
    for (int i = 0; i < 3; ++i)
        mesh.indexLists[i].clear();
    std::uint32_t w = 0, w2 = 0;
    for (const auto& sub : mesh.subPatches) {
        if (!sub || sub->grids.empty())
            continue;
        if (sub->isSingle() && w == 0)
            w = sub->grids[0].resolution;
        if (sub->isSplit() && w2 == 0)
            w2 = sub->grids[0].resolution;
    }
    if (w > 1) {
        appendGrid(mesh.indexLists[0], w, 1);
        appendGrid(mesh.indexLists[1], w, 2);
    }
    if (w2 > 1)
        appendGrid(mesh.indexLists[2], w2, 1);
}

} // namespace VYR::MESH
