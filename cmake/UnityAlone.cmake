# Files compiled on their own rather than in a batch of their library's or
# test program's files (see plenvue_unity): each declares, at file scope, a
# name that another file of the same target declares too (a helper in an
# anonymous namespace, a fixture class, an explicit instantiation).
set(PLENVUE_UNITY_ALONE
  app/cases/gwDBRecords.cpp
  app/cases/orthoipadCaseFile.cpp
  app/tools/gwWizardContainerMeasures.cpp
  engine/core/FCImageHandle_Gdiplus.cpp
  engine/core/FCImageHandle_Tga.cpp
  engine/core/FCObjImage.cpp
  engine/manipulators/globalManipulator.cpp
  engine/manipulators/handleShapes.cpp
  engine/mesh/ioMesh.cpp
  engine/registration/bestFit.cpp
  engine/registration/poisson/merge.cpp
  engine/registration/poisson/octreeExtract.cpp
  engine/registration/poisson/octreeSolve.cpp
  tests/engine/core/FCObjImage_test.cpp
  tests/engine/core/xmlDocument_test.cpp
  tests/engine/editing/editMeshCut_test.cpp
  tests/engine/editing/patchMeshNode_test.cpp
  tests/engine/editing/polylineNode_test.cpp
  tests/engine/gui/gui_display_test.cpp
  tests/engine/gui/menu_display_test.cpp
  tests/engine/gui/tooltip_display_test.cpp
  tests/engine/gui/videobox_display_test.cpp
  tests/engine/gui/widgets_display_test.cpp
  tests/engine/gui/window_display_test.cpp
  tests/engine/manipulators/standardManipulator_test.cpp
  tests/engine/math/matrix3_test.cpp
  tests/engine/math/quaternion_test.cpp
  tests/engine/mesh/io3ds_test.cpp
  tests/engine/mesh/ioStl_test.cpp
  tests/engine/mesh/mesh_test.cpp
  tests/engine/postprocessing/geodesic/geodesicTraceBack_test.cpp
  tests/engine/registration/globalReg_test.cpp
  tests/engine/registration/poisson/merge_test.cpp
  tests/engine/spatial/distance_test.cpp
  tests/engine/spatial/intersection_test.cpp
  tests/engine/spatial/queryProperty_test.cpp
)
