// The private model copies the section and general-measures tools work on:
// triangle-mesh copies of the case's arches that follow the main window's
// shading and render-flag commands and wear the application's model look.
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/sharedPointer.h"

namespace VYR::MESH::EDITING {
class editMeshNode;
}

class applicationInterface;

// A tool's model list: parallel lists of names, flags, models and (for the
// section tool) colours.
struct toolModelList {
    using model = VYR::SYSTEM::sharedPointer<VYR::MESH::POSTPROCESSING::triMesh>;
    std::vector<std::string> names;
    std::vector<bool> flags;
    std::vector<model> models;
    std::vector<VYR::CORE::color> colours;
    // The measures tool's handle size: the models' diagonal / 200.
    float size = 0;
};

// Appends an unnamed, unflagged copy of node (nothing for null): linked to
// the settings' shading and render flags, in the model look, with normals.
// Returns the copy.
VYR::MESH::POSTPROCESSING::triMesh* addModelCopy(
    applicationInterface* application, toolModelList& list, VYR::MESH::EDITING::editMeshNode* node);
// A section model: the copy and its colour.
void addSectionModel(applicationInterface* application, toolModelList& list, VYR::MESH::EDITING::editMeshNode* node,
    const VYR::CORE::color& colour);
// A measures model: the copy, then the list's size from the union of every
// model's box (a list without extent keeps size 0). The tool then hands
// its models to its polyline descriptor.
void addMeasuresModel(applicationInterface* application, toolModelList& list, VYR::MESH::EDITING::editMeshNode* node);
