// The model-set element of "case.xml" and the model files that go with it.
//
//   <ModelSet<n> LocalOrigo="0|1" VirtualBase="0|1">
//     <Date Day Month Year/>
//     <Meshes>
//       <Mesh0 MeshFilename="...">   (upper; Mesh1 the lower)
//         <OpendMouthUpperTransform fM00..fM33/>   only with VIRTUAL_BASE
//         <MeasurementTeeth> M0..M15 </MeasurementTeeth>
//         <MeasurementArch CurrCP> CP00.. </MeasurementArch>
//       </Mesh0>
//       <Mesh1 ...> ... </Mesh1>
//       <Sections> SECTION0.. </Sections>
//     </Meshes>
//   </ModelSet<n>>
//
// Mesh file names are plain names in the set's base folder (the folder of
// the "case.xml" that names them); readers never join other names to it.
#pragma once

#include "app/cases/modelSet.h"
#include "app/cases/stagedFiles.h"

#include <array>
#include <string>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

// Reads the element into set (which the caller reset); always true.
bool readModelSetXml(orthoModelSet& set, const VYR::IO::XML::xmlElement& element, VYR::SYSTEM::callBack* progress);
// Appends the element `name` under parent with the given mesh file names.
bool writeModelSetXml(const orthoModelSet& set, VYR::IO::XML::xmlNode* parent, const std::string& name,
    const std::array<std::string, 2>& names, VYR::SYSTEM::callBack* progress);
// "Date": day, month and year when all three read (time 00:00; no date, all
// fields 0, when they name no day of the calendar), else the creation time
// of mesh file 0 in the set's base folder, else now.
bool readModelSetDate(orthoModelSet& set, const VYR::IO::XML::xmlElement& date);
bool writeModelSetDate(const orthoModelSet& set, VYR::IO::XML::xmlNode* parent);

// Stages both meshes as big-endian binary PLY in folder: under their file
// names, or (a mesh without a plain name) under a new unique name
// "ORTHM<i><time>.m" reserved in folder. names gets the names used; the
// set's own names are not changed. Loads the set first when it is not
// loaded. False (nothing left behind by the caller's discard) when a write fails.
bool writeModelSetMeshes(orthoModelSet& set, const std::string& folder, stagedFiles& staged,
    std::array<std::string, 2>& names, VYR::SYSTEM::callBack* progress);
// Both meshes as em2 under new unique names "ORTH_M<i><time>.m" in the base
// folder, written at once; names gets them.
bool writeModelSetMeshesEm2(orthoModelSet& set, std::array<std::string, 2>& names, VYR::SYSTEM::callBack* progress);
