/*
 * Copies edit meshes into a tool's model list as triangle meshes tied to the application's display
 * settings and material. addSectionModel and addMeasuresModel both go through addModelCopy and
 * take its null result, given when there is no node, as the sign to skip their own step.
 */
#include "app/frame/toolModels.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "engine/editing/editMeshNode.h"

#include <cmath>

using namespace VYR;
using MESH::POSTPROCESSING::triMesh;

triMesh* addModelCopy(applicationInterface* application, toolModelList& list, MESH::EDITING::editMeshNode* node)
{
    if (!node)
        return nullptr;
    // Names, flags and models grow together here, so that one index can address the same model in
    // each.
    list.names.emplace_back();
    list.flags.push_back(false);
    toolModelList::model copy(new triMesh(node->getRender()));
    list.models.push_back(copy);
    copy->importFromMeshInterface(node);
    applicationSettings* settings = application ? application->settings : nullptr;
    if (settings) {
        copy->surfaceDisplayMode.connect(&settings->displayShading, true);
        copy->renderFlags.connect(&settings->displayRenderFlags, true);
    }
    if (application)
        application->applyModelMaterial(copy.get());
    copy->computeVertexFaceNormalizedNormals(false);
    return copy.get();
}

void addSectionModel(applicationInterface* application, toolModelList& list, MESH::EDITING::editMeshNode* node,
    const CORE::color& colour)
{
    // A null node adds no colour either, which keeps the colours in step with the models added
    // here.
    if (addModelCopy(application, list, node))
        list.colours.push_back(colour);
}

void addMeasuresModel(applicationInterface* application, toolModelList& list, MESH::EDITING::editMeshNode* node)
{
    if (!addModelCopy(application, list, node))
        return;
    MATH::axisAlignedBox3<float> box;
    for (const toolModelList::model& m : list.models)
        box.add(m->computedBoundingBoxRef(false));
    const float diagonal = box.isNull() ? 0.0f : (box.maximum - box.minimum).length();
    // The box spans the whole list, so each addition sets the size anew: a diagonal of 100 gives
    // 0.5, and a null box or a non-finite diagonal gives 0.
    list.size = std::isfinite(diagonal) ? diagonal / 200.0f : 0.0f;
}
