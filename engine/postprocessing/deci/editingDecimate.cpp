#include "engine/postprocessing/deci/mxQSlim.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/callBack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace VYR::MESH::POSTPROCESSING {

namespace {

// A large model whose face corners lie far apart in the vertex array (as
// subdivision leaves it: the new vertices are appended) makes nearly every
// step of the simplification miss the caches; such a model is renumbered
// along a Morton curve first. True when sampled faces' corners are on
// average more than 1/64 of the vertex count apart.
bool scatteredNumbering(const triMesh& m)
{
    const unsigned nv = m.vn(), nf = m.fn();
    if (nf < (1u << 16))
        return false;
    const unsigned step = nf / 4096 + 1;
    double spread = 0;
    unsigned samples = 0;
    for (unsigned f = 0; f < nf; f += step, ++samples) {
        const long long a = m.fV0(f), b = m.fV1(f), c = m.fV2(f);
        spread += double(std::llabs(a - b) + std::llabs(b - c));
    }
    return spread / (2.0 * samples) > nv / 64.0;
}

std::uint32_t spreadBits(std::uint32_t x)
{
    x &= 0x3ff;
    x = (x | (x << 16)) & 0x030000ff;
    x = (x | (x << 8)) & 0x0300f00f;
    x = (x | (x << 4)) & 0x030c30c3;
    x = (x | (x << 2)) & 0x09249249;
    return x;
}

// The vertices in Morton order of their positions (10 bits an axis).
std::vector<unsigned> mortonOrder(const triMesh& m)
{
    const unsigned nv = m.vn();
    MATH::point3<float> lo = m.vPos(0), hi = lo;
    for (unsigned i = 1; i < nv; ++i) {
        const auto& p = m.vPos(i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-30f});
    const float scale = 1023.0f / extent;
    std::vector<std::uint64_t> keyed(nv);
    for (unsigned i = 0; i < nv; ++i) {
        const auto& p = m.vPos(i);
        const auto q = [&](float c, float l) { return std::uint32_t(std::clamp((c - l) * scale, 0.0f, 1023.0f)); };
        const std::uint32_t code
            = spreadBits(q(p.x, lo.x)) | spreadBits(q(p.y, lo.y)) << 1 | spreadBits(q(p.z, lo.z)) << 2;
        keyed[i] = std::uint64_t(code) << 32 | i;
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<unsigned> order(nv);
    for (unsigned i = 0; i < nv; ++i)
        order[i] = unsigned(keyed[i]);
    return order;
}

} // namespace

bool editing::decimate(const triMesh& input, unsigned targetFaces, triMesh& output, SYSTEM::callBack* progress)
{
    using namespace DECI;
    if (progress)
        progress->setValue(1);
    bool reached = false;
    {
        MxStdModel model;
        const unsigned nv = input.vn(), nf = input.fn();
        model.reserve(nv, nf);
        // A target at or above the face count contracts nothing: the copy
        // keeps the input's numbering, so it is not renumbered.
        if (nv && targetFaces < nf && scatteredNumbering(input)) {
            const std::vector<unsigned> order = mortonOrder(input);
            std::vector<unsigned> rank(nv);
            for (unsigned i = 0; i < nv; ++i) {
                rank[order[i]] = i;
                const auto& p = input.vPos(order[i]);
                model.addVertex(p.x, p.y, p.z);
            }
            for (unsigned f = 0; f < nf; ++f)
                model.addFace(rank[input.fV0(f)], rank[input.fV1(f)], rank[input.fV2(f)]);
        } else {
            for (unsigned i = 0; i < nv; ++i) {
                const auto& p = input.vPos(i);
                model.addVertex(p.x, p.y, p.z);
            }
            for (unsigned f = 0; f < nf; ++f)
                model.addFace(input.fV0(f), input.fV1(f), input.fV2(f));
        }

        MxEdgeQSlim slim(&model);
        slim.boundaryWeight = 1000.0;
        slim.compactnessRatio = 0.0;
        slim.placementPolicy = MX_PLACE_OPTIMAL;
        slim.meshingPenalty = 1.0;
        slim.weightingPolicy = MX_WEIGHT_UNIFORM;
        slim.willJoinOnly = false;
        slim.keepManifold = true;
        slim.prepare();
        reached = slim.reduceTo(targetFaces, progress);
        if (reached) {
            for (MxVertexID v = 0; v < model.vertCount(); ++v)
                if (model.vertexIsValid(v) && model.neighbors(v).empty())
                    model.vertexMarkInvalid(v);
            model.compactVertices();
            output.clear();
            output.facesReserve(slim.validFaces);
            output.vertexReserve(model.vertCount());
            for (MxFaceID f = 0; f < model.faceCount(); ++f)
                if (model.faceIsValid(f)) {
                    const MxFace& t = model.face(f);
                    output.addTriFace(t[0], t[1], t[2]);
                }
            for (MxVertexID v = 0; v < model.vertCount(); ++v) {
                const auto& p = model.vertex(v);
                output.addVertex(p.x, p.y, p.z);
            }
        }
    }
    if (progress)
        progress->setValue(100);
    return reached;
}

} // namespace VYR::MESH::POSTPROCESSING
