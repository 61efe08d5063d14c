#include "engine/postprocessing/deci/mxQSlim.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/callBack.h"

namespace VYR::MESH::POSTPROCESSING {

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
        for (unsigned i = 0; i < nv; ++i) {
            const auto& p = input.vPos(i);
            model.addVertex(p.x, p.y, p.z);
        }
        for (unsigned f = 0; f < nf; ++f)
            model.addFace(input.fV0(f), input.fV1(f), input.fV2(f));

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
